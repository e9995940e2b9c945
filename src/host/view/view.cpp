#include "host/view/view.h"

#include <exception>
#include <ostream>

#include "core/errors.h"
#include "core/findfiles.h"
#include "core/instance.h"
#include "core/jstrm.h"
#include "core/rands.h"
#include "core/scramble_settings.h"
#include "core/sysutils.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/tesk/frame_list.h"
#include "host/hostglobals.h"
#include "host/view/cursorlayer.h"
#include "host/view/fontfiles.h"
#include "host/view/gameini.h"
#include "host/view/loopthread.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/gamepath.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "scene/basepanel.h"
#include "scene/cursorport.h"
#include "script/pages/page.h"
#include "script/params/sysfuncs.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "script/project/project_setting.h"
#include "text/fontlist_link.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi {

namespace {

void Note(std::ostream* err, const std::string& text) {
  if (err != nullptr) *err << "orviplay: " << platform::Cp932ToUtf8(text) << "\n";
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A box that could not be shown (no display) still tells its text, on Err.
platform::TBoxResult ShowBox(TPlayerStart& start, const std::string& text,
                             const std::string& caption, platform::TBoxIcon icon,
                             std::uint32_t buttons, platform::TBoxOwner owner) {
  const platform::TBoxResult answer =
      start.Dialogs != nullptr ? start.Dialogs->Show({text, caption, buttons, icon, owner})
                               : platform::TBoxResult::NotShown;
  if (answer == platform::TBoxResult::NotShown) Note(start.Err, caption + ": " + text);
  return answer;
}

// The buttons of a project's box.
std::uint32_t BoxButtons(TMessageButtons buttons) {
  using namespace platform;
  switch (buttons) {
    case TMessageButtons::Ok:
      break;
    case TMessageButtons::OkCancel:
      return kBoxOk | kBoxCancel;
    case TMessageButtons::YesNo:
      return kBoxYes | kBoxNo;
    case TMessageButtons::YesNoCancelAll:
      return kBoxYes | kBoxNo | kBoxCancel | kBoxNoToAll | kBoxYesToAll;
  }
  return kBoxOk;
}

}  // namespace

TFormView::TFormView(platform::TAppShell& shell, TPlayerStart& start)
    : m_shell(shell),
      m_start(start),
      m_media(start.Media != nullptr ? start.Media : &m_interimMedia) {}

TFormView::~TFormView() {
  // No frame may run while the rest goes.
  LoopThread.reset();
  // The project's shutdown skips the exit page and the status save after a fatal stop.
  if (ProjectObject) {
    TraceLog("TProject.Destroy", 0);
    ProjectObject.reset();
    Project = nullptr;
  }
  SysFuncMan.reset();
  ParamMan.reset();
  FreeSceneGlobals();
  if (!m_shutDown) m_media->MediaFinal();
  Panel.reset();
  m_shell.OnExpose = nullptr;
  m_shell.OnInput = nullptr;
  if (CursorPort == m_cursorPort.get()) CursorPort = nullptr;
  m_shell.ScreenDevice().ComposeHook = nullptr;
  HostWindow() = {};
  ProjectHost() = {};
  ScriptHost() = {};
  if (VrFileMan) {
    VrFileMan->OnAdd = nullptr;
    VrFileMan->OnRemove = nullptr;
    VrFileMan->OnAskDisc = nullptr;
    VrFileMan->OnStop = nullptr;
    VrFileMan->OnCloseRequest = nullptr;
  }
}

void TFormView::WireHostHooks() {
  TPlayerStart& start = m_start;
  // The panel's paint of an uncovered window; before the screen manager exists nothing is shown.
  m_shell.OnExpose = [] {
    if (ScreenMan != nullptr) ScreenMan->Expose();
  };
  ProjectHost().MessageBox = [&start](const TMessageRequest& r) {
    const platform::TBoxResult answer =
        ShowBox(start, r.Text, r.Caption,
                r.Icon == TMessageIcon::Warning ? platform::TBoxIcon::Warning
                                                : platform::TBoxIcon::Information,
                BoxButtons(r.Buttons), platform::TBoxOwner::MainWindow);
    switch (answer) {
      case platform::TBoxResult::Ok:
        return TMessageResult::Ok;
      case platform::TBoxResult::NotShown:
        return TMessageResult::NotShown;
      case platform::TBoxResult::Yes:
        return TMessageResult::Yes;
      case platform::TBoxResult::No:
        return TMessageResult::No;
      case platform::TBoxResult::NoToAll:
        return TMessageResult::NoToAll;
      case platform::TBoxResult::YesToAll:
        return TMessageResult::YesToAll;
      default:
        return TMessageResult::Cancel;
    }
  };
  ProjectHost().Choose = [&start](const platform::TChooserRequest& request) {
    return start.Dialogs != nullptr ? start.Dialogs->Choose(request) : std::nullopt;
  };
  ProjectHost().OpenInShell = [](const std::string& target) { platform::ShellOpen(target); };
  ProjectHost().SetTitle = [this](const std::string& title) {
    m_title = title;
    m_shell.SetCaption(title);
  };
  ScriptHost().Warning = [&start](const std::string& text, const std::string& caption) {
    ShowBox(start, text, caption, platform::TBoxIcon::Warning, platform::kBoxOk,
            platform::TBoxOwner::MainWindow);
  };
  ScriptHost().CloseMainWindow = [this] { m_shell.Quit(); };
  ScriptHost().Log = [&start](const std::string& line) { Note(start.Err, line); };
  // The disc prompts belong to the window and carry the game's title.
  VrFileMan->OnAskDisc = [this](const std::string& text) {
    return ShowBox(m_start, text, m_title, platform::TBoxIcon::Question,
                   platform::kBoxOk | platform::kBoxCancel,
                   platform::TBoxOwner::MainWindow) == platform::TBoxResult::Ok;
  };
  VrFileMan->OnStop = [] { StopFlag = 1; };
  VrFileMan->OnCloseRequest = [this] { m_shell.Quit(); };
  HostWindow().SetMouseX = [this](std::int32_t x) { SetMouseX(x); };
  HostWindow().SetMouseY = [this](std::int32_t y) { SetMouseY(y); };
  HostWindow().SetFullScreen = [this](bool full) { SetFullScreen(full); };
  HostWindow().ApplyDisplayMode = [this] { ApplyDisplayMode(); };
  WireInput();
}

void TFormView::BuildToolbar() {
  Toolbar = {};
  Toolbar.Buttons.push_back(
      {"終了", kToolbarButtonWidth, kToolbarButtonHeight, [this] { ConfirmExit(); }});
  Toolbar.Buttons.push_back(
      {"画面切替", kToolbarButtonWidth, kToolbarButtonHeight, [this] { ToggleFullScreen(); }});
  Dock.Height = Toolbar.Buttons[1].Height + 4;
}

void TFormView::AddGameSources(TVrFileManager& manager, const std::vector<std::string>& params,
                               const std::string& programFile) {
  if (params.empty()) {
    manager.SetGameFolder(ExtractFilePath(programFile));
    UseGameScrambleSettings(manager.GameFolder);
    if (HasResourceArchive(platform::ProgramModule())) {
      manager.AddResourceArchive(programFile, "DUMMY", "BINTYPE");
    }
    if (HasArchiveTrailer(programFile)) manager.AddArchive(programFile);
    return;
  }
  // The first parameter is the game folder whatever it is ("/d3d" included).
  manager.SetGameFolder(WithSlash(params[0]));
  UseGameScrambleSettings(manager.GameFolder);
  for (const std::string& param : params) {
    if (platform::DirectoryExists(param)) {
      platform::TGameFolder folder(WithSlash(param));
      if (const auto data = folder.FindFile("game.dat")) manager.AddArchive(*data);
    } else if (platform::FileExists(param) && HasArchiveTrailer(param)) {
      manager.AddArchive(param);
    }
  }
}

void TFormView::SizeAndCentre() {
  std::int32_t clientHeight = ProjectObject->Height;
  if (Dock.Visible) clientHeight += Dock.Height;
  m_shell.SetClientSize(ProjectObject->Width, clientHeight);
  ClientWidth = ProjectObject->Width;
  ClientHeight = clientHeight;
  PanelLeft = 0;
  PanelTop = Dock.Visible ? Dock.Height : 0;
  Panel->SetBounds(PanelLeft, PanelTop, ProjectObject->Width, ProjectObject->Height);
  std::int32_t width = 0, height = 0;
  m_shell.GetWindowSize(width, height);
  const TRect work = GetWorkArea(m_shell.Display());
  // Integer halving truncates toward zero, also for a window larger than the work area.
  m_shell.SetPosition(work.Left + (work.Right - work.Left - width) / 2,
                      work.Top + (work.Bottom - work.Top - height) / 2);
}

// The steps of the window's creation, numbered in their order. Left out, having nothing to act on
// here: a default open mode for a run-time library's file routines (2 and 4), the program's icon
// and the hints (5).
void TFormView::FormCreate() {
  TraceLog("FormCreate", 0);
  // 1. The log file of an earlier run.
  const std::string programFolder = ExtractFilePath(m_start.ProgramFile);
  if (!programFolder.empty()) platform::DeleteFile(programFolder + "orviplay.log");
  // 2. The program's one generator, seeded from the time of day, so that each run draws another
  // sequence.
  SeedRandomFromClock();
  // 3. The file manager's hooks.
  VrFileMan->OnAdd = [](TVrFileManager& manager, TVrFileCollection* archive) {
    InstallArchiveFonts(manager, archive);
  };
  VrFileMan->OnRemove = [](TVrFileManager&, TVrFileCollection&) {};
  WireHostHooks();
  // 4. "game.ini".
  GameIni = ReadGameIniFiles(programFolder.empty() ? "" : programFolder + kGameIniName,
                             m_start.UserGameIni);
  if (GameIni.DefaultOnly && FontPixelMan) FontPixelMan->KeepDefaultFonts();
  // 6. Archive 0, of the members the game makes in memory.
  VrFileMan->AddArchive("");
  // 7. The toolbar.
  BuildToolbar();
  // 8. The game's files.
  TraceLog("AddGameSources", 0);
  AddGameSources(*VrFileMan, m_start.Params, m_start.ProgramFile);
  // 9. The scene's panel (its input is wired with the window's input handling).
  TraceLog("TBasePanel.Create", 0);
  Panel = std::make_unique<TBasePanel>();
  m_cursorPort = std::make_unique<TWindowCursorPort>(m_shell);
  CursorPort = m_cursorPort.get();
  // 10. The variables and the built-in functions.
  ParamMan = std::make_unique<TParamCollection>();
  SysFuncMan = std::make_unique<TSysFuncMan>();
  // 11. The scene.
  TraceLog("CreateScene", 0);
  Panel->CreateScene();
  // 12. The project, last.
  TraceLog("TProject.Create", 0);
  TProjectStart projectStart;
  projectStart.Params = m_start.Params;
  projectStart.ProgramFile = m_start.ProgramFile;
  projectStart.SaveFolders = m_start.SaveFolders;
  ProjectObject = std::make_unique<TProject>(projectStart);
  Project = ProjectObject.get();
  ProjectObject->Create();
  // 13. Size and place the window for the game.
  if (!StopFlag) {
    Dock.Visible = ProjectObject->ToolbarVisible != 0;
    SizeAndCentre();
  }
  // 14. The deferred start-up, also when the game stopped.
  m_shell.Post(WM_INITGAME);
}

void TFormView::HandleMessage(platform::TShellMessage message) {
  switch (message) {
    case WM_INITGAME:
      TraceLog("WM_INITGAME", 0);
      WMInitGame();
      break;
    case WM_LOOPTICK:
    case WM_FRAMETICK:
      // An error that escapes a frame would otherwise end the program inside the hand-off.
      try {
        if (message == WM_FRAMETICK) {
          WMFrameTick();
        } else if (LoopThread) {
          LoopThread->TakeHandOff();
        }
      } catch (const std::exception& e) {
        FailAndClose(e.what());
      }
      if (message == WM_LOOPTICK) return;
      break;
    case WM_CLOSE:
      m_shell.Quit();
      break;
    default:
      break;
  }
  if (m_start.OnMessage) m_start.OnMessage(message);
}

void TFormView::ConfirmExit() {
  // No script runs while the question is open.
  const std::uint8_t wasStopped = StopFlag;
  StopFlag = 1;
  const std::string title = Project != nullptr ? Project->Title : m_title;
  const bool japanese = m_start.JapaneseSystem ? m_start.JapaneseSystem() : true;
  std::string text = japanese ? kConfirmExitJapanese : kConfirmExitEnglish;
  text.replace(text.find("%s"), 2, title);
  const platform::TBoxResult answer =
      ShowBox(m_start, text, title, platform::TBoxIcon::Question,
              platform::kBoxYes | platform::kBoxNo, platform::TBoxOwner::MainWindow);
  if (answer == platform::TBoxResult::Yes) {
    m_shell.Post(WM_CLOSE);
  } else {
    StopFlag = wasStopped;
  }
}

void TFormView::FailAndClose(const std::string& text) {
  StopFlag = 1;
  FatalFlag = 1;
  // Frames that raise again before the close is taken show no second box.
  if (m_closing) return;
  m_closing = true;
  ShowBox(m_start, text, kInfoCaption, platform::TBoxIcon::None, platform::kBoxOk,
          platform::TBoxOwner::MainWindow);
  m_shell.Post(WM_CLOSE);
}

int RunPlayer(TPlayerStart& start) {
  TraceLog("RunPlayer", 0);
  const std::string name = SingleInstanceName(
      start.Params.empty() ? ExtractFilePath(start.ProgramFile) : start.Params[0]);
  TInstanceLockFailure failure = TInstanceLockFailure::None;
  TSingleInstanceHandle guard = CreateSingleInstanceMutex(name, &failure);
  // Another player on this game: end silently. A guard that cannot be made (no private runtime
  // folder, one that takes no file) must not stop every game, so the player runs unguarded.
  if (!guard && failure == TInstanceLockFailure::Held) return 0;
  if (!guard) {
    Note(start.Err, "the single-instance guard cannot be made; running without it");
  }
  if (!start.Params.empty() && AnsiSameText(start.Params[0], kConfigSwitch)) {
    // FIXME: the settings dialog is not built yet.
    ShowBox(start, kNoSettingsDialog, kMainCaption, platform::TBoxIcon::Information,
            platform::kBoxOk, platform::TBoxOwner::None);
    Note(start.Err, kNoSettingsDialog);
    ReleaseSingleInstanceMutex(guard);
    return 1;
  }
  std::string error;
  std::unique_ptr<platform::TAppShell> shell = start.MakeShell ? start.MakeShell(error) : nullptr;
  if (!shell || !shell->CreateMainWindow(kMainCaption, 0, 0, error)) {
    Note(start.Err, "cannot open the main window: " + error);
    ReleaseSingleInstanceMutex(guard);
    return 1;
  }
  int code = 0;
  {
    TFormView view(*shell, start);
    std::string raised;
    try {
      view.FormCreate();
    } catch (const std::exception& e) {
      raised = e.what();
    }
    if (!raised.empty()) {
      // Any step's error ends the program after its box: a window without its remaining steps
      // would run no game.
      StopFlag = 1;
      FatalFlag = 1;
      if (ShowBox(start, raised, kErrorCaption, platform::TBoxIcon::Error, platform::kBoxOk,
                  platform::TBoxOwner::None) != platform::TBoxResult::NotShown) {
        Note(start.Err, raised);
      }
      code = 1;
    } else if (StopFlag) {
      // The game stopped itself at start-up (its data missing, its installation refused): it
      // did not run, which is a failure for whoever started it. A folder without project
      // settings shows no box, so the reason is told here.
      if (!FatalFlag && VrFileMan && !VrFileMan->Exists(ProjectSettingsFile)) {
        const std::string folder =
            start.Params.empty() ? ExtractFilePath(start.ProgramFile) : start.Params[0];
        // The folder is a host path already.
        if (start.Err != nullptr)
          *start.Err << "orviplay: " << folder << ": the folder holds no game (no "
                     << ProjectSettingsFile << ")\n";
      }
      code = 1;
    } else {
      shell->Show();
      view.StartActivation();
      shell->Run([&view](platform::TShellMessage m) { view.HandleMessage(m); });
      // SIGTERM, SIGINT or the session's end rather than the window's close box or the game.
      if (shell->Terminating()) Note(start.Err, "asked to end; shutting down");
      view.FormClose();
    }
  }
  ReleaseSingleInstanceMutex(guard);
  return code;
}

void InitViewUnit(const platform::TFontCatalog* catalog, platform::TFontRasterizer* rasterizer) {
  TraceLog("InitViewUnit", 0);
  InitVrFiles();
  InstallTeskUncompressedProbe();
  CreateFontTempFiles();
  // The glyph renderer before the pixel fonts; without a font layer, over stand-ins that hold no
  // state (no faces, every request refused).
  static const platform::TEmptyFontCatalog noFaces;
  static platform::TNullFontRasterizer noRasterizer;
  FontPixelMan = std::make_unique<TFontPixelManager>(
      catalog != nullptr ? *catalog : noFaces, rasterizer != nullptr ? *rasterizer : noRasterizer);
  FontList = FontPixelMan.get();
  PixelFontMan = std::make_unique<TPixelFontManager>();
}

void FreeViewUnit() {
  TraceLog("FreeViewUnit", 0);
  FreeVrFiles();
  FontList = nullptr;
  FontPixelMan.reset();
  PixelFontMan.reset();  // it holds the copies open
  DeleteFontTempFiles();
}

int PlayerMain(TPlayerStart& start) {
  InitViewUnit(start.FontCatalog, start.FontRasterizer);
  int code = 1;
  try {
    code = RunPlayer(start);
  } catch (const std::exception& e) {
    Note(start.Err, e.what());
  }
  FreeViewUnit();
  return code;
}

}  // namespace orvi
