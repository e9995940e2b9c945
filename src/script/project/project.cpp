/*
 * Runs a game's life from start-up to shutdown. Create settles where the game data is, applies the
 * settings, restores the status, fills in the missing variables and only then starts the
 * interpreter; Tick drives it, and Destroy runs the exit page and writes the status before freeing
 * it. The global StopFlag and FatalFlag carry the outcome between these stages: a fatal stop in
 * Create makes Destroy skip the exit page and the status write. The object also serves file
 * lookups for scripts and transitions, which may end in a request for another disc.
 */
#include "script/project/project.h"

#include "graphics/wipe_factory.h"

#include <exception>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/paths.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "platform/folders.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project_host.h"
#include "script/project/project_setting.h"

namespace orvi {

TProject* Project = nullptr;

namespace {

constexpr const char* kOriginalSettingsFile = "/original_orvi.qpb";

void Log(const std::string& line) {
  if (ScriptHost().Log) ScriptHost().Log(line);
}

// FatalFlag is what Destroy tests; StopFlag alone would still let it write the status.
void StopFatally() {
  StopFlag = 1;
  FatalFlag = 1;
}

}  // namespace

TProject::TProject(TProjectStart start) : m_start(std::move(start)) {
  if (m_start.ProgramFile.empty()) m_start.ProgramFile = platform::ProgramFile();
  ArchiveFiles() = this;
  RuleImages() = this;
}

// Destroy comes first so that the exit page can still look up files through this object. The
// sources are cleared only if they still point here, which leaves a project installed later in
// place.
TProject::~TProject() {
  Destroy();
  if (ArchiveFiles() == this) ArchiveFiles() = nullptr;
  if (RuleImages() == this) RuleImages() = nullptr;
}

// True with no parameters or when the first is "/config" in any letter case; any other first
// parameter makes Create call ReadProjectId instead.
bool TProject::NeedsInstallationCheck() const {
  return m_start.Params.empty() || AnsiSameText(m_start.Params[0], "/config");
}

void TProject::Create() {
  StopFlag = 1;  // the interpreter stays stopped until the initial variables exist
  if (NeedsInstallationCheck()) {
    if (!CheckInstallation()) {
      StopFatally();
      return;
    }
  } else {
    ReadProjectId();
  }
  TProjectSetting setting;
  if (!LoadSettings(setting)) return;
  // Must precede AddInitialVariables, which skips names that already exist; the other way round,
  // the initial values would be there before the saved ones.
  ReadStatus();
  AddInitialVariables(setting);
  StopFlag = 0;
  LoadSlotCaptions();
  // This second settings file is optional, and only its disc list is used, replacing the one
  // ApplySettings has just set.
  if (VrFileMan && VrFileMan->Exists(kOriginalSettingsFile)) {
    TMemoryStream file;
    VrFileMan->LoadFile(file, kOriginalSettingsFile);
    TProjectSetting original;
    original.LoadFromStream(file);
    DiskList = original.DiskList;
  }
  CallMan = std::make_unique<TCallMan>();
  if (VrFileMan && VrFileMan->Exists(StartPage)) {
    CallMan->StartPage(StartPage);
  } else {
    ShowProjectMessage("スタートページがありません", "警告", TMessageIcon::Warning);
    StopFatally();
  }
}

bool TProject::LoadSettings(TProjectSetting& setting) {
  TMemoryStream file;
  try {
    if (!VrFileMan) throw EOrviError(std::string(ProjectSettingsFile) + ":ファイルがありません");
    VrFileMan->LoadFile(file, ProjectSettingsFile);
  } catch (const std::exception& e) {
    // The game stays stopped without a box; the log says why.
    Log(std::string("project settings not loaded: ") + e.what());
    // FatalFlag stays as it was, so Destroy still reaches SaveStatus; no exit page runs, as
    // CallMan was never created.
    return false;
  }
  if (file.GetSize() == 0) {
    ShowProjectMessage("プロジェクトがありません", "警告", TMessageIcon::Warning);
    StopFatally();
    return false;
  }
  setting.LoadFromStream(file);
  ApplySettings(setting);
  return true;
}

void TProject::ApplySettings(const TProjectSetting& setting) {
  Title = setting.Title;
  if (ProjectHost().SetTitle) ProjectHost().SetTitle(Title);
  Width = setting.Width;
  Height = setting.Height;
  SetZoominCentre(Width, Height);  // the zoom transition centres on the screen
  FullWidth = setting.FullWidth;
  FullHeight = setting.FullHeight;
  StartPage = setting.StartPage;
  ExitPage = setting.ExitPage;
  RegKey = setting.RegKey;
  IdentCode = setting.IdentCode;
  StatusSaving = setting.StatusSaving;
  IdleSleep = setting.IdleSleep;
  MediaExtensions = setting.MediaExtensions;
  PauseInactive = setting.PauseInactive;
  ToolbarVisible = setting.ToolbarVisible;
  DiscPrompt = setting.DiscPrompt;
  ExitPrompt = setting.ExitPrompt;
  DiskList = setting.DiskList;
  if (VrFileMan) {
    VrFileMan->DiscPromptText = DiscPrompt;
    VrFileMan->ExitPromptText = ExitPrompt;
  }
}

void TProject::AddInitialVariables(const TProjectSetting& setting) {
  if (!ParamMan) return;
  for (const TParamData& data : setting.InitialVariables) {
    // A variable restored from the status keeps its kind and value.
    if (ParamMan->FindVariableItem(data.Name) != nullptr) continue;
    TParamCollectionItem& item = ParamMan->AddNamedVariable(data.Kind, data.Name);
    // Puts the variable among those the status entry keeps. Once it is restored from there, the
    // lookup above finds it and the initial value no longer applies.
    item.Persistent = 1;
    switch (data.Kind) {
      case PT_INT:
        item.Value->SetInt(data.IntValue);
        break;
      case PT_FLOAT:
        item.Value->SetFloat(data.FloatValue);
        break;
      case PT_BOOL:
        item.Value->SetFlag(data.BoolValue != 0);
        break;
      default:
        item.Value->SetStr(data.StrValue);
        break;
    }
  }
}

void TProject::Tick() {
  if (CallMan) CallMan->Run();
}

void TProject::RunExitPage() {
  // Without an interpreter the game never ran, so there is nothing to end.
  if (ExitPage.empty() || !CallMan) return;
  try {
    CallMan->StartPage(ExitPage);
    // Create or the game may have left the flag set, so it is cleared for this one run and set
    // again below, even after an exception.
    StopFlag = 0;
    CallMan->Run();
  } catch (const std::exception& e) {
    // A missing exit page must not cost the status write that follows.
    Log(std::string("exit page not run: ") + e.what());
  }
  StopFlag = 1;
}

void TProject::Destroy() {
  if (m_destroyed) return;
  // Set before any work, so the destructor's own call does nothing after an explicit Destroy.
  m_destroyed = true;
  if (FatalFlag == 0) {
    RunExitPage();
    SaveStatus();
  }
  CallMan.reset();
  SlotCaptions.clear();
  DiskList.Clear();
}

bool TProject::RuleFileExists(const std::string& name) {
  return ArchiveFileExists(name);
}

void TProject::LoadRuleFile(TStream& target, const std::string& name) {
  // Without a file manager nothing exists, so nothing is asked for.
  if (VrFileMan != nullptr) VrFileMan->LoadFile(target, name);
}

std::int32_t TProject::RuleIdentCode() {
  return IdentCode;
}

// Tries the file manager first and the disc list second, so a file already within reach never
// causes a disc request. For a listed file the answer is ChangeDisc's result; the name is not
// looked up again.
bool TProject::ArchiveFileExists(const std::string& name) {
  if (name.empty()) return false;
  if (VrFileMan && VrFileMan->Exists(name)) return true;
  const std::int32_t disc = DiskList.DiscOfPath(name);
  if (disc <= 0) return false;
  // Media files never ask for a disc: their players do without them.
  const std::size_t separator = LastPathDelimiter(name);
  // A dot before the last path delimiter belongs to a folder: "a.b/c" has no extension.
  const std::size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || (separator != std::string::npos && dot < separator)
          ? std::string()
          : name.substr(dot);
  // The added dots make whole extensions match: ".wma" is sought as ".wma." in "wav.wma.ogg.",
  // while ".og" is not found. A name without an extension becomes ".", which is always found, so
  // it never asks for a disc either.
  if ((AnsiLowerCase(MediaExtensions) + ".").find(AnsiLowerCase(extension) + ".") !=
      std::string::npos)
    return false;
  return VrFileMan && VrFileMan->ChangeDisc(disc);
}

}  // namespace orvi
