// The picture object base: which drawing call each alpha, zoom, rotation, antialias and mask
// takes (recorded on a surface that logs its calls), the pixels of the unzoomed modes against the
// blending formulas, the size from the picture, the hit test through the mask, the motion-blur
// trail and the save record with its version gates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/records.h"
#include "graphics/dibx.h"
#include "host/hostglobals.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/objecttypes.h"
#include "support/recording_dibx.h"
#include "support/scene_fixture.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

// Held in long double because angles are compared exactly below, against expressions such as 51 /
// 255.0L * 2 * kPi. A pi of double precision would fail those comparisons wherever long double is
// the wider type.
constexpr long double kPi = std::numbers::pi_v<long double>;

// A control whose children draw into a surface of the test's choosing.
class TTargetParent : public TTestControl {
 public:
  TCustomDIBX* GetTargetSurface() const override { return Target; }
  // Borrowed: the test owns the surface and assigns its address, and until then the pointer is
  // null.
  TCustomDIBX* Target = nullptr;
};

// A picture with no surface at all, as a kind whose picture failed to load may have.
class TSurfaceless : public TTestImage {
 public:
  // OwnSurface() still works on this kind, so a test can size the picture's own surface and know
  // that the null returned here is what stops the drawing.
  TCustomDIBX* GetSurface() const override { return nullptr; }
};

// A picture of sw x sh at (left, top) on a parent that draws into a recording surface, sized from
// its picture.
struct TDrawBench {
  // Members are destroyed in reverse order, so the mask and the target go before the scene frees
  // the controls that hold their addresses. Code that runs while a control is being freed must not
  // draw through them.
  TTestScene scene;
  TRecordingDIBX target;
  TTargetParent* parent = nullptr;
  TTestImage* image = nullptr;
  TDIBX mask;

  // Leaves an 8 x 6 picture, unless told otherwise, at (10, 20) with zoom 1. The drawing tests
  // work out their expected rectangles from these numbers.
  explicit TDrawBench(std::int32_t sw = 8, std::int32_t sh = 6) {
    target.SetSize(100, 80, 32);
    parent = scene.Add<TTargetParent>("parent");
    parent->Target = &target;
    // The parent covers the whole target from (0, 0), so a position inside the parent is also the
    // position on the target.
    parent->SetBounds(0, 0, 100, 80);
    image = scene.Add<TTestImage>("pic", parent);
    // Needed before Relayout: a picture with an empty source is given width 0, and a picture of
    // width 0 draws nothing.
    image->Source = "pic.png";
    image->OwnSurface().SetSize(sw, sh, 32);
    image->SetLeft(10);
    image->SetTop(20);
    Relayout();
    mask.SetSize(sw, sh, 8);
  }
  // The zoom setters only mark the size as out of date, and the tick normally recomputes it. Tests
  // that draw without a tick call this after a zoom change; at zoom 2 the 8 x 6 picture then
  // becomes 16 x 12.
  void Relayout() {
    image->UpdateWidth();
    image->UpdateHeight();
  }
  void Draw() {
    // Drops what the set-up or an earlier draw recorded, so the count of calls belongs to this
    // draw.
    target.Calls.clear();
    image->Draw();
  }
};

// Alpha up to 255 blends, and above that the picture is added with level alpha - 256, so 300 gives
// 44 and 511 gives 255. Zoom moves the call to the stretching family; a real turn, or antialias
// together with zoom, moves it to the turning family. Whole turns count as no turn: through ANGLE
// one turn is 255, so 3 * 255 draws plainly.
TEST(PictureDraw, DispatchByModeTable) {
  struct TCase {
    const char* what;
    std::function<void(TDrawBench&)> setUp;
    TRecordedOp op;
    std::int32_t alpha;  // or level
    bool masked;
  };
  const auto zoom2 = [](TDrawBench& b) {
    b.image->SetFloatZoomX(2);
    b.image->SetFloatZoomY(2);
    b.Relayout();
  };
  // Takes the mask of the bench it is handed, so the address check after the draw compares with
  // the mask of the same case.
  const auto useMask = [](TDrawBench& b) { b.image->SetOwnMask(&b.mask); };
  const TCase cases[] = {
      {"alpha 255, unzoomed", [](TDrawBench&) {}, TRecordedOp::Draw, 255, false},
      {"alpha 100, unzoomed", [](TDrawBench& b) { b.image->SetAlpha(100); }, TRecordedOp::DrawAlpha,
       100, false},
      {"alpha 300, unzoomed", [](TDrawBench& b) { b.image->SetAlpha(300); }, TRecordedOp::DrawAdd,
       44, false},
      {"masked, alpha 128",
       [&](TDrawBench& b) {
         useMask(b);
         b.image->SetAlpha(128);
       },
       TRecordedOp::DrawAlphaMasked, 128, true},
      {"masked, alpha 255", useMask, TRecordedOp::DrawMasked, 255, true},
      {"masked, alpha 300",
       [&](TDrawBench& b) {
         useMask(b);
         b.image->SetAlpha(300);
       },
       TRecordedOp::DrawAddMasked, 44, true},
      {"the mask override wins over no own mask",
       [](TDrawBench& b) { b.image->SetMaskSurface(&b.mask); }, TRecordedOp::DrawMasked, 255, true},
      {"alpha 255, zoomed", zoom2, TRecordedOp::StretchDrawAlpha, 255, false},
      {"alpha 300, zoomed",
       [&](TDrawBench& b) {
         // The zoom goes into the destination rectangle, while the alpha is split as in the
         // unzoomed modes: 300 - 256 = 44.
         zoom2(b);
         b.image->SetAlpha(300);
       },
       TRecordedOp::StretchDrawAdd, 44, false},
      {"masked, zoomed",
       [&](TDrawBench& b) {
         zoom2(b);
         useMask(b);
         b.image->SetAlpha(128);
       },
       TRecordedOp::StretchDrawAlphaMasked, 128, true},
      {"masked, alpha 511, zoomed",
       [&](TDrawBench& b) {
         // 511 is the end of the adding range: 511 - 256 = 255, the full level.
         zoom2(b);
         useMask(b);
         b.image->SetAlpha(511);
       },
       TRecordedOp::StretchDrawAddMasked, 255, true},
      {"rotated by a quarter turn", [](TDrawBench& b) { b.image->SetFloatAngle(kPi / 2); },
       TRecordedOp::RotZoomDraw, 255, false},
      {"rotated and masked, alpha 300 unchanged",
       [&](TDrawBench& b) {
         // The turning call receives 300 as it stands. Blending and adding are not split into two
         // operations here, so a level of 44 would be wrong.
         useMask(b);
         b.image->SetFloatAngle(1);
         b.image->SetAlpha(300);
       },
       TRecordedOp::RotZoomDrawMasked, 300, true},
      {"rotated by exactly one turn", [](TDrawBench& b) { b.image->SetFloatAngle(2 * kPi); },
       TRecordedOp::Draw, 255, false},
      {"rotated by three turns through ANGLE", [](TDrawBench& b) { b.image->SetAngle(3 * 255); },
       TRecordedOp::Draw, 255, false},
      {"antialias, unzoomed and unrotated", [](TDrawBench& b) { b.image->SetAntiAlias(true); },
       TRecordedOp::Draw, 255, false},
      {"antialias, zoomed at angle 0",
       [&](TDrawBench& b) {
         // Zoom 2 without antialias would stretch. With it the smooth turning call is taken even
         // though the angle is 0, because the plain stretch has no smoothing variant in this
         // table.
         zoom2(b);
         b.image->SetAntiAlias(true);
       },
       TRecordedOp::RotZoomDrawSmooth, 255, false},
      {"antialias, rotated, masked",
       [&](TDrawBench& b) {
         // The smooth call has no separate masked operation; the mask is told apart by the pointer
         // recorded with the call.
         useMask(b);
         b.image->SetAntiAlias(true);
         b.image->SetFloatAngle(1);
       },
       TRecordedOp::RotZoomDrawSmooth, 255, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case, so that no alpha, mask or angle carries over from the one before.
    TDrawBench b;
    c.setUp(b);
    b.Draw();
    // ASSERT rather than EXPECT, since the next line reads the first call and an empty list must
    // end the test.
    ASSERT_EQ(b.target.Calls.size(), 1u);
    const TRecordedCall& call = b.target.Calls[0];
    EXPECT_EQ(call.Op, c.op) << call;
    EXPECT_EQ(call.Alpha, c.alpha) << call;
    EXPECT_EQ(call.Source, &b.image->OwnSurface());
    EXPECT_EQ(call.Mask, c.masked ? &b.mask : nullptr);
    // The source rectangle stays the whole picture in every mode; zoom shows up in the destination
    // or in the zoom arguments.
    EXPECT_EQ(call.Src, Rect(0, 0, 8, 6));
    // The families place the picture by different fields, so each branch checks those its call
    // fills in: a corner, a destination rectangle, or a position with a centre.
    switch (call.Op) {
      case TRecordedOp::Draw:
      case TRecordedOp::DrawAlpha:
      case TRecordedOp::DrawAdd:
      case TRecordedOp::DrawMasked:
      case TRecordedOp::DrawAlphaMasked:
      case TRecordedOp::DrawAddMasked:
        EXPECT_EQ(call.X, 10);
        EXPECT_EQ(call.Y, 20);
        break;
      case TRecordedOp::StretchDrawAlpha:
      case TRecordedOp::StretchDrawAdd:
      case TRecordedOp::StretchDrawAlphaMasked:
      case TRecordedOp::StretchDrawAddMasked:
        // 10 + 8 * 2 = 26 and 20 + 6 * 2 = 32.
        EXPECT_EQ(call.Dest, Rect(10, 20, 26, 32));
        break;
      default:
        // The turning draws put the picture's centre (offset 0, 0) on the position.
        EXPECT_EQ(call.X, 10);
        EXPECT_EQ(call.Y, 20);
        EXPECT_EQ(call.CentreX, 0);
        EXPECT_EQ(call.CentreY, 0);
        break;
    }
  }
}

// Mirroring a turning draw moves the centre within the picture and leaves the position at (10,
// 20). The plain draw does the opposite: there the screen position itself shifts, as the next test
// shows.
TEST(PictureDraw, TurningDrawsTakeTheMirroredCentreAndZoom) {
  TDrawBench b(8, 6);
  b.image->SetOffsetX(2);
  b.image->SetOffsetY(1);
  b.image->SetFlipH(true);
  b.image->SetFlipV(true);
  b.image->SetFloatZoomX(0.5L);
  b.image->SetFloatAngle(1);
  // A transparent colour on the surface is what the recorded Transparent flag is expected to
  // follow.
  b.image->GetSurface()->TransColor = 5;
  b.Draw();
  ASSERT_EQ(b.target.Calls.size(), 1u);
  const TRecordedCall& c = b.target.Calls[0];
  EXPECT_EQ(c.Op, TRecordedOp::RotZoomDraw);
  EXPECT_EQ(c.X, 10);
  EXPECT_EQ(c.Y, 20);
  // Offset 2 counted from the far edge of 8 columns is column 8 - 2 - 1 = 5. In the same way row 1
  // of 6 becomes row 4 below.
  EXPECT_EQ(c.CentreX, 8 - 2 - 1);
  EXPECT_EQ(c.CentreY, 6 - 1 - 1);
  // 0.5 has an exact binary form, so the conversion from long double leaves nothing to round and
  // equality holds. The vertical zoom was not touched and stays 1.
  EXPECT_EQ(c.ZoomX, 0.5);
  EXPECT_EQ(c.ZoomY, 1.0);
  EXPECT_EQ(c.Angle, 1.0);
  EXPECT_TRUE(c.Transparent && c.MirrorH && c.FlipV);
}

// A surface with a rectangle list is drawn once per rectangle, with the clip narrowed to that
// rectangle and to the clip already in force. A rectangle with nothing left is skipped, which is
// why three rectangles give two draws.
TEST(PictureDraw, DrawRectangleListNarrowsTheClip) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    TDrawBench b(8, 6);
    b.image->SetFlipH(mirrored);
    // Rectangles in the picture's own coordinates. The last one starts at row 4, which is row 24
    // on the target.
    b.image->OwnSurface().FrameRectsA = {Rect(0, 0, 2, 2), Rect(3, 1, 5, 4), Rect(6, 4, 8, 6)};
    // The clip ends before row 24, so the last rectangle, rows 24 to 25, has an empty intersection
    // with it.
    b.target.AddClip(Rect(0, 0, 100, 24));  // the parent's clip cuts the last rectangle away
    // Taken after the clip above is set, since the draw has to bring back this narrowed clip and
    // not the full surface.
    const TRect before = b.target.GetClipRect();
    b.Draw();
    const std::vector<TRecordedCall> draws = b.target.CallsOf(TRecordedOp::Draw);
    // Mirrored, the offset counts from the far edge: the picture's left is 10 - 7, and each
    // rectangle r lands at 3 + 8 - r.Right.
    const std::int32_t x = mirrored ? 3 : 10;
    // The expected rectangles below rest on this left edge, so a wrong one ends the test here.
    ASSERT_EQ(b.image->GetScreenLeft(), x);
    const std::vector<TRect> expected =
        mirrored ? std::vector<TRect>{Rect(9, 20, 11, 22), Rect(6, 21, 8, 24)}
                 : std::vector<TRect>{Rect(10, 20, 12, 22), Rect(13, 21, 15, 24)};
    // The loop indexes both lists together and must not run when their lengths differ.
    ASSERT_EQ(draws.size(), expected.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].Clip, expected[i]);
      EXPECT_EQ(draws[i].X, x);  // the whole surface at the picture's place each time
      EXPECT_EQ(draws[i].Src, Rect(0, 0, 8, 6));
    }
    EXPECT_EQ(b.target.GetClipRect(), before);
  }
}

// The same list without an outer clip: the last rectangle, (6, 4, 8, 6) moved by (10, 20), becomes
// (16, 24, 18, 26) and gets its own draw.
TEST(PictureDraw, ThreeRectanglesThreeDraws) {
  TDrawBench b(8, 6);
  b.image->OwnSurface().FrameRectsA = {Rect(0, 0, 2, 2), Rect(3, 1, 5, 4), Rect(6, 4, 8, 6)};
  const TRect before = b.target.GetClipRect();
  b.Draw();
  const std::vector<TRecordedCall> draws = b.target.CallsOf(TRecordedOp::Draw);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].Clip, Rect(10, 20, 12, 22));
  EXPECT_EQ(draws[1].Clip, Rect(13, 21, 15, 24));
  EXPECT_EQ(draws[2].Clip, Rect(16, 24, 18, 26));
  EXPECT_EQ(b.target.GetClipRect(), before);
}

// Two kinds of nothing are told apart. Without a surface or with a size of 0 or less, the draw
// stops before the children. With an empty surface or alpha 0, the picture is left out but its
// children are still drawn.
TEST(PictureDraw, NothingWithoutSurfaceOrSizeOnlyChildrenWhenEmpty) {
  struct TCase {
    const char* what;
    bool surfaceless;
    std::function<void(TTestImage&)> setUp;
    bool childDraws;
  };
  const TCase cases[] = {
      {"no surface", true, [](TTestImage&) {}, false},
      {"WIDTH 0", false, [](TTestImage& i) { i.SetWidth(0); }, false},
      {"HEIGHT -1", false, [](TTestImage& i) { i.SetHeight(-1); }, false},
      {"empty surface", false, [](TTestImage& i) { i.OwnSurface().Clear(); }, true},
      {"alpha 0: the children still draw", false, [](TTestImage& i) { i.SetAlpha(0); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestScene scene;
    TRecordingDIBX target;
    target.SetSize(100, 80, 32);
    auto* parent = scene.Add<TTargetParent>("parent");
    parent->Target = &target;
    parent->SetBounds(0, 0, 100, 80);
    TTestImage* image = c.surfaceless
                            ? static_cast<TTestImage*>(scene.Add<TSurfaceless>("pic", parent))
                            : scene.Add<TTestImage>("pic", parent);
    image->OwnSurface().SetSize(8, 6, 32);
    // The size is set by hand because this picture has no source, and sizing it from the picture
    // would give 0.
    image->SetWidth(8);
    image->SetHeight(6);
    auto* child = scene.Add("child", image);
    child->SetBounds(0, 0, 4, 4);
    // Runs last, so that a case can undo the valid size or surface given just before.
    c.setUp(*image);
    scene.DrawLog.clear();
    image->Draw();
    // Clip changes may be recorded, as they put no pixels down; a call of another kind fails the
    // check.
    EXPECT_TRUE(target.Calls.empty() ||
                target.CallsOf(TRecordedOp::AddClip).size() == target.Calls.size());
    EXPECT_EQ(scene.DrawLog,
              c.childDraws ? std::vector<std::string>{"child"} : std::vector<std::string>{});
  }
}

// The blending formulas, per channel of the destination's masks, computed here from their
// definition: blend (a s + (255 - a) d) >> 8, add min(M, d + ((s L) >> 8)), masked weights
// (m a) >> 8, and the masked copy blending with weight m.
std::uint32_t Channels(
    std::uint32_t s, std::uint32_t d, std::int32_t bits,
    const std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)>& f) {
  // The channel layouts: 8 bits each for 32-bit surfaces, and 5, 6 and 5 bits for 16-bit ones.
  const std::vector<std::uint32_t> masks = bits == 32
                                               ? std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF}
                                               : std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F};
  std::uint32_t out = 0;
  // Each channel is worked on where it stands, without being shifted down, so the function must
  // mask its result to keep fractions out of the channel below.
  for (const std::uint32_t m : masks) out |= f(s & m, d & m, m);
  return out;
}
std::uint32_t Blend(std::uint32_t s, std::uint32_t d, std::uint32_t a, std::int32_t bits) {
  return Channels(s, d, bits, [a](std::uint32_t sc, std::uint32_t dc, std::uint32_t m) {
    // The sum is at most 255 * 0xFF0000 = 4261478400, which still fits in 32 bits. With s = 0x40,
    // d = 0x80 and a = 100, the low channel gives (6400 + 19840) >> 8 = 102. The weights add up to
    // 255 but the shift divides by 256, so blending two equal values of 64 gives 63.
    return ((a * sc + (255 - a) * dc) >> 8) & m;
  });
}
std::uint32_t Add(std::uint32_t s, std::uint32_t d, std::uint32_t level, std::int32_t bits) {
  return Channels(s, d, bits, [level](std::uint32_t sc, std::uint32_t dc, std::uint32_t m) {
    // The product is masked before the addition, so that its fraction cannot carry into the sum.
    // For s = 0x40, d = 0x80 and level 44 this is 128 + (2816 >> 8) = 139.
    const std::uint32_t v = dc + (((sc * level) >> 8) & m);
    // Caps the channel at its full value, so that a bright sum does not run over into the channel
    // above.
    return v > m ? m : v;
  });
}

// Both colour depths run with the fast routines off and on against the same expected pixels, so
// the two sets of routines must agree to the last bit.
TEST(PicturePixels, UnzoomedModeTable) {
  // The flag is global and is put back at the end. The loops therefore use EXPECT alone: a failing
  // ASSERT would return early and leave the changed flag to later tests.
  const bool savedMmx = MMXAvailable;
  for (const std::int32_t bits : {32, 16}) {
    for (const bool mmx : {false, true}) {
      MMXAvailable = mmx;
      const std::uint32_t s = bits == 32 ? 0x00C08040u : 0xC208u;  // 16 bits: 24, 16, 8 of 31/63/31
      // In the 16-bit colour the lowest channel is already full at 31. Adding s = 8 at level 44
      // brings 352 >> 8 = 1 more, and 32 is capped to 31, so this case covers saturation.
      const std::uint32_t d = bits == 32 ? 0x00204080u : 0x2A1Fu;
      constexpr std::uint32_t m = 128;
      struct TCase {
        std::int32_t alpha;
        bool masked;
        std::uint32_t expected;
      };
      // With the mask at 128, alpha 100 weighs (128 * 100) >> 8 = 50 and level 44 becomes 22.
      // Alpha 255 without a mask is a plain copy and expects s itself; the blending formula at 255
      // would come out slightly darker.
      const TCase cases[] = {
          {100, false, Blend(s, d, 100, bits)}, {255, false, s},
          {300, false, Add(s, d, 44, bits)},    {100, true, Blend(s, d, (m * 100) >> 8, bits)},
          {255, true, Blend(s, d, m, bits)},    {300, true, Add(s, d, (m * 44) >> 8, bits)},
      };
      for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << bits << " bits, fast routines " << mmx << ", alpha "
                                          << c.alpha << (c.masked ? ", masked" : ""));
        TTestScene scene;
        // A real surface this time instead of the recording one, so the drawing routines run and
        // leave pixels to read.
        TDIBX target;
        target.SetSize(6, 4, bits);
        target.Fill(d);
        auto* parent = scene.Add<TTargetParent>("parent");
        parent->Target = &target;
        parent->SetBounds(0, 0, 6, 4);
        auto* image = scene.Add<TTestImage>("pic", parent);
        image->Source = "pic";
        image->OwnSurface().SetSize(2, 1, bits);
        image->OwnSurface().Fill(s);
        image->UpdateWidth();
        image->UpdateHeight();
        image->SetLeft(3);
        image->SetTop(2);
        TDIBX mask;
        mask.SetSize(2, 1, 8);
        mask.Fill(m);
        if (c.masked) image->SetOwnMask(&mask);
        image->SetAlpha(c.alpha);
        image->Draw();
        // The picture is 2 x 1 at (3, 2), so pixels 3 and 4 of row 2 change. The checks after
        // these two show that the neighbours on both sides and the row above keep the background.
        EXPECT_EQ(target.GetPixel(3, 2), c.expected);
        EXPECT_EQ(target.GetPixel(4, 2), c.expected);
        EXPECT_EQ(target.GetPixel(2, 2), d);
        EXPECT_EQ(target.GetPixel(5, 2), d);
        EXPECT_EQ(target.GetPixel(3, 1), d);
      }
    }
  }
  MMXAvailable = savedMmx;
}

// --- Size from the picture. ---

TEST(PictureSize, FromThePicture) {
  struct TCase {
    const char* what;
    std::int32_t sw;
    long double zoom;
    bool source, fitted, mirrored;
    std::int32_t parentWidth;
    std::int32_t width;
  };
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Halves round to even, so 2.5 gives 2 and 3.5 gives 4. The result is then kept between 1 and
  // the largest int32, which turns 0.4, NaN and -10 into 1. A fitted picture follows its parent's
  // scale, here 150 / 300: 101 pixels come to 50.5, and the edge counted from decides between 51
  // and 50. A parent of width 0 gives no scale, so 101 stays.
  const TCase cases[] = {
      {"empty source, no override", 5, 1, false, false, false, 150, 0},
      {"sw 5, zoom 0.5", 5, 0.5L, true, false, false, 150, 2},
      {"sw 7, zoom 0.5", 7, 0.5L, true, false, false, 150, 4},
      {"sw 1, zoom 0.4", 1, 0.4L, true, false, false, 150, 1},
      {"zoom 1e30", 5, 1e30L, true, false, false, 150, std::numeric_limits<std::int32_t>::max()},
      {"zoom NaN", 5, nan, true, false, false, 150, 1},
      {"zoom -2", 5, -2, true, false, false, 150, 1},
      {"fitted, sw 101 at left 10", 101, 1, true, true, false, 150, 51},
      {"fitted, mirrored, sw 101 at left 10", 101, 1, true, true, true, 150, 50},
      {"fitted, parent WIDTH 0", 101, 1, true, true, false, 0, 101},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestScene scene;
    auto* parent = scene.Add<TTestPicture>("parent");
    // The parent's picture is 300 wide; the width set next, 150 or 0, gives the scale that a
    // fitted child follows.
    parent->SetPictureSize(300, 40);
    parent->SetWidth(c.parentWidth);
    parent->SetHeight(20);
    auto* image = scene.Add<TTestImage>("pic", parent);
    image->Source = c.source ? "pic" : "";
    image->OwnSurface().SetSize(c.sw, 3, 32);
    // 99 differs from each expected width, so a width that was left alone shows up. The left of 10
    // matters to the fitted cases.
    image->SetBounds(10, 0, 99, 99);
    image->SetFloatZoomX(c.zoom);
    image->SetPosZoomed(c.fitted);
    image->SetFlipH(c.mirrored);
    image->UpdateWidth();
    EXPECT_EQ(image->GetWidth(), c.width);
    if (!c.source) {
      // The height was 99 and UpdateHeight was not called: with no picture, UpdateWidth clears
      // both sizes.
      EXPECT_EQ(image->GetHeight(), 0);
    }
  }
}

// Follows one width through its three sources: the picture at a tick, a zoom that waits for the
// next tick, and an explicit value that holds until a relayout is asked for.
TEST(PictureSize, ExplicitWidthAndTheTick) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  image->Source = "pic";
  image->OwnSurface().SetSize(10, 4, 32);
  // Sizing the own surface directly does not go through a setter of the picture, so the test asks
  // for the relayout itself.
  image->SetRelayoutPending(true);
  image->Tick();
  EXPECT_EQ(image->GetWidth(), 10);
  EXPECT_EQ(image->GetHeight(), 4);

  // A zoom change shows in WIDTH only after the tick.
  image->SetZoomX(512);
  EXPECT_TRUE(image->GetRelayoutPending());
  EXPECT_EQ(image->GetWidth(), 10);
  image->Tick();
  EXPECT_FALSE(image->GetRelayoutPending());
  EXPECT_EQ(image->GetWidth(), 20);
  // ZOOMX counts in 1/256, so 512 is a zoom of 2 and the picture's 10 pixels become 20.
  EXPECT_EQ(image->GetZoomX(), 512);

  // An explicit WIDTH with no motion resets the zoom, which the next relayout takes as 1 pixel.
  image->SetWidth(33);
  EXPECT_EQ(image->GetFloatZoomX(), 0.0L);
  EXPECT_EQ(image->GetZoomX(), 0);
  EXPECT_EQ(image->GetWidth(), 33);
  image->SetHeight(7);
  EXPECT_EQ(image->GetFloatZoomY(), 0.0L);
  image->SetRelayoutPending(true);
  image->Tick();
  // The relayout replaces the explicit 33: 10 * 0 = 0, raised to the least width of 1.
  EXPECT_EQ(image->GetWidth(), 1);
}

// A child with PosZoomed set depends on its parent's zoom, so a zoom change must ask for a
// relayout of that child as well as of the parent. Other children are left alone.
TEST(PictureSize, ZoomMarksPositionZoomedChildren) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  auto* zoomed = scene.Add<TTestImage>("zoomed", image);
  auto* plain = scene.Add<TTestImage>("plain", image);
  zoomed->SetPosZoomed(true);
  // Both flags start cleared, so a set flag afterwards can come only from the zoom change.
  zoomed->SetRelayoutPending(false);
  plain->SetRelayoutPending(false);
  image->SetFloatZoomY(3);
  EXPECT_TRUE(image->GetRelayoutPending());
  EXPECT_TRUE(zoomed->GetRelayoutPending());
  EXPECT_FALSE(plain->GetRelayoutPending());
}

// The integer properties are truncated views of the long double fields, so reading one back can
// lose part of what was stored. The second half follows which surface the picture reports.
TEST(PictureSize, AccessorViews) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  EXPECT_EQ(image->GetAlpha(), 255);
  EXPECT_EQ(image->GetCapMaskLevel(), 128);
  EXPECT_EQ(image->GetFloatZoomX(), 1.0L);
  EXPECT_EQ(image->GetOrigWidth(), 0);
  image->SetFloatZoomX(1.999L);
  // 1.999 * 256 = 511.744, which truncates to 511; rounding would give 512.
  EXPECT_EQ(image->GetZoomX(), 511);  // Trunc(zoom x 256)
  image->SetFloatAngle(kPi);
  // Half a turn is 127.5 of 255, truncated to 127.
  EXPECT_EQ(image->GetAngle(), 127);  // Trunc(pi / 2 pi x 255)
  image->SetAngle(51);
  EXPECT_EQ(image->GetFloatAngle(), 51 / 255.0L * 2 * kPi);
  image->SetFloatAngle(std::numeric_limits<long double>::infinity());
  EXPECT_EQ(image->GetAngle(), 0);  // no integer holds it
  image->OwnSurface().SetSize(7, 3, 32);
  EXPECT_EQ(image->GetOrigWidth(), 7);
  EXPECT_EQ(image->GetOrigHeight(), 3);
  TDIBX other;
  other.SetSize(2, 9, 32);
  // The override takes the place of the own surface for GetSurface and for the original size. It
  // is lent: the test keeps ownership of it.
  image->SetSurfaceOverride(&other);
  EXPECT_EQ(image->GetSurface(), &other);
  EXPECT_EQ(image->GetOrigHeight(), 9);
  // Drops the override, after which GetSurface falls back to the picture's own surface.
  image->ReleaseSurfaces();
  EXPECT_EQ(image->GetSurface(), &image->OwnSurface());
  // Leaves the own surface usable as a 32-bit one that is 1 pixel wide, not at its earlier width
  // of 7.
  image->RestoreSurfaces();
  EXPECT_EQ(image->OwnSurface().GetWidth(), 1);
  EXPECT_EQ(image->OwnSurface().GetBitCount(), 32);
}

// --- Hit test. ---

struct THitBench {
  TTestScene scene;
  TTestImage* image = nullptr;
  TDIBX mask;
  // Builds an unzoomed picture at (10, 20) whose mask has the same size and one value throughout,
  // so that a test sets just the mask pixels it asks about.
  THitBench(std::int32_t sw, std::int32_t sh, std::uint32_t maskValue) {
    image = scene.Add<TTestImage>("pic");
    image->Source = "pic";
    image->OwnSurface().SetSize(sw, sh, 32);
    image->SetLeft(10);
    image->SetTop(20);
    image->UpdateWidth();
    image->UpdateHeight();
    mask.SetSize(sw, sh, 8);
    mask.Fill(maskValue);
    image->SetOwnMask(&mask);
    // Without this the mask is ignored and the rectangle alone decides the hit.
    image->SetCaptureMask(true);
  }
  bool Hits(std::int32_t x, std::int32_t y) {
    // The point is in scene coordinates: with the picture at (10, 20), mask pixel (0, 0) answers
    // for that point.
    return image->HitTest(TPoint{x, y}, kHitHover) == image;
  }
};

TEST(PictureHit, ThroughTheMask) {
  {
    SCOPED_TRACE("capture level 0 hits where the mask is 0");
    THitBench b(4, 3, 0);
    // A point hits when its mask value is at least the capture level, and 0 >= 0 holds.
    b.image->SetCapMaskLevel(0);
    for (std::int32_t y = 20; y < 23; ++y)
      for (std::int32_t x = 10; x < 14; ++x) EXPECT_TRUE(b.Hits(x, y)) << x << "," << y;
    // The right and bottom edges are exclusive: 10 + 4 = 14 and 20 + 3 = 23 lie just outside.
    EXPECT_FALSE(b.Hits(14, 20));
    EXPECT_FALSE(b.Hits(10, 23));
  }
  {
    SCOPED_TRACE("capture level 256 never hits");
    THitBench b(4, 3, 255);
    // One above the largest value an 8-bit mask can hold, so even 255 falls short.
    b.image->SetCapMaskLevel(256);
    for (std::int32_t y = 20; y < 23; ++y)
      for (std::int32_t x = 10; x < 14; ++x) EXPECT_FALSE(b.Hits(x, y));
  }
  {
    SCOPED_TRACE("the default level 128 against the mask value");
    THitBench b(4, 1, 0);
    // 128 reaches the default level and 127 misses it by one, which pins the comparison as "at
    // least".
    b.mask.SetPixel(1, 0, 128);
    b.mask.SetPixel(2, 0, 127);
    EXPECT_FALSE(b.Hits(10, 20));
    EXPECT_TRUE(b.Hits(11, 20));
    EXPECT_FALSE(b.Hits(12, 20));
    b.image->SetCaptureMask(false);
    EXPECT_TRUE(b.Hits(12, 20));
  }
  {
    SCOPED_TRACE("a mirrored mask reads the mirrored point");
    THitBench b(4, 2, 0);
    b.mask.SetPixel(0, 1, 255);
    b.image->SetFlipH(true);
    b.image->SetFlipV(true);
    // Mirrored, the offsets count from the far edges: the rectangle is (7, 19, 11, 21), and mask
    // pixel (0, 1) answers for its top-right point.
    ASSERT_EQ(b.image->GetScreenRect(), Rect(7, 19, 11, 21));
    // (10, 19) is column 3, row 0 of the rectangle; mirrored both ways in a 4 x 2 mask it reads
    // pixel (0, 1), the one that is set.
    EXPECT_TRUE(b.Hits(10, 19));
    // (7, 20) is column 0, row 1, which mirrors to pixel (3, 0), where the mask is 0.
    EXPECT_FALSE(b.Hits(7, 20));
  }
  {
    SCOPED_TRACE("zoom 0 after an explicit WIDTH maps the point by WIDTH");
    THitBench b(4, 1, 0);
    b.mask.SetPixel(1, 0, 255);
    b.image->SetWidth(8);
    ASSERT_EQ(b.image->GetFloatZoomX(), 0.0L);
    // Only i = 2 lands on the set pixel 1. At i = 7 the quotient 3.5 rounds to 4, one past the
    // mask's last column, and this has to be a miss.
    const bool expected[8] = {false, false, true, false, false, false, false, false};
    for (std::int32_t i = 0; i < 8; ++i) {
      // Round(i * 4 / 8): 0.5 and 1.5 go to the even 0 and 2.
      EXPECT_EQ(b.Hits(10 + i, 20), expected[i]) << i;
    }
  }
  {
    SCOPED_TRACE("no hit without size");
    THitBench b(4, 1, 255);
    // At level 0 any mask value would hit, so the miss below comes from the missing width.
    b.image->SetCapMaskLevel(0);
    b.image->SetWidth(0);
    EXPECT_FALSE(b.Hits(10, 20));
  }
}

TEST(PictureHit, RotatedByAQuarterTurn) {
  // Turned back by -pi/2 about the position (10, 20): (x, y) -> (10 + (y - 20), 20 - (x - 10)).
  THitBench b(4, 2, 0);
  b.mask.SetPixel(2, 1, 255);
  // The hit test turns the point back instead of turning the mask, and then looks it up as for an
  // unturned picture.
  b.image->SetFloatAngle(kPi / 2);
  // (9, 22) turns back to (12, 21), the mask's one set pixel.
  EXPECT_TRUE(b.Hits(9, 22));
  // (9, 21) turns back to (11, 21), where the mask is 0; (11, 21) to (11, 19), outside.
  EXPECT_FALSE(b.Hits(9, 21));
  // Without the mask the turned rectangle still counts: (9, 21) now hits, while (11, 21) turns
  // back to row 19, above the picture's top of 20.
  b.image->SetCaptureMask(false);
  EXPECT_TRUE(b.Hits(9, 21));
  EXPECT_FALSE(b.Hits(11, 21));
}

// A whole turn must take the unrotated path: the bounds, the hit test and the repainted area are
// the exact rectangle, not one computed through a sine and cosine that are slightly off.
TEST(PictureHit, OneWholeTurnIsUnrotated) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  image->Source = "pic";
  image->OwnSurface().SetSize(4, 3, 32);
  image->SetLeft(10);
  image->SetTop(20);
  image->UpdateWidth();
  image->UpdateHeight();
  image->SetFloatAngle(2 * kPi);
  EXPECT_EQ(image->GetBoundsRect(), Rect(10, 20, 14, 23));
  EXPECT_EQ(image->HitTest(TPoint{13, 22}, kHitHover), image);
  EXPECT_EQ(image->HitTest(TPoint{14, 22}, kHitHover), nullptr);
  // The setters above have already queued repaints, which would mix with the one being checked.
  scene.Layer->GetDirtyList().Clear();
  image->Invalidate();
  EXPECT_EQ(DirtyRects(*scene.Layer), std::vector<TRect>{Rect(10, 20, 14, 23)});
  // A real turn invalidates the turned rectangle instead.
  image->SetFloatAngle(kPi / 2);
  scene.Layer->GetDirtyList().Clear();
  image->Invalidate();
  ASSERT_EQ(DirtyRects(*scene.Layer).size(), 1u);
  EXPECT_EQ(DirtyRects(*scene.Layer)[0], image->GetBoundsRect());
  // Comparing the dirty rectangle with GetBoundsRect alone would also hold if the turn were
  // ignored, so the bounds must differ from the unturned ones too.
  EXPECT_NE(image->GetBoundsRect(), Rect(10, 20, 14, 23));
}

// --- Motion-blur trail. ---

// A ghost that logs its setters in the order they run.
class TRecordingGhost : public TTestControl {
 public:
  std::vector<std::string> Log;
  // The two position setters log and also pass the value on, because a test reads the ghost's
  // place. The setters from FLOATANGLE on only log, so their values cannot be read back from a
  // ghost.
  void SetLeft(std::int32_t v) override { Note("LEFT"), TTestControl::SetLeft(v); }
  void SetTop(std::int32_t v) override { Note("TOP"), TTestControl::SetTop(v); }
  void SetFloatAngle(long double) override { Note("FLOATANGLE"); }
  void SetFloatZoomX(long double) override { Note("FLOATZOOMX"); }
  void SetFloatZoomY(long double) override { Note("FLOATZOOMY"); }
  void SetScrollX(std::int32_t) override { Note("SCROLLX"); }
  void SetScrollY(std::int32_t) override { Note("SCROLLY"); }
  void SetClipLeft(std::int32_t) override { Note("CLIPLEFT"); }
  void SetClipTop(std::int32_t) override { Note("CLIPTOP"); }
  void SetClipWidth(std::int32_t) override { Note("CLIPWIDTH"); }
  void SetClipHeight(std::int32_t) override { Note("CLIPHEIGHT"); }
  void SetFlipH(bool) override { Note("FLIPH"); }
  void SetFlipV(bool) override { Note("FLIPV"); }
  void SetDistanceX(std::int32_t) override { Note("DISTANCEX"); }
  void SetDistanceY(std::int32_t) override { Note("DISTANCEY"); }
  void SetOffsetX(std::int32_t) override { Note("OFFSETX"); }
  void SetOffsetY(std::int32_t) override { Note("OFFSETY"); }

 private:
  void Note(const char* what) { Log.push_back(what); }
};

struct TTrailBench {
  TTestScene scene;
  TTestControl* holder = nullptr;
  TTestImage* image = nullptr;
  // Borrowed pointers to objects created in the scene, in the order they were made. The two lists
  // below run in step with this one.
  std::vector<TRecordingGhost*> ghosts;
  std::vector<std::string> expectedNames;
  std::vector<bool> tiles;
  TBlurGhostMaker saved;
  // Read before the constructor's body runs, so it holds the value from before the bench sets its
  // own.
  std::int32_t savedElapsed = FrameElapsed;

  TTrailBench() {
    holder = scene.Add("holder");
    image = scene.Add<TTestImage>("pic", holder);
    image->SetPriority(7);
    image->Source = "pic";
    image->OwnSurface().SetSize(4, 4, 32);
    // The maker captures this bench by address, so the bench must stay where it is and must put
    // the earlier maker back before it goes away.
    saved = SetBlurGhostMaker([this](TOrviCustomImage& source, bool tile) {
      // The free name is worked out before the ghost exists, at the moment the trail asks for one.
      // Later the answer could differ, since it depends on the names then in use.
      expectedNames.push_back(scene.MakeUniqueName(source.GetName()));
      tiles.push_back(tile);
      auto* ghost = NewObject<TRecordingGhost>(scene);
      ghosts.push_back(ghost);
      return ghost;
    });
    // Each tick counts as 10 ms of game time, which lets the tests turn frames into spans without
    // a clock.
    FrameElapsed = 10;
  }
  ~TTrailBench() {
    // Both globals outlive the bench; a maker left behind would call into a destroyed object.
    SetBlurGhostMaker(saved);
    FrameElapsed = savedElapsed;
  }
  void Frames(int n, bool moving) {
    for (int i = 0; i < n; ++i) {
      // The move comes before the tick, so the tick finds the picture in a new place.
      if (moving) image->SetLeft(image->GetLeft() + 1);
      image->Tick();
    }
  }
};

// With 10 ms a frame and a span of 50, four frames reach 40 ms and leave nothing, and the fifth
// reaches 50 and leaves the first ghost. Twenty frames make 200 ms, thus 200 / 50 = 4 ghosts.
TEST(PictureTrail, OneGhostPerSpanWhileMoving) {
  TTrailBench b;
  b.image->SetBlurSpan(50);
  b.image->SetBlurDelay(500);
  b.Frames(4, true);
  EXPECT_TRUE(b.ghosts.empty());
  b.Frames(1, true);
  EXPECT_EQ(b.ghosts.size(), 1u);
  b.Frames(15, true);  // 200 ms of game time
  EXPECT_EQ(b.ghosts.size(), 4u);
}

TEST(PictureTrail, StandingStillLeavesNone) {
  TTrailBench b;
  b.image->SetBlurSpan(50);
  b.image->SetBlurDelay(500);
  // 200 ms, enough for four ghosts had the picture moved.
  b.Frames(20, false);
  EXPECT_TRUE(b.ghosts.empty());
  // A zero delay or span makes no trail at all.
  b.image->SetBlurDelay(0);
  // The picture does move here, so the zero delay alone has to keep the trail away.
  b.Frames(20, true);
  EXPECT_TRUE(b.ghosts.empty());
}

TEST(PictureTrail, GhostNamePlaceAndSetterOrder) {
  TTrailBench b;
  b.image->SetBlurSpan(50);
  b.image->SetBlurDelay(500);
  b.Frames(5, true);
  ASSERT_EQ(b.ghosts.size(), 1u);
  const TRecordingGhost* ghost = b.ghosts[0];
  EXPECT_EQ(ghost->GetName(), b.expectedNames[0]);
  // rfind limited to position 0 is a test for a prefix: the ghost's name grows out of the
  // picture's.
  EXPECT_EQ(ghost->GetName().rfind("pic", 0), 0u);
  EXPECT_FALSE(b.tiles[0]);
  // The ghost is a sibling of the picture, not its child, so it stays in place while the picture
  // moves on.
  EXPECT_EQ(ghost->GetParent(), b.holder);
  // One less than the picture's own 7.
  EXPECT_EQ(ghost->GetPriority(), 6);
  // Five frames of one pixel each, starting from 0.
  EXPECT_EQ(ghost->GetLeft(), 5);
  const std::vector<std::string> order = {
      "LEFT",    "TOP",       "FLOATANGLE", "FLOATZOOMX", "FLOATZOOMY", "SCROLLX",
      "SCROLLY", "CLIPLEFT",  "CLIPTOP",    "CLIPWIDTH",  "CLIPHEIGHT", "FLIPH",
      "FLIPV",   "DISTANCEX", "DISTANCEY",  "OFFSETX",    "OFFSETY"};
  EXPECT_EQ(ghost->Log, order);
  // A tile's trail asks for a tile's ghost.
  b.image->TypeId = QT_TILE;
  b.Frames(5, true);
  // Five more frames fill a second span, so the second entry belongs to the tile.
  ASSERT_EQ(b.tiles.size(), 2u);
  EXPECT_TRUE(b.tiles[1]);
}

// --- Save record. ---

TBytes SaveOf(const TOrviObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return Contents(s);
}

// The picture fields of a record written by a save of version 139..142.
TBytes OldPictureFields(std::int32_t version, std::int32_t alpha, std::int32_t zoomX,
                        std::int32_t angle, std::int32_t zoomY) {
  TMemoryStream s;
  WriteStreamInt(s, alpha);
  // Older records keep zoom as an integer in 1/256 and the angle as 1/255 of a turn, where the
  // newest form stores long doubles. The vertical zoom comes after the flag bytes, and the order
  // of these writes is the format.
  WriteStreamInt(s, zoomX);
  WriteStreamInt(s, angle);
  WriteStreamByte(s, 1);  // mirror H
  WriteStreamByte(s, 0);  // flip V
  WriteStreamByte(s, 1);  // capture mask
  WriteStreamInt(s, zoomY);
  // The two blur fields begin with version 140, so a 139 record ends after the vertical zoom.
  if (version >= 140) {
    WriteStreamInt(s, 50);
    WriteStreamInt(s, 500);
  }
  return Contents(s);
}

// The bytes of the control record, read through a version that has the same control record.
constexpr std::size_t kPictureFieldBytes = 4 + 10 + 10 + 4 + 10 + 12;

TEST(PictureRecord, NewestFormRoundTripsExactly) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  image->SetFloatZoomX(1.23456789012345678901L);  // more digits than a double holds
  image->SetFloatZoomY(0.1L);
  image->SetFloatAngle(kPi / 7);
  image->SetAntiAlias(true);
  image->SetFlipV(true);
  image->SetAlpha(300);
  image->SetBlurSpan(60);
  image->SetBlurDelay(700);
  image->SetCapMaskLevel(77);
  const TBytes saved = SaveOf(*image);
  // 144 is the first version with the capture level, and 150 shows that a later number reads the
  // same layout.
  for (const std::int32_t version : {144, 150}) {
    SCOPED_TRACE(version);
    TTestScene other;
    auto* back = other.Add<TTestImage>("back");
    TMemoryStream s = StreamOf(saved);
    back->LoadFromStream(s, version);
    // The whole record must be consumed, or whatever follows it in a save would be read from the
    // wrong place.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(back->GetFloatZoomX(), 1.23456789012345678901L);
    EXPECT_EQ(back->GetFloatZoomY(), 0.1L);
    EXPECT_EQ(back->GetFloatAngle(), kPi / 7);
    EXPECT_TRUE(back->GetAntiAlias());
    EXPECT_TRUE(back->GetFlipV());
    EXPECT_FALSE(back->GetFlipH());
    EXPECT_EQ(back->GetAlpha(), 300);
    EXPECT_EQ(back->GetBlurSpan(), 60);
    EXPECT_EQ(back->GetBlurDelay(), 700);
    EXPECT_EQ(back->GetCapMaskLevel(), 77);
    // The stored size is taken as it is: loading the zoom must not ask for a relayout.
    EXPECT_FALSE(back->GetRelayoutPending());
    // Saving again compares the record byte for byte, which also covers fields not read one by one
    // above.
    EXPECT_EQ(SaveOf(*back), saved);
  }
}

TEST(PictureRecord, OlderVersions) {
  TTestScene scene;
  auto* image = scene.Add<TTestImage>("pic");
  image->SetCapMaskLevel(9);
  const TBytes newest = SaveOf(*image);
  // Cuts the picture fields off the end, leaving the control's part of the record, to which the
  // older picture fields are then appended.
  const TBytes control(newest.begin(), newest.end() - kPictureFieldBytes);

  for (const std::int32_t version : {139, 142}) {
    SCOPED_TRACE(version);
    TBytes bytes = control;
    // The integers turn into 384 / 256 = 1.5 and 128 / 256 = 0.5 for the zooms, and 64 / 255 of a
    // turn for the angle.
    const TBytes fields = OldPictureFields(version, 200, 384, 64, 128);
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    TTestScene other;
    auto* back = other.Add<TTestImage>("back");
    back->SetAntiAlias(true);  // no antialias byte before 143: the field stays as it was
    // A marker value: version 139 has no blur fields and must leave the 5, while 142 overwrites it
    // with 50.
    back->SetBlurSpan(5);
    TMemoryStream s = StreamOf(bytes);
    back->LoadFromStream(s, version);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(back->GetAlpha(), 200);
    EXPECT_EQ(back->GetFloatZoomX(), 1.5L);
    EXPECT_EQ(back->GetFloatAngle(), 64 / 255.0L * 2 * kPi);
    EXPECT_EQ(back->GetFloatZoomY(), 0.5L);
    EXPECT_TRUE(back->GetAntiAlias());
    EXPECT_TRUE(back->GetFlipH());
    EXPECT_TRUE(back->GetCaptureMask());
    EXPECT_EQ(back->GetBlurSpan(), version >= 140 ? 50 : 5);
    // A record without a capture level sets the default of 128, unlike the antialias field, which
    // keeps its earlier value.
    EXPECT_EQ(back->GetCapMaskLevel(), 128);
  }
  {
    SCOPED_TRACE("143: no capture level");
    // The capture level is the last 4 bytes of the newest form, so dropping them gives a 143
    // record.
    TBytes bytes(newest.begin(), newest.end() - 4);
    TTestScene other;
    auto* back = other.Add<TTestImage>("back");
    // Moves the field off its default, so that 128 afterwards proves the load reset it.
    back->SetCapMaskLevel(3);
    TMemoryStream s = StreamOf(bytes);
    back->LoadFromStream(s, 143);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(back->GetCapMaskLevel(), 128);
  }
  {
    SCOPED_TRACE("a record cut short raises");
    // One byte short, so the read fails inside the last field, after the earlier ones have been
    // taken in.
    TBytes bytes(newest.begin(), newest.end() - 1);
    TTestScene other;
    auto* back = other.Add<TTestImage>("back");
    TMemoryStream s = StreamOf(bytes);
    EXPECT_ANY_THROW(back->LoadFromStream(s, 144));
  }
}

}  // namespace
}  // namespace orvi::test
