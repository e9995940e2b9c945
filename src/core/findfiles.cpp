/*
 * Lists folder entries and works out the usable desktop area. The search reads one folder from the
 * platform layer, derives attributes for each entry, filters by them and by extension, then calls
 * itself for subfolders, all appending to one list. The desktop part takes the virtual screen and
 * cuts the task bar off it with rectangle arithmetic.
 */
#include "core/findfiles.h"

#include "core/jstrm.h"
#include "core/paths.h"
#include "platform/dirlist.h"
#include "platform/files.h"

namespace orvi {
namespace {

// The extension of a name: from its last dot after the last separator, or "".
std::string ExtensionOf(const std::string& name) {
  std::size_t dot = std::string::npos;
  // Stepping by whole characters keeps the second byte of a double-byte character from being read
  // as a dot or backslash.
  for (std::size_t i = 0; i < name.size(); i += CharByteLength(name, i)) {
    if (name[i] == '.') dot = i;
    if (name[i] == '\\' || name[i] == '/') dot = std::string::npos;
  }
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

void FindFiles(const std::string& folder, const TFindFilesOptions& options,
               std::vector<std::string>& list) {
  if (options.ClearList) list.clear();
  const std::string base = AddBackSlash(folder);
  const auto entries = platform::ListFolder(platform::HostPath(base));
  if (!entries) return;
  for (const platform::TDirEntry& e : *entries) {
    // Clearing read-only and hidden attributes has no counterpart on this system's disks.
    std::int32_t attributes = e.IsFolder ? faDirectory : faArchive;
    if (!e.OwnerWritable) attributes |= faReadOnly;
    if (!e.Name.empty() && e.Name[0] == '.') attributes |= faHidden;
    const std::string path = base + e.Name + (e.IsFolder && options.FolderBackslash ? "\\" : "");
    bool listed;
    if (e.IsFolder) {
      listed = (options.AttributeMask & faDirectory) != 0;
    } else {
      listed = (options.AttributeMask & attributes) != 0 ||
               (options.PlainFiles && (attributes & 0x3F) == 0);
      if (listed && !options.Extension.empty())
        listed = AnsiSameText(ExtensionOf(e.Name), options.Extension);
    }
    if (listed) list.push_back(path);
    // A folder is searched even when the mask does not list it; when it is listed, its own entry
    // precedes its contents.
    if (options.Recurse && e.IsFolder && !e.IsLink) {
      TFindFilesOptions inner = options;
      inner.FolderBackslash = true;
      // Clearing again would drop everything found so far.
      inner.ClearList = false;
      FindFiles(base + e.Name, inner, list);
    }
  }
}

TRect VirtualScreenRect(const platform::TDisplay& display) {
  const platform::TScreenRect v = display.VirtualScreen();
  return {v.Left, v.Top, v.Right, v.Bottom};
}

TRect SubtractRect(const TRect& r, const TRect& cut) {
  if (RectIsEmpty(r)) return {};
  // Without the intersection test, a cut lying wholly above would move Top up to its Bottom and
  // enlarge the result.
  if (RectIsEmpty(cut) || !RectsIntersect(r, cut)) return r;
  const bool coversWidth = cut.Left <= r.Left && cut.Right >= r.Right;
  const bool coversHeight = cut.Top <= r.Top && cut.Bottom >= r.Bottom;
  TRect out = r;
  if (coversWidth && coversHeight) return {};
  // For r (0, 0, 1920, 1080) and cut (0, 1040, 1920, 1080), Bottom becomes 1040. A band strictly
  // inside matches neither branch and leaves r whole.
  if (coversWidth) {
    if (cut.Top <= r.Top) {
      out.Top = cut.Bottom;
    } else if (cut.Bottom >= r.Bottom) {
      out.Bottom = cut.Top;
    }
  } else if (coversHeight) {
    if (cut.Left <= r.Left) {
      out.Left = cut.Right;
    } else if (cut.Right >= r.Right) {
      out.Right = cut.Left;
    }
  }
  return out;
}

TRect GetWorkArea(const platform::TDisplay& display) {
  const TRect screen = VirtualScreenRect(display);
  // A primary screen as large as the virtual one means no other monitor extends it; otherwise the
  // bar is not subtracted.
  const bool oneMonitor = display.PrimaryWidth() == screen.Right - screen.Left &&
                          display.PrimaryHeight() == screen.Bottom - screen.Top;
  const auto bar = display.TaskBar();
  if (!oneMonitor || !bar) return screen;
  return SubtractRect(screen, {bar->Left, bar->Top, bar->Right, bar->Bottom});
}

bool SetWallPaper(const std::string& /*path*/, std::int32_t /*style*/) {
  // No desktop of this system takes a wallpaper the way the original set one; report failure
  // rather than pretend. No command is ever built from the path.
  return false;
}

}  // namespace orvi
