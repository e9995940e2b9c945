// Game saves: the GameSave and GameLoad requests the project carries out between the scene tick
// and the paint, the game-save entries of "save.dat", and the one way "save.dat" is rewritten.

#include <exception>

#include "core/errors.h"
#include "core/records.h"
#include "core/vrfiles/archive.h"
#include "host/hostglobals.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "scene/scenelink.h"
#include "script/dbs/dbtables.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "text/historyformats_link.h"

namespace orvi {

namespace {

constexpr std::uint8_t kGameTableScope = 0;

std::string GameSaveEntryName(std::int32_t slot) {
  return GameSaveEntryPrefix + std::to_string(slot);
}

void Log(const std::string& line) {
  if (ScriptHost().Log) ScriptHost().Log(line);
}

}  // namespace

void TProject::BuildSaveFile(const std::function<void(TVrFileCollection& save)>& replace,
                             TZuBigMemoryStream& archive) {
  TVrFileCollection save;
  save.Open(GetSaveFileName());
  replace(save);
  save.SaveToStream(archive, false);
}

bool TProject::CommitSaveFile(TZuBigMemoryStream& archive, std::string& error) {
  const std::string path = GetSaveFileName();
  const auto* data = archive.Memory->Memory();
  const auto size = static_cast<std::size_t>(archive.Memory->GetSize());
  if (m_start.SaveWrite) return m_start.SaveWrite(path, data, size, &error);
  return platform::AtomicWriteFile(path, data, size, &error);
}

bool TProject::WriteGameSave(TZuBigMemoryStream& target, std::int32_t slot,
                             const std::string& resumePage, std::int32_t resumeIndex,
                             const std::string& caption) {
  if (caption.empty()) return false;
  const std::string name = GameSaveEntryName(slot);
  BuildSaveFile(
      [&](TVrFileCollection& save) {
        save.DeleteEntry(name);
        WriteGameSaveEntry(*save.AddMemoryEntry(name).Content, resumePage, resumeIndex, caption);
      },
      target);
  return true;
}

void TProject::WriteGameSaveEntry(TStream& entry, const std::string& resumePage,
                                  std::int32_t resumeIndex, const std::string& caption) const {
  // A save without any of these records could never be read back: refuse it before anything is
  // written.
  if (Bases == nullptr) throw EOrviError("the game cannot be saved: there is no scene");
  if (TextHistoryFormats == nullptr)
    throw EOrviError("the game cannot be saved: there are no message histories");
  if (!CallMan || !ParamMan)
    throw EOrviError("the game cannot be saved: there is no interpreter or variable table");
  WriteStreamInt(entry, kGameSaveVersion);
  WriteStreamString(entry, caption);
  WriteStreamString(entry, resumePage);
  WriteStreamInt(entry, resumeIndex);
  Bases->SaveToStream(entry);
  TextHistoryFormats->SaveToStream(entry);
  CallMan->SaveToStream(entry);
  ParamMan->SaveVariables(entry);
  DBMan.SaveToStream(entry, kGameTableScope);
}

void TProject::SaveGame(std::int32_t slot, const std::string& resumePage, std::int32_t resumeIndex,
                        const std::string& caption) {
  if (caption.empty()) return;
  TZuBigMemoryStream archive;
  WriteGameSave(archive, slot, resumePage, resumeIndex, caption);
  std::string error;
  if (!CommitSaveFile(archive, error)) {
    // The old file stays as it was, so the slot list keeps its old caption too.
    throw EOrviError(platform::Utf8ToCp932(GetSaveFileName()) + ":書き込めません: " + error);
  }
  // Only now does the slot hold this save.
  SetSlotCaption(slot, caption);
  SaveStatus();
}

void TProject::ReadGameSave(TStream& entry) {
  const std::int32_t version = ReadStreamInt(entry);
  if (version < kOldestGameSaveVersion || version > kGameSaveVersion)
    throw EOrviError(kDamagedData);
  ReadStreamString(entry);  // the caption: the slot list has it
  const std::string resumePage = ReadStreamString(entry);
  const std::int32_t resumeIndex = ReadStreamInt(entry);
  if (Bases == nullptr) throw EOrviError("the game cannot be loaded: there is no scene");
  if (TextHistoryFormats == nullptr)
    throw EOrviError("the game cannot be loaded: there are no message histories");
  if (!CallMan || !ParamMan)
    throw EOrviError("the game cannot be loaded: there is no interpreter or variable table");

  Bases->LoadFromStream(entry, version);
  if (version >= kGameSaveVersionFormats) {
    TextHistoryFormats->LoadFromStream(entry, version);
  } else {
    TextHistoryFormats->Reset();
    THistoryLink* history = TextHistoryFormats->Find("");
    if (history == nullptr) throw EOrviError("the game cannot be loaded: no default history");
    history->LoadFromStream(entry, version);
  }
  // Saves of version 100 and below carried read marks here; none is ever read, as those
  // versions are refused above.
  CallMan->LoadFromStream(entry, version);
  if (!resumePage.empty()) {
    CallMan->CallPage(resumePage);
    if (resumeIndex > 0) CallMan->Pc = resumeIndex;
  }
  ParamMan->LoadVariables(entry, version);
  if (version >= kGameSaveVersionTables) DBMan.LoadFromStream(entry, kGameTableScope);
  Bases->RestoreMessageWindows();
}

void TProject::LoadGame(std::int32_t slot) {
  const std::string path = GetSaveFileName();
  if (!platform::FileExists(path)) return;
  try {
    // A "save.dat" whose index cannot be read is a failed load as well, not a frame error.
    TVrFileCollection save;
    save.Open(path);
    const std::string name = GameSaveEntryName(slot);
    if (save.FindEntry(name) == nullptr) return;
    TMemoryStream entry;
    save.LoadEntry(entry, name);
    ReadGameSave(entry);
  } catch (const std::exception& e) {
    FailLoad(e);
  }
}

bool TProject::LoadGameEntry(TStream& entry) {
  try {
    ReadGameSave(entry);
    return true;
  } catch (const std::exception& e) {
    FailLoad(e);
    return false;
  }
}

void TProject::FailLoad(const std::exception& error) {
  Log(std::string("game not loaded: ") + error.what());
  StopFlag = 1;
  FatalFlag = 1;
  ShowProjectMessage(GameLoadFailedText, "警告", TMessageIcon::Warning, TMessageButtons::Ok);
}

bool TProject::ProcessRequests() {
  bool loaded = false;
  if (LoadSlot != -1) {
    LoadGame(LoadSlot);
    LoadSlot = -1;
    loaded = true;
  }
  if (SaveSlot != -1) {
    const std::int32_t slot = std::exchange(SaveSlot, -1);
    SaveGame(slot, SavePage, SaveIndex, SaveCaption);
  }
  return loaded;
}

}  // namespace orvi
