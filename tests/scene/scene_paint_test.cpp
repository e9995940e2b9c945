// The scene's paint and present: what the window shows after incremental frames equals a fresh
// full repaint of the same scene, whatever a sequence of changes and flips did; the screen flip's
// start, its wipe and its update rectangle; the surfaces the scene paints into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "host/hostglobals.h"
#include "scene/picturecache_link.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvibase.h"
#include "scene/scene_display.h"
#include "scene/scene_ports.h"
#include "script/params/vartable.h"
#include "support/scene_fixture.h"
#include "support/scene_harness.h"
#include "support/script_writer.h"
#include "support/status_stand_ins.h"

namespace orvi::test {
namespace {

using TBox = TTestBox;

// A transition that shows the new image left of a split line moving across with the position
// (right of it when reversed) and the old image elsewhere; it rewrites the whole target.
class TSplitWipe : public TCustomWipe {
 public:
  using TCustomWipe::TCustomWipe;
  void SetReverse(bool value) override {
    TCustomWipe::SetReverse(value);
    ++ReverseCalls;
  }
  bool Step() override {
    if (!SurfacesAgree()) return false;
    const std::int32_t width = Target->GetWidth();
    const std::int32_t height = Target->GetHeight();
    std::int32_t split = static_cast<std::int32_t>(WipeProgress(width, Position, Duration));
    split = std::clamp(split, 0, width);
    TCustomDIBX& left = Reverse ? *FromSurface : *ToSurface;
    TCustomDIBX& right = Reverse ? *ToSurface : *FromSurface;
    if (Reverse) split = width - split;
    Target->ResetClip();
    Target->Draw(0, 0, left, Rect(0, 0, split, height), false, false, false);
    Target->Draw(split, 0, right, Rect(split, 0, width, height), false, false, false);
    SetUpdateToBounds();
    return Position >= Duration;
  }
  int ReverseCalls = 0;
};

// A transition that draws nothing and reports as changed the rectangles it is given, one per
// step, so the scene's update rectangle can be read against them.
class TScriptedWipe : public TCustomWipe {
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override {
    const TRect r = Steps.empty() ? TRect{} : Steps.front();
    if (!Steps.empty()) Steps.erase(Steps.begin());
    Params[2] = r.Left;
    Params[3] = r.Top;
    Params[4] = r.Right;
    Params[5] = r.Bottom;
    return false;
  }
  static inline std::vector<TRect> Steps;
};

constexpr std::int32_t kSplitKind = 7;
constexpr std::int32_t kScriptedKind = 8;

// Installs the test transitions for the duration of a test and puts the kinds back after.
struct TFakeWipes {
  TFakeWipes() {
    oldSplit = SetWipeFactory(kSplitKind, &MakeWipe<TSplitWipe>);
    oldScripted = SetWipeFactory(kScriptedKind, &MakeWipe<TScriptedWipe>);
  }
  ~TFakeWipes() {
    SetWipeFactory(kSplitKind, oldSplit);
    SetWipeFactory(kScriptedKind, oldScripted);
  }
  TWipeFactory oldSplit = nullptr, oldScripted = nullptr;
};

// The first pixel where the two surfaces differ, as "x,y a b", or "" when they are equal.
std::string FirstDifference(const TCustomDIBX& a, const TCustomDIBX& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
      a.GetBitCount() != b.GetBitCount()) {
    return "sizes differ";
  }
  for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < a.GetWidth(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        std::ostringstream out;
        out << "at (" << x << ", " << y << ") screen " << std::hex << a.GetPixel(x, y)
            << " repaint " << b.GetPixel(x, y);
        return out.str();
      }
    }
  }
  return std::string();
}

// Writes both images into a folder that outlives the test, and names them.
std::string KeepImages(const TCustomDIBX& screen, const TCustomDIBX& repaint,
                       const std::string& stem) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "orvi-scene-paint-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "(no folder for the images)";
  const std::filesystem::path folder = pattern;
  const std::string a = TSceneHarness::WritePpm(screen, (folder / (stem + "-screen.ppm")).string());
  const std::string b =
      TSceneHarness::WritePpm(repaint, (folder / (stem + "-repaint.ppm")).string());
  return a + " and " + b;
}

// The screen the scene should show now, painted from nothing: outside a transition the active
// layer whole; during one the wipe's composition of both layers painted whole.
void FullRepaint(TOrviBaseList& scene, TDIBX& out) {
  TCustomWipe* wipe = scene.GetWipe();
  if (scene.GetTransitionKind() == 0 || wipe == nullptr) {
    TSceneHarness::RepaintWhole(*scene.GetActiveLayer(), out);
    return;
  }
  TDIBX from, to;
  TSceneHarness::RepaintWhole(*scene.GetActiveLayer(), from);
  TSceneHarness::RepaintWhole(*scene.GetBackLayer(), to);
  out.SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
  TSplitWipe compose(&out, &from, &to);
  compose.Duration = wipe->Duration;
  compose.Position = wipe->Position;
  compose.Reverse = wipe->Reverse;
  compose.Step();
}

// One seeded run of random scene changes, a frame after each batch.
class TPaintRun {
 public:
  TPaintRun(std::uint32_t seed, std::int32_t depth) : H(kWidth, kHeight, depth), m_rng(seed) {
    for (int i = 0; i < 2; ++i) H.Scene->GetLayer(i)->SetColor(RandomColour());
  }

  static constexpr std::int32_t kWidth = 120, kHeight = 90;

  // Runs `frames` frames; after each one the screen must equal a full repaint. The failure
  // message, or "" when every frame matched.
  std::string Run(int frames, const std::string& stem) {
    for (int frame = 0; frame < frames; ++frame) {
      const int changes = Pick(0, 4);
      for (int i = 0; i < changes; ++i) Change();
      AdvanceFlip();
      H.Frame(16);
      if (H.Scene->GetWipe() != nullptr) ++FlipFrames;
      PeakBoxes = std::max(PeakBoxes, H.Scene->GetObjectCount());
      TDIBX repaint;
      FullRepaint(*H.Scene, repaint);
      const std::string difference = FirstDifference(H.Screen, repaint);
      if (!difference.empty()) {
        std::ostringstream out;
        out << "frame " << frame << " (last change: " << m_last << "): " << difference
            << "; images: " << KeepImages(H.Screen, repaint, stem);
        return out.str();
      }
    }
    return std::string();
  }

  TSceneHarness H;
  // What the run went through: frames painted during a transition, the most objects at once.
  int FlipFrames = 0;
  std::int32_t PeakBoxes = 0;

 private:
  std::mt19937 m_rng;
  std::vector<TObjectRef<TBox>> m_boxes;
  int m_counter = 0;
  std::string m_last;
  std::int32_t m_flipPosition = 0;

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
  std::int32_t RandomColour() {
    static constexpr std::int32_t kColours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                                0xFF0000, 0x808080, 0x40C0E0, 0x123456};
    return kColours[Pick(0, 7)];
  }

  // A live box, or null when none is left.
  TBox* AnyBox() {
    std::erase_if(m_boxes,
                  [](const TObjectRef<TBox>& box) { return !box || box->GetName().empty(); });
    if (m_boxes.empty()) return nullptr;
    return m_boxes[static_cast<std::size_t>(Pick(0, static_cast<int>(m_boxes.size()) - 1))].Get();
  }
  // A layer or a live box.
  TOrviControl* AnyParent() {
    if (Pick(0, 2) == 0) return H.Scene->GetLayer(Pick(0, 1));
    TBox* box = AnyBox();
    return box != nullptr ? static_cast<TOrviControl*>(box) : H.Scene->GetLayer(Pick(0, 1));
  }

  void Change() {
    TBox* box = AnyBox();
    // Creation is weighted up: releasing a box frees its children with it at the next tick, so
    // without the weight the scene seldom holds a crowd.
    const int roll = Pick(0, 16);
    const int what = box == nullptr || m_boxes.size() < 4 ? 0 : std::max(0, roll - 2);
    switch (what) {
      case 0: {
        if (m_boxes.size() >= 24) return;
        m_last = "create";
        auto* made = NewObject<TBox>(*H.Scene);
        made->SetName("b" + std::to_string(m_counter++));
        made->SetBounds(Pick(-20, kWidth), Pick(-20, kHeight), Pick(0, 60), Pick(0, 45));
        made->SetColor(RandomColour());
        if (Pick(0, 1) == 0) made->SetAlpha(Pick(0, 1) == 0 ? 128 : Pick(1, 254));
        made->SetParent(AnyParent());
        m_boxes.emplace_back(made);
        return;
      }
      case 1:
        m_last = "release";
        box->Release();
        return;
      case 2:
        m_last = "move";
        if (Pick(0, 1) == 0) {
          box->SetLeft(Pick(-30, kWidth));
        } else {
          box->SetTop(Pick(-30, kHeight));
        }
        return;
      case 3:
        m_last = "resize";
        if (Pick(0, 1) == 0) {
          box->SetWidth(Pick(0, 70));
        } else {
          box->SetHeight(Pick(0, 50));
        }
        return;
      case 4:
        m_last = box->GetVisible() ? "hide" : "show";
        box->SetVisible(!box->GetVisible());
        return;
      case 5:
        m_last = "reparent";
        box->SetParent(AnyParent());
        return;
      case 6:
        m_last = "priority";
        box->SetPriority(Pick(-3, 3));
        return;
      case 7:
        m_last = "clip";
        box->SetClipLeft(Pick(-10, 30));
        box->SetClipTop(Pick(-10, 30));
        box->SetClipWidth(Pick(0, 50));
        box->SetClipHeight(Pick(0, 40));
        return;
      case 8:
        m_last = "clip off";
        box->SetClipWidth(0);
        return;
      case 9:
        m_last = "offsets";
        box->SetOffsetX(Pick(-15, 15));
        box->SetOffsetY(Pick(-15, 15));
        return;
      case 10:
        m_last = "alpha";
        box->SetAlpha(Pick(0, 2) == 0 ? 255 : Pick(1, 254));
        return;
      case 11:
        m_last = "colour";
        box->SetColor(RandomColour());
        return;
      case 12:
        m_last = "layer colour";
        H.Scene->GetLayer(Pick(0, 1))->SetColor(RandomColour());
        return;
      case 13:
      case 14:
        StartFlip();
        return;
      default:
        return;
    }
  }

  void StartFlip() {
    TOrviBaseList& scene = *H.Scene;
    if (scene.GetTransitionKind() != 0) return;
    m_last = "flip";
    m_flipPosition = 0;
    scene.StartFlip(scene.GetActiveIndex(), kSplitKind, Pick(0, 1) == 1, Pick(0, 1) == 1, 0,
                    16 * Pick(2, 8));
  }

  // What the flip command does every frame: the position advances until it reaches the
  // duration, then the other layer becomes the active one without a transition.
  void AdvanceFlip() {
    TOrviBaseList& scene = *H.Scene;
    if (scene.GetTransitionKind() == 0) return;
    if (m_flipPosition >= scene.GetWipeDuration()) {
      m_last = "flip end";
      scene.StartFlip(scene.GetActiveIndex() ^ 1, 0, false, true, 0, 0);
      return;
    }
    m_flipPosition += 16;
    scene.SetWipePosition(std::min(m_flipPosition, scene.GetWipeDuration()));
  }
};

class ScenePaintIncremental : public ::testing::TestWithParam<std::tuple<std::int32_t, int>> {};

TEST_P(ScenePaintIncremental, ScreenEqualsAFullRepaintAfterEveryFrame) {
  const auto [depth, seed] = GetParam();
  TFakeWipes wipes;
  TPaintRun run(static_cast<std::uint32_t>(seed) * 7919U + 1U, depth);
  const std::string stem = "d" + std::to_string(depth) + "-s" + std::to_string(seed);
  const std::string failure = run.Run(200, stem);
  EXPECT_EQ(failure, "") << "depth " << depth << ", seed " << seed;
  // A run that never flipped or never held a crowd of boxes would prove little.
  EXPECT_GT(run.FlipFrames, 10);
  EXPECT_GE(run.PeakBoxes, 10);
}

INSTANTIATE_TEST_SUITE_P(ScenePaint, ScenePaintIncremental,
                         ::testing::Combine(::testing::Values(32, 16), ::testing::Range(0, 20)));

// The harness's present copies only what changed: a pixel changed behind the scene's back stays
// off the screen until its area is repainted, so the screen really is built incrementally.
TEST(ScenePaintHarness, PresentCopiesOnlyTheDirtyRectangles) {
  TSceneHarness h(64, 48, 32);
  TOrviBase& layer = *h.Scene->GetActiveLayer();
  layer.SetColor(0x0000FF);
  h.Frame();
  const std::uint32_t red = h.Screen.ColorToPixel(0x0000FF);
  EXPECT_EQ(h.Screen.GetPixel(0, 0), red);  // the first frame paints the whole layer
  EXPECT_EQ(h.Screen.GetPixel(63, 47), red);
  EXPECT_EQ(layer.GetDirtyList().Count(), 0);

  h.Display.BackBuffer.ResetClip();
  h.Display.BackBuffer.Fill(h.Display.BackBuffer.ColorToPixel(0x00FF00));
  auto* box = NewObject<TBox>(*h.Scene);
  box->SetName("box");
  box->SetBounds(10, 10, 4, 4);
  box->SetColor(0xFFFFFF);
  box->SetParent(&layer);
  h.Frame();
  EXPECT_EQ(h.Screen.GetPixel(11, 11), h.Screen.ColorToPixel(0xFFFFFF));
  EXPECT_EQ(h.Screen.GetPixel(40, 40), red);  // not dirty: not copied
}

// Each depth of the headless display gives the back buffer, both layers and the screen that
// depth, and the global scene paints into the display's back buffer.
TEST(ScenePaintHarness, TheDisplayDepthReachesEverySurface) {
  for (const std::int32_t depth : {15, 16, 32}) {
    SCOPED_TRACE(depth);
    TSceneHarness h(32, 24, depth);
    EXPECT_EQ(h.Scene->GetSurface(), &h.Display.BackBuffer);
    EXPECT_EQ(h.Display.BackBuffer.GetBitCount(), depth);
    EXPECT_EQ(h.Screen.GetBitCount(), depth);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(h.Scene->GetLayer(i)->GetLayerSurface()->GetBitCount(), depth);
    }
    h.Scene->GetActiveLayer()->SetColor(0xFFFFFF);
    h.Frame();
    EXPECT_EQ(h.Screen.GetPixel(5, 5), h.Screen.ColorToPixel(0xFFFFFF));
  }
}

// The frame runs in the host's order: clock, input pass, interpreter, tick, counter, paint,
// present. A handler run by the interpreter reads the counter of the frames before, and what it
// changes is on the screen in the same frame.
TEST(ScenePaintHarness, FrameRunsTheHostsOrder) {
  TSceneHarness h(32, 24, 32);
  h.Frames(3, 200);
  EXPECT_EQ(GameClock, 600);
  EXPECT_EQ(FrameElapsed, kMaxFrameElapsed);
  EXPECT_EQ(UpdateCount, 3);
  StopFlag = 1;
  h.Frame(10);
  EXPECT_EQ(GameClock, 610);  // the clock runs on
  EXPECT_EQ(FrameElapsed, 10);
  EXPECT_EQ(UpdateCount, 3);  // a stopped frame ends after the interpreter
}

// A handler is a page the interpreter runs: an event a scene object posts in one frame is
// dispatched by the interpreter step of the next frame, with the real scene root as the global
// scene.
TEST(ScenePaintHarness, HandlersArePagesTheInterpreterRuns) {
  TSceneHarness h(32, 24, 32);
  TScriptWriter main("main.qsb");
  main.Continuing(false).Calc("x = 1");
  h.World.Write(main);
  TScriptWriter handler("h.qsb");
  handler.Calc("r = r + 1").Exit();
  h.World.Write(handler);
  ParamMan->AddNamedVariable(PT_INT, "r").Value->SetInt(0);
  h.World.Calls->StartPage("main.qsb");
  h.Frame();

  auto* box = h.Scene->Add<TBox>("box");
  h.Scene->GetEvents().Post(box, "h.qsb", nullptr, 0);
  h.World.Trace.clear();
  h.Frame();
  EXPECT_EQ(h.World.Int("r"), 1);
  ASSERT_FALSE(h.World.Trace.empty());
  EXPECT_EQ(h.World.Trace[0], "<Event>h.qsb(1)");
  EXPECT_EQ(h.Scene->GetEvents().Count(), 0);
}

// The window's mouse handlers: a press holds its button on both layers and presses it on the
// active one only; a release lets both buttons go on both; a wheel notch reaches the active one.
TEST(ScenePaintHarness, InputIsInjectedAsTheWindowGivesIt) {
  TSceneHarness h(32, 24, 32);
  h.Scene->SetActiveIndex(1);
  TOrviBase& active = *h.Scene->GetLayer(1);
  TOrviBase& back = *h.Scene->GetLayer(0);
  h.MoveMouse(7, 9);
  EXPECT_EQ(active.GetMousePos(), PointXY(7, 9));
  EXPECT_EQ(back.GetMousePos(), PointXY(7, 9));
  struct Case {
    TMouseButton button;
    bool left, right;
  };
  const Case cases[] = {{TMouseButton::Left, true, false},
                        {TMouseButton::Right, false, true},
                        {TMouseButton::Middle, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    h.PressMouse(c.button);
    for (TOrviBase* layer : {&active, &back}) {
      EXPECT_EQ(layer->IsLeftPushed(), c.left);
      EXPECT_EQ(layer->IsRightPushed(), c.right);
    }
    active.DispatchMouse();
    back.DispatchMouse();
    EXPECT_EQ(active.GetLeftPress(), c.left);
    EXPECT_EQ(active.GetRightPress(), c.right);
    EXPECT_FALSE(back.GetLeftPress());
    EXPECT_FALSE(back.GetRightPress());
    h.ReleaseMouse();
    for (TOrviBase* layer : {&active, &back}) {
      EXPECT_FALSE(layer->IsLeftPushed());
      EXPECT_FALSE(layer->IsRightPushed());
    }
  }
  h.Wheel(true);
  h.Wheel(false);
  active.DispatchMouse();
  EXPECT_TRUE(active.GetWheelDown());
  EXPECT_TRUE(active.GetWheelUp());
}

// The flip tests run on a scene with the test transitions installed.
struct SceneFlip : ::testing::Test {
  TFakeWipes Wipes;
  TTestScene Scene{64, 48};
};

TEST_F(SceneFlip, KindZeroWithoutRestartChangesOnlyIndexKindAndPosition) {
  auto* focus = Scene.Add("focus");
  Scene.SetFocusControl(focus);
  auto* wipe = static_cast<TSplitWipe*>(Scene.StartFlip(0, kSplitKind, false, false, 10, 100));
  ASSERT_NE(wipe, nullptr);
  for (int i = 0; i < 2; ++i) Scene.GetLayer(i)->GetDirtyList().Clear();
  Scene.SetFocusDirty(false);

  EXPECT_EQ(Scene.StartFlip(1, 0, true, false, 40, 7), nullptr);
  EXPECT_EQ(Scene.GetActiveIndex(), 1);
  EXPECT_EQ(Scene.GetTransitionKind(), 0);
  EXPECT_EQ(Scene.GetWipe(), wipe);  // kept, with only its position changed
  EXPECT_EQ(wipe->Position, 40);
  EXPECT_EQ(wipe->Duration, 100);
  EXPECT_FALSE(wipe->Reverse);
  EXPECT_EQ(wipe->ReverseCalls, 1);
  EXPECT_EQ(Scene.GetLayer(0)->GetDirtyList().Count(), 0);
  EXPECT_EQ(Scene.GetLayer(1)->GetDirtyList().Count(), 0);
  EXPECT_EQ(Scene.GetFocusControl(), focus);  // focus untouched although not on layer 1
  EXPECT_FALSE(Scene.GetFocusDirty());

  // Without a wipe, kind 0 changes the index and the kind alone.
  Scene.StartFlip(0, 0, false, true, 0, 0);
  EXPECT_EQ(Scene.GetWipe(), nullptr);
  Scene.StartFlip(1, 0, false, false, 99, 99);
  EXPECT_EQ(Scene.GetWipe(), nullptr);
  EXPECT_EQ(Scene.GetActiveIndex(), 1);
}

TEST_F(SceneFlip, TheWipeGetsItsSurfacesDurationReverseAndPosition) {
  Scene.SetActiveIndex(1);
  auto* wipe = static_cast<TSplitWipe*>(Scene.StartFlip(1, kSplitKind, true, false, 25, 300));
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(Scene.GetWipe(), wipe);
  EXPECT_EQ(Scene.GetTransitionKind(), kSplitKind);
  EXPECT_EQ(wipe->Duration, 300);
  EXPECT_TRUE(wipe->Reverse);
  EXPECT_EQ(wipe->ReverseCalls, 1);
  EXPECT_EQ(wipe->Position, 25);
  EXPECT_EQ(Scene.GetWipeDuration(), 300);
  // From the layer being left (the active one) to the other, into the scene's surface.
  EXPECT_EQ(wipe->Target, Scene.GetSurface());
  EXPECT_EQ(wipe->FromSurface, Scene.GetLayer(1)->GetLayerSurface());
  EXPECT_EQ(wipe->ToSurface, Scene.GetLayer(0)->GetLayerSurface());
  // Both layers repaint whole.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(DirtyRects(*Scene.GetLayer(i)), std::vector<TRect>{Rect(0, 0, 64, 48)});
  }

  Scene.SetWipePosition(120);
  EXPECT_EQ(wipe->Position, 120);
  // A second start while the wipe runs keeps it and only moves it.
  EXPECT_EQ(Scene.StartFlip(1, kSplitKind, false, false, 130, 5), nullptr);
  EXPECT_EQ(Scene.GetWipe(), wipe);
  EXPECT_EQ(wipe->Position, 130);
  EXPECT_EQ(wipe->Duration, 300);
  // A restart makes a new one.
  TCustomWipe* again = Scene.StartFlip(1, kSplitKind, false, true, 0, 50);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Scene.GetWipeDuration(), 50);

  // The ending flip frees it; without a wipe the duration is 0 and a position goes nowhere.
  Scene.StartFlip(0, 0, false, true, 0, 0);
  EXPECT_EQ(Scene.GetWipe(), nullptr);
  EXPECT_EQ(Scene.GetWipeDuration(), 0);
  Scene.SetWipePosition(10);
  EXPECT_EQ(Scene.GetActiveIndex(), 0);
}

TEST_F(SceneFlip, AKindWithoutAClassMakesNoWipe) {
  for (const std::int32_t kind : {39, 200}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Scene.StartFlip(0, kind, false, true, 0, 100), nullptr);
    EXPECT_EQ(Scene.GetWipe(), nullptr);
    EXPECT_EQ(Scene.GetTransitionKind(), kind);  // a flip without a transition
    EXPECT_EQ(Scene.GetWipeDuration(), 0);
    EXPECT_EQ(Scene.GetLayer(0)->GetSurface(), Scene.GetLayer(0)->GetLayerSurface());
  }
  // The kind is a byte: 256 + 7 is kind 7.
  EXPECT_NE(Scene.StartFlip(0, 256 + kSplitKind, false, true, 0, 100), nullptr);
  EXPECT_EQ(Scene.GetTransitionKind(), kSplitKind);
  EXPECT_EQ(Scene.StartFlip(0, 256, false, true, 0, 0), nullptr);
  EXPECT_EQ(Scene.GetTransitionKind(), 0);
}

TEST_F(SceneFlip, AFocusOffTheNewActiveLayerIsClearedAndMarkedDirty) {
  auto* front = Scene.Add("front", Scene.GetLayer(0));
  auto* back = Scene.Add("back", Scene.GetLayer(1));
  struct Case {
    const char* what;
    TOrviControl* focus;
    std::int32_t layer;
    bool cleared;
  };
  const Case cases[] = {
      {"focus on the layer being left", front, 1, true},
      {"focus on the new active layer", back, 1, false},
      {"focus on the same layer", front, 0, false},
      {"no focus", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene.StartFlip(0, 0, false, true, 0, 0);
    Scene.SetFocusControl(c.focus);
    Scene.SetFocusDirty(false);
    Scene.StartFlip(c.layer, kSplitKind, false, true, 0, 100);
    EXPECT_EQ(Scene.GetFocusControl(), c.cleared ? nullptr : c.focus);
    EXPECT_EQ(Scene.GetFocusDirty(), c.cleared);
  }
  // The focus rule is part of a (re)start only.
  Scene.StartFlip(0, 0, false, true, 0, 0);
  Scene.SetFocusControl(front);
  Scene.SetFocusDirty(false);
  Scene.StartFlip(1, 0, false, false, 0, 0);
  EXPECT_EQ(Scene.GetFocusControl(), front);
  EXPECT_FALSE(Scene.GetFocusDirty());
}

TEST_F(SceneFlip, DuringAFlipBothLayersPaintIntoTheirOwnSurfaces) {
  auto* front = Scene.Add<TBox>("front", Scene.GetLayer(0));
  front->SetBounds(0, 0, 10, 10);
  front->SetColor(0xFFFFFF);
  auto* back = Scene.Add<TBox>("back", Scene.GetLayer(1));
  back->SetBounds(0, 0, 10, 10);
  back->SetColor(0x00FF00);
  TCustomDIBX& buffer = *Scene.GetSurface();
  buffer.ResetClip();
  buffer.Fill(buffer.ColorToPixel(0x0000FF));

  TCustomWipe* wipe = Scene.StartFlip(0, kSplitKind, false, false, 0, 100);
  ASSERT_NE(wipe, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Scene.GetLayer(i)->GetSurface(), Scene.GetLayer(i)->GetLayerSurface());
  }
  // Position 0: the whole target is the old image, composed from the layers' own surfaces.
  Scene.Draw();
  TCustomDIBX& own0 = *Scene.GetLayer(0)->GetLayerSurface();
  TCustomDIBX& own1 = *Scene.GetLayer(1)->GetLayerSurface();
  EXPECT_EQ(own0.GetPixel(5, 5), own0.ColorToPixel(0xFFFFFF));
  EXPECT_EQ(own1.GetPixel(5, 5), own1.ColorToPixel(0x00FF00));
  EXPECT_EQ(buffer.GetPixel(5, 5), buffer.ColorToPixel(0xFFFFFF));
  EXPECT_EQ(Scene.GetUpdateRect(), Rect(0, 0, 64, 48));
  // Position = duration: the new image.
  Scene.SetWipePosition(100);
  Scene.Draw();
  EXPECT_EQ(buffer.GetPixel(5, 5), buffer.ColorToPixel(0x00FF00));

  // After the ending flip the new active layer paints into the scene's surface again.
  Scene.StartFlip(1, 0, false, true, 0, 0);
  EXPECT_EQ(Scene.GetLayer(1)->GetSurface(), &buffer);
  EXPECT_EQ(Scene.GetLayer(0)->GetSurface(), &own0);
  Scene.Draw();
  EXPECT_EQ(Scene.GetUpdateRect(), TRect{});  // outside a transition nothing is set
}

// The update rectangle is the union of what the wipe reported before its step and after it, so
// the present copies what this step changed as well as what the last one did.
TEST_F(SceneFlip, TheUpdateRectangleCoversTheAreaBeforeAndAfterTheStep) {
  ASSERT_NE(Scene.StartFlip(0, kScriptedKind, false, true, 0, 100), nullptr);
  struct Case {
    const char* what;
    TRect step;
    TRect update;
  };
  const Case cases[] = {
      {"first step: nothing before", Rect(10, 10, 20, 20), Rect(10, 10, 20, 20)},
      {"apart: the box round both", Rect(40, 30, 50, 40), Rect(10, 10, 50, 40)},
      {"inside the last", Rect(42, 32, 44, 34), Rect(40, 30, 50, 40)},
      {"an empty step keeps the last", TRect{}, Rect(42, 32, 44, 34)},
      {"nothing before or after", TRect{}, TRect{}},
  };
  for (const Case& c : cases) TScriptedWipe::Steps.push_back(c.step);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene.Draw();
    EXPECT_EQ(Scene.GetUpdateRect(), c.update);
  }
  // Outside a transition the paint empties it.
  Scene.StartFlip(0, 0, false, true, 0, 0);
  TScriptedWipe::Steps.clear();
  Scene.Draw();
  EXPECT_EQ(Scene.GetUpdateRect(), TRect{});
}

// A scene's surfaces: the global scene paints into the display's back buffer when the display
// answers one, any other scene (and the global one without a display) into its own.
TEST(SceneSurface, TheGlobalSceneUsesTheDisplaysBackBuffer) {
  THeadlessDisplay display(32);
  display.BackBuffer.SetSize(16, 16, 32);
  TTestScene global(16, 16);
  TTestScene cinema(16, 16);
  TCustomDIBX* own = global.GetSurface();
  ASSERT_NE(own, nullptr);
  SceneDisplay = &display;
  Bases = &global;
  EXPECT_EQ(global.GetSurface(), &display.BackBuffer);
  EXPECT_NE(cinema.GetSurface(), &display.BackBuffer);
  EXPECT_EQ(global.GetActiveLayer()->GetSurface(), &display.BackBuffer);

  // A display with no back buffer yet leaves the scene its own.
  struct TNoBuffer : TSceneDisplay {
    TCustomDIBX* GetBackBuffer() override { return nullptr; }
    std::int32_t GetDepth() const override { return 32; }
  } none;
  SceneDisplay = &none;
  EXPECT_EQ(global.GetSurface(), own);
  SceneDisplay = nullptr;
  EXPECT_EQ(global.GetSurface(), own);
  Bases = nullptr;
}

TEST(SceneSurface, ReleaseAndRestoreReachEverySurface) {
  struct TCounting : TTestControl {
    void ReleaseSurfaces() override { ++Released; }
    void RestoreSurfaces() override { ++Restored; }
    int Released = 0, Restored = 0;
  };
  TFakeWipes wipes;
  TMemoryPictureCache cache;
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global);
    TTestScene scene(40, 30);
    if (global) Bases = &scene;
    auto* a = scene.Add<TCounting>("a");
    auto* b = scene.Add<TCounting>("b", a);
    scene.StartFlip(0, kSplitKind, false, true, 0, 10);
    const int releases = cache.Releases, restores = cache.Restores;

    scene.ReleaseSurfaces();
    EXPECT_EQ(a->Released, 1);
    EXPECT_EQ(b->Released, 1);
    EXPECT_EQ(cache.Releases, releases + 1);
    EXPECT_EQ(scene.GetWipe(), nullptr);  // the wipe is freed with the surfaces

    for (int i = 0; i < 2; ++i) scene.GetLayer(i)->GetDirtyList().Clear();
    scene.GetSurface()->SetSize(0, 0, 32);
    scene.RestoreSurfaces();
    EXPECT_EQ(a->Restored, 1);
    EXPECT_EQ(b->Restored, 1);
    EXPECT_EQ(scene.GetSurface()->GetWidth(), 40);  // the back buffer is made again
    EXPECT_EQ(scene.GetSurface()->GetHeight(), 30);
    // Only the global scene restores the cache and repaints its layers whole.
    EXPECT_EQ(cache.Restores, restores + (global ? 1 : 0));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(DirtyRects(*scene.GetLayer(i)),
                global ? std::vector<TRect>{Rect(0, 0, 40, 30)} : std::vector<TRect>{});
    }
    Bases = nullptr;
  }
}

TEST(SceneSurface, ADitherChangeReloadsAndRepaintsBothLayers) {
  TTestScene scene(40, 30);
  for (int i = 0; i < 2; ++i) scene.GetLayer(i)->GetDirtyList().Clear();
  EXPECT_FALSE(scene.GetCGDither());
  scene.SetCGDither(true);  // no cache: nothing to change
  EXPECT_FALSE(scene.GetCGDither());
  EXPECT_EQ(scene.GetLayer(0)->GetDirtyList().Count(), 0);

  TMemoryPictureCache cache;
  scene.SetCGDither(false);  // unchanged
  EXPECT_EQ(cache.Reloads, 0);
  EXPECT_EQ(scene.GetLayer(0)->GetDirtyList().Count(), 0);
  scene.SetCGDither(true);
  EXPECT_TRUE(scene.GetCGDither());
  EXPECT_EQ(cache.Reloads, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(DirtyRects(*scene.GetLayer(i)), std::vector<TRect>{Rect(0, 0, 40, 30)});
  }
}

TEST(SceneSurface, SoundOnIsPassedOnWhenItChanges) {
  struct TSink : TSoundOnSink {
    void SetSoundOn(bool on) override { Seen.push_back(on); }
    std::vector<bool> Seen;
  } sink;
  SoundOnSink = &sink;
  TTestScene scene(8, 8);
  EXPECT_TRUE(scene.GetSoundOn());
  scene.SetSoundOn(true);
  scene.SetSoundOn(false);
  scene.SetSoundOn(false);
  scene.SetSoundOn(true);
  EXPECT_EQ(sink.Seen, (std::vector<bool>{false, true}));
  SoundOnSink = nullptr;
  scene.SetSoundOn(false);  // without a sink it is only stored
  EXPECT_FALSE(scene.GetSoundOn());
}

}  // namespace
}  // namespace orvi::test
