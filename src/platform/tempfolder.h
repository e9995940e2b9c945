#pragma once

// A temporary folder private to this process (mode 0700, made by mkdtemp under $TMPDIR or the
// system's temporary folder), removed with everything in it when the object goes.

#include <memory>
#include <string>

#include "platform/files.h"

namespace orvi::platform {

class TPrivateTempFolder {
 public:
  // Null when no such folder can be made.
  static std::unique_ptr<TPrivateTempFolder> Create();
  ~TPrivateTempFolder();
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

  // The folder's host path, ending in "/".
  const std::string& Path() const { return m_path; }

 private:
  explicit TPrivateTempFolder(std::string path) : m_path(std::move(path)) {}
  std::string m_path;
};

// Creates a new file for writing (0600), failing when anything exists at that name, a link
// included; null on failure with the system's message in `error` when given.
std::unique_ptr<TFile> CreateNewFile(std::string_view path, std::string* error = nullptr);

// The canonical host path of an existing file or folder (links resolved), or "" when none.
std::string CanonicalPath(std::string_view path);

}  // namespace orvi::platform
