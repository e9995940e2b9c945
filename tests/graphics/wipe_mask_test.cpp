// The composition of the mask-driven transitions (TWipeMask.Step), driven by a test-only kind
// whose mask holds one value per progress step: exact pixels at every depth on both the direct
// path and the draws it falls back to, the hard mask, masks shorter than the target, the end of
// the transition, redraw only on a new progress value, and surfaces that do not agree.

#include "graphics/wipe_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "graphics/dibx_memory.h"

namespace {

using namespace orvi;

struct TMMXScope {
  bool saved = MMXAvailable;
  explicit TMMXScope(bool value) { MMXAvailable = value; }
  ~TMMXScope() { MMXAvailable = saved; }
};

// The test kind: progress = Steps * Position div Duration; on a new progress value every mask
// pixel becomes Pattern (x, row, progress) (by default the progress itself).
class TTestMaskWipe : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  std::int64_t Steps = 255;
  std::optional<std::int32_t> Rows;  // MaskHeight; none for the base's
  bool Hard = false;
  std::function<std::uint8_t(int, int, std::int64_t)> Pattern;
  int Redraws = 0;

  bool MakeMask() override {
    const std::int64_t progress = WipeProgress(Steps, Position, Duration);
    if (progress == LastValue) return false;
    LastValue = progress;
    HardMask = Hard;
    ++Redraws;
    for (int y = 0; y < Mask.GetHeight(); ++y) {
      for (int x = 0; x < Mask.GetWidth(); ++x) {
        const auto v = Pattern ? Pattern(x, y, progress) : static_cast<std::uint8_t>(progress);
        Mask.SetPixel(x, y, v);
      }
    }
    return true;
  }
  std::int32_t MaskHeight() const override { return Rows ? *Rows : TWipeMask::MaskHeight(); }
};

// Distinct pixels per image and place, with every channel away from 0 and its maximum.
std::uint32_t ImagePixel(int image, int x, int y) {
  return 0x9E3779B9u * static_cast<std::uint32_t>(image * 131 + x * 7 + y * 17 + 1);
}

void Filled(TDIBX& s, int w, int h, int bitCount, int image) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, ImagePixel(image, x, y));
}

// The composition of one pixel, written out per depth from the channel formula.
std::uint32_t Expected(std::uint32_t t, std::uint32_t f, std::uint32_t m, int bitCount) {
  if (m == 0) return f;
  if (m == 255) return t;
  std::uint32_t channels[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  int count = bitCount == 32 ? 4 : 3;
  if (bitCount == 16) {
    channels[0] = 0xF800, channels[1] = 0x07E0, channels[2] = 0x001F;
  } else if (bitCount == 15) {
    channels[0] = 0x7C00, channels[1] = 0x03E0, channels[2] = 0x001F;
  }
  std::uint32_t v = 0;
  for (int c = 0; c < count; ++c) {
    const std::uint64_t M = channels[c];
    v |= static_cast<std::uint32_t>((((t & M) * m + (f & M) * (255 - m)) >> 8) & M);
  }
  return v;
}

struct TFixture {
  TDIBX target, from, to;
  TTestMaskWipe wipe{&target, &from, &to};
  TFixture(int w, int h, int bitCount) {
    Filled(target, w, h, bitCount, 0);
    Filled(from, w, h, bitCount, 1);
    Filled(to, w, h, bitCount, 2);
    wipe.Duration = 1000;
  }
};

std::string Pixels(const TDIBX& s) {
  std::string out;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x) out += std::to_string(s.GetPixel(x, y)) + " ";
  return out;
}

TEST(WipeMaskStep, ComposesEachMaskValueOnBothPaths) {
  struct TPath {
    int bitCount;
    bool mmx;
  };
  // 32 bits through the draws blends three channels only: there the fourth byte of a blended
  // pixel is the masked draw's own, and only the three channels are compared.
  const TPath paths[] = {{15, true}, {15, false}, {16, true}, {16, false},
                         {24, true}, {24, false}, {32, true}, {32, false}};
  for (const TPath& p : paths) {
    for (const std::uint32_t m : {0u, 1u, 127u, 128u, 200u, 254u, 255u}) {
      SCOPED_TRACE(testing::Message() << p.bitCount << " bits, mmx " << p.mmx << ", m " << m);
      TMMXScope mmx(p.mmx);
      TFixture fx(37, 4, p.bitCount);
      fx.wipe.Pattern = [m](int, int, std::int64_t) { return static_cast<std::uint8_t>(m); };
      fx.wipe.Prepare();
      fx.wipe.Position = 500;
      EXPECT_FALSE(fx.wipe.Step());
      const std::uint32_t compared =
          p.bitCount == 32 && !p.mmx && m != 0 && m != 255 ? 0x00FFFFFFu : 0xFFFFFFFFu;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 37; ++x) {
          const std::uint32_t t = fx.to.GetPixel(x, y), f = fx.from.GetPixel(x, y);
          ASSERT_EQ(fx.target.GetPixel(x, y) & compared, Expected(t, f, m, p.bitCount) & compared)
              << x << "," << y;
        }
      }
    }
  }
}

TEST(WipeMaskStep, WorkedPixels) {
  struct TCase {
    int bitCount;
    std::uint32_t t, f, m, expected;
  };
  const TCase cases[] = {
      {32, 0xFFFFFFFF, 0x00000000, 128, 0x7F7F7F7F},  // 255 * 128 >> 8
      {32, 0x00000000, 0xFFFFFFFF, 128, 0x7E7E7E7E},  // 255 * 127 >> 8
      {32, 0x80402010, 0x10204080, 255, 0x80402010},
      {32, 0x80402010, 0x10204080, 0, 0x10204080},
      {16, 0xFFFF, 0x0000, 128, 0x7BEF},  // channels 0x7800, 0x03E0, 0x000F
      {15, 0xFFFF, 0x0000, 128, 0x3DEF},  // the bit outside the channels is dropped
      {15, 0xFFFF, 0x0000, 255, 0xFFFF},  // but copied whole at 255
      {15, 0x0000, 0x8001, 0, 0x8001},    // and at 0
  };
  for (const TCase& c : cases) {
    for (const bool mmx : {true, false}) {
      if (c.bitCount == 32 && !mmx) continue;
      SCOPED_TRACE(testing::Message() << c.bitCount << " " << std::hex << c.t << " " << c.f << " "
                                      << std::dec << c.m << " mmx " << mmx);
      TMMXScope scope(mmx);
      TFixture fx(3, 2, c.bitCount);
      fx.to.Fill(c.t);
      fx.from.Fill(c.f);
      fx.wipe.Pattern = [&c](int, int, std::int64_t) { return static_cast<std::uint8_t>(c.m); };
      fx.wipe.Prepare();
      fx.wipe.Step();
      EXPECT_EQ(fx.target.GetPixel(2, 1), c.expected);
    }
  }
}

TEST(WipeMaskStep, HardMaskCopiesWholePixels) {
  TFixture fx(6, 3, 32);
  fx.to.SetPixel(1, 1, 0x01FF80FE);
  fx.wipe.Hard = true;
  fx.wipe.Pattern = [](int x, int, std::int64_t) { return static_cast<std::uint8_t>(x % 2); };
  fx.wipe.Prepare();
  fx.wipe.Step();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      const TDIBX& shown = x % 2 ? fx.to : fx.from;
      EXPECT_EQ(fx.target.GetPixel(x, y), shown.GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST(WipeMaskStep, ShortMaskRepeatsDownTheTarget) {
  struct TCase {
    int bitCount;
    bool mmx;
    int rows;
  };
  const TCase cases[] = {{16, true, 1},  {16, false, 1}, {32, true, 1}, {32, false, 1},
                         {15, true, 3},  {15, false, 3}, {24, true, 3}, {32, true, 7},
                         {32, false, 7}, {16, false, 11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bitCount << " bits, mmx " << c.mmx << ", " << c.rows << " rows");
    TMMXScope mmx(c.mmx);
    TFixture fx(13, 10, c.bitCount);
    fx.wipe.Rows = c.rows;
    const auto value = [](int x, int row) {
      static const std::uint8_t kValues[] = {0, 255, 128, 1, 77, 254, 200};
      return kValues[(x + 3 * row) % 7];
    };
    fx.wipe.Pattern = [&](int x, int row, std::int64_t) { return value(x, row); };
    fx.wipe.Prepare();
    // A mask taller than the target keeps only the target's rows.
    EXPECT_EQ(fx.wipe.Mask.GetHeight(), std::min(c.rows, 10));
    fx.wipe.Step();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 13; ++x) {
        const std::uint32_t m = value(x, y % c.rows);
        const std::uint32_t compared =
            c.bitCount == 32 && !c.mmx && m != 0 && m != 255 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        ASSERT_EQ(fx.target.GetPixel(x, y) & compared,
                  Expected(fx.to.GetPixel(x, y), fx.from.GetPixel(x, y), m, c.bitCount) & compared)
            << x << "," << y;
      }
    }
  }
}

TEST(WipeMaskStep, DirectPathEqualsTheDrawsAt16Bits) {
  std::mt19937 rng(20);
  for (const int bitCount : {15, 16}) {
    for (const int rows : {9, 1, 5}) {
      SCOPED_TRACE(testing::Message() << bitCount << " bits, rows " << rows);
      std::string results[2];
      const std::uint32_t seed = rng();
      for (const bool mmx : {true, false}) {
        TMMXScope scope(mmx);
        TFixture fx(67, 9, bitCount);
        std::mt19937 masks(seed);
        fx.wipe.Rows = rows;
        fx.wipe.Pattern = [&](int, int, std::int64_t) {
          const std::uint32_t r = masks();
          return static_cast<std::uint8_t>(r % 3 == 0 ? (r >> 8) % 2 * 255 : r >> 16);
        };
        fx.wipe.Prepare();
        fx.wipe.Step();
        results[mmx ? 0 : 1] = Pixels(fx.target);
      }
      EXPECT_EQ(results[0], results[1]);
    }
  }
}

TEST(WipeMaskStep, EndReportsTheBoundsAndLeavesTheTarget) {
  for (const int position : {1000, 1001, 2147483647}) {
    SCOPED_TRACE(position);
    TFixture fx(7, 5, 32);
    fx.wipe.Prepare();
    fx.wipe.Params = {2, 1, -1, -2, -3, -4};
    fx.wipe.Position = position;
    const std::string before = Pixels(fx.target);
    EXPECT_TRUE(fx.wipe.Step());
    EXPECT_EQ(Pixels(fx.target), before);
    EXPECT_EQ(fx.wipe.Params, (std::array<std::int32_t, 6>{2, 1, 0, 0, 7, 5}));
    EXPECT_EQ(fx.wipe.Redraws, 0);
  }
}

TEST(WipeMaskStep, SamePositionDrawsOnlyOnce) {
  TFixture fx(5, 4, 16);
  fx.wipe.Prepare();
  fx.wipe.Position = 300;
  EXPECT_FALSE(fx.wipe.Step());
  EXPECT_EQ(fx.wipe.LastValue, 76);  // 255 * 300 div 1000
  fx.target.Fill(0x1234);
  fx.wipe.Params[4] = 0;
  EXPECT_FALSE(fx.wipe.Step());
  EXPECT_EQ(fx.wipe.Redraws, 1);
  EXPECT_EQ(fx.target.GetPixel(3, 2), 0x1234u);
  EXPECT_EQ(fx.wipe.Params[4], 5);  // the update rectangle is set on every step
  // A position of the same progress value draws nothing either; the next one does.
  fx.wipe.Position = 301;
  EXPECT_FALSE(fx.wipe.Step());
  EXPECT_EQ(fx.target.GetPixel(3, 2), 0x1234u);
  fx.wipe.Position = 304;
  EXPECT_FALSE(fx.wipe.Step());
  EXPECT_EQ(fx.wipe.Redraws, 2);
  EXPECT_NE(fx.target.GetPixel(3, 2), 0x1234u);
}

TEST(WipeMaskStep, SurfacesThatDoNotAgreeDrawNothing) {
  struct TCase {
    const char* name;
    int fromW, fromH, fromDepth;
    int toW, toH, toDepth;
    bool mmx;
  };
  const TCase cases[] = {
      {"from image narrower", 8, 6, 32, 9, 6, 32, true},
      {"to image shorter", 9, 6, 32, 9, 5, 32, true},
      {"to image smaller through the draws", 9, 6, 16, 4, 3, 16, false},
      {"from image of another depth", 9, 6, 16, 9, 6, 32, true},
      {"to image of another depth", 9, 6, 32, 9, 6, 24, true},
      {"empty images", 0, 0, 32, 0, 0, 32, true},
  };
  for (const TCase& c : cases) {
    for (const bool prepareFirst : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << c.name << ", prepared with matching images " << prepareFirst);
      TMMXScope mmx(c.mmx);
      TFixture fx(9, 6, 32);
      if (prepareFirst) fx.wipe.Prepare();
      Filled(fx.from, c.fromW, c.fromH, c.fromDepth, 1);
      Filled(fx.to, c.toW, c.toH, c.toDepth, 2);
      if (!prepareFirst) fx.wipe.Prepare();
      fx.wipe.Position = 500;
      const std::string before = Pixels(fx.target);
      EXPECT_FALSE(fx.wipe.Step());
      EXPECT_EQ(Pixels(fx.target), before);
      EXPECT_EQ(fx.wipe.Redraws, 0);
      fx.wipe.Position = 1000;
      EXPECT_TRUE(fx.wipe.Step());
    }
  }
}

TEST(WipeMaskStep, MaskThatIsNotPreparedsDrawsNothing) {
  struct TCase {
    const char* name;
    std::function<void(TTestMaskWipe&)> change;
  };
  const TCase cases[] = {
      {"never prepared", [](TTestMaskWipe&) {}},
      {"pattern height changed after Prepare", [](TTestMaskWipe& w) { w.Rows = 2; }},
      {"mask resized", [](TTestMaskWipe& w) { w.Mask.SetSize(9, 6, 16); }},
      {"mask narrowed", [](TTestMaskWipe& w) { w.Mask.SetSize(3, 6, 8); }},
      {"no pattern rows", [](TTestMaskWipe& w) { w.Rows = 0; }},
      {"negative pattern rows", [](TTestMaskWipe& w) { w.Rows = -1; }},
      {"no target", [](TTestMaskWipe& w) { w.Target = nullptr; }},
      {"no image", [](TTestMaskWipe& w) { w.ToSurface = nullptr; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture fx(9, 6, 32);
    if (std::string(c.name) != "never prepared") fx.wipe.Prepare();
    c.change(fx.wipe);
    fx.wipe.Position = 500;
    const std::string before = Pixels(fx.target);
    EXPECT_FALSE(fx.wipe.Step());
    EXPECT_EQ(Pixels(fx.target), before);
    EXPECT_EQ(fx.wipe.Redraws, 0);
  }
}

TEST(WipeMaskStep, PrepareSizesAndClearsTheMask) {
  TFixture fx(9, 6, 16);
  fx.wipe.Mask.SetSize(2, 2, 32);
  fx.wipe.Prepare();
  EXPECT_EQ(fx.wipe.Mask.GetWidth(), 9);
  EXPECT_EQ(fx.wipe.Mask.GetHeight(), 6);
  EXPECT_EQ(fx.wipe.Mask.GetStorageBitCount(), 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(fx.wipe.Mask.GetPixel(x, y), 0u);
  EXPECT_EQ(fx.wipe.LastValue, -1);
  EXPECT_FALSE(fx.wipe.HardMask);
  // A pattern taller than any screen (a script's slat size) asks for no more than the target.
  fx.wipe.Rows = 2147483647;
  fx.wipe.Prepare();
  EXPECT_EQ(fx.wipe.Mask.GetHeight(), 6);
  // Without surfaces to agree on there is no mask to make.
  TTestMaskWipe alone(nullptr, &fx.from, &fx.to);
  alone.Prepare();
  EXPECT_TRUE(alone.Mask.IsEmpty());
  EXPECT_FALSE(alone.Step());
  EXPECT_EQ(alone.Params, (std::array<std::int32_t, 6>{}));
}

TEST(WipeMaskStep, PaletteTargetBlendsIndexesThroughTheDraws) {
  // An 8-bit target always composes through DrawAll and DrawMasked, whose generic routine blends
  // an index as the blue channel of the 8-8-8 masks: mask 255 shows the new image, 0 the old one,
  // and 100 the index (100 * t + 155 * f) >> 8, with the pattern's rows repeating or not.
  for (const bool mmx : {false, true}) {
    for (const int rows : {1, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "rows " << rows << ", mmx " << mmx);
      TMMXScope scope(mmx);
      TFixture fx(11, 4, 8);
      fx.wipe.Rows = rows;
      fx.wipe.Pattern = [](int x, int, std::int64_t) {
        return x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 100;
      };
      fx.wipe.Prepare();
      EXPECT_FALSE(fx.wipe.Step());
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 11; ++x) {
          const std::uint32_t t = fx.to.GetPixel(x, y), f = fx.from.GetPixel(x, y);
          const std::uint32_t want = x % 3 == 0 ? f : x % 3 == 1 ? t : (100 * t + 155 * f) >> 8;
          EXPECT_EQ(fx.target.GetPixel(x, y), want) << x << "," << y;
        }
      }
    }
  }
  // One pixel by hand: from index 10 and to index 250 at mask 100 give (25000 + 1550) >> 8 = 103.
  TFixture fx(1, 1, 8);
  fx.from.SetPixel(0, 0, 10);
  fx.to.SetPixel(0, 0, 250);
  fx.wipe.Pattern = [](int, int, std::int64_t) { return 100; };
  fx.wipe.Prepare();
  EXPECT_FALSE(fx.wipe.Step());
  EXPECT_EQ(fx.target.GetPixel(0, 0), 103u);
}

TEST(WipeMaskStep, BaseMaskKindNeverDraws) {
  TDIBX target, from, to;
  Filled(target, 4, 4, 32, 0);
  Filled(from, 4, 4, 32, 1);
  Filled(to, 4, 4, 32, 2);
  TWipeMask base(&target, &from, &to);
  base.Duration = 10;
  base.Prepare();
  const std::string before = Pixels(target);
  EXPECT_FALSE(base.Step());
  EXPECT_EQ(Pixels(target), before);
  base.Position = 10;
  EXPECT_TRUE(base.Step());
  TCustomWipe& root = base;
  EXPECT_FALSE(root.TCustomWipe::Step());
}

}  // namespace
