#pragma once

// Paths as the system writes them: "\" separates folders (and "/" as well, for the host's own
// paths), drive letters end in ":", and every search steps over trail bytes, since a double-byte
// character such as 表 (0x95 0x5C) ends in the byte of a backslash.

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Whether byte i of `s` (0-based) is a folder separator that starts a character.
bool IsPathDelimiter(std::string_view s, std::size_t i);
// The 0-based offset of the last folder separator, or npos.
std::size_t LastPathDelimiter(std::string_view s);

// Whether a file name matches a mask of "*" (any run of characters, none too) and "?" (exactly one
// character, a double-byte one whole), ignoring the case of ASCII letters only; every other
// character matches itself. Unlike the choosers' filters, "*.*" asks for a dot.
bool MatchesFileMask(std::string_view mask, std::string_view name);

// `path` with a backslash appended unless it already ends in a separator ("" gives "\").
std::string AddBackSlash(std::string_view path);

// Cuts a label off a page name: the last colon after the last dot and the last separator splits
// the name; returns the text after it and leaves the name before it. "" and no change otherwise.
std::string SplitColonSuffix(std::string& name);

// The segments of one path, each with its trailing separator; the first is the drive ("C:\") or
// the network root ("\\SERVER\") when the path has one.
class TPathParser {
 public:
  // Clears, then splits the upper-cased path.
  void SplitPath(std::string_view path);
  std::string JoinPath() const;
  int Count() const { return static_cast<int>(Items.size()); }

  std::vector<std::string> Items;
};

// `path` taken relative to `baseFolder`: a path of at most one byte, or one that starts with a
// separator or has a colon second, is returned as it is; each leading "..\" drops a folder of the
// base (the base then comes back upper-cased); any other path is appended to the base.
std::string ResolveRelativePath(std::string_view path, std::string_view baseFolder);

}  // namespace orvi
