// The spotlight, ripple and crack transitions: the grey row operation in every coding and against
// a per-channel reading of its rule, the spotlight's ring at the levels that matter, the
// ripple's sources, the crack's pieces and paths on a recording surface, the direct pixel paths
// against the per-pixel ones on the same surfaces, and goldens.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/rands.h"
#include "graphics/colortables.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_rows.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"
#include "row_code_scope.h"
#include "support/recording_dibx.h"
#include "wipe_golden.h"

namespace {

using namespace orvi;
using orvi::test::TRecordedCall;
using orvi::test::TRecordedOp;
using orvi::test::TRecordingDIBX;
using orvi::test::TRowCodeScope;

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

struct TSeedScope {
  std::uint32_t saved = RandomSeed;
  explicit TSeedScope(std::uint32_t seed) { RandomSeed = seed; }
  ~TSeedScope() { RandomSeed = saved; }
};

// A picture whose every pixel is told apart by its place: blue x, green y, red the tag.
void PlacePicture(TDIBX& s, std::int32_t w, std::int32_t h, std::uint32_t tag) {
  s.SetSize(w, h, 32);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      s.SetPixel(x, y,
                 static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 8 | tag << 16);
    }
  }
}

// A picture of random pixels at the depth, fourth bytes included.
void NoisePicture(TDIBX& s, std::int32_t w, std::int32_t h, std::int32_t bitCount,
                  std::uint32_t seed) {
  std::mt19937 rng(seed);
  s.SetSize(w, h, bitCount);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) s.SetPixel(x, y, rng());
  }
}

bool SamePixels(const TDIBX& a, const TDIBX& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < a.GetWidth(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}

// ---- The grey row operation ----

struct TFormatCase {
  TRowFormat Format;
  // Channel widths and shifts, red, green, blue.
  int Bits[3];
  int Shift[3];
};

constexpr TFormatCase kFormats[] = {
    {rf555, {5, 5, 5}, {10, 5, 0}},
    {rf565, {5, 6, 5}, {11, 5, 0}},
    {rf8888, {8, 8, 8}, {16, 8, 0}},
};

std::vector<std::uint32_t> RandomTable(std::mt19937& rng, TRowFormat format) {
  std::vector<std::uint32_t> t(256);
  for (auto& v : t) v = format == rf8888 ? rng() : rng() & 0xFFFF;
  return t;
}

TEST(GreyRow, EveryCodingMatchesThePortableOne) {
  std::mt19937 rng(64);
  for (const TFormatCase& f : kFormats) {
    const std::size_t size = f.Format == rf8888 ? 4 : 2;
    for (int iteration = 0; iteration < 60; ++iteration) {
      const std::vector<std::uint32_t> table = RandomTable(rng, f.Format);
      TRowJob job;
      job.Op = roGreyAdd;
      job.Format = f.Format;
      job.Fourth = f.Format == rf8888 && rng() % 2 == 0;
      job.Table = table.data();
      const int n = 1 + static_cast<int>(rng() % 150);
      const std::size_t skew = rng() % 4;
      std::vector<std::uint8_t> dest(skew + n * size), levels(skew + n);
      for (auto& b : dest) b = static_cast<std::uint8_t>(rng());
      for (auto& b : levels) b = static_cast<std::uint8_t>(rng());
      std::vector<std::uint8_t> expected = dest;
      PortableRow(job, expected.data() + skew, nullptr, levels.data() + skew, n);
      for (const TRowCode code : orvi::test::kRowCodes) {
        TRowCodeScope scope(code);
        if (!scope.Active()) continue;
        std::vector<std::uint8_t> actual = dest;
        RunRowJob(job, n, 1, actual.data() + skew, 0, nullptr, 0, levels.data() + skew, 0);
        ASSERT_EQ(actual, expected) << RowCodeName(code) << " format " << f.Format << " count " << n
                                    << " skew " << skew << " fourth " << job.Fourth;
      }
    }
  }
}

// The rule read channel by channel: each field taken out as a number, the two added and held to
// the field's largest value; the fourth byte of an 8-8-8 pixel becomes 0.
TEST(GreyRow, PortableAddsEachChannelWithSaturation) {
  std::mt19937 rng(65);
  for (const TFormatCase& f : kFormats) {
    SCOPED_TRACE(f.Format);
    const std::size_t size = f.Format == rf8888 ? 4 : 2;
    const std::vector<std::uint32_t> table = RandomTable(rng, f.Format);
    TRowJob job;
    job.Op = roGreyAdd;
    job.Format = f.Format;
    job.Table = table.data();
    const int n = 256;
    std::vector<std::uint8_t> dest(n * size), levels(n);
    for (auto& b : dest) b = static_cast<std::uint8_t>(rng());
    for (int i = 0; i < n; ++i) levels[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> out = dest;
    PortableRow(job, out.data(), nullptr, levels.data(), n);
    for (int i = 0; i < n; ++i) {
      std::uint32_t d = 0, r = 0;
      std::memcpy(&d, dest.data() + i * size, size);
      std::memcpy(&r, out.data() + i * size, size);
      std::uint32_t expected = 0;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t max = (1u << f.Bits[c]) - 1;
        const std::uint32_t a = (d >> f.Shift[c]) & max, g = (table[i] >> f.Shift[c]) & max;
        expected |= std::min(max, a + g) << f.Shift[c];
      }
      ASSERT_EQ(r, expected) << "level " << i;
    }
  }
}

// ---- Spotlight ----

struct TSpotCase {
  const char* Name;
  // Progress b relative to the pixel's distance n.
  std::int32_t Offset;
  bool ShowsTo;
  bool White;
};

TEST(PixelWipeSpot, RingLevelsAroundAPixel) {
  const TSpotCase cases[] = {
      {"before the ring", -1, false, false},        {"ring arrives, grey 0", 0, false, false},
      {"just before the switch", 255, false, true}, {"the switch, grey 255", 256, true, true},
      {"ring leaving, grey 0", 511, true, false},   {"after the ring", 512, true, false},
  };
  for (const std::int32_t bits : {16, 24, 32}) {
    TDIBX target, from, to;
    target.SetSize(40, 30, bits);
    from.SetSize(40, 30, bits);
    to.SetSize(40, 30, bits);
    from.Fill(from.ColorToPixel(0x102030));
    to.Fill(to.ColorToPixel(0x405060));
    TWipeSpot spot(&target, &from, &to);
    spot.SetReverse(false);
    const std::int32_t x = 33, y = 7;
    const std::int32_t n = spot.Distances[static_cast<std::size_t>(y) * 40 + x];
    EXPECT_EQ(n, static_cast<std::int32_t>(std::nearbyint(std::hypot(y - 15, x - 20))));
    EXPECT_EQ(spot.Range, static_cast<std::int32_t>(std::nearbyint(std::hypot(15, 20))) + 512);
    for (const TSpotCase& c : cases) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << c.Name);
      spot.Duration = spot.Range;
      spot.Position = n + c.Offset;
      EXPECT_FALSE(spot.Step());
      const std::uint32_t expected =
          c.White ? target.ColorToPixel(0xFFFFFF) : (c.ShowsTo ? to : from).GetPixel(x, y);
      EXPECT_EQ(target.GetPixel(x, y), expected);
    }
  }
}

TEST(PixelWipeSpot, ReverseTurnsTheCornersFirst) {
  TDIBX target, from, to;
  target.SetSize(64, 48, 32);
  from.SetSize(64, 48, 32);
  to.SetSize(64, 48, 32);
  from.Fill(0x000000);
  to.Fill(0x0000FF);
  TWipeSpot spot(&target, &from, &to);
  spot.SetReverse(true);
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return spot.Distances[static_cast<std::size_t>(y) * 64 + x];
  };
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}}) EXPECT_LE(at(x, y), 1);
  EXPECT_EQ(at(32, 24), 40);  // the half diagonal, 40, less 0
  // The ring is on the corner before it reaches the centre.
  spot.Duration = spot.Range;
  spot.Position = 20;
  spot.Step();
  EXPECT_EQ(target.GetPixel(32, 24), 0x000000u);
  EXPECT_EQ(target.GetPixel(0, 0), 0x141414u);
}

// ---- Ripple ----

TEST(PixelWipeRipple, TablesOfTheQuarter) {
  TDIBX s;
  s.SetSize(64, 48, 32);
  TWipeRipple ripple(&s, &s, &s);
  ASSERT_EQ(ripple.Distances.size(), 32u * 24u);
  EXPECT_EQ(ripple.Distances[0], 40);  // corner: hypot(24, 32)
  EXPECT_EQ(ripple.Cosines[0], static_cast<std::int32_t>(std::nearbyint(-32.0 / 40 * 65536)));
  EXPECT_EQ(ripple.Sines[0], static_cast<std::int32_t>(std::nearbyint(-24.0 / 40 * 65536)));
  // Straight left of the centre: distance 32, direction pi.
  const std::size_t left = 23 * 32 + 0;
  EXPECT_EQ(ripple.Distances[left], static_cast<std::uint16_t>(std::nearbyint(std::hypot(1, 32))));
  EXPECT_EQ(ripple.Distances[23 * 32 + 31], 1);
}

TEST(PixelWipeRipple, PositionZeroShowsTheImageBeingLeft) {
  TDIBX target, from, to;
  PlacePicture(from, 64, 48, 1);
  PlacePicture(to, 64, 48, 2);
  target.SetSize(64, 48, 32);
  TWipeRipple ripple(&target, &from, &to);
  ripple.Duration = 100;
  ripple.Position = 0;
  EXPECT_FALSE(ripple.Step());
  EXPECT_TRUE(SamePixels(target, from));
  EXPECT_EQ(ripple.Params[4], 64);
  EXPECT_EQ(ripple.Params[5], 48);
}

// Every pixel shows one of the two images, the image being left at its own place and the image
// being shown within `reach` pixels of it; with an odd size also the middle column and row.
void ExpectOwnPlaces(const TDIBX& target, std::int32_t reach) {
  for (std::int32_t y = 0; y < target.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < target.GetWidth(); ++x) {
      const std::uint32_t p = target.GetPixel(x, y);
      const std::int32_t px = p & 0xFF, py = (p >> 8) & 0xFF, tag = (p >> 16) & 0xFF;
      ASSERT_TRUE(tag == 1 || tag == 2) << x << "," << y << " holds 0x" << std::hex << p;
      const std::int32_t allowed = tag == 1 ? 0 : reach;
      ASSERT_LE(std::abs(px - x), allowed) << x << "," << y << " tag " << tag;
      ASSERT_LE(std::abs(py - y), allowed) << x << "," << y << " tag " << tag;
    }
  }
}

TEST(PixelWipeRipple, WithoutAmplitudeOnlyTheImagesSwitch) {
  struct TCase {
    std::int32_t W, H, Amplitude, Reach;
  };
  // Amplitude 0: sampled within one pixel (the rounded tables). An amplitude near the int32
  // limit throws every displaced sample off the screen, so the wave shows the image being shown
  // in place, or within a pixel where a tooth starts at 0. Odd sizes: the middle column and row
  // show one image or the other, never the old frame.
  const TCase cases[] = {
      {64, 48, 0, 1}, {63, 47, 0, 1}, {64, 48, kMaxInt, 1}, {63, 48, kMaxInt, 1}, {65, 49, 5, 255}};
  for (const TCase& c : cases) {
    TDIBX target, from, to;
    PlacePicture(from, c.W, c.H, 1);
    PlacePicture(to, c.W, c.H, 2);
    target.SetSize(c.W, c.H, 32);
    TWipeRipple ripple(&target, &from, &to);
    ripple.SetParam(0, c.Amplitude);
    ripple.Duration = 50;
    for (std::int32_t position = 0; position < 50; position += 7) {
      SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " amplitude " << c.Amplitude
                                      << " position " << position);
      target.Fill(0xFF00FF00);  // no picture holds this
      ripple.Position = position;
      ripple.Step();
      ExpectOwnPlaces(target, c.Reach);
    }
  }
}

// ---- Direct paths against GetPixel and SetPixel ----

template <typename TKind>
void ExpectDirectMatchesPerPixel(std::int32_t bits, std::int32_t w, std::int32_t h,
                                 std::int32_t amplitude) {
  TDIBX from, to, direct, perPixel;
  NoisePicture(from, w, h, bits, 1);
  NoisePicture(to, w, h, bits, 2);
  direct.SetSize(w, h, bits);
  perPixel.SetSize(w, h, bits);
  TKind a(&direct, &from, &to), b(&perPixel, &from, &to);
  b.Access = paPerPixel;
  for (TKind* k : {&a, &b}) {
    k->SetReverse(false);
    k->SetParam(0, amplitude);
    k->Duration = 40;
  }
  for (std::int32_t position = 0; position < 40; position += 3) {
    SCOPED_TRACE(testing::Message() << bits << " bits, position " << position);
    a.Position = b.Position = position;
    direct.Fill(0);
    perPixel.Fill(0);
    a.Step();
    b.Step();
    ASSERT_TRUE(SamePixels(direct, perPixel));
  }
}

TEST(PixelWipeDirect, MatchesThePerPixelPath) {
  for (const std::int32_t bits : {15, 16, 32}) {
    ExpectDirectMatchesPerPixel<TWipeRipple>(bits, 64, 48, 5);
    ExpectDirectMatchesPerPixel<TWipeRipple>(bits, 51, 37, 9);
  }
  // Both spotlight paths add the same 8-8-8 table only at 32 bits.
  ExpectDirectMatchesPerPixel<TWipeSpot>(32, 64, 48, 0);
  ExpectDirectMatchesPerPixel<TWipeSpot>(32, 37, 50, 0);
}

// ---- Crack ----

struct TCrackSurfaces {
  TRecordingDIBX target;
  TDIBX from, to;
  explicit TCrackSurfaces(std::int32_t w = 640, std::int32_t h = 480) {
    target.SetSize(w, h, 32);
    from.SetSize(w, h, 32);
    to.SetSize(w, h, 32);
    from.Fill(0x112233);
    to.Fill(0x445566);
  }
};

TEST(PixelWipeCrack, PiecesAndFallTimeOfAScreen) {
  TSeedScope seed(0);
  TCrackSurfaces s;
  TWipeCrack crack(&s.target, &s.from, &s.to);
  crack.SetParam(0, 64);
  crack.SetParam(1, 3);
  crack.Prepare();
  ASSERT_EQ(crack.Pieces.size(), 80u);
  EXPECT_EQ(crack.FallTime, 495);
  EXPECT_EQ(crack.LastStart, 79 * 3);
  std::set<std::pair<std::int32_t, std::int32_t>> cells;
  for (std::size_t i = 0; i < crack.Pieces.size(); ++i) {
    const TWipeCrackDraw& p = *crack.Pieces[i];
    EXPECT_EQ(p.StartTime, static_cast<std::int64_t>(i) * 3);
    EXPECT_GE(p.Drift, -100);
    EXPECT_LE(p.Drift, 99);
    EXPECT_EQ(p.DrawKind, TWipeCrackDraw::dkPlain);
    cells.insert({p.CellX, p.CellY});
  }
  EXPECT_EQ(cells.size(), 80u);
  EXPECT_EQ(cells.begin()->first, 0);
  EXPECT_EQ(cells.rbegin()->first, 9);
}

TEST(PixelWipeCrack, ClampsItsParameters) {
  TCrackSurfaces s(100, 50);
  TWipeCrack crack(&s.target, &s.from, &s.to);
  crack.SetParam(0, 3);
  crack.SetParam(1, -5);
  crack.Prepare();
  EXPECT_EQ(crack.GetParam(0), 16);
  EXPECT_EQ(crack.GetParam(1), 0);
  EXPECT_EQ(crack.Pieces.size(), 7u * 4u);
  // The edge blocks are cut to the target.
  for (const auto& p : crack.Pieces) {
    const TRect b = p->Block();
    EXPECT_LE(b.Right, 100);
    EXPECT_LE(b.Bottom, 50);
    EXPECT_EQ(b.Right - b.Left, p->CellX == 6 ? 4 : 16);
  }
}

// The first piece's path, the only one started with a long delay: its Draw is the last call.
TEST(PixelWipeCrack, APieceRisesAndFallsBack) {
  struct TCase {
    std::int32_t A;
    std::int32_t Rise;
  };
  const TCase cases[] = {{0, 0}, {1, -1}, {150, -112}, {250, -62}, {300, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.A);
    TSeedScope seed(7);
    TCrackSurfaces s;
    TWipeCrack crack(&s.target, &s.from, &s.to);
    crack.SetParam(0, 64);
    crack.SetParam(1, 1000);
    crack.Prepare();
    crack.Duration = static_cast<std::int32_t>(crack.FallTime + crack.LastStart);
    crack.Position = c.A;
    s.target.Calls.clear();
    EXPECT_FALSE(crack.Step());
    const std::vector<TRecordedCall> draws = s.target.CallsOf(TRecordedOp::Draw);
    ASSERT_EQ(draws.size(), 80u);
    const TWipeCrackDraw& first = *crack.Pieces[0];
    EXPECT_EQ(draws.back().Src, first.Block());
    EXPECT_EQ(draws.back().Y, first.CellY * 64 + c.Rise);
    // Truncating toward zero, as for a drift to the left.
    EXPECT_EQ(draws.back().X, first.CellX * 64 + c.A * first.Drift / 100);
    ASSERT_EQ(s.target.CallsOf(TRecordedOp::DrawAll).size(), 1u);
  }
}

TEST(PixelWipeCrack, WithoutDelayEveryPieceStartsAtOnce) {
  TSeedScope seed(3);
  TCrackSurfaces s;
  TWipeCrack crack(&s.target, &s.from, &s.to);
  crack.SetParam(0, 64);
  crack.SetParam(1, 0);
  crack.Prepare();
  EXPECT_EQ(crack.LastStart, 0);
  crack.Duration = crack.FallTime;
  crack.Position = 10;
  crack.Step();
  const std::vector<TRecordedCall> draws = s.target.CallsOf(TRecordedOp::Draw);
  ASSERT_EQ(draws.size(), 80u);
  // All moved (10 units: up 14), drawn from the last piece to the first.
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const TWipeCrackDraw& p = *crack.Pieces[79 - i];
    EXPECT_EQ(draws[i].Src, p.Block());
    EXPECT_EQ(draws[i].Y, p.CellY * 64 - 14);
  }
  // One unit before the end (a = 494, a fall of 479 pixels) only the top row is still on screen;
  // the others have been freed.
  crack.Position = crack.Duration - 1;
  crack.Step();
  std::size_t left = 0;
  for (const auto& p : crack.Pieces) {
    if (p == nullptr) continue;
    ++left;
    EXPECT_EQ(p->CellY, 0);
  }
  EXPECT_EQ(left, 10u);
  EXPECT_TRUE([&] {
    crack.Position = crack.Duration;
    return crack.Step();
  }());
}

TEST(PixelWipeCrack, DifferencesOnlyOfTwoEqualImagesDrawNoPiece) {
  TSeedScope seed(5);
  TDIBX target, from, to;
  NoisePicture(from, 200, 150, 32, 9);
  NoisePicture(to, 200, 150, 32, 9);
  target.SetSize(200, 150, 32);
  TWipeCrack crack(&target, &from, &to);
  crack.SetParam(0, 40);
  crack.DiffOnly = true;
  crack.Prepare();
  ASSERT_EQ(crack.Pieces.size(), 5u * 4u);
  for (const auto& p : crack.Pieces) EXPECT_EQ(p->DrawKind, TWipeCrackDraw::dkNone);
  crack.Duration = 100;
  for (const std::int32_t position : {0, 30, 99}) {
    target.Fill(0);
    crack.Position = position;
    crack.Step();
    EXPECT_TRUE(SamePixels(target, to)) << position;
  }
}

TEST(PixelWipeCrack, DifferencesOnlyClassifyEachBlock) {
  TSeedScope seed(5);
  TDIBX target, from, to;
  target.SetSize(64, 32, 16);
  from.SetSize(64, 32, 16);
  to.SetSize(64, 32, 16);
  from.Fill(0x1234);
  to.Fill(0x1234);
  // Cell (1, 0) differs whole, cell (2, 0) in one pixel.
  to.FillRect(Rect(16, 0, 32, 16), 0x4321);
  to.SetPixel(40, 5, 0x7777);
  TWipeCrack crack(&target, &from, &to);
  crack.SetParam(0, 16);
  crack.DiffOnly = true;
  crack.Prepare();
  for (const auto& p : crack.Pieces) {
    SCOPED_TRACE(testing::Message() << p->CellX << "," << p->CellY);
    const std::uint8_t expected = p->CellY == 0 && p->CellX == 1   ? TWipeCrackDraw::dkPlain
                                  : p->CellY == 0 && p->CellX == 2 ? TWipeCrackDraw::dkMasked
                                                                   : TWipeCrackDraw::dkNone;
    EXPECT_EQ(p->DrawKind, expected);
  }
}

// The order and the drifts from the generator's own rule: seed := seed * 134775813 + 1, a draw
// below n the upper half of seed * n, the pool closing up after each cell taken.
TEST(PixelWipeCrack, OrderAndDriftsFollowTheSeededGenerator) {
  for (const std::uint32_t start : {0u, 1u, 0xDEADBEEFu}) {
    SCOPED_TRACE(start);
    TSeedScope seed(start);
    TCrackSurfaces s;
    TWipeCrack crack(&s.target, &s.from, &s.to);
    crack.SetParam(0, 64);
    crack.Prepare();
    std::uint32_t state = start;
    const auto below = [&](std::uint32_t n) {
      state = state * 134775813u + 1u;
      return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
    };
    std::vector<int> pool(80);
    for (int i = 0; i < 80; ++i) pool[i] = i;
    ASSERT_EQ(crack.Pieces.size(), 80u);
    for (const auto& p : crack.Pieces) {
      const std::uint32_t k = below(static_cast<std::uint32_t>(pool.size()));
      const int cell = pool[k];
      pool.erase(pool.begin() + k);
      const int drift = static_cast<int>(below(200)) - 100;
      ASSERT_EQ(p->CellX, cell % 10);
      ASSERT_EQ(p->CellY, cell / 10);
      ASSERT_EQ(p->Drift, drift);
    }
    EXPECT_EQ(RandomSeed, state);
  }
}

// Delays and sizes from scripts at the int32 limits: the times are kept in 64 bits and the
// steps draw without overflowing.
TEST(PixelWipeCrack, LongestDelaysKeepTheirTimes) {
  TSeedScope seed(0);
  TCrackSurfaces s(300, 200);
  TWipeCrack crack(&s.target, &s.from, &s.to);
  crack.SetParam(0, 16);
  crack.SetParam(1, kMaxInt);
  crack.Prepare();
  const std::size_t n = 19u * 13u;
  ASSERT_EQ(crack.Pieces.size(), n);
  EXPECT_EQ(crack.Pieces.back()->StartTime, static_cast<std::int64_t>(n - 1) * kMaxInt);
  EXPECT_EQ(crack.LastStart, static_cast<std::int64_t>(n - 1) * kMaxInt);
  crack.Duration = kMaxInt;
  for (const std::int32_t position : {0, 1, kMaxInt / 2, kMaxInt - 1}) {
    crack.Position = position;
    EXPECT_FALSE(crack.Step());
  }
  TWipeCrack huge(&s.target, &s.from, &s.to);
  huge.SetParam(0, kMaxInt);
  huge.Prepare();
  ASSERT_EQ(huge.Pieces.size(), 1u);
  EXPECT_EQ(huge.Pieces[0]->Block(), Rect(0, 0, 300, 200));
}

// ---- Kind table, clip and agreement ----

TEST(PixelWipeKinds, TableStepAndSurfaceChecks) {
  for (const std::uint8_t kind : {18, 24, 29}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TRecordingDIBX target;
    TDIBX from, to, other;
    target.SetSize(32, 24, 16);
    from.SetSize(32, 24, 16);
    to.SetSize(32, 24, 16);
    other.SetSize(32, 24, 32);
    const auto w = CreateWipe(kind, &target, &from, &to);
    ASSERT_NE(w, nullptr);
    w->SetReverse(false);
    w->Prepare();
    w->Duration = 10;
    w->Position = 3;
    EXPECT_FALSE(w->Step());
    EXPECT_EQ(target.GetClipRect(), Rect(0, 0, 32, 24));
    EXPECT_EQ(w->Params[4], 32);
    w->Position = 10;
    target.Calls.clear();
    EXPECT_TRUE(w->Step());
    EXPECT_TRUE(target.Calls.empty());
    // A source of another depth: nothing drawn, not even the clip.
    const auto odd = CreateWipe(kind, &target, &from, &other);
    odd->Prepare();
    odd->Duration = 10;
    odd->Position = 3;
    target.Calls.clear();
    EXPECT_FALSE(odd->Step());
    EXPECT_TRUE(target.Calls.empty());
    EXPECT_EQ(odd->Params[4], 32);
  }
}

// ---- Goldens ----

struct TGolden {
  int kind;
  int bitCount;
  std::uint32_t crc[5];
};

constexpr std::int32_t kGoldenPositions[5] = {0, 17, 50, 74, 99};

// CRC-32 of the target's pixels after one step at five positions of a transition of 100, at
// 64 x 48, the crack with the generator at seed 0. Regression values.
const TGolden kGoldens[] = {
    {18, 16, {0x5367f961, 0xf2469871, 0x5adb45b2, 0xbbb8573e, 0xe928c826}},
    {18, 32, {0xecc5ddc6, 0x9185e6e9, 0xfa393fb7, 0x4c5dedfa, 0x7bad2d13}},
    {24, 16, {0x5367f961, 0xcc9881e4, 0x4fb9f73, 0x574d67ad, 0x78c152d8}},
    {24, 32, {0xecc5ddc6, 0xc42f7a9d, 0x7d0801ef, 0x867e0830, 0xee4458a0}},
    {29, 16, {0x5367f961, 0xe389eecf, 0x78c152d8, 0x78c152d8, 0x78c152d8}},
    {29, 32, {0xecc5ddc6, 0x7b8334de, 0xee4458a0, 0xee4458a0, 0xee4458a0}},
};

using orvi::test::GoldenPicture;
using orvi::test::PixelCrc;

TEST(PixelWipeGolden, EveryKindAtFivePositions) {
  for (const TGolden& g : kGoldens) {
    TSeedScope seed(0);
    TDIBX target, from, to;
    GoldenPicture(from, g.bitCount, false);
    GoldenPicture(to, g.bitCount, true);
    target.SetSize(64, 48, g.bitCount);
    const auto w = CreateWipe(static_cast<std::uint8_t>(g.kind), &target, &from, &to);
    ASSERT_NE(w, nullptr);
    w->SetReverse(false);
    if (g.kind == 29) w->SetParam(0, 16);
    w->Prepare();
    w->Duration = 100;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "kind " << g.kind << ", " << g.bitCount
                                      << " bits, position " << kGoldenPositions[i]);
      target.Fill(target.ColorToPixel(0x808080));
      w->Position = kGoldenPositions[i];
      w->Step();
      EXPECT_EQ(PixelCrc(target), g.crc[i]) << std::hex << "0x" << PixelCrc(target);
    }
  }
}

}  // namespace
