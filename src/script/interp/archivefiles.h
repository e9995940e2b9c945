#pragma once

// Whether a file of the game exists, as the project decides it (archives, loose files, the discs,
// with the project's rules for media files). The project installs itself; until it does, the
// file manager is asked directly.

#include <string>

namespace orvi {

class TArchiveFileSource {
 public:
  virtual ~TArchiveFileSource() = default;
  virtual bool ArchiveFileExists(const std::string& name) = 0;
};

// The installed source (not owned), or null.
TArchiveFileSource*& ArchiveFiles();
// The installed source's answer, else the file manager's; false for the empty name.
bool ArchiveFileExists(const std::string& name);

}  // namespace orvi
