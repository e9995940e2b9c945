// The timer in the headless scene: when it posts its handler, under every frame timing and clock
// that games meet, its save record, and its kind in the factory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "host/hostglobals.h"
#include "scene/qitemex/timer.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/scenekinds.h"
#include "script/params/vartable.h"
#include "support/scene_harness.h"
#include "support/script_writer.h"

namespace orvi {
namespace {

using test::TSceneHarness;
using test::TScriptWriter;

// Clock values as the game sees them: 32-bit sums that wrap.
std::int32_t ClockPlus(std::int32_t clock, std::int32_t ms) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) +
                                   static_cast<std::uint32_t>(ms));
}

class TimerFixture : public testing::Test {
 public:
  void SetUp() override {
    GameClock = 0;
    ParamMan->AddNamedVariable(PT_INT, "runs");
    // A handler that returns at once, and one still running at two scene ticks: its wait is
    // entered on the frame that takes the event, skips the next frame and ends on the third.
    TScriptWriter now("now.qsb");
    now.Calc("runs = runs + 1");
    H.World.Write(now);
    TScriptWriter held("held.qsb");
    held.Wait("1");
    held.Calc("runs = runs + 1");
    H.World.Write(held);
  }
  void TearDown() override { ResetHostGlobals(); }

  TOrviTimer* NewTimer() { return NewObject<TOrviTimer>(*H.Scene); }
  // Whether the timer has an event that no handler has taken yet: posted by this frame's tick,
  // since the interpreter runs before the tick.
  bool HasPending(const TOrviTimer* timer) {
    TTimerList& events = H.Scene->GetEvents();
    for (int i = 0; i < events.Count(); ++i) {
      const TTimerData* e = events.GetItem(i);
      if (e->Sender == timer && e->EventId == kEventNotify && e->Level == 0) return true;
    }
    return false;
  }
  std::int32_t Runs() const { return H.World.Int("runs"); }

  TSceneHarness H{64, 48};
};

using TimerTiming = TimerFixture;

TEST_F(TimerTiming, PostsAtTheClockTimesOfItsPeriods) {
  struct TCase {
    const char* what;
    std::int32_t start;  // GameClock when the timer is set up
    std::int32_t delay;
    const char* handler;
    std::vector<std::int32_t> frames;  // frame lengths; the last one repeats
    std::int32_t end;                  // run until this offset from the start
    // Run after the frame that ends at that offset from the start.
    std::map<std::int32_t, std::function<void(TOrviTimer&)>> actions;
    std::vector<std::int32_t> posts;  // offsets of the frames whose tick posted
  };
  const std::int32_t nearWrap = std::numeric_limits<std::int32_t>::max() - 49;  // 2^31 - 50
  const TCase cases[] = {
      // Each period starts where the last one was due, not at the frame that saw it.
      {"no drift", 0, 100, "now.qsb", {30}, 600, {}, {120, 210, 300, 420, 510, 600}},
      // Every frame, except while the last event is queued or running: the held handler is
      // taken on the frame after its post and returns two frames later, whose tick posts again.
      {"delay 0, held handler", 0, 0, "held.qsb", {16}, 16 * 9, {}, {16, 64, 112}},
      {"delay 0, handler at once", 0, 0, "now.qsb", {16}, 16 * 4, {}, {16, 32, 48, 64}},
      // A negative delay stops the timer; a positive one starts the period from then.
      {"stopped, then started at 500",
       0,
       -1,
       "now.qsb",
       {50},
       800,
       {{500, [](TOrviTimer& t) { t.SetDelay(100); }}},
       {600, 700, 800}},
      // Pausing drops the pending event (its handler never runs) and resuming starts afresh.
      {"paused with an event pending, resumed at 400",
       50,
       100,
       "now.qsb",
       {50},
       550,
       {{100, [](TOrviTimer& t) { t.SetPaused(true); }},
        {350, [](TOrviTimer& t) { t.SetPaused(false); }}},
       {100, 450, 550}},
      // After a stall the timer catches up, one event per frame whose event has finished (the
      // periods up to 2352 ms have all elapsed by then), then keeps its period.
      {"clock jumps by 2000 ms", 0, 100, "now.qsb", {2000, 16}, 2400, {}, {2000, 2016, 2032, 2048,
                                                                           2064, 2080, 2096, 2112,
                                                                           2128, 2144, 2160, 2176,
                                                                           2192, 2208, 2224, 2240,
                                                                           2256, 2272, 2288, 2304,
                                                                           2320, 2336, 2352, 2400}},
      // The same periods across the clock's wrap.
      {"across the wrap", nearWrap, 100, "now.qsb", {30}, 600, {}, {120, 210, 300, 420, 510, 600}},
      {"no handler", 0, 10, "", {30}, 300, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameClock = c.start;
    TOrviTimer* timer = NewTimer();
    timer->SetOnNotify(c.handler);
    timer->SetDelay(c.delay);
    EXPECT_EQ(timer->GetLastTime(), c.start);
    std::vector<std::int32_t> posts;
    std::int32_t offset = 0;
    for (std::size_t frame = 0; offset < c.end; ++frame) {
      const std::int32_t ms = c.frames[std::min(frame, c.frames.size() - 1)];
      H.Frame(ms);
      offset += ms;
      ASSERT_EQ(GameClock, ClockPlus(c.start, offset));
      if (HasPending(timer)) posts.push_back(offset);
      if (const auto action = c.actions.find(offset); action != c.actions.end())
        action->second(*timer);
    }
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(timer->GetFired(), !c.posts.empty());
    timer->DetachAndFree();
    H.Frame(16);  // takes whatever is left of the queue
  }
}

TEST_F(TimerTiming, DroppedEventNeverRunsItsHandler) {
  TOrviTimer* timer = NewTimer();
  timer->SetOnNotify("now.qsb");
  timer->SetDelay(100);
  H.Frames(2, 50);
  ASSERT_TRUE(HasPending(timer));
  timer->SetPaused(true);
  EXPECT_FALSE(HasPending(timer));
  H.Frames(4, 50);
  EXPECT_EQ(Runs(), 0);
  // The same value changes nothing: no restart.
  timer->SetPaused(true);
  EXPECT_EQ(timer->GetLastTime(), 100);
  timer->SetPaused(false);
  EXPECT_EQ(timer->GetLastTime(), 300);
  // SetDelay restarts even when unchanged.
  H.Frame(50);
  timer->SetDelay(100);
  EXPECT_EQ(timer->GetLastTime(), 350);
}

TEST_F(TimerTiming, OneShotLivesWhileItsHandlerRunsAndGoesOnTheNextTick) {
  TOrviTimer* timer = NewTimer();
  TObjectRef<TOrviTimer> ref(timer);
  timer->SetOnNotify("held.qsb");
  timer->SetDelay(500);
  timer->SetAutoScrap(true);
  H.Frames(5, 100);
  EXPECT_TRUE(HasPending(timer));
  for (int frame = 0; frame < 2; ++frame) {
    H.Frame(100);  // the handler is taken and waits
    ASSERT_TRUE(ref);
    EXPECT_EQ(Runs(), 0);
  }
  H.Frame(100);  // it returns; the tick after it frees the timer
  EXPECT_EQ(Runs(), 1);
  EXPECT_FALSE(ref);
  H.Frames(10, 100);
  EXPECT_EQ(Runs(), 1);
}

TEST(TimerRecord, WriteReadWriteAndTheVersionGates) {
  TSceneHarness h{16, 16};
  GameClock = 1234;
  TOrviTimer* timer = NewObject<TOrviTimer>(*h.Scene);
  timer->SetName("t");
  timer->SetOnNotify("h.qsb:l");
  timer->SetDelay(-7);
  timer->SetPaused(true);
  timer->SetAutoScrap(true);
  TMemoryStream first;
  timer->SaveToStream(first);

  // The bytes after the base record (name "t", priority, sub-order, tag).
  const std::vector<std::uint8_t> tail = {7,   0,   0,    0,    'h',  '.',  'q', 's', 'b',
                                          ':', 'l', 0xF9, 0xFF, 0xFF, 0xFF, 1,   1,   0};
  ASSERT_GE(first.GetSize(), static_cast<std::int64_t>(tail.size()));
  const auto* bytes = static_cast<const std::uint8_t*>(first.Memory());
  EXPECT_EQ(
      std::vector<std::uint8_t>(bytes + first.GetSize() - tail.size(), bytes + first.GetSize()),
      tail);

  GameClock = 99999;
  TOrviTimer* loaded = NewObject<TOrviTimer>(*h.Scene);
  first.SetPosition(0);
  loaded->LoadFromStream(first, 144);
  EXPECT_EQ(first.GetPosition(), first.GetSize());
  EXPECT_EQ(loaded->GetLastTime(), 99999);  // a fresh period
  TMemoryStream second;
  loaded->SaveToStream(second);
  ASSERT_EQ(second.GetSize(), first.GetSize());
  EXPECT_EQ(std::memcmp(first.Memory(), second.Memory(), first.GetSize()), 0);

  // Before 104 the record ends with the paused byte.
  TMemoryStream old;
  WriteStreamString(old, "o");  // the base record of 103: name and priority
  WriteStreamInt(old, 0);
  WriteStreamString(old, "h.qsb");
  WriteStreamInt(old, 250);
  WriteStreamByte(old, 0);
  WriteStreamByte(old, 0xAA);  // what follows the record
  old.SetPosition(0);
  TOrviTimer* older = NewObject<TOrviTimer>(*h.Scene);
  older->LoadFromStream(old, 103);
  EXPECT_EQ(old.GetPosition(), old.GetSize() - 1);
  EXPECT_EQ(older->GetOnNotify(), "h.qsb");
  EXPECT_EQ(older->GetDelay(), 250);
  EXPECT_FALSE(older->GetAutoScrap());
  EXPECT_FALSE(older->GetFired());
}

TEST(TimerKind, TheFactoryMakesTheTimerAndThePropertyMotion) {
  RegisterSceneKinds();
  TOrviBaseList scene;
  for (const std::int32_t type : {QT_TIMER, QT_PROPMOTION}) {
    TOrviObject* object = scene.CreateByType(type);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetCompoType(), type);
    EXPECT_EQ(object->GetName().rfind("object", 0), 0u);  // named as every made object
    object->DetachAndFree();
  }
}

}  // namespace
}  // namespace orvi
