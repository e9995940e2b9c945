// The property motion in the headless scene: the values it writes, held to the closed forms
// evaluated here in long double, how it ends, its save record, and the page command that makes
// one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/records.h"
#include "host/hostglobals.h"
#include "scene/qitemex/propmotion.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/scenekinds.h"
#include "script/params/property_table.h"
#include "support/scene_harness.h"
#include "support/script_writer.h"

namespace orvi {
namespace {

using test::ExprField;
using test::TSceneHarness;
using test::TScriptWriter;
using test::TTestControl;
using test::TTestScene;

// Drives motions against a recording control. The fixture installs a scene that builds the
// production motion kind, Target places a control in it, Motion aims a motion at that control by
// name, and RunOut steps frames until the motion has been freed. A frame writes the value for the
// time elapsed before it and then adds its own length, so the first write is the start value. A
// finished motion no longer exists, so tests watch it through a TObjectRef and read results from
// the target. The record tests save, load or hand-build a stream and run the loaded motion the
// same way.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// A control that keeps every value written to its left edge and its float zoom.
class TTarget : public TTestControl {
 public:
  // Records the value before forwarding it, so a write that changes nothing still gets its entry
  // and the entries can be matched to frames.
  void SetLeft(std::int32_t value) override {
    Lefts.push_back(value);
    TTestControl::SetLeft(value);
  }
  long double GetFloatZoomX() const override { return ZoomX; }
  void SetFloatZoomX(long double value) override {
    Zooms.push_back(value);
    ZoomX = value;
  }
  std::vector<std::int32_t> Lefts;
  std::vector<long double> Zooms;
  // Public so that a test can set a start value directly, without adding an entry to Zooms.
  long double ZoomX = 1;
};

// A target whose objects all live in one slot: a new one is built where the freed one was.
class TSlotTarget : public TTarget {
 public:
  // Hands out the same static bytes on each call, so a second object may be built only after the
  // destructor of the first has run.
  static void* operator new(std::size_t size) {
    // A class derived from this one would inherit the operator and could be larger than the slot.
    EXPECT_LE(size, sizeof(Slot));
    return Slot;
  }
  // Nothing to release: the slot is static storage, and the next object is built over the old one.
  static void operator delete(void*) {}
  alignas(std::max_align_t) static inline unsigned char Slot[2048];
};
// Checked outside the class because sizeof needs the complete type.
static_assert(sizeof(TSlotTarget) <= sizeof(TSlotTarget::Slot));

// The scene factory's own kinds for the timer and the motion, the test kinds for the rest.
class TMotionScene : public TTestScene {
 public:
  using TTestScene::TTestScene;
  TOrviObject* CreateByType(std::int32_t typeId) override {
    // The low seven bits choose the kind. For the other kinds the full typeId is passed on
    // unmasked.
    const std::int32_t id = typeId & 0x7F;
    // The qualified call goes past the override in TTestScene, which would otherwise answer for
    // these two kinds too.
    if (id == QT_PROPMOTION || id == QT_TIMER) return TOrviBaseList::CreateByType(id);
    return TTestScene::CreateByType(typeId);
  }
};

// The closed forms of the three motion types at elapsed e of n, from s to v; the end value once
// e >= n - 1.
long double Expected(std::uint8_t type, long double s, long double v, long double e,
                     long double n) {
  // Tested before the end condition, so that a duration of 0 or 1 still gives the start value on
  // the first frame; at n = 1, e = 0 already satisfies e >= n - 1.
  if (e == 0) return s;
  // Also keeps the divisions below away from n = 0, since e >= -1 holds for every elapsed time
  // used here.
  if (e >= n - 1) return v;
  // The sine's argument shrinks to 0 at e = n - 1, so this form runs into the end value without a
  // jump.
  if (type == MT_INC) return v - std::sin((n - e - 1) * kPi / 2 / n) * (v - s);
  if (type == MT_DEC) return s + std::sin(e * kPi / 2 / n) * (v - s);
  // Multiplies before dividing: 100 * 300 / 1000 is exactly 30, while a rounded 300 / 1000 could
  // land just under it and truncate to 29.
  return s + (v - s) * e / n;
}

class PropMotionFixture : public testing::Test {
 public:
  void SetUp() override {
    RegisterSceneKinds();
    // Bases takes the bare address of the scene that H.Scene owns, so it has to be set after the
    // replacement.
    H.Scene = std::make_unique<TMotionScene>(64, 48);
    Bases = H.Scene.get();
  }
  // Runs while H and its scene still exist, because the fixture's members are destroyed after
  // TearDown.
  void TearDown() override { ResetHostGlobals(); }

  template <class T = TTarget>
  T* Target(const std::string& name, std::int32_t left = 0) {
    T* target = H.Scene->Add<T>(name);
    target->SetLeft(left);
    // Drops the entry made by placing the control, so that Lefts holds just what the motion
    // writes.
    target->Lefts.clear();
    return target;
  }
  TOrviPropMotion* Motion(const std::string& target, std::uint8_t id, long double end,
                          std::int32_t duration, std::uint8_t type = MT_NORMAL) {
    // The motion is given a name, not a pointer, and looks its target up when it is ticked. It is
    // freed when it ends, so a caller that runs frames to the end must hold it in a TObjectRef.
    auto* motion = static_cast<TOrviPropMotion*>(H.Scene->CreateByType(QT_PROPMOTION));
    motion->SetTargetName(target);
    motion->SetPropertyId(id);
    motion->SetEndValue(end);
    motion->SetDuration(duration);
    motion->SetMotionType(type);
    return motion;
  }
  // Frames of `ms` until the motion is freed (at most `limit`); the number run.
  int RunOut(const TObjectRef<TOrviPropMotion>& ref, std::int32_t ms, int limit = 100) {
    int frames = 0;
    // The reference turns false once the motion is freed. The limit keeps a motion that fails to
    // end from hanging the test; the frame count then shows the failure.
    while (ref && frames < limit) {
      H.Frame(ms);
      ++frames;
    }
    return frames;
  }

  TSceneHarness H{64, 48};
};

using PropMotionTick = PropMotionFixture;

// Replays each case beside the motion: one expected entry for each frame, with e as the time
// before that frame. For 250 to -40 over 700 ms at 30 ms the last entry is at e = 720, the first
// multiple of 30 to reach 699, which makes 25 frames.
TEST_F(PropMotionTick, WritesTheClosedFormsAndEndsOnTheEndValue) {
  struct TCase {
    const char* what;
    std::uint8_t type;
    std::int32_t start, end, duration, frameMs;
  };
  const TCase cases[] = {
      {"linear 0 to 100 over 1000", MT_NORMAL, 0, 100, 1000, 100},
      {"accelerating", MT_INC, 0, 100, 1000, 100},
      {"decelerating", MT_DEC, 0, 100, 1000, 100},
      {"down, 30 ms frames", MT_DEC, 250, -40, 700, 30},
      {"duration 0", MT_NORMAL, 5, 50, 0, 16},
      {"duration 1", MT_INC, 5, 50, 1, 16},
      {"a type of no kind moves linearly", 9, 10, 20, 100, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTarget* target = Target("box", c.start);
    TObjectRef<TOrviPropMotion> ref(Motion("box", PR_LEFT, c.end, c.duration, c.type));
    const int frames = RunOut(ref, c.frameMs);
    std::vector<std::int32_t> expected;
    for (std::int32_t e = 0;; e += c.frameMs) {
      // An integer property takes the value cut toward zero, also below zero. In the 10 to 20
      // case, e = 16 gives 11.6 and so 11.
      expected.push_back(
          static_cast<std::int32_t>(std::trunc(Expected(c.type, c.start, c.end, e, c.duration))));
      // The e != 0 test mirrors the start rule in Expected: with duration 0 the writes are 5 at e
      // = 0 and 50 at e = 16, two frames.
      if (e != 0 && e >= c.duration - 1) break;
    }
    EXPECT_EQ(target->Lefts, expected);
    EXPECT_EQ(frames, static_cast<int>(expected.size()));
    EXPECT_EQ(target->GetLeft(), c.end);
    // The next case places another control under the same name, so this one has to be gone before
    // the lookup.
    target->DetachAndFree();
  }
}

// Uses literal numbers, so that a mistake shared by Expected and the motion would still show.
// Halfway, the decelerating form gives 100 * sin(45 degrees) = 70.7, cut to 70; the accelerating
// form gives 100 - 100 * sin(499 / 1000 * 90 degrees) = 29.4, cut to 29.
TEST_F(PropMotionTick, NamedValuesOfTheThreeForms) {
  // 0 to 100 over 1000 ms at 100 ms frames: 0, 10, ..., 90, 100; the sine forms at e = 500.
  const std::vector<std::int32_t> linear = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  TTarget* target = Target("box");
  TObjectRef<TOrviPropMotion> ref(Motion("box", PR_LEFT, 100, 1000));
  RunOut(ref, 100);
  EXPECT_EQ(target->Lefts, linear);
  for (const auto& [type, value] : {std::pair{MT_DEC, 70}, std::pair{MT_INC, 29}}) {
    // The motion takes its start value from the target, which the previous run left at 100.
    target->SetLeft(0);
    target->Lefts.clear();
    ref = Motion("box", PR_LEFT, 100, 1000, type);
    RunOut(ref, 100);
    ASSERT_EQ(target->Lefts.size(), 11u);
    EXPECT_EQ(target->Lefts[5], value);
  }
}

TEST_F(PropMotionTick, AFloatPropertyTakesTheUnroundedValue) {
  TTarget* target = Target("pic");
  target->ZoomX = 0.5L;
  TObjectRef<TOrviPropMotion> ref(Motion("pic", PR_FLOATZOOMX, 1.0L / 3.0L, 90, MT_DEC));
  RunOut(ref, 16);
  std::vector<long double> expected;
  for (std::int32_t e = 0;; e += 16) {
    expected.push_back(Expected(MT_DEC, 0.5L, 1.0L / 3.0L, e, 90));
    // 89 is the duration less 1, so the entries run from e = 0 to e = 96, seven in all.
    if (e != 0 && e >= 89) break;
  }
  ASSERT_EQ(target->Zooms.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(target->Zooms[i], expected[i]) << i;
  // The second value must not survive a round trip through double; if it did, the exact
  // comparisons above could not tell whether the motion had narrowed it.
  EXPECT_NE(target->Zooms[1], static_cast<long double>(static_cast<double>(target->Zooms[1])));
}

TEST_F(PropMotionTick, EndsOnTheFirstTickWithoutWriting) {
  struct TCase {
    const char* what;
    const char* name;
    std::uint8_t id;
  };
  const TCase cases[] = {
      {"an unknown target name", "nobody", PR_LEFT},
      {"id 171", "box", 171},
      {"id 255, as after construction", "box", kNoMotionProperty},
      // Scripts may read the appear positions but never write them: the refused write ends the
      // motion instead of raising out of the scene's tick.
      {"an appear position", "box", PR_APPEARX},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Placed in every case, even where the motion names another control, to show that nothing is
    // written to it by mistake.
    TTarget* target = Target("box", 7);
    TObjectRef<TOrviPropMotion> ref(Motion(c.name, c.id, 100, 1000));
    H.Frame(16);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(target->Lefts.empty());
    EXPECT_EQ(target->GetLeft(), 7);
    target->DetachAndFree();
  }
  // A motion never given a property animates nothing.
  auto* motion = NewObject<TOrviPropMotion>(*H.Scene);
  EXPECT_EQ(motion->GetPropertyId(), kNoMotionProperty);
  TObjectRef<TOrviPropMotion> ref(motion);
  H.Frame(16);
  EXPECT_FALSE(ref);
}

// The second control has the same name and the same address as the first, so neither a fresh
// lookup by name nor a comparison of pointers would reveal that the bound target is gone.
TEST_F(PropMotionTick, AFreedTargetEndsItAndANewOneAtTheSameAddressIsLeftAlone) {
  TSlotTarget* first = Target<TSlotTarget>("box");
  TObjectRef<TOrviPropMotion> ref(Motion("box", PR_LEFT, 100, 1000));
  H.Frames(2, 100);
  EXPECT_EQ(first->Lefts, (std::vector<std::int32_t>{0, 10}));
  first->DetachAndFree();
  TSlotTarget* second = Target<TSlotTarget>("box", 3);
  // Without the shared address the rest of the test would prove nothing, so a mismatch stops it
  // here.
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  H.Frame(100);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(second->Lefts.empty());
  EXPECT_EQ(second->GetLeft(), 3);
  second->DetachAndFree();

  // A released target stays registered until the end of the next tick, which frees it; the
  // motion ends on the tick after.
  TTarget* released = Target("r");
  ref = Motion("r", PR_LEFT, 100, 1000);
  H.Frame(100);
  released->Release();
  H.Frame(100);
  EXPECT_TRUE(ref);
  H.Frame(100);
  EXPECT_FALSE(ref);
}

TEST_F(PropMotionTick, APausedMotionKeepsItsElapsedTime) {
  TTarget* target = Target("box");
  TOrviPropMotion* motion = Motion("box", PR_LEFT, 100, 1000);
  TObjectRef<TOrviPropMotion> ref(motion);
  H.Frames(3, 100);
  motion->SetPaused(true);
  EXPECT_FALSE(motion->GetPlaying());
  // These 500 ms must not count: the elapsed time stays at 300, and the first write after resuming
  // is 30, with no value skipped or repeated.
  H.Frames(5, 100);
  EXPECT_EQ(motion->GetElapsed(), 300);
  motion->SetPaused(false);
  EXPECT_TRUE(motion->GetPlaying());
  RunOut(ref, 100);
  EXPECT_EQ(target->Lefts, (std::vector<std::int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

// The variable set after the command shows that the page went on past it. The motion is then found
// by the name given in the script, and RunOut supplies the ten writes that follow the start value.
TEST_F(PropMotionTick, ThePageCommandMakesAMotionThatRuns) {
  TTarget* target = Target("box");
  ParamMan->AddNamedVariable(PT_INT, "done");
  TScriptWriter page("start.qsb");
  page.Raw(57, {ExprField("\"m\""), ExprField("\"box\""), ExprField(std::to_string(PR_LEFT)),
                ExprField("100"), ExprField("1000"), ExprField("0"), ExprField("FALSE")});
  page.Calc("done = 1");
  H.World.Write(page);
  H.World.Calls->StartPage("start.qsb");
  // The command's frame ticks the new motion too: it writes the start value.
  H.Frame(100);
  ASSERT_EQ(H.World.Int("done"), 1);
  auto* motion = dynamic_cast<TOrviPropMotion*>(H.Scene->FindObject("m"));
  ASSERT_NE(motion, nullptr);
  TObjectRef<TOrviPropMotion> ref(motion);
  RunOut(ref, 100);
  EXPECT_EQ(target->Lefts, (std::vector<std::int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

// The record after the base record, as a reader of the layout takes it.
struct TMotionRecord {
  std::string name;
  // The members are grouped by type; in the stream, end lies between id and duration, and start
  // between type and elapsed.
  std::int32_t id, duration, type, elapsed;
  long double end, start;
  std::uint8_t paused;
};
// Reads the fields one by one instead of through the motion's own loader, so a mistake made alike
// in saving and loading would still be seen.
TMotionRecord ReadRecord(TStream& stream) {
  TOrviPropMotion base;  // reads the base record
  // The qualified call reads just the base part and leaves the stream at the target name. The
  // object itself is thrown away.
  base.TOrviObject::LoadFromStream(stream, 144);
  TMotionRecord r;
  // An extended value takes 10 bytes in the record, whatever size long double has in memory.
  std::uint8_t bytes[10];
  r.name = ReadStreamString(stream);
  r.id = ReadStreamInt(stream);
  stream.ReadBuffer(bytes, 10);
  r.end = ExtendedFromBytes(bytes);
  r.duration = ReadStreamInt(stream);
  r.type = ReadStreamInt(stream);
  stream.ReadBuffer(bytes, 10);
  r.start = ExtendedFromBytes(bytes);
  r.elapsed = ReadStreamInt(stream);
  r.paused = ReadStreamByte(stream);
  // Holds only for a stream with a single record: any byte left over means that the layout
  // differs.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  return r;
}

using PropMotionRecord = PropMotionFixture;

TEST_F(PropMotionRecord, WriteReadWriteGivesTheSameBytes) {
  TTarget* target = Target("box", 40);
  TOrviPropMotion* motion = Motion("box", PR_LEFT, 1.0L / 3.0L, 1000, MT_INC);
  motion->SetName("m");
  H.Frames(3, 100);
  // Renamed after the motion has bound to it, so the saved name must come from the bound control
  // and not from the name first given.
  target->SetName("renamed");
  TMemoryStream first;
  motion->SaveToStream(first);
  first.SetPosition(0);
  const TMotionRecord r = ReadRecord(first);
  EXPECT_EQ(r.name, "renamed");  // the target's current name
  EXPECT_EQ(r.id, PR_LEFT);
  EXPECT_EQ(r.end, 1.0L / 3.0L);
  EXPECT_EQ(r.duration, 1000);
  EXPECT_EQ(r.type, MT_INC);
  EXPECT_EQ(r.start, 40);
  EXPECT_EQ(r.elapsed, 300);
  EXPECT_EQ(r.paused, 0);

  auto* loaded = NewObject<TOrviPropMotion>(*H.Scene);
  first.SetPosition(0);
  loaded->LoadFromStream(first, 144);
  // Still unbound, the loaded motion has to write back the name it read for the second record to
  // match the first.
  EXPECT_EQ(loaded->GetTarget(), nullptr);
  TMemoryStream second;
  loaded->SaveToStream(second);
  ASSERT_EQ(second.GetSize(), first.GetSize());
  EXPECT_EQ(std::memcmp(first.Memory(), second.Memory(), first.GetSize()), 0);
}

// The start value is taken from the control at 10, not from the record's -500, while the elapsed
// 500 is kept. The first write is therefore 10 + 100 * 500 / 1000 = 60.
TEST_F(PropMotionRecord, AVersion125RecordHasNoPausedByteAndFindsItsTargetAfresh) {
  TTarget* target = Target("box", 10);
  TMemoryStream old;
  WriteStreamString(old, "m");
  WriteStreamInt(old, 0);
  WriteStreamInt(old, 0);
  WriteStreamString(old, "");
  WriteStreamString(old, "box");
  WriteStreamInt(old, PR_LEFT);
  std::uint8_t bytes[10];
  ExtendedToBytes(110, bytes);
  old.WriteBuffer(bytes, 10);
  WriteStreamInt(old, 1000);
  WriteStreamInt(old, MT_NORMAL);
  ExtendedToBytes(-500, bytes);  // the saved start value, read again on the first tick
  old.WriteBuffer(bytes, 10);
  WriteStreamInt(old, 500);
  WriteStreamByte(old, 1);  // no paused byte before 126: this is the next record's
  old.SetPosition(0);
  auto* motion = NewObject<TOrviPropMotion>(*H.Scene);
  motion->LoadFromStream(old, 125);
  // The one byte left is the trailing 1; had it been read as the paused flag, the motion would
  // have come back paused.
  EXPECT_EQ(old.GetPosition(), old.GetSize() - 1);
  EXPECT_FALSE(motion->GetPaused());
  TObjectRef<TOrviPropMotion> ref(motion);
  H.Frame(100);
  EXPECT_EQ(motion->GetTarget(), target);
  EXPECT_EQ(motion->GetStartValue(), 10);
  RunOut(ref, 100);
  EXPECT_EQ(target->Lefts, (std::vector<std::int32_t>{60, 70, 80, 90, 100, 110}));
}

TEST_F(PropMotionRecord, APausedMotionSavedBeforeItFoundItsTargetComesBackBoundToIt) {
  TTarget* target = Target("box", 0);
  TOrviPropMotion* motion = Motion("box", PR_LEFT, 100, 1000);
  motion->SetPaused(true);
  // Paused from the start, the motion has not bound to its target in these frames, so the name it
  // saves must be the one it was given.
  H.Frames(3, 100);
  TMemoryStream saved;
  motion->SaveToStream(saved);
  saved.SetPosition(0);
  EXPECT_EQ(ReadRecord(saved).name, "box");

  // Leaves the loaded motion as the only one that can write to the box.
  motion->DetachAndFree();
  auto* loaded = NewObject<TOrviPropMotion>(*H.Scene);
  saved.SetPosition(0);
  loaded->LoadFromStream(saved, 144);
  EXPECT_TRUE(loaded->GetPaused());
  loaded->SetPaused(false);
  TObjectRef<TOrviPropMotion> ref(loaded);
  RunOut(ref, 100);
  EXPECT_FALSE(ref);
  EXPECT_EQ(target->Lefts, (std::vector<std::int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // The active layer was never written to.
  EXPECT_EQ(H.Scene->GetActiveLayer()->GetLeft(), 0);
}

// An empty target name finds the active layer, so the property id has to be dropped along with the
// name, or the loaded motion would move that layer.
TEST_F(PropMotionRecord, APausedMotionWhoseTargetIsGoneSavesNoProperty) {
  TTarget* target = Target("box", 0);
  TOrviPropMotion* motion = Motion("box", PR_LEFT, 100, 1000);
  H.Frames(2, 100);
  motion->SetPaused(true);
  // The motion is paused, so it outlives its target and can still be saved.
  target->DetachAndFree();
  TMemoryStream saved;
  motion->SaveToStream(saved);
  saved.SetPosition(0);
  const TMotionRecord r = ReadRecord(saved);
  EXPECT_EQ(r.name, "");
  EXPECT_EQ(r.id, kNoMotionProperty);
  EXPECT_EQ(r.elapsed, 200);

  // Loaded, it ends on its first tick, writing nothing to the active layer its empty name finds.
  auto* loaded = NewObject<TOrviPropMotion>(*H.Scene);
  saved.SetPosition(0);
  loaded->LoadFromStream(saved, 144);
  loaded->SetPaused(false);
  TObjectRef<TOrviPropMotion> ref(loaded);
  const std::int32_t layerLeft = H.Scene->GetActiveLayer()->GetLeft();
  H.Frame(100);
  EXPECT_FALSE(ref);
  EXPECT_EQ(H.Scene->GetActiveLayer()->GetLeft(), layerLeft);
}

// The first frame writes 100 * (max - 5) / max, just under 100 and cut to 99. Adding 16 ms would
// then pass the int32 range, so the time is held at max, which meets the end condition on the next
// frame.
TEST_F(PropMotionRecord, ElapsedTimeStopsAtTheInt32LimitAndTheMotionEnds) {
  TTarget* target = Target("box", 0);
  TMemoryStream record;
  WriteStreamString(record, "m");
  WriteStreamInt(record, 0);
  WriteStreamInt(record, 0);
  WriteStreamString(record, "");
  WriteStreamString(record, "box");
  WriteStreamInt(record, PR_LEFT);
  std::uint8_t bytes[10];
  ExtendedToBytes(100, bytes);
  record.WriteBuffer(bytes, 10);
  WriteStreamInt(record, std::numeric_limits<std::int32_t>::max());
  WriteStreamInt(record, MT_NORMAL);
  // Reuses the bytes of the end value as the saved start. The control's 0 replaces it on the first
  // tick; otherwise the first write would be 100 and not 99.
  record.WriteBuffer(bytes, 10);
  WriteStreamInt(record, std::numeric_limits<std::int32_t>::max() - 5);
  WriteStreamByte(record, 0);
  record.SetPosition(0);
  auto* motion = NewObject<TOrviPropMotion>(*H.Scene);
  motion->LoadFromStream(record, 144);
  TObjectRef<TOrviPropMotion> ref(motion);
  H.Frame(16);
  ASSERT_TRUE(ref);
  EXPECT_EQ(motion->GetElapsed(), std::numeric_limits<std::int32_t>::max());
  H.Frame(16);  // not wrapped below the duration: the end value, and the end
  EXPECT_FALSE(ref);
  EXPECT_EQ(target->Lefts, (std::vector<std::int32_t>{99, 100}));
}

}  // namespace
}  // namespace orvi
