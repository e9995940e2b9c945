#pragma once

// The entries of a folder on disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::platform {

struct TDirEntry {
  std::string Name;           // system text (CP932)
  std::string HostName;       // the name on disk
  bool IsFolder = false;      // a folder, or a link to one
  bool IsLink = false;        // a symbolic link (never to be descended into)
  bool OwnerWritable = true;  // the owner-write permission bit
};

// The entries of the host folder `folder` other than "." and "..", sorted by name; nothing when
// it cannot be read. Names that CP932 cannot hold are left out: the system could not name them.
std::optional<std::vector<TDirEntry>> ListFolder(std::string_view folder);

}  // namespace orvi::platform
