#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "scene/qitems/orvimotion.h"
#include "support/error_of.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

// One queued event, as the script would receive it.
struct TPosted {
  std::string Handler;
  int EventId = 0;
  const TEventSender* Sender = nullptr;
  std::vector<std::string> Arguments;
};

std::vector<TPosted> Posted(TOrviBaseList& scene) {
  std::vector<TPosted> out;
  TTimerList& events = scene.GetEvents();
  for (int i = 0; i < events.Count(); ++i) {
    const TTimerData* e = events.GetItem(i);
    out.push_back({e->Handler, e->EventId, e->Sender.Get(), e->Arguments.Items});
  }
  return out;
}

void Queue(TOrviBaseList& scene, TOrviObject* sender, std::uint8_t id) {
  scene.GetEvents().Post(sender, "queued.txt", nullptr, id);
}

// ---------------------------------------------------------------------------------------------
// Mouse operations

using TMouseOp = void (TOrviObject::*)();
using THandlerSetter = void (TOrviObject::*)(const std::string&);

// A control whose drawn top-left is (25, 18) on the active layer, the pointer at (100, 50) and
// both presses latched, as the dispatch finds them in the frame of a click.
struct TMouseScene {
  TTestScene Scene;
  TTestControl* Control = nullptr;
  TMouseScene() {
    Control = Scene.Add("btn");
    Control->SetBounds(30, 20, 200, 100);
    Control->SetOffsetX(5);
    Control->SetOffsetY(2);
    Scene.Layer->SetMousePos(TPoint{100, 50});
    Scene.Layer->SetLeftPress(true);
    Scene.Layer->SetRightPress(true);
  }
};

TEST(ControlMouse, EachOperationPostsItsHandlerAndKeepsTheCapture) {
  struct TCase {
    const char* Name;
    TMouseOp Op;
    THandlerSetter Setter;
    int EventId;
    bool Relative;  // arguments: the pointer relative to the drawn top-left, else none
    std::uint8_t BitsBefore, BitsAfter;
    bool LeftPressAfter, RightPressAfter;
  };
  const TCase cases[] = {
      {"left down", &TOrviObject::MouseLeftDown, &TOrviObject::SetOnLBtnDown, 36, true, 0, 4, false,
       true},
      {"right down", &TOrviObject::MouseRightDown, &TOrviObject::SetOnRBtnDown, 38, true, 0, 8,
       true, false},
      {"left up", &TOrviObject::MouseLeftUp, &TOrviObject::SetOnLBtnUp, 37, true, 12, 8, true,
       true},
      {"right up", &TOrviObject::MouseRightUp, &TOrviObject::SetOnRBtnUp, 39, true, 12, 4, true,
       true},
      {"move", &TOrviObject::MouseMove, &TOrviObject::SetOnMouseMove, 34, true, 4, 4, true, true},
      {"enter", &TOrviObject::MouseEnter, &TOrviObject::SetOnMouseIn, 103, false, 0, 0, true, true},
      {"leave", &TOrviObject::MouseLeave, &TOrviObject::SetOnMouseOut, 35, false, 8, 8, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseScene m;
    TTestControl* control = m.Control;
    ASSERT_EQ(control->GetScreenLeft(), 25);
    ASSERT_EQ(control->GetScreenTop(), 18);
    (control->*c.Setter)("handler.txt:here");
    if (c.BitsBefore != 0) m.Scene.Layer->SetCaptureBit(c.BitsBefore);

    (control->*c.Op)();

    const std::vector<TPosted> posted = Posted(m.Scene);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Handler, "handler.txt:here");
    EXPECT_EQ(posted[0].EventId, c.EventId);
    EXPECT_EQ(posted[0].Sender, control);
    const std::vector<std::string> expected =
        c.Relative ? std::vector<std::string>{"75", "32"} : std::vector<std::string>{};
    EXPECT_EQ(posted[0].Arguments, expected);
    EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), c.BitsAfter);
    EXPECT_EQ(m.Scene.Layer->GetLeftPress(), c.LeftPressAfter);
    EXPECT_EQ(m.Scene.Layer->GetRightPress(), c.RightPressAfter);
  }
}

TEST(ControlMouse, RelativeArgumentsGoNegativeLeftOfAndAboveTheControl) {
  TMouseScene m;
  m.Scene.Layer->SetMousePos(TPoint{3, 0});
  m.Control->SetOnMouseMove("move.txt");
  m.Control->MouseMove();
  const std::vector<TPosted> posted = Posted(m.Scene);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].Arguments, (std::vector<std::string>{"-22", "-18"}));
}

// The point and the capture are those of the layer the object is drawn on, not of the layer the
// scene shows.
TEST(ControlMouse, UsesTheStateOfItsOwnLayer) {
  TTestScene scene;
  TTestControl* control = scene.Add("back", scene.BackLayer);
  control->SetBounds(10, 10, 50, 50);
  control->SetOnLBtnDown("down.txt");
  scene.Layer->SetMousePos(TPoint{300, 300});
  scene.Layer->SetLeftPress(true);
  scene.BackLayer->SetMousePos(TPoint{15, 40});
  scene.BackLayer->SetLeftPress(true);

  control->MouseLeftDown();

  const std::vector<TPosted> posted = Posted(scene);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].Arguments, (std::vector<std::string>{"5", "30"}));
  EXPECT_EQ(scene.BackLayer->GetCaptureBits(), kCaptureLeft);
  EXPECT_FALSE(scene.BackLayer->GetLeftPress());
  EXPECT_EQ(scene.Layer->GetCaptureBits(), 0);
  EXPECT_TRUE(scene.Layer->GetLeftPress());
}

TEST(ControlMouse, PressWithoutHandlerStillCapturesAndConsumes) {
  TMouseScene m;
  m.Control->MouseLeftDown();
  m.Control->MouseRightDown();
  EXPECT_TRUE(Posted(m.Scene).empty());
  EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), kCaptureLeft | kCaptureRight);
  EXPECT_FALSE(m.Scene.Layer->GetLeftPress());
  EXPECT_FALSE(m.Scene.Layer->GetRightPress());
}

// A press the object takes but cannot answer is still consumed, so the script does not also see
// it as a click on the background; the button is not captured.
TEST(ControlMouse, PressThatPostsNothingIsStillConsumed) {
  enum TCondition { Queued, Paused, EventsOff };
  struct TCase {
    const char* Name;
    bool Left;
    TCondition Condition;
  };
  const TCase cases[] = {
      {"left, its press event queued", true, Queued},
      {"left, paused", true, Paused},
      {"left, events off", true, EventsOff},
      {"right, its press event queued", false, Queued},
      {"right, paused", false, Paused},
      {"right, events off", false, EventsOff},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseScene m;
    TTestControl* control = m.Control;
    control->SetOnLBtnDown("ldown.txt");
    control->SetOnRBtnDown("rdown.txt");
    const std::uint8_t id = c.Left ? 36 : 38;
    if (c.Condition == Queued) Queue(m.Scene, control, id);
    control->Paused = c.Condition == Paused;
    control->EventsOff = c.Condition == EventsOff;
    const std::size_t before = Posted(m.Scene).size();

    if (c.Left)
      control->MouseLeftDown();
    else
      control->MouseRightDown();

    EXPECT_EQ(Posted(m.Scene).size(), before);
    EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), 0);
    EXPECT_EQ(m.Scene.Layer->GetLeftPress(), !c.Left);
    EXPECT_EQ(m.Scene.Layer->GetRightPress(), c.Left);
  }
}

// Only an event of the same object and the same press holds the next one back.
TEST(ControlMouse, OtherQueuedEventsDoNotHoldThePressBack) {
  TMouseScene m;
  TTestControl* other = m.Scene.Add("other");
  m.Control->SetOnLBtnDown("ldown.txt");
  Queue(m.Scene, other, 36);
  Queue(m.Scene, m.Control, 38);
  Queue(m.Scene, m.Control, 37);
  m.Control->MouseLeftDown();
  const std::vector<TPosted> posted = Posted(m.Scene);
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[3].Handler, "ldown.txt");
  EXPECT_EQ(posted[3].EventId, 36);
  EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), kCaptureLeft);
}

TEST(ControlMouse, LayerNeverTakesAPress) {
  TTestScene scene;
  TOrviBase* layer = scene.Layer;
  layer->SetOnLBtnDown("ldown.txt");
  layer->SetOnRBtnDown("rdown.txt");
  layer->SetLeftPress(true);
  layer->SetRightPress(true);
  layer->MouseLeftDown();
  layer->MouseRightDown();
  EXPECT_TRUE(Posted(scene).empty());
  EXPECT_TRUE(layer->GetLeftPress());
  EXPECT_TRUE(layer->GetRightPress());
  EXPECT_EQ(layer->GetCaptureBits(), 0);
}

// Which presses each ignore-mouse value takes. A press not taken leaves the latched press to the
// script, whether the control could have answered or not; move and enter ignore the value.
TEST(ControlMouse, IgnoreMouseDecidesWhichPressIsTaken) {
  struct TCase {
    std::int32_t Ignore;
    bool TakesLeft, TakesRight;
  };
  const TCase cases[] = {
      {IM_NONE, true, true},    {IM_ALL, false, false},   {IM_CLICK, false, false},
      {IM_LCLICK, false, true}, {IM_RCLICK, true, false}, {5, false, false},
      {7, false, false},        {255, false, false},
  };
  for (const TCase& c : cases) {
    for (const bool paused : {false, true}) {
      SCOPED_TRACE("ignore-mouse " + std::to_string(c.Ignore) + (paused ? ", paused" : ""));
      TMouseScene m;
      TTestControl* control = m.Control;
      control->SetIgnoreMouse(c.Ignore);
      control->Paused = paused;
      control->SetOnLBtnDown("ldown.txt");
      control->SetOnRBtnDown("rdown.txt");
      control->SetOnMouseMove("move.txt");
      control->SetOnMouseIn("in.txt");

      control->MouseLeftDown();
      control->MouseRightDown();
      control->MouseMove();
      control->MouseEnter();

      std::vector<int> ids;
      for (const TPosted& p : Posted(m.Scene)) ids.push_back(p.EventId);
      std::vector<int> expected;
      if (c.TakesLeft && !paused) expected.push_back(36);
      if (c.TakesRight && !paused) expected.push_back(38);
      expected.push_back(34);
      expected.push_back(103);
      EXPECT_EQ(ids, expected);
      EXPECT_EQ(m.Scene.Layer->GetLeftPress(), !c.TakesLeft);
      EXPECT_EQ(m.Scene.Layer->GetRightPress(), !c.TakesRight);
      const std::uint8_t bits =
          static_cast<std::uint8_t>((c.TakesLeft && !paused ? kCaptureLeft : 0) |
                                    (c.TakesRight && !paused ? kCaptureRight : 0));
      EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), bits);
    }
  }
}

// A release answers the press that was captured: it is posted even while the last release event
// is queued or the object is paused; only events off stop it, and then the capture stays.
TEST(ControlMouse, ReleaseSkipsTheQueuedTest) {
  enum TCondition { Plain, Queued, Paused, EventsOff, NoHandler };
  struct TCase {
    const char* Name;
    bool Left;
    TCondition Condition;
    bool Posts, ClearsBit;
  };
  const TCase cases[] = {
      {"left", true, Plain, true, true},
      {"left, its release event queued", true, Queued, true, true},
      {"left, paused", true, Paused, true, true},
      {"left, events off", true, EventsOff, false, false},
      {"left, no handler", true, NoHandler, false, true},
      {"right", false, Plain, true, true},
      {"right, its release event queued", false, Queued, true, true},
      {"right, paused", false, Paused, true, true},
      {"right, events off", false, EventsOff, false, false},
      {"right, no handler", false, NoHandler, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseScene m;
    TTestControl* control = m.Control;
    if (c.Condition != NoHandler) {
      control->SetOnLBtnUp("lup.txt");
      control->SetOnRBtnUp("rup.txt");
    }
    const std::uint8_t id = c.Left ? 37 : 39;
    if (c.Condition == Queued) Queue(m.Scene, control, id);
    control->Paused = c.Condition == Paused;
    control->EventsOff = c.Condition == EventsOff;
    m.Scene.Layer->SetCaptureBit(kCaptureLeft | kCaptureRight);
    const std::size_t before = Posted(m.Scene).size();

    if (c.Left)
      control->MouseLeftUp();
    else
      control->MouseRightUp();

    const std::vector<TPosted> posted = Posted(m.Scene);
    ASSERT_EQ(posted.size(), before + (c.Posts ? 1 : 0));
    if (c.Posts) {
      EXPECT_EQ(posted.back().EventId, id);
      EXPECT_EQ(posted.back().Handler, c.Left ? "lup.txt" : "rup.txt");
      EXPECT_EQ(posted.back().Arguments, (std::vector<std::string>{"75", "32"}));
    }
    const std::uint8_t bit = c.Left ? kCaptureLeft : kCaptureRight;
    const std::uint8_t other = c.Left ? kCaptureRight : kCaptureLeft;
    EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), c.ClearsBit ? other : (bit | other));
    EXPECT_TRUE(m.Scene.Layer->GetLeftPress());
    EXPECT_TRUE(m.Scene.Layer->GetRightPress());
  }
}

// The pointer moves every frame; the script gets the next move once it has taken the last.
TEST(ControlMouse, MoveIsNotPostedTwiceWhileQueued) {
  TMouseScene m;
  TTestControl* control = m.Control;
  control->SetOnMouseMove("move.txt");
  control->MouseMove();
  m.Scene.Layer->SetMousePos(TPoint{101, 51});
  control->MouseMove();
  ASSERT_EQ(Posted(m.Scene).size(), 1u);
  EXPECT_EQ(Posted(m.Scene)[0].Arguments, (std::vector<std::string>{"75", "32"}));

  m.Scene.GetEvents().Delete(0);  // the script took it
  control->MouseMove();
  ASSERT_EQ(Posted(m.Scene).size(), 1u);
  EXPECT_EQ(Posted(m.Scene)[0].Arguments, (std::vector<std::string>{"76", "33"}));

  // Another object's move does not hold this one back; paused objects still follow the pointer.
  TTestControl* other = m.Scene.Add("other");
  other->SetOnMouseMove("other.txt");
  other->Paused = true;
  other->MouseMove();
  EXPECT_EQ(Posted(m.Scene).size(), 2u);

  control->EventsOff = true;
  m.Scene.GetEvents().Clear();
  control->MouseMove();
  EXPECT_TRUE(Posted(m.Scene).empty());
}

// Enter and leave carry no point, are not held back by a queued event, and reach paused objects;
// only events off or an empty handler stop them.
TEST(ControlMouse, EnterAndLeaveWithoutArguments) {
  struct TCase {
    const char* Name;
    TMouseOp Op;
    THandlerSetter Setter;
    int EventId;
  };
  const TCase cases[] = {
      {"enter", &TOrviObject::MouseEnter, &TOrviObject::SetOnMouseIn, 103},
      {"leave", &TOrviObject::MouseLeave, &TOrviObject::SetOnMouseOut, 35},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseScene m;
    TTestControl* control = m.Control;
    (control->*c.Op)();  // no handler
    EXPECT_TRUE(Posted(m.Scene).empty());

    (control->*c.Setter)("h.txt");
    control->Paused = true;
    (control->*c.Op)();
    (control->*c.Op)();
    const std::vector<TPosted> posted = Posted(m.Scene);
    ASSERT_EQ(posted.size(), 2u);
    for (const TPosted& p : posted) {
      EXPECT_EQ(p.EventId, c.EventId);
      EXPECT_TRUE(p.Arguments.empty());
    }

    control->EventsOff = true;
    (control->*c.Op)();
    EXPECT_EQ(Posted(m.Scene).size(), 2u);
    EXPECT_TRUE(m.Scene.Layer->GetLeftPress());
    EXPECT_EQ(m.Scene.Layer->GetCaptureBits(), 0);
  }
}

// An object on no layer is never under the pointer: presses, releases and moves do nothing (there
// is no point to be relative to and no capture to keep); leaving, which needs no point, is still
// told to the script.
TEST(ControlMouse, ObjectWithoutLayer) {
  TTestScene scene;
  auto* loose = NewObject<TTestControl>(scene);
  loose->SetName("loose");
  ASSERT_EQ(loose->GetOwnerLayer(), nullptr);
  loose->SetOnLBtnDown("a.txt");
  loose->SetOnRBtnDown("a.txt");
  loose->SetOnLBtnUp("a.txt");
  loose->SetOnRBtnUp("a.txt");
  loose->SetOnMouseMove("a.txt");
  loose->SetOnMouseOut("out.txt");
  scene.Layer->SetLeftPress(true);
  scene.Layer->SetRightPress(true);
  scene.Layer->SetCaptureBit(kCaptureLeft | kCaptureRight);

  loose->MouseLeftDown();
  loose->MouseRightDown();
  loose->MouseLeftUp();
  loose->MouseRightUp();
  loose->MouseMove();
  EXPECT_TRUE(Posted(scene).empty());
  EXPECT_TRUE(scene.Layer->GetLeftPress());
  EXPECT_TRUE(scene.Layer->GetRightPress());
  EXPECT_EQ(scene.Layer->GetCaptureBits(), kCaptureLeft | kCaptureRight);

  loose->MouseLeave();
  const std::vector<TPosted> posted = Posted(scene);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].EventId, 35);
  loose->DetachAndFree();
}

// ---------------------------------------------------------------------------------------------
// Keys

using TKeyOp = void (TOrviControl::*)();
using TKeySetter = void (TOrviControl::*)(const std::string&);

struct TKeyCase {
  const char* Name;
  TKeyOp Op;
  TKeySetter Setter;
  int EventId;
  std::vector<std::string> Arguments;
};

// Each operation reads its own list of the scene's keys.
std::vector<TKeyCase> KeyCases() {
  return {
      {"down", &TOrviControl::KeyDown, &TOrviControl::SetOnKeyDown, 144, {"65", "13", "255"}},
      {"up", &TOrviControl::KeyUp, &TOrviControl::SetOnKeyUp, 145, {"66"}},
      {"repeat", &TOrviControl::KeyRepeat, &TOrviControl::SetOnKeyRepeat, 146, {"40", "9", "40"}},
  };
}

void FillKeys(TOrviBaseList& scene) {
  scene.KeysDown() = {65, 13, 255};
  scene.KeysUp() = {66};
  scene.KeysRepeating() = {40, 9, 40};
}

TEST(ControlKeys, PostTheScenesKeyCodesInOrder) {
  for (const TKeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.Name);
    TTestScene scene;
    FillKeys(scene);
    TTestControl* control = scene.Add("edit");
    (control->*c.Setter)("keys.txt:got");
    (control->*c.Op)();
    const std::vector<TPosted> posted = Posted(scene);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Handler, "keys.txt:got");
    EXPECT_EQ(posted[0].EventId, c.EventId);
    EXPECT_EQ(posted[0].Sender, control);
    EXPECT_EQ(posted[0].Arguments, c.Arguments);
  }
}

TEST(ControlKeys, EachConditionHoldsTheEventBack) {
  enum TCondition { NoHandler, Paused, Queued, EventsOff, Layer };
  const struct {
    const char* Name;
    TCondition Condition;
  } conditions[] = {
      {"no handler", NoHandler}, {"paused", Paused}, {"its event queued", Queued},
      {"events off", EventsOff}, {"a layer", Layer},
  };
  for (const TKeyCase& c : KeyCases()) {
    for (const auto& condition : conditions) {
      SCOPED_TRACE(std::string(c.Name) + ", " + condition.Name);
      TTestScene scene;
      FillKeys(scene);
      TTestControl* control = scene.Add("edit");
      TOrviControl* target =
          condition.Condition == Layer ? static_cast<TOrviControl*>(scene.Layer) : control;
      if (condition.Condition != NoHandler) (target->*c.Setter)("keys.txt");
      control->Paused = condition.Condition == Paused;
      control->EventsOff = condition.Condition == EventsOff;
      if (condition.Condition == Queued)
        Queue(scene, control, static_cast<std::uint8_t>(c.EventId));
      const std::size_t before = Posted(scene).size();
      (target->*c.Op)();
      EXPECT_EQ(Posted(scene).size(), before);
    }
  }
}

// A queued event of another key operation or of another control does not hold one back.
TEST(ControlKeys, OnlyTheSameEventOfTheSameControlHoldsBack) {
  TTestScene scene;
  FillKeys(scene);
  TTestControl* control = scene.Add("edit");
  TTestControl* other = scene.Add("other");
  control->SetOnKeyDown("down.txt");
  control->SetOnKeyUp("up.txt");
  control->SetOnKeyRepeat("repeat.txt");
  Queue(scene, other, 144);
  Queue(scene, other, 145);
  Queue(scene, other, 146);
  control->KeyDown();
  control->KeyRepeat();
  control->KeyUp();
  std::vector<int> ids;
  for (const TPosted& p : Posted(scene)) ids.push_back(p.EventId);
  EXPECT_EQ(ids, (std::vector<int>{144, 145, 146, 144, 146, 145}));
  control->KeyDown();  // its own 144 is queued now
  EXPECT_EQ(Posted(scene).size(), 6u);
}

// ---------------------------------------------------------------------------------------------
// Motion: the tick and the hook

// What the test motions saw, kept outside them since the control frees them.
struct TMotionLog {
  std::vector<std::string> Loaded;
  int Steps = 0;
  int Freed = 0;
  // Whether each freed motion was still bound to a control when it was freed.
  std::vector<bool> BoundWhenFreed;
};

// A film that ends on step EndAt (counting from 1) and never repeats; a load of "missing" raises,
// as a film that is not found does.
class TFakeMotion : public TOrviMotion {
 public:
  TFakeMotion(TMotionLog& log, int endAt) : m_log(log), m_endAt(endAt) {}
  ~TFakeMotion() override {
    ++m_log.Freed;
    m_log.BoundWhenFreed.push_back(GetControl() != nullptr);
  }
  void LoadFromFile(const std::string& fileName) override {
    m_log.Loaded.push_back(fileName);
    if (fileName == "missing") throw EOrviError("missing: no such film");
  }
  bool Step() override {
    ++m_log.Steps;
    return ++m_step == m_endAt;
  }
  bool IsFinished() const override { return m_step >= m_endAt; }

 private:
  TMotionLog& m_log;
  int m_endAt;
  int m_step = 0;
};

// Installs a maker of fake motions for one test and removes it after.
class TMakerScope {
 public:
  explicit TMakerScope(TMotionLog& log, int endAt = 3) {
    SetMotionMaker([&log, endAt] { return std::make_unique<TFakeMotion>(log, endAt); });
  }
  ~TMakerScope() { SetMotionMaker(nullptr); }
  TMakerScope(const TMakerScope&) = delete;
  TMakerScope& operator=(const TMakerScope&) = delete;
};

TEST(ControlTick, WithoutMotionNothingHappens) {
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  control->AutoScrap = true;
  control->OnPlayEnd = "end.txt";
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(control->Tick());
  EXPECT_TRUE(Posted(scene).empty());
}

// The end is acted on once, on the frame the film ends; every other frame answers false.
TEST(ControlTick, EndOfTheMotionScrapsOrTellsTheScript) {
  struct TCase {
    const char* Name;
    bool AutoScrap;
    const char* OnPlayEnd;
    bool ScrapsAtEnd;
    bool Posts;
  };
  const TCase cases[] = {
      {"autoscrap", true, "", true, false},
      {"autoscrap wins over the handler", true, "end.txt", true, false},
      {"handler", false, "end.txt", false, true},
      {"neither", false, "", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMotionLog log;
    TMakerScope maker(log, 3);
    TTestScene scene;
    TTestControl* control = scene.Add("pic");
    control->AutoScrap = c.AutoScrap;
    control->OnPlayEnd = c.OnPlayEnd;
    control->LoadMotion("walk");
    for (int frame = 1; frame <= 6; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_EQ(control->Tick(), frame == 3 && c.ScrapsAtEnd);
      const std::vector<TPosted> posted = Posted(scene);
      ASSERT_EQ(posted.size(), c.Posts && frame >= 3 ? 1u : 0u);
      if (!posted.empty()) {
        EXPECT_EQ(posted[0].Handler, "end.txt");
        EXPECT_EQ(posted[0].EventId, 43);
        EXPECT_EQ(posted[0].Sender, control);
        EXPECT_TRUE(posted[0].Arguments.empty());
      }
    }
    EXPECT_EQ(log.Steps, 6);
  }
}

TEST(ControlTick, LoadMotionWithoutMakerRaisesAndLeavesNoMotion) {
  SetMotionMaker(nullptr);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  EXPECT_NE(ErrorOf([&] { control->LoadMotion("walk"); }), "");
  EXPECT_EQ(control->GetMotion(), nullptr);
  EXPECT_FALSE(control->Tick());
}

TEST(ControlTick, LoadMotionBindsAndLoadsTheFilm) {
  TMotionLog log;
  TMakerScope maker(log);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  control->LoadMotion("walk.mtn");
  ASSERT_NE(control->GetMotion(), nullptr);
  EXPECT_EQ(control->GetMotion()->GetControl(), control);
  EXPECT_EQ(log.Loaded, (std::vector<std::string>{"walk.mtn"}));
  EXPECT_EQ(log.Freed, 0);
}

// A new film replaces the old one, which gives the control its own place back as it goes.
TEST(ControlTick, LoadMotionFreesThePreviousMotionWhileBound) {
  TMotionLog log;
  TMakerScope maker(log);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  control->LoadMotion("first");
  control->SetMotionX(40);
  control->SetMotionY(-7);
  control->SetOrder(5);

  control->LoadMotion("second");

  EXPECT_EQ(log.Freed, 1);
  EXPECT_EQ(log.BoundWhenFreed, (std::vector<bool>{true}));
  EXPECT_EQ(control->GetMotionX(), 0);
  EXPECT_EQ(control->GetMotionY(), 0);
  EXPECT_EQ(control->GetOrder(), 0);
  ASSERT_NE(control->GetMotion(), nullptr);
  EXPECT_EQ(control->GetMotion()->GetControl(), control);
  EXPECT_EQ(log.Loaded, (std::vector<std::string>{"first", "second"}));
}

// A film that cannot be made or loaded leaves no motion behind, the previous one included.
TEST(ControlTick, FailedLoadLeavesNoMotion) {
  TMotionLog log;
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  {
    TMakerScope maker(log);
    control->LoadMotion("first");
    EXPECT_EQ(ErrorOf([&] { control->LoadMotion("missing"); }), "missing: no such film");
    EXPECT_EQ(control->GetMotion(), nullptr);
    EXPECT_EQ(log.Freed, 2);
    control->LoadMotion("again");
  }
  EXPECT_NE(ErrorOf([&] { control->LoadMotion("walk"); }), "");  // no maker any more
  EXPECT_EQ(control->GetMotion(), nullptr);
  EXPECT_EQ(log.Freed, 3);
  EXPECT_FALSE(control->Tick());
}

TEST(ControlTick, FreeingTheControlFreesItsMotion) {
  TMotionLog log;
  TMakerScope maker(log);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  TTestControl* child = scene.Add("child", control);
  control->LoadMotion("a");
  child->LoadMotion("b");
  control->DetachAndFree();
  EXPECT_EQ(log.Freed, 2);
  // A dying control unbinds its motion first, so the motion does not write into it.
  EXPECT_EQ(log.BoundWhenFreed, (std::vector<bool>{false, false}));
  EXPECT_EQ(scene.GetObjectCount(), 0);
}

// Playing: a motion that has not finished, on a control neither paused nor animation-paused.
TEST(ControlTick, PlayingFollowsTheMotionAndThePauses) {
  TMotionLog log;
  TMakerScope maker(log, 2);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  EXPECT_FALSE(control->GetPlaying());  // no motion
  control->LoadMotion("a");
  EXPECT_TRUE(control->GetPlaying());
  control->Paused = true;
  EXPECT_FALSE(control->GetPlaying());
  control->Paused = false;
  control->SetAniPaused(true);
  EXPECT_FALSE(control->GetPlaying());
  control->SetAniPaused(false);
  control->Tick();
  control->Tick();  // the film ends
  EXPECT_FALSE(control->GetPlaying());
}

// A new film repaints where the old one had put the control, before the control falls back to
// its own position.
TEST(ControlTick, LoadMotionRepaintsTheAreaTheFilmLeft) {
  TMotionLog log;
  TMakerScope maker(log);
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  control->SetBounds(0, 0, 10, 10);
  control->LoadMotion("a");
  control->SetMotionX(300);  // where the film moved it
  control->SetMotionY(200);
  scene.Layer->GetDirtyList().Clear();
  control->LoadMotion("b");
  const std::vector<TRect> dirty = DirtyRects(*scene.Layer);
  EXPECT_NE(std::find(dirty.begin(), dirty.end(), Rect(300, 200, 310, 210)), dirty.end());
  EXPECT_EQ(control->GetMotionX(), 0);  // the old motion, freed while bound, reset it
}

// The motion's own destruction gives a control still bound to it its motion position and
// sub-order back; an unbound one touches nothing.
TEST(ControlTick, MotionDestructionResetsTheBoundControl) {
  TMotionLog log;
  TTestScene scene;
  TTestControl* control = scene.Add("pic");
  control->SetMotionX(12);
  control->SetMotionY(34);
  control->SetOrder(2);
  { TFakeMotion unbound(log, 1); }
  EXPECT_EQ(control->GetMotionX(), 12);
  EXPECT_EQ(control->GetMotionY(), 34);
  EXPECT_EQ(control->GetOrder(), 2);
  {
    TFakeMotion bound(log, 1);
    bound.SetControl(control);
  }
  EXPECT_EQ(control->GetMotionX(), 0);
  EXPECT_EQ(control->GetMotionY(), 0);
  EXPECT_EQ(control->GetOrder(), 0);
}

}  // namespace
}  // namespace orvi::test
