// Flip, MovieStop and MediaPlay over a real scene root installed as Bases (the scene suites' test
// kinds, 64 x 48): the flip's phases against the game clock, the objects it carries and the
// snapshot, the old layer's clearing and its abort, the transition's set-up through a recording
// transition kind installed in the kind table, and the painted result; the stop of a recording
// media kind at once or fading, the wait for its end, and the runtime states of both commands.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "graphics/dibx.h"
#include "graphics/graphics_settings.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "host/hostglobals.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/scene_display.h"
#include "script/pages/command_classes.h"
#include "script/params/vartable.h"
#include "support/scene_fixture.h"
#include "support/scene_harness.h"
#include "support/script_world.h"

namespace orvi::test {
namespace {

using Log = std::vector<std::string>;

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;
constexpr const char kSnapshot[] = "\x01\x01";

// A transition that logs what its driver sets up, in order, and draws nothing.
class TRecordingWipe : public TCustomWipe {
 public:
  using TCustomWipe::TCustomWipe;
  void SetParam(std::int32_t index, std::int32_t value) override {
    Calls.push_back("param " + std::to_string(index) + " " + std::to_string(value));
    TCustomWipe::SetParam(index, value);
  }
  void SetFileName(const std::string& name) override {
    Calls.push_back("file " + name);
    TCustomWipe::SetFileName(name);
  }
  void Prepare() override {
    Calls.push_back(std::string("prepare diff ") + (DiffOnly ? "1" : "0") + " reverse " +
                    (Reverse ? "1" : "0") + " duration " + std::to_string(Duration));
  }
  static inline Log Calls;
};

constexpr std::int32_t kRecordingKind = 5;

// A sound or video as MovieStop and MediaPlay see it: a play mode, a source, and what was set.
class TMediaObject : public TTestControl {
 public:
  std::int32_t GetPlayMode() const override { return Mode; }
  void SetPlayMode(std::int32_t mode) override {
    Mode = mode;
    Calls.push_back("mode " + std::to_string(mode));
  }
  std::string GetSource() const override { return Source; }
  void SetDelay(std::int32_t value) override { Calls.push_back("delay " + std::to_string(value)); }
  void Play() override { Calls.push_back("play"); }

  std::int32_t Mode = QP_PLAY;
  std::string Source;
  // Of every media object, so that it can be read after the object is freed.
  static inline Log Calls;
};

// A box of one colour over the whole scene.
TTestBox* FullBox(TTestScene& scene, const std::string& name, TOrviControl* layer,
                  std::int32_t color) {
  auto* box = scene.Add<TTestBox>(name, layer);
  box->SetBounds(0, 0, kWidth, kHeight);
  box->SetColor(color);
  return box;
}

class FlipWorld : public testing::Test {
 public:
  void SetUp() override {
    m_oldWipe = SetWipeFactory(kRecordingKind, &MakeWipe<TRecordingWipe>);
    TRecordingWipe::Calls.clear();
    World = std::make_unique<TScriptWorld>(false);
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    for (const char* name : {"done", "n"}) ParamMan->AddNamedVariable(PT_INT, name);
  }
  void TearDown() override {
    World->Calls.reset();
    Bases = nullptr;
    Scene.reset();
    World.reset();
    SetWipeFactory(kRecordingKind, m_oldWipe);
  }

  // One frame as the host runs it: the clock (wrapping past the int32 limit, as the host's
  // does), the interpreter, the scene tick with its deferred deletes, the paint.
  void Frame() {
    GameClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClock) + 16u);
    FrameElapsed = 16;
    ++UpdateCount;
    World->Calls->Run();
    Scene->Tick();
    Scene->Draw();
  }
  // The frame, counted from 1 (the frame of the entry), in which done became 1; 0 when it did not
  // within `limit` frames.
  int EndingFrame(int limit) {
    for (int f = 1; f <= limit; ++f) {
      Frame();
      if (World->Int("done") == 1) return f;
    }
    return 0;
  }

  // A page of one command between n = 1 and done = 1; a page run again later in the same test is
  // a page of another name.
  void RunPage(std::uint8_t opcode, std::vector<TPageField> fields) {
    const std::string name = "p" + std::to_string(m_runs++) + ".qsb";
    TScriptWriter page(name);
    page.Calc("n = 1").Raw(opcode, std::move(fields)).Calc("done = 1");
    World->Write(page);
    World->Calls->StartPage(name);
    ParamMan->FindVariableItem("done")->Value->SetInt(0);
  }

  struct TFlipFields {
    std::string kind = "0", duration = "100", reverse = "FALSE", carry = "";
    std::vector<std::string> lists;
    std::string clear = "FALSE", param0 = "", param1 = "", rule = "", holds = "FALSE", diff = "";
  };
  void RunFlip(const TFlipFields& f) {
    RunPage(13, {ExprField(f.kind), ExprField(f.duration), ExprField(f.reverse), ExprField(f.carry),
                 ListField(f.lists), ExprField(f.clear), ExprField(f.param0), ExprField(f.param1),
                 ExprField(f.rule), ExprField(f.holds), ExprField(f.diff)});
  }
  void RunMovieStop(const std::string& name, const std::string& fade, const std::string& wait,
                    const std::string& holds = "FALSE") {
    RunPage(21, {ExprField(name), ExprField(fade), ExprField(wait), ExprField(holds)});
  }
  // The command of the current page (index 1, after n = 1).
  template <class T>
  T& Command() {
    return dynamic_cast<T&>(*World->Calls->CurrentPage()->Commands.GetCommand(1));
  }

  // The registered picture object that is the snapshot, or null.
  TOrviObject* Snapshot() const { return Scene->FirstOfName(kSnapshot); }

  TMediaObject* Media(const std::string& name, std::int32_t mode, const std::string& source) {
    auto* media = Scene->Add<TMediaObject>(name);
    media->Mode = mode;
    media->Source = source;
    return media;
  }

  std::unique_ptr<TScriptWorld> World;
  std::unique_ptr<TTestScene> Scene;

 private:
  TWipeFactory m_oldWipe = nullptr;
  int m_runs = 0;
};

using FlipCommand = FlipWorld;
using MovieStopCommand = FlipWorld;
using MediaPlayCommand = FlipWorld;

TEST_F(FlipCommand, TheThreeCommandsHaveTheirBehaviour) {
  TPage page;
  for (const std::uint8_t opcode : {13, 21, 55}) {
    SCOPED_TRACE(static_cast<int>(opcode));
    EXPECT_TRUE(CreateCommand(page.Commands, opcode)->HasBehaviour());
  }
}

// Without a transition the flip still takes its phases: the entry frame, the frame that reads
// the clock, and the swap in the frame after.
TEST_F(FlipCommand, AKindWithoutATransitionSwapsInTheSecondFrameAfterItsEntry) {
  for (const std::string kind : {"0", "39", "255", "256 + 39", "\"abc\"", ""}) {
    SCOPED_TRACE(kind);
    Scene->StartFlip(0, 0, false, true, 0, 0);
    TRecordingWipe::Calls.clear();
    TFlipFields f;
    f.kind = kind;
    RunFlip(f);
    Frame();
    EXPECT_EQ(Scene->GetActiveIndex(), 0);
    EXPECT_EQ(Scene->GetWipe(), nullptr);
    EXPECT_EQ(Command<TComFlip>().GetPhase(), TComFlip::kPhaseTiming);
    Frame();
    EXPECT_EQ(Scene->GetActiveIndex(), 0);
    EXPECT_EQ(World->Int("done"), 0);
    Frame();
    EXPECT_EQ(Scene->GetActiveIndex(), 1);
    EXPECT_EQ(World->Int("done"), 1);
    EXPECT_TRUE(TRecordingWipe::Calls.empty());
    EXPECT_EQ(StopFlag, 0);
  }
  // The kind is its low byte: 256 + 5 is the recording kind.
  Scene->StartFlip(0, 0, false, true, 0, 0);
  TFlipFields f;
  f.kind = "256 + 5";
  RunFlip(f);
  Frame();
  EXPECT_NE(dynamic_cast<TRecordingWipe*>(Scene->GetWipe()), nullptr);
  while (World->Int("done") == 0) Frame();

  // A kind whose class makes no transition (its family not built) flips as kind 0 does.
  const TWipeFactory old = SetWipeFactory(kRecordingKind, nullptr);
  f.kind = "5";
  RunFlip(f);
  EXPECT_EQ(EndingFrame(5), 3);
  EXPECT_EQ(Scene->GetActiveIndex(), 0);  // swapped back from the flip before
  SetWipeFactory(kRecordingKind, old);
}

TEST_F(FlipCommand, ACarryWithoutDurationMovesTheObjectsAndSwapsAtOnce) {
  for (const std::string duration : {"0", "-5", ""}) {
    SCOPED_TRACE(duration);
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    auto* kept = Scene->Add("kept");
    auto* carried = Scene->Add("carried");
    TFlipFields f;
    f.kind = "5";
    f.duration = duration;
    f.carry = "1";
    f.lists = {"\"carried\""};
    RunFlip(f);
    EXPECT_EQ(EndingFrame(1), 1);
    EXPECT_EQ(Scene->GetActiveIndex(), 1);
    EXPECT_EQ(carried->GetParent(), Scene->GetLayer(1));
    EXPECT_EQ(kept->GetParent(), Scene->GetLayer(0));
    EXPECT_EQ(Snapshot(), nullptr);
    EXPECT_TRUE(TRecordingWipe::Calls.empty());
    EXPECT_FALSE(Command<TComFlip>().AllowsEvents());
  }
}

// Mode 0 carries every object but the listed ones, mode 1 only the listed ones, any other mode
// none; a list is split into lines, a list expression without a result lists nothing, and the
// snapshot is never carried, listed or not.
TEST_F(FlipCommand, TheNameTestSelectsByModeAndLines) {
  ParamMan->AddNamedVariable(PT_STR, "names");
  ParamMan->FindVariableItem("names")->Value->SetStr("b\r\nc\n");
  struct Case {
    const char* what;
    std::string mode;
    std::vector<std::string> lists;
    std::string carried;  // the carried objects among a, b, c, "a b"
  };
  const Case cases[] = {
      {"mode 0, one listed", "0", {"\"a\""}, "bc+"},
      {"mode 1, one listed", "1", {"\"a\""}, "a"},
      {"mode 2, one listed", "2", {"\"a\""}, ""},
      {"mode 0, none listed", "0", {}, "abc+"},
      {"mode 1, none listed", "1", {}, ""},
      {"mode 0, a multi-line list", "0", {"names"}, "a+"},
      {"mode 1, a multi-line list", "1", {"names"}, "bc"},
      {"mode 1, two lists", "1", {"\"a\"", "\"c\""}, "ac"},
      {"mode 1, a list without a result", "1", {"n = 5", "\"b\""}, "b"},
      {"mode 1, a longer name listed", "1", {"\"a b c\""}, ""},
      {"mode 1, a line with a space", "1", {"\"a b\""}, "+"},
      {"mode 1, the snapshot listed", "1", {"Chr(1) + Chr(1)", "\"a\""}, "a"},
      {"mode 257 is mode 1", "257", {"\"a\""}, "a"},
      {"mode 2, all listed", "2", {"\"a\"", "names"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    std::vector<std::pair<char, TOrviControl*>> objects;
    for (const char* name : {"a", "b", "c", "a b"}) {
      objects.emplace_back(name[1] == 0 ? name[0] : '+', Scene->Add(name));
    }
    TFlipFields f;
    f.kind = "5";
    f.duration = "100";
    f.carry = c.mode;
    f.lists = c.lists;
    RunFlip(f);
    Frame();
    std::string carried;
    for (const auto& [letter, object] : objects) {
      if (object->GetParent() == Scene->GetLayer(1)) carried += letter;
    }
    EXPECT_EQ(carried, c.carried);
    const TOrviObject* snapshot = Snapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetParent(), Scene->GetLayer(0));
  }
}

// The snapshot is the scene's size at the display's depth and holds what the active layer
// showed, with the carried objects in it; it ignores the mouse and has no transparent colour.
TEST_F(FlipCommand, TheSnapshotCopiesTheActiveLayer) {
  for (const std::int32_t depth : {0, 16, 32}) {
    SCOPED_TRACE(depth);
    std::unique_ptr<THeadlessDisplay> display;
    if (depth != 0) {
      display = std::make_unique<THeadlessDisplay>(depth);
      display->BackBuffer.SetSize(kWidth, kHeight, depth);
      SceneDisplay = display.get();
    }
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    auto* box = Scene->Add<TTestBox>("box");
    box->SetBounds(4, 4, 10, 10);
    box->SetColor(0x0000FF);
    TFlipFields f;
    f.kind = "5";
    f.carry = "0";
    RunFlip(f);
    Frame();
    EXPECT_EQ(box->GetParent(), Scene->GetLayer(1));
    auto* snapshot = dynamic_cast<TOrviCustomImage*>(Snapshot());
    ASSERT_NE(snapshot, nullptr);
    const TCustomDIBX& surface = snapshot->OwnSurface();
    EXPECT_EQ(surface.GetBitCount(), depth == 0 ? 32 : depth);
    EXPECT_EQ(surface.GetWidth(), kWidth);
    EXPECT_EQ(surface.GetHeight(), kHeight);
    EXPECT_EQ(surface.TransColor, -1);
    EXPECT_EQ(snapshot->GetWidth(), kWidth);
    EXPECT_EQ(snapshot->GetHeight(), kHeight);
    EXPECT_EQ(snapshot->GetIgnoreMouse(), 1);
    EXPECT_EQ(surface.GetPixel(6, 6), surface.ColorToPixel(0x0000FF));
    EXPECT_EQ(surface.GetPixel(20, 20), surface.ColorToPixel(0));
    // While the transition runs the old layer still shows the carried box, through the snapshot.
    Frame();
    TCustomDIBX& old = *Scene->GetLayer(0)->GetLayerSurface();
    EXPECT_EQ(old.GetPixel(6, 6), old.ColorToPixel(0x0000FF));
    EXPECT_EQ(old.GetPixel(20, 20), old.ColorToPixel(0));
    SceneDisplay = nullptr;
    Bases = nullptr;
    Scene.reset();
  }
  Scene = std::make_unique<TTestScene>(kWidth, kHeight);
  Bases = Scene.get();
}

// With the GPU back end both layers are repainted whole into their own surfaces once the objects
// are carried, before any paint of the scene: the old one with the snapshot, the new one with the
// carried object. The system-memory path leaves the old layer's own surface to the next paint.
TEST_F(FlipCommand, WithTheGpuBackEndBothLayersAreRepaintedAfterTheCarry) {
  for (const bool gpu : {false, true}) {
    SCOPED_TRACE(gpu);
    GraphicsSettings.UseD3D = gpu;
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    auto* box = Scene->Add<TTestBox>("box");
    box->SetBounds(4, 4, 10, 10);
    box->SetColor(0x0000FF);
    TFlipFields f;
    f.kind = "5";
    f.carry = "0";
    RunFlip(f);
    World->Calls->Run();  // the entry alone, without the scene's paint of the frame
    GraphicsSettings.UseD3D = false;
    ASSERT_EQ(box->GetParent(), Scene->GetLayer(1));
    const auto rgb = [](const TCustomDIBX& s, std::int32_t x, std::int32_t y) {
      return s.GetPixel(x, y) & 0xFFFFFF;
    };
    TCustomDIBX& old = *Scene->GetLayer(0)->GetLayerSurface();
    TCustomDIBX& shown = *Scene->GetLayer(1)->GetLayerSurface();
    EXPECT_EQ(rgb(shown, 6, 6), shown.ColorToPixel(0x0000FF) & 0xFFFFFF);
    EXPECT_EQ(rgb(old, 6, 6) == (old.ColorToPixel(0x0000FF) & 0xFFFFFF), gpu);
  }
}

// At the end the old layer's children are released but cabinets; an abort releases cabinets too.
// The snapshot is gone after the finish either way.
TEST_F(FlipCommand, ClearingTheOldLayerKeepsCabinetsUnlessAborted) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    Scene = std::make_unique<TTestScene>(kWidth, kHeight);
    Bases = Scene.get();
    TObjectRef<TOrviObject> box = Scene->Add("box");
    auto* cabinet = Scene->Add("cabinet");
    cabinet->TypeId = kTestCabinetType;
    TObjectRef<TOrviObject> cabinetRef = cabinet;
    TObjectRef<TOrviObject> inside = Scene->Add("inside", cabinet);
    TObjectRef<TOrviObject> shown = Scene->Add("shown", Scene->GetLayer(1));
    TFlipFields f;
    f.kind = "5";
    f.duration = "1000";
    f.carry = "2";  // a snapshot, nothing carried
    f.clear = "TRUE";
    RunFlip(f);
    Frame();
    Frame();
    ASSERT_NE(Snapshot(), nullptr);
    ASSERT_NE(Scene->GetWipe(), nullptr);
    if (abort) {
      Command<TComFlip>().Abort();
      EXPECT_EQ(World->Calls->Pc, 1);  // the abort does not move on
    } else {
      ParamMan->FindVariableItem("done")->Value->SetInt(0);
      EXPECT_NE(EndingFrame(100), 0);
    }
    Scene->Tick();
    EXPECT_EQ(Scene->GetActiveIndex(), 1);
    EXPECT_EQ(Scene->GetWipe(), nullptr);
    EXPECT_EQ(Snapshot(), nullptr);
    EXPECT_EQ(box.Get(), nullptr);
    EXPECT_EQ(cabinetRef.Get() == nullptr, abort);
    EXPECT_EQ(inside.Get() == nullptr, abort);
    EXPECT_NE(shown.Get(), nullptr);  // the new active layer is left alone
  }
}

// A handler's whole reset aborts the flip it interrupted: the layers swap and the old layer is
// cleared, its cabinet with it.
TEST_F(FlipCommand, AWholeResetFromAHandlerAbortsTheFlip) {
  TObjectRef<TOrviObject> box = Scene->Add("box");
  auto* cabinet = Scene->Add("cabinet");
  cabinet->TypeId = kTestCabinetType;
  TObjectRef<TOrviObject> cabinetRef = cabinet;
  TScriptWriter main("m.qsb");
  main.Raw(13, {ExprField("5"), ExprField("1000"), ExprField("FALSE"), ExprField(""), ListField({}),
                ExprField("TRUE"), ExprField(""), ExprField(""), ExprField(""), ExprField("FALSE"),
                ExprField("")})
      .Calc("done = 1");
  World->Write(main);
  TScriptWriter handler("h.qsb");
  handler.PCReset("r.qsb", 0, true);
  World->Write(handler);
  TScriptWriter reset("r.qsb");
  reset.Calc("n = 7");
  World->Write(reset);
  World->Calls->StartPage("m.qsb");
  Frame();
  Frame();
  ASSERT_NE(Scene->GetWipe(), nullptr);
  Scene->GetEvents().Post(nullptr, "h.qsb", nullptr, 0);
  for (int f = 0; f < 3; ++f) Frame();
  EXPECT_EQ(World->Int("n"), 7);
  EXPECT_EQ(World->Int("done"), 0);
  EXPECT_EQ(Scene->GetWipe(), nullptr);
  EXPECT_EQ(Scene->GetActiveIndex(), 1);
  EXPECT_EQ(box.Get(), nullptr);
  EXPECT_EQ(cabinetRef.Get(), nullptr);
}

TEST_F(FlipCommand, WithoutClearingTheOldLayerKeepsItsObjects) {
  TObjectRef<TOrviObject> box = Scene->Add("box");
  RunFlip(TFlipFields{});
  EXPECT_EQ(EndingFrame(3), 3);
  Command<TComFlip>().Abort();
  Scene->Tick();
  EXPECT_NE(box.Get(), nullptr);
  EXPECT_EQ(box->GetParent(), Scene->GetLayer(0));
}

// The position is the game clock minus the start time (read in the frame after the entry) until
// it reaches the duration; then the flip ends in that frame. The same across the int32 limit of
// the clock.
TEST_F(FlipCommand, ThePositionFollowsTheClockUntilTheDuration) {
  struct Case {
    std::int32_t clock;  // before the entry frame
    std::string duration;
    int endFrame;
  };
  const Case cases[] = {
      {1000, "100", 9},  // 16 .. 96, then 112 ends it
      {1000, "96", 8},   // the position reaches the duration: the end
      {1000, "1", 3},
      {INT_MAX - 40, "100", 9},  // the clock wraps to negative values during the flip
      {INT_MAX - 32, "100", 9},  // the start time is the last positive value
      {-50, "100", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    SCOPED_TRACE(c.duration);
    Scene->StartFlip(0, 0, false, true, 0, 0);
    GameClock = c.clock;
    TFlipFields f;
    f.kind = "5";
    f.duration = c.duration;
    RunFlip(f);
    Frame();
    TCustomWipe* wipe = Scene->GetWipe();
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->Position, 0);
    Frame();
    EXPECT_EQ(wipe->Position, 0);
    int frame = 2;
    while (World->Int("done") == 0 && frame < 200) {
      Frame();
      ++frame;
      if (World->Int("done") == 0) {
        EXPECT_EQ(wipe->Position, 16 * (frame - 2));
        EXPECT_EQ(Scene->GetWipe(), wipe);
      }
    }
    EXPECT_EQ(frame, c.endFrame);
    EXPECT_EQ(Scene->GetWipe(), nullptr);
    EXPECT_EQ(Scene->GetActiveIndex(), 1);
  }
}

// The transition's parameters, rule file and changed-pixels flag come only from the expressions
// that give a result, after the kind's own defaults, and then it is prepared once.
TEST_F(FlipCommand, TheTransitionIsSetUpFromTheExpressionsWithResults) {
  const TWipeDefaults defaults = GetWipeDefaults(kRecordingKind);
  const std::string p0 = "param 0 " + std::to_string(defaults.P0);
  const std::string p1 = "param 1 " + std::to_string(defaults.P1);
  struct Case {
    const char* what;
    std::string param0, param1, rule, diff, reverse;
    Log calls;  // after the defaults
  };
  const Case cases[] = {
      {"nothing given", "", "", "", "", "FALSE", {"prepare diff 0 reverse 0 duration 250"}},
      {"all given",
       "7",
       "-3",
       "\"rule.tsk\"",
       "TRUE",
       "TRUE",
       {"param 0 7", "param 1 -3", "file rule.tsk", "prepare diff 1 reverse 1 duration 250"}},
      {"assignments leave no result",
       "n = 4",
       "n = 5",
       "n = 6",
       "n = 7",
       "n = 8",
       {"prepare diff 0 reverse 0 duration 250"}},
      {"one parameter and the flag",
       "",
       "12",
       "",
       "FALSE",
       "1",
       {"param 1 12", "prepare diff 0 reverse 1 duration 250"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene->StartFlip(0, 0, false, true, 0, 0);
    TRecordingWipe::Calls.clear();
    TFlipFields f;
    f.kind = "5";
    f.duration = "250";
    f.param0 = c.param0;
    f.param1 = c.param1;
    f.rule = c.rule;
    f.diff = c.diff;
    f.reverse = c.reverse;
    RunFlip(f);
    Frame();
    Log expected = {p0, p1};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(TRecordingWipe::Calls, expected);
  }
}

// After the finish the screen shows the former back layer, and paints on as the active one.
TEST_F(FlipCommand, AfterTheFinishTheBackBufferShowsTheFormerBackLayer) {
  FullBox(*Scene, "front", Scene->GetLayer(0), 0xFF0000);
  FullBox(*Scene, "back", Scene->GetLayer(1), 0x00FF00);
  TCustomDIBX& buffer = *Scene->GetSurface();
  Frame();
  EXPECT_EQ(buffer.GetPixel(10, 10), buffer.ColorToPixel(0xFF0000));
  TFlipFields f;
  f.kind = "5";
  f.duration = "64";
  RunFlip(f);
  EXPECT_EQ(EndingFrame(20), 6);
  EXPECT_EQ(buffer.GetPixel(10, 10), buffer.ColorToPixel(0x00FF00));
  EXPECT_EQ(buffer.GetPixel(kWidth - 1, kHeight - 1), buffer.ColorToPixel(0x00FF00));
}

// Events run during a flip with a duration above 0 unless it holds them.
TEST_F(FlipCommand, EventsRunDuringTheFlipUnlessItHoldsThem) {
  struct Case {
    std::string duration, holds;
    bool allows, blocks;
  };
  const Case cases[] = {
      {"100", "FALSE", true, false},
      {"100", "TRUE", true, true},
      {"0", "FALSE", false, false},
      {"", "TRUE", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration + " " + c.holds);
    Scene->StartFlip(0, 0, false, true, 0, 0);
    TFlipFields f;
    f.kind = "5";
    f.duration = c.duration;
    f.holds = c.holds;
    RunFlip(f);
    Frame();
    EXPECT_EQ(Command<TComFlip>().AllowsEvents(), c.allows);
    EXPECT_EQ(Command<TComFlip>().BlocksEvents(), c.blocks);
    while (World->Int("done") == 0) Frame();
  }
}

std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST_F(FlipCommand, StateHoldsTheTwoFlagsFromTagVersion100) {
  TFlipFields f;
  f.holds = "TRUE";
  f.clear = "TRUE";
  RunFlip(f);
  Frame();
  std::unique_ptr<TMemoryStream> state;
  Command<TComFlip>().SaveState(state);
  ASSERT_TRUE(state);
  const std::vector<std::uint8_t> expected = {'o', 'r', 'v', 'i', '1', '0', '0', 1, 1};
  EXPECT_EQ(Bytes(*state), expected);

  struct Case {
    std::string tag;
    bool flags;
  };
  for (const Case& c :
       {Case{"orvi100", true}, Case{"orvi120", true}, Case{"orvi099", false}, Case{"", false}}) {
    SCOPED_TRACE(c.tag);
    TComFlip flip(World->Calls->CurrentPage()->Commands);
    TMemoryStream s;
    s.Write(c.tag.data(), static_cast<std::int64_t>(c.tag.size()));
    if (c.flags) {
      WriteStreamByte(s, 1);
      WriteStreamByte(s, 0);
    }
    WriteStreamByte(s, 0xEE);  // what follows the state
    s.SetPosition(0);
    flip.LoadState(s);
    EXPECT_EQ(ReadStreamByte(s), 0xEE);
    EXPECT_EQ(flip.BlocksEvents(), c.flags);
  }
}

// The interpreter's part of a game save, taken while a flip runs and read into a new
// interpreter: the flip starts its phases again, keeps its flags, and finishes.
TEST_F(FlipCommand, AFlipRestoredFromASaveKeepsItsFlagsAndFinishes) {
  TObjectRef<TOrviObject> box = Scene->Add("box");
  TFlipFields f;
  f.kind = "5";
  f.duration = "1000";
  f.holds = "TRUE";
  f.clear = "TRUE";
  RunFlip(f);
  Frame();
  Frame();
  TMemoryStream saved;
  World->Calls->SaveToStream(saved);
  // The scene as a load leaves it: no transition running.
  Scene->StartFlip(0, 0, false, true, 0, 0);
  World->NewInterpreter();
  saved.SetPosition(0);
  World->Calls->LoadFromStream(saved, 144);
  EXPECT_TRUE(Command<TComFlip>().BlocksEvents());
  EXPECT_EQ(EndingFrame(10), 3);
  Scene->Tick();
  EXPECT_EQ(Scene->GetActiveIndex(), 1);
  EXPECT_EQ(box.Get(), nullptr);  // the restored clear-old-layer flag
}

TEST_F(FlipCommand, WithoutASceneRootItOnlyAdvances) {
  Bases = &World->Scene;
  RunFlip(TFlipFields{});
  EXPECT_EQ(EndingFrame(1), 1);
  EXPECT_EQ(StopFlag, 0);
  Bases = Scene.get();
}

// The stop at once and the fading stop on a media object: what is set on it, whether it is
// released, and whether the command waits.
TEST_F(MovieStopCommand, StopsAtOnceOrFadesByTheObjectsModeAndSource) {
  std::ofstream(World->Dir.Path() / "there.ogg") << "sound";
  struct Case {
    const char* what;
    std::string fade, wait;
    std::int32_t mode;
    std::string source;
    Log calls;
    bool released, waits;  // waits: the command stays on the object
  };
  const Case cases[] = {
      {"fade 0 on a playing sound", "0", "TRUE", QP_PLAY, "there.ogg", {"mode 2"}, true, false},
      {"fade below 0", "-10", "TRUE", QP_PLAY, "there.ogg", {"mode 2"}, true, false},
      {"no fade time", "", "TRUE", QP_STOP, "there.ogg", {"mode 2"}, true, false},
      {"fade on a playing file",
       "500",
       "TRUE",
       QP_PLAY,
       "there.ogg",
       {"delay 500", "mode 3"},
       false,
       true},
      {"fade while fading in",
       "500",
       "TRUE",
       QP_PLAYFADE,
       "there.ogg",
       {"delay 500", "mode 3"},
       false,
       true},
      {"fade without waiting",
       "500",
       "FALSE",
       QP_PLAY,
       "there.ogg",
       {"delay 500", "mode 3"},
       false,
       false},
      {"wait without a result",
       "500",
       "n = 2",
       QP_PLAY,
       "there.ogg",
       {"delay 500", "mode 3"},
       false,
       false},
      {"fade on a file the game lacks", "500", "TRUE", QP_PLAY, "gone.ogg", {}, false, false},
      {"fade on a CD track", "500", "TRUE", QP_PLAY, "CD_03", {"delay 500", "mode 3"}, false, true},
      {"fade on a stopped sound", "500", "TRUE", QP_STOP, "there.ogg", {}, false, false},
      {"fade while fading out", "500", "TRUE", QP_STOPFADE, "there.ogg", {}, false, false},
      {"cd_ is not the prefix", "500", "TRUE", QP_PLAY, "cd_03", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMediaObject* media = Media("bgm", c.mode, c.source);
    TMediaObject::Calls.clear();
    TObjectRef<TOrviObject> ref = media;
    RunMovieStop("\"bgm\"", c.fade, c.wait);
    Frame();
    EXPECT_EQ(TMediaObject::Calls, c.calls);
    EXPECT_EQ(ref.Get() == nullptr, c.released);  // the tick of the frame freed it
    EXPECT_EQ(World->Int("done"), c.waits ? 0 : 1);
    // Events run while the waiting flag is set, whether or not there is a target to wait on.
    EXPECT_EQ(Command<TComMovieStop>().AllowsEvents(), c.wait == "TRUE");
    if (ref.Get() != nullptr) media->DetachAndFree();
    Frame();
    EXPECT_EQ(World->Int("done"), 1);
  }
}

TEST_F(MovieStopCommand, WithoutANameOrObjectItOnlyAdvances) {
  Media("bgm", QP_PLAY, "CD_01");
  for (const std::string name : {"\"\"", "\"other\"", "", "n = 3"}) {
    SCOPED_TRACE(name);
    RunMovieStop(name, "500", "TRUE");
    Frame();
    EXPECT_EQ(World->Int("done"), 1);
    EXPECT_FALSE(Command<TComMovieStop>().AllowsEvents());
  }
}

// The wait ends in the frame after the one whose scene tick freed the object.
TEST_F(MovieStopCommand, TheWaitEndsInTheFrameAfterTheObjectIsFreed) {
  TMediaObject* media = Media("bgm", QP_PLAY, "CD_01");
  RunMovieStop("\"bgm\"", "500", "TRUE");
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_EQ(World->Int("done"), 0);
  EXPECT_EQ(World->Calls->Pc, 1);
  media->Release();  // the object's own end of the fade
  Frame();           // the interpreter still sees it; the tick frees it
  EXPECT_EQ(World->Int("done"), 0);
  Frame();
  EXPECT_EQ(World->Int("done"), 1);
}

// Fade 0 on the active layer's name releases the layer: its name is cleared, but the deferred
// delete skips what is not registered, so it stays and the scene still paints.
TEST_F(MovieStopCommand, FadeZeroOnALayerLeavesItInPlace) {
  FullBox(*Scene, "front", Scene->GetLayer(0), 0x00FF00);
  TOrviBase* layer = Scene->GetLayer(0);
  RunMovieStop("Chr(1) + \"BASE0\"", "0", "TRUE");
  Frame();
  EXPECT_EQ(World->Int("done"), 1);
  EXPECT_EQ(Scene->GetLayer(0), layer);
  EXPECT_EQ(Scene->GetDeleteCount(), 0);
  EXPECT_EQ(StopFlag, 0);
  FullBox(*Scene, "front2", Scene->GetLayer(0), 0x0000FF);
  Frame();
  TCustomDIBX& buffer = *Scene->GetSurface();
  EXPECT_EQ(buffer.GetPixel(10, 10), buffer.ColorToPixel(0x0000FF));
}

TEST_F(MovieStopCommand, StateWithAndWithoutItsTag) {
  TMediaObject* media = Media("bgm", QP_PLAY, "CD_01");
  RunMovieStop("\"bgm\"", "500", "TRUE", "TRUE");
  Frame();
  TComMovieStop& stop = Command<TComMovieStop>();
  std::unique_ptr<TMemoryStream> state;
  stop.SaveState(state);
  ASSERT_TRUE(state);
  const std::vector<std::uint8_t> expected = {'o', 'r', 'v', 'i', '1', '0', '0', 3,
                                              0,   0,   0,   'b', 'g', 'm', 1,   1};
  EXPECT_EQ(Bytes(*state), expected);

  struct Case {
    std::string tag;
    bool holdsByte;
  };
  for (const Case& c :
       {Case{"orvi100", true}, Case{"orvi101", true}, Case{"orvi099", false}, Case{"", false}}) {
    SCOPED_TRACE(c.tag);
    TMemoryStream s;
    s.Write(c.tag.data(), static_cast<std::int64_t>(c.tag.size()));
    WriteStreamString(s, "bgm");
    WriteStreamByte(s, 1);
    if (c.holdsByte) WriteStreamByte(s, 1);
    WriteStreamByte(s, 0xEE);
    s.SetPosition(0);
    stop.LoadState(s);
    EXPECT_EQ(ReadStreamByte(s), 0xEE);
    EXPECT_EQ(stop.BlocksEvents(), c.holdsByte);
    EXPECT_TRUE(stop.AllowsEvents());
    Frame();
    EXPECT_EQ(World->Int("done"), 0);  // waits on the object found again by its name
  }
  // A target that has gone saves an empty name, and the loaded command advances.
  media->DetachAndFree();
  state.reset();
  stop.SaveState(state);
  // (The last state read was untagged: no holds-events byte, so none.)
  const std::vector<std::uint8_t> gone = {'o', 'r', 'v', 'i', '1', '0', '0', 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(Bytes(*state), gone);
  Media("bgm", QP_PLAY, "CD_01");  // a new object of the old name is not the target
  state->SetPosition(0);
  stop.LoadState(*state);
  Frame();
  EXPECT_EQ(World->Int("done"), 1);
}

// Through the interpreter's part of a game save: the target is found again by its name.
TEST_F(MovieStopCommand, AWaitRestoredFromASaveFindsItsTargetByName) {
  TMediaObject* media = Media("bgm", QP_PLAY, "CD_01");
  RunMovieStop("\"bgm\"", "500", "TRUE");
  Frame();
  TMemoryStream saved;
  World->Calls->SaveToStream(saved);
  World->NewInterpreter();
  saved.SetPosition(0);
  World->Calls->LoadFromStream(saved, 144);
  Frame();
  EXPECT_EQ(World->Int("done"), 0);
  media->Release();
  Frame();
  Frame();
  EXPECT_EQ(World->Int("done"), 1);
}

TEST_F(MediaPlayCommand, PlaysTheObjectANonEmptyNameFinds) {
  Media("bgm", QP_STOP, "");
  struct Case {
    std::string name;
    Log calls;
  };
  const Case cases[] = {
      {"\"bgm\"", {"play"}}, {"\"BGM\"", {}},  // names are exact
      {"\"\"", {}},          {"", {}},        {"\"other\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMediaObject::Calls.clear();
    RunPage(55, {ExprField(c.name)});
    Frame();
    EXPECT_EQ(World->Int("done"), 1);  // advances in the same frame
    EXPECT_EQ(TMediaObject::Calls, c.calls);
    EXPECT_FALSE(Command<TComMediaPlay>().AllowsEvents());
  }
}

}  // namespace
}  // namespace orvi::test
