#pragma once

// The player's file system: every load by name asks it, and it answers from the loose files of
// the game folder, the open archives in the order they were added, and the game discs. It also
// makes temporary copies of members for the interfaces that can only open a file by its path, and
// asks for another disc. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"
#include "core/vrfiles/archive.h"

namespace orvi {

namespace platform {
class TGameFolder;
class TPrivateTempFolder;
}  // namespace platform

// One temporary copy of a member: "~qv" + Id as 8 upper-case hex digits + the member's extension,
// in the private temporary folder.
struct TVrLockData {
  std::string Name;     // the member it was made for
  std::int32_t Id = 0;  // unique among the locks that exist at the same time
  std::int32_t UseCount = 1;
  std::int32_t Remaining = 0;  // milliseconds, while it waits on the timed list
  std::string FileName;        // host path of the copy
};

// The temporary copies. Freeing a lock queues its file for deletion (TempFileDeleteList).
class TVrLockList {
 public:
  ~TVrLockList();
  // A new lock for `name` with the next free id, its file named in `folder`.
  TVrLockData& NewLock(const std::string& name, const std::string& folder);
  // The lock whose Name equals `name` exactly (case-sensitive), or null.
  TVrLockData* Find(const std::string& name) const;
  // Frees the lock (its file is queued for deletion).
  void Remove(TVrLockData& lock);
  // Counts down the locks waiting on the timed list by the frame's milliseconds and frees those
  // whose time is up. Nothing in the player puts a lock there, so copies stay until the end.
  void Tick(std::int32_t frameMilliseconds);
  void Clear();
  int Count() const { return static_cast<int>(m_items.size()); }

  std::int32_t NextId = 0;
  std::vector<std::unique_ptr<TVrLockData>> Timed;

 private:
  std::vector<std::unique_ptr<TVrLockData>> m_items;
};

// The extension a temporary copy of `name` gets: the text after the last "." that follows the last
// "\" or "/", when it is 1 to 16 letters, digits or underscores; "" otherwise.
std::string TempCopyExtension(const std::string& name);

// The disc prompt of the game formatted with a disc number: "%d" gives the number, "%%" a "%",
// every other byte is copied (the game's text is never a format string).
std::string FormatDiscPrompt(const std::string& text, std::int32_t disc);

class TVrFileManager {
 public:
  // Reads the disc roots and makes the private temporary folder.
  TVrFileManager();
  ~TVrFileManager();
  TVrFileManager(const TVrFileManager&) = delete;
  TVrFileManager& operator=(const TVrFileManager&) = delete;

  // The game folder (a host path; "" for none); calls OnAdd with null.
  void SetGameFolder(const std::string& folder);
  // Opens an archive (a host path; "" for the archive of in-memory members) and appends it;
  // returns its index, or -1 when that archive is open already.
  int AddArchive(const std::string& fileName);
  int AddResourceArchive(const std::string& fileName, const std::string& resName,
                         const std::string& resType);
  void RemoveArchive(int index);
  // Removes every archive, first to last.
  void Clear();
  int ArchiveCount() const { return static_cast<int>(m_archives.size()); }
  TVrFileCollection& GetArchive(int index) const;
  // The entry of the first archive that has the name, or null. Valid until an archive is removed
  // (RemoveArchive, Clear, ChangeDisc): callers keep none across a disc prompt.
  TVrFile* FindFile(const std::string& name) const;

  bool Exists(const std::string& name);
  // The plain data of a file into `target` (a memory stream is emptied first; another stream is
  // appended to), rewound. Raises "%s:ファイルがありません" when nothing has the name.
  void LoadFile(TStream& target, const std::string& name);
  // A host path at which the file can be opened: a loose file's own, a temporary copy of a
  // member (one per member), a disc's file, or the name itself when nothing has it.
  std::string GetFilePath(const std::string& name);
  // A new temporary copy of a member. Raises "作業用ファイルが作れません" when it cannot be made;
  // a failed copy leaves neither its lock nor its file.
  std::string ExtractToTemp(const std::string& name);
  // A read-only stream over the file. Raises "%s:ファイルがありません" when nothing has it.
  std::unique_ptr<TStream> OpenRange(const std::string& name);
  // Adds the names of the files of `folder` from every archive, then the game folder, then each
  // disc; nothing is cleared or merged, and no file is changed.
  void ListFolder(const std::string& folder, std::vector<std::string>& list);
  // The folder part of a name (up to and including its last separator), or "".
  static std::string ExtractFolder(const std::string& name);

  // Closes the archives on discs and asks for disc `disc` (from 1) until it is there (true) or
  // the player gives up through the exit prompt (false: OnStop, then OnCloseRequest).
  bool ChangeDisc(std::int32_t disc);
  // Adds "game.dat" of every disc whose install record has the project's id and disc number
  // `discIndex` (from 0); true when one was added.
  bool FindDisc(std::int32_t discIndex);

  std::vector<std::string> CdRoots;  // host paths ending in "/"
  std::string GameFolder;            // host path ending in "/", or ""
  TVrLockList Locks;
  std::string TempFolder;  // the private temporary folder, ending in "/"

  std::function<void(TVrFileManager&, TVrFileCollection*)> OnAdd;
  std::function<void(TVrFileManager&, TVrFileCollection&)> OnRemove;
  // The game's disc and exit prompts (system text) and its project id, set by the project.
  std::string DiscPromptText;
  std::string ExitPromptText;
  std::string ProjectId;
  // The host's message box with OK and Cancel: true for OK.
  std::function<bool(const std::string& text)> OnAskDisc;
  std::function<void()> OnStop;          // sets the host's stop flag
  std::function<void()> OnCloseRequest;  // asks the main window to close

 private:
  // The loose file of `name` under a root, or "".
  std::string FindLoose(platform::TGameFolder* folder, const std::string& name) const;
  // The disc root holding `name` and its host path, or "".
  std::string FindOnDisc(const std::string& name) const;
  void RescanDiscs();
  int Append(std::unique_ptr<TVrFileCollection> archive, std::string key);

  std::vector<std::unique_ptr<TVrFileCollection>> m_archives;
  std::vector<std::string> m_keys;  // what each archive is, for refusing it twice
  std::unique_ptr<platform::TGameFolder> m_gameFolder;
  std::vector<std::unique_ptr<platform::TGameFolder>> m_discs;
  std::unique_ptr<platform::TPrivateTempFolder> m_temp;
};

// The one file manager and the files waiting for deletion.
extern std::unique_ptr<TVrFileManager> VrFileMan;
extern std::vector<std::string> TempFileDeleteList;

// Creates VrFileMan (and the deletion list).
void InitVrFiles();
// Frees VrFileMan (its locks queue their copies, then its archives go), then deletes the files.
void FreeVrFiles();
// Deletes every queued file (failures ignored) and empties the list.
void DeleteTempFiles();

}  // namespace orvi
