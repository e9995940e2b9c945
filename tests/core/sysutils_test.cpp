// Rectangles, the small conversions and the font-name list.

#include <gtest/gtest.h>

#include <vector>

#include "core/fontnames.h"
#include "core/rects.h"
#include "core/sysutils.h"

namespace {

using orvi::Rect;
using orvi::TRect;

// Table-driven checks of rectangle arithmetic, text-to-number and path helpers, and the choice of
// font names. The rectangle and string tests call plain functions with fixed values. The font test
// instead goes through TFakeCatalog, which stands in for the system's font list, so its results do
// not depend on the fonts installed. That test reuses one list across its calls, and its later
// index checks need the contents left by the last EnumFontNames call.
TEST(UtilRects, Table) {
  const TRect box = Rect(0, 0, 10, 10);
  struct Case {
    TRect a, b;
    bool intersect;
    TRect clipped;
  };
  const Case cases[] = {
      {box, Rect(10, 0, 20, 10), false, {}},  // touching edges do not overlap
      {box, Rect(0, 10, 10, 20), false, {}},
      {box, Rect(5, 5, 15, 15), true, Rect(5, 5, 10, 10)},
      {box, Rect(2, 3, 4, 5), true, Rect(2, 3, 4, 5)},
      {box, Rect(-5, -5, 0, 0), false, {}},
      {box, Rect(3, 3, 3, 8), true, {}},  // empty, yet the edge tests alone decide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.b.Left << "," << c.b.Top << "," << c.b.Right << "," << c.b.Bottom);
    EXPECT_EQ(orvi::RectsIntersect(c.a, c.b), c.intersect);
    EXPECT_EQ(orvi::IntersectRects(c.a, c.b), c.clipped);
  }
  // Left and top edges belong to the rectangle, right and bottom do not: x = 10 is outside a box
  // that ends at 10, while 9 is inside.
  EXPECT_FALSE(orvi::PointInRect(orvi::PointXY(10, 5), box));
  EXPECT_TRUE(orvi::PointInRect(orvi::PointXY(0, 0), box));
  EXPECT_TRUE(orvi::PointInRect(orvi::PointXY(9, 9), box));
  EXPECT_FALSE(orvi::PointInRect(orvi::PointXY(5, -1), box));
  EXPECT_TRUE(orvi::RectIsEmpty(Rect(0, 0, 0, 5)));
  // A right edge left of the left edge counts as empty, just as zero width does.
  EXPECT_TRUE(orvi::RectIsEmpty(Rect(5, 0, 4, 5)));
  EXPECT_FALSE(orvi::RectIsEmpty(Rect(0, 0, 1, 1)));
}

TEST(UtilRects, UniteAddsNothingForAnEmptyOne) {
  const struct {
    TRect a, b, united;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, -5, 20, 8), Rect(0, -5, 20, 10)},
      {Rect(0, 0, 10, 10), Rect(50, 50, 50, 60), Rect(0, 0, 10, 10)},  // empty b
      {Rect(50, 50, 40, 60), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},      // empty a
      {Rect(50, 50, 40, 60), Rect(7, 7, 7, 9), TRect{}},               // both empty
  };
  // Both argument orders must agree. In the first case the union takes the smaller left and top
  // (0, -5) and the larger right and bottom (20, 10).
  for (const auto& c : cases) {
    EXPECT_EQ(orvi::UniteRects(c.a, c.b), c.united);
    EXPECT_EQ(orvi::UniteRects(c.b, c.a), c.united);
  }
}

TEST(UtilStrings, StrToIntDef) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // Hexadecimal may fill 32 bits and wrap, so $FFFFFFFF is -1, but decimal 2147483648 is out of
  // range and gives the default. Leading blanks are accepted; a trailing one is not.
  const Case cases[] = {{"108", 108},        {"  12", 12},
                        {"-7", -7},          {"+3", 3},
                        {"$1F", 31},         {"0x10", 16},
                        {"$FFFFFFFF", -1},   {"2147483647", 2147483647},
                        {"2147483648", -99}, {"-2147483648", INT32_MIN},
                        {"", -99},           {"1a", -99},
                        {"1 ", -99},         {"abc", -99},
                        {"$", -99},          {"-", -99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(orvi::StrToIntDef(c.text, -99), c.expected);
  }
  EXPECT_EQ(orvi::ExtractFilePath("c:\\games\\x\\game.exe"), "c:\\games\\x\\");
  EXPECT_EQ(orvi::ExtractFilePath("/home/a/game.exe"), "/home/a/");
  EXPECT_EQ(orvi::ExtractFilePath("game.exe"), "");
  EXPECT_EQ(orvi::ExtractFilePath("dir\\ソ"), "dir\\");  // ソ's 0x5C is no separator
}

// Supplies six faces that differ in what the filters look at: outline or not, fixed pitch or not,
// character set, and a leading @ for vertical names. Japanese can be changed between calls to
// switch the system's language.
class TFakeCatalog : public orvi::platform::TFontCatalog {
 public:
  std::vector<orvi::platform::TFontFace> Faces() const override {
    return {{"ＭＳ ゴシック", true, true, 128}, {"@ＭＳ ゴシック", true, true, 128},
            {"Arial", true, false, 0},          {"ＭＳ 明朝", true, false, 128},
            {"Bitmap", false, true, 128},       {"IPAゴシック", true, true, 128}};
  }
  bool JapaneseSystem() const override { return Japanese; }
  bool Japanese = true;
};

TEST(UtilFonts, EnumFontNamesAndLogFont) {
  TFakeCatalog catalog;
  std::vector<std::string> list;
  // With default options the @ face and the non-outline Bitmap drop out, and Arial does too while
  // the system is Japanese. The rest keep the catalog's order.
  orvi::EnumFontNames(catalog, list, {});
  EXPECT_EQ(list, (std::vector<std::string>{"ＭＳ ゴシック", "ＭＳ 明朝", "IPAゴシック"}));
  orvi::EnumFontNames(catalog, list,
                      {.Sorted = true, .WithVertical = true, .FixedPitchOnly = true});
  EXPECT_EQ(list, (std::vector<std::string>{"@ＭＳ ゴシック", "IPAゴシック", "ＭＳ ゴシック"}));
  catalog.Japanese = false;
  orvi::EnumFontNames(catalog, list, {});
  EXPECT_EQ(list.size(), 4u);  // Arial joins

  const orvi::TLogFont font = orvi::FindFontLogFont(catalog, "ＭＳ 明朝");
  EXPECT_STREQ(font.lfFaceName, "ＭＳ 明朝");
  EXPECT_EQ(font.lfCharSet, orvi::SHIFTJIS_CHARSET);
  EXPECT_EQ(font.lfPitchAndFamily, orvi::VARIABLE_PITCH);
  // A face that does not qualify yields a blank record, with an empty name and zero weight, rather
  // than an error.
  const orvi::TLogFont none = orvi::FindFontLogFont(catalog, "Bitmap");  // not an outline face
  EXPECT_EQ(none.lfFaceName[0], 0);
  EXPECT_EQ(none.lfWeight, 0);
  // The search is case-sensitive and returns -1 when nothing matches.
  EXPECT_EQ(orvi::StringListIndexOf(list, "Arial"), 1);
  EXPECT_EQ(orvi::StringListIndexOf(list, "arial"), -1);
}

}  // namespace
