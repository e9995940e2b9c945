// The texts the dialogs layer reads: a script's filter text (up to the first NUL byte), each of
// its patterns matched against the name after it, and the same bytes as a user-dirs file.

#include <cstdint>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view filter = input.substr(0, cut);
  const std::string_view name = cut == std::string_view::npos ? "" : input.substr(cut + 1);
  for (const orvi::platform::TFileFilter& f : orvi::platform::ParseFileFilter(filter)) {
    // Every filter kept has a name and patterns, none of them empty.
    if (f.Name.empty() || f.Patterns.empty()) __builtin_trap();
    for (const std::string& pattern : f.Patterns) {
      if (pattern.empty()) __builtin_trap();
      // "*" and "*.*" match every name.
      const bool matches = orvi::platform::FilterPatternMatches(pattern, name);
      if ((pattern == "*" || pattern == "*.*") && !matches) __builtin_trap();
    }
  }
  if (const auto dir = orvi::platform::UserDirFromFile(input, "XDG_DESKTOP_DIR", "/h")) {
    if (dir->empty() || (*dir)[0] != '/') __builtin_trap();
  }
  return 0;
}
