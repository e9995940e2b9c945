// Reading and writing properties by id: the float views through the base pair, the indices of
// the shared pairs, the conversions to the property's type, and the special ids.

#include "scene/qitems/property_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "scene/qitems/baselist.h"
#include "scene/qitems/orviobject.h"
#include "test_kinds.h"

namespace orvi {
namespace {

using test::TTurning;

// The float ids store nothing of their own: a write through one is checked on the integer field or
// the integer id, and an integer write is read back through the float id, so both must work on the
// same stored number.
TEST(SceneBaseAccess, FloatViewsById) {
  TTurning o;
  EXPECT_TRUE(WriteProperty(o, PR_FLOATANGLE, std::numbers::pi_v<long double>));
  // Half a turn in radians lands on 127, not 128, so a change to the scale or the rounding of the
  // angle shows up here.
  EXPECT_EQ(o.Angle, 127);
  EXPECT_EQ(ReadProperty(o, PR_ANGLE), TPropertyValue(std::int32_t{127}));
  EXPECT_TRUE(WriteProperty(o, PR_FLOATZOOMX, 1.5L));
  // Zoom is counted in 1/256 steps: 1.5 * 256 = 384. The other way, 385 / 256 = 1.50390625, which
  // binary floating point holds exactly, so the comparison needs no tolerance.
  EXPECT_EQ(o.ZoomX, 384);
  EXPECT_TRUE(WriteProperty(o, PR_ZOOMX, std::int32_t{385}));
  EXPECT_EQ(ReadProperty(o, PR_FLOATZOOMX), TPropertyValue(1.50390625L));
  EXPECT_EQ(ReadProperty(o, PR_FLOATZOOMY), TPropertyValue(1.0L));  // the base ZOOMY
  // None of these fits a 32-bit integer, and C++ leaves such a float-to-integer cast undefined.
  // The write must still report success and store 0.
  const long double wild[] = {std::numeric_limits<long double>::quiet_NaN(),
                              std::numeric_limits<long double>::infinity(),
                              -std::numeric_limits<long double>::infinity(), 1e30L, -1e30L};
  for (const long double v : wild) {
    SCOPED_TRACE(static_cast<double>(v));
    // Reset to a nonzero value on each pass; otherwise the 0 left by the previous value would
    // satisfy the check even if the write did nothing.
    o.ZoomX = 7;
    EXPECT_TRUE(WriteProperty(o, PR_FLOATZOOMX, v));
    EXPECT_EQ(o.ZoomX, 0);
    o.Angle = 7;
    EXPECT_TRUE(WriteProperty(o, PR_FLOATANGLE, v));
    EXPECT_EQ(o.Angle, 0);
    // A float written to an integer property goes through the same guard.
    o.ZoomX = 7;
    EXPECT_TRUE(WriteProperty(o, PR_ZOOMX, v));
    EXPECT_EQ(o.ZoomX, 0);
  }
}

// Stores a few properties of each type, and the shared indexed pairs cell by cell.
struct TStoring : TOrviComponent {
  std::int32_t GetLeft() const override { return Left; }
  void SetLeft(std::int32_t v) override { Left = v; }
  std::int32_t GetWidth() const override { return Width; }
  void SetWidth(std::int32_t v) override { Width = v; }
  bool GetVisible() const override { return Visible; }
  void SetVisible(bool v) override { Visible = v; }
  std::string GetText() const override { return Text; }
  void SetText(const std::string& v) override { Text = v; }
  // The indexed accessors use at(), so an index outside the array throws and fails the test
  // instead of touching a neighbouring member. A negative index converts to a huge unsigned one
  // and throws too.
  std::string GetBorderSource(std::int32_t cell) const override { return Border.at(cell); }
  void SetBorderSource(std::int32_t cell, const std::string& v) override { Border.at(cell) = v; }
  std::int32_t GetBorderHAlign(std::int32_t cell) const override { return HAlign.at(cell); }
  void SetBorderHAlign(std::int32_t cell, std::int32_t v) override { HAlign.at(cell) = v; }
  std::int32_t GetBorderVAlign(std::int32_t cell) const override { return VAlign.at(cell); }
  void SetBorderVAlign(std::int32_t cell, std::int32_t v) override { VAlign.at(cell) = v; }
  long double GetParam(std::int32_t i) const override { return Params.at(i); }
  void SetParam(std::int32_t i, long double v) override { Params.at(i) = v; }
  std::int32_t Left = 0, Width = 0;
  bool Visible = false;
  std::string Text;
  // Nine cells, row by row: cell = row * 3 + column, so top left is 0, the centre is 4 and bottom
  // right is 8.
  std::array<std::string, 9> Border;
  std::array<std::int32_t, 9> HAlign{}, VAlign{};
  std::array<long double, 3> Params{};
};

TEST(SceneBaseAccess, RoundTripById) {
  // One object serves all cases, because the checks after the loop look at the sum of the writes,
  // including the width of 640.
  TStoring o;
  struct TCase {
    TPropertyId Id;
    TPropertyValue Value;
  };
  const TCase cases[] = {
      {PR_LEFT, std::int32_t{-17}},
      {PR_WIDTH, std::int32_t{640}},
      {PR_VISIBLE, true},
      {PR_TEXT, std::string("\x82\xa0 text")},
      {PR_BORDERSOURCETL, std::string("tl")},
      {PR_BORDERSOURCECC, std::string("cc")},
      {PR_BORDERSOURCEBR, std::string("br")},
      {PR_BORDERHALIGNT, std::int32_t{1}},
      {PR_BORDERHALIGNB, std::int32_t{2}},
      {PR_BORDERVALIGNL, std::int32_t{3}},
      {PR_BORDERVALIGNR, std::int32_t{4}},
      {PR_PARAM1, 0.25L},
      {PR_PARAM3, -8.5L},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PropertyTable[c.Id].Name);
    EXPECT_TRUE(WriteProperty(o, c.Id, c.Value));
    // A getter and setter that shared the same wrong index would still pass this round trip; only
    // the array comparisons after the loop catch that.
    EXPECT_EQ(ReadProperty(o, c.Id), c.Value);
  }
  // Each indexed id reached its own cell.
  EXPECT_EQ(o.Border, (std::array<std::string, 9>{"tl", "", "", "", "cc", "", "", "", "br"}));
  // The top edge is cell 1 and the bottom edge cell 7. The values differ so that swapped ids would
  // show, and the zeros prove that no other cell was written.
  EXPECT_EQ(o.HAlign, (std::array<std::int32_t, 9>{0, 1, 0, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(o.VAlign, (std::array<std::int32_t, 9>{0, 0, 0, 3, 0, 4, 0, 0, 0}));
  EXPECT_EQ(o.Params, (std::array<long double, 3>{0.25L, 0, -8.5L}));
  // The original size of a kind without one is its size.
  EXPECT_EQ(ReadProperty(o, PR_ORIGWIDTH), TPropertyValue(std::int32_t{640}));
}

TEST(SceneBaseAccess, ValuesConvertToThePropertysType) {
  TStoring o;
  struct TCase {
    TPropertyId Id;
    TPropertyValue Written;
    bool Taken;
    TPropertyValue Read;
  };
  // The order of the rows matters, since the object is shared: a refused write must leave the
  // earlier value. The text "5" is refused, so PR_LEFT still reads the 1 stored by the row before
  // it.
  const TCase cases[] = {
      {PR_LEFT, 2.9L, true, std::int32_t{2}},  // toward zero
      {PR_LEFT, -2.9L, true, std::int32_t{-2}},
      {PR_LEFT, true, true, std::int32_t{1}},
      {PR_LEFT, std::string("5"), false, std::int32_t{1}},  // text is no number here
      {PR_VISIBLE, std::int32_t{-3}, true, true},
      {PR_VISIBLE, 0.0L, true, false},
      {PR_VISIBLE, std::string("1"), false, false},
      {PR_PARAM2, std::int32_t{7}, true, 7.0L},
      {PR_PARAM2, true, true, 1.0L},
      {PR_TEXT, std::int32_t{5}, false, std::string()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PropertyTable[c.Id].Name);
    EXPECT_EQ(WriteProperty(o, c.Id, c.Written), c.Taken);
    EXPECT_EQ(ReadProperty(o, c.Id), c.Read);
  }
}

TEST(SceneBaseAccess, FieldsById) {
  TOrviBaseList scene;
  TOrviComponent* o = NewObject<TOrviComponent>(scene);
  EXPECT_EQ(ReadProperty(*o, PR_NAME), TPropertyValue(std::string("object0")));
  EXPECT_TRUE(WriteProperty(*o, PR_NAME, std::string("hero")));
  EXPECT_EQ(o->GetName(), "hero");
  // The scene's lookup must find the object under its new name after a write by id.
  EXPECT_EQ(scene.IndexOfName("hero"), 0);
  // A nonzero order is set first so that its reset to 0 is visible; a write that only stored the
  // priority would leave 5.
  o->SetOrder(5);
  EXPECT_TRUE(WriteProperty(*o, PR_PRIORITY, std::int32_t{3}));
  EXPECT_EQ(o->GetPriority(), 3);
  EXPECT_EQ(o->GetOrder(), 0);  // through SetPriority
  EXPECT_TRUE(WriteProperty(*o, PR_TAG, std::string("t")));
  EXPECT_EQ(ReadProperty(*o, PR_TAG), TPropertyValue(std::string("t")));
  // An object without a parent reads as an empty string, and the read still yields a text value.
  EXPECT_EQ(ReadProperty(*o, PR_PARENT), TPropertyValue(std::string()));
  o->DetachAndFree();
}

}  // namespace
}  // namespace orvi
