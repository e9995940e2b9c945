/*
 * Lists one folder in a single pass and returns its entries sorted by the bytes of their CP932
 * names; an entry that vanishes or cannot be examined on the way is skipped, and only a folder
 * that will not open fails the call.
 */
#include "platform/dirlist.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/charset.h"
#include "platform/files.h"

namespace orvi::platform {

std::optional<std::vector<TDirEntry>> ListFolder(std::string_view folder) {
  std::string path(folder);
  if (path.empty()) path.assign(1, '.');
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  if (path.back() != '/') path += '/';
  std::vector<TDirEntry> entries;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    TDirEntry e;
    e.Name = Utf8ToCp932(name);
    e.HostName = name;
    // The round trip drops names the conversion altered, so two entries never share a Name.
    if (Cp932ToUtf8(e.Name) != name) continue;
    const std::string full = path + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) continue;
    e.IsLink = S_ISLNK(st.st_mode);
    if (e.IsLink) {
      // The target's data replace the link's, so IsFolder and OwnerWritable describe what the link
      // points to.
      struct stat target;
      if (::stat(full.c_str(), &target) == 0) st = target;  // a dangling link stays a plain entry
    }
    e.IsFolder = S_ISDIR(st.st_mode);
    e.OwnerWritable = (st.st_mode & S_IWUSR) != 0;
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(),
            [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
  return entries;
}

}  // namespace orvi::platform
