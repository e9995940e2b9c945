#pragma once

// File search in a folder, and the desktop helpers of the same unit.

#include <cstdint>
#include <string>
#include <vector>

#include "core/rects.h"
#include "platform/display.h"

namespace orvi {

// File attributes as the system's scripts know them.
constexpr std::int32_t faReadOnly = 0x01;
constexpr std::int32_t faHidden = 0x02;
constexpr std::int32_t faSysFile = 0x04;
constexpr std::int32_t faVolumeID = 0x08;
constexpr std::int32_t faDirectory = 0x10;
constexpr std::int32_t faArchive = 0x20;

struct TFindFilesOptions {
  std::int32_t AttributeMask = 0;  // which attributes list an entry (faDirectory lists folders)
  bool PlainFiles = false;         // also list files with none of the six low attributes
  std::string Extension;           // listed files must have it (".txt"); "" for any
  bool ClearAttributes = false;    // clear read-only and hidden on disk (nothing here)
  bool FolderBackslash = false;    // folders get a trailing backslash
  bool Recurse = false;            // search every folder too (never through a symbolic link)
  bool ClearList = false;          // empty the list first
};

// Adds the full paths (folder + name, system text) of the entries of `folder` (system text, made
// a host path at the platform edge) that the options select.
// Attributes come from the disk: folder, read-only when the owner may not write, hidden for names
// that begin with ".", and archive for every file.
void FindFiles(const std::string& folder, const TFindFilesOptions& options,
               std::vector<std::string>& list);

// The virtual screen: every monitor together.
TRect VirtualScreenRect(const platform::TDisplay& display);
// The virtual screen, less the task bar when there is one monitor.
TRect GetWorkArea(const platform::TDisplay& display);
// `r` less `cut`, when `cut` covers it wholly or takes a whole band off one side; otherwise `r`.
TRect SubtractRect(const TRect& r, const TRect& cut);

// The desktop wallpaper cannot be set from here: always false.
bool SetWallPaper(const std::string& path, std::int32_t style);

}  // namespace orvi
