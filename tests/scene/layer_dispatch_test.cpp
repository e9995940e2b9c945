// The layer's mouse dispatch, frame by frame from injected input: which operations run, which
// events are posted, and the latched presses that the script reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/cursorport.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "script/params/vartable.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

// Logs the mouse operations it gets (in a log that outlives it), then runs the base ones.
class TLoggingControl : public TTestControl {
 public:
  void MouseLeftDown() override { Note("ldown"), TTestControl::MouseLeftDown(); }
  void MouseLeftUp() override { Note("lup"), TTestControl::MouseLeftUp(); }
  void MouseRightDown() override { Note("rdown"), TTestControl::MouseRightDown(); }
  void MouseRightUp() override { Note("rup"), TTestControl::MouseRightUp(); }
  void MouseMove() override { Note("move"), TTestControl::MouseMove(); }
  void MouseEnter() override { Note("enter"), TTestControl::MouseEnter(); }
  void MouseLeave() override { Note("leave"), TTestControl::MouseLeave(); }
  void MouseHold() override { Note("hold"); }
  bool DismissByRightClick() override {
    Note("dismiss");
    return Dismisses;
  }

  std::vector<std::string>* Log = nullptr;
  bool Dismisses = false;

 private:
  void Note(const char* what) {
    if (Log != nullptr) Log->push_back(GetName() + ":" + what);
  }
};

// Frees itself on a left press, as a button that closes its own dialog does.
class TSelfFreeing : public TLoggingControl {
 public:
  void MouseLeftDown() override {
    Log->push_back(GetName() + ":ldown");
    DetachAndFree();
  }
};

struct DispatchTest : ::testing::Test {
  TTestScene Scene;
  TOrviBase* Layer = Scene.GetActiveLayer();
  std::vector<std::string> Log;

  template <class T = TLoggingControl>
  T* Button(const std::string& name, TRect bounds) {
    T* b = Scene.Add<T>(name);
    b->SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    b->Log = &Log;
    return b;
  }
  // One frame: the window's input, then the dispatch.
  void Frame(TPoint mouse, bool leftDown = false, bool leftHeld = false) {
    Layer->SetMousePos(mouse);
    Layer->SetLeftHeld(leftHeld);
    if (leftDown) Layer->SetRawLeftPress(true);
    Layer->DispatchMouse();
  }
  int EventCount(std::uint8_t id) {
    int n = 0;
    for (int i = 0; i < Scene.GetEvents().Count(); ++i) {
      if (Scene.GetEvents().GetItem(i)->EventId == id) ++n;
    }
    return n;
  }
};

TEST_F(DispatchTest, APressOnTheBackgroundIsLeftToTheScript) {
  Button("b", Rect(100, 100, 200, 150))->SetOnLBtnDown("down.qsb");
  Frame({10, 10}, true, true);
  EXPECT_EQ(Scene.GetEvents().Count(), 0);
  EXPECT_TRUE(Layer->GetLeftPress());  // @LClick reads true
  EXPECT_EQ(Layer->GetCaptureBits(), 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(DispatchTest, APressCapturesUntilTheReleaseFrameHasPassed) {
  TLoggingControl* b = Button("b", Rect(100, 100, 200, 150));
  b->SetOnLBtnDown("down.qsb");
  b->SetOnLBtnUp("up.qsb");
  b->SetOnMouseOut("out.qsb");
  Frame({120, 120});
  Log.clear();
  Frame({120, 120}, true, true);
  EXPECT_EQ(EventCount(36), 1);
  EXPECT_FALSE(Layer->GetLeftPress());  // consumed: @LClick reads false
  EXPECT_EQ(Layer->GetCaptureBits(), kCaptureLeft);
  EXPECT_EQ(Log, (std::vector<std::string>{"b:ldown"}));

  // Dragged off while held: moves and holds, no leave.
  Log.clear();
  Frame({400, 400}, false, true);
  EXPECT_EQ(Log, (std::vector<std::string>{"b:move", "b:hold"}));
  EXPECT_FALSE(Layer->IsLeftPushed());  // an object holds the button

  // Released outside: the object still gets the release, and the leave only after that frame.
  Log.clear();
  Frame({400, 400}, false, false);
  EXPECT_EQ(Log, (std::vector<std::string>{"b:lup", "b:hold"}));
  EXPECT_EQ(EventCount(37), 1);
  EXPECT_EQ(Layer->GetCaptureBits(), 0);
  Log.clear();
  Frame({400, 400});
  EXPECT_EQ(Log, (std::vector<std::string>{"b:leave"}));
  EXPECT_EQ(EventCount(35), 1);
}

TEST_F(DispatchTest, AHoverOnlyChildPassesPressesToItsParent) {
  TLoggingControl* parent = Button("parent", Rect(0, 0, 100, 100));
  auto* child = Scene.Add<TLoggingControl>("child", parent);
  child->SetBounds(10, 10, 20, 20);
  child->Log = &Log;
  child->SetIgnoreMouse(IM_CLICK);
  parent->SetOnLBtnDown("down.qsb");
  Frame({15, 15});
  EXPECT_EQ(Log, (std::vector<std::string>{"child:enter", "child:move"}));
  Log.clear();
  Frame({15, 15}, true, true);
  EXPECT_EQ(Log, (std::vector<std::string>{"parent:ldown", "child:leave", "parent:enter",
                                           "parent:move"}));
  EXPECT_EQ(EventCount(36), 1);
  EXPECT_EQ(Layer->GetCaptureBits(), kCaptureLeft);
}

TEST_F(DispatchTest, ARestingPointerGetsOneMove) {
  Button("b", Rect(0, 0, 50, 50));
  Frame({10, 10});
  Frame({10, 10});
  Frame({10, 10});
  EXPECT_EQ(Log, (std::vector<std::string>{"b:enter", "b:move"}));
  Frame({11, 10});
  EXPECT_EQ(Log.back(), "b:move");
  EXPECT_EQ(Log.size(), 3u);
}

TEST_F(DispatchTest, WheelNotchesPostOncePerQueuedEvent) {
  TLoggingControl* b = Button("b", Rect(0, 0, 50, 50));
  b->SetOnWheelDown("wd.qsb");
  b->SetOnWheelUp("wu.qsb");
  for (int i = 0; i < 2; ++i) {
    Layer->SetRawWheelDown(true);
    Frame({10, 10});
  }
  EXPECT_EQ(EventCount(40), 1);  // the second notch found the first still queued
  Layer->SetRawWheelUp(true);
  Frame({10, 10});
  EXPECT_EQ(EventCount(41), 1);
  b->EventsOff = true;
  Scene.GetEvents().Clear();
  Layer->SetRawWheelUp(true);
  Frame({10, 10});
  EXPECT_EQ(EventCount(41), 0);
}

TEST_F(DispatchTest, ALeftPressGivesTheKeyboardToAControlThatHandlesKeys) {
  TLoggingControl* a = Button("a", Rect(0, 0, 50, 50));
  TLoggingControl* b = Button("b", Rect(100, 0, 150, 50));
  a->SetHandleKey(1);
  b->SetHandleKey(1);
  b->Paused = true;
  Frame({10, 10}, true, true);
  EXPECT_EQ(Scene.GetFocusControl(), a);
  Frame({110, 10}, true, false);  // paused: keeps the focus where it was
  EXPECT_EQ(Scene.GetFocusControl(), a);
}

TEST_F(DispatchTest, RightPressesAreOfferedToTheListFirst) {
  TLoggingControl* menu = Button("menu", Rect(0, 0, 50, 50));
  TLoggingControl* other = Button("other", Rect(300, 300, 350, 350));
  TLoggingControl* target = Button("target", Rect(100, 100, 150, 150));
  target->SetOnRBtnDown("r.qsb");
  auto* saved = Bases;
  Bases = &Scene;
  for (TLoggingControl* c : {other, menu}) {
    c->RClickScrap = true;
    Scene.GetControlList().Add(c);
  }
  // Not offered: hidden, paused, right-click-ignoring, or on the other layer.
  other->SetVisible(false);
  menu->Paused = true;
  Layer->SetRawRightPress(true);
  Frame({120, 120});
  EXPECT_EQ(EventCount(38), 1);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "menu:dismiss"), 0);

  menu->Paused = false;
  menu->SetIgnoreMouse(IM_RCLICK);
  Layer->SetRawRightPress(true);
  Frame({121, 120});
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "menu:dismiss"), 0);

  // Offered, declined, then accepted: the accepting one consumes the press.
  menu->SetIgnoreMouse(IM_LCLICK);
  Scene.GetEvents().Clear();
  Layer->SetRawRightPress(true);
  Frame({122, 120});
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "menu:dismiss"), 1);
  EXPECT_EQ(EventCount(38), 1);
  menu->Dismisses = true;
  Scene.GetEvents().Clear();
  Layer->SetRawRightPress(true);
  Frame({123, 120});
  EXPECT_EQ(EventCount(38), 0);
  EXPECT_FALSE(Layer->GetRightPress());  // @RClick reads false
  Bases = saved;
}

TEST_F(DispatchTest, AnObjectFreedByItsPressGetsNothingMore) {
  auto* b = Button<TSelfFreeing>("b", Rect(0, 0, 50, 50));
  Frame({10, 10});
  Log.clear();
  Frame({10, 10}, true, true);
  EXPECT_EQ(Log, (std::vector<std::string>{"b:ldown"}));
  EXPECT_EQ(Layer->GetMouseObject(), nullptr);
  // A new object, quite possibly at the freed one's address, inherits neither hover nor capture.
  TLoggingControl* n = Button("n", Rect(0, 0, 50, 50));
  Log.clear();
  Frame({10, 10}, false, true);
  EXPECT_EQ(Layer->GetCaptureBits(), 0);
  EXPECT_EQ(Log, (std::vector<std::string>{"n:enter", "n:move"}));
  (void)b;
  (void)n;
}

// Records what the panel is asked to show.
class TRecordingCursor : public TCursorPort {
 public:
  void ShowCursorFile(const std::string& name, const std::string&) override {
    Shown.push_back(name);
    Custom = true;
  }
  void ShowArrow() override {
    Shown.push_back("(arrow)");
    Custom = false;
  }
  bool IsCustomShowing() const override { return Custom; }
  std::vector<std::string> Shown;
  bool Custom = false;
};

struct CursorTest : DispatchTest {
  TRecordingCursor Port;
  void SetUp() override {
    CursorPort = &Port;
    DefaultCursorFile.clear();
  }
  void TearDown() override {
    CursorPort = nullptr;
    DefaultCursorFile.clear();
  }
};

TEST_F(CursorTest, ShownAtTheNextHitTestAndLoadedOncePerChange) {
  TLoggingControl* b = Button("b", Rect(0, 0, 50, 50));
  b->SetCursor("hand.cur");
  Frame({10, 10});
  Frame({10, 10});  // the same file while it shows: not loaded again
  EXPECT_EQ(Port.Shown, (std::vector<std::string>{"hand.cur"}));
  EXPECT_EQ(Layer->GetShownCursorFile(), "hand.cur");

  // A change under the resting pointer shows at the next dispatch, but not while a button is
  // held by an object.
  b->SetOnLBtnDown("down.qsb");
  Frame({10, 10}, true, true);
  b->SetCursor("grab.cur");
  Frame({10, 10}, false, true);
  EXPECT_EQ(Port.Shown.size(), 1u);
  Frame({10, 10}, false, false);  // the release frame still belongs to the capture
  EXPECT_EQ(Port.Shown.size(), 1u);
  Frame({10, 10});
  EXPECT_EQ(Port.Shown.back(), "grab.cur");

  // An empty cursor falls back to the game's default, then to the arrow.
  b->SetCursor("");
  DefaultCursorFile = "default.cur";
  Frame({10, 10});
  EXPECT_EQ(Port.Shown.back(), "default.cur");
  DefaultCursorFile.clear();
  Frame({10, 10});
  EXPECT_EQ(Port.Shown.back(), "(arrow)");
  Frame({10, 10});  // the arrow already shows
  EXPECT_EQ(Port.Shown.size(), 4u);
}

}  // namespace
}  // namespace orvi::test
