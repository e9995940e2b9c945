// The mask transitions' composition of two images into a target whose rows lie between guard
// bytes, at every depth, in every row coding, with and without the fast routines: random images
// and masks (hard ones of 0 and 255 only among them), masks shorter than the target (row y takes
// mask row y mod the mask's height), against the composition written out per pixel. No byte
// outside the target's pixels changes, and neither image does.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "draw_cases.h"
#include "graphics/wipe_mask.h"
#include "row_code_scope.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TRowCode;
using orvi::test::TGuardedDIBX;
using orvi::test::TMMXScope;
using orvi::test::TRowCodeScope;

// A mask transition whose mask is random bytes of `rows` rows.
class TRandomMaskWipe : public orvi::TWipeMask {
 public:
  TRandomMaskWipe(TCustomDIBX* target, TCustomDIBX* from, TCustomDIBX* to, std::mt19937& rng,
                  std::int32_t rows)
      : TWipeMask(target, from, to), m_rng(rng), m_rows(rows) {}
  bool MakeMask() override {
    for (int y = 0; y < Mask.GetHeight(); ++y) {
      for (int x = 0; x < Mask.GetWidth(); ++x) {
        const std::uint32_t r = m_rng();
        const std::uint32_t m = HardMask || r % 3 == 0 ? (r & 8 ? 255 : 0) : (r >> 8) & 0xFF;
        Mask.SetPixel(x, y, m);
      }
    }
    return true;
  }
  std::int32_t MaskHeight() const override { return m_rows; }

 private:
  std::mt19937& m_rng;
  std::int32_t m_rows;
};

// The composed pixel from the image shown (t), the image left (f) and the mask value m: m = 0
// gives f and m = 255 gives t; between them each channel (t * m + f * (255 - m)) >> 8 in place.
// The direct composition (fast routines, 16- and 32-bit storage) blends the fourth byte of a
// 32-bit pixel as well; the masked draw it otherwise goes through writes it 0.
std::uint32_t Composed(std::uint32_t t, std::uint32_t f, std::uint32_t m, int bitCount,
                       bool direct) {
  if (m == 0) return f;
  if (m == 255) return t;
  // A palette index lies wholly in the low byte, the one channel it has: indexes blend as that
  // channel does.
  std::uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  if (bitCount == 16) masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
  if (bitCount == 15) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  const int channels = bitCount == 32 && direct ? 4 : 3;
  std::uint32_t v = 0;
  for (int c = 0; c < channels; ++c) {
    const std::uint64_t M = masks[c];
    v |= static_cast<std::uint32_t>((((t & M) * m + (f & M) * (255 - m)) >> 8) & M);
  }
  return v;
}

class BlitComposition : public orvi::test::TRowCodeTest {};

TEST_P(BlitComposition, ComposesInsideTheTargetsRowsByTheFormula) {
  std::mt19937 rng(8086);
  for (const bool fast : {false, true}) {
    TMMXScope mmx(fast);
    for (const int bitCount : orvi::test::kDrawDepths) {
      for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 6);
        const int rows = 1 + static_cast<int>(rng() % h);
        TGuardedDIBX target, from, to;
        for (TGuardedDIBX* s : {&target, &from, &to}) {
          s->SetSize(w, h, bitCount);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s->SetPixel(x, y, rng());
        }
        TRandomMaskWipe wipe(&target, &from, &to, rng, rows);
        wipe.HardMask = rng() % 4 == 0;
        wipe.Duration = 1000;
        wipe.Prepare();
        wipe.Position = 500;
        const std::string fromBytes = from.Storage(), toBytes = to.Storage();
        wipe.Step();
        SCOPED_TRACE(testing::Message() << bitCount << " bits, " << w << " x " << h << ", " << rows
                                        << " mask rows, hard " << wipe.HardMask << ", fast " << fast
                                        << ", trial " << trial);
        ASSERT_EQ(wipe.Mask.GetHeight(), rows);
        ASSERT_EQ(target.FirstBrokenGuard(), -1);
        ASSERT_EQ(from.Storage(), fromBytes);
        ASSERT_EQ(to.Storage(), toBytes);
        const bool direct = fast && bitCount != 8 && bitCount != 24;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const std::uint32_t m = wipe.Mask.GetPixel(x, y % rows);
            ASSERT_EQ(target.GetPixel(x, y),
                      Composed(to.GetPixel(x, y), from.GetPixel(x, y), m, bitCount, direct))
                << "at (" << x << ", " << y << "), m " << m;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlitCompositionCodes, BlitComposition,
                         testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
