/*
 * Works out the user's folders from environment variables, with fixed fallbacks under the home
 * folder, and identifies the running program through /proc. A variable counts only when its value
 * starts with '/', so an empty or relative one is treated as unset. The desktop and documents
 * lookups go through UserDir, which finds the user-dirs file by way of UserConfigFolder and parses
 * it with UserDirFromFile. Apart from the runtime folder, no folder is created or checked for
 * existence here.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace orvi::platform {
namespace {

std::optional<std::string> Absolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  return path;
}

// lstat does not follow links, so a symbolic link fails the directory test even when it points to
// a folder of ours. The mask 077 refuses access for group or others: 0700 passes, 0750 does not.
bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

std::optional<std::string> Home() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return std::string(home);
}

std::optional<std::string> UserDir(std::string_view key, const char* fallback) {
  const auto home = Home();
  if (!home) return std::nullopt;
  if (const auto config = UserConfigFolder()) {
    std::ifstream file(*config + "/user-dirs.dirs", std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      if (auto dir = UserDirFromFile(text.str(), key, *home)) return dir;
    }
  }
  // Reached without a settings folder, without a readable file, or when the file has no usable
  // line for the key.
  return *home + "/" + fallback;
}

}  // namespace

std::optional<std::string> UserDirFromFile(std::string_view text, std::string_view key,
                                           std::string_view home) {
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    // The shortest line taken is key="" (key length plus 3). Testing the length first keeps the
    // indexes in range and stops one quote from counting as both the opening and the closing one.
    if (line.size() < key.size() + 3 || line.substr(0, key.size()) != key ||
        line[key.size()] != '=' || line[key.size() + 1] != '"' || line.back() != '"')
      continue;
    // The file's own quoting: a backslash takes the next character as it is.
    const std::string_view quoted = line.substr(key.size() + 2, line.size() - key.size() - 3);
    std::string value;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
      value += quoted[i];
    }
    std::string unquoted;
    // The sixth character must be '/' or absent, so "$HOMES/x" is not taken for the home folder.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      unquoted = std::string(home) + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      unquoted = value;
    } else {
      continue;
    }
    while (unquoted.size() > 1 && unquoted.back() == '/') unquoted.pop_back();
    // The scan goes on: a later usable line replaces this one, a later unusable line leaves it.
    found = unquoted;
  }
  return found;
}

std::optional<std::string> DesktopFolder() {
  return UserDir("XDG_DESKTOP_DIR", "Desktop");
}

std::optional<std::string> DocumentsFolder() {
  return UserDir("XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::string> UserDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return Absolute(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return Absolute(std::string(home) + "/.local/share");
}

std::optional<std::string> UserConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return Absolute(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return Absolute(std::string(home) + "/.config");
}

std::optional<std::string> UserRuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    struct stat st;
    if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return Absolute(xdg);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  // The result of mkdir is not looked at, since the folder may remain from an earlier run; the
  // check after it decides in both cases.
  const std::string folder = base + "/orviplay-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  // Someone else's folder, or a link planted there, is never used.
  if (!IsPrivateFolderOfOurs(folder)) return std::nullopt;
  return Absolute(folder);
}

std::string ProgramFile() {
  char buffer[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool IsProgramFile(std::string_view path) {
  // The link names the very file the program runs from, even after a rename or replacement.
  struct stat self, other;
  return ::stat("/proc/self/exe", &self) == 0 && ::stat(std::string(path).c_str(), &other) == 0 &&
         self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

std::int32_t RandomSeed() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<std::int32_t>(generator() % 2147483647u);
}

}  // namespace orvi::platform
