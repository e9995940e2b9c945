#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/hostglobals.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

constexpr std::uint8_t kKeyDownId = 144;
constexpr std::uint8_t kKeyUpId = 145;
constexpr std::uint8_t kKeyRepeatId = 146;
constexpr std::uint8_t kFocusInId = 148;
constexpr std::uint8_t kFocusOutId = 149;

struct TPosted {
  std::uint8_t Id;
  std::vector<std::string> Args;
  const TEventSender* Sender;
};

// What the scene posted since the last call, in order; the queue is emptied, as a script that
// takes every event at once would leave it.
std::vector<TPosted> TakeEvents(TOrviBaseList& scene) {
  std::vector<TPosted> posted;
  TTimerList& queue = scene.GetEvents();
  for (int i = 0; i < queue.Count(); ++i) {
    const TTimerData* entry = queue.GetItem(i);
    posted.push_back({entry->EventId, entry->Arguments.Items, entry->Sender.Get()});
  }
  queue.Clear();
  return posted;
}

std::vector<std::uint8_t> Ids(const std::vector<TPosted>& posted) {
  std::vector<std::uint8_t> ids;
  for (const TPosted& p : posted) ids.push_back(p.Id);
  return ids;
}

// The window's key-down and key-up handlers.
void Press(TOrviBaseList& scene, std::int32_t code) {
  scene.SetKeyDown(code, true);
  scene.SetKeyClicked(code, true);
}
void Release(TOrviBaseList& scene, std::int32_t code) {
  scene.SetKeyDown(code, false);
}

// A control that takes the keyboard and has a handler for each key event.
TTestControl* AddKeyControl(TTestScene& scene, const std::string& name,
                            TOrviControl* parent = nullptr) {
  TTestControl* control = scene.Add(name, parent);
  control->SetHandleKey(1);
  control->SetOnKeyDown(name + "_down");
  control->SetOnKeyRepeat(name + "_repeat");
  control->SetOnKeyUp(name + "_up");
  return control;
}

// One input pass of a frame of `milliseconds`, as the host runs it.
std::vector<TPosted> Pass(TOrviBaseList& scene, std::int32_t milliseconds = 16) {
  FrameElapsed = milliseconds;
  scene.UpdateInput();
  return TakeEvents(scene);
}

class SceneKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    Box = AddKeyControl(Scene, "box");
    Scene.SetFocusControl(Box);
    TakeEvents(Scene);
  }
  void TearDown() override { ResetHostGlobals(); }

  TTestScene Scene;
  TTestControl* Box = nullptr;
};

struct THoldCase {
  const char* Name;
  std::int32_t FrameMs;
  int Passes;
  std::set<int> RepeatPasses;  // passes (from 1) whose key-repeat event reports the key
};

std::set<int> Range(int first, int last, std::set<int> more = {}) {
  for (int i = first; i <= last; ++i) more.insert(i);
  return more;
}

// Pressed before pass 1 and held. The press reports a repeat at once; the timer starts at 300
// and loses each frame's length; a pass that takes it to 0 or below sets it up by 50 and the
// next pass reports the repeat.
const THoldCase kHoldCases[] = {
    // 300 ms after the press at pass 30, then every 5 passes.
    {"ten_ms", 10, 45, {1, 31, 36, 41}},
    // 140 after pass 1, -20 after pass 2: from then on every pass, never two in one.
    {"longest_frame", kMaxFrameElapsed, 20, Range(3, 20, {1})},
    // The interval keeps what a frame overshot: -4 after pass 19 gives 46, so the repeats come
    // 3 or 4 passes apart, 50 ms on average.
    {"sixteen_ms", 16, 45, {1, 20, 23, 26, 30, 33, 36, 39, 42, 45}},
    // 0 after pass 6, then 50 - 50 = 0 after every pass.
    {"fifty_ms", 50, 12, Range(7, 12, {1})},
    // A frame of no time never brings a repeat.
    {"zero_ms", 0, 10, {1}},
    // Frame lengths no clock gives still neither wrap the timer nor stop the repeats.
    {"int32_max", std::numeric_limits<std::int32_t>::max(), 8, Range(1, 8)},
    {"int32_min", std::numeric_limits<std::int32_t>::min(), 8, {1}},
};

TEST_F(SceneKeys, HeldKeyRepeatsAfterTheDelayThenEveryInterval) {
  for (const THoldCase& c : kHoldCases) {
    SCOPED_TRACE(c.Name);
    Scene.ClearKeys();
    Pass(Scene);
    Press(Scene, 65);
    std::set<int> repeatEvents, repeatFlags, downEvents;
    for (int pass = 1; pass <= c.Passes; ++pass) {
      for (const TPosted& p : Pass(Scene, c.FrameMs)) {
        ASSERT_EQ(p.Sender, Box);
        // One entry for the key, however many intervals the frame spanned.
        ASSERT_EQ(p.Args, std::vector<std::string>{"65"}) << "pass " << pass;
        if (p.Id == kKeyRepeatId) repeatEvents.insert(pass);
        if (p.Id == kKeyDownId) downEvents.insert(pass);
        ASSERT_NE(p.Id, kKeyUpId);
      }
      if (Scene.IsKeyRepeated(65)) repeatFlags.insert(pass);
      EXPECT_TRUE(Scene.IsKeyDown(65));
    }
    EXPECT_EQ(downEvents, std::set<int>{1});
    EXPECT_EQ(repeatEvents, c.RepeatPasses);
    // @KeyRepeat reads the repeat of the same pass as the event.
    EXPECT_EQ(repeatFlags, c.RepeatPasses);
  }
}

TEST_F(SceneKeys, AbsurdFrameLengthsNeverWrapTheTimer) {
  // Far below zero, the timer repeats on every pass even at frames of no time.
  Press(Scene, 65);
  for (int pass = 0; pass < 3; ++pass) Pass(Scene, std::numeric_limits<std::int32_t>::max());
  for (int pass = 0; pass < 5; ++pass) {
    EXPECT_EQ(Ids(Pass(Scene, 0)), std::vector<std::uint8_t>{kKeyRepeatId}) << pass;
  }
  // Far above it, the key never repeats again.
  Scene.ClearKeys();
  Press(Scene, 66);
  Pass(Scene);
  for (int pass = 0; pass < 3; ++pass) Pass(Scene, std::numeric_limits<std::int32_t>::min());
  for (int pass = 0; pass < 40; ++pass) EXPECT_TRUE(Pass(Scene, 10).empty()) << pass;
}

TEST_F(SceneKeys, PressAndReleaseBetweenPassesGiveDownRepeatUpInThatOrder) {
  Press(Scene, 65);
  Release(Scene, 65);
  const std::vector<TPosted> posted = Pass(Scene);
  ASSERT_EQ(Ids(posted), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId, kKeyUpId}));
  for (const TPosted& p : posted) {
    EXPECT_EQ(p.Sender, Box);
    EXPECT_EQ(p.Args, std::vector<std::string>{"65"});
  }
  EXPECT_FALSE(Scene.IsKeyDown(65));
  EXPECT_TRUE(Scene.IsKeyClicked(65));
  // Released: the repeat of the press is gone before the pass latched it.
  EXPECT_FALSE(Scene.IsKeyRepeated(65));
  EXPECT_TRUE(Pass(Scene, 400).empty());
  EXPECT_FALSE(Scene.IsKeyClicked(65));
}

TEST_F(SceneKeys, EventsCarryTheCodesInArrivalOrder) {
  Press(Scene, 66);
  Press(Scene, 65);
  Press(Scene, 66);  // already down: nothing
  Release(Scene, 66);
  Release(Scene, 67);  // never down: nothing
  const std::vector<TPosted> posted = Pass(Scene);
  ASSERT_EQ(Ids(posted), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId, kKeyUpId}));
  EXPECT_EQ(posted[0].Args, (std::vector<std::string>{"66", "65"}));
  EXPECT_EQ(posted[1].Args, (std::vector<std::string>{"66", "65"}));
  EXPECT_EQ(posted[2].Args, std::vector<std::string>{"66"});
  EXPECT_TRUE(Scene.IsKeyDown(65));
  EXPECT_FALSE(Scene.IsKeyDown(66));
}

TEST_F(SceneKeys, ClickedReadsTrueForExactlyOnePass) {
  Scene.SetKeyDown(13, true);
  Pass(Scene);
  Scene.SetKeyClicked(13, true);
  // The window's flag shows only once a pass latched it.
  EXPECT_FALSE(Scene.IsKeyClicked(13));
  Pass(Scene);
  EXPECT_TRUE(Scene.IsKeyClicked(13));
  EXPECT_FALSE(Scene.IsKeyClicked(14));
  for (int pass = 0; pass < 3; ++pass) {
    Pass(Scene);
    EXPECT_FALSE(Scene.IsKeyClicked(13)) << pass;
  }
  EXPECT_TRUE(Scene.IsKeyDown(13));
}

TEST_F(SceneKeys, ClearKeysDropsEverything) {
  Press(Scene, 65);
  Pass(Scene, 10);
  Press(Scene, 66);
  Press(Scene, 67);
  Release(Scene, 67);
  Scene.ClearKeys();
  for (const std::int32_t code : {65, 66, 67}) EXPECT_FALSE(Scene.IsKeyDown(code));
  // Nothing collected before the clear is reported, and no held key is left to repeat.
  for (int pass = 1; pass <= 40; ++pass) {
    ASSERT_TRUE(Pass(Scene, 10).empty()) << pass;
    for (const std::int32_t code : {65, 66, 67}) {
      ASSERT_FALSE(Scene.IsKeyClicked(code)) << code;
      ASSERT_FALSE(Scene.IsKeyRepeated(code)) << code;
      ASSERT_FALSE(Scene.IsKeyDown(code)) << code;
    }
  }
  // A key that was held is pressed anew.
  Press(Scene, 65);
  EXPECT_EQ(Ids(Pass(Scene)), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId}));
}

TEST_F(SceneKeys, CodesOutsideTheKeyRangeAreNoKeys) {
  const std::int32_t kOutside[] = {-1, 256, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), 511};
  for (const std::int32_t code : kOutside) {
    SCOPED_TRACE(code);
    Press(Scene, code);
    EXPECT_FALSE(Scene.IsKeyDown(code));
    EXPECT_TRUE(Pass(Scene).empty());
    EXPECT_FALSE(Scene.IsKeyDown(code));
    EXPECT_FALSE(Scene.IsKeyClicked(code));
    EXPECT_FALSE(Scene.IsKeyRepeated(code));
    Release(Scene, code);
    EXPECT_TRUE(Pass(Scene).empty());
    // No key of the range took it instead (a code wrapped into 0..255).
    for (std::int32_t key = 0; key < 256; ++key) {
      ASSERT_FALSE(Scene.IsKeyDown(key) || Scene.IsKeyClicked(key) || Scene.IsKeyRepeated(key))
          << key;
    }
  }
  // The ends of the range are keys.
  Press(Scene, 0);
  Press(Scene, 255);
  const std::vector<TPosted> posted = Pass(Scene);
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted[0].Args, (std::vector<std::string>{"0", "255"}));
  EXPECT_TRUE(Scene.IsKeyDown(0) && Scene.IsKeyClicked(0) && Scene.IsKeyRepeated(0));
  EXPECT_TRUE(Scene.IsKeyDown(255) && Scene.IsKeyClicked(255) && Scene.IsKeyRepeated(255));
}

TEST_F(SceneKeys, AFocusWithoutHandleKeyGetsNoKeyEvents) {
  TTestControl* plain = AddKeyControl(Scene, "plain");
  plain->SetHandleKey(0);
  Scene.SetFocusControl(plain);
  TakeEvents(Scene);
  Press(Scene, 65);
  Release(Scene, 65);
  EXPECT_TRUE(Pass(Scene).empty());
  EXPECT_EQ(Scene.GetFocusControl(), plain);
  // The keyboard state is kept all the same.
  EXPECT_TRUE(Scene.IsKeyClicked(65));
  plain->SetHandleKey(1);
  Press(Scene, 66);
  const std::vector<TPosted> posted = Pass(Scene);
  ASSERT_EQ(Ids(posted), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId}));
  EXPECT_EQ(posted[0].Sender, plain);
}

TEST_F(SceneKeys, WithoutAFocusNothingIsPosted) {
  Scene.SetFocusControl(nullptr);
  Box->SetHandleKey(0);
  Scene.SetFocusDirty(true);  // the focus pass finds nothing to choose
  Press(Scene, 65);
  EXPECT_TRUE(Pass(Scene).empty());
  EXPECT_EQ(Scene.GetFocusControl(), nullptr);
  EXPECT_TRUE(Scene.IsKeyDown(65));
}

// The passes set the frame length; nothing of it is left to the next test.
class SceneInputFocus : public ::testing::Test {
 protected:
  void TearDown() override { ResetHostGlobals(); }
};

TEST_F(SceneInputFocus, ADirtyFocusTakesTheActiveLayersTargetFirst) {
  TTestScene scene;
  TTestControl* a = AddKeyControl(scene, "a");
  a->SetOnFocusIn("a_in");
  a->SetOnFocusOut("a_out");
  EXPECT_TRUE(scene.GetFocusDirty());
  // Keys pressed before the pass go to the focus it chooses.
  Press(scene, 65);
  std::vector<TPosted> posted = Pass(scene);
  EXPECT_EQ(scene.GetFocusControl(), a);
  EXPECT_FALSE(scene.GetFocusDirty());
  ASSERT_EQ(Ids(posted), (std::vector<std::uint8_t>{kFocusInId, kKeyDownId, kKeyRepeatId}));
  for (const TPosted& p : posted) EXPECT_EQ(p.Sender, a);

  // The last visible child with a target wins; the old focus is told first.
  TTestControl* c = AddKeyControl(scene, "c");
  c->SetOnFocusIn("c_in");
  scene.SetFocusDirty(true);
  posted = Pass(scene);
  EXPECT_EQ(scene.GetFocusControl(), c);
  ASSERT_EQ(Ids(posted), (std::vector<std::uint8_t>{kFocusOutId, kFocusInId}));
  EXPECT_EQ(posted[0].Sender, a);
  EXPECT_EQ(posted[1].Sender, c);

  // Clean, the focus stays whatever the tree offers.
  AddKeyControl(scene, "d");
  scene.SetFocusDirty(false);
  EXPECT_TRUE(Pass(scene).empty());
  EXPECT_EQ(scene.GetFocusControl(), c);
}

TEST_F(SceneInputFocus, TheBackLayersControlsNeverTakeTheFocus) {
  TTestScene scene;
  TTestControl* back = AddKeyControl(scene, "back", scene.BackLayer);
  back->SetOnFocusIn("back_in");
  scene.SetFocusDirty(true);
  Press(scene, 65);
  EXPECT_TRUE(Pass(scene).empty());
  EXPECT_EQ(scene.GetFocusControl(), nullptr);
  EXPECT_FALSE(scene.GetFocusDirty());

  // Once its layer is the shown one, it is the target.
  scene.SetActiveIndex(1);
  scene.SetFocusDirty(true);
  const std::vector<TPosted> posted = Pass(scene);
  EXPECT_EQ(scene.GetFocusControl(), back);
  EXPECT_EQ(Ids(posted), std::vector<std::uint8_t>{kFocusInId});
}

class SceneInputMouse : public SceneInputFocus {};

TEST_F(SceneInputMouse, OnlyTheActiveLayerDispatchesTheMouse) {
  TTestScene scene;
  for (TOrviBase* layer : {scene.Layer, scene.BackLayer}) {
    layer->SetMousePos({30, 40});
    layer->SetRawLeftPress(true);
    layer->SetRawWheelUp(true);
  }
  Pass(scene);
  EXPECT_TRUE(scene.Layer->GetLeftPress());  // the background keeps the press
  EXPECT_TRUE(scene.Layer->GetWheelUp());
  EXPECT_FALSE(scene.Layer->GetMoved());
  EXPECT_FALSE(scene.BackLayer->GetLeftPress());
  EXPECT_FALSE(scene.BackLayer->GetWheelUp());
  EXPECT_TRUE(scene.BackLayer->GetMoved());
  EXPECT_EQ(scene.BackLayer->GetMouseObject(), nullptr);
  Pass(scene);
  EXPECT_FALSE(scene.Layer->GetLeftPress());

  // The back layer's press waited for its layer to be shown.
  scene.SetActiveIndex(1);
  Pass(scene);
  EXPECT_TRUE(scene.BackLayer->GetLeftPress());
  EXPECT_TRUE(scene.BackLayer->GetWheelUp());
  EXPECT_FALSE(scene.BackLayer->GetMoved());
}

TEST_F(SceneInputMouse, TheClickedControlTakesTheKeysOfTheSamePass) {
  TTestScene scene;
  TTestControl* a = AddKeyControl(scene, "a");
  a->SetBounds(0, 0, 100, 100);
  TTestControl* b = AddKeyControl(scene, "b");
  b->SetBounds(200, 0, 100, 100);
  scene.SetFocusControl(a);
  TakeEvents(scene);
  // The window's left button-down over b, and a key in the same frame.
  for (TOrviBase* layer : {scene.Layer, scene.BackLayer}) {
    layer->SetMousePos({250, 50});
    layer->SetLeftHeld(true);
  }
  scene.Layer->SetRawLeftPress(true);
  Press(scene, 65);
  const std::vector<TPosted> posted = Pass(scene);
  EXPECT_EQ(scene.GetFocusControl(), b);
  std::vector<TPosted> keys;
  for (const TPosted& p : posted) {
    if (p.Id == kKeyDownId || p.Id == kKeyRepeatId || p.Id == kKeyUpId) keys.push_back(p);
  }
  ASSERT_EQ(Ids(keys), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId}));
  for (const TPosted& p : keys) EXPECT_EQ(p.Sender, b);
}

class SceneKeysTwoScenes : public SceneInputFocus {};

TEST_F(SceneKeysTwoScenes, ShareNoKeysOrFocus) {
  TTestScene first, second;
  TTestControl* one = AddKeyControl(first, "box");
  TTestControl* two = AddKeyControl(second, "box");
  Press(first, 65);
  second.SetKeyDown(66, true);
  const std::vector<TPosted> firstPosted = Pass(first);
  const std::vector<TPosted> secondPosted = Pass(second);
  EXPECT_EQ(first.GetFocusControl(), one);
  EXPECT_EQ(second.GetFocusControl(), two);
  ASSERT_EQ(Ids(firstPosted), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId}));
  ASSERT_EQ(Ids(secondPosted), (std::vector<std::uint8_t>{kKeyDownId, kKeyRepeatId}));
  EXPECT_EQ(firstPosted[0].Args, std::vector<std::string>{"65"});
  EXPECT_EQ(secondPosted[0].Args, std::vector<std::string>{"66"});
  EXPECT_TRUE(first.IsKeyDown(65) && first.IsKeyClicked(65));
  EXPECT_FALSE(first.IsKeyDown(66));
  EXPECT_TRUE(second.IsKeyDown(66));
  EXPECT_FALSE(second.IsKeyDown(65) || second.IsKeyClicked(65) || second.IsKeyClicked(66));
  first.ClearKeys();
  EXPECT_TRUE(second.IsKeyDown(66));
  second.SetFocusControl(nullptr);
  EXPECT_EQ(first.GetFocusControl(), one);
}

}  // namespace
}  // namespace orvi::test
