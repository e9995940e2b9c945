// The main window's frames over a real project and the file manager: the order of a frame's
// steps, what a stopped game and a loaded game skip, the paint divisor, the deferred start-up and
// its failures, and the shutdown's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/vrfiles/filemanager.h"
#include "host/host_fixture.h"
#include "host/hostglobals.h"
#include "host/view/gameini.h"
#include "host/view/loopthread.h"
#include "host/view/mediastart.h"
#include "platform/files.h"
#include "scene/basepanel.h"
#include "scene/qitems/baselist.h"
#include "scene/scenelink.h"
#include "script/params/sysfuncs.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "support/script_writer.h"
#include "support/settings_writer.h"

namespace orvi::test {
namespace {

std::vector<std::string>* g_log = nullptr;

void Record(const std::string& step) {
  if (g_log != nullptr) g_log->push_back(step);
}

// The value of the page's counter, which the interpreter sets once a frame.
std::string Counter() {
  const TParamCollectionItem* item = ParamMan ? ParamMan->FindVariableItem("n") : nullptr;
  return item != nullptr ? std::to_string(item->Value->GetInt()) : "-";
}

class TRecordingScene : public TFrameScene {
 public:
  void UpdateInput() override { Record("input " + Counter()); }
  void Tick() override { Record("tick " + Counter()); }
  void Draw() override { Record("draw"); }
  void ClearDirtyLists() override { Record("clear"); }
};

class TRecordingScreen : public TScreenManagerLink {
 public:
  void Present() override { Record("present"); }
};

// Records its calls; MediaInit can raise, and it can make a screen manager.
class TFakeMedia : public TMediaStartup {
 public:
  void MediaInit(const TScreenRequest& request) override {
    ++Inits;
    Request = request;
    if (!Raise.empty()) throw std::runtime_error(Raise);
    if (request.Width > 0 && request.Height > 0) {
      Screen.FullScreen = FullScreen;
      ScreenMan = &Screen;
    }
  }
  void MediaFinal() override {
    ++Finals;
    // What is left when the media go last.
    Record(std::string("media final:") + (Project == nullptr ? " project gone" : "") +
           (SysFuncMan ? "" : " functions gone") + (ParamMan ? "" : " variables gone") +
           (Bases == nullptr ? " scene gone" : ""));
    ScreenMan = nullptr;
  }
  int Inits = 0, Finals = 0;
  TScreenRequest Request;
  std::string Raise;
  bool FullScreen = false;
  TRecordingScreen Screen;
};

class FrameLoop : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    g_log = &m_log;
  }
  void TearDown() override {
    m_view.reset();
    g_log = nullptr;
    ScreenMan = nullptr;
    HostFixture::TearDown();
  }

  // A game whose start page sets n to 1, 2, 3... one command a frame; with `failAt`, the
  // command of that frame declares a variable without a name, a script error.
  std::string CountingGame(const std::string& name, int frames, int failAt = 0,
                           std::int32_t width = 640, std::int32_t height = 480) {
    const std::string game = MakeGame(name, 117, width, height);
    TScriptWriter page("start.qsb");
    page.Continuing(false);
    for (int i = 1; i <= frames; ++i) {
      if (i == failAt) {
        page.VarNew("", PT_INT, "1", vsGlobal);
      } else {
        page.Calc("n = " + std::to_string(i));
      }
    }
    page.WriteTo(game);
    return game;
  }

  // The window over `game`, created and started, with the recording stand-ins; no thread runs,
  // the test steps the frames itself.
  TFormView& View(const std::string& game, bool initGame = true) {
    m_start = Start({game});
    m_start.Media = &m_media;
    m_view = std::make_unique<TFormView>(m_shell, m_start);
    m_view->FormCreate();
    ParamMan->AddNamedVariable(PT_INT, "n");
    m_view->Scene = &m_scene;
    m_view->ProcessRequests = [this] {
      Record("requests");
      return LoadInFrame == UpdateCount;
    };
    m_view->EndVideoFrame = [] { Record("end video"); };
    if (initGame) {
      m_view->InitGame();
      m_view->LoopThread.reset();
    }
    return *m_view;
  }

  std::vector<std::string> Frame(TFormView& view) {
    m_log.clear();
    view.FrameTick();
    return m_log;
  }

  std::vector<std::string> m_log;
  TRecordingScene m_scene;
  TFakeMedia m_media;
  TPlayerStart m_start;
  std::unique_ptr<TFormView> m_view;
  std::int32_t LoadInFrame = -1;
};

using TSteps = std::vector<std::string>;

TEST_F(FrameLoop, StepsRunInOrder) {
  TFormView& view = View(CountingGame("order", 5));
  // Two timed copies: one whose time runs out in the first frame, one in the second. Each is
  // gone before that frame's input step: the locks are ticked, then the copies deleted.
  const std::string first = m_dir.File("copy1"), second = m_dir.File("copy2");
  WriteFileBytes(first, {1});
  WriteFileBytes(second, {2});
  for (const auto& [file, time] : {std::pair{first, 16}, std::pair{second, 32}}) {
    auto lock = std::make_unique<TVrLockData>();
    lock->FileName = file;
    lock->Remaining = time;
    VrFileMan->Locks.Timed.push_back(std::move(lock));
  }
  FrameElapsed = 16;
  bool firstGone = false, secondGone = true;
  struct TProbe : TRecordingScene {
    std::function<void()> OnInput;
    void UpdateInput() override {
      OnInput();
      TRecordingScene::UpdateInput();
    }
  } probe;
  probe.OnInput = [&] {
    firstGone = !platform::FileExists(first);
    secondGone = !platform::FileExists(second);
  };
  view.Scene = &probe;
  // The interpreter runs between the input and the tick (n is set by it).
  EXPECT_EQ(Frame(view),
            (TSteps{"input 0", "tick 1", "requests", "draw", "present", "clear", "end video"}));
  EXPECT_TRUE(firstGone);
  EXPECT_FALSE(secondGone);
  EXPECT_EQ(UpdateCount, 1);
  EXPECT_EQ(Frame(view),
            (TSteps{"input 1", "tick 2", "requests", "draw", "present", "clear", "end video"}));
  EXPECT_TRUE(secondGone);
  EXPECT_EQ(UpdateCount, 2);
  // No project: nothing at all.
  TProject* project = Project;
  Project = nullptr;
  EXPECT_EQ(Frame(view), TSteps{});
  Project = project;
}

TEST_F(FrameLoop, AStoppedGameKeepsItsHousekeepingInputAndInterpreter) {
  TFormView& view = View(CountingGame("stop", 6, 3));
  EXPECT_EQ(Frame(view),
            (TSteps{"input 0", "tick 1", "requests", "draw", "present", "clear", "end video"}));
  EXPECT_EQ(Frame(view)[1], "tick 2");
  // The third command is a script error: the interpreter sets StopFlag, the frame ends there.
  EXPECT_EQ(Frame(view), TSteps{"input 2"});
  EXPECT_EQ(StopFlag, 1);
  EXPECT_EQ(UpdateCount, 2);
  EXPECT_EQ(Frame(view), TSteps{"input 2"});
  EXPECT_EQ(Frame(view), TSteps{"input 2"});
  EXPECT_EQ(UpdateCount, 2);
  // The frame loop does not close the window itself.
  EXPECT_EQ(m_shell.Posted, (std::vector<platform::TShellMessage>{WM_INITGAME}));
}

TEST_F(FrameLoop, TheFrameOfALoadIsNotPainted) {
  TFormView& view = View(CountingGame("load", 5));
  LoadInFrame = 2;
  EXPECT_EQ(Frame(view).size(), 7u);
  EXPECT_EQ(Frame(view), (TSteps{"input 1", "tick 2", "requests"}));
  EXPECT_EQ(Frame(view),
            (TSteps{"input 2", "tick 3", "requests", "draw", "present", "clear", "end video"}));
  EXPECT_EQ(view.PaintSkip, 0);
}

// Without the stand-in the project's own request step runs: a pending load is taken (a slot
// that holds no save loads nothing and shows nothing) and its frame is not painted.
TEST_F(FrameLoop, TheProjectsOwnRequestsRunWithoutTheStandIn) {
  TFormView& view = View(CountingGame("ownload", 5));
  view.ProcessRequests = nullptr;
  EXPECT_EQ(Frame(view).size(), 6u);  // painted; no "requests" entry without the stand-in
  view.ProjectObject->LoadSlot = 7;
  EXPECT_EQ(Frame(view), (TSteps{"input 1", "tick 2"}));
  EXPECT_EQ(view.ProjectObject->LoadSlot, -1);
  EXPECT_FALSE(StopFlag);
  EXPECT_EQ(Frame(view).size(), 6u);
}

TEST_F(FrameLoop, FrameDivisorPaintsEveryNthFrame) {
  struct TCase {
    std::int32_t Divisor;
    std::vector<bool> Painted;
  };
  const TCase kCases[] = {
      {1, {true, true, true, true}},
      {2, {false, true, false, true}},
      {3, {false, false, true, false}},
      {0, {true, true, true, true}},  // no divisor counts as 1
  };
  int game = 0;
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Divisor);
    TFormView& view = View(CountingGame("div" + std::to_string(game++), 5));
    FrameDivisor = c.Divisor;
    for (std::size_t i = 0; i < c.Painted.size(); ++i) {
      SCOPED_TRACE(i);
      const TSteps steps = Frame(view);
      EXPECT_EQ(steps.size(), c.Painted[i] ? 7u : 3u);
    }
    m_view.reset();
    ResetHostGlobals();
    FreeViewUnit();
    InitViewUnit();
  }
}

TEST_F(FrameLoop, NoScreenManagerNoPresent) {
  // A zero-size game: the media start-up makes no screen manager and frames run unpresented.
  TFormView& view = View(CountingGame("zero", 5, 0, 0, 0));
  EXPECT_EQ(ScreenMan, nullptr);
  EXPECT_EQ(Frame(view), (TSteps{"input 0", "tick 1", "requests", "draw", "clear", "end video"}));
}

TEST_F(FrameLoop, InitGamePlacesThePanelAndSizesTheScene) {
  struct TCase {
    const char* Name;
    bool Toolbar, FullScreen;
    std::int32_t ClientWidth, ClientHeight;  // set as the full-screen switch would
    std::int32_t Left, Top;
  };
  const TCase kCases[] = {
      {"windowed", false, false, 0, 0, 0, 0},
      {"toolbar", true, false, 0, 0, 0, kDockHeight},
      {"full screen", true, true, 1025, 769, 192, 144},
      {"smaller screen", false, true, 600, 400, -20, -40},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string game = MakeGame(std::string("place-") + c.Name, 117, 640, 480, c.Toolbar);
    TFormView& view = View(game, false);
    m_media.FullScreen = c.FullScreen;
    if (c.FullScreen) {
      view.ClientWidth = c.ClientWidth;
      view.ClientHeight = c.ClientHeight;
    }
    view.InitGame();
    EXPECT_EQ(m_media.Request.Width, 640);
    EXPECT_EQ(m_media.Request.Height, 480);
    EXPECT_EQ(m_media.Request.FullWidth, 800);  // the settings writer's preferred mode
    EXPECT_EQ(m_media.Request.FullHeight, 600);
    EXPECT_EQ(m_media.Request.Panel, view.Panel.get());
    EXPECT_EQ(view.PanelLeft, c.Left);
    EXPECT_EQ(view.PanelTop, c.Top);
    EXPECT_EQ(view.Panel->PanelLeft, c.Left);
    EXPECT_EQ(view.Panel->PanelTop, c.Top);
    EXPECT_EQ(view.Panel->PanelWidth, 640);
    EXPECT_EQ(GlobalScene()->GetWidth(), 640);
    EXPECT_EQ(GlobalScene()->GetHeight(), 480);
    ASSERT_NE(view.LoopThread, nullptr);
    EXPECT_FALSE(view.LoopThread->Suspended());
    m_view.reset();
    ScreenMan = nullptr;
    ResetHostGlobals();
    FreeViewUnit();
    InitViewUnit();
  }
}

TEST_F(FrameLoop, ASoundDeviceErrorIsIgnored) {
  TFormView& view = View(CountingGame("sound", 3), false);
  int tries = 0;
  view.InitSoundDevice = [&] {
    ++tries;
    throw std::runtime_error("no device");
  };
  view.WMInitGame();
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(m_media.Inits, 1);
  EXPECT_EQ(StopFlag, 0);
  EXPECT_EQ(m_dialogs.Shown, std::vector<platform::TMessageBox>{});
  // Without DirectSound in game.ini the device is not opened.
  m_view.reset();
  ResetHostGlobals();
  FreeViewUnit();
  InitViewUnit();
  TFormView& quiet = View(CountingGame("nosound", 3), false);
  GameIni.UseDirectSound = false;
  tries = 0;
  quiet.InitSoundDevice = [&] { ++tries; };
  quiet.WMInitGame();
  EXPECT_EQ(tries, 0);
  GameIni = {};
}

// The whole player through RunPlayer: the loop hands out the posted messages and returns once
// none is left, and the frame thread's pacing clock never moves, so its frames come 15 ms apart.
TEST_F(FrameLoop, AMediaStartUpErrorShowsOneBoxAndCloses) {
  const std::string game = MakeGame("raise");
  TPlayerStart start = Start({game});
  m_media.Raise = "画面を作れません";
  start.Media = &m_media;
  EXPECT_EQ(RunPlayer(start), 0);
  EXPECT_EQ(m_media.Inits, 1);
  ASSERT_EQ(m_dialogs.Shown.size(), 1u);
  EXPECT_EQ(m_dialogs.Shown[0],
            (platform::TMessageBox{"画面を作れません", "情報", platform::kBoxOk,
                                   platform::TBoxIcon::None, platform::TBoxOwner::MainWindow}));
  EXPECT_EQ(StopFlag, 1);
  EXPECT_EQ(FatalFlag, 1);
  EXPECT_EQ(m_shell.Handled, (std::vector<platform::TShellMessage>{WM_INITGAME, WM_CLOSE}));
  EXPECT_EQ(m_media.Finals, 1);
}

TEST_F(FrameLoop, AGameThatStoppedAtStartUpIsClosed) {
  // StopFlag set during the deferred start-up (as the project stopping itself would): the
  // window gets WM_CLOSE posted, and no box.
  struct TStopper : TFakeMedia {
    void MediaInit(const TScreenRequest& r) override {
      TFakeMedia::MediaInit(r);
      StopFlag = 1;
    }
  } stopper;
  TPlayerStart start = Start({MakeGame("stopped")});
  start.Media = &stopper;
  EXPECT_EQ(RunPlayer(start), 0);
  EXPECT_EQ(m_dialogs.Shown, std::vector<platform::TMessageBox>{});
  EXPECT_EQ(m_shell.Handled.front(), WM_INITGAME);
  EXPECT_EQ(m_shell.Handled.back(), WM_CLOSE);  // frames may have run between
  EXPECT_EQ(stopper.Finals, 1);
}

TEST_F(FrameLoop, AnErrorOutOfAFrameShowsItsBoxAndCloses) {
  TFormView& view = View(CountingGame("frame error", 3));
  view.EndVideoFrame = [] { throw std::runtime_error("ビデオ"); };
  view.HandleMessage(WM_FRAMETICK);
  EXPECT_EQ(StopFlag, 1);
  EXPECT_EQ(FatalFlag, 1);
  ASSERT_EQ(m_dialogs.Shown.size(), 1u);
  EXPECT_EQ(m_dialogs.Shown[0].Text, "ビデオ");
  EXPECT_EQ(m_dialogs.Shown[0].Caption, "情報");
  EXPECT_EQ(m_shell.Posted.back(), WM_CLOSE);
  // A second failing frame before the close is taken (its input step raises, which a stopped
  // game still runs): no second box, no second close.
  struct TRaisingScene : TRecordingScene {
    void UpdateInput() override { throw std::runtime_error("入力"); }
  } raising;
  view.Scene = &raising;
  view.HandleMessage(WM_FRAMETICK);
  EXPECT_EQ(m_dialogs.Shown.size(), 1u);
  EXPECT_EQ(std::count(m_shell.Posted.begin(), m_shell.Posted.end(), WM_CLOSE), 1);
  // The close ends the loop.
  m_shell.Run([&](platform::TShellMessage m) { view.HandleMessage(m); });
  EXPECT_EQ(m_shell.Handled.back(), WM_CLOSE);
}

TEST_F(FrameLoop, ShutdownOrderAndTheExitPageOnce) {
  // An exit page that is missing is logged when the project runs it: the log line tells when.
  const std::string game = m_dir.File("shutdown");
  std::filesystem::create_directories(game);
  TSettingsWriter settings;
  settings.Version = 117;
  settings.ExitPage = "gone.qsb";
  WriteFileBytes(game + "/orvi.qpb", settings.Bytes());
  TScriptWriter page("start.qsb");
  page.Continuing(false).Calc("n = 1").Calc("n = 2");
  page.WriteTo(game);
  TFormView& view = View(game, false);
  view.InitGame();
  ScriptHost().Log = [&view](const std::string& line) {
    if (line.find("exit page") == std::string::npos) return;
    Record(std::string("exit page:") + (view.LoopThread ? " thread runs" : " thread gone") +
           (SysFuncMan ? " functions" : "") + (ParamMan ? " variables" : "") +
           (Bases != nullptr ? " scene" : ""));
  };
  m_log.clear();
  view.FormClose();
  EXPECT_EQ(StopFlag, 1);
  EXPECT_EQ(m_log, (TSteps{"exit page: thread gone functions variables scene",
                           "media final: project gone functions gone variables gone scene gone"}));
  EXPECT_EQ(view.LoopThread, nullptr);
  EXPECT_EQ(Project, nullptr);
  view.ShutdownGame();  // once only
  m_view.reset();
  EXPECT_EQ(m_log.size(), 2u);
  EXPECT_EQ(m_media.Finals, 1);
}

// The real frame thread under the player's loop: the window closes while a frame is handed over
// and not taken; the shutdown drops it instead of waiting for it (a hang here is caught by the
// test's time limit; nothing is timed).
TEST_F(FrameLoop, ACloseWithAPendingHandOffEnds) {
  TPlayerStart start = Start({CountingGame("pending", 50)});
  start.Media = &m_media;
  start.OnMessage = [&](platform::TShellMessage m) {
    if (m != WM_INITGAME) return;
    // Long enough for the thread's first wake (1 ms) to post its hand-off and block.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_shell.Quit();
  };
  EXPECT_EQ(RunPlayer(start), 0);
  EXPECT_EQ(m_shell.Handled, std::vector<platform::TShellMessage>{WM_INITGAME});
  EXPECT_EQ(Project, nullptr);
  EXPECT_EQ(m_media.Finals, 1);
}

}  // namespace
}  // namespace orvi::test
