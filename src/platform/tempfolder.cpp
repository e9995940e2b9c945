/*
 * Makes a uniquely named folder whose lifetime is tied to an object that deletes the whole tree in
 * its destructor, next to two thin path helpers.
 */
#include "platform/tempfolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace orvi::platform {

std::unique_ptr<TPrivateTempFolder> TPrivateTempFolder::Create() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp, so the path stays valid if the working
  // directory changes.
  std::string pattern = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "orviplay-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on `pattern` holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) return nullptr;
  return std::unique_ptr<TPrivateTempFolder>(new TPrivateTempFolder(pattern + "/"));
}

TPrivateTempFolder::~TPrivateTempFolder() {
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::unique_ptr<TFile> CreateNewFile(std::string_view path, std::string* error) {
  return TFile::OpenNew(path, error);
}

std::string CanonicalPath(std::string_view path) {
  char resolved[PATH_MAX];
  return ::realpath(std::string(path).c_str(), resolved) != nullptr ? std::string(resolved)
                                                                    : std::string();
}

}  // namespace orvi::platform
