// The colour tables built for the display's depth: the grey levels and the flame palette.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "graphics/colortables.h"
#include "graphics/dibx_memory.h"
#include "scene/basepanel.h"
#include "scene/scene_display.h"

namespace orvi::test {
namespace {

// Compares the grey and flame tables with expected values at display depths 15, 16, 24 and 32. A
// test builds the tables for a depth, reads entries by grey level or heat, and splits packed
// pixels into channels where needed. The tables are shared by the whole program, so the fixture
// rebuilds them for depth 32 after each of its tests. A stub display supplies the depth where the
// tables are built from the current display instead of from an argument.
struct TRgb {
  int R, G, B;
};

// Five bits of red, six of green, five of blue: 0x8410 gives 16, 32, 16.
TRgb Split565(std::uint32_t p) {
  return {static_cast<int>(p >> 11) & 31, static_cast<int>(p >> 5) & 63, static_cast<int>(p) & 31};
}
// Five bits per channel with the top bit unused: 0x4210 gives 16, 16, 16.
TRgb Split555(std::uint32_t p) {
  return {static_cast<int>(p >> 10) & 31, static_cast<int>(p >> 5) & 31, static_cast<int>(p) & 31};
}

// Registers itself as the global display for as long as it lives. The destructor sets null instead
// of the previous display, so two of these must not overlap.
class TDepthDisplay : public TSceneDisplay {
 public:
  explicit TDepthDisplay(std::int32_t depth) : m_depth(depth) { SceneDisplay = this; }
  ~TDepthDisplay() override { SceneDisplay = nullptr; }
  TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return m_depth; }

 private:
  std::int32_t m_depth;
};

struct ColorTablesTest : ::testing::Test {
  void TearDown() override {
    BuildGreyTables(32);
    BuildFlameTable(32);
  }
};

TEST_F(ColorTablesTest, GreyLevelsAsEachFormatStoresThem) {
  struct TCase {
    std::int32_t Depth;
    int Level;
    std::uint32_t Grey16;
  };
  // Low bits are dropped, not rounded. Level 128 becomes 128 / 8 = 16 for red and blue and 128 / 4
  // = 32 for green, which packs to 0x8410; at depth 15 green is 16 too, giving 0x4210. Level 7
  // falls to 0. Depths 24 and 32 use the 5-6-5 form.
  const TCase cases[] = {
      {32, 255, 0xFFFF}, {32, 128, 0x8410}, {32, 8, 0x0841},   {32, 0, 0x0000},
      {16, 255, 0xFFFF}, {16, 128, 0x8410}, {24, 128, 0x8410}, {15, 128, 0x4210},
      {15, 255, 0x7FFF}, {15, 8, 0x0421},   {15, 7, 0x0000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.Depth << ", level " << c.Level);
    BuildGreyTables(c.Depth);
    EXPECT_EQ(GreyTable16()[c.Level], c.Grey16);
    // The 32-bit greys do not depend on the depth; the level is repeated in three bytes, so 128 is
    // 0x808080.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(GreyTable32()[i], 0x010101u * i) << i;
  }
}

TEST_F(ColorTablesTest, TheSixteenBitFlameRows) {
  const struct {
    int Heat;
    TRgb Rgb;
  } rows[] = {
      {0, {0, 0, 0}},     {3, {1, 0, 0}},      {32, {12, 9, 0}},    {64, {18, 15, 0}},
      {96, {23, 21, 0}},  {118, {27, 26, 1}},  {128, {27, 29, 1}},  {160, {30, 39, 1}},
      {192, {31, 48, 6}}, {224, {31, 52, 14}}, {255, {31, 57, 21}},
  };
  for (std::int32_t depth : {16, 24, 32}) {
    BuildFlameTable(depth);
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", heat " << row.Heat);
      const TRgb got = Split565(FlameTable16()[row.Heat]);
      EXPECT_EQ(got.R, row.Rgb.R);
      EXPECT_EQ(got.G, row.Rgb.G);
      EXPECT_EQ(got.B, row.Rgb.B);
    }
  }
  // The shape between the rows: red full from heat 174 on, blue none up to heat 117.
  BuildFlameTable(16);
  for (int heat = 0; heat < 256; ++heat) {
    SCOPED_TRACE(heat);
    const TRgb c = Split565(FlameTable16()[heat]);
    // Comparing two conditions checks both directions: heat 174 must have full red and heat 173
    // must not.
    EXPECT_EQ(c.R == 31, heat >= 174);
    EXPECT_EQ(c.B == 0, heat <= 117);
  }
}

TEST_F(ColorTablesTest, TheFifteenBitFlameDropsTheLowestGreenBit) {
  BuildFlameTable(15);
  const TRgb row64 = Split555(FlameTable16()[64]);
  EXPECT_EQ(row64.R, 18);
  // The 5-6-5 row has green 15, and losing its lowest bit leaves 15 / 2 = 7; red and blue keep
  // their values.
  EXPECT_EQ(row64.G, 7);
  EXPECT_EQ(row64.B, 0);
  // Every row against the drawing layer's own depth change of a 5-6-5 pixel to 5-5-5.
  TDIBX pixel;
  for (int heat = 0; heat < 256; ++heat) {
    // Back to 16 bits in each round, because the conversion below leaves the surface at 15.
    pixel.SetSize(1, 1, 16);
    pixel.SetPixel(0, 0, FlamePixel565(static_cast<std::uint8_t>(heat)));
    pixel.SetBitCount(15);
    ASSERT_EQ(FlameTable16()[heat], pixel.GetPixel(0, 0)) << heat;
  }
}

// The 32-bit palette: exact at the listed rows, within one unit of the straight line between them
// elsewhere, and never darker than the heat below.
TEST_F(ColorTablesTest, TheFlamePaletteFollowsItsListedRows) {
  const struct {
    int Heat;
    TRgb Rgb;
  } rows[] = {
      {0, {0, 0, 0}},         {16, {51, 19, 1}},      {32, {102, 39, 3}},    {64, {146, 62, 4}},
      {112, {213, 97, 7}},    {128, {223, 117, 9}},   {160, {243, 157, 13}}, {192, {255, 192, 55}},
      {224, {255, 211, 115}}, {255, {255, 230, 175}},
  };
  for (std::size_t k = 0; k + 1 < std::size(rows); ++k) {
    const auto& a = rows[k];
    const auto& b = rows[k + 1];
    for (int heat = a.Heat; heat <= b.Heat; ++heat) {
      SCOPED_TRACE(heat);
      const std::uint32_t p = FlamePixel32(static_cast<std::uint8_t>(heat));
      const int got[3] = {static_cast<int>(p >> 16) & 255, static_cast<int>(p >> 8) & 255,
                          static_cast<int>(p) & 255};
      EXPECT_EQ(p >> 24, 0u);
      const int from[3] = {a.Rgb.R, a.Rgb.G, a.Rgb.B};
      const int to[3] = {b.Rgb.R, b.Rgb.G, b.Rgb.B};
      // Halfway from heat 16 to 32, at 24, `t` is 0.5 and red lies at 51 + 51 x 0.5 = 76.5, so
      // both 76 and 77 pass.
      const double t = static_cast<double>(heat - a.Heat) / (b.Heat - a.Heat);
      for (int ch = 0; ch < 3; ++ch) {
        const double line = from[ch] + (to[ch] - from[ch]) * t;
        // At either end `t` is exactly 0 or 1, so the line is a whole number and the cast loses
        // nothing.
        if (heat == a.Heat || heat == b.Heat) {
          EXPECT_EQ(got[ch], static_cast<int>(line)) << "channel " << ch;
        } else {
          EXPECT_LE(std::abs(got[ch] - line), 1.0) << "channel " << ch;
        }
      }
      // Heat 0 has no predecessor; 0 - 1 would wrap to 255 in the cast. The channels are compared
      // one by one, and equal values are allowed.
      if (heat > 0) {
        const std::uint32_t q = FlamePixel32(static_cast<std::uint8_t>(heat - 1));
        for (int shift : {0, 8, 16}) EXPECT_GE((p >> shift) & 255, (q >> shift) & 255);
      }
    }
  }
}

TEST_F(ColorTablesTest, BuildColorTablesFollowsTheDisplayDepth) {
  {
    // The display counts only inside this block; its end unregisters it before the next one is
    // made.
    TDepthDisplay display(15);
    BuildColorTables();
    EXPECT_EQ(GreyTable16()[128], 0x4210u);
    EXPECT_EQ(FlameTable16()[64], (18u << 10) | (7u << 5));
  }
  {
    TDepthDisplay display(16);
    BuildColorTables();
    EXPECT_EQ(GreyTable16()[128], 0x8410u);
    EXPECT_EQ(FlameTable16()[64], (18u << 11) | (15u << 5));
  }
  // Starts from depth 15, where this entry is 0x4210, so that 0x8410 can only come from the
  // rebuild below.
  BuildGreyTables(15);
  BuildColorTables();  // no display: depth 32
  EXPECT_EQ(GreyTable16()[128], 0x8410u);
}

// Before anything builds them the tables are depth 32's. Checked in a fresh run of the test
// program, since other tests of this program rebuild them.
TEST(ColorTablesDefault, TheTablesAreDepth32sUntilBuilt) {
  // The "fast" style may merely fork, and the child would inherit tables already rebuilt here;
  // "threadsafe" runs the program anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = GreyTable16()[128] == 0x8410 && GreyTable32()[128] == 0x808080 &&
                        FlameTable16()[64] == ((18u << 11) | (15u << 5));
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvi::test
