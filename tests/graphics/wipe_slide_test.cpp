// The transitions that move, stretch and zoom whole images: the geometry of each step on a
// recording surface, against rectangles worked out by hand, and pixels end to end at 16 and 32
// bits (the scroll against shifted copies, the shrink and grow through the difference mask, the
// card twist's untouched rows, the mosaic's cross-fade), then goldens of every kind.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"
#include "support/recording_dibx.h"
#include "wipe_golden.h"

namespace {

using namespace orvi;
using orvi::test::TRecordedCall;
using orvi::test::TRecordedOp;
using orvi::test::TRecordingDIBX;

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

TRect Bounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return Rect(x, y, x + w, y + h);
}

struct TMMXScope {
  bool saved = MMXAvailable;
  explicit TMMXScope(bool value) { MMXAvailable = value; }
  ~TMMXScope() { MMXAvailable = saved; }
};

// Distinct pixels per image and place, every channel away from 0 and its maximum.
std::uint32_t ImagePixel(int image, int x, int y) {
  return 0x9E3779B9u * static_cast<std::uint32_t>(image * 131 + x * 7 + y * 17 + 1);
}

void Patterned(TDIBX& s, int w, int h, int bitCount, int image) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, ImagePixel(image, x, y));
}

// The pixel as stored at the surface's depth.
std::uint32_t Stored(const TCustomDIBX& s, std::uint32_t v) {
  return s.GetStorageBitCount() == 16 ? v & 0xFFFF : v;
}

struct TKind {
  int Number;
  TWipeFactory Make;
  const char* Name;
};

const TKind kKinds[] = {
    {6, &MakeWipe<TWipeScrollH>, "scroll H"},  {7, &MakeWipe<TWipeScrollV>, "scroll V"},
    {15, &MakeWipe<TWipeMosaic>, "mosaic"},    {16, &MakeWipe<TWipeSudareH>, "blind H"},
    {17, &MakeWipe<TWipeSudareV>, "blind V"},  {22, &MakeWipe<TWipeSmall>, "shrink"},
    {23, &MakeWipe<TWipeBig>, "grow"},         {27, &MakeWipe<TWipeTwistH>, "twist H"},
    {28, &MakeWipe<TWipeTwistV>, "twist V"},   {30, &MakeWipe<TWipeZoomin>, "zoom"},
    {32, &MakeWipe<TWipeRubberH>, "rubber H"}, {33, &MakeWipe<TWipeRubberV>, "rubber V"},
};

// A recording target with two patterned images of its size, and a step at a position.
struct TScene {
  TRecordingDIBX Target;
  TDIBX From, To;
  TScene(int w, int h, int bitCount = 32) {
    Target.SetSize(w, h, bitCount);
    Patterned(From, w, h, bitCount, 1);
    Patterned(To, w, h, bitCount, 2);
  }
  std::unique_ptr<TCustomWipe> Make(TWipeFactory make, bool reverse = false) {
    auto w = make(&Target, &From, &To);
    w->SetReverse(reverse);
    return w;
  }
  // The calls of one step, less the leading AddClip of the bounds (checked once for all kinds).
  std::vector<TRecordedCall> StepCalls(TCustomWipe& w, std::int32_t position,
                                       std::int32_t duration) {
    Target.Calls.clear();
    w.Duration = duration;
    w.Position = position;
    w.Step();
    std::vector<TRecordedCall> calls = Target.Calls;
    if (!calls.empty() && calls.front().Op == TRecordedOp::AddClip) calls.erase(calls.begin());
    return calls;
  }
};

// An unscaled draw of `rect` of `source` at (x, y), as a step makes it.
TRecordedCall DrawCall(const TCustomDIBX& source, std::int32_t x, std::int32_t y,
                       const TRect& rect) {
  TRecordedCall c;
  c.Op = TRecordedOp::Draw;
  c.Source = &source;
  c.X = x;
  c.Y = y;
  c.Src = rect;
  return c;
}

TRecordedCall StretchCall(const TRect& dest, const TCustomDIBX& source, const TRect& src,
                          std::int32_t alpha = 255) {
  TRecordedCall c;
  c.Op = TRecordedOp::StretchDrawAlpha;
  c.Dest = dest;
  c.Source = &source;
  c.Src = src;
  c.Alpha = alpha;
  return c;
}

TRecordedCall FillCall(const TRect& dest) {
  TRecordedCall c;
  c.Op = TRecordedOp::FillRect;
  c.Dest = dest;
  return c;
}

// Compares what a step's geometry is made of: operation, source, rectangles, position, alpha,
// flags (the rotating draws' own values are compared by their tests).
void ExpectCalls(const std::vector<TRecordedCall>& actual,
                 const std::vector<TRecordedCall>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "call " << i << ": " << actual[i]);
    const TRecordedCall &a = actual[i], &e = expected[i];
    EXPECT_EQ(a.Op, e.Op);
    EXPECT_EQ(a.Source, e.Source);
    EXPECT_EQ(a.Src, e.Src);
    if (e.Op == TRecordedOp::Draw) {
      EXPECT_EQ(a.X, e.X);
      EXPECT_EQ(a.Y, e.Y);
    } else {
      EXPECT_EQ(a.Dest, e.Dest);
    }
    if (e.Op == TRecordedOp::FillRect) {
      EXPECT_EQ(a.Pixel, 0u);
    }
    if (e.Op == TRecordedOp::StretchDrawAlpha) {
      EXPECT_EQ(a.Alpha, e.Alpha);
    }
    EXPECT_FALSE(a.Transparent);
    EXPECT_FALSE(a.MirrorH);
    EXPECT_FALSE(a.FlipV);
  }
}

// ---- The frame every kind shares ----

TEST(SlideWipeFrame, TheKindTableMakesEachClass) {
  TScene s(8, 6);
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.Name);
    const auto made = CreateWipe(static_cast<std::uint8_t>(k.Number), &s.Target, &s.From, &s.To);
    ASSERT_NE(made, nullptr);
    const auto direct = k.Make(&s.Target, &s.From, &s.To);
    EXPECT_EQ(typeid(*made), typeid(*direct));
  }
}

TEST(SlideWipeFrame, EveryKindClipsToItsBoundsDrawsAndEnds) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.Name);
    TScene s(10, 6);
    const auto w = s.Make(k.Make);
    w->Params = {3, 2, -1, -1, -1, -1};
    w->Duration = 8;
    w->Position = 3;
    EXPECT_FALSE(w->Step());
    EXPECT_EQ(w->Params, (std::array<std::int32_t, 6>{3, 2, 0, 0, 10, 6}));
    ASSERT_GE(s.Target.Calls.size(), 2u);
    EXPECT_EQ(s.Target.Calls[0].Op, TRecordedOp::AddClip);
    EXPECT_EQ(s.Target.Calls[0].Dest, Rect(0, 0, 10, 6));
    // Every draw is cut to the bounds.
    for (const TRecordedCall& c : s.Target.Calls) EXPECT_EQ(c.Clip, Rect(0, 0, 10, 6)) << c;

    // At and past the end: the rectangle, true, and no drawing at all.
    for (const std::int32_t position : {8, 9, kMaxInt}) {
      s.Target.Calls.clear();
      w->Params[4] = -1;
      w->Position = position;
      EXPECT_TRUE(w->Step());
      EXPECT_EQ(w->Params[4], 10);
      EXPECT_TRUE(s.Target.Calls.empty());
    }
  }
}

TEST(SlideWipeFrame, SurfacesThatDoNotAgreeDrawNothing) {
  struct TCase {
    const char* name;
    int fromWidth, toHeight, toBitCount;
  };
  const TCase cases[] = {
      {"narrower from", 9, 6, 32}, {"shorter to", 10, 5, 32}, {"to at 16 bits", 10, 6, 16}};
  for (const TKind& k : kKinds) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << k.Name << ", " << c.name);
      TRecordingDIBX target;
      target.SetSize(10, 6, 32);
      TDIBX from, to;
      Patterned(from, c.fromWidth, 6, 32, 1);
      Patterned(to, 10, c.toHeight, c.toBitCount, 2);
      const auto w = k.Make(&target, &from, &to);
      w->DiffOnly = true;
      w->Prepare();
      w->Duration = 8;
      w->Position = 3;
      EXPECT_FALSE(w->Step());
      EXPECT_EQ(w->Params[4], 10);
      EXPECT_TRUE(target.Calls.empty());
    }
    SCOPED_TRACE(k.Name);
    TDIBX s;
    s.SetSize(4, 4, 32);
    const auto missing = k.Make(&s, nullptr, &s);
    missing->Prepare();
    EXPECT_FALSE(missing->Step());
    const auto noTarget = k.Make(nullptr, &s, &s);
    noTarget->Prepare();
    EXPECT_FALSE(noTarget->Step());
    EXPECT_EQ(noTarget->Params[4], 0);
    // A target without pixels: at most the clip is touched.
    TRecordingDIBX empty;
    TDIBX none;
    const auto nothing = k.Make(&empty, &none, &none);
    nothing->DiffOnly = true;
    nothing->Prepare();
    EXPECT_FALSE(nothing->Step());
    for (const TRecordedCall& c : empty.Calls) EXPECT_EQ(c.Op, TRecordedOp::AddClip) << c;
  }
}

// ---- Scroll ----

TEST(SlideWipeScroll, FirstFramePutsTheImageBeingShownWhollyPastTheEdge) {
  TScene s(64, 48);
  const auto h = s.Make(&MakeWipe<TWipeScrollH>);
  ExpectCalls(s.StepCalls(*h, 0, 100), {DrawCall(s.From, 0, 0, Rect(0, 0, 64, 48)),
                                        DrawCall(s.To, 64, 0, Rect(0, 0, 64, 48))});
  // 64 * 99 div 100 = 63, and with Reverse both move right.
  ExpectCalls(s.StepCalls(*h, 99, 100), {DrawCall(s.From, -63, 0, Rect(0, 0, 64, 48)),
                                         DrawCall(s.To, 1, 0, Rect(0, 0, 64, 48))});
  const auto r = s.Make(&MakeWipe<TWipeScrollV>, true);
  ExpectCalls(s.StepCalls(*r, 30, 100), {DrawCall(s.From, 0, 14, Rect(0, 0, 64, 48)),
                                         DrawCall(s.To, 0, -34, Rect(0, 0, 64, 48))});
}

TEST(SlideWipeScroll, TargetIsTheTwoShiftedImagesAtEveryPosition) {
  constexpr int kW = 24, kH = 16, kDuration = 29;
  struct TCase {
    TWipeFactory make;
    bool vertical, reverse;
  };
  const TCase cases[] = {{&MakeWipe<TWipeScrollH>, false, false},
                         {&MakeWipe<TWipeScrollH>, false, true},
                         {&MakeWipe<TWipeScrollV>, true, false},
                         {&MakeWipe<TWipeScrollV>, true, true}};
  for (const int bitCount : {16, 32}) {
    for (const TCase& c : cases) {
      TDIBX target, from, to;
      Patterned(target, kW, kH, bitCount, 3);
      Patterned(from, kW, kH, bitCount, 1);
      Patterned(to, kW, kH, bitCount, 2);
      const auto w = c.make(&target, &from, &to);
      w->SetReverse(c.reverse);
      w->Duration = kDuration;
      for (int p = 0; p < kDuration; ++p) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits, vertical " << c.vertical
                                        << ", reverse " << c.reverse << ", position " << p);
        w->Position = p;
        w->Step();
        const int n = c.vertical ? kH : kW;
        const int d = n * p / kDuration;
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            // The picture strip [from | to] (or [to | from] with Reverse) seen through a window.
            const int along = c.vertical ? y : x;
            const int at = c.reverse ? along - d : along + d;
            const bool showsTo = c.reverse ? at < 0 : at >= n;
            const int inImage = showsTo ? (c.reverse ? at + n : at - n) : at;
            const int sx = c.vertical ? x : inImage, sy = c.vertical ? inImage : y;
            const std::uint32_t expected = ImagePixel(showsTo ? 2 : 1, sx, sy);
            if (target.GetPixel(x, y) != Stored(target, expected)) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// ---- Mosaic ----

TEST(SlideWipeMosaic, ThumbnailFollowsTheScale) {
  struct TCase {
    std::int32_t m;
    std::int32_t width, height;  // (W shr 2) * s shr 8, (H shr 2) * s shr 8
  };
  // 640 x 480 at Duration 1023, so m is the position. s = 263 at 0, 24 at 511 and 512, 24 + 239
  // at 1022; (160 * 24) >> 8 = 15, (120 * 24) >> 8 = 11. At 255, s = 263 - 127 * 15 div 16 = 144;
  // at 767 and 768, 24 + 119 = 143 and 24 + 120 = 144.
  const TCase cases[] = {{0, 164, 123}, {1, 164, 123},   {255, 90, 67}, {511, 15, 11},
                         {512, 15, 11}, {513, 15, 11},   {514, 15, 11}, {767, 89, 67},
                         {768, 90, 67}, {1022, 164, 123}};
  TScene s(640, 480, 16);
  const auto w = s.Make(&MakeWipe<TWipeMosaic>);
  auto* mosaic = dynamic_cast<TWipeMosaic*>(w.get());
  ASSERT_NE(mosaic, nullptr);
  EXPECT_EQ(mosaic->Work.GetWidth(), 640);
  EXPECT_EQ(mosaic->Work.GetHeight(), 480);
  EXPECT_EQ(mosaic->Work.GetBitCount(), 16);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m);
    ExpectCalls(s.StepCalls(*w, c.m, 1023),
                {StretchCall(Rect(0, 0, 640, 480), mosaic->Work, Bounds(0, 0, c.width, c.height))});
  }
  // A target of a few pixels still has a thumbnail of one.
  TScene tiny(3, 2);
  const auto t = tiny.Make(&MakeWipe<TWipeMosaic>);
  ExpectCalls(
      tiny.StepCalls(*t, 0, 10),
      {StretchCall(Rect(0, 0, 3, 2), dynamic_cast<TWipeMosaic&>(*t).Work, Rect(0, 0, 1, 1))});
}

TEST(SlideWipeMosaic, WorkOfAnotherSizeDrawsNothing) {
  // Work keeps the size the target had at construction; a target resized since is not drawn.
  TScene s(10, 6);
  const auto w = s.Make(&MakeWipe<TWipeMosaic>);
  s.Target.SetSize(12, 6, 32);
  Patterned(s.From, 12, 6, 32, 1);
  Patterned(s.To, 12, 6, 32, 2);
  EXPECT_TRUE(s.StepCalls(*w, 3, 10).empty());
  EXPECT_TRUE(s.Target.Calls.empty());
  s.Target.SetSize(10, 6, 16);
  Patterned(s.From, 10, 6, 16, 1);
  Patterned(s.To, 10, 6, 16, 2);
  EXPECT_TRUE(s.StepCalls(*w, 3, 10).empty());
  EXPECT_TRUE(s.Target.Calls.empty());
}

TEST(SlideWipeMosaic, CrossFadesThroughTheThumbnailInFourPhases) {
  // Two plain images: the thumbnail's first pixel is the blend of the phase.
  for (const bool fast : {false, true}) {
    TMMXScope mmx(fast);
    TDIBX target, from, to;
    target.SetSize(64, 48, 32);
    from.SetSize(64, 48, 32);
    to.SetSize(64, 48, 32);
    const std::uint32_t f = 0x00204060, t = 0x00E0A080;
    from.Fill(f);
    to.Fill(t);
    const auto w = MakeWipe<TWipeMosaic>(&target, &from, &to);
    auto& work = dynamic_cast<TWipeMosaic&>(*w).Work;
    w->Duration = 1023;
    struct TCase {
      std::int32_t m, alpha;  // alpha -1: the image being left alone, 256: the other alone
    };
    const TCase cases[] = {{0, -1},    {255, -1},  {256, 0},   {300, 11},  {511, 63},
                           {512, 128}, {600, 172}, {767, 255}, {768, 256}, {1022, 256}};
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "fast " << fast << ", m " << c.m);
      work.Fill(0);
      target.Fill(0x00123456);
      w->Position = c.m;
      w->Step();
      std::uint32_t expected = c.alpha < 0 ? f : c.alpha == 256 ? t : f;
      if (c.alpha > 0 && c.alpha < 256) {
        expected = ApplyAlpha(t, f, c.alpha, 0xFF0000, 0xFF00, 0xFF);
      }
      EXPECT_EQ(work.GetPixel(0, 0) & 0xFFFFFF, expected);
      // The enlargement covers the whole target.
      EXPECT_EQ(target.GetPixel(63, 47) & 0xFFFFFF, expected);
    }
  }
}

// ---- Rolled blind ----

TEST(SlideWipeSudare, SmearsOneLineOverThePartPassed) {
  TScene s(8, 4);
  struct TCase {
    const char* name;
    TWipeFactory make;
    bool reverse;
    std::int32_t position;  // of 100
    std::vector<TRecordedCall> calls;
  };
  const TRect rows8 = Rect(0, 0, 8, 4);
  (void)rows8;
  const TCase cases[] = {
      // k = 15 * 20 div 100 = 3 on the image being left.
      {"first half",
       &MakeWipe<TWipeSudareH>,
       false,
       20,
       {StretchCall(Bounds(0, 0, 4, 4), s.From, Bounds(3, 0, 1, 4)),
        DrawCall(s.From, 4, 0, Bounds(4, 0, 4, 4))}},
      // k = 15 * 99 div 100 = 14, so 15 - 14 = 1 on the image being shown: column 1 over 0 and 1.
      {"last frame",
       &MakeWipe<TWipeSudareH>,
       false,
       99,
       {StretchCall(Bounds(0, 0, 2, 4), s.To, Bounds(1, 0, 1, 4)),
        DrawCall(s.To, 2, 0, Bounds(2, 0, 6, 4))}},
      // k = 15 * 50 div 100 = 7 = W - 1: the whole width smeared, nothing left in place.
      {"turning point",
       &MakeWipe<TWipeSudareH>,
       false,
       50,
       {StretchCall(Bounds(0, 0, 8, 4), s.From, Bounds(7, 0, 1, 4))}},
      {"turning point, the other side",
       &MakeWipe<TWipeSudareH>,
       false,
       54,
       {StretchCall(Bounds(0, 0, 8, 4), s.To, Bounds(7, 0, 1, 4))}},
      // With Reverse, k = 3 and l = 4: column 4 stretched over 4 ... 7, columns 0 ... 3 in place.
      {"reverse",
       &MakeWipe<TWipeSudareH>,
       true,
       20,
       {StretchCall(Bounds(4, 0, 4, 4), s.From, Bounds(4, 0, 1, 4)),
        DrawCall(s.From, 0, 0, Bounds(0, 0, 4, 4))}},
      // Rows: k = 7 * 40 div 100 = 2.
      {"rows",
       &MakeWipe<TWipeSudareV>,
       false,
       40,
       {StretchCall(Bounds(0, 0, 8, 3), s.From, Bounds(0, 2, 8, 1)),
        DrawCall(s.From, 0, 3, Bounds(0, 3, 8, 1))}},
      // k = 7 * 80 div 100 = 5, so 2 on the image being shown, l = 1.
      {"rows, reverse",
       &MakeWipe<TWipeSudareV>,
       true,
       80,
       {StretchCall(Bounds(0, 1, 8, 3), s.To, Bounds(0, 1, 8, 1)),
        DrawCall(s.To, 0, 0, Bounds(0, 0, 8, 1))}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = s.Make(c.make, c.reverse);
    ExpectCalls(s.StepCalls(*w, c.position, 100), c.calls);
  }
}

TEST(SlideWipeSudare, LineRunsAcrossAndBackDownToOne) {
  // Duration 2W - 1 makes k the position: 0 ... W - 1 on the image being left, then W - 1 down to
  // 1 on the image being shown.
  constexpr int kW = 6;
  TScene s(kW, 3);
  const auto w = s.Make(&MakeWipe<TWipeSudareH>);
  std::vector<std::int32_t> columns;
  std::vector<const TCustomDIBX*> images;
  for (int p = 0; p < 2 * kW - 1; ++p) {
    const auto calls = s.StepCalls(*w, p, 2 * kW - 1);
    ASSERT_FALSE(calls.empty());
    columns.push_back(calls[0].Src.Left);
    images.push_back(calls[0].Source);
  }
  EXPECT_EQ(columns, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1}));
  for (int p = 0; p < 2 * kW - 1; ++p) {
    EXPECT_EQ(images[static_cast<std::size_t>(p)], p < kW ? &s.From : &s.To) << p;
  }
}

TEST(SlideWipeSudare, LastFrameSmearsColumnOneOfTheImageBeingShown) {
  // End to end: columns 0 and 1 both show column 1 of the image being shown, the rest is that
  // image in place; the rows of kind 17 likewise.
  for (const int bitCount : {16, 32}) {
    for (const bool rows : {false, true}) {
      SCOPED_TRACE(testing::Message() << bitCount << " bits, rows " << rows);
      TDIBX target, from, to;
      Patterned(target, 20, 14, bitCount, 3);
      Patterned(from, 20, 14, bitCount, 1);
      Patterned(to, 20, 14, bitCount, 2);
      const auto w = rows ? MakeWipe<TWipeSudareV>(&target, &from, &to)
                          : MakeWipe<TWipeSudareH>(&target, &from, &to);
      w->Duration = 1000;
      w->Position = 999;
      w->Step();
      int wrong = 0;
      for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 20; ++x) {
          const int sx = !rows && x == 0 ? 1 : x, sy = rows && y == 0 ? 1 : y;
          if (target.GetPixel(x, y) != Stored(target, ImagePixel(2, sx, sy))) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// ---- Rubber band ----

TEST(SlideWipeRubber, StripNarrowsToOnePixelAtMidTime) {
  // W = 64, Duration 100: k = 127 * Position div 100; the strip is
  // max(1, Nearest(|Position - 50| * (n / 2) / 50)), n = k, or k + 1 with Reverse.
  struct TCase {
    std::int32_t position;
    bool reverse;
    std::int32_t k, sw;
    bool shown;  // the image being shown
  };
  const TCase cases[] = {
      {50, false, 63, 1, false},                           // mid-time: one pixel
      {50, true, 63, 1, false},  {0, false, 0, 1, false},  // n = 0 still takes one pixel
      {0, true, 0, 1, false},     // 0.5 rounds to the even 0, then one pixel
      {4, false, 5, 2, false},    // 46 * 2.5 / 50 = 2.3
      {4, true, 5, 3, false},     // 46 * 3 / 50 = 2.76: the two directions differ
      {20, false, 25, 8, false},  // 30 * 12.5 / 50 = 7.5, to the even 8
      {92, false, 11, 5, true},   // k = 116 -> 127 - 116 = 11; 42 * 5.5 / 50 = 4.62
      {99, false, 2, 1, true},    // k = 125 -> 2; 49 * 1 / 50 = 0.98
      {99, true, 2, 1, true},     // 49 * 1.5 / 50 = 1.47
  };
  TScene s(64, 8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", reverse " << c.reverse);
    const auto w = s.Make(&MakeWipe<TWipeRubberH>, c.reverse);
    const TCustomDIBX& image = c.shown ? s.To : s.From;
    const std::int32_t l = 64 - c.k - 1;
    std::vector<TRecordedCall> expected;
    if (!c.reverse) {
      expected.push_back(StretchCall(Bounds(0, 0, c.k + 1, 8), image,
                                     Bounds(std::max(0, c.k - c.sw), 0, c.sw, 8)));
      if (c.k + 1 < 64) {
        expected.push_back(DrawCall(image, c.k + 1, 0, Bounds(c.k + 1, 0, 64 - c.k - 1, 8)));
      }
    } else {
      expected.push_back(StretchCall(Bounds(l, 0, c.k + 1, 8), image, Bounds(l, 0, c.sw, 8)));
      if (c.k + 1 < 64) expected.push_back(DrawCall(image, 0, 0, Bounds(0, 0, l, 8)));
    }
    ExpectCalls(s.StepCalls(*w, c.position, 100), expected);
  }
}

TEST(SlideWipeRubber, StripIsAboutHalfTheBandNearTheEnds) {
  // At every position the strip's width is within a pixel of |Position - D/2| / (D/2) of half
  // the band, and it stays inside the image; the directions differ by at most a pixel.
  constexpr int kW = 40, kH = 30, kDuration = 200;
  for (const bool vertical : {false, true}) {
    TScene s(kW, kH);
    const auto forward = s.Make(vertical ? &MakeWipe<TWipeRubberV> : &MakeWipe<TWipeRubberH>);
    const auto backward =
        s.Make(vertical ? &MakeWipe<TWipeRubberV> : &MakeWipe<TWipeRubberH>, true);
    const int n = vertical ? kH : kW;
    for (int p = 0; p < kDuration; ++p) {
      SCOPED_TRACE(testing::Message() << "vertical " << vertical << ", position " << p);
      const auto a = s.StepCalls(*forward, p, kDuration);
      const auto b = s.StepCalls(*backward, p, kDuration);
      ASSERT_FALSE(a.empty());
      ASSERT_FALSE(b.empty());
      const auto stripOf = [&](const TRecordedCall& c) {
        return vertical ? c.Src.Bottom - c.Src.Top : c.Src.Right - c.Src.Left;
      };
      const auto bandOf = [&](const TRecordedCall& c) {
        return vertical ? c.Dest.Bottom - c.Dest.Top : c.Dest.Right - c.Dest.Left;
      };
      const double share = std::fabs(p - kDuration / 2.0) / (kDuration / 2.0);
      const int band = bandOf(a[0]);
      EXPECT_NEAR(stripOf(a[0]), std::max(1.0, share * (band - 1) / 2), 1.0);
      EXPECT_LE(std::abs(stripOf(a[0]) - stripOf(b[0])), 1);
      for (const auto* c : {&a[0], &b[0]}) {
        EXPECT_GE(c->Src.Left, 0);
        EXPECT_GE(c->Src.Top, 0);
        EXPECT_LE(c->Src.Right, kW);
        EXPECT_LE(c->Src.Bottom, kH);
      }
      EXPECT_LE(band, n);
    }
  }
}

// ---- Shrink and grow ----

TEST(SlideWipeTurn, ShrinkAndGrowZoomFadeAndTurnAboutTheCentre) {
  TScene s(64, 48);
  struct TCase {
    const char* name;
    TWipeFactory make;
    std::int32_t p0;
    bool reverse;
    std::int32_t position;  // of 10
    double zoom, angle;
    std::int32_t alpha;
  };
  const TCase cases[] = {
      // Shrink: r = (9 - p) / 10, alpha Nearest(r * 255), angle P0 * t / 256 turns.
      {"shrink, first frame", &MakeWipe<TWipeSmall>, 256, false, 0, 0.9, 0, 230},
      {"shrink, once round", &MakeWipe<TWipeSmall>, 256, false, 5, 0.4, kPi, 102},
      {"shrink, the other way", &MakeWipe<TWipeSmall>, 256, true, 5, 0.4, -kPi, 102},
      {"shrink, last frame", &MakeWipe<TWipeSmall>, 256, false, 9, 0, 1.8 * kPi, 0},
      {"shrink, no turn", &MakeWipe<TWipeSmall>, 0, false, 3, 0.6, 0, 153},
      {"shrink, quarter turns", &MakeWipe<TWipeSmall>, 64, false, 2, 0.7, 0.1 * kPi, 178},
      // 0.1 * 255 = 25.5 rounds to the even 26; 0.3 * 255 = 76.5 to 76.
      {"shrink, half to even", &MakeWipe<TWipeSmall>, 0, false, 8, 0.1, 0, 26},
      // Grow: zoom t, angle P0 * (9 - p) / 10 / 256 turns, unwinding to 0.
      {"grow, first frame", &MakeWipe<TWipeBig>, 256, false, 0, 0, 1.8 * kPi, 0},
      {"grow, midway", &MakeWipe<TWipeBig>, 256, false, 5, 0.5, 0.8 * kPi, 128},
      {"grow, the other way", &MakeWipe<TWipeBig>, 256, true, 5, 0.5, -0.8 * kPi, 128},
      {"grow, half to even", &MakeWipe<TWipeBig>, 0, false, 3, 0.3, 0, 76},
      {"grow, last frame", &MakeWipe<TWipeBig>, 256, false, 9, 0.9, 0, 230},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = s.Make(c.make, c.reverse);
    w->SetParam(0, c.p0);
    w->Prepare();
    const bool grow = dynamic_cast<TWipeBig*>(w.get()) != nullptr;
    const auto calls = s.StepCalls(*w, c.position, 10);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Op, TRecordedOp::DrawAll);
    EXPECT_EQ(calls[0].Source, grow ? &s.From : &s.To);
    const TRecordedCall& r = calls[1];
    EXPECT_EQ(r.Op, TRecordedOp::RotZoomDraw);
    EXPECT_EQ(r.Source, grow ? &s.To : &s.From);
    EXPECT_EQ(r.Src, Rect(0, 0, 64, 48));
    EXPECT_EQ(r.X, 32);
    EXPECT_EQ(r.Y, 24);
    EXPECT_EQ(r.CentreX, 32);
    EXPECT_EQ(r.CentreY, 24);
    EXPECT_DOUBLE_EQ(r.ZoomX, c.zoom);
    EXPECT_DOUBLE_EQ(r.ZoomY, c.zoom);
    EXPECT_NEAR(r.Angle, c.angle, 1e-12);
    EXPECT_EQ(r.Alpha, c.alpha);
    EXPECT_FALSE(r.Transparent || r.MirrorH || r.FlipV);
  }
}

TEST(SlideWipeTurn, DiffOnlyDrawsThroughTheDifferenceMask) {
  for (const TWipeFactory make : {&MakeWipe<TWipeSmall>, &MakeWipe<TWipeBig>}) {
    TScene s(16, 12);
    Patterned(s.To, 16, 12, 32, 1);
    s.To.SetPixel(3, 4, s.From.GetPixel(3, 4) ^ 1);
    const auto w = s.Make(make);
    w->DiffOnly = true;
    w->Prepare();
    const auto calls = s.StepCalls(*w, 4, 10);
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[1].Op, TRecordedOp::RotZoomDrawMasked);
    ASSERT_NE(calls[1].Mask, nullptr);
    const TDIBX& mask = *calls[1].Mask;
    EXPECT_EQ(mask.GetWidth(), 16);
    EXPECT_EQ(mask.GetHeight(), 12);
    EXPECT_EQ(mask.GetBitCount(), 8);
    EXPECT_EQ(mask.GetPixel(3, 4), 255u);
    EXPECT_EQ(mask.GetPixel(4, 4), 0u);
    // Prepare again without DiffOnly frees the mask: the plain draw.
    w->DiffOnly = false;
    w->Prepare();
    EXPECT_EQ(s.StepCalls(*w, 4, 10)[1].Op, TRecordedOp::RotZoomDraw);
  }
}

TEST(SlideWipeTurn, DiffOnlyOverEqualImagesShowsTheImageBeingShownAndNothingMoves) {
  for (const int bitCount : {16, 32}) {
    for (const TWipeFactory make : {&MakeWipe<TWipeSmall>, &MakeWipe<TWipeBig>}) {
      TDIBX target, from, to;
      Patterned(target, 32, 24, bitCount, 3);
      Patterned(from, 32, 24, bitCount, 1);
      Patterned(to, 32, 24, bitCount, 1);
      const auto w = make(&target, &from, &to);
      w->SetParam(0, 100);
      w->DiffOnly = true;
      w->Prepare();
      w->Duration = 10;
      for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits, position " << p);
        w->Position = p;
        w->Step();
        int wrong = 0;
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 32; ++x)
            if (target.GetPixel(x, y) != Stored(target, ImagePixel(1, x, y))) ++wrong;
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(SlideWipeTurn, PixelsOfTheShrinkAtOneFrame) {
  // Kind 22 without a turn at r = 0.5 (alpha 128) over a plain image being shown: the centre
  // shows the blend, the corners the image being shown alone.
  for (const int bitCount : {16, 32}) {
    SCOPED_TRACE(bitCount);
    TDIBX target, from, to;
    target.SetSize(32, 24, bitCount);
    from.SetSize(32, 24, bitCount);
    to.SetSize(32, 24, bitCount);
    const std::uint32_t f = bitCount == 16 ? 0xF81F : 0x00FF00FF;
    const std::uint32_t t = bitCount == 16 ? 0x07E0 : 0x0000FF00;
    from.Fill(f);
    to.Fill(t);
    const auto w = MakeWipe<TWipeSmall>(&target, &from, &to);
    w->Duration = 10;
    w->Position = 4;
    w->Step();
    const std::uint32_t blend =
        ApplyAlpha(f, t, 128, target.GetRedMask(), target.GetGreenMask(), target.GetBlueMask());
    EXPECT_EQ(target.GetPixel(16, 12) & 0xFFFFFF, blend & 0xFFFFFF);
    EXPECT_EQ(target.GetPixel(0, 0), t);
    EXPECT_EQ(target.GetPixel(31, 23), t);
  }
}

// ---- Card twist ----

TEST(SlideWipeTwist, FirstFrameDrawsOnlyTheFirstLine) {
  TScene s(20, 10);
  struct TCase {
    TWipeFactory make;
    bool reverse;
    std::vector<TRecordedCall> calls;
  };
  const TCase cases[] = {
      {&MakeWipe<TWipeTwistH>,
       false,
       {FillCall(Bounds(0, 0, 20, 1)),
        StretchCall(Bounds(0, 0, 20, 1), s.From, Bounds(0, 0, 20, 1))}},
      {&MakeWipe<TWipeTwistH>,
       true,
       {FillCall(Bounds(0, 9, 20, 1)),
        StretchCall(Bounds(0, 9, 20, 1), s.From, Bounds(0, 9, 20, 1))}},
      // A column at its full height has no bands to fill.
      {&MakeWipe<TWipeTwistV>,
       false,
       {StretchCall(Bounds(0, 0, 1, 10), s.From, Bounds(0, 0, 1, 10))}},
      {&MakeWipe<TWipeTwistV>,
       true,
       {StretchCall(Bounds(19, 0, 1, 10), s.From, Bounds(19, 0, 1, 10))}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.reverse);
    const auto w = s.Make(c.make, c.reverse);
    ExpectCalls(s.StepCalls(*w, 0, 10), c.calls);
  }
}

TEST(SlideWipeTwist, RowsWorkedOutByHand) {
  // H = 4, W = 10, t = 1/3: phi = pi / 2; e of row i = pi / 2 - i * pi / 8.
  // Row 0: cos(pi / 2) * 10 ~ 6e-16, Nearest 0: black only. Row 1: cos(3 pi / 8) * 10 = 3.83 -> 4,
  // at (10 - 4) div 2 = 3. Row 2: cos(pi / 4) * 10 = 7.07 -> 7 at 1. Row 3: 9.24 -> 9 at 0.
  TScene s(10, 4);
  const auto w = s.Make(&MakeWipe<TWipeTwistH>);
  ExpectCalls(
      s.StepCalls(*w, 1, 3),
      {FillCall(Bounds(0, 0, 10, 1)), FillCall(Bounds(0, 1, 10, 1)),
       StretchCall(Bounds(3, 1, 4, 1), s.From, Bounds(0, 1, 10, 1)), FillCall(Bounds(0, 2, 10, 1)),
       StretchCall(Bounds(1, 2, 7, 1), s.From, Bounds(0, 2, 10, 1)), FillCall(Bounds(0, 3, 10, 1)),
       StretchCall(Bounds(0, 3, 9, 1), s.From, Bounds(0, 3, 10, 1))});
  // t = 5/6: phi = 5 pi / 4. Rows 0 and 1 (e = 5 pi / 4, 9 pi / 8) have turned; row 2 at
  // e = pi: turned as well; row 3 at 7 pi / 8: cos * 10 = -9.24 -> -9, the image being shown
  // at (10 - 9) div 2 = 0. The turned rows 0 ... 2 come from the image being shown in place.
  ExpectCalls(s.StepCalls(*w, 5, 6), {FillCall(Bounds(0, 3, 10, 1)),
                                      StretchCall(Bounds(0, 3, 9, 1), s.To, Bounds(0, 3, 10, 1)),
                                      DrawCall(s.To, 0, 0, Bounds(0, 0, 10, 3))});
  // With Reverse the same rows from the bottom: rows 3 ... 1 turned, row 0 twisting.
  const auto r = s.Make(&MakeWipe<TWipeTwistH>, true);
  ExpectCalls(s.StepCalls(*r, 5, 6), {FillCall(Bounds(0, 0, 10, 1)),
                                      StretchCall(Bounds(0, 0, 9, 1), s.To, Bounds(0, 0, 10, 1)),
                                      DrawCall(s.To, 0, 1, Bounds(0, 1, 10, 3))});
}

TEST(SlideWipeTwist, ColumnsOfOneHeightAreOneRun) {
  // W = 2, H = 1, t = 0.2: phi = 0.3 pi, e = 0.3 pi and 0.05 pi, both of height Nearest(cos e) = 1.
  TScene s(2, 1);
  const auto w = s.Make(&MakeWipe<TWipeTwistV>);
  ExpectCalls(s.StepCalls(*w, 1, 5), {StretchCall(Bounds(0, 0, 2, 1), s.From, Bounds(0, 0, 2, 1))});
  // W = 4, H = 8, t = 1/3: phi = pi / 2, e = pi / 2 - i pi / 8: heights 0, 3, 6, 7 (cos * 8 =
  // 0, 3.06, 5.66, 7.39); each its own run with bands of (8 - d) div 2 above and below.
  TScene t(4, 8);
  const auto v = t.Make(&MakeWipe<TWipeTwistV>);
  ExpectCalls(t.StepCalls(*v, 1, 3), {FillCall(Bounds(0, 0, 1, 4)), FillCall(Bounds(0, 4, 1, 4)),
                                      FillCall(Bounds(1, 0, 1, 2)), FillCall(Bounds(1, 5, 1, 2)),
                                      StretchCall(Bounds(1, 2, 1, 3), t.From, Bounds(1, 0, 1, 8)),
                                      FillCall(Bounds(2, 0, 1, 1)), FillCall(Bounds(2, 7, 1, 1)),
                                      StretchCall(Bounds(2, 1, 1, 6), t.From, Bounds(2, 0, 1, 8)),
                                      StretchCall(Bounds(3, 0, 1, 7), t.From, Bounds(3, 0, 1, 8))});
}

TEST(SlideWipeTwist, RunsAreWholeAndCoverEachTwistingColumnOnce) {
  // At every position and in both directions, each stretch of kind 28 is a whole run (the
  // twisting columns beside it have other heights), every twisting column with a height is
  // stretched once at its height Nearest(cos(e) * H), and no other column is stretched.
  constexpr int kW = 48, kH = 12, kDuration = 40;
  for (const bool reverse : {false, true}) {
    TScene s(kW, kH);
    const auto w = s.Make(&MakeWipe<TWipeTwistV>, reverse);
    for (int p = 0; p < kDuration; ++p) {
      SCOPED_TRACE(testing::Message() << "reverse " << reverse << ", position " << p);
      const double phi = static_cast<double>(p) / kDuration * (3 * kPi) / 2;
      std::vector<int> drawn(kW, 0);
      std::vector<int> heights(kW, -1000);
      for (const TRecordedCall& c : s.StepCalls(*w, p, kDuration)) {
        if (c.Op != TRecordedOp::StretchDrawAlpha) continue;
        for (int x = c.Dest.Left; x < c.Dest.Right; ++x) {
          ++drawn[static_cast<std::size_t>(x)];
          heights[static_cast<std::size_t>(x)] =
              (c.Source == &s.From ? 1 : -1) * (c.Dest.Bottom - c.Dest.Top);
        }
        // Neither neighbour outside the run has the run's height.
        for (const int x : {c.Dest.Left - 1, c.Dest.Right}) {
          if (x < 0 || x >= kW) continue;
          const int i = reverse ? kW - 1 - x : x;
          const double e = phi - static_cast<double>(i) / kW * kPi / 2;
          if (e < 0 || e >= kPi) continue;
          const int d = static_cast<int>(std::nearbyint(std::cos(e) * kH));
          EXPECT_NE(d, (c.Source == &s.From ? 1 : -1) * (c.Dest.Bottom - c.Dest.Top))
              << "column " << x;
        }
      }
      for (int x = 0; x < kW; ++x) {
        const int i = reverse ? kW - 1 - x : x;
        const double e = phi - static_cast<double>(i) / kW * kPi / 2;
        const int d = static_cast<int>(std::nearbyint(std::cos(e) * kH));
        const bool twisting = e >= 0 && e < kPi && d != 0;
        EXPECT_EQ(drawn[static_cast<std::size_t>(x)], twisting ? 1 : 0) << "column " << x;
        if (twisting) {
          EXPECT_EQ(heights[static_cast<std::size_t>(x)], d) << "column " << x;
        }
      }
    }
  }
}

TEST(SlideWipeTwist, LinesNotYetBegunKeepTheTargetsPixels) {
  for (const int bitCount : {16, 32}) {
    for (const bool reverse : {false, true}) {
      for (const bool columns : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << bitCount << " bits, reverse " << reverse << ", columns " << columns);
        constexpr int kW = 24, kH = 16;
        TDIBX target, from, to;
        Patterned(target, kW, kH, bitCount, 3);
        Patterned(from, kW, kH, bitCount, 1);
        Patterned(to, kW, kH, bitCount, 2);
        const auto w = columns ? MakeWipe<TWipeTwistV>(&target, &from, &to)
                               : MakeWipe<TWipeTwistH>(&target, &from, &to);
        w->SetReverse(reverse);
        w->Duration = 100;
        w->Position = 0;
        w->Step();
        // At t = 0 only the first line is drawn: black around the full-size image being left.
        const int n = columns ? kW : kH;
        const int first = reverse ? n - 1 : 0;
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            const bool inFirst = (columns ? x : y) == first;
            const std::uint32_t expected = ImagePixel(inFirst ? 1 : 3, x, y);
            if (target.GetPixel(x, y) != Stored(target, expected)) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0);
        // At t = 0.4, phi = 0.6 pi: lines with i / n > 0.4 have not begun.
        w->Position = 40;
        Patterned(target, kW, kH, bitCount, 3);
        w->Step();
        wrong = 0;
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            const int along = columns ? x : y;
            const int i = reverse ? n - 1 - along : along;
            if (0.6 * kPi - static_cast<double>(i) / n * kPi / 2 >= 0) continue;
            if (target.GetPixel(x, y) != Stored(target, ImagePixel(3, x, y))) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// ---- Zoom ----

TEST(SlideWipeZoom, SourceRectanglesWorkedOutByHand) {
  // W = 64, H = 48, Duration 10: d = p / 5.
  struct TCase {
    std::int32_t p0, p1, position;
    bool shown;
    TRect src;
  };
  const TCase cases[] = {
      // d = 0: the whole image being left.
      {32, 24, 0, false, Bounds(0, 0, 64, 48)},
      // d = 0.8, f = 0.2: 12.8 -> 13 by 9.6 -> 10; the centre point: 32 - 6, 24 - 5.
      {32, 24, 4, false, Bounds(26, 19, 13, 10)},
      // Into the top-left corner: -32 * 0.8 = -25.6 -> -26, + 32 - 6 = 0.
      {0, 0, 4, false, Bounds(0, 0, 13, 10)},
      // d = 1: f = 0, a source of one pixel at the point: -32 + 32 - 0 = 0.
      {0, 0, 5, false, Bounds(0, 0, 1, 1)},
      // Past the far corner: held to W - sw and H - sh.
      {1000, 1000, 4, false, Bounds(51, 38, 13, 10)},
      // d = 1.2 on the image being shown: f = 0.2, k = 0.8, (10 - 32) * 0.8 = -17.6 -> -18,
      // + 32 - 6 = 8; (40 - 24) * 0.8 = 12.8 -> 13, + 24 - 5 = 32.
      {10, 40, 6, true, Bounds(8, 32, 13, 10)},
      // d = 1.8: f = 0.8, 51.2 -> 51 by 38.4 -> 38, k = 0.2: (10 - 32) * 0.2 = -4.4 -> -4,
      // + 32 - 25 = 3; (40 - 24) * 0.2 = 3.2 -> 3, + 24 - 19 = 8.
      {10, 40, 9, true, Bounds(3, 8, 51, 38)},
  };
  TScene s(64, 48);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0 << ", " << c.p1 << " at " << c.position);
    const auto w = s.Make(&MakeWipe<TWipeZoomin>);
    w->SetParam(0, c.p0);
    w->SetParam(1, c.p1);
    ExpectCalls(s.StepCalls(*w, c.position, 10),
                {StretchCall(Rect(0, 0, 64, 48), c.shown ? s.To : s.From, c.src)});
  }
}

TEST(SlideWipeZoom, MidTimeShowsThePointsPixelEverywhere) {
  // At d = 1 the source is the single pixel at the zoom point: (0, 0) for the top-left corner,
  // and for the centre of 20 x 14, (10, 7).
  for (const int bitCount : {16, 32}) {
    struct TCase {
      std::int32_t p0, p1, x, y;
    };
    for (const TCase c : {TCase{0, 0, 0, 0}, TCase{10, 7, 10, 7}, TCase{-50, 99, 0, 13}}) {
      SCOPED_TRACE(testing::Message() << bitCount << " bits, " << c.p0 << ", " << c.p1);
      TDIBX target, from, to;
      Patterned(target, 20, 14, bitCount, 3);
      Patterned(from, 20, 14, bitCount, 1);
      Patterned(to, 20, 14, bitCount, 2);
      const auto w = MakeWipe<TWipeZoomin>(&target, &from, &to);
      w->SetParam(0, c.p0);
      w->SetParam(1, c.p1);
      w->Duration = 10;
      w->Position = 5;
      w->Step();
      int wrong = 0;
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
          if (target.GetPixel(x, y) != Stored(target, ImagePixel(1, c.x, c.y))) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(SlideWipeZoom, SourceStaysInsideTheImageForAnyPoint) {
  std::mt19937 random(63);
  std::uniform_int_distribution<std::int32_t> anywhere(kMinInt, kMaxInt);
  std::uniform_int_distribution<std::int32_t> near(-200, 300);
  struct TSize {
    int w, h;
  };
  for (const TSize size : {TSize{64, 48}, TSize{1, 1}, TSize{7, 3}}) {
    TScene s(size.w, size.h);
    const auto w = s.Make(&MakeWipe<TWipeZoomin>);
    for (int trial = 0; trial < 40; ++trial) {
      const std::int32_t p0 = trial % 2 ? anywhere(random) : near(random);
      const std::int32_t p1 = trial % 3 ? near(random) : anywhere(random);
      w->SetParam(0, p0);
      w->SetParam(1, p1);
      const std::int32_t duration = trial % 4 == 0 ? 97 : 30;
      for (int p = 0; p < duration; ++p) {
        const auto calls = s.StepCalls(*w, p, duration);
        ASSERT_EQ(calls.size(), 1u);
        const TRect r = calls[0].Src;
        SCOPED_TRACE(testing::Message() << p0 << ", " << p1 << " at " << p);
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, size.w);
        EXPECT_LE(r.Bottom, size.h);
        EXPECT_LT(r.Left, r.Right);
        EXPECT_LT(r.Top, r.Bottom);
      }
    }
  }
}

// ---- Long transitions and positions a driver should not give ----

TEST(SlideWipeProgress, LongTransitionsDoNotOverflow) {
  // At Duration 2^31 - 1 the products (2W - 1) * Position and Position * 1023 pass int32; the
  // last frame must still be the last frame.
  TScene s(64, 48);
  const std::int32_t last = kMaxInt - 1;
  const auto blind = s.Make(&MakeWipe<TWipeSudareH>);
  ExpectCalls(s.StepCalls(*blind, last, kMaxInt),
              {StretchCall(Bounds(0, 0, 2, 48), s.To, Bounds(1, 0, 1, 48)),
               DrawCall(s.To, 2, 0, Bounds(2, 0, 62, 48))});
  const auto scroll = s.Make(&MakeWipe<TWipeScrollH>);
  ExpectCalls(s.StepCalls(*scroll, last, kMaxInt), {DrawCall(s.From, -63, 0, Rect(0, 0, 64, 48)),
                                                    DrawCall(s.To, 1, 0, Rect(0, 0, 64, 48))});
  const auto mosaic = s.Make(&MakeWipe<TWipeMosaic>);
  ExpectCalls(s.StepCalls(*mosaic, last, kMaxInt),
              {StretchCall(Rect(0, 0, 64, 48), dynamic_cast<TWipeMosaic&>(*mosaic).Work,
                           Bounds(0, 0, 16, 12))});
  const auto rubber = s.Make(&MakeWipe<TWipeRubberV>);
  ExpectCalls(s.StepCalls(*rubber, last, kMaxInt),
              {StretchCall(Bounds(0, 0, 64, 2), s.To, Bounds(0, 0, 64, 1)),
               DrawCall(s.To, 0, 2, Bounds(0, 2, 64, 46))});
}

TEST(SlideWipeProgress, NegativePositionsDrawTheFirstFrame) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.Name);
    TScene s(20, 12);
    const auto w = s.Make(k.Make);
    w->SetParam(0, 5);
    w->SetParam(1, 7);
    const auto first = s.StepCalls(*w, 0, 50);
    for (const std::int32_t position : {-1, -49, kMinInt}) {
      const auto calls = s.StepCalls(*w, position, 50);
      ASSERT_EQ(calls.size(), first.size()) << position;
      ExpectCalls(calls, first);
    }
    // A duration below 1 counts as 1.
    const auto zero = s.StepCalls(*w, -1, 0);
    ExpectCalls(zero, first);
  }
}

TEST(SlideWipeProgress, EveryKindReadsInsideItsImagesAtEveryPosition) {
  // On real surfaces, at every position of a short and a long transition and at the int32
  // extremes of the parameters; the sanitizer build checks the reads.
  for (const int bitCount : {16, 32}) {
    for (const TKind& k : kKinds) {
      for (const bool reverse : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.Name << ", " << bitCount << " bits");
        TDIBX target, from, to;
        Patterned(target, 13, 9, bitCount, 3);
        Patterned(from, 13, 9, bitCount, 1);
        Patterned(to, 13, 9, bitCount, 2);
        const auto w = k.Make(&target, &from, &to);
        w->SetReverse(reverse);
        w->SetParam(0, reverse ? kMinInt : kMaxInt);
        w->SetParam(1, kMinInt);
        w->DiffOnly = true;
        w->Prepare();
        w->Duration = 31;
        for (int p = -2; p <= 31; ++p) {
          w->Position = p;
          EXPECT_EQ(w->Step(), p >= 31);
        }
      }
    }
  }
}

// ---- Goldens ----

// CRC-32 of the target's pixels, row by row, after one step of each kind at five positions of a
// transition of 100, at 64 x 48. Regression values: the frames were viewed once when recorded.
struct TGolden {
  int kind;
  int bitCount;
  std::uint32_t crc[5];
};

constexpr std::int32_t kGoldenPositions[5] = {0, 17, 50, 74, 99};

const TGolden kGoldens[] = {
    {6, 16, {0x5367f961, 0x20710faf, 0xddd89fae, 0x146ce3fd, 0xcfe6119b}},
    {6, 32, {0xecc5ddc6, 0x54f13623, 0xaecccb92, 0xe06e54a5, 0xb8b20aa3}},
    {7, 16, {0x5367f961, 0xc6e37609, 0xa912171c, 0x313ca89f, 0xbe63dc2a}},
    {7, 32, {0xecc5ddc6, 0x80722298, 0xb5bc50af, 0xd5a8ae6, 0xd3465df5}},
    {15, 16, {0x2ece581e, 0x65e0a964, 0x468f06e9, 0xda0149c5, 0x1c35f434}},
    {15, 32, {0xafe67f3, 0xefee4d52, 0x28f3b52b, 0xe09950c7, 0x9477b747}},
    {16, 16, {0x5367f961, 0x149fbc9d, 0x54b4be1e, 0xa52eaa40, 0xcbc90429}},
    {16, 32, {0xecc5ddc6, 0x983b91f4, 0x45510ee, 0x810ba1c, 0xd4952ca}},
    {17, 16, {0x5367f961, 0xf5145eb3, 0x4d8695f3, 0x4937123d, 0x5646a796}},
    {17, 32, {0xecc5ddc6, 0xde86f0a2, 0x63005922, 0x7ebc0202, 0xf39face6}},
    {22, 16, {0xdc9f15a2, 0x83312843, 0x14ea8632, 0xe71e9c9f, 0x78c152d8}},
    {22, 32, {0x509f2273, 0x7a313662, 0x8455b0f, 0x8cb8e5b4, 0xee4458a0}},
    {23, 16, {0x5367f961, 0xb88699ab, 0xdb851c5b, 0x37ce271e, 0xb200bae8}},
    {23, 32, {0xecc5ddc6, 0x89b7906d, 0x77ad5690, 0x96cf7dd6, 0xc918f219}},
    {27, 16, {0xbcf672c, 0x86421e4f, 0x7e0093, 0xe37543f3, 0x78c152d8}},
    {27, 32, {0xcb2d08b9, 0x7b7e6c77, 0x96611548, 0xd168e6b4, 0xee4458a0}},
    {28, 16, {0xeaee96d2, 0x4a4e154b, 0xc5ed065a, 0x1ff4d357, 0x78c152d8}},
    {28, 32, {0x202564a2, 0xcd103156, 0xa1e45de9, 0xb5cb978c, 0xee4458a0}},
    {30, 16, {0x5367f961, 0x3ac06131, 0x7afca544, 0xa5b7d53c, 0xdf7940eb}},
    {30, 32, {0xecc5ddc6, 0x3b5e6b73, 0xab200540, 0xf027f9b9, 0x16088615}},
    {32, 16, {0x5367f961, 0x2b978289, 0x54b4be1e, 0xe0c477f8, 0xd81dc5b2}},
    {32, 32, {0xecc5ddc6, 0x35ea62c1, 0xfab0c047, 0xd3dd3ca, 0xf7530939}},
    {33, 16, {0x5367f961, 0x354cfd28, 0x437d5891, 0xe6a8b71b, 0x20998b61}},
    {33, 32, {0xecc5ddc6, 0x8f2378d0, 0x63916360, 0x584ed9bc, 0xa93338af}},
};

using orvi::test::GoldenPicture;
using orvi::test::PixelCrc;

// Runs `frame` on the target after the step of each golden kind and position.
template <typename TFrame>
void ForEachGoldenFrame(int bitCount, TFrame frame) {
  for (const TKind& kind : kKinds) {
    TDIBX target, from, to;
    GoldenPicture(from, bitCount, false);
    GoldenPicture(to, bitCount, true);
    target.SetSize(64, 48, bitCount);
    const auto w = kind.Make(&target, &from, &to);
    w->SetParam(0, kind.Number == 30 ? 20 : 64);
    w->SetParam(1, 30);
    w->Prepare();
    w->Duration = 100;
    for (int i = 0; i < 5; ++i) {
      target.Fill(target.ColorToPixel(0x808080));
      w->Position = kGoldenPositions[i];
      w->Step();
      frame(kind, i, target);
    }
  }
}

TEST(SlideWipeGolden, EveryKindAtFivePositions) {
  for (const TGolden& g : kGoldens) {
    ForEachGoldenFrame(g.bitCount, [&](const TKind& kind, int i, const TDIBX& target) {
      if (kind.Number != g.kind) return;
      SCOPED_TRACE(testing::Message()
                   << kind.Name << ", " << g.bitCount << " bits, position " << kGoldenPositions[i]);
      EXPECT_EQ(PixelCrc(target), g.crc[i]) << std::hex << "0x" << PixelCrc(target);
    });
  }
}

// For reviewing the goldens by eye: one picture per depth, a row per kind (in the order of
// kKinds) and a column per position, written as PPM into the test's temporary folder.
TEST(SlideWipeGolden, DISABLED_WriteContactSheets) {
  constexpr int kCell = 66, kColumns = 5;
  const int rows = static_cast<int>(std::size(kKinds));
  for (const int bitCount : {16, 32}) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kCell * kColumns * kCell * rows * 3));
    int row = -1, last = -1;
    ForEachGoldenFrame(bitCount, [&](const TKind& kind, int i, const TDIBX& target) {
      if (kind.Number != last) ++row, last = kind.Number;
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          const std::uint32_t v = target.GetPixel(x, y);
          std::uint8_t* p = &rgb[static_cast<std::size_t>(
              ((row * kCell + y) * kCell * kColumns + i * kCell + x) * 3)];
          if (bitCount == 16) {
            p[0] = static_cast<std::uint8_t>((v >> 11 & 31) * 255 / 31);
            p[1] = static_cast<std::uint8_t>((v >> 5 & 63) * 255 / 63);
            p[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
          } else {
            p[0] = static_cast<std::uint8_t>(v >> 16), p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
          }
        }
      }
    });
    const std::string path = testing::TempDir() + "slide_wipe_" + std::to_string(bitCount) + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", kCell * kColumns, kCell * rows);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    std::printf("%s\n", path.c_str());
  }
}

}  // namespace
