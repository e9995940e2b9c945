// The built-in functions that talk to the user and to the system: the message box, the file and
// folder choosers, opening an address or a folder in the desktop's shell, the wallpaper, the
// display modes, the message histories' counts, and running a statement given as text.
//
// The dialogs and the shell are the host's (ProjectHost); headless, a chooser counts as
// cancelled and nothing is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostlinks.h"
#include "platform/charset.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/gamepath.h"
#include "script/params/compiler.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/project/project_host.h"
#include "text/historyformats_link.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnGetDisplayMode = 65,
  fnSetWallPaper = 125,
  fnOpenUrl = 135,
  fnCalc = 136,
  fnGetHistoryCount = 142,
  fnGetHistoryMaxCount = 143,
  fnSetHistoryMaxCount = 144,
  fnSelectOpenFile = 148,
  fnSelectSaveFile = 149,
  fnSelectDirectory = 150,
  fnAlert = 168,
};

std::string Str(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetStr();
}

void SetFlag(TSysCall& c, bool b) {
  c.Target.Value->SetFlag(b);
}

THistoryLink* FindHistory(const std::string& format) {
  return TextHistoryFormats != nullptr ? TextHistoryFormats->Find(format) : nullptr;
}

bool HasControlByte(std::string_view s) {
  for (const char ch : s) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
  }
  return false;
}

// The file choosers: they start in the desktop folder, take the script's filter text, and give
// the chosen path to the first argument only on OK.
void ChooseFile(TSysCall& c, platform::TChooserKind kind) {
  platform::TChooserRequest request;
  request.Kind = kind;
  request.Folder = platform::DesktopFolder().value_or("");
  if (c.Args.size() > 1) request.Filters = platform::ParseFileFilter(Str(c, 1));
  request.MustExist = kind == platform::TChooserKind::OpenFile;
  request.ConfirmOverwrite = kind == platform::TChooserKind::SaveFile;
  request.Owner = platform::TBoxOwner::MainWindow;
  const std::optional<std::string> chosen = ChooseProjectFile(request);
  if (chosen) c.Writable(0).SetStr(*chosen);
  SetFlag(c, chosen.has_value());
}

// What OpenUrl may hand to the shell, or nothing. A text that merely starts with "http" or "ftp"
// ("httpd\x.exe") or any other game text would reach the shell as it is; only two forms do here:
// - an address: "http://", "https://" or "ftp://" in that letter case, no control bytes, and an
//   exact UTF-8 form;
// - an existing folder, game-relative under the game folder or absolute as the choosers give it
//   ("\" between folders), passed as its real absolute path, so that it never reads as an option
//   or an address.
std::optional<std::string> ShellTarget(const std::string& target) {
  if (target.empty() || HasControlByte(target)) return std::nullopt;
  for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
    if (target.compare(0, scheme.size(), scheme) == 0) return platform::Cp932ToUtf8Exact(target);
  }
  if (!platform::Cp932ToUtf8Exact(target)) return std::nullopt;
  if (IsPathDelimiter(target, 0)) return platform::RealFolderPath(platform::HostPath(target));
  if (!platform::IsSafeGameName(target) || !VrFileMan || VrFileMan->GameFolder.empty()) {
    return std::nullopt;
  }
  platform::TGameFolder folder(VrFileMan->GameFolder);
  const std::optional<std::string> found = folder.FindFolder(target);
  if (!found) return std::nullopt;
  return platform::RealFolderPath(*found);
}

}  // namespace

void RegisterSystemFunctions() {
  const auto reg = &TSysFuncMan::Register;

  reg(fnAlert, [](TSysCall& c) {
    ShowProjectMessage(Str(c, 0), "Info", TMessageIcon::Information, TMessageButtons::Ok);
    SetFlag(c, true);
  });
  reg(fnSelectOpenFile, [](TSysCall& c) { ChooseFile(c, platform::TChooserKind::OpenFile); });
  reg(fnSelectSaveFile, [](TSysCall& c) { ChooseFile(c, platform::TChooserKind::SaveFile); });
  reg(fnSelectDirectory, [](TSysCall& c) {
    platform::TChooserRequest request;
    request.Kind = platform::TChooserKind::Folder;
    request.Owner = platform::TBoxOwner::MainWindow;
    const std::optional<std::string> chosen = ChooseProjectFile(request);
    if (chosen) c.Writable(0).SetStr(AddBackSlash(*chosen));
    SetFlag(c, chosen.has_value());
  });
  reg(fnOpenUrl, [](TSysCall& c) {
    const std::optional<std::string> target = ShellTarget(Str(c, 0));
    if (target && ProjectHost().OpenInShell) ProjectHost().OpenInShell(*target);
  });
  // There is no "Windows folder" to write the bitmap into and no desktop that takes a wallpaper
  // that way, so the function fails at once: no bitmap is written, no picture is loaded and no
  // disc is asked for.
  reg(fnSetWallPaper, [](TSysCall& c) { SetFlag(c, false); });
  reg(fnGetDisplayMode, [](TSysCall& c) {
    const std::int32_t index = c.Args[0]->GetInt();
    if (ScreenMan == nullptr || index < 0 || index >= ScreenMan->ModeCount()) {
      SetFlag(c, false);
      return;
    }
    const TDisplayMode mode = ScreenMan->GetMode(index);
    c.Writable(1).SetInt(mode.Width);
    c.Writable(2).SetInt(mode.Height);
    c.Writable(3).SetInt(mode.BitsPerPixel);
    c.Writable(4).SetInt(mode.RefreshRate);
    SetFlag(c, true);
  });
  reg(fnGetHistoryCount, [](TSysCall& c) {
    THistoryLink* history = FindHistory(Str(c, 0));
    c.Target.Value->SetInt(history != nullptr ? history->GetExtent() : -1);
  });
  reg(fnGetHistoryMaxCount, [](TSysCall& c) {
    THistoryLink* history = FindHistory(Str(c, 0));
    c.Target.Value->SetInt(history != nullptr ? history->GetMaxCount() : -1);
  });
  reg(fnSetHistoryMaxCount, [](TSysCall& c) {
    THistoryLink* history = FindHistory(Str(c, 0));
    if (history != nullptr) history->SetMaxCount(c.Args[1]->GetInt());
    SetFlag(c, history != nullptr);
  });
  // Every error of the text, compiling or running, is swallowed; the result is written only when
  // it ran.
  reg(fnCalc, [](TSysCall& c) {
    if (RunStatementText(Str(c, 0))) SetFlag(c, true);
  });
}

}  // namespace orvi
