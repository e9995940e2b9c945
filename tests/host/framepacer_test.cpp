// The frame thread's arithmetic with a fake clock, the cached date and time, and the frame thread
// itself: its hand-off to the main thread, its pause, and a stop while a frame is handed over.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/cachednow.h"
#include "host/hostglobals.h"
#include "host/view/framepacer.h"
#include "host/view/loopthread.h"
#include "platform/frame_thread.h"
#include "platform/shell.h"

namespace orvi::test {
namespace {

class TFakeClock : public platform::TMonotonicClock {
 public:
  explicit TFakeClock(std::uint64_t start = 1000) : Now(start) {}
  std::uint64_t Milliseconds() override { return Now.load(); }
  std::atomic<std::uint64_t> Now;
};

TEST(FramePacer, WaitsClockStepsAndFrameLength) {
  struct TCase {
    const char* Name;
    std::int32_t ClockBefore;
    std::uint64_t Interval;  // between the first reading and the wake
    std::int64_t NextWait;
    std::int32_t ClockAfter;
    std::int32_t FrameElapsed;
  };
  static const TCase kCases[] = {
      {"e = 0", 0, 0, 15, 0, 0},
      {"e = 3", 0, 3, 12, 3, 3},
      {"e = 14", 100, 14, 1, 114, 14},
      {"e = 15", 100, 15, 1, 115, 15},
      {"e = 20", 0, 20, 1, 20, 20},
      {"e = 160", 0, 160, 1, 160, 160},
      {"e = 161", 0, 161, 1, 161, 160},
      // A modal box held the main thread.
      {"stall of 1000 ms", 500, 1000, 1, 1500, 160},
      // A suspended thread resumed after 5 s: one jump, the frame still capped.
      {"pause of 5 s", 0, 5000, 1, 5000, 160},
      // Past 2^31 - 1 the clock wraps, as 32-bit unsigned arithmetic does.
      {"wrap", 2147483647 - 5, 10, 5, -2147483647 - 1 + 4, 10},
      {"from -1", -1, 1, 14, 0, 1},
      // A reading beyond 32 bits of interval still caps and wraps.
      {"huge", 0, 0x100000005ull, 1, 5, 160},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFramePacer pacer;
    pacer.Start(77);
    EXPECT_EQ(pacer.Wait(), 1);  // the first wait
    const std::uint64_t e = pacer.Wake(77 + c.Interval);
    EXPECT_EQ(e, c.Interval);
    EXPECT_EQ(pacer.Wait(), c.NextWait);
    std::int32_t clock = c.ClockBefore, elapsed = -7;
    TFramePacer::Advance(e, clock, elapsed);
    EXPECT_EQ(clock, c.ClockAfter);
    EXPECT_EQ(elapsed, c.FrameElapsed);
  }
}

TEST(FramePacer, EachWaitFollowsThePreviousInterval) {
  // Wakes at the times a loaded machine might give: each wait is 15 minus the interval before.
  TFramePacer pacer;
  pacer.Start(0);
  const std::uint64_t wakes[] = {1, 16, 19, 39, 40, 40};
  const std::int64_t waits[] = {14, 1, 12, 1, 14, 15};
  std::uint64_t last = 0;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pacer.Wake(wakes[i]), wakes[i] - last);
    EXPECT_EQ(pacer.Wait(), waits[i]);
    last = wakes[i];
  }
  // A clock read earlier than before counts as no time.
  EXPECT_EQ(pacer.Wake(30), 0u);
  EXPECT_EQ(pacer.Wait(), 15);
}

class TCountingWallClock : public platform::TWallClock {
 public:
  platform::TLocalTime LocalNow() override {
    ++Reads;
    platform::TLocalTime t;
    t.Year = 2026;
    t.Second = Reads;
    return t;
  }
  int Reads = 0;
};

TEST(FrameCachedNow, ReadsOncePerClockStep) {
  ResetHostGlobals();
  TCountingWallClock clock;
  GameClock = -1;  // the first call reads whatever the clock says
  EXPECT_EQ(CachedNow(clock).Second, 1);
  EXPECT_EQ(CachedNow(clock).Second, 1);  // the same frame
  EXPECT_EQ(clock.Reads, 1);
  GameClock = 15;
  EXPECT_EQ(CachedNow(clock).Second, 2);
  EXPECT_EQ(CachedNow(clock).Second, 2);
  GameClock = -1;  // any change reads, back again too
  EXPECT_EQ(CachedNow(clock).Second, 3);
  EXPECT_EQ(clock.Reads, 3);
  ResetCachedNow();
  EXPECT_EQ(CachedNow(clock).Second, 4);
  ResetHostGlobals();
}

TEST(FrameCachedNow, SystemClockGivesAPlausibleLocalTime) {
  const platform::TLocalTime t = platform::SystemWallClock().LocalNow();
  EXPECT_GE(t.Year, 2024);
  EXPECT_GE(t.Month, 1);
  EXPECT_LE(t.Month, 12);
  EXPECT_GE(t.Day, 1);
  EXPECT_LE(t.Day, 31);
  EXPECT_GE(t.DayOfWeek, 0);
  EXPECT_LE(t.DayOfWeek, 6);
  EXPECT_LT(t.Millisecond, 1000);
  const std::uint64_t a = platform::SystemMonotonicClock().Milliseconds();
  EXPECT_GE(platform::SystemMonotonicClock().Milliseconds(), a);
}

// A shell whose posts the test waits for; the test's thread plays the main thread.
class TPostShell : public platform::TNullShell {
 public:
  void Post(platform::TShellMessage message) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      ++m_posts;
      Last = message;
    }
    m_posted.notify_all();
  }
  // Waits until `count` posts have been made in all; false when a generous limit passes.
  bool WaitPosts(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_posted.wait_for(lock, std::chrono::seconds(30), [&] { return m_posts >= count; });
  }
  int Posts() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_posts;
  }
  platform::TShellMessage Last = 0;

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  int m_posts = 0;
};

TEST(FrameThread, HandsEachFrameToTheMainThread) {
  ResetHostGlobals();
  TPostShell shell;
  TFakeClock clock;
  std::vector<std::int32_t> frames;  // FrameElapsed as each frame saw it
  {
    TLoopThread thread(shell, clock);
    thread.OnTick = [&] { frames.push_back(FrameElapsed); };
    EXPECT_TRUE(thread.Suspended());  // created suspended: nothing runs
    thread.Resume();
    // Each wake's interval is measured before its post, so the clock is moved before the
    // hand-off that precedes the wake it should show in. The worker waits for each hand-off:
    // however long the clock runs meanwhile, no second frame is posted.
    ASSERT_TRUE(shell.WaitPosts(1));
    EXPECT_EQ(shell.Last, WM_LOOPTICK);
    clock.Now += 40;
    thread.TakeHandOff();
    EXPECT_EQ(GameClock, 0);
    ASSERT_TRUE(shell.WaitPosts(2));
    clock.Now += 10;
    thread.TakeHandOff();
    EXPECT_EQ(GameClock, 40);
    EXPECT_EQ(FrameElapsed, 40);
    thread.TakeHandOff();  // a hand-off taken twice runs once
    // While the display mode changes, a wake advances the clock and runs no frame.
    ASSERT_TRUE(shell.WaitPosts(3));
    FullScreenSwitching = true;
    thread.TakeHandOff();
    FullScreenSwitching = false;
    EXPECT_EQ(GameClock, 50);
    EXPECT_EQ(FrameElapsed, 10);
    EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 40}));

    // Suspended while 5 s pass: no frame while suspended, then one frame spanning the pause,
    // then frames of their own length again.
    thread.Suspend();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (shell.Posts() == 4) thread.TakeHandOff();  // a wake already past its pause
    const int before = shell.Posts();
    clock.Now += 5000;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(shell.Posts(), before);
    const std::int32_t clockBefore = GameClock;
    thread.Resume();
    ASSERT_TRUE(shell.WaitPosts(before + 1));
    thread.TakeHandOff();
    EXPECT_EQ(GameClock - clockBefore, 5000);
    EXPECT_EQ(FrameElapsed, kMaxFrameElapsed);
    ASSERT_TRUE(shell.WaitPosts(before + 2));
    thread.TakeHandOff();
    EXPECT_EQ(GameClock - clockBefore, 5000);  // no catch-up: the next frame measured nothing
    EXPECT_EQ(FrameElapsed, 0);
    // Ends here with a frame handed over and not taken: the destructor drops it.
    ASSERT_TRUE(shell.WaitPosts(before + 3));
  }
  ResetHostGlobals();
}

TEST(FrameThread, StopDropsAPendingHandOffAndALaterMessageDoesNothing) {
  TPostShell shell;
  TFakeClock clock;
  std::atomic<int> frames{0};
  platform::TFrameThread thread(
      clock, {nullptr, [] { return std::int64_t{1}; },
              [](std::uint64_t now) -> std::optional<std::uint64_t> { return now; },
              [&shell] { shell.Post(WM_LOOPTICK); }});
  thread.Start();
  ASSERT_TRUE(shell.WaitPosts(1));
  thread.Stop();  // would hang if it waited for the frame
  EXPECT_FALSE(thread.RunHandOff([&](std::uint64_t) { ++frames; }));
  EXPECT_EQ(frames.load(), 0);
  thread.Stop();  // again: nothing
  // Never started: stopping ends at once, and a suspended thread stops as well.
  platform::TFrameThread idle(clock, {});
  idle.Stop();
  platform::TFrameThread paused(clock, {});
  paused.SetPaused(true);
  paused.Start();
  EXPECT_TRUE(paused.Paused());
}

TEST(FrameThread, AFrameMayNotNestAnother) {
  TPostShell shell;
  TFakeClock clock;
  platform::TFrameThread thread(
      clock, {nullptr, nullptr, [](std::uint64_t) -> std::optional<std::uint64_t> { return 5; },
              [&shell] { shell.Post(WM_LOOPTICK); }});
  thread.Start();
  ASSERT_TRUE(shell.WaitPosts(1));
  bool nested = true;
  std::uint64_t seen = 0;
  EXPECT_TRUE(thread.RunHandOff([&](std::uint64_t value) {
    seen = value;
    nested = thread.RunHandOff([](std::uint64_t) {});
  }));
  EXPECT_EQ(seen, 5u);
  EXPECT_FALSE(nested);
  // An error out of a frame still releases the worker, which hands over the next one.
  ASSERT_TRUE(shell.WaitPosts(2));
  EXPECT_THROW(thread.RunHandOff([](std::uint64_t) { throw std::runtime_error("frame"); }),
               std::runtime_error);
  EXPECT_TRUE(shell.WaitPosts(3));
}

}  // namespace
}  // namespace orvi::test
