#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "scene/qitems/orvimotion.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A film that never ends; only its presence matters to the drawn position.
class TStillMotion : public TOrviMotion {
 public:
  void LoadFromFile(const std::string&) override {}
  bool Step() override { return false; }
  bool IsFinished() const override { return false; }
};

// A picture that a motion drives whenever one is given to it.
class TDrivenPicture : public TTestPicture {
 public:
  TOrviMotion* GetMotion() const override { return Motion.get(); }
  std::unique_ptr<TStillMotion> Motion;
};

// One axis of a control, written to the left or to the top and their companions.
struct TAxisSetup {
  std::int32_t position = 0, offset = 0, size = 0, zoom = 256, plus = 0;
  bool posZoomed = false, flip = false;
};

enum class TAxisKind { Horizontal, Vertical };

void ApplyAxis(TTestPicture& c, const TAxisSetup& s, TAxisKind axis) {
  c.SetPosZoomed(s.posZoomed);
  if (axis == TAxisKind::Horizontal) {
    c.SetLeft(s.position);
    c.SetOffsetX(s.offset);
    c.SetWidth(s.size);
    c.SetZoomX(s.zoom);
    c.SetPlusX(s.plus);
    c.SetFlipH(s.flip);
  } else {
    c.SetTop(s.position);
    c.SetOffsetY(s.offset);
    c.SetHeight(s.size);
    c.SetZoomY(s.zoom);
    c.SetPlusY(s.plus);
    c.SetFlipV(s.flip);
  }
}

std::int32_t ScreenOf(const TOrviControl& c, TAxisKind axis) {
  return axis == TAxisKind::Horizontal ? c.GetScreenLeft() : c.GetScreenTop();
}
std::int32_t LocalOf(const TOrviControl& c, TAxisKind axis) {
  return axis == TAxisKind::Horizontal ? c.GetLocalLeft() : c.GetLocalTop();
}
std::int32_t PositionOf(const TOrviControl& c, TAxisKind axis) {
  return axis == TAxisKind::Horizontal ? c.GetPosition().X : c.GetPosition().Y;
}

// Worked by hand: o (offset term), p (position term), then p - o + plus with the parent's terms.
TEST(ControlGeometry, DrawnPositionTableOnBothAxes) {
  struct TCase {
    const char* what;
    TAxisSetup setup;
    bool onParent;  // on a parent at screen position 50 scrolled by 5
    std::int32_t screen, local, position;
  };
  const TCase cases[] = {
      {"plain", {10, 0, 100, 256}, false, 10, 10, 10},
      // Mirrored: the offset counts from the last pixel, so the left edge sits at left - 89; the
      // local position counts from the far edge itself.
      {"mirrored", {10, 10, 100, 256, 0, false, true}, false, -79, -80, 10},
      {"zoomed offset", {10, 4, 100, 512}, false, 2, 2, 10},
      {"position zoomed", {100, 0, 100, 512, 0, true}, false, 200, 200, 200},
      {"mirrored zoomed plus", {10, 10, 100, 512, 3, false, true}, false, -66, -67, 13},
      {"on a scrolled parent", {10, 0, 100, 256}, true, 55, 10, 55},
      // 384 x -3 div 256 is -4.5, truncated toward zero to -4.
      {"negative zoomed offset", {0, -3, 100, 384}, false, 4, 4, 0},
      {"negative zoomed position", {-3, 0, 100, 384, 0, true}, false, -4, -4, -4},
  };
  for (const TAxisKind axis : {TAxisKind::Horizontal, TAxisKind::Vertical}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (axis == TAxisKind::Horizontal ? " (left)" : " (top)"));
      TTestScene scene;
      TTestPicture* parent = nullptr;
      if (c.onParent) {
        parent = scene.Add<TTestPicture>("parent");
        ApplyAxis(*parent, {50, 0, 200, 256}, axis);
        parent->SetScrollX(5);
        parent->SetScrollY(5);
      }
      auto* picture = scene.Add<TTestPicture>("picture", parent);
      ApplyAxis(*picture, c.setup, axis);
      EXPECT_EQ(ScreenOf(*picture, axis), c.screen);
      EXPECT_EQ(LocalOf(*picture, axis), c.local);
      EXPECT_EQ(PositionOf(*picture, axis), c.position);
    }
  }
}

TEST(ControlGeometry, AMotionPlacesTheControlAtItsMotionPosition) {
  TTestScene scene;
  auto* parent = scene.Add<TTestPicture>("parent");
  parent->SetPictureSize(300, 300);
  parent->SetWidth(150);
  parent->SetHeight(150);
  parent->SetLeft(20);
  parent->SetTop(30);
  auto* picture = scene.Add<TDrivenPicture>("picture", parent);
  picture->SetPictureSize(10, 10);
  picture->SetLeft(101);
  picture->SetTop(101);
  picture->SetZoomX(512);  // the zoom still scales the offset
  picture->SetOffsetX(2);
  picture->SetPosZoomed(true);
  picture->SetMotionX(7);
  picture->SetMotionY(9);
  // Undriven, the fitted rule places it (the zoom differs on the horizontal axis only).
  EXPECT_EQ(picture->GetScreenLeft(), 20 + 202 - 4);
  EXPECT_EQ(picture->GetScreenTop(), 30 + 51);

  picture->Motion = std::make_unique<TStillMotion>();
  // Driven: the motion position, neither zoomed nor fitted.
  EXPECT_EQ(picture->GetScreenLeft(), 20 + 7 - 4);
  EXPECT_EQ(picture->GetScreenTop(), 30 + 9);
  EXPECT_EQ(picture->GetLocalLeft(), 7 - 4);
  EXPECT_EQ(picture->GetPosition(), PointXY(27, 39));
}

// The fitted case: a picture on a picture whose surface is 300 pixels on each axis and whose size
// is 150 keeps its place in surface pixels, scaled by f = 300 / 150 x 65536 = 131072.
struct TFitted {
  TTestScene scene;
  TTestPicture* parent;
  TTestPicture* picture;

  TFitted() {
    parent = scene.Add<TTestPicture>("parent");
    parent->SetPictureSize(300, 300);
    parent->SetBounds(20, 30, 150, 150);
    picture = scene.Add<TTestPicture>("picture", parent);
    picture->SetPictureSize(10, 10);
    picture->SetPosZoomed(true);
  }
  void Place(std::int32_t position) {
    picture->SetLeft(position);
    picture->SetTop(position);
  }
};

TEST(ControlGeometry, FittedCaseScalesToTheParentsSurface) {
  struct TCase {
    std::int32_t position;
    bool flip;
    std::int32_t expected;  // relative to the parent's screen position
  };
  const TCase cases[] = {
      // 101 x 65536 = 50 x 131072 + 65536: a remainder above 32767 rounds up.
      {101, false, 51},
      // A negative remainder never rounds.
      {-101, false, -50},
      {100, false, 50},
      // Mirrored: (300 - 101 - 10) x 65536 = 94 x 131072 + 65536.
      {101, true, 95},
  };
  for (const TAxisKind axis : {TAxisKind::Horizontal, TAxisKind::Vertical}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.position << (c.flip ? " mirrored" : "")
                                      << (axis == TAxisKind::Horizontal ? " (left)" : " (top)"));
      TFitted f;
      f.Place(c.position);
      f.picture->SetFlipH(c.flip);
      f.picture->SetFlipV(c.flip);
      const std::int32_t base = axis == TAxisKind::Horizontal ? 20 : 30;
      EXPECT_EQ(ScreenOf(*f.picture, axis), base + c.expected);
      // The parent's scroll and the plus offsets still apply.
      f.parent->SetScrollX(4);
      f.parent->SetScrollY(4);
      f.picture->SetPlusX(3);
      f.picture->SetPlusY(3);
      EXPECT_EQ(ScreenOf(*f.picture, axis), base + c.expected - 4 + 3);
    }
  }
}

TEST(ControlGeometry, FittedCaseHoldsForLongDistances) {
  // Surface and size equal: f = 65536, so the position maps to itself. From 32768 pixels on, the
  // product with 65536 no longer fits 32 bits.
  for (const std::int32_t position : {32767, 32768, 40000, -32769, 1000000}) {
    SCOPED_TRACE(position);
    TFitted f;
    f.parent->SetBounds(0, 0, 300, 300);
    f.Place(position);
    EXPECT_EQ(f.picture->GetScreenLeft(), position);
    EXPECT_EQ(f.picture->GetScreenTop(), position);
  }
}

// A parent surface of 65537 pixels over a size of 65536 gives f = 65537, whose remainders reach
// both sides of half a unit: d x 65536 leaves 65537 - d.
TEST(ControlGeometry, FittedCaseRoundsFromHalfAUnitUp) {
  struct TCase {
    std::int32_t left, expected;
  };
  const TCase cases[] = {
      {32769, 32769},  // 32768 x 65537 + 32768: rounds up
      {32770, 32769},  // 32769 x 65537 + 32767: does not
      {32771, 32770},  // 32770 x 65537 + 32766
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.left);
    TFitted f;
    f.parent->SetPictureSize(65537, 1);
    f.parent->SetBounds(0, 0, 65536, 1);
    f.picture->SetLeft(c.left);
    EXPECT_EQ(f.picture->GetScreenLeft(), c.expected);
  }
}

// Every condition of the fitted case, broken one at a time, gives the unfitted rule.
TEST(ControlGeometry, FittedCaseNeedsEveryCondition) {
  struct TCase {
    const char* what;
    void (*breakIt)(TFitted&);
    std::int32_t left, top;  // screen position with left and top 101
  };
  const TCase cases[] = {
      {"all hold", [](TFitted&) {}, 20 + 51, 30 + 51},
      {"parent width 0 (no scale on that axis)", [](TFitted& f) { f.parent->SetWidth(0); },
       20 + 101, 30 + 51},
      {"parent height 0", [](TFitted& f) { f.parent->SetHeight(0); }, 20 + 51, 30 + 101},
      {"not position zoomed", [](TFitted& f) { f.picture->SetPosZoomed(false); }, 20 + 101,
       30 + 101},
      {"zoom differs from the parent's",
       [](TFitted& f) {
         f.picture->SetZoomX(512);
         f.picture->SetZoomY(512);
       },
       20 + 202, 30 + 202},
      {"zooms equal but not 256",
       [](TFitted& f) {
         f.picture->SetZoomX(512);
         f.parent->SetZoomX(512);
       },
       20 + 51, 30 + 51},
      {"no own surface", [](TFitted& f) { f.picture->SetPictureSize(0, 0); }, 20 + 101, 30 + 101},
      {"parent has no surface", [](TFitted& f) { f.parent->SetPictureSize(0, 0); }, 20 + 101,
       30 + 101},
      {"parent is the layer", [](TFitted& f) { f.picture->SetParent(f.scene.Layer); }, 101, 101},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFitted f;
    f.Place(101);
    c.breakIt(f);
    EXPECT_EQ(f.picture->GetScreenLeft(), c.left);
    EXPECT_EQ(f.picture->GetScreenTop(), c.top);
  }
}

// A negative parent size gives a negative quotient, so the scale is its least value, 1: the
// position is then counted in 1/65536 pixels (the rule's own result, kept rather than guessed at).
TEST(ControlGeometry, FittedCaseWithANegativeParentSizeScalesByOne) {
  TFitted f;
  f.parent->SetBounds(0, 0, -150, -1);
  f.Place(101);
  EXPECT_EQ(f.picture->GetScreenLeft(), 101 * 65536);
  EXPECT_EQ(f.picture->GetScreenTop(), 101 * 65536);
}

TEST(ControlGeometry, PointsConvertBetweenClientAndLayer) {
  TTestScene scene;
  auto* parent = scene.Add<TTestPicture>("parent");
  parent->SetBounds(100, 200, 50, 50);
  parent->SetScrollX(10);
  auto* child = scene.Add<TTestPicture>("child", parent);
  child->SetBounds(5, 6, 10, 10);
  child->SetOffsetY(2);
  EXPECT_EQ(child->GetScreenLeft(), 95);
  EXPECT_EQ(child->GetScreenTop(), 204);
  EXPECT_EQ(child->ClientToScreen(PointXY(1, 2)), PointXY(96, 206));
  EXPECT_EQ(child->ScreenToClient(PointXY(96, 206)), PointXY(1, 2));
}

// Extreme script values wrap in 32 bits: no sum or product overflows (the sanitizer build checks
// that none is undefined), and the conversions stay each other's inverse.
TEST(ControlGeometry, ExtremeValuesWrap) {
  {
    TTestScene scene;
    auto* c = scene.Add<TTestPicture>("c");
    c->SetLeft(kMax);
    c->SetPlusX(1);
    EXPECT_EQ(c->GetScreenLeft(), kMin);
    c->SetPlusX(0);
    c->SetOffsetX(kMin);
    EXPECT_EQ(c->GetScreenLeft(), -1);  // kMax - kMin wraps
    c->SetOffsetX(0);
    c->SetLeft(kMin);
    c->SetPosZoomed(true);
    c->SetZoomX(512);
    EXPECT_EQ(c->GetScreenLeft(), 0);  // 2 x kMin wraps to 0
    c->SetZoomX(kMax);
    const std::int64_t product = static_cast<std::int64_t>(kMax) * kMin / 256;
    EXPECT_EQ(c->GetScreenLeft(), static_cast<std::int32_t>(static_cast<std::uint32_t>(product)));
  }

  const std::int32_t values[] = {kMin, -1, 0, 1, kMax};
  TTestScene scene;
  auto* parent = scene.Add<TTestPicture>("parent");
  parent->SetPictureSize(3, 3);
  auto* c = scene.Add<TTestPicture>("c", parent);
  c->SetPictureSize(2, 2);
  for (const std::int32_t position : values) {
    for (const std::int32_t offset : values) {
      for (const std::int32_t size : values) {
        for (const std::int32_t zoom : values) {
          for (const std::int32_t other : values) {
            for (int flags = 0; flags < 4; ++flags) {
              parent->SetBounds(other, other, size, other);
              parent->SetScrollX(position);
              parent->SetZoomX(zoom);
              parent->SetZoomY(other);
              c->SetBounds(position, position, size, size);
              c->SetOffsetX(offset);
              c->SetOffsetY(offset);
              c->SetZoomX(zoom);
              c->SetZoomY(other);
              c->SetPlusX(other);
              c->SetPlusY(offset);
              c->SetPosZoomed((flags & 1) != 0);
              c->SetFlipH((flags & 2) != 0);
              c->SetFlipV((flags & 2) != 0);
              const TPoint p = PointXY(other, position);
              ASSERT_EQ(c->ScreenToClient(c->ClientToScreen(p)), p);
              (void)c->GetLocalLeft();
              (void)c->GetLocalTop();
              (void)c->GetPosition();
              scene.Layer->GetDirtyList().Clear();
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvi::test
