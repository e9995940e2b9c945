// The main window between start-up and shutdown: activation and the media managers, the window
// messages, the cursor moves of the script, the full-screen switch over a display whose modes
// the test sets, the exit question and the toolbar.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "host/dshows/screenman.h"
#include "host/host_fixture.h"
#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "host/input_recorder.h"
#include "host/view/cursorlayer.h"
#include "host/view/loopthread.h"
#include "host/view/view.h"
#include "platform/fake_display.h"
#include "scene/basepanel.h"
#include "scene/cursorport.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "script/project/project.h"
#include "script/project/project_host.h"

namespace orvi::test {
namespace {

using platform::TInputEvent;
using platform::TInputKind;
using platform::TMouseButton;

// The fakes and the free callback functions have no link to the fixture, so they reach its list
// through this pointer. SetUp points it at m_log and TearDown sets it back to null before that
// list is destroyed.
std::vector<std::string>* CallLog = nullptr;

// Appends to the running test's list, in call order. With no list installed the line is dropped,
// so a fake may be called outside a test's life.
void Log(const std::string& line) {
  if (CallLog != nullptr) CallLog->push_back(line);
}

// One class stands in for the video, Windows Media and Ogg managers. The name given at
// construction prefixes each entry, so one shared list shows both who was called and in what
// order. IsActive answers from the public flag and leaves no entry, so merely being asked does not
// show in an expected list.
class TFakeManager : public TMediaManagerLink {
 public:
  explicit TFakeManager(std::string name, bool active = true)
      : m_name(std::move(name)), Active(active) {}
  bool IsActive() const override { return Active; }
  void SuspendAll() override { Log(m_name + ".SuspendAll"); }
  void ResumeAll() override { Log(m_name + ".ResumeAll"); }
  void Restore() override { Log(m_name + ".Restore"); }

 private:
  std::string m_name;

 public:
  bool Active;
};

// The volume calls have entries of their own because their place matters: on a pause the expected
// lists have RestoreVolume after SuspendAll, on a resume SaveVolume before ResumeAll.
class TFakeCd : public TCdAudioManagerLink {
 public:
  bool IsActive() const override { return Active; }
  void SuspendAll() override { Log("cd.SuspendAll"); }
  void ResumeAll() override { Log("cd.ResumeAll"); }
  void RestoreVolume() override { Log("cd.RestoreVolume"); }
  void SaveVolume() override { Log("cd.SaveVolume"); }
  bool Active = true;
};

// Keeps state as well as logging: Stop, CloseOutput, OpenOutput and SeekMs change the two flags,
// so code that asks again in the middle of a switch sees the result of its own calls. The position
// is a fixed 4321, which makes a later "midi.SeekMs 4321" proof that the position read from the
// player was handed back to it.
class TFakeMidiPlayer : public TMidiPlayerLink {
 public:
  bool OutputOpen() const override { return Open; }
  bool Playing() const override { return IsPlaying; }
  std::int32_t PositionMs() const override { return 4321; }
  void Stop() override {
    IsPlaying = false;
    Log("midi.Stop");
  }
  void CloseOutput() override {
    Open = false;
    Log("midi.CloseOutput");
  }
  void OpenOutput() override {
    Open = true;
    Log("midi.OpenOutput");
  }
  void SendGMSystemOn() override { Log("midi.SendGMSystemOn"); }
  // Seeking also starts playback in this fake, so a song that was stopped counts as playing again
  // after it.
  void SeekMs(std::int32_t ms) override {
    IsPlaying = true;
    Log("midi.SeekMs " + std::to_string(ms));
  }
  bool Open = true;
  bool IsPlaying = true;
};

// Manager and player share the "midi." prefix; SuspendAll and ResumeAll are the manager's entries,
// the rest the player's. The player is a member held by value, so the pointer from Player() is
// good only as long as this object lives.
class TFakeMidi : public TMidiManagerLink {
 public:
  std::int32_t PortCount() const override { return 1; }
  std::string PortName(std::int32_t) const override { return "port"; }
  std::string CurrentPortName() const override { return "port"; }
  void SelectPortByName(const std::string&) override {}
  bool IsActive() const override { return Active; }
  void SuspendAll() override { Log("midi.SuspendAll"); }
  void ResumeAll() override { Log("midi.ResumeAll"); }
  TMidiPlayerLink* Player() override { return &PlayerObject; }
  bool Active = true;
  TFakeMidiPlayer PlayerObject;
};

// Counts the media start-up's suspend and resume around a switch.
class TRecordingMedia : public TMediaStartup {
 public:
  // Start-up and shutdown go to the real interim object without an entry. Only the suspend and
  // resume pair is logged, so opening the window adds nothing of the media start-up's to the list.
  void MediaInit(const TScreenRequest& request) override { m_interim.MediaInit(request); }
  void MediaFinal() override { m_interim.MediaFinal(); }
  void MediaSuspend() override { Log("MediaSuspend"); }
  void MediaResume() override { Log("MediaResume"); }

 private:
  TInterimMediaStartup m_interim;
};

// The modes of the display the full-screen tests switch on; 800 x 600 is the game's preferred.
std::vector<platform::TVideoMode> FullModes() {
  return {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
}

// Base of the window tests. A test either calls Open for a complete game window, or builds a bare
// TFormView of its own when the code under test needs no started game. The display, the media
// start-up, the scene and the shell are test objects, so a test reads the effects of a call from
// their records and from m_log.
class InputWindow : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    CallLog = &m_log;
  }
  void TearDown() override {
    // The window goes first, while the objects it was given still exist and the log is still
    // installed.
    m_view.reset();
    CallLog = nullptr;
    // The managers installed here are local variables of the tests. The globals have to be
    // cleared, or the next test would start with pointers to dead objects.
    VideoMan = WmpMan = OggMan = nullptr;
    CdAudioMan = nullptr;
    MidiMan = nullptr;
    MediaEvents = {};
    HostFixture::TearDown();
  }

  // A game of 640 x 480 with the toolbar, created and started over the fake display (the
  // frame thread made but stopped, so that no frame runs).
  void Open(bool toolbar = true) {
    // The modes are in place before the window starts, because the best mode is chosen from them
    // during start-up; the check for BestIndex 1 below relies on it.
    m_display.Modes = FullModes();
    m_shell.SetDisplay(m_display);
    m_start = Start({MakeGame("game", 117, 640, 480, toolbar)});
    m_start.Media = &m_media;
    m_view = std::make_unique<TFormView>(m_shell, m_start);
    // Set before FormCreate, so that the recorder stands in for the global scene from the start.
    m_view->InputScene = &m_scene;
    m_view->FormCreate();
    m_view->InitGame();
    m_view->LoopThread->Suspend();
    // The global is typed as the link interface. The tests also need members of the concrete
    // manager, such as Index, hence the cast and the null check.
    m_screen = dynamic_cast<TScreenManager*>(ScreenMan);
    ASSERT_NE(m_screen, nullptr);
    ASSERT_EQ(m_screen->BestIndex, 1);
    // Drops whatever start-up asked of the display, so the tests can compare the complete list of
    // calls.
    m_display.Calls.clear();
  }

  platform::TFakeDisplay m_display;
  TRecordingMedia m_media;
  // Kept as a member because the window goes on reading it after construction: the exit question
  // test replaces JapaneseSystem in it later and expects the window to follow.
  TPlayerStart m_start;
  TRecordingScene m_scene;
  std::unique_ptr<TFormView> m_view;
  // Not owned: this is the object behind the global ScreenMan, seen as its concrete class.
  TScreenManager* m_screen = nullptr;
  std::vector<std::string> m_log;
};

// Takes a started window through focus loss, a repeated loss and focus gain. The lists are
// compared whole, so a call too many, a missing one or a changed order fails.
TEST_F(InputWindow, DeactivationPausesInThePartsOrderAndActivationResumesTheActive) {
  Open();
  TFakeManager video("video"), wmp("wmp"), ogg("ogg", false);
  TFakeCd cd;
  TFakeMidi midi;
  VideoMan = &video;
  WmpMan = &wmp;
  OggMan = &ogg;
  CdAudioMan = &cd;
  MidiMan = &midi;
  ASSERT_EQ(Project->PauseInactive, 1);
  // Open left the frame thread stopped. It has to run here, or the Suspended() check after the
  // loss of focus would pass without the handler doing anything.
  m_view->LoopThread->Resume();
  m_view->StartActivation();
  EXPECT_TRUE(m_view->InputEnabled);
  m_log.clear();

  m_view->HandleInput({TInputKind::FocusLost});
  EXPECT_TRUE(m_view->LoopThread->Suspended());
  EXPECT_FALSE(m_view->InputEnabled);
  // The Ogg manager has nothing playing: it is left alone. The video manager is always asked.
  EXPECT_EQ(m_log, (std::vector<std::string>{"video.SuspendAll", "wmp.SuspendAll", "cd.SuspendAll",
                                             "cd.RestoreVolume", "midi.SuspendAll"}));
  EXPECT_EQ(m_scene.Calls.back(), "scene.ClearKeys");
  // A second loss of focus does nothing more.
  m_log.clear();
  m_view->ApplicationEventsDeactivate();
  EXPECT_TRUE(m_log.empty());

  m_view->HandleInput({TInputKind::FocusGained});
  EXPECT_FALSE(m_view->LoopThread->Suspended());
  EXPECT_TRUE(m_view->InputEnabled);
  EXPECT_EQ(m_log, (std::vector<std::string>{"video.ResumeAll", "wmp.ResumeAll", "cd.SaveVolume",
                                             "cd.ResumeAll", "midi.ResumeAll"}));
  // Activation set the thread going again. It is stopped so that no frame runs while the local
  // fakes and the window are taken down.
  m_view->LoopThread->Suspend();
}

// Removes one manager at a time and expects the others to be handled in the unchanged order.
// Unlike the test before, the Ogg manager is active here, so it has entries.
TEST_F(InputWindow, ActivationSkipsEachManagerThatDoesNotExist) {
  Open();
  TFakeManager video("video"), wmp("wmp"), ogg("ogg");
  TFakeCd cd;
  TFakeMidi midi;
  // Each list is the full sequence less the missing manager's entries. The CD manager makes two
  // calls each way, so its case has four entries where the others have five.
  struct TCase {
    const char* Missing;
    std::vector<std::string> Suspend, Resume;
  };
  const TCase kCases[] = {
      {"video",
       {"wmp.SuspendAll", "ogg.SuspendAll", "cd.SuspendAll", "cd.RestoreVolume", "midi.SuspendAll"},
       {"wmp.ResumeAll", "ogg.ResumeAll", "cd.SaveVolume", "cd.ResumeAll", "midi.ResumeAll"}},
      {"wmp",
       {"video.SuspendAll", "ogg.SuspendAll", "cd.SuspendAll", "cd.RestoreVolume",
        "midi.SuspendAll"},
       {"video.ResumeAll", "ogg.ResumeAll", "cd.SaveVolume", "cd.ResumeAll", "midi.ResumeAll"}},
      {"ogg",
       {"video.SuspendAll", "wmp.SuspendAll", "cd.SuspendAll", "cd.RestoreVolume",
        "midi.SuspendAll"},
       {"video.ResumeAll", "wmp.ResumeAll", "cd.SaveVolume", "cd.ResumeAll", "midi.ResumeAll"}},
      {"cd",
       {"video.SuspendAll", "wmp.SuspendAll", "ogg.SuspendAll", "midi.SuspendAll"},
       {"video.ResumeAll", "wmp.ResumeAll", "ogg.ResumeAll", "midi.ResumeAll"}},
      {"midi",
       {"video.SuspendAll", "wmp.SuspendAll", "ogg.SuspendAll", "cd.SuspendAll",
        "cd.RestoreVolume"},
       {"video.ResumeAll", "wmp.ResumeAll", "ogg.ResumeAll", "cd.SaveVolume", "cd.ResumeAll"}},
  };
  // Activated once, before the loop. Each case is then a deactivation followed by an activation,
  // which leaves the window active for the next case.
  m_view->StartActivation();
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Missing);
    const std::string missing = c.Missing;
    VideoMan = missing == "video" ? nullptr : &video;
    WmpMan = missing == "wmp" ? nullptr : &wmp;
    OggMan = missing == "ogg" ? nullptr : &ogg;
    CdAudioMan = missing == "cd" ? nullptr : &cd;
    MidiMan = missing == "midi" ? nullptr : &midi;
    m_log.clear();
    m_view->ApplicationEventsDeactivate();
    EXPECT_EQ(m_log, c.Suspend);
    m_log.clear();
    m_view->ApplicationEventsActivate();
    EXPECT_EQ(m_log, c.Resume);
  }
  m_view->LoopThread->Suspend();
}

// With PauseInactive at 0, a loss of focus leaves the thread running and the input on. The video
// manager is installed because it would be the first to be called on a pause.
TEST_F(InputWindow, WithoutPauseWhileInactiveOnlyInputChanges) {
  Open();
  TFakeManager video("video");
  VideoMan = &video;
  Project->PauseInactive = 0;
  m_view->LoopThread->Resume();
  m_view->StartActivation();
  EXPECT_TRUE(m_view->InputEnabled);
  m_view->HandleInput({TInputKind::FocusLost});
  // The game runs on and keeps its input on; its keys are not dropped.
  EXPECT_FALSE(m_view->LoopThread->Suspended());
  EXPECT_TRUE(m_view->InputEnabled);
  m_view->HandleInput({TInputKind::FocusGained});
  EXPECT_TRUE(m_view->InputEnabled);
  // The log is not cleared in this test, so the empty list covers StartActivation as well as both
  // focus events.
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(std::count(m_scene.Calls.begin(), m_scene.Calls.end(), "scene.ClearKeys"), 0);
  m_view->LoopThread->Suspend();
}

// StartActivation takes the initial state from the shell. With the shell inactive the input stays
// off until a FocusGained event arrives.
TEST_F(InputWindow, AWindowThatStartsWithoutFocusWaitsForIt) {
  Open();
  m_shell.Active = false;
  m_view->StartActivation();
  EXPECT_FALSE(m_view->InputEnabled);
  m_view->HandleInput({TInputKind::FocusGained});
  EXPECT_TRUE(m_view->InputEnabled);
  m_view->LoopThread->Suspend();
}

// With InputScene null the same events have to arrive in the real scene. Mouse events are in
// window coordinates and the panel starts below the toolbar, so y = 40 + kDockHeight arrives in
// the layers as 40, while x stays 30 because the panel's left edge is 0.
TEST_F(InputWindow, WithoutATestSceneTheInputReachesTheGlobalScene) {
  Open();
  m_view->InputScene = nullptr;
  m_view->StartActivation();
  TOrviBaseList* scene = GlobalScene();
  ASSERT_NE(scene, nullptr);
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 30, 40 + kDockHeight});
  m_view->HandleInput({TInputKind::MouseDown, TMouseButton::Right, 30, 40 + kDockHeight});
  m_view->WMKeyDown(0x41, false);
  for (std::int32_t layer : {0, 1}) {
    SCOPED_TRACE(layer);
    EXPECT_EQ(scene->GetLayer(layer)->GetMousePos(), (TPoint{30, 40}));
    EXPECT_TRUE(scene->GetLayer(layer)->IsRightPushed());
    EXPECT_FALSE(scene->GetLayer(layer)->IsLeftPushed());
  }
  // The held state is there as soon as the key message has been handled; the click is only checked
  // after UpdateInput.
  EXPECT_TRUE(scene->IsKeyDown(0x41));
  // The press is the scene's from its next input pass.
  scene->UpdateInput();
  EXPECT_TRUE(scene->IsKeyClicked(0x41));
  m_view->HandleInput({TInputKind::MouseUp, TMouseButton::Right, 30, 40 + kDockHeight});
  m_view->WMKeyUp(0x41);
  EXPECT_FALSE(scene->GetLayer(1)->IsRightPushed());
  EXPECT_FALSE(scene->IsKeyDown(0x41));
  m_view->LoopThread->Suspend();
}

// The window is only constructed, not opened, as the call needs nothing but the global managers.
// The video manager is installed to show that it gets no Restore.
TEST_F(InputWindow, TheSoundDeviceRestoreReachesWindowsMediaAndOgg) {
  TPlayerStart start = Start({});
  TFormView view(m_shell, start);
  view.DXSoundRestore();  // no manager: nothing
  TFakeManager video("video"), wmp("wmp"), ogg("ogg");
  VideoMan = &video;
  WmpMan = &wmp;
  OggMan = &ogg;
  view.DXSoundRestore();
  EXPECT_EQ(m_log, (std::vector<std::string>{"wmp.Restore", "ogg.Restore"}));
}

// Records are copied by value, so their fields can be checked after the call has returned. The
// list is global because the two recorders are plain functions without access to the fixture.
std::vector<TWindowMessageRecord> Forwarded;
void RecordWmp(const TWindowMessageRecord* r) {
  Forwarded.push_back(*r);
  Log("wmp");
}
void RecordVid(const TWindowMessageRecord* r) {
  Forwarded.push_back(*r);
  Log("vid");
}

TEST_F(InputWindow, WindowMessagesAreForwardedOrAnswered) {
  TPlayerStart start = Start({});
  TFormView view(m_shell, start);
  // Before the library is bound nothing is forwarded.
  EXPECT_EQ(view.WindowMessage(0x680, 1, 2), 0);
  // Installed only after the first call above, which had no handler to go to and returned 0.
  MediaEvents.WmpmanProcessEvent = RecordWmp;
  MediaEvents.VidmanProcessEvent = RecordVid;
  Forwarded.clear();
  // Result is what WindowMessage returns: 1 marks a message that was refused, while 0 stands both
  // for a forwarded one and for one left to default handling. To tells these last two apart.
  struct TCase {
    std::uint32_t Message, WParam, LParam;
    std::int32_t Result;
    const char* To;  // "" for none
  };
  // For WM_DISPLAYCHANGE the parameters are the colour depth and the packed size: 0x03000400 has
  // 0x0400 = 1024 as width in its low word and 0x0300 = 768 as height in its high word. In the
  // system commands the low four bits have to be masked off before comparing: 0xF172 & 0xFFF0 is
  // 0xF170.
  const TCase kCases[] = {
      {0x680, 1, 2, 0, "wmp"},
      {0x681, 3, 4, 0, "wmp"},
      {0x683, 5, 0xFFFFFFFF, 0, "wmp"},
      {0x682, 7, 8, 0, "vid"},
      {WM_DISPLAYCHANGE, 32, 0x03000400, 0, "vid"},
      // The screen saver and the monitor's power-down are refused; the low bits are the system's.
      {WM_SYSCOMMAND, 0xF140, 0, 1, ""},
      {WM_SYSCOMMAND, 0xF172, 2, 1, ""},
      {WM_SYSCOMMAND, 0xF020, 0, 0, ""},  // minimise: default handling
      {0x0048, 1, 0, 0, ""},              // a power request gets default handling here
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Message);
    m_log.clear();
    Forwarded.clear();
    EXPECT_EQ(view.WindowMessage(c.Message, c.WParam, c.LParam), c.Result);
    // Nothing was forwarded in these cases, so Forwarded is empty and must not be indexed below.
    if (*c.To == '\0') {
      EXPECT_TRUE(m_log.empty());
      continue;
    }
    // Both recorders append to Forwarded and to the log together, so exactly one log entry means
    // that Forwarded[0] exists.
    ASSERT_EQ(m_log, std::vector<std::string>{c.To});
    EXPECT_EQ(Forwarded[0].Message, c.Message);
    EXPECT_EQ(Forwarded[0].WParam, c.WParam);
    EXPECT_EQ(Forwarded[0].LParam, c.LParam);
  }
}

// The script gives panel coordinates and the shell holds window coordinates. Moving one axis adds
// the panel's offset to that axis only; the other is passed on as the shell has it. Setting y to
// 20 gives 20 + kDockHeight and leaves x at 10, without adding an offset a second time.
TEST_F(InputWindow, TheScriptsCursorMovesKeepTheOtherCoordinate) {
  Open();
  ASSERT_TRUE(m_screen->FullScreen == 0);
  m_shell.MouseX = 5;
  m_shell.MouseY = 7;
  ASSERT_TRUE(HostWindow().SetMouseX);
  HostWindow().SetMouseX(10);
  EXPECT_EQ(m_shell.MouseX, 10 + m_view->PanelLeft);
  EXPECT_EQ(m_shell.MouseY, 7);
  HostWindow().SetMouseY(20);
  EXPECT_EQ(m_shell.MouseX, 10);
  EXPECT_EQ(m_shell.MouseY, 20 + kDockHeight);
}

// Follows one full switch there and back. The 640 x 480 panel is centred in the 800 x 600 mode:
// (800 - 640) / 2 = 80 on the left and (600 - 480) / 2 = 60 at the top.
TEST_F(InputWindow, FullScreenWithATallerModeCentresThePanelAndShowsTheToolbarAtTheTop) {
  Open();
  m_shell.SetPosition(123, 45);
  HostWindow().SetFullScreen(true);
  EXPECT_FALSE(FullScreenSwitching);
  EXPECT_TRUE(m_scene.SwitchingSeen);
  EXPECT_EQ(m_screen->Index, 1);
  EXPECT_TRUE(m_screen->IsFullScreen());
  EXPECT_EQ(m_display.Calls, std::vector<std::string>{"full 800x600x32@60"});
  EXPECT_EQ(m_shell.PopupStyles, std::vector<bool>{true});
  EXPECT_EQ(m_shell.Left, 0);
  EXPECT_EQ(m_shell.Top, 0);
  EXPECT_EQ(m_view->ClientWidth, 800);
  EXPECT_EQ(m_view->ClientHeight, 600);
  EXPECT_EQ(m_view->PanelLeft, 80);
  EXPECT_EQ(m_view->PanelTop, 60);
  EXPECT_EQ(m_view->Panel->PanelTop, 60);
  EXPECT_EQ(m_shell.Slept, 100);
  EXPECT_FALSE(m_view->ToolbarShown());
  EXPECT_EQ(m_log, (std::vector<std::string>{"MediaSuspend", "MediaResume"}));
  EXPECT_EQ(m_scene.Calls,
            (std::vector<std::string>{"scene.ReleaseSurfaces", "scene.RestoreSurfaces"}));

  // The top pixel row shows the toolbar, which keeps the mouse while it is over it; below it
  // the toolbar goes.
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, 0});
  // Row 0 brings the toolbar up. It then stays through row kDockHeight - 1, its last one, and goes
  // at row kDockHeight.
  EXPECT_TRUE(m_view->ToolbarShown());
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, kDockHeight - 1});
  EXPECT_TRUE(m_view->ToolbarShown());
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, kDockHeight});
  EXPECT_FALSE(m_view->ToolbarShown());
  // The panel's own moves leave it to the window's margin when the mode is taller.
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, 0});
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, 300});
  // At (400, 300) the mouse is over the panel, which covers x 80 to 719 and y 60 to 539, and such
  // a move does not hide the toolbar. At x = 30 it is left of the panel, in the margin, and the
  // toolbar goes.
  EXPECT_TRUE(m_view->ToolbarShown());
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 30, 300});
  EXPECT_FALSE(m_view->ToolbarShown());
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 400, 300});
  // Over the panel the mouse is in panel coordinates.
  EXPECT_EQ(m_scene.MouseX[0], 320);
  // The window position (400, 300) less the panel's offset (80, 60) gives (320, 240).
  EXPECT_EQ(m_scene.MouseY[1], 240);

  // Back: the stored place, the toolbar, the window's size, centred.
  m_log.clear();
  m_view->ToggleFullScreen();
  EXPECT_FALSE(m_screen->IsFullScreen());
  EXPECT_EQ(m_screen->Index, -1);
  EXPECT_EQ(m_shell.PopupStyles, (std::vector<bool>{true, false}));
  EXPECT_TRUE(m_view->ToolbarShown());
  EXPECT_EQ(m_view->ClientWidth, 640);
  EXPECT_EQ(m_view->ClientHeight, 480 + kDockHeight);
  EXPECT_EQ(m_view->PanelLeft, 0);
  EXPECT_EQ(m_view->PanelTop, kDockHeight);
  // Centred on a 1920 x 1080 desktop, with the toolbar's height counted into the window: left is
  // (1920 - 640) / 2 = 640. The place (123, 45) set before the switch is not where the window ends
  // up, unlike after a refused mode.
  EXPECT_EQ(m_shell.Left, (1920 - 640) / 2);
  EXPECT_EQ(m_shell.Top, (1080 - 480 - kDockHeight) / 2);
  EXPECT_EQ(m_log, (std::vector<std::string>{"MediaSuspend", "MediaResume"}));
  EXPECT_FALSE(FullScreenSwitching);
}

// A 480-row mode leaves no margin: (480 - 480) / 2 = 0. The panel covers every row, so its own
// mouse moves have to both show and hide the toolbar, which in a taller mode the margin does.
TEST_F(InputWindow, AModeAsTallAsTheSceneShowsTheToolbarFromThePanelsTopRow) {
  Open();
  m_screen->BestIndex = 0;  // 640 x 480
  m_view->SetFullScreen(true);
  ASSERT_EQ(m_screen->Index, 0);
  EXPECT_EQ(m_view->PanelTop, 0);
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 100, 0});
  EXPECT_TRUE(m_view->ToolbarShown());
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 100, 200});
  EXPECT_FALSE(m_view->ToolbarShown());
  EXPECT_EQ(m_scene.MouseY[0], 200);
}

// The display refuses after the switch has begun, so the steps already taken must be undone: the
// popup style was set and is taken off again, and the window returns to (123, 45). A refusal does
// not end the game, so StopFlag stays 0.
TEST_F(InputWindow, ARefusedModeEndsWindowedAtTheStoredPlaceWithTheToolbar) {
  Open();
  m_display.RefuseFullScreen = true;
  m_shell.SetPosition(123, 45);
  m_view->SetFullScreen(true);
  EXPECT_EQ(m_screen->Index, -1);
  EXPECT_FALSE(m_screen->IsFullScreen());
  EXPECT_EQ(m_shell.PopupStyles, (std::vector<bool>{true, false}));
  EXPECT_EQ(m_shell.Left, 123);
  EXPECT_EQ(m_shell.Top, 45);
  EXPECT_TRUE(m_view->ToolbarShown());
  EXPECT_EQ(m_view->ClientHeight, 480 + kDockHeight);
  EXPECT_EQ(m_view->PanelTop, kDockHeight);
  EXPECT_FALSE(FullScreenSwitching);
  EXPECT_EQ(StopFlag, 0);
}

TEST_F(InputWindow, NoBestModeChangesNothingAndTheMusicPlaysOn) {
  Open();
  TFakeMidi midi;
  MidiMan = &midi;
  // The table has three modes, so 0 to 2 are valid. The cases are below it, one past its end and
  // far past it; each must be turned down before the music, the scene or the window is touched.
  for (const std::int32_t best : {-1, -7, 3, 99}) {
    SCOPED_TRACE(best);
    m_screen->BestIndex = best;
    m_log.clear();
    m_view->SetFullScreen(true);
    EXPECT_FALSE(FullScreenSwitching);
    EXPECT_EQ(m_screen->Index, -1);
    EXPECT_TRUE(m_display.Calls.empty());
    EXPECT_TRUE(m_shell.PopupStyles.empty());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(midi.PlayerObject.IsPlaying);
    EXPECT_TRUE(m_scene.Calls.empty());
  }
  // In full screen, a script's display mode past the table is no mode either.
  m_screen->BestIndex = 1;
  m_view->SetFullScreen(true);
  ASSERT_EQ(m_screen->Index, 1);
  m_display.Calls.clear();
  // The last value, 1, is a valid index but already the current mode, so it causes no display call
  // either.
  for (const std::int32_t best : {-1, 3, 99, 1}) {
    SCOPED_TRACE(best);
    m_screen->BestIndex = best;
    HostWindow().ApplyDisplayMode();
    EXPECT_EQ(m_screen->Index, 1);
    EXPECT_TRUE(m_display.Calls.empty());
  }
}

// Checks the order around the switch: the player is stopped and its output closed before the media
// are suspended, and the output is open and reset before the seek. The seek comes after the reset,
// so the song continues on a freshly reset device.
TEST_F(InputWindow, TheMidiOutputIsClosedAcrossTheSwitchAndPicksUpItsSong) {
  Open();
  TFakeMidi midi;
  MidiMan = &midi;
  m_view->SetFullScreen(true);
  EXPECT_EQ(m_log, (std::vector<std::string>{"midi.Stop", "midi.CloseOutput", "MediaSuspend",
                                             "midi.OpenOutput", "midi.SendGMSystemOn",
                                             "midi.SeekMs 4321", "MediaResume"}));
  // Stopped music is not started again.
  midi.PlayerObject.IsPlaying = false;
  m_log.clear();
  m_view->SetFullScreen(false);
  EXPECT_EQ(m_log, (std::vector<std::string>{"midi.CloseOutput", "MediaSuspend", "midi.OpenOutput",
                                             "midi.SendGMSystemOn", "MediaResume"}));
}

// Changes mode without leaving full screen. The panel is centred anew, at (1024 - 640) / 2 = 192
// and (768 - 480) / 2 = 144, and the surfaces and media go through the same release and restore as
// on entering.
TEST_F(InputWindow, ADisplayModeChosenInFullScreenIsApplied) {
  Open();
  m_view->SetFullScreen(true);
  m_screen->BestIndex = 2;
  m_log.clear();
  m_scene.Calls.clear();
  HostWindow().ApplyDisplayMode();
  EXPECT_EQ(m_screen->Index, 2);
  EXPECT_EQ(m_view->ClientWidth, 1024);
  EXPECT_EQ(m_view->PanelLeft, 192);
  EXPECT_EQ(m_view->PanelTop, 144);
  EXPECT_EQ(m_shell.PopupStyles, (std::vector<bool>{true, true}));
  EXPECT_EQ(m_log, (std::vector<std::string>{"MediaSuspend", "MediaResume"}));
  EXPECT_EQ(m_scene.Calls,
            (std::vector<std::string>{"scene.ReleaseSurfaces", "scene.RestoreSurfaces"}));
  // A mode the device refuses: windowed, centred, with the toolbar.
  m_display.RefuseFullScreen = true;
  // A valid index other than the current one, so the display really is asked and its refusal
  // reached.
  m_screen->BestIndex = 0;
  HostWindow().ApplyDisplayMode();
  EXPECT_EQ(m_screen->Index, -1);
  EXPECT_EQ(m_shell.PopupStyles.back(), false);
  EXPECT_TRUE(m_view->ToolbarShown());
  EXPECT_EQ(m_view->ClientHeight, 480 + kDockHeight);
  EXPECT_EQ(m_shell.Left, (1920 - 640) / 2);
}

// A screen manager whose device cannot be made.
class TBrokenScreen : public TScreenManagerLink {
 public:
  std::int32_t ModeCount() const override { return 1; }
  TDisplayMode GetMode(std::int32_t) const override { return {800, 600, 32, 60, {}}; }
  std::int32_t CurrentIndex() const override { return m_index; }
  void SetIndex(std::int32_t i) override {
    // Raised before the index or the full-screen flag changes, so the manager still reports its
    // former mode afterwards.
    if (i == Raises) throw std::runtime_error("no device");
    m_index = i;
    FullScreen = i >= 0;
  }
  // The index whose selection raises. A value that no caller selects, such as 99, lets the
  // switches through.
  std::int32_t Raises = 0;

 private:
  std::int32_t m_index = -1;
};

// Covers the three ways into a mode switch. In each, the exception must not leave the window's
// method; it ends as both flags set and one posted WM_CLOSE.
TEST_F(InputWindow, AnExceptionFromTheModeSwitchStopsTheGameAndClosesTheWindow) {
  TPlayerStart start = Start({});
  TRecordingMedia media;
  start.Media = &media;
  struct TCase {
    const char* Name;
    std::int32_t Raises;
  };
  for (const TCase c : {TCase{"to full screen", 0}, TCase{"back", -1}, TCase{"display mode", 0}}) {
    SCOPED_TRACE(c.Name);
    // The previous case left StopFlag and FatalFlag set; without the reset this one would pass on
    // old values.
    ResetHostGlobals();
    m_shell.Posted.clear();
    m_log.clear();
    TRecordingScene scene;
    TFormView view(m_shell, start);
    view.InputScene = &scene;
    TBrokenScreen screen;
    screen.BestIndex = 0;
    ScreenMan = &screen;
    if (std::string(c.Name) == "back") {
      // Entering full screen has to succeed first, so that the return is the step that raises. The
      // entries of this preparation are cleared before the checked call.
      screen.Raises = 99;
      view.SetFullScreen(true);
      scene.Calls.clear();
      m_log.clear();
    }
    if (std::string(c.Name) == "display mode") {
      screen.Raises = 99;
      view.SetFullScreen(true);
      screen.Raises = 0;
      screen.BestIndex = 0;
      // ApplyDisplayMode does nothing when the best mode is already current, so the index is moved
      // to -1 to differ from BestIndex 0. That call also clears FullScreen, which is set again by
      // hand so that the window still counts as full screen and goes on to the raising
      // SetIndex(0).
      screen.SetIndex(-1);
      screen.FullScreen = 1;
      scene.Calls.clear();
      m_log.clear();
      view.ApplyDisplayMode();
    } else {
      screen.Raises = c.Raises;
      view.SetFullScreen(std::string(c.Name) != "back");
    }
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 1);
    EXPECT_EQ(m_shell.Posted, std::vector<platform::TShellMessage>{WM_CLOSE});
    EXPECT_FALSE(FullScreenSwitching);
    // The operation ends there: the surfaces stay released.
    EXPECT_EQ(scene.Calls, std::vector<std::string>{"scene.ReleaseSurfaces"});
    // MediaResume is missing as well: the media stay suspended once the switch has failed.
    EXPECT_EQ(m_log, std::vector<std::string>{"MediaSuspend"});
    // The screen manager is local to this pass of the loop, so the global must not keep pointing
    // at it.
    ScreenMan = nullptr;
  }
}

// Answers the question in both languages and checks the text, StopFlag and the posted close. Only
// Yes closes; a box that could not be shown counts as No.
TEST_F(InputWindow, TheExitQuestion) {
  struct TCase {
    const char* Name;
    bool Japanese;
    platform::TBoxResult Answer;
    // After No the flag goes back to what it was before the question and is not simply cleared: a
    // game already stopped, with 1 before, still has 1 after.
    std::uint8_t StoppedBefore;
    bool Closes;
    std::uint8_t StoppedAfter;
    const char* Text;
  };
  const TCase kCases[] = {
      {"yes", true, platform::TBoxResult::Yes, 0, true, 1, "「ゲーム」を終了しますか？"},
      {"no", true, platform::TBoxResult::No, 0, false, 0, "「ゲーム」を終了しますか？"},
      {"no while stopped", true, platform::TBoxResult::No, 1, false, 1,
       "「ゲーム」を終了しますか？"},
      {"english", false, platform::TBoxResult::No, 0, false, 0, "Do you want to exit ゲーム?"},
      {"no box", false, platform::TBoxResult::NotShown, 0, false, 0, "Do you want to exit ゲーム?"},
  };
  Open();
  Project->Title = "ゲーム";
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    bool japanese = c.Japanese;
    m_start.JapaneseSystem = [&japanese] { return japanese; };
    // The list of boxes grows over the cases, so each one checks for a single new box relative to
    // this count.
    const std::size_t shown = m_dialogs.Shown.size();
    m_dialogs.Answers.push_back(c.Answer);
    m_shell.Posted.clear();
    StopFlag = c.StoppedBefore;
    m_view->ConfirmExit();
    ASSERT_EQ(m_dialogs.Shown.size(), shown + 1);
    const platform::TMessageBox expected{c.Text, "ゲーム", platform::kBoxYes | platform::kBoxNo,
                                         platform::TBoxIcon::Question,
                                         platform::TBoxOwner::MainWindow};
    EXPECT_EQ(m_dialogs.Shown.back(), expected);
    EXPECT_EQ(StopFlag, c.StoppedAfter);
    EXPECT_EQ(m_shell.Posted.size(), c.Closes ? 1u : 0u);
    if (c.Closes) {
      EXPECT_EQ(m_shell.Posted[0], WM_CLOSE);
    }
  }
  StopFlag = 0;
}

// Here a box that could not be shown keeps a result of its own, while the exit question treats it
// like No.
TEST_F(InputWindow, TheProjectsYesNoBoxAnswersYesOrNo) {
  Open();
  struct TCase {
    platform::TBoxResult Answer;
    TMessageResult Result;
  };
  const TCase kCases[] = {
      {platform::TBoxResult::Yes, TMessageResult::Yes},
      {platform::TBoxResult::No, TMessageResult::No},
      {platform::TBoxResult::NotShown, TMessageResult::NotShown},
  };
  for (const TCase& c : kCases) {
    m_dialogs.Answers.push_back(c.Answer);
    EXPECT_EQ(ShowProjectMessage("質問", "題", TMessageIcon::Information, TMessageButtons::YesNo),
              c.Result);
    ASSERT_FALSE(m_dialogs.Shown.empty());
    EXPECT_EQ(m_dialogs.Shown.back().Buttons, platform::kBoxYes | platform::kBoxNo);
  }
}

TEST_F(InputWindow, TheToolbarsButtonsDoWhatTheirLabelsSay) {
  Open();
  ASSERT_EQ(m_view->Toolbar.Buttons.size(), 2u);
  EXPECT_EQ(m_view->Toolbar.Buttons[0].Caption, "終了");
  EXPECT_EQ(m_view->Toolbar.Buttons[1].Caption, "画面切替");
  // A click is a press and a release at the same point, both sent through the window's normal
  // input path.
  const auto click = [this](std::int32_t x, std::int32_t y) {
    m_view->HandleInput({TInputKind::MouseDown, TMouseButton::Left, x, y});
    m_view->HandleInput({TInputKind::MouseUp, TMouseButton::Left, x, y});
  };
  // "画面切替": full screen, and (from its top row) back.
  click(kToolbarButtonWidth + 10, 10);
  EXPECT_TRUE(m_screen->IsFullScreen());
  // The toolbar is hidden after the switch to full screen, so it has to be brought up from row 0
  // before its button can be pressed.
  m_view->HandleInput({TInputKind::MouseMove, TMouseButton::None, 10, 0});
  ASSERT_TRUE(m_view->ToolbarShown());
  click(kToolbarButtonWidth + 10, 0 + 2);
  EXPECT_FALSE(m_screen->IsFullScreen());
  // "終了" asks.
  m_dialogs.Answers.push_back(platform::TBoxResult::No);
  click(10, 10);
  ASSERT_EQ(m_dialogs.Shown.size(), 1u);
  EXPECT_EQ(m_dialogs.Shown[0].Buttons, platform::kBoxYes | platform::kBoxNo);
  // A press on a button released elsewhere clicks nothing, and never reaches the scene.
  m_view->HandleInput({TInputKind::MouseDown, TMouseButton::Left, 10, 10});
  // Row 300 lies below the toolbar, over the panel, yet the release still belongs to the press
  // that began on the button.
  m_view->HandleInput({TInputKind::MouseUp, TMouseButton::Left, 10, 300});
  EXPECT_EQ(m_dialogs.Shown.size(), 1u);
  EXPECT_FALSE(m_scene.RawLeft);
  // Between the buttons' row and the panel: the dock's margin clicks nothing.
  click(10, 0);
  // Row 0 is above the buttons, which start at row 2, so the count stays at the one box from
  // before.
  EXPECT_EQ(m_dialogs.Shown.size(), 1u);
}

TEST_F(InputWindow, TheToolbarBandIsComposedOverThePicture) {
  Open();
  // Each show of the picture composes the band at the window's top.
  ScreenMan->Expose();
  // The band is a row-major picture 640 pixels wide, so the pixel at column x and row y is at y *
  // 640 + x.
  ASSERT_EQ(m_shell.Band.size(), static_cast<std::size_t>(640 * kDockHeight));
  EXPECT_EQ(m_shell.BandPlace, (platform::TWindowPlacement{0, 0, 640, kDockHeight}));
  // The buttons' raised edges, the dock's grey beyond them.
  EXPECT_EQ(m_shell.Band[2 * 640 + 0], 0xFFFFFFu);
  // The first button's bottom row, the dark side of the raised edge. Column 300 in the next check
  // is past both buttons, which end at column 133.
  EXPECT_EQ(m_shell.Band[(2 + kToolbarButtonHeight - 1) * 640 + 5], 0x808080u);
  EXPECT_EQ(m_shell.Band[10 * 640 + 300], 0xD4D0C8u);
  // The buttons are 67 pixels wide and side by side: columns 0 to 66 are button 0, 67 to 133
  // button 1, and their rows are 2 to 19. The calls test both sides of these limits; -1 means no
  // button.
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 0, 2), 0);
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 66, 19), 0);
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 67, 19), 1);
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 67, 20), -1);
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 134, 10), -1);
  EXPECT_EQ(ToolbarButtonAt(m_view->Toolbar, 10, 1), -1);
  // Without the toolbar no band is drawn.
  m_shell.Band.clear();
  m_view->Dock.Visible = false;
  ScreenMan->Expose();
  EXPECT_TRUE(m_shell.Band.empty());
}

// A cursor file as the picture writer makes one: 4 x 4 at 24 bits, one red pixel, one
// transparent pixel, the hot spot at (1, 2).
std::string CursorFile() {
  TDIBSurface s;
  s.SetSize(4, 4, 24);
  s.SetPixel(1, 1, 0xFF0000);
  // A separate 8-bit surface carries the transparency: 255 is opaque, and the single 0 makes the
  // pixel at (2, 1) transparent.
  TDIBSurface alpha;
  alpha.SetSize(4, 4, 8);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) alpha.SetPixel(x, y, 255);
  }
  alpha.SetPixel(2, 1, 0);
  TMemoryStream file;
  s.WriteIconFile(file, true, TPoint{1, 2}, false, &alpha, -1);
  // Built from pointer and length, since the file contains zero bytes that would end a C string
  // early.
  return std::string(reinterpret_cast<const char*>(file.Memory()),
                     static_cast<std::size_t>(file.GetSize()));
}

TEST_F(InputWindow, TheGamesCursorFileBecomesTheWindowsCursor) {
  Open();
  ASSERT_NE(CursorPort, nullptr);
  CursorPort->ShowCursorFile("hand.cur", CursorFile());
  EXPECT_TRUE(CursorPort->IsCustomShowing());
  ASSERT_TRUE(m_shell.Cursor.has_value());
  const platform::TCursorImage& c = *m_shell.Cursor;
  EXPECT_EQ(c.Width, 4);
  EXPECT_EQ(c.Height, 4);
  EXPECT_EQ(c.HotX, 1);
  EXPECT_EQ(c.HotY, 2);
  // Pixels are stored row by row with alpha in the top byte, so the red pixel at (1, 1) is entry 1
  // * 4 + 1 and reads 0xFFFF0000. The untouched pixel at (0, 0) is opaque black; of the
  // transparent one only the alpha is checked.
  EXPECT_EQ(c.Pixels[1 * 4 + 1], 0xFFFF0000u);
  EXPECT_EQ(c.Pixels[0], 0xFF000000u);
  EXPECT_EQ(c.Pixels[1 * 4 + 2] >> 24, 0u);
  // A missing or damaged file, and the arrow itself: the default arrow.
  for (const std::string& data :
       {std::string(), std::string("\0\0\2\0\1\0", 6), CursorFile().substr(0, 30)}) {
    // A good cursor is shown first in each pass, so the bad data has to actively remove it;
    // otherwise the check would pass because nothing was showing. The cases are an empty string,
    // six bytes whose length is given because they start with a zero, and a good file cut to 30
    // bytes.
    CursorPort->ShowCursorFile("hand.cur", CursorFile());
    CursorPort->ShowCursorFile("bad.cur", data);
    EXPECT_FALSE(CursorPort->IsCustomShowing());
    EXPECT_FALSE(m_shell.Cursor.has_value());
  }
  CursorPort->ShowCursorFile("hand.cur", CursorFile());
  CursorPort->ShowArrow();
  EXPECT_FALSE(m_shell.Cursor.has_value());
  // Destroying the window must also clear the global port. TearDown resets the same pointer again,
  // which does nothing once it is empty.
  m_view.reset();
  EXPECT_EQ(CursorPort, nullptr);
}

}  // namespace
}  // namespace orvi::test
