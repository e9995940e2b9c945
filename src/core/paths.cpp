/*
 * Splits, joins, matches and resolves Shift-JIS paths without taking the second byte of a
 * double-byte character for a separator. The scanning loops advance by CharByteLength and so meet
 * only character starts, while IsPathDelimiter can judge an arbitrary offset by asking
 * JIsTrailByte. ResolveRelativePath drives TPathParser: SplitPath fills Items, leading parent
 * steps pop entries from it, and JoinPath glues the rest together.
 */
#include "core/paths.h"

#include "core/jstrm.h"

namespace orvi {

bool IsPathDelimiter(std::string_view s, std::size_t i) {
  // The bounds test must come first, because JIsTrailByte raises on an index past the end; it
  // counts from 1, hence the + 1 below. For 表 (0x95 0x5C), offset 1 holds a backslash byte but
  // gives false.
  if (i >= s.size() || (s[i] != '\\' && s[i] != '/')) return false;
  return !JIsTrailByte(s, static_cast<int>(i) + 1);
}

std::size_t LastPathDelimiter(std::string_view s) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i += CharByteLength(s, i)) {
    if (s[i] == '\\' || s[i] == '/') last = i;
  }
  return last;
}

bool MatchesFileMask(std::string_view mask, std::string_view name) {
  const auto sameChar = [&](std::size_t m, std::size_t mLen, std::size_t n, std::size_t nLen) {
    if (mLen != nLen) return false;
    if (mLen == 1) {
      return LowerAsciiByte(static_cast<unsigned char>(mask[m])) ==
             LowerAsciiByte(static_cast<unsigned char>(name[n]));
    }
    return mask.substr(m, mLen) == name.substr(n, nLen);
  };
  // Greedy, with one point to come back to: the last "*" and where its run ends now. Each step
  // moves by whole characters, so no trail byte is ever read as a character of its own.
  std::size_t m = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    const std::size_t nLen = CharByteLength(name, n);
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
      continue;
    }
    if (m < mask.size()) {
      const std::size_t mLen = CharByteLength(mask, m);
      if ((mLen == 1 && mask[m] == '?') || sameChar(m, mLen, n, nLen)) {
        m += mLen;
        n += nLen;
        continue;
      }
    }
    // On a mismatch the last star swallows one more character and matching restarts behind it.
    // With "*b" and "abb", b fails at offset 0 and matches at 1, but the mask is then used up with
    // name left, so resume moves to 2 and the match succeeds.
    if (star == std::string_view::npos) return false;
    m = star + 1;
    resume += CharByteLength(name, resume);
    n = resume;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string AddBackSlash(std::string_view path) {
  std::string out(path);
  if (out.empty() || !IsPathDelimiter(out, out.size() - 1)) out += '\\';
  return out;
}

std::string SplitColonSuffix(std::string& name) {
  std::size_t colon = std::string::npos;
  for (std::size_t i = 0; i < name.size(); i += CharByteLength(name, i)) {
    const char c = name[i];
    // A dot or separator cancels an earlier colon: in "C:\a.htm:top" the drive colon at 1 is
    // dropped and the colon at 8 splits off "top".
    if (c == '.' || c == '\\' || c == '/') colon = std::string::npos;
    if (c == ':') colon = i;
  }
  if (colon == std::string::npos) return std::string();
  std::string suffix = name.substr(colon + 1);
  name.resize(colon);
  return suffix;
}

void TPathParser::SplitPath(std::string_view path) {
  Items.clear();
  if (path.empty()) return;
  std::string p = AnsiUpperCase(path);
  // The loop at the end stores a segment only on meeting its separator, so without this one the
  // last segment would be lost.
  if (!IsPathDelimiter(p, p.size() - 1)) p += '\\';
  std::size_t start = 0;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    std::size_t end = p.size();
    for (std::size_t i = 2; i < p.size(); i += CharByteLength(p, i)) {
      if (p[i] == '\\' || p[i] == '/') {
        end = i + 1;
        break;
      }
    }
    Items.push_back(p.substr(0, end));
    start = end;
  } else if (p.size() >= 3 && p[1] == ':' && !IsLeadByte(static_cast<unsigned char>(p[0]))) {
    Items.push_back(p.substr(0, 3));
    start = 3;
  }
  std::size_t segment = start;
  for (std::size_t i = start; i < p.size(); i += CharByteLength(p, i)) {
    if (p[i] == '\\' || p[i] == '/') {
      Items.push_back(p.substr(segment, i + 1 - segment));
      segment = i + 1;
    }
  }
}

std::string TPathParser::JoinPath() const {
  std::string out;
  for (const std::string& item : Items) out += item;
  return out;
}

std::string ResolveRelativePath(std::string_view path, std::string_view baseFolder) {
  if (path.size() <= 1 || IsPathDelimiter(path, 0) ||
      (path[1] == ':' && !IsLeadByte(static_cast<unsigned char>(path[0])))) {
    return std::string(path);
  }
  const auto upLevel = [](std::string_view p) {
    return p.size() >= 3 && p[0] == '.' && p[1] == '.' && (p[2] == '\\' || p[2] == '/');
  };
  // Nothing is put between the two parts, so the base must bring its own separator: "C:\A" and "b"
  // give "C:\Ab".
  if (!upLevel(path)) return std::string(baseFolder) + std::string(path);
  TPathParser parser;
  parser.SplitPath(baseFolder);
  while (upLevel(path) && !parser.Items.empty()) {
    parser.Items.pop_back();
    path.remove_prefix(3);
  }
  return parser.JoinPath() + std::string(path);
}

}  // namespace orvi
