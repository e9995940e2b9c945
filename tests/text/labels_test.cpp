// Plain text labels: the list's settings and record, measuring with its per-call cache of
// advances, the line's renders and its three draws worked out by hand, goldens of a pixel-font
// line, and one line over the IPA fonts held to FreeType's own render of each character.

#include "text/zuwords/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "platform/font_test_env.h"
#include "support/error_of.h"
#include "support/fake_font_rasterizer.h"
#include "support/freetype_oracle.h"
#include "support/golden_image.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "text/fontpixels/fontpixels.h"
#include "text/fontpixels/fontpixels_draw.h"
#include "text/packfonts.h"

namespace orvi {
namespace {

using test::StreamOf;
using test::TFakeFontRasterizer;
using test::TQftFace;
using test::TQftGlyph;

using TTestCatalog = test::TListFontCatalog;

// The fake rasteriser, counting the size requests of each code: every measure of a character
// from an installed face is one of them.
class TCountingRasterizer : public platform::TFontRasterizer {
 public:
  std::optional<platform::TFontSelection> SelectFont(const std::string& face,
                                                     std::int32_t cellHeight,
                                                     std::uint8_t flags) override {
    return Fake.SelectFont(face, cellHeight, flags);
  }
  std::int32_t GlyphOutline(std::uint16_t code, std::uint32_t format,
                            platform::TGlyphMetrics& metrics, std::uint8_t* buffer,
                            std::uint32_t bufferSize) override {
    if (buffer == nullptr) ++SizeRequests[code];
    return Fake.GlyphOutline(code, format, metrics, buffer, bufferSize);
  }
  std::int32_t TextWidth(std::uint16_t code) override { return Fake.TextWidth(code); }
  std::optional<platform::TAbcWidths> CharAbcWidths(const std::string& face,
                                                    std::int32_t cellHeight, std::uint8_t flags,
                                                    std::uint16_t code) override {
    return Fake.CharAbcWidths(face, cellHeight, flags, code);
  }

  TFakeFontRasterizer Fake;
  std::map<std::uint16_t, int> SizeRequests;
};

constexpr const char* kPixelFace = "LabelPixel";

// A 20-pixel pixel face: a ring, a bar starting left of the pen and a small dot.
TQftFace LabelFace() {
  TQftFace face;
  face.Face = kPixelFace;
  face.Size = 20;
  face.Ascent = 17;
  face.Glyphs = test::RingBarDotGlyphs();
  return face;
}

std::unique_ptr<TDIBX> Surface(std::int32_t w, std::int32_t h, std::int32_t bits,
                               std::uint32_t fill) {
  auto s = std::make_unique<TDIBX>();
  s->SetSize(w, h, bits);
  s->Fill(fill);
  return s;
}

std::vector<std::uint32_t> PixelsOf(const TCustomDIBX& s) {
  std::vector<std::uint32_t> out;
  for (std::int32_t y = 0; y < s.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  }
  return out;
}

class ZuLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    Catalog.List = {{"ＭＳ ゴシック", true, true, SHIFTJIS_CHARSET},
                    {"ＭＳ Ｐゴシック", true, false, SHIFTJIS_CHARSET}};
    PixelFontMan = std::make_unique<TPixelFontManager>();
    const std::string file = Dir.File("label.qft");
    test::WriteFileBytes(file, test::BuildQft(LabelFace()));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr);
    FontPixelMan = std::make_unique<TFontPixelManager>(Catalog, Rasterizer);
  }
  void TearDown() override {
    FontPixelMan.reset();
    PixelFontMan.reset();
  }

  TTestCatalog Catalog;
  TCountingRasterizer Rasterizer;
  test::TTempDir Dir;
};

// ---- The list, its lines and the cache

TEST(ZuLabelList, StartsWithItsSettingsAndOwnsItsLines) {
  TZuLabelList list;
  EXPECT_EQ(list.AntiAliasLevel, 3);
  EXPECT_EQ(list.Target, nullptr);
  EXPECT_EQ(list.BorderWidth, 0);
  EXPECT_EQ(list.Alpha, 255);
  EXPECT_EQ(list.FontSize, 12);
  EXPECT_EQ(list.Face, "ＭＳ Ｐゴシック");
  EXPECT_EQ(list.Color, 0xFFFFFF);
  EXPECT_EQ(list.BorderColor, 0);
  EXPECT_EQ(list.Flags, 0);
  EXPECT_TRUE(std::all_of(list.Reserved.begin(), list.Reserved.end(),
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(list.ShadowOffset, 0);
  EXPECT_EQ(list.ShadowColor, 0);

  EXPECT_EQ(list.MaxWidth(), 0);
  EXPECT_EQ(list.Items(0), nullptr);
  TZuLabelDIB* a = list.AddLine();
  TZuLabelDIB* b = list.AddLine();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0), a);
  EXPECT_EQ(list.Items(1), b);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(2), nullptr);
  EXPECT_EQ(&a->List, &list);
  EXPECT_TRUE(a->Text.empty());
  EXPECT_EQ(a->Dirty, 1);
  EXPECT_EQ(a->ColorSurface->GetWidth(), 0);
  EXPECT_EQ(a->MaskSurface->GetWidth(), 0);

  list.SetFontSize(30);
  EXPECT_EQ(list.FontSize, 30);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Items(0), nullptr);
}

TEST(ZuLabelList, TagValCellsAppendMissingKeysAtZero) {
  TZuTagValList cache;
  EXPECT_EQ(cache.Cell(0x8250), 0);
  cache.Cell(0x8250) = 17;
  EXPECT_EQ(cache.Cell(-4), 0);
  cache.Cell(-4) = 9;
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Cell(0x8250), 17);
  EXPECT_EQ(cache.Cell(-4), 9);
  EXPECT_EQ(cache.Count(), 2);
}

TEST(ZuLabelList, DirtyMarksOfSetTextInvalidateAndRelease) {
  TZuLabelList list;
  TZuLabelDIB* line = list.AddLine();
  line->SetText("ab");
  EXPECT_EQ(line->Dirty, 1);
  line->Dirty = 0;
  line->SetText("ab");
  EXPECT_EQ(line->Dirty, 0);
  line->SetText("abc");
  EXPECT_EQ(line->Dirty, 1);
  EXPECT_EQ(line->Text, "abc");
  line->Dirty = 0;
  list.AddLine()->Dirty = 0;
  list.InvalidateAll();
  EXPECT_EQ(list.Items(0)->Dirty, 1);
  EXPECT_EQ(list.Items(1)->Dirty, 1);
  // Released surfaces render again at the next draw.
  list.Items(0)->Dirty = 0;
  list.Items(1)->Dirty = 0;
  list.ReleaseSurfaces();
  EXPECT_EQ(list.Items(0)->Dirty, 1);
  EXPECT_EQ(list.Items(1)->Dirty, 1);
}

// ---- The settings record

struct TRecordFields {
  std::int32_t Level = 3, Border = 0, Alpha = 255, Size = 12;
  std::string Face = "ＭＳ Ｐゴシック";
  std::int32_t Color = 0xFFFFFF, BorderColor = 0;
  std::uint8_t Flags = 0;
  std::uint8_t ReservedFill = 0;  // not 0: the reserved bytes count up from it
  bool WithShadow = true;
  std::int32_t Shadow = 0, ShadowColor = 0;
};

// The record's bytes, written field by field here rather than by the list.
std::vector<std::uint8_t> RecordBytes(const TRecordFields& f) {
  std::vector<std::uint8_t> out;
  const auto int32 = [&out](std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(std::uint32_t(v) >> 8 * i));
  };
  int32(f.Level);
  int32(f.Border);
  int32(f.Alpha);
  int32(f.Size);
  int32(static_cast<std::int32_t>(f.Face.size()));
  out.insert(out.end(), f.Face.begin(), f.Face.end());
  int32(f.Color);
  int32(f.BorderColor);
  out.push_back(f.Flags);
  for (std::size_t i = 0; i < kLabelReservedSize; ++i) {
    out.push_back(f.ReservedFill == 0 ? 0 : static_cast<std::uint8_t>(f.ReservedFill + i));
  }
  if (f.WithShadow) {
    int32(f.Shadow);
    int32(f.ShadowColor);
  }
  return out;
}

std::vector<std::uint8_t> SavedBytes(const TZuLabelList& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return {s.Memory(), s.Memory() + s.GetSize()};
}

TEST(ZuLabelRecord, VersionGates) {
  struct TCase {
    const char* Name;
    std::int32_t Version;
    std::int32_t StoredLevel;
    bool StoredShadow;
    std::int32_t WantLevel;
    std::int32_t WantShadow, WantShadowColor;
  };
  // The list holds shadow 5 and colour 0x123456 before each load; the records store 2 and 0xABC.
  const TCase cases[] = {
      {"108, level 2 reads as 3", 108, 2, false, 3, 5, 0x123456},
      {"108, level 1 reads as 0", 108, 1, false, 0, 5, 0x123456},
      {"108, level 0 reads as 0", 108, 0, false, 0, 5, 0x123456},
      {"108, level 99 reads as 3", 108, 99, false, 3, 5, 0x123456},
      {"108, level -7 reads as 0", 108, -7, false, 0, 5, 0x123456},
      {"109, level 2 as stored", 109, 2, false, 2, 5, 0x123456},
      {"109, level 1 as stored", 109, 1, false, 1, 5, 0x123456},
      {"121 keeps the list's shadow", 121, 3, false, 3, 5, 0x123456},
      {"122 reads the shadow", 122, 3, true, 3, 2, 0xABC},
      {"144, a level past the tables as stored", 144, 1000000, true, 1000000, 2, 0xABC},
      {"144, a negative level as stored", 144, -3, true, -3, 2, 0xABC},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordFields f;
    f.Level = c.StoredLevel;
    f.Border = 4;
    f.Alpha = 200;
    f.Size = 18;
    f.Face = "ＭＳ 明朝";
    f.Color = 0x0080FF;
    f.BorderColor = 0x102030;
    f.Flags = 0x0B;
    f.ReservedFill = 1;
    f.WithShadow = c.StoredShadow;
    f.Shadow = 2;
    f.ShadowColor = 0xABC;
    const std::vector<std::uint8_t> bytes = RecordBytes(f);
    TMemoryStream s = StreamOf(bytes);
    TZuLabelList list;
    list.ShadowOffset = 5;
    list.ShadowColor = 0x123456;
    list.LoadFromStream(s, c.Version);
    EXPECT_EQ(s.GetPosition(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(list.AntiAliasLevel, c.WantLevel);
    EXPECT_EQ(list.BorderWidth, 4);
    EXPECT_EQ(list.Alpha, 200);
    EXPECT_EQ(list.FontSize, 18);
    EXPECT_EQ(list.Face, "ＭＳ 明朝");
    EXPECT_EQ(list.Color, 0x0080FF);
    EXPECT_EQ(list.BorderColor, 0x102030);
    EXPECT_EQ(list.Flags, 0x0B);
    EXPECT_EQ(list.Reserved[0], 1);
    EXPECT_EQ(list.Reserved[211], static_cast<std::uint8_t>(1 + 211));
    EXPECT_EQ(list.ShadowOffset, c.WantShadow);
    EXPECT_EQ(list.ShadowColor, c.WantShadowColor);
  }
}

// The reserved block, non-zero, and every other field come back byte for byte at version 144,
// and the writer writes what the field-by-field writer here does.
TEST(ZuLabelRecord, VersionOneFortyFourRoundTripsByteForByte) {
  TRecordFields f;
  f.Level = 2;
  f.Border = -1;
  f.Alpha = 511;
  f.Size = 0x7FFFFFFF;
  f.Face = "ＭＳ ゴシック\\";
  f.Color = -1;
  f.BorderColor = 0x00FF00;
  f.Flags = 0xFF;
  f.ReservedFill = 0xA5;
  f.Shadow = 3;
  f.ShadowColor = 0x0000FF;
  const std::vector<std::uint8_t> bytes = RecordBytes(f);
  TMemoryStream s = StreamOf(bytes);
  TZuLabelList list;
  list.LoadFromStream(s, 144);
  for (std::size_t i = 0; i < kLabelReservedSize; ++i) {
    ASSERT_EQ(list.Reserved[i], static_cast<std::uint8_t>(0xA5 + i)) << i;
  }
  EXPECT_EQ(SavedBytes(list), bytes);

  TZuLabelList back;
  TMemoryStream again = StreamOf(SavedBytes(list));
  back.LoadFromStream(again, 144);
  EXPECT_EQ(SavedBytes(back), bytes);
  // A fresh list writes its initial values.
  EXPECT_EQ(SavedBytes(TZuLabelList()), RecordBytes(TRecordFields{}));
}

TEST(ZuLabelRecord, AShortRecordRaisesAndLeavesTheList) {
  TRecordFields f;
  f.Level = 1;
  f.Size = 40;
  const std::vector<std::uint8_t> whole = RecordBytes(f);
  struct TCut {
    std::size_t Keep;
    const char* Error;
  };
  const TCut cuts[] = {
      {0, "Stream read error"},
      {18, "Stream read error"},                  // inside the face's count
      {23, "Invalid string data"},                // inside the face
      {whole.size() - 100, "Stream read error"},  // inside the reserved block
      {whole.size() - 1, "Stream read error"},    // inside the shadow colour
  };
  for (const TCut& c : cuts) {
    SCOPED_TRACE(c.Keep);
    TMemoryStream s =
        StreamOf({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.Keep)});
    TZuLabelList list;
    list.Reserved[7] = 9;
    const std::vector<std::uint8_t> before = SavedBytes(list);
    EXPECT_EQ(test::ErrorOf([&] { list.LoadFromStream(s, 144); }), c.Error);
    EXPECT_EQ(SavedBytes(list), before);
  }
}

// ---- Measuring

TEST_F(ZuLabelTest, MeasureAsksOncePerCharacterAndAgainForEachLastOne) {
  TZuLabelList list;
  list.Face = "ＭＳ Ｐゴシック";
  list.FontSize = 20;
  list.BorderWidth = 2;
  list.ShadowOffset = 3;
  list.AddLine()->SetText("ＡＢＡ");
  list.AddLine()->SetText("ＢＡＢ");
  list.AddLine()->SetText("a");
  list.AddLine();
  list.Measure();
  // Ａ and Ｂ once each, then each line's last character again: Ａ, Ｂ and a.
  const std::map<std::uint16_t, int> want = {{0x8260, 2}, {0x8261, 2}, {'a', 1}};
  EXPECT_EQ(Rasterizer.SizeRequests, want);

  // The fake's advance is the size for a double-byte character, half of it for a single byte,
  // each with twice the border and the shadow added.
  const std::int32_t wide = 20 + 4 + 3, narrow = 10 + 4 + 3;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Items(i)->Height, 20 + 4 + 3);
  EXPECT_EQ(list.Items(0)->Advances, (std::vector<std::int32_t>{wide, wide, wide}));
  EXPECT_EQ(list.Items(0)->Width, 3 * wide);
  EXPECT_EQ(list.Items(2)->Advances, std::vector<std::int32_t>{narrow});
  EXPECT_EQ(list.Items(2)->Width, narrow);
  EXPECT_TRUE(list.Items(3)->Advances.empty());
  EXPECT_EQ(list.Items(3)->Width, 0);
  EXPECT_EQ(list.MaxWidth(), 3 * wide);

  // Each call starts a fresh cache.
  Rasterizer.SizeRequests.clear();
  list.Measure();
  EXPECT_EQ(Rasterizer.SizeRequests, want);
  list.Items(2)->SetText("ａａａａ");
  list.Measure();
  EXPECT_EQ(list.MaxWidth(), 4 * wide);
}

TEST_F(ZuLabelTest, MeasureHoldsHugeSettingsToTheIntRange) {
  TZuLabelList list;
  list.FontSize = std::numeric_limits<std::int32_t>::max();
  list.BorderWidth = std::numeric_limits<std::int32_t>::max();
  list.ShadowOffset = std::numeric_limits<std::int32_t>::max();
  list.AddLine()->SetText("ＡＡＡ");
  list.Measure();
  EXPECT_EQ(list.Items(0)->Height, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(list.Items(0)->Width, std::numeric_limits<std::int32_t>::max());
  list.BorderWidth = std::numeric_limits<std::int32_t>::min();
  list.ShadowOffset = std::numeric_limits<std::int32_t>::min();
  list.FontSize = std::numeric_limits<std::int32_t>::min();
  list.Measure();
  EXPECT_EQ(list.Items(0)->Height, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(list.Items(0)->Width, std::numeric_limits<std::int32_t>::min());
}

// ---- Rendering and drawing

TEST_F(ZuLabelTest, TheEdgeCasesOfRenderingAndDrawing) {
  auto target16 = Surface(40, 30, 16, 0x1234);
  auto target32 = Surface(40, 30, 32, 0x00123456);
  TZuLabelList list;
  list.Face = kPixelFace;
  list.FontSize = 20;
  list.Target = target16.get();

  // An empty line has width 0, draws nothing and never becomes clean.
  TZuLabelDIB* empty = list.AddLine();
  list.Measure();
  EXPECT_EQ(empty->Width, 0);
  const std::vector<std::uint32_t> before = PixelsOf(*target16);
  empty->Draw(0, 0);
  EXPECT_EQ(empty->Dirty, 1);
  EXPECT_EQ(PixelsOf(*target16), before);

  // Lines render at the target's depth; after the target turns 32-bit every line renders again
  // at its next draw.
  list.Clear();
  TZuLabelDIB* a = list.AddLine();
  TZuLabelDIB* b = list.AddLine();
  a->SetText("０");
  b->SetText("１．");
  list.Measure();
  a->Draw(0, 0);
  b->Draw(0, 0);
  for (TZuLabelDIB* line : {a, b}) {
    EXPECT_EQ(line->Dirty, 0);
    EXPECT_EQ(line->ColorSurface->GetBitCount(), 16);
    EXPECT_EQ(line->ColorSurface->GetWidth(), line->Width);
    EXPECT_EQ(line->ColorSurface->GetHeight(), line->Height);
    EXPECT_EQ(line->MaskSurface->GetBitCount(), 8);
  }
  EXPECT_NE(PixelsOf(*target16), before);
  list.Target = target32.get();
  for (TZuLabelDIB* line : {a, b}) {
    const std::vector<std::uint32_t> mask = PixelsOf(*line->MaskSurface);
    line->MaskSurface->Fill(0);
    line->Draw(0, 0);
    EXPECT_EQ(line->ColorSurface->GetBitCount(), 32);
    EXPECT_EQ(PixelsOf(*line->MaskSurface), mask);  // drawn again, alike
  }
  // A clean line at the same depth draws without rendering: its surfaces are what they were.
  a->MaskSurface->Fill(0);
  a->Draw(0, 0);
  EXPECT_EQ(PixelsOf(*a->MaskSurface), std::vector<std::uint32_t>(a->Width * a->Height, 0));

  // A line whose text empties gives its surfaces back and stays dirty.
  b->SetText("");
  list.Measure();
  b->Draw(0, 0);
  EXPECT_EQ(b->Dirty, 1);
  EXPECT_EQ(b->ColorSurface->GetWidth(), 0);
  EXPECT_EQ(b->MaskSurface->GetWidth(), 0);

  // Without a target nothing renders.
  list.Target = nullptr;
  a->Dirty = 1;
  a->Draw(0, 0);
  a->Render();
  EXPECT_EQ(a->Dirty, 1);
}

// Lines beyond the surface bounds stop before the surfaces change and stay dirty.
TEST_F(ZuLabelTest, LinesBeyondTheSurfaceBoundsStayDirty) {
  auto target = Surface(4, 4, 16, 0);
  TZuLabelList list;
  list.Target = target.get();
  list.FontSize = 1;
  struct TCase {
    std::int32_t Width, Height;
    bool Renders;
  };
  const TCase cases[] = {
      {16384, 1, true},  {1, 16384, true},    {4096, 4096, true}, {16385, 1, false},
      {1, 16385, false}, {4097, 4096, false}, {0, 5, false},      {5, 0, false},
      {-5, 3, false},    {3, -5, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    TZuLabelDIB* line = list.AddLine();
    line->Width = c.Width;
    line->Height = c.Height;
    line->Render();
    EXPECT_EQ(line->Dirty, c.Renders ? 0 : 1);
    EXPECT_EQ(line->ColorSurface->GetWidth(), c.Renders ? c.Width : 0);
    EXPECT_EQ(line->MaskSurface->GetHeight(), c.Renders ? c.Height : 0);
    list.Clear();
  }
  // A measured line as high as a font size past the bound.
  list.FontSize = 20000;
  TZuLabelDIB* line = list.AddLine();
  line->SetText("Ａ");
  list.Measure();
  line->Draw(0, 0);
  EXPECT_EQ(line->Dirty, 1);
  EXPECT_EQ(line->ColorSurface->GetWidth(), 0);
}

// The three draws of a one-glyph line, over surfaces set by hand after its render. The colour
// surface holds (255, 128, 0) and the mask 255 and 128 at its two first pixels; the target
// (0, 0, 64), the text colour (32, 255, 0). Each channel is (w x source + (255 - w) x target)
// shr 8 with the weight w of the draw; at full coverage the fast draws weigh alpha itself.
TEST_F(ZuLabelTest, TheThreeDrawsWorkedOutByHand) {
  struct TRgb {
    std::uint32_t R, G, B;
  };
  struct TCase {
    const char* Name;
    std::int32_t Border, Shadow, Alpha;
    TRgb Full, Half;
  };
  const TCase cases[] = {
      // The mask alone with the text colour, weight m: the colour surface is not read.
      {"plain at 255", 0, 0, 255, {31, 254, 0}, {16, 127, 31}},
      // Weights 200 and (128 x 200) shr 8 = 100.
      {"plain at 200", 0, 0, 200, {25, 199, 13}, {12, 99, 38}},
      // The colour surface through the mask at weights 200 and 100.
      {"border at 200", 1, 0, 200, {199, 100, 13}, {99, 50, 38}},
      {"shadow at 200", 0, 1, 200, {199, 100, 13}, {99, 50, 38}},
      // Copied at full coverage, weight 128 at half.
      {"border at 255", 1, 0, 255, {255, 128, 0}, {127, 64, 31}},
      {"shadow at 255", 0, 2, 255, {255, 128, 0}, {127, 64, 31}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto target = Surface(16, 40, 32, 0x000040);
    TZuLabelList list;
    list.Target = target.get();
    list.Face = kPixelFace;
    list.FontSize = 20;
    list.Color = 0x00FF20;  // red 32, green 255
    list.BorderWidth = c.Border;
    list.ShadowOffset = c.Shadow;
    list.Alpha = c.Alpha;
    TZuLabelDIB* line = list.AddLine();
    line->SetText("１");
    list.Measure();
    line->Render();
    ASSERT_EQ(line->Dirty, 0);
    ASSERT_GE(line->Width, 3);
    line->ColorSurface->Fill(0xFF8000);
    line->MaskSurface->Fill(0);
    line->MaskSurface->SetPixel(0, 0, 255);
    line->MaskSurface->SetPixel(1, 0, 128);
    const std::vector<std::uint32_t> before = PixelsOf(*target);
    line->Draw(3, 2);
    const auto pack = [](TRgb p) { return p.R << 16 | p.G << 8 | p.B; };
    std::vector<std::uint32_t> want = before;
    want[2 * 16 + 3] = pack(c.Full);
    want[2 * 16 + 4] = pack(c.Half);
    EXPECT_EQ(PixelsOf(*target), want);
  }
}

// The anti-alias level reaches the renderer with each render, held there to its tables.
TEST_F(ZuLabelTest, RenderSetsTheRenderersLevel) {
  auto target = Surface(40, 30, 32, 0);
  TZuLabelList list;
  list.Target = target.get();
  list.AddLine()->SetText("Ａ");
  list.Measure();
  for (const std::int32_t level : {0, 2, 3, 1000000, -5}) {
    list.AntiAliasLevel = level;
    list.InvalidateAll();
    list.Items(0)->Draw(0, 0);
    EXPECT_EQ(FontPixelMan->AntiAliasLevel(), std::clamp(level, 0, 3));
    EXPECT_EQ(list.AntiAliasLevel, level);
  }
}

// ---- Goldens

std::string GoldenFile(const std::string& name) {
  return std::string(ORVI_LABEL_GOLDEN_DIR) + "/" + name + ".png";
}

using test::PictureOf;

TEST_F(ZuLabelTest, GoldenLineWithBorderShadowAndAlpha) {
  for (const std::int32_t bits : {32, 16}) {
    const std::string name = "label_border2_shadow2_alpha200_" + std::to_string(bits);
    SCOPED_TRACE(name);
    auto target = Surface(72, 32, bits, 0);
    target->Fill(target->ColorToPixel(0x805030));
    TZuLabelList list;
    list.Target = target.get();
    list.Face = kPixelFace;
    list.FontSize = 20;
    list.Color = 0x3C1EDC;
    list.BorderColor = 0xFAFAFA;
    list.ShadowColor = 0x5A2828;
    list.BorderWidth = 2;
    list.ShadowOffset = 2;
    list.Alpha = 200;
    TZuLabelDIB* line = list.AddLine();
    line->SetText("０１．");
    list.Measure();
    line->Draw(3, 2);
    EXPECT_EQ(line->Dirty, 0);
    EXPECT_TRUE(test::MatchesGolden(GoldenFile(name), PictureOf(*target)));
  }
}

// ---- Over the IPA fonts, held to FreeType

using test::FreeTypeRender;
using test::TOracleGlyph;

TEST(ZuLabelFreeType, GothicLineAtLevelThreeIsFreeTypesRenderInEachCell) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  FontPixelMan = std::make_unique<TFontPixelManager>(layer->Catalog(), layer->Rasterizer());
  struct TChar {
    std::uint16_t Code;
    char32_t Unicode;
  };
  const TChar chars[] = {{0x8969, U'\u6C38'}, {0x82A0, U'\u3042'}, {0x8E9A, U'\u5B57'}};
  const int size = 24;
  auto target = Surface(120, 40, 32, 0);
  TZuLabelList list;
  list.Target = target.get();
  list.Face = "ＭＳ ゴシック";
  list.FontSize = size;
  list.AntiAliasLevel = 3;
  TZuLabelDIB* line = list.AddLine();
  line->SetText("永あ字");
  list.Measure();
  line->Draw(0, 0);
  ASSERT_EQ(line->Dirty, 0);
  ASSERT_EQ(line->Advances.size(), 3u);
  EXPECT_EQ(line->Height, size);

  // Expected mask: every glyph at its cell (the sum of the advances before it), moved by the
  // centring shift and its own left and top, each coverage value taken to the 65 raw steps and
  // through the level-3 row.
  std::vector<std::uint32_t> want(static_cast<std::size_t>(line->Width) * line->Height, 0);
  int cellX = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TOracleGlyph g = FreeTypeRender(test::kIpaGothicFile, chars[i].Unicode, size);
    ASSERT_GT(g.Width, 0);
    const int left = std::max(0, g.Left);
    const int extra = std::max(0, g.Advance - g.Width - left);
    EXPECT_EQ(line->Advances[i], g.Width + left + extra);
    const int shift =
        GlyphCentringShift(line->Advances[i], size, g.Width, left, extra,
                           FontPixelMan->GetCharAbcWidths(chars[i].Code, list.Face, 0, size));
    const int x0 = cellX + shift + left, y0 = std::max(0, g.Top);
    for (int y = 0; y < g.Height; ++y) {
      for (int x = 0; x < g.Width; ++x) {
        const unsigned raw = (g.Coverage[y * g.Width + x] * 64u + 127) / 255;
        const int px = x0 + x, py = y0 + y;
        if (px < 0 || py < 0 || px >= line->Width || py >= line->Height) continue;
        want[static_cast<std::size_t>(py) * line->Width + px] = GrayLevel(3, raw);
      }
    }
    cellX += line->Advances[i];
  }
  EXPECT_EQ(line->Width, cellX);
  EXPECT_EQ(PixelsOf(*line->MaskSurface), want);
  FontPixelMan.reset();
}

}  // namespace
}  // namespace orvi
