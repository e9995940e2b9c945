#include "platform/gamepath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

// The byte classes of CP932, as the core has them; the platform layer does not depend on the core,
// so the rule is repeated here. The byte after a lead byte is its trail byte whatever its value.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr std::size_t CharLength(std::string_view s, std::size_t i) {
  return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

constexpr bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The system's case fold: ASCII capitals lowered, the bytes of double-byte characters kept. Two
// names are the same under the fold when their folds are equal, and the folds compare (as unsigned
// bytes) as the system's case-insensitive comparison orders the names.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLength(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + ('a' - 'A'));
    i += n;
  }
  return out;
}

// A game name cut into its components. Empty and "." components are dropped; `EndsAsFolder` tells
// that the last one was one of them ("a\", "a\."), so the name can only mean a folder.
struct TSplitName {
  std::vector<std::string_view> Components;
  bool EndsAsFolder = false;
};

TSplitName SplitName(std::string_view name) {
  TSplitName split;
  std::size_t start = 0;
  auto take = [&](std::size_t end) {
    const std::string_view c = name.substr(start, end - start);
    split.EndsAsFolder = c.empty() || c == ".";
    if (!split.EndsAsFolder) split.Components.push_back(c);
  };
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = CharLength(name, i);
    if (n == 1 && IsSeparator(name[i])) {
      take(i);
      start = i + 1;
    }
    i += n;
  }
  take(name.size());
  return split;
}

// Whether the CP932 bytes are valid CP932 throughout: the conversion marks every bad sequence
// with U+FFFD, which CP932 itself cannot hold.
bool IsValidCp932(std::string_view s) {
  return Cp932ToUtf8(s).find("\xEF\xBF\xBD") == std::string::npos;
}

// Whether some game name could have `name` as one of its components: a safe name holds no
// control character and no colon, and a separator would split it.
bool IsReachableName(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = CharLength(name, i);
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (n == 1 && (c < 0x20 || c == ':' || IsSeparator(name[i]))) return false;
    i += n;
  }
  return true;
}

// The name on disk for a component that does not exist yet: its UTF-8. Nothing when the CP932
// does not survive the trip there and back (a bad sequence, or one of the NEC and IBM duplicates
// that convert to a single code), since the file could then not be found again by this name.
std::optional<std::string> HostSpelling(std::string_view component) {
  std::string utf8 = Cp932ToUtf8(component);
  if (Utf8ToCp932(utf8) != component) return std::nullopt;
  return utf8;
}

// "" stands for the current folder to the file system; the root may be given as "".
const char* OsPath(const std::string& path) {
  return path.empty() ? "." : path.c_str();
}

void Fail(std::string* error, std::string_view name, std::string_view reason) {
  if (error == nullptr) return;
  error->assign(name);
  error->append(": ");
  error->append(reason);
}

}  // namespace

bool IsSafeGameName(std::string_view name) {
  if (name.empty() || IsSeparator(name[0])) return false;  // also "\\server\share"
  // A trail byte is never below 0x40, so every control byte is one in its own right.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = CharLength(name, i);
    if (n == 1 && name[i] == ':') return false;  // "c:x", or a stream of a file
    i += n;
  }
  for (std::string_view c : SplitName(name).Components) {
    if (c == "..") return false;
  }
  return true;
}

TGameFolder::TGameFolder(std::string root) : m_root(std::move(root)) {}

std::string TGameFolder::Join(const std::string& folder, const std::string& hostName) const {
  if (folder.empty()) return hostName;
  if (folder.back() == '/') return folder + hostName;
  return folder + '/' + hostName;
}

const TGameFolder::TListing* TGameFolder::Listing(const std::string& path, TRead read) {
  if (auto it = m_listings.find(path); it != m_listings.end()) {
    if (read == TRead::Cached || it->second.ReadIn == m_lookup) return &it->second;
    m_listings.erase(it);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(OsPath(path)), ::closedir);
  if (!dir) return nullptr;  // not cached: the folder may appear later
  const int fd = ::dirfd(dir.get());
  TListing listing;
  listing.ReadIn = m_lookup;
  while (const dirent* d = ::readdir(dir.get())) {
    TCachedEntry e;
    e.HostName = d->d_name;
    if (e.HostName == "." || e.HostName == "..") continue;
    // The entry's type from the listing where the file system gives it; a link, or an unknown
    // type, costs a stat.
    unsigned char type = d->d_type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(st.st_mode)   ? DT_LNK
             : S_ISDIR(st.st_mode) ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_UNKNOWN;
    }
    e.IsLink = type == DT_LNK;
    if (e.IsLink) {
      // Followed: a link to a folder or file is that folder or file. A dangling link, or one in a
      // loop, is neither.
      if (::fstatat(fd, d->d_name, &st, 0) == 0) {
        e.IsFolder = S_ISDIR(st.st_mode);
        e.IsFile = S_ISREG(st.st_mode);
      }
    } else {
      e.IsFolder = type == DT_DIR;
      e.IsFile = type == DT_REG;
    }
    std::string exact = Utf8ToCp932(e.HostName);
    if (Cp932ToUtf8(exact) == e.HostName) e.ExactName = std::move(exact);
    e.Name = e.ExactName.empty() ? e.HostName : e.ExactName;
    e.Listed = (e.IsFolder || e.IsFile) && (!e.ExactName.empty() || IsValidCp932(e.HostName)) &&
               IsReachableName(e.Name);
    listing.Entries.push_back(std::move(e));
  }
  // Sorted by name under the fold, then by the bytes of the name and of the name on disk, so that
  // the order, and with it the choice among entries that match alike, never depends on the order
  // the file system lists them in.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(listing.Entries.size());
  for (std::size_t i = 0; i < listing.Entries.size(); ++i) {
    keys.emplace_back(Fold(listing.Entries[i].Name), i);
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const TCachedEntry& x = listing.Entries[a.second];
    const TCachedEntry& y = listing.Entries[b.second];
    if (x.Name != y.Name) return x.Name < y.Name;
    return x.HostName < y.HostName;
  });
  std::vector<TCachedEntry> sorted;
  sorted.reserve(keys.size());
  for (const auto& [key, index] : keys) sorted.push_back(std::move(listing.Entries[index]));
  listing.Entries = std::move(sorted);
  for (std::size_t i = 0; i < listing.Entries.size(); ++i) {
    const TCachedEntry& e = listing.Entries[i];
    std::string exactKey;
    if (!e.ExactName.empty()) {
      exactKey = Fold(e.ExactName);
      listing.ByFoldedName[exactKey].push_back(i);
    }
    std::string rawKey = Fold(e.HostName);
    if (rawKey != exactKey) listing.ByFoldedName[std::move(rawKey)].push_back(i);
  }
  return &m_listings.emplace(path, std::move(listing)).first->second;
}

const TGameFolder::TCachedEntry* TGameFolder::Match(const TListing& listing,
                                                    std::string_view component, TKind kind) {
  const auto it = listing.ByFoldedName.find(Fold(component));
  if (it == listing.ByFoldedName.end()) return nullptr;
  const TCachedEntry* first = nullptr;
  for (std::size_t index : it->second) {
    const TCachedEntry& e = listing.Entries[index];
    if ((kind == TKind::Folder && !e.IsFolder) || (kind == TKind::File && !e.IsFile)) continue;
    if (e.ExactName == component || e.HostName == component) return &e;
    if (first == nullptr) first = &e;
  }
  return first;
}

std::optional<std::string> TGameFolder::WalkFolders(const std::vector<std::string_view>& components,
                                                    std::size_t count, TRead read) {
  std::string folder = m_root;
  for (std::size_t i = 0; i < count; ++i) {
    const TListing* listing = Listing(folder, read);
    if (listing == nullptr) return std::nullopt;
    const TCachedEntry* e = Match(*listing, components[i], TKind::Folder);
    if (e == nullptr) return std::nullopt;
    folder = Join(folder, e->HostName);
  }
  // The root is taken as it is given, and must be there; any folder below was seen in a listing.
  if (count == 0 && Listing(folder, read) == nullptr) return std::nullopt;
  return folder;
}

std::optional<std::string> TGameFolder::FindFileOnce(std::string_view name, TRead read) {
  const TSplitName split = SplitName(name);
  if (split.Components.empty() || split.EndsAsFolder) return std::nullopt;
  const std::size_t last = split.Components.size() - 1;
  std::optional<std::string> folder = WalkFolders(split.Components, last, read);
  if (!folder) return std::nullopt;
  const TListing* listing = Listing(*folder, read);
  if (listing == nullptr) return std::nullopt;
  const TCachedEntry* e = Match(*listing, split.Components[last], TKind::File);
  if (e == nullptr) return std::nullopt;
  return Join(*folder, e->HostName);
}

std::optional<std::string> TGameFolder::FindFolderOnce(std::string_view name, TRead read) {
  const TSplitName split = SplitName(name);
  return WalkFolders(split.Components, split.Components.size(), read);
}

namespace {

// Whether what a cached listing found is still there, as the kind it was found as.
bool StillThere(const std::string& path, bool folder) {
  struct stat st;
  if (::stat(OsPath(path), &st) != 0) return false;
  return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> TGameFolder::FindFile(std::string_view name) {
  if (!IsSafeGameName(name)) return std::nullopt;
  ++m_lookup;
  std::optional<std::string> path = FindFileOnce(name, TRead::Cached);
  if (path && StillThere(*path, false)) return path;
  // Missed, or gone since its folder was read: asked again of the folders as they are now.
  return FindFileOnce(name, TRead::Fresh);
}

std::optional<std::string> TGameFolder::FindFolder(std::string_view name) {
  if (!name.empty() && !IsSafeGameName(name)) return std::nullopt;
  ++m_lookup;
  std::optional<std::string> path = FindFolderOnce(name, TRead::Cached);
  if (path && StillThere(*path, true)) return path;
  return FindFolderOnce(name, TRead::Fresh);
}

std::optional<std::vector<TGameEntry>> TGameFolder::ListFolder(std::string_view name) {
  const std::optional<std::string> folder = FindFolder(name);
  if (!folder) return std::nullopt;
  // What the game is shown is the folder as it is now.
  const TListing* listing = Listing(*folder, TRead::Fresh);
  if (listing == nullptr) return std::nullopt;
  std::vector<TGameEntry> entries;
  for (const TCachedEntry& e : listing->Entries) {
    if (!e.Listed) continue;
    // Of entries listed under one name, only the one a lookup of it reaches: a game that opens
    // what it listed gets what it saw, and never sees one name twice.
    if (Match(*listing, e.Name, e.IsFolder ? TKind::Folder : TKind::File) != &e) continue;
    entries.push_back(TGameEntry{e.Name, e.HostName, e.IsFolder});
  }
  return entries;
}

std::optional<std::string> TGameFolder::PathForWrite(std::string_view name, bool createFolders,
                                                     std::string* error) {
  if (!IsSafeGameName(name)) {
    Fail(error, name, "not a name inside the game folder");
    return std::nullopt;
  }
  const TSplitName split = SplitName(name);
  if (split.Components.empty() || split.EndsAsFolder) {
    Fail(error, name, "names a folder, not a file");
    return std::nullopt;
  }
  const std::size_t last = split.Components.size() - 1;
  ++m_lookup;
  std::string folder = m_root;
  bool created = false;  // `folder` was made here, so everything below it is missing
  for (std::size_t i = 0; i < last; ++i) {
    const std::string_view c = split.Components[i];
    if (!created) {
      const TListing* listing = Listing(folder, TRead::Fresh);
      if (listing == nullptr) {
        Fail(error, name, "cannot read the folder " + Utf8ToCp932(folder));
        return std::nullopt;
      }
      if (const TCachedEntry* e = Match(*listing, c, TKind::Folder)) {
        if (e->IsLink) {
          Fail(error, name, std::string(c) + " is a symbolic link, never written through");
          return std::nullopt;
        }
        folder = Join(folder, e->HostName);
        continue;
      }
      if (Match(*listing, c, TKind::Any) != nullptr) {
        Fail(error, name, std::string(c) + " is not a folder");
        return std::nullopt;
      }
    }
    if (!createFolders) {
      Fail(error, name, "no folder " + std::string(c));
      return std::nullopt;
    }
    const std::optional<std::string> spelling = HostSpelling(c);
    if (!spelling) {
      Fail(error, name, std::string(c) + " cannot be spelled on disk");
      return std::nullopt;
    }
    const std::string path = Join(folder, *spelling);
    m_listings.erase(folder);
    if (::mkdir(path.c_str(), 0755) != 0) {
      // Made behind our back since the folder was listed: it will do if it is a real folder.
      struct stat st;
      const int err = errno;
      if (err != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Fail(error, name,
             "cannot create the folder " + std::string(c) + " (" + Utf8ToCp932(std::strerror(err)) +
                 ")");
        return std::nullopt;
      }
    }
    folder = path;
    created = true;
  }
  const std::string_view c = split.Components[last];
  if (!created) {
    const TListing* listing = Listing(folder, TRead::Fresh);
    if (listing == nullptr) {
      Fail(error, name, "cannot read the folder " + Utf8ToCp932(folder));
      return std::nullopt;
    }
    if (const TCachedEntry* e = Match(*listing, c, TKind::File)) {
      if (e->IsLink) {
        Fail(error, name, std::string(c) + " is a symbolic link, never written through");
        return std::nullopt;
      }
      std::string path = Join(folder, e->HostName);
      m_listings.erase(folder);
      return path;
    }
    if (Match(*listing, c, TKind::Any) != nullptr) {
      Fail(error, name, std::string(c) + " exists and is not a file");
      return std::nullopt;
    }
  }
  const std::optional<std::string> spelling = HostSpelling(c);
  if (!spelling) {
    Fail(error, name, std::string(c) + " cannot be spelled on disk");
    return std::nullopt;
  }
  m_listings.erase(folder);
  return Join(folder, *spelling);
}

}  // namespace orvi::platform
