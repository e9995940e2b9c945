#pragma once

// The running game. Creating it locates the game data, reads the project settings, restores the
// persistent status from "save.dat", makes the initial variables and starts the interpreter on
// the start page; every frame the host ticks it; at shutdown it runs the exit page once and
// writes the status back. It also answers whether a game file exists, asking for another disc
// when the file lives on one.
//
// Status entry "STATUSSAVEDATA" of "save.dat": the 9-byte tag "Status" + the version as three
// digits (103 written), the persistent variables, the read marks, the picture cache's record and,
// from version 103, the script tables of the status scope. An entry without the tag is version 0
// from its first byte.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/bigstreams.h"
#include "core/digits.h"  // ParseDecimal, for the save data's names and tags
#include "core/folderdisks.h"
#include "core/savepath.h"
#include "core/streams.h"
#include "graphics/wipe_rule.h"
#include "script/interp/archivefiles.h"
#include "script/interp/callman.h"

namespace orvi {

class TVrFileCollection;
class TProjectSetting;

constexpr const char* StatusEntryName = "STATUSSAVEDATA";
constexpr const char* GameSaveEntryPrefix = "GAMESAVEDATA";
constexpr std::int32_t kStatusVersion = 103;
// The first status version that carries the status-scope script tables.
constexpr std::int32_t kStatusVersionTables = 103;
// Game-save entry "GAMESAVEDATA" + the slot in decimal: int32 save version (144 written), caption,
// resume page, int32 resume index, then the records of the scene, the history formats, the
// interpreter, the variables and the script tables of the game scope.
constexpr std::int32_t kGameSaveVersion = 144;
// The oldest save version a load takes; a newer one than ours has a layout this reader does not
// know, and is refused as well.
constexpr std::int32_t kOldestGameSaveVersion = 107;
// From this version every history format keeps its own record; before it, only the default
// format's history was saved.
constexpr std::int32_t kGameSaveVersionFormats = 135;
// From this version the game-scope script tables follow the variables.
constexpr std::int32_t kGameSaveVersionTables = 123;
constexpr const char* GameLoadFailedText = "このセーブデータは使用できません\r\n終了してください";

// Commits the bytes of "save.dat" to the host path; false with the system's message in `error`.
using TSaveFileWrite = std::function<bool(const std::string& path, const void* data,
                                          std::size_t size, std::string* error)>;

// How the program was started.
struct TProjectStart {
  // The command-line parameters (host paths, or switches such as "/config").
  std::vector<std::string> Params;
  // The program's own file (a host path); the platform's when empty.
  std::string ProgramFile;
  // How the folder of "save.dat" is chosen.
  TSaveFolderCalls SaveFolders = TSaveFolderCalls::Platform();
  // How "save.dat" is written: the platform's atomic write (a temporary file renamed over the
  // old one) when unset.
  TSaveFileWrite SaveWrite;
};

// Reads a status entry from the stream's position into the variable table, the read marks, the
// picture cache and the status-scope script tables (those that exist; without the read marks or
// the picture cache nothing after the variables can be found, so the read ends there). Returns
// the status version read.
std::int32_t ReadStatusEntry(TStream& stream);
// Writes a status entry of version 103; false (nothing written) unless the read marks, the
// variable table and the picture cache all exist.
bool WriteStatusEntry(TStream& stream);

class TProject : public TArchiveFileSource, public TRuleImageSource {
 public:
  // The defaults below; installs itself as the source of ArchiveFileExists and of the
  // transitions' rule images.
  explicit TProject(TProjectStart start = {});
  // Destroy, unless it ran; uninstalls itself.
  ~TProject() override;
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Start-up. Errors of the settings reader and of the status read go to the caller; every other
  // failure sets the stop flags (and shows its box) and returns.
  void Create();
  // Shutdown: the exit page, once, and the status write (both skipped after a fatal error), then
  // the interpreter is freed. Runs once.
  void Destroy();
  // One frame of interpretation, when the interpreter exists.
  void Tick();

  // True when the game data is in place: "install.dat" beside the program or reachable, and its
  // "game.dat" in the program folder or on a disc of the same project.
  bool CheckInstallation();
  // TArchiveFileSource: found by the file manager, or on a listed disc that is asked for (media
  // files never ask).
  bool ArchiveFileExists(const std::string& name) override;
  // TRuleImageSource: ArchiveFileExists, the file manager's LoadFile and IdentCode.
  bool RuleFileExists(const std::string& name) override;
  void LoadRuleFile(TStream& target, const std::string& name) override;
  std::int32_t RuleIdentCode() override;

  // The host path of "save.dat".
  std::string GetSaveFileName();
  // Rewrites the status entry of "save.dat" (see SaveStatus in status.cpp for when it may).
  void SaveStatus();
  // Puts `content` (from its start) into "save.dat" as the entry `name`, in place of any entry of
  // that name, and rewrites the whole file unscrambled. False on any failure, "save.dat" then as it
  // was: one that cannot be read (a damaged index) is never replaced.
  bool WriteScriptFile(const std::string& name, TStream& content);
  std::string GetSlotCaption(std::int32_t slot) const;
  void SetSlotCaption(std::int32_t slot, const std::string& caption);
  void LoadSlotCaptions();

  // After the scene tick of a frame: a pending load (then cleared), then a pending save (cleared
  // before it runs, so that a failed save is not retried every frame). True when a load was
  // carried out. A failed save raises to the caller.
  bool ProcessRequests();
  // Writes the game save of the slot into "save.dat", then sets the slot's caption and rewrites
  // the status. An empty caption does nothing. Raises when the save cannot be built or written;
  // "save.dat" and the captions are then as they were.
  void SaveGame(std::int32_t slot, const std::string& resumePage, std::int32_t resumeIndex,
                const std::string& caption);
  // The whole of "save.dat" with the slot's game save in place of any older one, unscrambled, into
  // `target`; false (nothing written) for an empty caption. Raises, writing nothing, without a
  // scene, history formats, interpreter or variable table, or when "save.dat" cannot be read.
  bool WriteGameSave(TZuBigMemoryStream& target, std::int32_t slot, const std::string& resumePage,
                     std::int32_t resumeIndex, const std::string& caption);
  // The game-save entry alone, with the same refusals.
  void WriteGameSaveEntry(TStream& entry, const std::string& resumePage, std::int32_t resumeIndex,
                          const std::string& caption) const;
  // Restores the game of the slot. Nothing for a missing "save.dat" or slot; any failure sets the
  // stop flags and shows the load-failure box, and is not passed on.
  void LoadGame(std::int32_t slot);
  // The restore of LoadGame from a game-save entry at the stream's position; false after a
  // failure (the stop flags set and the box shown).
  bool LoadGameEntry(TStream& entry);
  // Whether the status of "save.dat" was taken in at start-up (or the file had none), so that
  // writing it back loses nothing.
  bool StatusRead() const { return m_statusRead; }

  std::string Title = "情報";
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t FullWidth = 0;
  std::int32_t FullHeight = 0;
  std::string StartPage;
  std::string ExitPage;
  std::string RegKey;
  std::int32_t IdentCode = 0;
  std::uint8_t StatusSaving = 1;
  std::uint8_t IdleSleep = 1;
  std::string MediaExtensions = "wav.wma.ogg";
  std::uint8_t PauseInactive = 0;
  std::uint8_t ToolbarVisible = 1;
  std::unique_ptr<TCallMan> CallMan;
  std::int32_t LoadSlot = -1;
  std::int32_t SaveSlot = -1;
  std::string SavePage;
  std::string SaveCaption;
  std::int32_t SaveIndex = 0;
  std::vector<std::pair<std::string, std::int32_t>> SlotCaptions;  // caption, slot
  TFolderDiskList DiskList;
  bool SavePathKnown = false;
  std::string SavePath;
  std::string DiscPrompt = "ディスク%dを入れてから[OK]をクリックしてください";
  std::string ExitPrompt = "終了します";

 private:
  bool NeedsInstallationCheck() const;
  bool LoadSettings(TProjectSetting& setting);
  void ApplySettings(const TProjectSetting& setting);
  void ReadStatus();
  void CopySaveEntries(TVrFileCollection& save);
  void AddInitialVariables(const TProjectSetting& setting);
  void RunExitPage();
  bool SearchDiscs(const std::string& projectId);
  // The project id of the game folder's install record, for the disc search, when the
  // installation check does not run.
  void ReadProjectId();
  // Opens "save.dat" (none: an empty archive), lets `replace` change its entries and writes the
  // whole archive, unscrambled, into `archive`. Every writer of "save.dat" builds it so.
  void BuildSaveFile(const std::function<void(TVrFileCollection& save)>& replace,
                     TZuBigMemoryStream& archive);
  // Writes a built archive as "save.dat"; false with the system's message in `error`.
  bool CommitSaveFile(TZuBigMemoryStream& archive, std::string& error);
  void ReadGameSave(TStream& entry);
  void FailLoad(const std::exception& error);

  TProjectStart m_start;
  bool m_statusRead = false;
  bool m_destroyed = false;
};

// The running game while one exists (owned by the host), else null.
extern TProject* Project;

}  // namespace orvi
