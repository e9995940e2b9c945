/*
 * Collects the folders to search as discs from three sources. DiscRoots reads the kernel's table,
 * passes it through ParseMountInfo and IsOpticalDisc, then appends the roots kept by
 * SetExtraDiscRoots and those of the environment. Only the extra roots are held between calls. A
 * folder named by two sources is returned twice, and whether it exists is not looked at.
 */
#include "platform/discs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvi::platform {
namespace {

// Decodes the \ooo escapes the kernel writes for spaces, tabs, newlines and backslashes.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    // Three octal digits must follow, else the backslash is copied as it is. "\040" gives 0 * 64 +
    // 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::vector<std::string>& ExtraRoots() {
  static std::vector<std::string> roots;
  return roots;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(std::string_view text) {
  // A line: id parent major:minor root mountpoint options [optional fields...] - fstype source ...
  std::vector<TMountEntry> entries;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields),
                               std::istream_iterator<std::string>()};
    // Optional fields start at index 6, so without them the "-" is found there at once: in "36 35
    // 11:0 / /mnt/cd ro - iso9660 /dev/sr0 ro" dash is 6, the type f[7] and the source f[8].
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 7 || dash + 1 >= f.size()) continue;
    TMountEntry e;
    e.MountPoint = Unescape(f[4]);
    e.FsType = f[dash + 1];
    e.Source = dash + 2 < f.size() ? Unescape(f[dash + 2]) : std::string();
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsOpticalDisc(const TMountEntry& entry) {
  if (entry.FsType == "iso9660" || entry.FsType == "udf") return true;
  const std::string_view source = entry.Source;
  return source.rfind("/dev/sr", 0) == 0 || source.rfind("/dev/scd", 0) == 0;
}

void SetExtraDiscRoots(std::vector<std::string> roots) {
  ExtraRoots() = std::move(roots);
}

std::vector<std::string> DiscRoots() {
  std::vector<std::string> roots;
  std::ifstream in("/proc/self/mountinfo");
  // A table that cannot be opened reads as empty text, and the other two sources still count.
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const TMountEntry& e : ParseMountInfo(table)) {
    if (IsOpticalDisc(e)) roots.push_back(WithSlash(e.MountPoint));
  }
  for (const std::string& r : ExtraRoots()) {
    // WithSlash would turn an empty root into "/", the whole file tree.
    if (!r.empty()) roots.push_back(WithSlash(r));
  }
  if (const char* env = std::getenv("ORVIPLAY_DISC_ROOTS")) {
    std::string_view rest = env;
    while (!rest.empty()) {
      // Without a colon, substr takes all that is left. "/a::/b" gives "/a/" and "/b/".
      const std::size_t colon = rest.find(':');
      const std::string_view part = rest.substr(0, colon);
      if (!part.empty()) roots.push_back(WithSlash(std::string(part)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return roots;
}

}  // namespace orvi::platform
