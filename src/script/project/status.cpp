// The project's part of "save.dat": where it lives, the status entry read at start-up and written
// back at shutdown, the "save:" entries offered to scripts, and the captions of the game saves.

#include <cstdio>
#include <exception>

#include "core/digits.h"
#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/savepath.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "platform/files.h"
#include "scene/qitemex/teskman.h"
#include "scene/readmarks_link.h"
#include "script/dbs/dbtables.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project.h"

namespace orvi {

namespace {

constexpr std::uint8_t kStatusTableScope = 1;
constexpr std::size_t kStatusTagSize = 9;
constexpr const char* kStatusTag = "Status";
constexpr const char* kScriptFilePrefix = "save:";

void Log(const std::string& line) {
  if (ScriptHost().Log) ScriptHost().Log(line);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::int32_t ReadStatusEntry(TStream& stream) {
  const std::int64_t start = stream.GetPosition();
  char tag[kStatusTagSize] = {};
  const std::int64_t got = stream.Read(tag, kStatusTagSize);
  const std::string text(tag, static_cast<std::size_t>(got));
  std::int32_t version = 0;
  if (StartsWith(text, kStatusTag)) {
    if (!ParseDecimal(text.substr(6), version)) version = 0;
  } else {
    stream.SetPosition(start);  // an entry without a tag starts with its variables
  }
  if (!ParamMan) return version;
  ParamMan->LoadGlobals(stream, version);
  if (!TextRead || !TeskMan) {
    Log("status: no read marks or picture cache; the rest of the entry is not read");
    return version;
  }
  TextRead->LoadFromStream(stream, version);
  TeskMan->LoadFromStream(stream, version);
  if (version >= kStatusVersionTables) DBMan.LoadFromStream(stream, kStatusTableScope);
  return version;
}

bool WriteStatusEntry(TStream& stream) {
  if (!TextRead || !ParamMan || !TeskMan) return false;
  char tag[16];
  std::snprintf(tag, sizeof tag, "Status%.3d", kStatusVersion);
  stream.WriteBuffer(tag, static_cast<std::int64_t>(kStatusTagSize));
  ParamMan->SaveGlobals(stream);
  TextRead->SaveToStream(stream);
  TeskMan->SaveToStream(stream);
  DBMan.SaveToStream(stream, kStatusTableScope);
  return true;
}

std::string TProject::GetSaveFileName() {
  if (SavePathKnown) return SavePath;
  std::string gamePath = m_start.ProgramFile;
  if (!NeedsInstallationCheck()) {
    // The game folder keeps "save.dat" when it takes new files; a read-only folder (a disc, a
    // system-wide install) would make every save fail, so the user's data folder takes it then.
    std::string folder = m_start.Params[0];
    if (!platform::DirectoryExists(folder)) folder = FolderOf(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    gamePath = folder + SaveDataFile;
  }
  SavePath = GetSaveDataPath(gamePath, Title, m_start.SaveFolders);
  SavePathKnown = true;
  return SavePath;
}

void TProject::ReadStatus() {
  TVrFileCollection save;
  save.Open(GetSaveFileName());
  // Without the read marks or the picture cache only the variables of an entry can be read: the
  // status then counts as not read, so that shutdown never writes it back without the rest.
  bool complete = true;
  if (save.FindEntry(StatusEntryName) != nullptr) {
    complete = TextRead && TeskMan && ParamMan;
    TMemoryStream entry;
    save.LoadEntry(entry, StatusEntryName);
    ReadStatusEntry(entry);
  }
  m_statusRead = complete;
  CopySaveEntries(save);
}

void TProject::CopySaveEntries(TVrFileCollection& save) {
  if (!VrFileMan || VrFileMan->ArchiveCount() == 0) return;
  TVrFileCollection& first = VrFileMan->GetArchive(0);
  for (int i = 0; i < save.Count(); ++i) {
    const std::string name = save.GetFile(i).Name();
    if (!AnsiSameText(name.substr(0, 5), kScriptFilePrefix)) continue;
    TVrFile* added = nullptr;
    try {
      TMemoryStream data;
      save.LoadEntry(data, name);
      added = &first.AddMemoryEntry(name);
      added->Content->LoadFromStream(data);
    } catch (const std::exception& e) {
      if (added != nullptr) first.Remove(*added);
      Log(name + ": not copied: " + e.what());
    }
  }
}

void TProject::SaveStatus() {
  // A status that was never taken in would be replaced by an empty one: every persistent
  // variable, read mark and status table of the player would be gone.
  if (!m_statusRead) {
    Log("status not written: it was not read at start-up");
    return;
  }
  if (!TextRead || !ParamMan || !TeskMan) return;
  try {
    const std::string path = GetSaveFileName();
    TZuBigMemoryStream archive;
    BuildSaveFile(
        [](TVrFileCollection& save) {
          save.DeleteEntry(StatusEntryName);
          WriteStatusEntry(*save.AddMemoryEntry(StatusEntryName).Content);
        },
        archive);
    if (StatusSaving == 0 || !platform::DirectoryExists(FolderOf(path))) return;
    std::string error;
    if (!CommitSaveFile(archive, error)) Log("status not written: " + error);
  } catch (const std::exception& e) {
    Log(std::string("status not written: ") + e.what());
  }
}

bool TProject::WriteScriptFile(const std::string& name, TStream& content) {
  try {
    TZuBigMemoryStream archive;
    BuildSaveFile(
        [&](TVrFileCollection& save) {
          save.DeleteEntry(name);
          content.SetPosition(0);
          save.AddMemoryEntry(name).Content->LoadFromStream(content);
        },
        archive);
    std::string error;
    if (CommitSaveFile(archive, error)) return true;
    Log(name + ": not written to the save file: " + error);
  } catch (const std::exception& e) {
    Log(name + ": not written to the save file: " + e.what());
  }
  return false;
}

std::string TProject::GetSlotCaption(std::int32_t slot) const {
  for (const auto& [caption, s] : SlotCaptions) {
    if (s == slot) return caption;
  }
  return std::string();
}

void TProject::SetSlotCaption(std::int32_t slot, const std::string& caption) {
  for (auto& entry : SlotCaptions) {
    if (entry.second == slot) {
      entry.first = caption;
      return;
    }
  }
  SlotCaptions.emplace_back(caption, slot);
}

void TProject::LoadSlotCaptions() {
  SlotCaptions.clear();
  const std::string path = GetSaveFileName();
  if (!platform::FileExists(path)) return;
  TVrFileCollection save;
  save.Open(path);
  const std::string prefix = GameSaveEntryPrefix;
  for (int i = 0; i < save.Count(); ++i) {
    const std::string name = save.GetFile(i).Name();
    std::int32_t slot = 0;
    if (!StartsWith(name, prefix) || !ParseDecimal(name.substr(prefix.size()), slot) || slot < 0)
      continue;
    // One unreadable save loses its caption, not the game's start.
    try {
      TMemoryStream data;
      save.LoadEntry(data, name);
      ReadStreamInt(data);  // the save version
      SlotCaptions.emplace_back(ReadStreamString(data), slot);
    } catch (const std::exception& e) {
      Log(name + ": caption not read: " + e.what());
    }
  }
}

}  // namespace orvi
