#pragma once

// Game-relative names on disk.
//
// Archives, scripts and settings name their files the Windows way: relative, in Shift-JIS (CP932),
// "\" or "/" between folders, in whatever letter case the author typed ("Data\画像\CG01.PNG").
// On Linux the game folder holds real files whose names are UTF-8, or the raw Shift-JIS bytes when
// the folder was copied without conversion, in whatever case the copy produced. TGameFolder maps
// one such name under a root folder to the real file, as the original system's case-insensitive
// file system would have.
//
// Matching, component by component:
// - "\" and "/" separate components; empty components (a doubled separator) and "." are skipped.
//   Splitting steps over double-byte characters, whose trail byte may be 0x5C (ソ is 83 5C).
// - A component matches an entry of its folder when it equals, under the system's fold (ASCII
//   letters only, never a byte of a double-byte character: full-width Ａ and ａ stay apart), either
//   the entry's UTF-8 name as CP932 (only when that conversion is exact both ways) or the entry's
//   raw bytes taken as CP932.
// - Of several matching entries, one whose name equals the component byte for byte wins; else the
//   first in the folder's sorted order (by name under the fold, then by bytes). Only entries of
//   the kind sought are considered: a folder for every component but the last, a regular file for
//   the last component of a file name.
//
// Staying inside the root: every component is matched against the entries a folder listing
// returns, never handed to the file system as typed, so "." and ".." can never be reached that
// way; unsafe names (IsSafeGameName) are refused before any lookup. Symbolic links inside the game
// folder are followed for reading, as games ship their files and folders as they are and a link
// there is the choice of whoever set the folder up. Writing never goes through a link: a link on
// the way to a file that is to be written, or the file itself being one, is an error, so that no
// game can overwrite anything outside its folder through a link that came with it. A link loop
// cannot hang a lookup: each component takes exactly one step.
//
// Listings are cached per host folder: a name is resolved with one listing of each folder on its
// way, read once. The cache never answers wrongly, since the game writes into its own folder
// while it runs: a name that misses, or one whose file (or folder) has gone since its folder was
// read, is looked up once more with every folder on its way read afresh; a folder listing asked
// for is always read afresh, and so is every folder on the way of a name to be written. A found
// name costs one stat beside the cached listings. The cache is plain data without locks: a
// TGameFolder is for the main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi::platform {

// One entry of a game folder.
struct TGameEntry {
  std::string Name;       // the entry's name as system text (CP932)
  std::string HostName;   // its name on disk, as it is (UTF-8 or raw bytes)
  bool IsFolder = false;  // a folder, or a symbolic link to one
};

// Whether a game-relative name stays inside its root: not empty, no ".." component, no drive
// letter ("c:...", and no colon anywhere: the original system reads a later one as the name of a
// stream of a file), not absolute ("\x", "/x"), no UNC ("\\server"), no control characters
// (< 0x20). "." components are allowed and mean nothing.
bool IsSafeGameName(std::string_view name);

class TGameFolder {
 public:
  // `root` is a host path (UTF-8), used as it is, never converted.
  explicit TGameFolder(std::string root);

  const std::string& Root() const { return m_root; }

  // The host path of the existing regular file (not folder) that `name` names under the root, or
  // nothing. An unsafe name, or one that ends in a separator, is simply not found.
  std::optional<std::string> FindFile(std::string_view name);
  // The same for a folder; "" (or a name of "." components only) names the root itself.
  std::optional<std::string> FindFolder(std::string_view name);

  // The host path at which to write the file `name`. Existing folders and an existing file are
  // matched as FindFile matches them; a missing last component is spelled as its CP932 converted
  // to UTF-8, and so is a missing folder, which is created (mode 0755) when `createFolders`, else
  // the call fails. It also fails for an unsafe name, a name that ends in a separator, a folder
  // on the way that is a file, a last component that exists but is not a regular file, a link on
  // the way or as the file, and a missing component whose CP932 does not survive the trip to
  // UTF-8 and back (it could not be found again under the same name). On failure: nothing, with
  // a short reason (CP932, the name first) in `error` when it is given.
  // Every folder on the way is read afresh, and the listing of the folder to hold the file is
  // dropped, since the caller is about to create it there.
  std::optional<std::string> PathForWrite(std::string_view name, bool createFolders,
                                          std::string* error = nullptr);

  // The entries of the folder `name` ("" for the root), sorted by Name under the system's
  // case-insensitive comparison (then by bytes); nothing when there is no such folder. Only
  // folders and regular files are listed (or links to them): nothing else can be opened by name.
  // Name is the entry's UTF-8 name as CP932 when that converts exactly, else its raw bytes when
  // they are valid CP932; any other entry is left out, as is one whose Name no game name could
  // reach (holding a separator, a colon or a control character). Of entries of one kind with the
  // same Name, only the one a lookup of that Name finds is listed.
  std::optional<std::vector<TGameEntry>> ListFolder(std::string_view name);

  // Drops every cached listing.
  void ForgetListings() { m_listings.clear(); }

 private:
  struct TCachedEntry {
    std::string Name;       // the sort name: as in TGameEntry, or the raw bytes
    std::string HostName;   // as on disk
    std::string ExactName;  // the UTF-8 name as CP932 when exact, else empty
    bool Listed = false;    // shown by ListFolder
    bool IsFolder = false;  // a folder, or a link to one
    bool IsFile = false;    // a regular file, or a link to one
    bool IsLink = false;    // a symbolic link itself
  };
  struct TListing {
    std::vector<TCachedEntry> Entries;  // in sorted order
    // The folded names (both spellings of each entry) to the indexes of the entries holding
    // them, ascending.
    std::unordered_map<std::string, std::vector<std::size_t>> ByFoldedName;
    std::uint64_t ReadIn = 0;  // the lookup (m_lookup) that read it
  };
  enum class TKind { Folder, File, Any };
  // Which listings a lookup takes: any cached one, or only one read during this lookup.
  enum class TRead { Cached, Fresh };

  // The listing of the host folder `path`, read on first use (or afresh, as `read` asks); null
  // when it cannot be read.
  const TListing* Listing(const std::string& path, TRead read);
  // The entry of `listing` that `component` names, of the kind sought, or null.
  static const TCachedEntry* Match(const TListing& listing, std::string_view component, TKind kind);
  // The host path of the folder that `components` name, or nothing.
  std::optional<std::string> WalkFolders(const std::vector<std::string_view>& components,
                                         std::size_t count, TRead read);
  // One pass of FindFile and FindFolder, over the listings `read` allows.
  std::optional<std::string> FindFileOnce(std::string_view name, TRead read);
  std::optional<std::string> FindFolderOnce(std::string_view name, TRead read);
  std::string Join(const std::string& folder, const std::string& hostName) const;

  std::string m_root;
  std::unordered_map<std::string, TListing> m_listings;  // by host folder path
  std::uint64_t m_lookup = 0;  // counts the lookups, so that one reads each folder once at most
};

}  // namespace orvi::platform
