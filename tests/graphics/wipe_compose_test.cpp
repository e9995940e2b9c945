// The SSE2 and AVX2 row compositions against the scalar reference: random masks (with runs of 0
// and 255 among them), every width from 1 to 67, destination and source rows at every byte
// offset 0 to 7, both 16-bit formats, the hard mask, a destination that is one of the sources,
// and channel masks the SIMD forms leave to the reference. The form is switched with the row
// routines' coding, which the compositions follow.

#include "graphics/wipe_compose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/dibx_rows.h"
#include "row_code_scope.h"

namespace {

using namespace orvi;
using test::TRowCodeScope;

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Mask values of every kind the compositions tell apart: 0, 255 and blends, alone and in runs
// long enough for whole SIMD blocks of one value.
std::vector<std::uint8_t> RandomMask(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  std::size_t i = 0;
  while (i < n) {
    const std::uint32_t r = rng();
    const std::size_t run = r % 4 == 0 ? 1 + (r >> 4) % 24 : 1;
    const std::uint32_t pick = (r >> 12) % 5;
    for (std::size_t k = 0; k < run && i < n; ++k, ++i) {
      out[i] = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<std::uint8_t>(rng());
    }
  }
  return out;
}

enum class TForm { k32, k32Hard, k565, k555, kOddMasks };

void ComposeForm(TForm form, std::uint8_t* d, const std::uint8_t* t, const std::uint8_t* f,
                 const std::uint8_t* m, int n) {
  switch (form) {
    case TForm::k32:
    case TForm::k32Hard:
      ComposeRow32(d, t, f, m, n, form == TForm::k32Hard);
      break;
    case TForm::k565:
      ComposeRow16(d, t, f, m, n, {0xF800, 0x07E0, 0x001F});
      break;
    case TForm::k555:
      ComposeRow16(d, t, f, m, n, {0x7C00, 0x03E0, 0x001F});
      break;
    case TForm::kOddMasks:  // not runs of at most 8 bits: the reference's alone
      ComposeRow16(d, t, f, m, n, {0xFE00, 0x0150, 0x000F});
      break;
  }
}

class WipeCompose : public testing::TestWithParam<TRowCode> {};

TEST_P(WipeCompose, EqualsTheScalarReference) {
  const TRowCodeScope scope(GetParam());
  if (!scope.Active()) GTEST_SKIP() << "not run by this processor";
  std::mt19937 rng(0x5EED);
  const TForm forms[] = {TForm::k32, TForm::k32Hard, TForm::k565, TForm::k555, TForm::kOddMasks};
  for (const TForm form : forms) {
    const int bytes = (form == TForm::k32 || form == TForm::k32Hard) ? 4 : 2;
    for (int width = 1; width <= 67; ++width) {
      for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", width " << width
                                        << ", offset " << offset);
        const std::size_t size = static_cast<std::size_t>(width * bytes + 16);
        const auto to = RandomBytes(rng, size), from = RandomBytes(rng, size);
        const auto mask = RandomMask(rng, static_cast<std::size_t>(width) + 8);
        const int sourceOffset = static_cast<int>(rng() % 8),
                  maskOffset = static_cast<int>(rng() % 8);
        // Guard bytes around the row show any write past it.
        std::vector<std::uint8_t> expected = RandomBytes(rng, size), actual = expected;
        {
          const TRowCodeScope reference(rcPortable);
          ComposeForm(form, expected.data() + offset, to.data() + sourceOffset,
                      from.data() + sourceOffset, mask.data() + maskOffset, width);
        }
        ComposeForm(form, actual.data() + offset, to.data() + sourceOffset,
                    from.data() + sourceOffset, mask.data() + maskOffset, width);
        ASSERT_EQ(actual, expected);
      }
    }
  }
}

TEST_P(WipeCompose, DestinationMayBeEitherSource) {
  const TRowCodeScope scope(GetParam());
  if (!scope.Active()) GTEST_SKIP() << "not run by this processor";
  std::mt19937 rng(7);
  const int width = 61;
  for (const TForm form : {TForm::k32, TForm::k565}) {
    const std::size_t size = static_cast<std::size_t>(width * (form == TForm::k32 ? 4 : 2));
    const auto to = RandomBytes(rng, size), from = RandomBytes(rng, size);
    const auto mask = RandomMask(rng, width);
    std::vector<std::uint8_t> expected(size);
    {
      const TRowCodeScope reference(rcPortable);
      ComposeForm(form, expected.data(), to.data(), from.data(), mask.data(), width);
    }
    auto intoFrom = from, intoTo = to;
    ComposeForm(form, intoFrom.data(), to.data(), intoFrom.data(), mask.data(), width);
    ComposeForm(form, intoTo.data(), intoTo.data(), from.data(), mask.data(), width);
    EXPECT_EQ(intoFrom, expected);
    EXPECT_EQ(intoTo, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, WipeCompose, testing::Values(rcSSE2, rcAVX2),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return info.param == rcSSE2 ? "SSE2" : "AVX2";
                         });

// The compositions have no switch of their own: forcing the row routines' coding forces theirs,
// and a coding the processor lacks is refused, leaving the one in use.
TEST(WipeComposeLevel, ForcingStopsAtWhatTheProcessorRuns) {
  const TRowCodeScope scope(GetRowCode());
  EXPECT_TRUE(SetRowCode(rcPortable));
  EXPECT_EQ(GetRowCode(), rcPortable);
  EXPECT_EQ(SetRowCode(rcAVX2), RowCodeAvailable(rcAVX2));
  EXPECT_EQ(GetRowCode(), RowCodeAvailable(rcAVX2) ? rcAVX2 : rcPortable);
}

}  // namespace
