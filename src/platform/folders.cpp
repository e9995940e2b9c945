#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace orvi::platform {
namespace {

std::optional<std::string> Absolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  return path;
}

bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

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
  const std::string folder = base + "/orviplay-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  // Someone else's folder, or a link planted there, is never used.
  if (!IsPrivateFolderOfOurs(folder)) return std::nullopt;
  return Absolute(folder);
}

std::string ProgramFile() {
  char buffer[4096];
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
