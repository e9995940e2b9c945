/*
 * Finds game files by name and hands them out as data, as streams or as paths on disk. The game
 * folder is searched first, then the archives in the order they were added, then the discs, so a
 * loose file wins over a packed one. Callers that need a real path for a packed member get a
 * temporary copy, tracked by a lock. Releasing a lock only queues its file in TempFileDeleteList;
 * DeleteTempFiles does the deleting. InitVrFiles has to run before VrFileMan is used, and
 * FreeVrFiles ends its life.
 */
#include "core/vrfiles/filemanager.h"

#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "core/install.h"
#include "core/jstrm.h"
#include "core/rangestreams.h"
#include "core/records.h"
#include "platform/charset.h"
#include "platform/discs.h"
#include "platform/files.h"
#include "platform/gamepath.h"
#include "platform/tempfolder.h"

namespace orvi {

std::unique_ptr<TVrFileManager> VrFileMan;
// Paths of temporary copies that no lock holds any longer. They stay on disk until DeleteTempFiles
// runs.
std::vector<std::string> TempFileDeleteList;

namespace {

constexpr const char* kCannotMakeWorkFile = "作業用ファイルが作れません";

[[noreturn]] void RaiseMissing(const std::string& name) {
  throw EOrviError(name + ":ファイルがありません");
}

// The member name with "/" taken as "\" and the folder given a trailing "\" (none for the top).
std::string FolderName(const std::string& folder) {
  std::string f = folder;
  for (std::size_t i = 0; i < f.size(); i += CharByteLength(f, i)) {
    // "bmp/x" becomes "bmp\x\", the form in which member names carry their folder.
    if (f[i] == '/') f[i] = '\\';
  }
  if (!f.empty() && f.back() != '\\') f += '\\';
  return f;
}

}  // namespace

// ---- TVrLockList

TVrLockList::~TVrLockList() {
  Clear();
}

TVrLockData& TVrLockList::NewLock(const std::string& name, const std::string& folder) {
  auto lock = std::make_unique<TVrLockData>();
  lock->Name = name;
  // The lock takes the current number, and NextId then moves on past numbers still held in
  // m_items. Id 10 with "se\a.wav" gives the file name "~qv0000000A.wav".
  lock->Id = NextId;
  do {
    ++NextId;
  } while (
      std::any_of(m_items.begin(), m_items.end(), [&](const auto& l) { return l->Id == NextId; }));
  char id[16];
  std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(lock->Id));
  lock->FileName = folder + "~qv" + id + platform::Cp932ToUtf8(TempCopyExtension(name));
  m_items.push_back(std::move(lock));
  // The list holds pointers, so this reference survives later additions and ends only when the
  // lock is removed.
  return *m_items.back();
}

TVrLockData* TVrLockList::Find(const std::string& name) const {
  for (const auto& lock : m_items) {
    // An exact comparison of bytes: a name spelled differently finds no lock here.
    if (lock->Name == name) return lock.get();
  }
  return nullptr;
}

// Found by address, not by name, and without regard to UseCount, so the caller decides when a copy
// is finished with. The reference is dead afterwards.
void TVrLockList::Remove(TVrLockData& lock) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->get() == &lock) {
      // Queued before the erase, which destroys the lock and its file name with it.
      TempFileDeleteList.push_back(lock.FileName);
      m_items.erase(it);
      return;
    }
  }
}

void TVrLockList::Tick(std::int32_t frameMilliseconds) {
  // Walks backwards so that an erase moves only items already handled. With 40 ms remaining and
  // frames of 16 ms the values are 24, 8 and -8, so the file is queued on the third tick.
  for (std::size_t i = Timed.size(); i-- > 0;) {
    Timed[i]->Remaining -= frameMilliseconds;
    if (Timed[i]->Remaining <= 0) {
      TempFileDeleteList.push_back(Timed[i]->FileName);
      Timed.erase(Timed.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TVrLockList::Clear() {
  // Both lists own copies on disk, so the names of both are queued before the locks are freed.
  for (const auto& lock : m_items) TempFileDeleteList.push_back(lock->FileName);
  for (const auto& lock : Timed) TempFileDeleteList.push_back(lock->FileName);
  m_items.clear();
  Timed.clear();
}

std::string TempCopyExtension(const std::string& name) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < name.size(); i += CharByteLength(name, i)) {
    if (name[i] == '.') dot = i;
    // A separator forgets the dot, so one in a folder name does not count: "a.b/c" gives no
    // extension.
    if (name[i] == '\\' || name[i] == '/') dot = std::string::npos;
  }
  // The original took everything after the last dot, so "a.b/../../x" put the copy outside the
  // temporary folder; an extension here is a short plain word or nothing.
  if (dot == std::string::npos) return std::string();
  const std::string ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 16) return std::string();
  for (char c : ext) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return std::string();
  }
  return "." + ext;
}

// Replaces the two marks by hand instead of passing the text to a printf function, so any other
// "%" stays as it is. "Disc %d, 100%%" with 2 gives "Disc 2, 100%".
std::string FormatDiscPrompt(const std::string& text, std::int32_t disc) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      out += std::to_string(disc);
      // Steps over the second character of the mark, so the "%" of "%%" cannot start another one.
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- TVrFileManager

TVrFileManager::TVrFileManager() {
  m_temp = platform::TPrivateTempFolder::Create();
  // Without a temporary folder the manager still works; TempFolder stays empty, and ExtractToTemp
  // raises when a copy is needed.
  if (m_temp) TempFolder = m_temp->Path();
  RescanDiscs();
}

TVrFileManager::~TVrFileManager() {
  // This only queues the copies; FreeVrFiles deletes them once the manager is gone.
  Locks.Clear();
  Clear();
}

void TVrFileManager::RescanDiscs() {
  CdRoots = platform::DiscRoots();
  // Rebuilt together with CdRoots, so both lists describe the same drives.
  m_discs.clear();
  for (const std::string& root : CdRoots)
    m_discs.push_back(std::make_unique<platform::TGameFolder>(root));
}

void TVrFileManager::SetGameFolder(const std::string& folder) {
  GameFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  m_gameFolder = GameFolder.empty() ? nullptr : std::make_unique<platform::TGameFolder>(GameFolder);
  // A null archive tells the handler that the game folder changed rather than an archive being
  // added.
  if (OnAdd) OnAdd(*this, nullptr);
}

// m_archives and m_keys run in parallel, one key per archive at the same index. Callers open the
// archive first, so an error in opening leaves both lists as they were.
int TVrFileManager::Append(std::unique_ptr<TVrFileCollection> archive, std::string key) {
  m_archives.push_back(std::move(archive));
  m_keys.push_back(std::move(key));
  if (OnAdd) OnAdd(*this, m_archives.back().get());
  return ArchiveCount() - 1;
}

int TVrFileManager::AddArchive(const std::string& fileName) {
  // The same archive twice would only shadow itself: refused, by its canonical path.
  std::string key = fileName.empty() ? std::string() : platform::CanonicalPath(fileName);
  if (!fileName.empty() && key.empty()) key = fileName;  // no such file: a folder view by its name
  // The empty name has the empty key, so a second archive of in-memory members is refused as well.
  if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end()) return -1;
  auto archive = std::make_unique<TVrFileCollection>();
  archive->Open(fileName);
  return Append(std::move(archive), std::move(key));
}

int TVrFileManager::AddResourceArchive(const std::string& fileName, const std::string& resName,
                                       const std::string& resType) {
  // The leading zero character sets these keys apart from plain paths, which cannot contain one.
  // Those in between keep the parts distinct: "ab" with "c" differs from "a" with "bc".
  std::string key =
      std::string(1, '\0') + platform::CanonicalPath(fileName) + '\0' + resName + '\0' + resType;
  if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end()) return -1;
  auto archive = std::make_unique<TVrFileCollection>();
  archive->OpenResource(fileName, resName, resType);
  return Append(std::move(archive), std::move(key));
}

void TVrFileManager::RemoveArchive(int index) {
  // Checks the index, so a bad one raises before the handler is told or anything is erased.
  TVrFileCollection& archive = GetArchive(index);
  // Called while the archive is still open and listed, so the handler can let go of whatever it
  // took from it. The reference ends with the erase below.
  if (OnRemove) OnRemove(*this, archive);
  m_archives.erase(m_archives.begin() + index);
  m_keys.erase(m_keys.begin() + index);
}

// Goes through RemoveArchive for each one, so OnRemove hears of every archive.
void TVrFileManager::Clear() {
  while (!m_archives.empty()) RemoveArchive(0);
}

TVrFileCollection& TVrFileManager::GetArchive(int index) const {
  if (index < 0 || index >= ArchiveCount()) RaiseListIndexError(index);
  return *m_archives[static_cast<std::size_t>(index)];
}

TVrFile* TVrFileManager::FindFile(const std::string& name) const {
  for (const auto& a : m_archives) {
    // The first archive that knows the name wins, so an earlier one shadows those after it.
    if (TVrFile* entry = a->FindEntry(name)) return entry;
  }
  return nullptr;
}

std::string TVrFileManager::FindLoose(platform::TGameFolder* folder,
                                      const std::string& name) const {
  if (folder == nullptr || name.empty()) return std::string();
  // Names that would leave the folder ("..\", drives) are simply not found there.
  return folder->FindFile(name).value_or(std::string());
}

std::string TVrFileManager::FindOnDisc(const std::string& name) const {
  for (const auto& disc : m_discs) {
    const std::string path = FindLoose(disc.get(), name);
    if (!path.empty()) return path;
  }
  return std::string();
}

bool TVrFileManager::Exists(const std::string& name) {
  if (name.empty()) return false;
  if (FindFile(name) != nullptr) return true;
  return !FindLoose(m_gameFolder.get(), name).empty() || !FindOnDisc(name).empty();
}

void TVrFileManager::LoadFile(TStream& target, const std::string& name) {
  auto* memory = dynamic_cast<TMemoryStream*>(&target);
  if (memory != nullptr) memory->SetSize(0);
  // False when the file went between its lookup and its opening: then it is missing there.
  const auto loadLoose = [&](const std::string& path) {
    try {
      if (memory != nullptr) {
        memory->LoadFromFile(path);
      } else {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        CopyStream(target, file, 0);
      }
    } catch (const EOrviError&) {
      // A file that still exists failed for another reason, which is a real error and goes on to
      // the caller.
      if (platform::FileExists(path)) throw;
      return false;
    }
    target.SetPosition(0);
    return true;
  };
  if (const std::string loose = FindLoose(m_gameFolder.get(), name);
      !loose.empty() && loadLoose(loose))
    return;
  for (const auto& a : m_archives) {
    TVrFile* entry = a->FindEntry(name);
    if (entry == nullptr) continue;
    // An archive without data passes on names it holds no content for.
    if (!a->ArchiveStream && !entry->Content) continue;
    // From here an error in this archive ends the search: a damaged member is not replaced by one
    // of the same name further on.
    a->LoadEntry(target, name);
    return;
  }
  if (const std::string disc = FindOnDisc(name); !disc.empty() && loadLoose(disc)) return;
  RaiseMissing(name);
}

std::string TVrFileManager::GetFilePath(const std::string& name) {
  if (const std::string loose = FindLoose(m_gameFolder.get(), name); !loose.empty()) return loose;
  if (FindFile(name) != nullptr) {
    if (TVrLockData* lock = Locks.Find(name)) {
      // A member already extracted is not copied again; each further request for the path is
      // counted on its lock.
      ++lock->UseCount;
      return lock->FileName;
    }
    return ExtractToTemp(name);
  }
  if (const std::string disc = FindOnDisc(name); !disc.empty()) return disc;
  // Nothing was found, yet a path is still returned, so getting one is no proof that the file
  // exists.
  return platform::HostPath(name);
}

std::string TVrFileManager::ExtractToTemp(const std::string& name) {
  if (TempFolder.empty()) throw EOrviError(kCannotMakeWorkFile);
  TVrLockData& lock = Locks.NewLock(name, TempFolder);
  // Copied, because the lock and its FileName may be gone before the path is used.
  const std::string path = lock.FileName;
  std::unique_ptr<platform::TFile> file = platform::CreateNewFile(path);
  if (!file) {
    Locks.Remove(lock);
    TempFileDeleteList.pop_back();  // nothing was made at that name by us
    throw EOrviError(kCannotMakeWorkFile);
  }
  // A failed copy leaves neither its lock nor its partial file, so no later call hands it out.
  try {
    // The stream lives inside the try block, so the file is closed before the path is returned and
    // also before the handler below deletes it.
    std::unique_ptr<TFileStream> stream = TFileStream::FromFile(path, std::move(file));
    LoadFile(*stream, name);
  } catch (...) {
    Locks.Remove(lock);
    // Empties the whole queue, so other copies waiting for deletion go at the same time.
    DeleteTempFiles();
    throw;
  }
  return path;
}

namespace {

// A whole-file range stream over a loose file, or null when the file went since it was found.
std::unique_ptr<TStream> OpenLooseRange(const std::string& path) {
  try {
    // An offset and size of 0 mean the whole file.
    return std::make_unique<TFileRangeStream>(path, 0, 0);
  } catch (const EOrviError&) {
    if (platform::FileExists(path)) throw;
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<TStream> TVrFileManager::OpenRange(const std::string& name) {
  if (const std::string loose = FindLoose(m_gameFolder.get(), name); !loose.empty()) {
    if (std::unique_ptr<TStream> range = OpenLooseRange(loose)) return range;
  }
  for (const auto& a : m_archives) {
    // Null means no entry or no data here, so the next archive is asked.
    if (std::unique_ptr<TStream> range = a->OpenRange(name)) return range;
  }
  if (const std::string disc = FindOnDisc(name); !disc.empty()) {
    if (std::unique_ptr<TStream> range = OpenLooseRange(disc)) return range;
  }
  // Never returns, which is why no return statement follows.
  RaiseMissing(name);
}

void TVrFileManager::ListFolder(const std::string& folder, std::vector<std::string>& list) {
  for (const auto& a : m_archives) a->ListFolder(folder, list);
  const std::string prefix = FolderName(folder);
  const auto addFiles = [&](platform::TGameFolder* root) {
    if (root == nullptr) return;
    const auto entries = root->ListFolder(prefix);
    if (!entries) return;
    for (const platform::TGameEntry& e : *entries) {
      // Disc and folder entries come without their path, so the prefix is put back: "bmp\" and
      // "a.png" give "bmp\a.png", as archive members are named.
      if (!e.IsFolder) list.push_back(prefix + e.Name);
    }
  };
  addFiles(m_gameFolder.get());
  for (const auto& disc : m_discs) addFiles(disc.get());
}

std::string TVrFileManager::ExtractFolder(const std::string& name) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < name.size(); i += CharByteLength(name, i)) {
    // "c:\x\y.txt" gives "c:\x\" and "c:y.txt" gives "c:". The colon counts only as the second
    // byte; a name without any separator gives "".
    if (name[i] == '\\' || name[i] == '/' || (i == 1 && name[i] == ':')) end = i + 1;
  }
  return name.substr(0, end);
}

bool TVrFileManager::ChangeDisc(std::int32_t disc) {
  // Archives on discs are closed first, so that the drive can be opened.
  for (int i = ArchiveCount() - 1; i >= 0; --i) {
    const std::string& base = GetArchive(i).BaseFolder;
    for (const std::string& root : CdRoots) {
      if (!base.empty() && base.compare(0, root.size(), root) == 0) {
        RemoveArchive(i);
        // `base` belongs to the archive just freed, so the loop over the roots has to end here.
        break;
      }
    }
  }
  for (;;) {
    if (OnAskDisc && OnAskDisc(FormatDiscPrompt(DiscPromptText, disc))) {
      // Prompts count discs from 1 and install records from 0: for disc 2 the record must say 1.
      // When the disc is not found, the player is asked again.
      if (FindDisc(disc - 1)) return true;
      continue;
    }
    // Reached when the player declines the disc. Agreeing to leave stops the game, while refusing
    // returns to the disc prompt. Without a handler nobody can answer, so the game stops at once.
    if (!OnAskDisc || OnAskDisc(ExitPromptText)) {
      if (OnStop) OnStop();
      if (OnCloseRequest) OnCloseRequest();
      return false;
    }
  }
}

bool TVrFileManager::FindDisc(std::int32_t discIndex) {
  // A drive that was empty a moment ago may hold the disc now.
  RescanDiscs();
  bool added = false;
  for (std::size_t i = 0; i < m_discs.size(); ++i) {
    const std::string game = FindLoose(m_discs[i].get(), "game.dat");
    const std::string install = FindLoose(m_discs[i].get(), InstallRecordFile);
    // Both files are needed: the record identifies the disc and "game.dat" is the archive to add.
    if (game.empty() || install.empty()) continue;
    TOrviInstallSet record;
    try {
      record.LoadFromFile(install);
    } catch (const EOrviError&) {
      continue;  // a damaged record is no disc of this game
    }
    // AddArchive stands last so that only a disc of this project with the right number is opened.
    // An archive already in the list gives -1 and does not count as found.
    if (record.ProjectId == ProjectId && record.DiscNumber == discIndex && AddArchive(game) >= 0)
      added = true;
  }
  return added;
}

// ---- the globals

void InitVrFiles() {
  VrFileMan = std::make_unique<TVrFileManager>();
  TempFileDeleteList.clear();
}

void FreeVrFiles() {
  // The manager goes first: its destructor closes the archives and queues the remaining copies,
  // which the next call then deletes.
  VrFileMan.reset();
  DeleteTempFiles();
}

void DeleteTempFiles() {
  // The list is emptied after one pass, so each queued name is tried just once.
  for (const std::string& file : TempFileDeleteList) platform::DeleteFile(file);
  TempFileDeleteList.clear();
}

}  // namespace orvi
