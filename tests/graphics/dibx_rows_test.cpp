// The row routines on their own: every coding against the portable one over long random rows, for
// every operation, format and rule, at addresses of any byte alignment (the contract allows
// unaligned rows, which no surface hands over).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/dibx_rows.h"

namespace {

using orvi::TRowJob;

constexpr orvi::TRowOp kOps[] = {
    orvi::roFill,        orvi::roCopy,       orvi::roCopyKeyed,   orvi::roBlend,
    orvi::roAdd,         orvi::roMaskedCopy, orvi::roMaskedBlend, orvi::roMaskedAdd,
    orvi::roColorMasked, orvi::roFillBlend,  orvi::roFillAdd,     orvi::roFillSub,
};

constexpr orvi::TRowFormat kFormats[] = {orvi::rf555, orvi::rf565, orvi::rf8888};

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) {
    // Few distinct values at times, so that equal pixels, keys and coverages 0 and 255 occur.
    const std::uint32_t r = rng();
    b = static_cast<std::uint8_t>(r % 5 == 0 ? (r >> 8) % 2 * 255 : r >> 8);
  }
  return v;
}

TEST(BlitRowRoutines, EveryCodingMatchesThePortableOne) {
  const std::vector<std::pair<orvi::TRowRoutine, std::string>> codings = [] {
    std::vector<std::pair<orvi::TRowRoutine, std::string>> c{{orvi::SSE2Row, "sse2"}};
    if (orvi::RowCodeAvailable(orvi::rcAVX2)) c.emplace_back(orvi::AVX2Row, "avx2");
    return c;
  }();
  std::mt19937 rng(16);
  for (const orvi::TRowOp op : kOps) {
    for (const orvi::TRowFormat format : kFormats) {
      const std::size_t size = format == orvi::rf8888 ? 4 : 2;
      for (int iteration = 0; iteration < 40; ++iteration) {
        TRowJob job;
        job.Op = op;
        job.Format = format;
        job.Fast = rng() % 2 == 0;
        job.Fourth = job.Fast && format == orvi::rf8888 && rng() % 4 != 0;
        job.Keyed = rng() % 2 == 0;
        job.Weight = rng() % 3 == 0 ? 255 * (rng() % 2) : rng() % 256;
        job.MirrorH = rng() % 2 == 0;
        const int n = 1 + static_cast<int>(rng() % 150);
        const std::size_t skew = rng() % 4;
        const std::vector<std::uint8_t> dest = RandomBytes(rng, skew + n * size);
        std::vector<std::uint8_t> source = RandomBytes(rng, skew + n * size);
        const std::vector<std::uint8_t> mask = RandomBytes(rng, skew + n);
        // The key and the fill pixel are pixels of the rows, so that they match somewhere.
        std::uint32_t key = 0, pixel = 0;
        std::memcpy(&key, source.data() + skew + size * (rng() % n), size);
        std::memcpy(&pixel, dest.data() + skew + size * (rng() % n), size);
        job.Key = key;
        job.Pixel = pixel;
        // A mirrored row is read from its last pixel and coverage byte leftwards.
        const std::size_t last = job.MirrorH ? n - 1 : 0;
        const std::uint8_t* from = source.data() + skew + size * last;
        const std::uint8_t* coverage = mask.data() + skew + last;
        std::vector<std::uint8_t> expected = dest;
        orvi::PortableRow(job, expected.data() + skew, from, coverage, n);
        for (const auto& [row, name] : codings) {
          std::vector<std::uint8_t> actual = dest;
          row(job, actual.data() + skew, from, coverage, n);
          ASSERT_EQ(actual, expected)
              << name << " op " << op << " format " << format << " count " << n << " skew " << skew
              << " fast " << job.Fast << " fourth " << job.Fourth << " weight " << job.Weight
              << " mirrored " << job.MirrorH;
        }
      }
    }
  }
}

// The gather of the rotating draws: every coding against the portable one, over random source
// images (pitch positive or negative, as bottom-up images have it), positions, steps of any
// sign, mirrored and flipped reads, keys and masks. Each job stays inside the image, as the
// contract asks; a few take positions past 32-bit lanes, which the wide codings hand back.
TEST(RotZoomGather, EveryCodingMatchesThePortableOne) {
  const std::vector<std::pair<orvi::TGatherRoutine, std::string>> codings = [] {
    std::vector<std::pair<orvi::TGatherRoutine, std::string>> c{{orvi::SSE2Gather, "sse2"}};
    if (orvi::RowCodeAvailable(orvi::rcAVX2)) c.emplace_back(orvi::AVX2Gather, "avx2");
    return c;
  }();
  std::mt19937 rng(42);
  for (int iteration = 0; iteration < 3000; ++iteration) {
    const orvi::TRowFormat format = kFormats[rng() % 3];
    const std::int64_t size = format == orvi::rf8888 ? 4 : 2;
    const bool far = rng() % 20 == 0;
    const std::int64_t w = far ? 40000 : 1 + rng() % 60, h = far ? 1 + rng() % 3 : 1 + rng() % 30;
    const std::int64_t pitch = (w * size + 3) / 4 * 4, maskPitch = (w + 3) / 4 * 4;
    const std::vector<std::uint8_t> image = RandomBytes(rng, static_cast<std::size_t>(pitch * h));
    const std::vector<std::uint8_t> mask =
        RandomBytes(rng, static_cast<std::size_t>(maskPitch * h));
    const bool bottomUp = rng() % 2 == 0;
    orvi::TGatherJob g;
    g.Format = format;
    g.SourcePitch = bottomUp ? -pitch : pitch;
    g.Source = image.data() + (bottomUp ? pitch * (h - 1) : 0);
    const bool masked = rng() % 2 == 0;
    g.MaskPitch = bottomUp ? -maskPitch : maskPitch;
    g.Mask = masked ? mask.data() + (bottomUp ? maskPitch * (h - 1) : 0) : nullptr;
    g.MirrorH = rng() % 2 == 0;
    g.FlipV = rng() % 2 == 0;
    g.ColumnBase = g.MirrorH ? w - 1 : 0;
    g.RowBase = g.FlipV ? h - 1 : 0;
    // A row of n samples from a start inside the image to an end inside it.
    const int n = 1 + static_cast<int>(rng() % 90);
    const std::int64_t spanU = w * 65536, spanV = h * 65536;
    const std::int64_t u0 = static_cast<std::int64_t>(rng()) % spanU;
    const std::int64_t u1 = static_cast<std::int64_t>(rng()) % spanU;
    const std::int64_t v0 = static_cast<std::int64_t>(rng()) % spanV;
    const std::int64_t v1 = static_cast<std::int64_t>(rng()) % spanV;
    g.U = u0;
    g.V = v0;
    g.DuDx = n > 1 ? (u1 - u0) / (n - 1) : 0;
    g.DvDx = n > 1 ? (v1 - v0) / (n - 1) : 0;
    g.Keyed = rng() % 2 == 0;
    std::uint32_t key = 0;
    std::memcpy(&key, image.data() + size * (rng() % w), static_cast<std::size_t>(size));
    g.Key = key;
    std::vector<std::uint8_t> expectedPixels(static_cast<std::size_t>(n * size)),
        expectedCoverage(n);
    orvi::PortableGather(g, expectedPixels.data(), expectedCoverage.data(), n);
    for (const auto& [gather, name] : codings) {
      std::vector<std::uint8_t> pixels(expectedPixels.size()), coverage(expectedCoverage.size());
      gather(g, pixels.data(), coverage.data(), n);
      ASSERT_EQ(pixels, expectedPixels) << name << " iteration " << iteration;
      ASSERT_EQ(coverage, expectedCoverage) << name << " iteration " << iteration;
    }
  }
}

}  // namespace
