// The fades, the flash, the blurs and the rule-image transitions (kinds 1, 12-14, 19-21, 25, 26):
// the blur against a windowed average written here, the negative, the grey subtracting row
// operation in every coding, each kind's values at the positions that matter, the rule images
// from layered-image files made by the test writer and served from memory, the direct pixel
// paths against each other, and goldens.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/colortables.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_rows.h"
#include "graphics/picture_filters.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"
#include "graphics/wipe_rule.h"
#include "row_code_scope.h"
#include "support/recording_dibx.h"
#include "support/tesk_writer.h"
#include "wipe_golden.h"

namespace {

using namespace orvi;
using orvi::test::TBytes;
using orvi::test::TRecordedOp;
using orvi::test::TRecordingDIBX;

// The grey tables as a display of 32 bits has them (5-6-5 and 8-8-8) again at the end of a test
// that rebuilds them, however the test ends.
struct TGreyTablesScope {
  // The tables are shared by the whole process, so a 5-5-5 table left behind would give later
  // 5-6-5 draws the wrong entries.
  ~TGreyTablesScope() { BuildGreyTables(32); }
};

// A picture of random pixels at the depth, fourth bytes included.
void NoisePicture(TDIBX& s, std::int32_t w, std::int32_t h, std::int32_t bitCount,
                  std::uint32_t seed) {
  // The generator gives the same sequence for a seed on every run, so pictures made with equal
  // arguments are identical. The tests that compare drawing paths rely on that.
  std::mt19937 rng(seed);
  s.SetSize(w, h, bitCount);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<std::uint32_t>(rng()));
}

// The channel fields of a stored format, as the blur reads them: the three 5-5-5 or 5-6-5 fields
// at 16 bits, every byte at 24 and 32 bits.
std::vector<std::uint32_t> FieldsOf(const TDIB& p) {
  // Depth 15 is stored in 16 bits as well, so the masks, not the bit count, tell 5-5-5 from 5-6-5.
  if (p.GetStorageBitCount() == 16) return {p.GetRedMask(), p.GetGreenMask(), p.GetBlueMask()};
  std::vector<std::uint32_t> out;
  // At 32 bits this includes 0xFF000000, so the fourth byte is averaged just like a colour.
  for (int k = 0; k < p.GetStorageBitCount() / 8; ++k) out.push_back(0xFFu << (8 * k));
  return out;
}

// The mask must not be zero, or the search for its lowest bit has no end. With mask 0x07E0 the
// shift is 5, so pixel 0x0120 gives 9.
std::uint32_t Field(std::uint32_t pixel, std::uint32_t mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return (pixel & mask) >> shift;
}

// The direct windowed average of pixel (x, y): every pixel of the cut square summed per field;
// bits outside the fields (the top bit of a 5-5-5 word) stay as the pixel has them.
std::uint32_t DirectAverage(const TDIB& p, int x, int y, int r) {
  std::uint32_t fields = 0;
  for (const std::uint32_t mask : FieldsOf(p)) fields |= mask;
  std::uint32_t out = p.GetPixel(x, y) & ~fields;
  for (const std::uint32_t mask : FieldsOf(p)) {
    std::uint64_t sum = 0, n = 0;
    // Cutting the window to the picture also lowers n: at the corner of a larger picture with r =
    // 1, four pixels are summed and divided by 4, not 9.
    for (int yy = std::max(y - r, 0); yy <= std::min(y + r, p.GetHeight() - 1); ++yy) {
      for (int xx = std::max(x - r, 0); xx <= std::min(x + r, p.GetWidth() - 1); ++xx) {
        sum += Field(p.GetPixel(xx, yy), mask);
        ++n;
      }
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    // The division drops the fraction, so a sum of 11 over 4 pixels gives 2. The comparison is
    // exact, so the blur has to truncate in the same way.
    out |= static_cast<std::uint32_t>(sum / n) << shift;
  }
  return out;
}

TEST(PictureFilter, BlurIsTheWindowedAverageCutAtTheEdges) {
  // The one-column and one-row pictures, with radii up to 5, make the window overrun both opposite
  // edges at once.
  const struct { std::int32_t W, H; } sizes[] = {{9, 7}, {4, 11}, {1, 5}, {6, 1}};
  for (const std::int32_t bits : {15, 16, 24, 32}) {
    for (const auto size : sizes) {
      for (std::int32_t r = 1; r <= 5; ++r) {
        SCOPED_TRACE(testing::Message()
                     << bits << " bits, " << size.W << " x " << size.H << ", r " << r);
        TDIBX source;
        NoisePicture(source, size.W, size.H, bits, static_cast<std::uint32_t>(r * 31 + bits));
        TDIB blurred;
        // The blur works in place on this copy, so source keeps the unblurred pixels DirectAverage
        // reads.
        blurred.Assign(source.Image);
        BlurPicture(blurred, r);
        for (int y = 0; y < size.H; ++y)
          for (int x = 0; x < size.W; ++x)
            ASSERT_EQ(blurred.GetPixel(x, y), DirectAverage(source.Image, x, y, r))
                << "at " << x << ", " << y;
      }
    }
  }
}

TEST(PictureFilter, BlurOfRadiusBelowOneAndOfPalettePicturesOfFewerBits) {
  TDIBX s;
  NoisePicture(s, 5, 4, 32, 3);
  TDIB copy;
  copy.Assign(s.Image);
  BlurPicture(copy, 0);
  BlurPicture(copy, -7);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(copy.GetPixel(x, y), s.Image.GetPixel(x, y));
  // A radius far past the picture averages the whole picture, as a radius of its size does.
  TDIB huge, wide;
  huge.Assign(s.Image);
  wide.Assign(s.Image);
  // For this radius 2r + 1 exceeds 32 bits, so a window width worked out in that size would
  // overflow. The result has to match radius 5, which already spans the 5 x 4 picture from any of
  // its pixels.
  BlurPicture(huge, 2'000'000'000);
  BlurPicture(wide, 5);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(huge.GetPixel(x, y), wide.GetPixel(x, y));
}

TEST(PictureFilter, NegativeInvertsEveryBitOrTheColourTable) {
  TDIBX s;
  NoisePicture(s, 3, 3, 24, 9);
  TDIB n;
  n.Assign(s.Image);
  NegativePicture(n);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(n.GetPixel(x, y), ~s.Image.GetPixel(x, y) & 0xFFFFFF);
  TDIB p;
  p.SetSize(2, 2, 8);
  p.ColorTable = GreyRamp();
  p.ColorTable[7] = {10, 20, 30};
  p.SetPixel(1, 1, 7);
  // A palette picture is inverted through its table: the pixel keeps index 7, while entry 7 goes
  // from 10, 20, 30 to 255 minus each, 245, 235, 225.
  NegativePicture(p);
  EXPECT_EQ(p.GetPixel(1, 1), 7u);
  EXPECT_EQ(p.ColorTable[7].R, 245);
  EXPECT_EQ(p.ColorTable[7].G, 235);
  EXPECT_EQ(p.ColorTable[7].B, 225);
  EXPECT_EQ(p.ColorTable[0].R, 255);
}

// ---- The grey subtracting row operation.

class FadeWipeGreyRow : public orvi::test::TRowCodeTest {};

TEST_P(FadeWipeGreyRow, SubtractsTheTableEntryOfEachLevelPerChannel) {
  const TGreyTablesScope tables;
  for (const TRowFormat format : {rf555, rf565, rf8888}) {
    SCOPED_TRACE(static_cast<int>(format));
    const bool wide = format == rf8888;
    // The entries of the 16-bit table depend on the depth it is built for, so it is rebuilt for
    // each format before the row is run.
    BuildGreyTables(format == rf555 ? 15 : 16);
    const TPixelTable& table = wide ? GreyTable32() : GreyTable16();
    // 37 is no multiple of 4, 8 or 16, so a coding that works in blocks of such sizes also has to
    // finish a remainder.
    const std::int32_t n = 37;
    std::mt19937 rng(static_cast<std::uint32_t>(format) + 5);
    std::vector<std::uint32_t> pixels(n);
    std::vector<std::uint8_t> levels(n);
    // For 5-5-5 the top bit is cleared, because the expected value is put together from the three
    // fields and has no place for it.
    for (auto& p : pixels) p = wide ? rng() : rng() & (format == rf555 ? 0x7FFF : 0xFFFF);
    for (auto& l : levels) l = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * (wide ? 4 : 2));
    for (int i = 0; i < n; ++i)
      std::memcpy(row.data() + i * (wide ? 4 : 2), &pixels[i], wide ? 4 : 2);
    TRowJob job;
    job.Op = roGreySub;
    job.Format = format;
    // In the 32-bit format the fourth byte is subtracted too, which the 0xFF000000 field in the
    // expected value mirrors.
    job.Fourth = wide;
    job.Table = table.data();
    RunRowJob(job, n, 1, row.data(), 0, nullptr, 0, levels.data(), 0);
    const std::vector<std::uint32_t> fields =
        wide              ? std::vector<std::uint32_t>{0xFF, 0xFF00, 0xFF0000, 0xFF000000u}
        : format == rf555 ? std::vector<std::uint32_t>{0x7C00, 0x3E0, 0x1F}
                          : std::vector<std::uint32_t>{0xF800, 0x7E0, 0x1F};
    for (int i = 0; i < n; ++i) {
      std::uint32_t want = 0;
      for (const std::uint32_t m : fields) {
        // Both fields are compared in place without shifting, which works because they share one
        // mask. A level above the pixel gives 0: a blue of 3 less 5 ends at 0 and borrows nothing
        // from green.
        const std::uint32_t d = pixels[i] & m, g = table[levels[i]] & m;
        want |= d > g ? d - g : 0;
      }
      // Cleared first because at 16 bits the copy below fills only two of the four bytes.
      std::uint32_t got = 0;
      std::memcpy(&got, row.data() + i * (wide ? 4 : 2), wide ? 4 : 2);
      EXPECT_EQ(got, want) << "pixel " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, FadeWipeGreyRow, testing::ValuesIn(orvi::test::kRowCodes));

// ---- Kinds 1, 12, 13, 14.

// The three surfaces of a transition at the depth: two noise pictures and a target.
struct TImages {
  TDIBX From, To, Target;
  // Different seeds make the two images differ, so a draw from the wrong one shows. The seeds are
  // fixed, so two sets of the same size and depth hold the same images.
  TImages(std::int32_t w, std::int32_t h, std::int32_t bits) {
    NoisePicture(From, w, h, bits, 11);
    NoisePicture(To, w, h, bits, 12);
    Target.SetSize(w, h, bits);
  }
};

// The colour part of a pixel (the fourth byte of a 32-bit pixel left out).
std::uint32_t Colour(const TCustomDIBX& s, std::uint32_t p) {
  return p & (s.GetRedMask() | s.GetGreenMask() | s.GetBlueMask());
}

// Grey g added (or subtracted) channel by channel, written from the colour components.
std::uint32_t WithGrey(const TCustomDIBX& s, std::uint32_t p, int g, bool subtract) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()}) {
    int shift = 0, bits = 0;
    while (((m >> shift) & 1) == 0) ++shift;
    while (((m >> (shift + bits)) & 1) != 0) ++bits;
    const int max = (1 << bits) - 1;
    const int c = static_cast<int>((p & m) >> shift);
    // The grey is first cut to the channel's width: 176 becomes 22 in five bits and 44 in six. The
    // sum or difference is then held between 0 and the channel's maximum, 31 or 63.
    const int gc = g >> (8 - bits);
    const int v = subtract ? std::max(c - gc, 0) : std::min(c + gc, max);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

void ExpectEveryPixel(const TCustomDIBX& target, const TCustomDIBX& base, int grey, bool subtract) {
  for (int y = 0; y < target.GetHeight(); ++y)
    for (int x = 0; x < target.GetWidth(); ++x)
      ASSERT_EQ(Colour(target, target.GetPixel(x, y)),
                WithGrey(target, base.GetPixel(x, y), grey, subtract))
          << "at " << x << ", " << y;
}

// The wipe is given the addresses of the surfaces in im, so im must outlive it; the callers
// declare it first.
std::unique_ptr<TCustomWipe> Make(std::uint8_t kind, TImages& im, std::int32_t duration) {
  std::unique_ptr<TCustomWipe> wipe = CreateWipe(kind, &im.Target, &im.From, &im.To);
  EXPECT_NE(wipe, nullptr) << "kind " << int{kind};
  wipe->Duration = duration;
  return wipe;
}

TEST(FadeWipe, ThroughWhiteBlackAndTheFlashAtTheLevelsThatMatter) {
  // With duration 511 the level equals the position. Up to 255 it is the grey laid over the image
  // being left; from 256 on the new image carries 511 minus it, so 400 gives 111. Position 300 of
  // 1000 comes to 153 with the fraction dropped. Kind 14 starts on the new image at full grey and
  // falls: with duration 255, position 254 leaves 1.
  const struct {
    std::uint8_t Kind;
    std::int32_t Duration, Position;
    bool ToImage, Subtract;
    int Grey;
  } cases[] = {
      {12, 511, 0, false, false, 0},      {12, 511, 255, false, false, 255},
      {12, 511, 256, true, false, 255},   {12, 511, 400, true, false, 111},
      {12, 1000, 300, false, false, 153}, {13, 511, 255, false, true, 255},
      {13, 511, 300, true, true, 211},    {13, 511, 510, true, true, 1},
      {14, 255, 0, true, false, 255},     {14, 255, 254, true, false, 1},
      {14, 1000, 500, true, false, 128},
  };
  for (const std::int32_t bits : {16, 32, 24}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << int{c.Kind} << " at " << c.Position << "/"
                                      << c.Duration << ", " << bits << " bits");
      TImages im(7, 5, bits);
      auto wipe = Make(c.Kind, im, c.Duration);
      wipe->Position = c.Position;
      EXPECT_FALSE(wipe->Step());
      ExpectEveryPixel(im.Target, c.ToImage ? im.To : im.From, c.Grey, c.Subtract);
      // After a step, entries 4 and 5 of Params hold the picture's width and height.
      EXPECT_EQ(wipe->Params[4], 7);
      EXPECT_EQ(wipe->Params[5], 5);
    }
  }
}

TEST(FadeWipe, StepsAtOrPastTheEndDrawNothingAndSayDone) {
  for (const std::uint8_t kind : {1, 12, 13, 14, 20, 21, 25, 26}) {
    SCOPED_TRACE(int{kind});
    TImages im(4, 4, 32);
    // This colour marks the target as untouched: a step at position 10 of 10 has to return true
    // without drawing over it.
    im.Target.Fill(0x123456);
    auto wipe = Make(kind, im, 10);
    wipe->Prepare();
    wipe->Position = 10;
    EXPECT_TRUE(wipe->Step());
    EXPECT_EQ(im.Target.GetPixel(2, 2), 0x123456u);
  }
}

TEST(FadeWipe, CrossFadeSlidesFromTheOffsetAtTheAlphaOfItsPosition) {
  // In the first case f = (4 - 1 - 2) / 4 = 0.25, so the offset 10 gives 2.5, rounded to 2, and -7
  // gives -1.75, rounded to -2. The alpha is 256 * P / D with the fraction dropped: 2 of 4 gives
  // 128, and 99 of 100 gives 253.44, so 253. The third case rounds both 2.5 and 1.5 to 2.
  const struct {
    std::int32_t P0, P1, Duration, Position;
    std::int32_t X, Y, Alpha;
  } cases[] = {
      // f = (D - 1 - P) / D; the offset rounds halves to even.
      {10, -7, 4, 2, 2, -2, 128}, {10, -7, 4, 0, 8, -5, 0},         {5, 3, 2, 0, 2, 2, 0},
      {0, 0, 100, 99, 0, 0, 253}, {-640, 480, 256, 255, 0, 0, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << "/" << c.Duration);
    TImages im(8, 6, 32);
    TRecordingDIBX target;
    target.SetSize(8, 6, 32);
    TWipeFade wipe(&target, &im.From, &im.To);
    wipe.Duration = c.Duration;
    wipe.SetParam(0, c.P0);
    wipe.SetParam(1, c.P1);
    wipe.Position = c.Position;
    EXPECT_FALSE(wipe.Step());
    const auto all = target.CallsOf(TRecordedOp::DrawAll);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Source, &im.From);
    const auto alpha = target.CallsOf(TRecordedOp::DrawAlpha);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0].Source, &im.To);
    EXPECT_EQ(alpha[0].X, c.X);
    EXPECT_EQ(alpha[0].Y, c.Y);
    EXPECT_EQ(alpha[0].Alpha, c.Alpha);
    EXPECT_FALSE(alpha[0].Transparent || alpha[0].MirrorH || alpha[0].FlipV);
  }
  // With no offset, the first step shows the image being left.
  TImages im(8, 6, 16);
  auto wipe = Make(1, im, 30);
  // The position is left as the wipe was created with it; at the start the new image has alpha 0
  // and can't be seen.
  wipe->Step();
  ExpectEveryPixel(im.Target, im.From, 0, false);
}

// ---- Kinds 25, 26.

TEST(FadeWipe, BlurredCopiesTakeRadiusOfATwentiethOfTheShorterSide) {
  TImages im(640, 480, 32);
  TWipeBlurWhite wipe(&im.Target, &im.From, &im.To);
  // The blurred copies are read without Prepare or Step having been called, so the constructor has
  // to make them, and the images must hold their pixels before it runs.
  ASSERT_EQ(wipe.BlurFrom.GetWidth(), 640);
  ASSERT_EQ(wipe.BlurTo.GetHeight(), 480);
  std::mt19937 rng(4);
  // r = 24, a 49 x 49 window: corners, edges and the inside.
  const int points[][2] = {{0, 0}, {639, 479}, {24, 24}, {25, 300}, {639, 0}, {320, 479}};
  for (const auto& p : points) {
    EXPECT_EQ(wipe.BlurFrom.GetPixel(p[0], p[1]), DirectAverage(im.From.Image, p[0], p[1], 24))
        << p[0] << ", " << p[1];
    EXPECT_EQ(wipe.BlurTo.GetPixel(p[0], p[1]), DirectAverage(im.To.Image, p[0], p[1], 24));
  }
  // The inside is only sampled, because each direct average reads 49 * 49 = 2401 pixels and the
  // picture has 307200 of them.
  for (int i = 0; i < 20; ++i) {
    const int x = static_cast<int>(rng() % 640), y = static_cast<int>(rng() % 480);
    EXPECT_EQ(wipe.BlurFrom.GetPixel(x, y), DirectAverage(im.From.Image, x, y, 24));
  }
  // A blur of radius 23 must not pass as well, which rules out a radius that is one too small.
  EXPECT_NE(wipe.BlurFrom.GetPixel(100, 100), DirectAverage(im.From.Image, 100, 100, 23));
}

TEST(FadeWipe, BlurStepsRunThroughTheirFourPhases) {
  for (const std::uint8_t kind : {25, 26}) {
    const bool subtract = kind == 26;
    SCOPED_TRACE(int{kind});
    {
      // u < 256 and u >= 384: the sharp image, the blurred one over it at the alpha.
      TImages im(40, 30, 32);
      TRecordingDIBX target;
      target.SetSize(40, 30, 32);
      auto wipe = CreateWipe(kind, &target, &im.From, &im.To);
      // The cast has to succeed for kind 26 too, so the black form must derive from the white one;
      // that gives access to both blurred copies.
      auto* blur = dynamic_cast<TWipeBlurWhite*>(wipe.get());
      ASSERT_NE(blur, nullptr);
      // With duration 639, u equals the position at the points used here. At 100 the blurred copy
      // covers the sharp image with alpha 100; at 500 the alpha is falling again, 639 - 500 = 139.
      wipe->Duration = 639;
      wipe->Position = 100;
      wipe->Step();
      ASSERT_EQ(target.CallsOf(TRecordedOp::DrawAll).at(0).Source, &im.From);
      EXPECT_EQ(target.CallsOf(TRecordedOp::DrawAlpha).at(0).Source, &blur->BlurFrom);
      EXPECT_EQ(target.CallsOf(TRecordedOp::DrawAlpha).at(0).Alpha, 100);
      // Without clearing, at(0) below would find the draws of the first step again.
      target.Calls.clear();
      wipe->Position = 500;
      wipe->Step();
      ASSERT_EQ(target.CallsOf(TRecordedOp::DrawAll).at(0).Source, &im.To);
      EXPECT_EQ(target.CallsOf(TRecordedOp::DrawAlpha).at(0).Source, &blur->BlurTo);
      EXPECT_EQ(target.CallsOf(TRecordedOp::DrawAlpha).at(0).Alpha, 139);
    }
    // 256 <= u < 384: the blurred images with grey (u - 256) * 4 and (383 - u) * 4.
    TImages im(40, 30, 16);
    auto wipe = Make(kind, im, 639);
    auto* blur = dynamic_cast<TWipeBlurWhite*>(wipe.get());
    // (300 - 256) * 4 = 176 over the blurred image being left; at 350, (383 - 350) * 4 = 132 over
    // the blurred new one. The change of image falls between the two.
    wipe->Position = 300;
    wipe->Step();
    ExpectEveryPixel(im.Target, blur->BlurFrom, 176, subtract);
    wipe->Position = 350;
    wipe->Step();
    ExpectEveryPixel(im.Target, blur->BlurTo, 132, subtract);
  }
}

// ---- Rule images.

// Rule files served from memory, with an identification code.
class TMemoryRules : public TRuleImageSource {
 public:
  std::map<std::string, TBytes> Files;
  std::int32_t Code = 0;
  // The object installs itself as the one global source and the destructor sets it back to null,
  // not to an earlier source. Two of them must therefore not be alive together.
  TMemoryRules() { RuleImages() = this; }
  ~TMemoryRules() override { RuleImages() = nullptr; }
  bool RuleFileExists(const std::string& name) override { return Files.count(name) != 0; }
  void LoadRuleFile(TStream& target, const std::string& name) override {
    // Files.at throws for an unknown name, so the loader has to ask RuleFileExists first.
    const TBytes& b = Files.at(name);
    target.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  }
  std::int32_t RuleIdentCode() override { return Code; }
};

// A record-format layered image of one 24-bit frame; colour(x, y) is 0xRRGGBB.
template <typename F>
TBytes RuleFile(std::int32_t w, std::int32_t h, F colour) {
  orvi::test::TPlaneRows rows;
  for (std::int32_t y = 0; y < h; ++y) {
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and gets (72 + 31) /
    // 32 * 4 = 12. The padding stays zero.
    TBytes row(static_cast<std::size_t>((w * 24 + 31) / 32 * 4), 0);
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      row[3 * x] = static_cast<std::uint8_t>(c);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    rows.push_back(row);
  }
  orvi::test::TOldLayer layer;
  layer.Name = "rule";
  // The rows packed with zlib go with CompType 0 below; the randomized file built later uses the
  // RowsBody output directly, with CompType 1.
  layer.Pixels = orvi::test::Zlib(orvi::test::RowsBody(rows));
  orvi::test::TOldFrame frame;
  frame.Name = "rule";
  frame.Width = w;
  frame.Height = h;
  frame.Layers = {layer};
  orvi::test::TOldFile file;
  file.Header.Width = w;
  file.Header.Height = h;
  file.Header.Bpp = 24;
  file.Header.CompType = 0;
  file.Frames = {frame};
  return orvi::test::TeskOldFile(file);
}

// The level must not exceed 255, or it spills into the next channel.
std::uint32_t Grey(std::uint32_t g) {
  return g | g << 8 | g << 16;
}

TEST(RuleWipe, ASmallRuleImageRepeatsAcrossAndDownToTheNearestGrey) {
  TMemoryRules rules;
  // Greys, and colours whose nearest grey is their middle component.
  const std::uint32_t tile[2][3] = {{Grey(0), Grey(255), 0x0A141E},
                                    {Grey(77), 0x605040, Grey(200)}};
  const std::int32_t levels[2][3] = {{0, 255, 20}, {77, 80, 200}};
  rules.Files["rule.tsk"] = RuleFile(3, 2, [&](int x, int y) { return tile[y][x]; });
  std::vector<std::int32_t> rule;
  LoadRuleImage("rule.tsk", false, 8, 5, rule);
  ASSERT_EQ(rule.size(), 40u);
  // A rule value is the grey minus 255, so white is 0 and black is -255. Pixel (5, 1) falls on
  // tile column 2, row 1, whose grey 200 gives -55.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(rule[y * 8 + x], levels[y % 2][x % 3] - 255) << x << ", " << y;
  // Kind 19 takes it over its mask.
  TImages im(8, 5, 32);
  auto wipe = Make(19, im, 512);
  wipe->SetFileName("rule.tsk");
  wipe->Prepare();
  auto* shadow = dynamic_cast<TWipeShadow*>(wipe.get());
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->Rule, rule);
  // p = 256: the mask is min(255, max(0, p + g - 256)) = g.
  wipe->Position = 256;
  wipe->Step();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(shadow->Mask.GetPixel(x, y), static_cast<std::uint32_t>(levels[y % 2][x % 3]));
}

TEST(RuleWipe, ReverseTurnsAGradientFromLeftToRight) {
  TMemoryRules rules;
  // Black at the left to white at the right.
  rules.Files["grad.tsk"] =
      RuleFile(256, 1, [](int x, int) { return Grey(static_cast<std::uint32_t>(x)); });
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    TImages im(256, 4, 32);
    auto wipe = Make(19, im, 512);
    // Both the direction and the file name are set before Prepare, since that is where the rule
    // image is loaded.
    wipe->SetReverse(reverse);
    wipe->SetFileName("grad.tsk");
    wipe->Prepare();
    auto* shadow = dynamic_cast<TWipeShadow*>(wipe.get());
    wipe->Position = 128;
    wipe->Step();
    // At p = 128 the pixels of grey 128 and more have begun to turn.
    const std::uint32_t left = shadow->Mask.GetPixel(0, 2), right = shadow->Mask.GetPixel(255, 2);
    if (reverse) {
      EXPECT_EQ(left, 127u);
      EXPECT_EQ(right, 0u);
    } else {
      EXPECT_EQ(left, 0u);
      EXPECT_EQ(right, 127u);
    }
    EXPECT_EQ(shadow->Mask.GetPixel(reverse ? 127 : 128, 3), 0u);
  }
}

TEST(RuleWipe, MissingDamagedAndIdentifiedRuleFiles) {
  TMemoryRules rules;
  // The old contents and size must not survive: a file that can't be found gives 4 * 3 zeros,
  // which is an all-white rule.
  std::vector<std::int32_t> rule{1, 2, 3};
  LoadRuleImage("absent.tsk", false, 4, 3, rule);
  EXPECT_EQ(rule, std::vector<std::int32_t>(12, 0));
  LoadRuleImage("", true, 4, 3, rule);
  EXPECT_EQ(rule, std::vector<std::int32_t>(12, 0));
  TBytes good =
      RuleFile(4, 3, [](int x, int y) { return Grey(static_cast<std::uint32_t>(x * 60 + y)); });
  TBytes damaged(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  rules.Files["bad.tsk"] = damaged;
  rules.Files["junk.tsk"] = TBytes{'T', 'e', 's', 'k', 'X', '9', '0', '0', 1, 2, 3};
  for (const char* name : {"bad.tsk", "junk.tsk"}) {
    SCOPED_TRACE(name);
    for (const std::uint8_t kind : {19, 20, 21}) {
      TImages im(4, 3, 32);
      auto wipe = Make(kind, im, 100);
      wipe->SetFileName(name);
      // A file that exists but can't be read is an error, unlike an absent one, which counts as
      // white. It has to surface in Prepare, before a step is drawn.
      EXPECT_THROW(wipe->Prepare(), EOrviError);
    }
  }
  // The reader's own message comes out of Prepare.
  TImages im(4, 3, 32);
  auto wipe = Make(20, im, 100);
  wipe->SetFileName("junk.tsk");
  try {
    wipe->Prepare();
    ADD_FAILURE() << "no error";
  } catch (const EOrviError& e) {
    EXPECT_STREQ(e.what(), kTeskUnreadable);
  }
  // Randomized rows need the identification code the source gives.
  orvi::test::TOldFile file;
  {
    orvi::test::TPlaneRows rows;
    for (int y = 0; y < 3; ++y) {
      TBytes row(12, 0);
      for (int x = 0; x < 4; ++x)
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(y * 100);
      rows.push_back(row);
    }
    orvi::test::TOldLayer layer;
    layer.Pixels = orvi::test::RowsBody(rows, orvi::test::roRandomized, 4321);
    orvi::test::TOldFrame frame;
    frame.Width = 4;
    frame.Height = 3;
    frame.Layers = {layer};
    file.Header.Width = 4;
    file.Header.Height = 3;
    file.Header.Bpp = 24;
    file.Header.CompType = 1;
    file.Header.Randomized = 1;
    file.Frames = {frame};
  }
  rules.Files["coded.tsk"] = orvi::test::TeskOldFile(file);
  // This has to equal the code the rows were written with and be set before the load, because the
  // loader asks the source for it.
  rules.Code = 4321;
  LoadRuleImage("coded.tsk", false, 4, 3, rule);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(rule[y * 4 + 1], y * 100 - 255) << y;
}

TEST(RuleWipe, WithoutAnInstalledSourceTheFileManagerIsAsked) {
  // This fails if an earlier test left its source installed, in which case the file manager would
  // not be reached.
  ASSERT_EQ(RuleImages(), nullptr);
  std::vector<std::int32_t> rule;
  // No file manager in this suite: nothing exists, every value is white.
  LoadRuleImage("rule.tsk", false, 2, 2, rule);
  EXPECT_EQ(rule, std::vector<std::int32_t>(4, 0));
}

TEST(RuleWipe, ANegativePositionReadsInsideTheRamp) {
  TMemoryRules rules;
  // Only pixel (1, 0) is white; the other three are black, so both ends of the rule range are
  // read.
  rules.Files["r.tsk"] = RuleFile(
      2, 2, [](int x, int y) { return Grey(static_cast<std::uint32_t>(x * 255 * (1 - y))); });
  // The last value times the duration would overflow 32 bits. Each of these positions has to look
  // like the very start: an empty mask, and the image being left with no grey.
  for (const std::int32_t position :
       {-1, -300, -100000, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(position);
    TImages im(2, 2, 32);
    auto shadow = Make(19, im, 512);
    shadow->SetFileName("r.tsk");
    shadow->Prepare();
    shadow->Position = position;
    shadow->Step();
    auto* s = dynamic_cast<TWipeShadow*>(shadow.get());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(s->Mask.GetPixel(x, y), 0u);
    for (const std::uint8_t kind : {20, 21}) {
      auto wipe = Make(kind, im, 768);
      wipe->SetFileName("r.tsk");
      wipe->Prepare();
      wipe->Position = position;
      wipe->Step();
      ExpectEveryPixel(im.Target, im.From, 0, kind == 21);
    }
  }
}

TEST(RuleWipe, ThroughWhiteWithoutARuleImageTurnsEveryPixelAtOnce) {
  // A white rule has g = 255, so p + g - 256 makes the level the position minus 1. Position 100
  // gives grey 99 and 256 gives 255. At 257 the level is 256 and the new image takes over with 511
  // minus it: 255, and at 300, 511 - 299 = 212. The grey stops at 0 at both ends.
  const struct {
    std::int32_t Position;
    bool ToImage;
    int Grey;
  } cases[] = {{0, false, 0},    {100, false, 99}, {256, false, 255}, {257, true, 255},
               {300, true, 212}, {767, true, 0},   {200, false, 199}, {260, true, 252}};
  for (const std::uint8_t kind : {20, 21}) {
    for (const std::int32_t bits : {16, 32, 24}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << int{kind} << ", " << bits << " bits, at " << c.Position);
        TImages im(5, 3, bits);
        auto wipe = Make(kind, im, 768);
        wipe->Prepare();
        wipe->Position = c.Position;
        EXPECT_FALSE(wipe->Step());
        ExpectEveryPixel(im.Target, c.ToImage ? im.To : im.From, c.Grey, kind == 21);
      }
    }
  }
}

TEST(RuleWipe, ThroughWhitePathsAgreeAndTheBytePathKeepsTheFourthByte) {
  const TGreyTablesScope tables;
  TMemoryRules rules;
  rules.Files["n.tsk"] = RuleFile(13, 7, [](int x, int y) {
    // The greys jump from pixel to pixel (0, 37, 74 along the first row, 91 below the first), so
    // one row holds pixels in different phases of the change.
    return Grey(static_cast<std::uint32_t>((x * 37 + y * 91) % 256));
  });
  for (const std::uint8_t kind : {20, 21}) {
    for (const std::int32_t bits : {15, 16, 32}) {
      BuildGreyTables(bits == 15 ? 15 : 16);
      for (const std::int32_t position : {0, 150, 255, 256, 400, 600, 767}) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << int{kind} << ", " << bits << " bits, at " << position);
        // The fixed seeds give all three sets the same images, so any difference in the targets
        // comes from the drawing path.
        TImages fast(13, 7, bits), channels(13, 7, bits), perPixel(13, 7, bits);
        const auto run = [&](TImages& im, bool mmx, TPixelAccess access) {
          const bool saved = MMXAvailable;
          // The switch is global and is set before the wipe is made, so construction, Prepare and
          // Step all see the same value.
          MMXAvailable = mmx;
          auto wipe = Make(kind, im, 768);
          // The cast is to a reference, so it throws instead of giving null if kind 21 is not
          // derived from the class of kind 20.
          dynamic_cast<TWipeShadowWhite&>(*wipe).Access = access;
          wipe->SetFileName("n.tsk");
          wipe->Prepare();
          wipe->Position = position;
          wipe->Step();
          MMXAvailable = saved;
        };
        run(fast, true, paByDepth);
        run(channels, false, paByDepth);
        run(perPixel, true, paPerPixel);
        auto* rule = &fast;  // the bases each pixel drew from
        for (int y = 0; y < 7; ++y) {
          for (int x = 0; x < 13; ++x) {
            const std::uint32_t f = fast.Target.GetPixel(x, y), c = channels.Target.GetPixel(x, y),
                                p = perPixel.Target.GetPixel(x, y);
            // Only the colour bits are compared between the paths, because they treat the fourth
            // byte of a 32-bit pixel differently.
            ASSERT_EQ(Colour(fast.Target, f), Colour(fast.Target, c)) << x << ", " << y;
            ASSERT_EQ(Colour(fast.Target, f), Colour(fast.Target, p)) << x << ", " << y;
            if (bits == 32) {
              const std::uint32_t fourthFrom = rule->From.GetPixel(x, y) >> 24,
                                  fourthTo = rule->To.GetPixel(x, y) >> 24;
              // The fast path carries over the fourth byte of the image the pixel was taken from,
              // while the path without MMX writes zero there.
              EXPECT_TRUE((f >> 24) == fourthFrom || (f >> 24) == fourthTo);
              EXPECT_EQ(c >> 24, 0u);
            }
          }
        }
      }
    }
  }
}

// Each temporary wipe lives until the end of its statement, so the cast pointer may be compared
// there but not kept. A cast also succeeds for a derived class. Kinds 20 and 25 are not listed,
// but the casts in the tests above cover them.
TEST(FadeWipe, FactoryMakesEachKindsClass) {
  TImages im(4, 4, 32);
  EXPECT_NE(dynamic_cast<TWipeFade*>(CreateWipe(1, &im.Target, &im.From, &im.To).get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeWhite*>(CreateWipe(12, &im.Target, &im.From, &im.To).get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeBlack*>(CreateWipe(13, &im.Target, &im.From, &im.To).get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeFlash*>(CreateWipe(14, &im.Target, &im.From, &im.To).get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeShadow*>(CreateWipe(19, &im.Target, &im.From, &im.To).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TWipeShadowBlack*>(CreateWipe(21, &im.Target, &im.From, &im.To).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TWipeBlurBlack*>(CreateWipe(26, &im.Target, &im.From, &im.To).get()),
            nullptr);
}

// ---- Goldens: five positions, 64 x 48, at 16 and 32 bits. Regression only: the values are what
// this code drew when its other tests passed.

TEST(FadeWipeGolden, FivePositionsAtSixteenAndThirtyTwoBits) {
  BuildGreyTables(32);
  TMemoryRules rules;
  // The grey grows with the squared distance from (10, 8). The farthest pixel, (0, 0), has 100 +
  // 64 = 164, which scales to exactly 255, so no level leaves its byte.
  rules.Files["rings.tsk"] = RuleFile(20, 16, [](int x, int y) {
    return Grey(static_cast<std::uint32_t>(((x - 10) * (x - 10) + (y - 8) * (y - 8)) * 255 / 164));
  });
  const std::uint8_t kinds[] = {1, 12, 13, 14, 19, 20, 21, 25, 26};
  std::string got;
  for (const std::int32_t bits : {16, 32}) {
    for (const std::uint8_t kind : kinds) {
      TDIBX from, to, target;
      orvi::test::GoldenPicture(from, bits, false);
      orvi::test::GoldenPicture(to, bits, true);
      target.SetSize(64, 48, bits);
      auto wipe = CreateWipe(kind, &target, &from, &to);
      ASSERT_NE(wipe, nullptr);
      wipe->Duration = 1000;
      // Parameters 0 and 1 are the starting offset of the cross-fade. They are set for every kind
      // alike, as the file name is.
      wipe->SetParam(0, 24);
      wipe->SetParam(1, -12);
      wipe->SetFileName("rings.tsk");
      wipe->Prepare();
      got += std::to_string(bits) + "/" + std::to_string(kind) + ":";
      // 999 is the last position that still draws, since a step at the duration itself does
      // nothing.
      for (const std::int32_t position : {0, 250, 500, 750, 999}) {
        wipe->Position = position;
        wipe->Step();
        char hex[16];
        std::snprintf(hex, sizeof hex, " %08X", orvi::test::PixelCrc(target));
        got += hex;
      }
      got += "\n";
    }
  }
  // Each line is one depth and kind with its five checksums. At position 0 all kinds but 14 share
  // a value, as they show the image being left unchanged. Kind 14 starts at full white, so its
  // first value equals the middle one of kind 12. A change to one kind should alter only its own
  // lines.
  EXPECT_EQ(got,
            "16/1: 5367F961 8909173E 8FA5AC8E 4D881BC4 AD578498\n"
            "16/12: 5367F961 46CCB5CE 99C9807C D166E065 78C152D8\n"
            "16/13: 5367F961 2B2B0A34 CAFEC33F BE7514A4 78C152D8\n"
            "16/14: 99C9807C A24E2446 D166E065 22000525 78C152D8\n"
            "16/19: 5367F961 970978EA 2140F126 52C5AFBD 78C152D8\n"
            "16/20: 5367F961 9810AD48 5EFDAD16 F141FE41 78C152D8\n"
            "16/21: 5367F961 4D4FAFBD F2EAB800 92438F63 78C152D8\n"
            "16/25: 5367F961 9B238F13 99C9807C 90BC6827 20C39B55\n"
            "16/26: 5367F961 9B238F13 CAFEC33F 90BC6827 20C39B55\n"
            "32/1: ECC5DDC6 4A21E61E B71825E5 DFC82371 437D3A4D\n"
            "32/12: ECC5DDC6 C135CA71 00AC635D 7AA49EDB 8DC9D57A\n"
            "32/13: ECC5DDC6 287A15B9 8A258AEC D5A86EEA 437D3A4D\n"
            "32/14: 00AC635D 34A35543 7AA49EDB EAA64914 8DC9D57A\n"
            "32/19: ECC5DDC6 9FABE2C0 2BC5C42E 4506515B EE4458A0\n"
            "32/20: ECC5DDC6 40B0E97A 2D843FD8 F0F5E256 EE4458A0\n"
            "32/21: ECC5DDC6 5A75F031 05F9420A ECB7E7F2 EE4458A0\n"
            "32/25: ECC5DDC6 7975AB0C 00AC635D 451165E1 91ECA63C\n"
            "32/26: ECC5DDC6 7975AB0C 8A258AEC 451165E1 91ECA63C\n");
}

}  // namespace
