// The installation check of a game started without a game folder: the install record beside
// the program (or reachable by the file manager), the game data in the program folder, or a disc
// of the same project.

#include <exception>
#include <optional>

#include "core/install.h"
#include "core/vrfiles/filemanager.h"
#include "platform/discs.h"
#include "platform/gamepath.h"
#include "script/pages/page.h"
#include "script/project/project.h"
#include "script/project/project_host.h"

namespace orvi {

namespace {

constexpr const char* kGameArchiveFile = "game.dat";

// The host path of `name` in `folder`, matched as the game's names are; "" when it is not there.
std::string FileIn(const std::string& folder, const char* name) {
  if (folder.empty()) return std::string();
  platform::TGameFolder root(folder);
  return root.FindFile(name).value_or(std::string());
}

}  // namespace

bool TProject::CheckInstallation() {
  if (!VrFileMan) return false;
  const std::size_t slash = m_start.ProgramFile.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : m_start.ProgramFile.substr(0, slash + 1);
  if (!FileIn(folder, InstallRecordFile).empty() && VrFileMan->GameFolder.empty())
    VrFileMan->SetGameFolder(folder);
  if (!VrFileMan->Exists(InstallRecordFile)) {
    ShowProjectMessage("インストールし直してください", "情報", TMessageIcon::Information);
    return false;
  }
  TOrviInstallSet record;
  {
    TMemoryStream file;
    VrFileMan->LoadFile(file, InstallRecordFile);
    record.LoadFromStream(file);
  }
  VrFileMan->ProjectId = record.ProjectId;
  const bool noDiscNeeded = record.NoDiscNeeded != 0;
  if (const std::string game = FileIn(folder, kGameArchiveFile); !game.empty()) {
    VrFileMan->AddArchive(game);
    if (noDiscNeeded) return true;
  } else if (VrFileMan->ArchiveCount() > 0 && noDiscNeeded) {
    return true;
  }
  return SearchDiscs(record.ProjectId);
}

void TProject::ReadProjectId() {
  // Started with a game folder, the installation check is skipped; the game's discs are still
  // recognised by the id of its own install record (without one no disc can be recognised).
  if (!VrFileMan || !VrFileMan->Exists(InstallRecordFile)) return;
  try {
    TOrviInstallSet record;
    TMemoryStream file;
    VrFileMan->LoadFile(file, InstallRecordFile);
    record.LoadFromStream(file);
    VrFileMan->ProjectId = record.ProjectId;
  } catch (const std::exception& e) {
    if (ScriptHost().Log) ScriptHost().Log(std::string(InstallRecordFile) + ": " + e.what());
  }
}

bool TProject::SearchDiscs(const std::string& projectId) {
  for (;;) {
    // Read afresh each round: the user may just have put the disc in.
    for (const std::string& root : platform::DiscRoots()) {
      const std::string game = FileIn(root, kGameArchiveFile);
      const std::string install = FileIn(root, InstallRecordFile);
      if (game.empty() || install.empty()) continue;
      TOrviInstallSet disc;
      try {
        disc.LoadFromFile(install);
      } catch (const std::exception&) {
        continue;  // a damaged record is no disc of this game
      }
      if (disc.ProjectId != projectId) continue;
      VrFileMan->AddArchive(game);
      return true;
    }
    const TMessageResult asked = ShowProjectMessage(
        "ディスクを入れてください", "情報", TMessageIcon::Information, TMessageButtons::OkCancel);
    if (asked == TMessageResult::Ok) continue;
    // With no box to show there is nobody to put a disc in: the search ends as a confirmed exit.
    if (asked == TMessageResult::NotShown) return false;
    const TMessageResult exit =
        ShowProjectMessage(ExitPrompt, Title, TMessageIcon::Information, TMessageButtons::OkCancel);
    if (exit != TMessageResult::Cancel) return false;
  }
}

}  // namespace orvi
