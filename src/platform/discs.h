#pragma once

// The roots of the game discs: mounted optical discs, read from the kernel's mount table, and
// folders that stand in for discs (copied discs, tests), named by a setting or by the
// environment variable ORVIPLAY_DISC_ROOTS (host paths separated by ':').

#include <string>
#include <string_view>
#include <vector>

namespace orvi::platform {

struct TMountEntry {
  std::string MountPoint;  // a host path, its octal escapes decoded
  std::string FsType;
  std::string Source;
};

// The entries of a mountinfo text (the kernel's per-process mount table); malformed lines are
// skipped.
std::vector<TMountEntry> ParseMountInfo(std::string_view text);

// Whether a mount is an optical disc: an iso9660 or udf file system, or an sr device.
bool IsOpticalDisc(const TMountEntry& entry);

// Folders to search as discs besides the mounted ones.
void SetExtraDiscRoots(std::vector<std::string> roots);

// Every disc root now (read afresh at each call), each a host path ending in "/": the mounted
// optical discs in mount-table order, then the extra folders of the setting, then those of the
// environment variable.
std::vector<std::string> DiscRoots();

}  // namespace orvi::platform
