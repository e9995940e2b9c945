// The label object: its properties by id, its rendering over a generated pixel face and the
// test rasteriser, which draw each path takes (recorded on a surface that logs its calls),
// golden pictures of a headless scene at 32 and 16 bits, the ink of a zoomed label against the
// stretch's own geometry, the rotated bounds and hit test, many distinct characters, and the
// save record with its version gates.

#include "scene/qitemex/label.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/fontnames.h"
#include "core/records.h"
#include "core/streams.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_stretch.h"
#include "host/hostglobals.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvimotion.h"
#include "scene/qitems/property_access.h"
#include "scene/qitems/scenekinds.h"
#include "support/fake_font_rasterizer.h"
#include "support/golden_image.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/recording_dibx.h"
#include "support/scene_fixture.h"
#include "support/scene_harness.h"
#include "support/script_world.h"
#include "support/script_writer.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi::test {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr const char* kPixelFace = "LabelPixel";
constexpr std::int32_t kPixelSize = 16;

using TTestCatalog = test::TListFontCatalog;

// A 16-pixel face of three letters of known advances: "A" 10, "B" 5 and "C" 8, each with ink of
// several grey levels.
TQftFace PixelFace() {
  TQftFace face;
  face.Face = kPixelFace;
  face.Size = kPixelSize;
  face.Ascent = 13;
  face.UnderscoreSize = 1;
  face.StrikeoutPosition = 6;
  face.StrikeoutSize = 1;
  const auto shape = [](std::uint16_t code, std::uint16_t w, std::uint16_t h, std::int16_t ox,
                        std::int16_t oy, std::int16_t advance) {
    return test::QftGlyph(code, w, h, ox, oy, advance, [](int x, int y) {
      return static_cast<std::uint8_t>(x == 0 || y == 0 ? 128 : 255 - 20 * (x % 3));
    });
  };
  face.Glyphs = {shape('A', 8, 11, 1, 12, 10), shape('B', 3, 11, 1, 12, 5),
                 shape('C', 6, 8, 1, 9, 8)};
  return face;
}

// The glyph renderer over the test rasteriser (the default face installed) and the pixel face.
class LabelTest : public testing::Test {
 protected:
  void SetUp() override {
    Catalog.List = {{kDefaultGlyphFace, true, true, SHIFTJIS_CHARSET}};
    PixelFontMan = std::make_unique<TPixelFontManager>();
    const std::string file = Dir.File("label.qft");
    WriteFileBytes(file, BuildQft(PixelFace()));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr);
    FontPixelMan = std::make_unique<TFontPixelManager>(Catalog, Fake);
  }
  void TearDown() override {
    FontPixelMan.reset();
    PixelFontMan.reset();
  }

  // The advance the renderer gives a character of the pixel face.
  static std::int64_t Advance(std::uint16_t code, std::uint8_t flags = 0) {
    const TFontPixelRef g = FontPixelMan->GetGlyph(code, kPixelFace, flags, kPixelSize);
    return std::int64_t{g->GetWidth()} + g->Left + g->ExtraAdvance;
  }

  TTestCatalog Catalog;
  TFakeFontRasterizer Fake;
  TTempDir Dir;
};

// A control whose children draw into a surface of the test's choosing.
class TTargetParent : public TTestControl {
 public:
  TCustomDIBX* GetTargetSurface() const override { return Target; }
  std::int32_t GetScrollX() const override { return ScrollX; }
  void SetScrollX(std::int32_t value) override { ScrollX = value; }
  TCustomDIBX* Target = nullptr;
  std::int32_t ScrollX = 0;
};

// A label in the pixel face at (10, 20) on a parent that draws into a recording surface.
struct TLabelBench {
  TTestScene scene;
  TRecordingDIBX target;
  TTargetParent* parent = nullptr;
  TOrviLabel* label = nullptr;

  TLabelBench() {
    target.SetSize(200, 120, 32);
    parent = scene.Add<TTargetParent>("parent");
    parent->Target = &target;
    parent->SetBounds(0, 0, 200, 120);
    label = scene.Add<TOrviLabel>("label", parent);
    label->SetLeft(10);
    label->SetTop(20);
    label->SetFontName(kPixelFace);
    label->SetFontHeight(kPixelSize);
  }
  void Draw() {
    target.Calls.clear();
    scene.DrawLog.clear();
    label->Draw();
  }
};

std::int32_t IntOf(const TOrviObject& o, TPropertyId id) {
  return std::get<std::int32_t>(ReadProperty(o, id));
}

TEST_F(LabelTest, FreshLabelAndFactory) {
  RegisterSceneKinds();
  TTestScene scene;
  TOrviObject* made = scene.TOrviBaseList::CreateByType(QT_LABEL);
  ASSERT_NE(dynamic_cast<TOrviLabel*>(made), nullptr);
  EXPECT_EQ(made->GetCompoType(), 9);
  EXPECT_EQ(made->GetFontName(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(made->GetFontHeight(), 12);
  EXPECT_EQ(made->GetAlpha(), 255);
  EXPECT_EQ(made->GetFloatZoomX(), 1.0L);
  EXPECT_EQ(made->GetFloatZoomY(), 1.0L);
  EXPECT_EQ(made->GetWidth(), 1);
  EXPECT_EQ(made->GetHeight(), 1);
  EXPECT_EQ(made->GetText(), "");
}

// The cases every label must meet, each written through the property ids a script uses.
TEST_F(LabelTest, PropertyCases) {
  struct TCase {
    const char* what;
    std::function<void(TLabelBench&)> check;
  };
  const std::int64_t a = Advance('A'), b = Advance('B'), c = Advance('C');
  ASSERT_EQ(b, 5);  // the centre case below needs a line 5 pixels narrower
  const TCase cases[] = {
      {"a text ending in a line break has one line and reads back without it",
       [&](TLabelBench& t) {
         ASSERT_TRUE(WriteProperty(*t.label, PR_TEXT, std::string("AB\r\n")));
         EXPECT_EQ(t.label->Lines().size(), 1u);
         EXPECT_EQ(std::get<std::string>(ReadProperty(*t.label, PR_TEXT)), "AB");
         EXPECT_EQ(t.label->TextWidth(), a + b);
         EXPECT_EQ(t.label->TextHeight(), kPixelSize);
         EXPECT_EQ(t.label->GetWidth(), a + b);
       }},
      {"CR, LF and CR LF all end a line; only the last empty line is dropped",
       [&](TLabelBench& t) {
         t.label->SetText("A\rB\nC\r\n\r\n");
         EXPECT_EQ(t.label->Lines(), (std::vector<std::string>{"A", "B", "C", ""}));
         EXPECT_EQ(t.label->GetText(), "A\r\nB\r\nC\r\n");
         EXPECT_EQ(t.label->TextHeight(), 4 * kPixelSize);
       }},
      {"an empty text is 1 x 1 and draws nothing, not even its children",
       [&](TLabelBench& t) {
         t.label->SetText("AB");
         t.label->SetText("");
         EXPECT_EQ(t.label->GetWidth(), 1);
         EXPECT_EQ(t.label->GetHeight(), 1);
         t.scene.Add<TTestControl>("child", t.label)->SetBounds(0, 0, 5, 5);
         t.Draw();
         EXPECT_TRUE(t.target.Calls.empty());
         EXPECT_TRUE(t.scene.DrawLog.empty());
       }},
      {"alpha 0 draws nothing, not even the children",
       [&](TLabelBench& t) {
         t.label->SetText("AB");
         t.scene.Add<TTestControl>("child", t.label)->SetBounds(0, 0, 5, 5);
         ASSERT_TRUE(WriteProperty(*t.label, PR_ALPHA, std::int32_t{0}));
         t.Draw();
         EXPECT_TRUE(t.target.Calls.empty());
         EXPECT_TRUE(t.scene.DrawLog.empty());
         ASSERT_TRUE(WriteProperty(*t.label, PR_ALPHA, std::int32_t{255}));
         t.Draw();
         EXPECT_EQ(t.scene.DrawLog, std::vector<std::string>{"child"});
       }},
      {"PR_ZOOMX 512 doubles the width and reads back 512",
       [&](TLabelBench& t) {
         t.label->SetText("ABC");
         ASSERT_TRUE(WriteProperty(*t.label, PR_ZOOMX, std::int32_t{512}));
         EXPECT_EQ(t.label->GetWidth(), 2 * (a + b + c));
         EXPECT_EQ(t.label->GetHeight(), kPixelSize);
         EXPECT_EQ(IntOf(*t.label, PR_ZOOMX), 512);
         EXPECT_EQ(t.label->GetFloatZoomX(), 2.0L);
       }},
      {"a zoom rounds half to even: 0.5 x 5 is 2, 1.5 x 5 is 8 (7.5)",
       [&](TLabelBench& t) {
         t.label->SetText("B");
         t.label->SetFloatZoomX(0.5L);
         EXPECT_EQ(t.label->GetWidth(), 2);
         t.label->SetFloatZoomX(1.5L);
         EXPECT_EQ(t.label->GetWidth(), 8);
         t.label->SetFloatZoomY(0.0L);
         EXPECT_EQ(t.label->GetHeight(), 1);
       }},
      {"PR_ZOOMY reads the zoom x 256 truncated",
       [&](TLabelBench& t) {
         t.label->SetFloatZoomY(1.999L);
         EXPECT_EQ(IntOf(*t.label, PR_ZOOMY), 511);
       }},
      {"a centred line 5 pixels narrower than the widest starts 2 pixels in",
       [&](TLabelBench& t) {
         t.label->SetText("AB\r\nA");
         const std::vector<TRect> left = t.label->LineRects();
         ASSERT_TRUE(WriteProperty(*t.label, PR_HALIGN, std::int32_t{1}));
         const std::vector<TRect> centred = t.label->LineRects();
         ASSERT_EQ(left.size(), 2u);
         ASSERT_EQ(centred.size(), 2u);
         EXPECT_EQ(centred[0], left[0]);
         EXPECT_EQ(centred[1].Left, left[1].Left + 2);
         EXPECT_EQ(centred[1].Right, left[1].Right + 2);
         t.label->SetHAlign(2);
         EXPECT_EQ(t.label->LineRects()[1].Left, left[1].Left + 5);
       }},
      {"PR_ANGLE is 255 units a turn, truncated",
       [&](TLabelBench& t) {
         ASSERT_TRUE(WriteProperty(*t.label, PR_ANGLE, std::int32_t{64}));
         EXPECT_EQ(t.label->GetFloatAngle(), 64 / 255.0L * 2 * kPi);
         t.label->SetFloatAngle(kPi);
         EXPECT_EQ(IntOf(*t.label, PR_ANGLE), 127);
       }},
      {"the font colour, style and line space are stored and render",
       [&](TLabelBench& t) {
         t.label->SetText("A\r\nA");
         ASSERT_TRUE(WriteProperty(*t.label, PR_LINESPACE, std::int32_t{3}));
         EXPECT_EQ(t.label->TextHeight(), 2 * (kPixelSize + 3));
         ASSERT_TRUE(WriteProperty(*t.label, PR_FONTSTYLE, std::int32_t{0x104}));
         EXPECT_EQ(IntOf(*t.label, PR_FONTSTYLE), 4);  // a byte
         ASSERT_TRUE(WriteProperty(*t.label, PR_FONTCOLOR, std::int32_t{0x123456}));
         EXPECT_EQ(IntOf(*t.label, PR_FONTCOLOR), 0x123456);
         EXPECT_EQ(t.label->ColorSurface().GetPixel(t.label->LineRects()[0].Left + 4,
                                                    t.label->LineRects()[0].Top + 4),
                   t.label->ColorSurface().ColorToPixel(0x123456));
       }},
      {"an empty face name renders with the default face",
       [&](TLabelBench& t) {
         ASSERT_TRUE(WriteProperty(*t.label, PR_FONTNAME, std::string()));
         t.label->SetFontHeight(20);
         t.label->SetText("AB");
         // The test rasteriser: a single-byte character advances by half the size.
         EXPECT_EQ(t.label->TextWidth(), 20);
         EXPECT_EQ(Fake.SelectedFace, kDefaultGlyphFace);
       }},
      {"flags and handler names are stored",
       [&](TLabelBench& t) {
         for (const TPropertyId id : {PR_AUTOSCRAP, PR_PAUSED, PR_REPEAT, PR_FLIPH, PR_FLIPV}) {
           SCOPED_TRACE(id);
           ASSERT_TRUE(WriteProperty(*t.label, id, true));
           EXPECT_EQ(std::get<bool>(ReadProperty(*t.label, id)), true);
         }
         for (const TPropertyId id : {PR_ONIDLE, PR_ONPLAYEND}) {
           ASSERT_TRUE(WriteProperty(*t.label, id, std::string("@h")));
           EXPECT_EQ(std::get<std::string>(ReadProperty(*t.label, id)), "@h");
         }
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLabelBench bench;
    c.check(bench);
  }
}

// A zoom after rendering stretches the rendering; nothing is rasterised again.
TEST_F(LabelTest, ZoomStretchesTheRenderingWithoutRasterising) {
  TLabelBench t;
  t.label->SetFontName(kDefaultGlyphFace);
  t.label->SetText("ab\r\nc");
  const int rasterised = Fake.Rasterisations;
  EXPECT_GT(rasterised, 0);
  const TCustomDIBX* colour = &t.label->ColorSurface();
  t.label->SetZoomX(512);
  t.label->SetZoomY(512);
  t.Draw();
  EXPECT_EQ(Fake.Rasterisations, rasterised);
  EXPECT_EQ(&t.label->ColorSurface(), colour);
  ASSERT_EQ(t.target.Calls.size(), 1u);
  const TRecordedCall& call = t.target.Calls[0];
  EXPECT_EQ(call.Op, TRecordedOp::StretchDrawAlphaMasked) << call;
  EXPECT_EQ(call.Dest, Rect(10, 20, 10 + 2 * t.label->TextWidth(), 20 + 2 * t.label->TextHeight()));
  EXPECT_EQ(call.Src, Rect(0, 0, t.label->TextWidth(), t.label->TextHeight()));
  EXPECT_EQ(call.Mask, &t.label->MaskSurface());
}

TEST_F(LabelTest, DrawPaths) {
  struct TCase {
    const char* what;
    std::function<void(TOrviLabel&)> setUp;
    TRecordedOp op;
    std::int32_t alpha;
    bool flipH;
  };
  const TCase cases[] = {
      {"unzoomed: the font colour through each line's mask rectangle, never mirrored",
       [](TOrviLabel& l) { l.SetFlipH(true); }, TRecordedOp::DrawColorMasked, 255, false},
      {"zoomed, alpha 200", [](TOrviLabel& l) { l.SetZoomX(300), l.SetAlpha(200); },
       TRecordedOp::StretchDrawAlphaMasked, 200, false},
      {"zoomed, alpha 384 adds at 128", [](TOrviLabel& l) { l.SetZoomY(300), l.SetAlpha(384); },
       TRecordedOp::StretchDrawAddMasked, 128, false},
      {"zoomed and mirrored", [](TOrviLabel& l) { l.SetZoomY(300), l.SetFlipH(true); },
       TRecordedOp::StretchDrawAlphaMasked, 255, true},
      {"turned", [](TOrviLabel& l) { l.SetFloatAngle(0.5L), l.SetFlipH(true); },
       TRecordedOp::RotZoomDrawMasked, 255, true},
      {"a whole turn is not turned", [](TOrviLabel& l) { l.SetFloatAngle(2 * kPi); },
       TRecordedOp::DrawColorMasked, 255, false},
      {"a NaN angle draws unrotated",
       [](TOrviLabel& l) { l.SetFloatAngle(std::numeric_limits<long double>::quiet_NaN()); },
       TRecordedOp::DrawColorMasked, 255, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLabelBench t;
    t.label->SetFontColor(0x00FF00);
    t.label->SetText("AB\r\nC");
    c.setUp(*t.label);
    t.Draw();
    const std::vector<TRecordedCall> calls = t.target.CallsOf(c.op);
    ASSERT_EQ(calls.size(), c.op == TRecordedOp::DrawColorMasked ? 2u : 1u);
    EXPECT_EQ(calls.size(), t.target.Calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const TRecordedCall& call = calls[i];
      EXPECT_EQ(call.Alpha, c.alpha) << call;
      EXPECT_EQ(call.MirrorH, c.flipH) << call;
      EXPECT_EQ(call.Mask, &t.label->MaskSurface());
      if (c.op == TRecordedOp::DrawColorMasked) {
        const TRect r = t.label->LineRects()[i];
        EXPECT_EQ(call.Src, r);
        // At the control's screen position (which a mirrored label takes from its mirrored offset).
        EXPECT_EQ(call.X, t.label->GetScreenLeft() + r.Left);
        EXPECT_EQ(call.Y, t.label->GetScreenTop() + r.Top);
        EXPECT_EQ(call.Pixel, t.target.ColorToPixel(0x00FF00));
      } else {
        EXPECT_EQ(call.Source, &t.label->ColorSurface());
      }
      if (c.op == TRecordedOp::RotZoomDrawMasked) {
        // The source origin mirrored: width - 0 - 1.
        EXPECT_EQ(call.CentreX, t.label->TextWidth() - 1);
        EXPECT_EQ(call.X, 10);
        EXPECT_EQ(call.Y, 20);
        EXPECT_EQ(call.Angle, 0.5);
      }
    }
  }
}

// The draw origin: zoomed position, the parent's screen position less its scroll, and the flipped
// source origin.
TEST_F(LabelTest, DrawOrigin) {
  TLabelBench t;
  t.label->SetText("AB");
  t.parent->SetLeft(7);
  t.parent->SetScrollX(3);
  t.label->SetOffsetX(2);
  t.label->SetOffsetY(1);
  t.label->SetFloatZoomX(2.5L);
  t.label->SetPosZoomed(true);
  t.label->SetFlipV(true);
  TPoint pos, centre;
  t.label->GetDrawOrigin(pos, centre);
  EXPECT_EQ(pos.X, 25 + 7 - 3);  // 10 x 2.5
  EXPECT_EQ(pos.Y, 20);
  EXPECT_EQ(centre.X, 2);
  EXPECT_EQ(centre.Y, kPixelSize - 1 - 1);

  // The plus offsets move the drawing as they move the bounds and the hit test of a turned
  // label: all three turn around one point.
  t.label->SetPlusX(50);
  t.label->SetPlusY(-4);
  t.label->GetDrawOrigin(pos, centre);
  EXPECT_EQ(pos.X, 25 + 7 - 3 + 50);
  EXPECT_EQ(pos.Y, 20 - 4);
  EXPECT_EQ(pos.X, t.label->GetPosition().X);
  EXPECT_EQ(pos.Y, t.label->GetPosition().Y);
}

// An underlined label has a band across every character cell of each line.
TEST_F(LabelTest, UnderlineRunsAcrossEveryCell) {
  for (const std::int32_t align : {0, 1, 2}) {
    SCOPED_TRACE(align);
    TLabelBench t;
    t.label->SetHAlign(align);
    t.label->SetFontStyle(kGlyphUnderline);
    t.label->SetText("ABC\r\nBA\r\nC");
    const std::int64_t tw = t.label->TextWidth();
    const TDIBX& mask = t.label->MaskSurface();
    const std::vector<std::int64_t> widths = {
        Advance('A', kGlyphUnderline) + Advance('B', kGlyphUnderline) +
            Advance('C', kGlyphUnderline),
        Advance('B', kGlyphUnderline) + Advance('A', kGlyphUnderline),
        Advance('C', kGlyphUnderline)};
    for (std::size_t line = 0; line < 3; ++line) {
      SCOPED_TRACE(line);
      const std::int64_t x0 = align == 0   ? 0
                              : align == 1 ? (tw - widths[line]) / 2
                                           : tw - widths[line];
      bool found = false;
      for (std::int32_t y = 0; y < kPixelSize && !found; ++y) {
        const std::int32_t row = static_cast<std::int32_t>(line) * kPixelSize + y;
        bool full = true;
        for (std::int64_t x = x0; x < x0 + widths[line]; ++x)
          full = full && mask.GetPixel(static_cast<std::int32_t>(x), row) > 0;
        // The row outside the text stays clear.
        if (full && x0 > 0) {
          EXPECT_EQ(mask.GetPixel(static_cast<std::int32_t>(x0 - 1), row), 0u);
        }
        found = full;
      }
      EXPECT_TRUE(found);
    }
    // Without the style no row runs unbroken across a line (the letters have gaps).
    t.label->SetFontStyle(0);
    for (std::int32_t y = 0; y < kPixelSize; ++y) {
      bool full = true;
      for (std::int64_t x = 0; x < widths[0]; ++x)
        full = full && mask.GetPixel(static_cast<std::int32_t>(x), y) > 0;
      EXPECT_FALSE(full) << y;
    }
  }
}

// ---- Goldens

std::string GoldenFile(const std::string& name) {
  return std::string(ORVI_LABEL_GOLDEN_DIR) + "/" + name + ".png";
}

struct TGoldenCase {
  const char* Name;
  std::function<void(TOrviLabel&)> SetUp;
};

const TGoldenCase kGoldenCases[] = {
    {"left", [](TOrviLabel&) {}},
    {"centre", [](TOrviLabel& l) { l.SetHAlign(1); }},
    {"right", [](TOrviLabel& l) { l.SetHAlign(2); }},
    {"zoom150", [](TOrviLabel& l) { l.SetFloatZoomX(1.5L), l.SetFloatZoomY(1.5L); }},
    {"alpha128", [](TOrviLabel& l) { l.SetAlpha(128); }},
    {"alpha384", [](TOrviLabel& l) { l.SetAlpha(384); }},
    {"mirrored_zoomed",
     // A mirrored label's screen position comes from its mirrored offset: placed further right.
     [](TOrviLabel& l) {
       l.SetLeft(60), l.SetTop(40), l.SetFloatZoomX(1.5L), l.SetFlipH(true), l.SetFlipV(true);
     }},
    // A quarter turn about the position puts the text left of it and below.
    {"angle64", [](TOrviLabel& l) { l.SetLeft(60), l.SetAngle(64); }},
};

// A label of three lines over a grey backdrop in a headless scene of 80 x 64.
class TLabelScene {
 public:
  explicit TLabelScene(std::int32_t bits) : H(80, 64, bits) {
    auto* backdrop = H.Scene->Add<TTestBox>("backdrop");
    backdrop->SetBounds(0, 0, 80, 64);
    backdrop->SetColor(0x404040);
    Label = H.Scene->Add<TOrviLabel>("label");
    Label->SetLeft(6);
    Label->SetTop(5);
    Label->SetFontName(kPixelFace);
    Label->SetFontHeight(kPixelSize);
    Label->SetLineSpace(2);
    Label->SetFontColor(0x30C0F0);
    Label->SetText("ABC\r\nCA\r\nB");
  }
  TSceneHarness H;
  TOrviLabel* Label = nullptr;
};

TEST_F(LabelTest, GoldensAtThirtyTwoAndSixteenBits) {
  for (const std::int32_t bits : {32, 16}) {
    for (const TGoldenCase& c : kGoldenCases) {
      const std::string name = std::string("label_") + c.Name + "_" + std::to_string(bits);
      SCOPED_TRACE(name);
      TLabelScene s(bits);
      c.SetUp(*s.Label);
      s.H.Frame();
      EXPECT_TRUE(MatchesGolden(GoldenFile(name), test::PictureOf(s.H.Screen)));
    }
  }
}

// A text taken away, or shortened, is repainted away.
TEST_F(LabelTest, ClearedTextLeavesTheScreen) {
  TLabelScene s(32);
  s.H.Frame();
  const std::uint32_t backdrop = s.H.Screen.ColorToPixel(0x404040);
  const auto inked = [&] {
    int n = 0;
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 80; ++x) n += s.H.Screen.GetPixel(x, y) != backdrop;
    return n;
  };
  const int full = inked();
  EXPECT_GT(full, 100);
  s.Label->SetText("B");
  s.H.Frame();
  EXPECT_GT(inked(), 0);
  EXPECT_LT(inked(), full / 3);
  s.Label->SetText("");
  s.H.Frame();
  EXPECT_EQ(inked(), 0);
}

// The zoomed picture's ink lies where the stretch's own geometry samples a line's rectangle, and
// every such place is inked somewhere.
TEST_F(LabelTest, ZoomedInkFollowsTheStretchGeometry) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    TLabelScene s(32);
    s.Label->SetFloatZoomX(1.5L);
    s.Label->SetFloatZoomY(1.5L);
    s.Label->SetFlipH(mirrored);
    s.H.Frame();
    TStretchWalk walk;
    ASSERT_TRUE(PrepareStretch(s.H.Screen, s.Label->GetScreenRect(), s.Label->ColorSurface(),
                               s.Label->ColorSurface().GetBoundsRect(), mirrored, false,
                               &s.Label->MaskSurface(), walk));
    const std::uint32_t backdrop = s.H.Screen.ColorToPixel(0x404040);
    const auto inRects = [&](std::int64_t cx, std::int64_t cy) {
      for (const TRect& r : s.Label->LineRects())
        if (cx >= r.Left && cx < r.Right && cy >= r.Top && cy < r.Bottom) return true;
      return false;
    };
    int inked = 0;
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 80; ++x) {
        if (s.H.Screen.GetPixel(x, y) == backdrop) continue;
        ++inked;
        ASSERT_TRUE(PointInRect(PointXY(x, y), walk.Cut)) << x << "," << y;
        EXPECT_TRUE(inRects(walk.Column(x), walk.Row(y))) << x << "," << y;
      }
    }
    EXPECT_GT(inked, 100);
  }
}

// The turned bounds are the rotated bounds of the text's size, worked by hand: a quarter turn of
// a w x h rectangle about its top-left at (10, 20) covers (10 - h .. 10, 20 .. 20 + w), less
// rounding, which the drawing layer's routine gives as its own.
TEST_F(LabelTest, RotatedBoundsAndHitTest) {
  TLabelBench t;
  t.label->SetText("ABC\r\nA");
  const std::int32_t w = static_cast<std::int32_t>(t.label->TextWidth());
  const std::int32_t h = static_cast<std::int32_t>(t.label->TextHeight());
  const TRect unrotated = t.label->GetBoundsRect();
  EXPECT_EQ(unrotated, Rect(10, 20, 10 + w, 20 + h));
  t.label->SetFloatAngle(kPi / 2);
  const TRect bounds = t.label->GetBoundsRect();
  EXPECT_EQ(bounds, GetRotatedBounds(10, 20, 0, 0, static_cast<double>(kPi / 2), Rect(0, 0, w, h),
                                     1.0, 1.0, w, h, false, false));
  // A quarter turn (clockwise on the screen, y down) puts the text left of and below its origin:
  // (10 - h, 20) .. (10, 20 + w), to within the routine's two pixels of rounding a side.
  const TRect hand = Rect(10 - h, 20, 10, 20 + w);
  for (const auto& [got, want] :
       {std::pair{bounds.Left, hand.Left}, std::pair{bounds.Top, hand.Top},
        std::pair{bounds.Right, hand.Right}, std::pair{bounds.Bottom, hand.Bottom}}) {
    EXPECT_LE(std::abs(got - want), 2) << got << " " << want;
  }
  t.label->SetIgnoreMouse(IM_NONE);
  // Inside the turned text, outside the unrotated bounds.
  const TPoint turned = PointXY(10 - h / 2, 20 + w / 2);
  ASSERT_FALSE(PointInRect(turned, unrotated));
  EXPECT_EQ(t.label->HitTest(turned, kHitLeftPress), t.label);
  // Inside the unrotated bounds, outside the turned text.
  const TPoint plain = PointXY(10 + w - 2, 20 + h / 2);
  ASSERT_TRUE(PointInRect(plain, unrotated));
  EXPECT_EQ(t.label->HitTest(plain, kHitLeftPress), nullptr);
  // A NaN angle hit-tests as unrotated.
  t.label->SetFloatAngle(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ(t.label->GetBoundsRect(), unrotated);
  EXPECT_EQ(t.label->HitTest(plain, kHitLeftPress), t.label);
  EXPECT_EQ(t.label->HitTest(turned, kHitLeftPress), nullptr);
  // The mask of the press decides.
  t.label->SetIgnoreMouse(IM_ALL);
  EXPECT_EQ(t.label->HitTest(plain, kHitLeftPress), nullptr);
}

// More distinct characters than the renderer keeps: every one is drawn from the record taken for
// it (the renderer drops its least recently used records past its cache size).
TEST_F(LabelTest, ThreeHundredDistinctCharacters) {
  std::string text;
  std::uint16_t code = 0x889F;
  for (int i = 0; i < 300; ++i) {
    text += static_cast<char>(code >> 8);
    text += static_cast<char>(code & 0xFF);
    ++code;
    if ((code & 0xFF) == 0x7F) ++code;
    if ((code & 0xFF) == 0xFD) code = static_cast<std::uint16_t>((code & 0xFF00) + 0x140);
  }
  TLabelBench t;
  t.label->SetFontName(kDefaultGlyphFace);
  t.label->SetFontHeight(8);
  t.label->SetText(text);
  EXPECT_LE(FontPixelMan->RecencyList().size(), kGlyphCacheSize);
  EXPECT_EQ(t.label->TextWidth(), 300 * 8);  // a double-byte character advances by the size
  ASSERT_EQ(t.label->LineRects().size(), 1u);
  const TDIBX& mask = t.label->MaskSurface();
  for (int i = 0; i < 300; ++i) {
    bool ink = false;
    for (std::int32_t y = 0; y < 8 && !ink; ++y)
      for (std::int32_t x = i * 8; x < i * 8 + 8 && !ink; ++x) ink = mask.GetPixel(x, y) > 0;
    EXPECT_TRUE(ink) << i;
  }
}

// Sizes from scripts: the bounds saturate, a huge or NaN zoom sizes as the picture base does, and
// a rendering past the cap keeps its bounds and draws nothing of its own.
TEST_F(LabelTest, HugeSizesAndZooms) {
  TLabelBench t;
  t.label->SetText("AB");
  const std::int64_t tw = t.label->TextWidth();
  t.label->SetFloatZoomX(1e30L);
  EXPECT_EQ(t.label->GetWidth(), std::numeric_limits<std::int32_t>::max());
  t.label->SetFloatZoomX(std::numeric_limits<long double>::quiet_NaN());
  EXPECT_EQ(t.label->GetWidth(), 1);
  t.label->SetFloatZoomX(-3.0L);
  EXPECT_EQ(t.label->GetWidth(), 1);
  t.label->SetFloatZoomX(1.0L);
  EXPECT_EQ(t.label->GetWidth(), tw);

  // 17 lines of 1000 pixels each (16 + 984): past 16384 in height, under it in width.
  t.label->SetLineSpace(984);
  std::string lines;
  for (int i = 0; i < 17; ++i) lines += "A\r\n";
  t.label->SetText(lines);
  EXPECT_EQ(t.label->TextHeight(), 17000);
  EXPECT_EQ(t.label->GetHeight(), 17000);
  EXPECT_FALSE(t.label->IsRendered());
  EXPECT_TRUE(t.label->LineRects().empty());
  t.scene.Add<TTestControl>("child", t.label)->SetBounds(0, 0, 5, 5);
  t.Draw();
  for (const TRecordedCall& call : t.target.Calls) EXPECT_EQ(call.Op, TRecordedOp::AddClip) << call;
  EXPECT_EQ(t.scene.DrawLog, std::vector<std::string>{"child"});

  // A line space that overflows 32 bits over many lines is worked in 64 and saturates.
  t.label->SetLineSpace(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(t.label->TextHeight(),
            17 * (std::int64_t{16} + std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(t.label->GetHeight(), std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(t.label->IsRendered());
  t.label->SetLineSpace(-kPixelSize);
  EXPECT_EQ(t.label->TextHeight(), 0);
  EXPECT_EQ(t.label->GetHeight(), 1);
}

// A ".qmt" source goes to the control's motion loader, whose error the caller gets.
TEST_F(LabelTest, MotionSourceRaisesUntilAMotionDriverExists) {
  TLabelBench t;
  EXPECT_THROW(t.label->SetSource("walk.QMT"), EOrviError);
  EXPECT_EQ(t.label->GetSource(), "walk.QMT");
  EXPECT_EQ(t.label->GetMotion(), nullptr);
  EXPECT_NO_THROW(t.label->SetSource("walk.tsk"));
  EXPECT_EQ(t.label->GetMotion(), nullptr);
}

// A motion that ends after a given number of steps and counts its loads and rewinds.
class TLabelMotion : public TOrviMotion {
 public:
  explicit TLabelMotion(int endAt) : m_endAt(endAt) {}
  void LoadFromFile(const std::string& fileName) override { Loaded = fileName; }
  bool Step() override {
    if (m_finished) return false;
    m_finished = ++m_steps >= m_endAt;
    return m_finished;
  }
  bool IsFinished() const override { return m_finished; }
  void Rewind() override {
    ++Rewinds;
    m_finished = false;
    m_steps = 0;
  }
  std::string Loaded;
  int Rewinds = 0;

 private:
  int m_endAt;
  int m_steps = 0;
  bool m_finished = false;
};

// The source's motion through the control tick: the end posts PR_ONPLAYEND, or frees the label
// with PR_AUTOSCRAP; PR_REPEAT turned on after the end rewinds it; a new source frees it.
TEST_F(LabelTest, MotionEndsRepeatsAndScraps) {
  SetMotionMaker([] { return std::make_unique<TLabelMotion>(2); });
  {
    TLabelBench t;
    t.label->SetOnPlayEnd("@end");
    t.label->SetSource("walk.qmt");
    auto* motion = dynamic_cast<TLabelMotion*>(t.label->GetMotion());
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->Loaded, "walk.qmt");
    EXPECT_FALSE(t.label->Tick());
    EXPECT_EQ(t.scene.GetEvents().Count(), 0);
    EXPECT_FALSE(t.label->Tick());
    EXPECT_EQ(t.scene.GetEvents().Count(), 1);
    ASSERT_TRUE(motion->IsFinished());
    t.label->SetRepeat(true);
    EXPECT_EQ(motion->Rewinds, 1);
    EXPECT_FALSE(motion->IsFinished());
    t.label->SetRepeat(false);
    t.label->SetRepeat(true);  // not finished: no rewind
    EXPECT_EQ(motion->Rewinds, 1);
    t.label->SetAutoScrap(true);
    EXPECT_FALSE(t.label->Tick());
    EXPECT_TRUE(t.label->Tick());  // the scene frees a control that answers true
    t.label->SetSource("still.tsk");
    EXPECT_EQ(t.label->GetMotion(), nullptr);
  }
  SetMotionMaker(TMotionMaker());
}

// The Caption command of a page makes a real label and applies its properties.
TEST_F(LabelTest, CaptionCommandMakesALabel) {
  TScriptWorld world(false);
  RegisterSceneKinds();
  TOrviBaseList scene;
  scene.SetWidth(640);
  scene.SetHeight(480);
  Bases = &scene;
  TScriptWriter page("caption.qsb");
  page.Creator(24, {{PR_PARENT, "\"\""},
                    {PR_FONTNAME, "\"LabelPixel\""},
                    {PR_FONTHEIGHT, "16"},
                    {PR_TEXT, "\"AB\""},
                    {PR_ZOOMX, "512"}});
  world.Write(page);
  world.Calls->StartPage("caption.qsb");
  world.Frames(1);
  EXPECT_EQ(StopFlag, 0);
  ASSERT_EQ(scene.GetActiveLayer()->GetChildCount(), 1);
  auto* label = dynamic_cast<TOrviLabel*>(scene.GetActiveLayer()->GetChild(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "AB");
  EXPECT_EQ(label->GetFontName(), kPixelFace);
  EXPECT_EQ(label->GetWidth(), 2 * (Advance('A') + Advance('B')));
  EXPECT_EQ(label->GetHeight(), kPixelSize);
  EXPECT_TRUE(label->IsRendered());
  world.Calls.reset();
  Bases = nullptr;
}

// ---- Save record

std::vector<std::uint8_t> SaveOf(const TOrviLabel& label) {
  TMemoryStream out;
  label.SaveToStream(out);
  const auto* p = static_cast<const std::uint8_t*>(out.Memory());
  return std::vector<std::uint8_t>(p, p + out.GetSize());
}

void PutInt(std::vector<std::uint8_t>& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void PutStr(std::vector<std::uint8_t>& b, const std::string& s) {
  PutInt(b, static_cast<std::int32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
void PutExt(std::vector<std::uint8_t>& b, long double v) {
  std::uint8_t bytes[10];
  ExtendedToBytes(v, bytes);
  b.insert(b.end(), bytes, bytes + 10);
}

// A control record of `version` without name, handlers or children, at (10, 20), 1 x 1, visible.
std::vector<std::uint8_t> ControlRecord(std::int32_t version) {
  std::vector<std::uint8_t> b;
  PutStr(b, "");  // name
  PutInt(b, 0);   // priority
  if (version >= 104) PutInt(b, 0);
  if (version >= 120) PutStr(b, "");
  for (const std::int32_t v : {10, 20, 1, 1, 0, 0}) PutInt(b, v);
  b.push_back(0);  // position zoomed
  if (version >= 130)
    for (int i = 0; i < 4; ++i) PutInt(b, 0);
  if (version >= 104) {
    for (int i = 0; i < 4; ++i) PutInt(b, 0);
    b.push_back(0);
  }
  b.push_back(1);  // visible
  PutInt(b, 0);    // colour
  for (int i = 0; i < 4; ++i) PutInt(b, 0);
  b.push_back(0);  // ignore mouse
  PutStr(b, "");   // cursor
  for (int i = 0; i < (version >= 102 ? 9 : 8); ++i) PutStr(b, "");
  if (version >= 118) {
    b.push_back(0);
    for (int i = 0; i < 5; ++i) PutStr(b, "");
  }
  PutInt(b, 0);  // children
  return b;
}

TEST_F(LabelTest, RecordRoundTripsAtTheNewestVersion) {
  TLabelBench t;
  t.label->SetFontStyle(kGlyphBold | kGlyphStrikeOut);
  t.label->SetLineSpace(3);
  t.label->SetAlpha(300);
  t.label->SetFontColor(0x102030);
  t.label->SetHAlign(2);
  t.label->SetAntiAlias(true);
  t.label->SetFlipH(true);
  t.label->SetFloatAngle(0.25L);
  t.label->SetText("ABC\r\nCA");
  t.label->SetFloatZoomX(1.25L);
  t.label->SetFloatZoomY(0.75L);
  t.label->SetOnIdle("@idle");
  t.label->SetSource("pic.tsk");
  t.label->SetRepeat(true);
  t.label->SetAutoScrap(true);
  t.label->SetOnPlayEnd("@end");
  t.label->SetPaused(true);
  const std::vector<std::uint8_t> saved = SaveOf(*t.label);

  TMemoryStream in;
  in.Write(saved.data(), static_cast<std::int64_t>(saved.size()));
  in.SetPosition(0);
  auto* fresh = t.scene.Add<TOrviLabel>("fresh", t.parent);
  fresh->LoadFromStream(in, 144);
  EXPECT_EQ(in.GetPosition(), in.GetSize());
  EXPECT_EQ(SaveOf(*fresh), saved);
  EXPECT_EQ(fresh->GetText(), "ABC\r\nCA");
  EXPECT_EQ(fresh->GetWidth(), t.label->GetWidth());
  EXPECT_EQ(fresh->GetHeight(), t.label->GetHeight());
  EXPECT_EQ(fresh->LineRects(), t.label->LineRects());
  EXPECT_TRUE(fresh->IsRendered());
  EXPECT_EQ(fresh->GetFloatZoomY(), 0.75L);
  EXPECT_EQ(fresh->GetPaused(), true);

  // The text item holds each line followed by CR LF, after the two 80-bit floats.
  const std::string text = "ABC\r\nCA\r\n";
  std::vector<std::uint8_t> tail;
  PutStr(tail, text);
  PutStr(tail, "@idle");
  PutStr(tail, "pic.tsk");
  tail.push_back(1);
  tail.push_back(1);
  PutStr(tail, "@end");
  tail.push_back(1);
  PutExt(tail, 0.75L);
  ASSERT_GE(saved.size(), tail.size());
  EXPECT_EQ(std::vector<std::uint8_t>(saved.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                      saved.end()),
            tail);
}

// Hand-made records of older versions: before 143 the angle and zooms are int32 (1/255 turns,
// 1/256); at 103 and before the record ends after the text.
TEST_F(LabelTest, OlderRecordsReadAsTheirVersionsSay) {
  struct TCase {
    std::int32_t version;
    bool floats;
    bool tail;
  };
  for (const TCase& c : {TCase{142, false, true}, TCase{103, false, false}, TCase{104, false, true},
                         TCase{143, true, true}}) {
    SCOPED_TRACE(c.version);
    TLabelBench t;
    std::vector<std::uint8_t> b = ControlRecord(c.version);
    PutStr(b, kPixelFace);
    PutInt(b, kPixelSize);
    PutInt(b, 2);
    b.push_back(kGlyphUnderline);
    PutInt(b, 200);
    PutInt(b, 0x00FF00);
    b.insert(b.end(), {1, 0, 0, 1});
    if (c.floats) {
      PutExt(b, 64 / 255.0L * 2 * kPi);
      PutExt(b, 2.0L);
    } else {
      PutInt(b, 64);
      PutInt(b, 512);
    }
    PutStr(b, "AB\r\nC\r\n");
    if (c.tail) {
      PutStr(b, "@idle");
      PutStr(b, "");
      b.insert(b.end(), {1, 0});
      PutStr(b, "@end");
      b.push_back(1);
      if (c.floats) {
        PutExt(b, 0.5L);
      } else {
        PutInt(b, 128);
      }
    }
    b.push_back(0xEE);  // what follows the record stays unread
    TMemoryStream in;
    in.Write(b.data(), static_cast<std::int64_t>(b.size()));
    in.SetPosition(0);
    auto* label = t.scene.Add<TOrviLabel>("old", t.parent);
    label->LoadFromStream(in, c.version);
    EXPECT_EQ(in.GetPosition(), in.GetSize() - 1);
    EXPECT_EQ(label->GetFontName(), kPixelFace);
    EXPECT_EQ(label->GetLineSpace(), 2);
    EXPECT_EQ(label->GetFontStyle(), kGlyphUnderline);
    EXPECT_EQ(label->GetAlpha(), 200);
    EXPECT_EQ(label->GetFontColor(), 0x00FF00);
    EXPECT_EQ(label->GetHAlign(), 1);
    EXPECT_TRUE(label->GetFlipV());
    EXPECT_FALSE(label->GetFlipH());
    EXPECT_EQ(label->GetFloatAngle(), 64 / 255.0L * 2 * kPi);
    EXPECT_EQ(label->GetFloatZoomX(), 2.0L);
    EXPECT_EQ(label->GetText(), "AB\r\nC");
    EXPECT_TRUE(label->IsRendered());
    EXPECT_EQ(label->TextHeight(), 2 * (kPixelSize + 2));
    EXPECT_EQ(label->GetWidth(), 2 * label->TextWidth());
    const long double zoomY = c.tail ? 0.5L : 1.0L;
    EXPECT_EQ(label->GetFloatZoomY(), zoomY);
    EXPECT_EQ(label->GetHeight(), ZoomedSize(label->TextHeight(), zoomY));
    EXPECT_EQ(label->GetOnIdle(), c.tail ? "@idle" : "");
    EXPECT_EQ(label->GetRepeat(), c.tail);
    EXPECT_EQ(label->GetOnPlayEnd(), c.tail ? "@end" : "");
    EXPECT_EQ(label->GetPaused(), c.tail);
  }
}

}  // namespace
}  // namespace orvi::test

namespace orvi::test {
namespace {

// A test scene whose factory also makes labels (type id 9), as the scene-record fuzz entry
// point's does.
class TLabelScene9 : public TTestScene {
 public:
  TLabelScene9() : TTestScene(8, 8) {}
  TOrviObject* CreateByType(std::int32_t typeId) override {
    if ((typeId & 0x7F) == QT_LABEL) return NewObject<TOrviLabel>(*this);
    return TTestScene::CreateByType(typeId);
  }
};

std::vector<std::uint8_t> SceneBytes(const TOrviBaseList& scene) {
  TMemoryStream out;
  scene.SaveToStream(out);
  const auto* p = static_cast<const std::uint8_t*>(out.Memory());
  return std::vector<std::uint8_t>(p, p + out.GetSize());
}

// A scene of two labels, one inside the other, reads back and saves the same bytes; its record,
// led by the two bytes that pick version 144, is a seed of the scene-record fuzz entry point
// (rewritten with ORVI_UPDATE_GOLDENS=1).
TEST_F(LabelTest, SceneRecordWithLabelsRoundTrips) {
  TLabelScene9 scene;
  auto* outer = scene.Add<TOrviLabel>("outer");
  outer->SetFontName(kDefaultGlyphFace);
  outer->SetFontHeight(6);
  outer->SetText("ab\r\nc");
  outer->SetFloatAngle(0.5L);
  outer->SetFloatZoomY(1.5L);
  auto* inner = scene.Add<TOrviLabel>("inner", outer);
  inner->SetFontName("");
  inner->SetFontHeight(4);
  inner->SetHAlign(1);
  inner->SetFontStyle(kGlyphUnderline);
  inner->SetText("x\r\nyz");
  const std::vector<std::uint8_t> saved = SceneBytes(scene);

  TLabelScene9 fresh;
  TMemoryStream in;
  in.Write(saved.data(), static_cast<std::int64_t>(saved.size()));
  in.SetPosition(0);
  fresh.LoadFromStream(in, 144);
  EXPECT_EQ(SceneBytes(fresh), saved);

  std::vector<std::uint8_t> seed = {44, 0};  // 100 + 44 = version 144
  seed.insert(seed.end(), saved.begin(), saved.end());
  const std::string file = std::string(ORVI_FUZZ_CORPUS_DIR) + "/scene_record/labels_144";
  const char* update = std::getenv("ORVI_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") WriteFileBytes(file, seed);
  EXPECT_EQ(ReadFileBytes(file), seed);
}

}  // namespace
}  // namespace orvi::test
