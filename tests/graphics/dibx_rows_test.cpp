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

}  // namespace
