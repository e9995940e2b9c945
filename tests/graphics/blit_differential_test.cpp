// Every draw and fill of the memory surface against the base routines, in every row coding: random
// scenes of every depth (8, 15, 16, 24, 32) with sources of other depths, masks smaller than the
// source or not 8-bit, and sequences of draws at coordinates anywhere in int32, with source
// rectangles that are huge, empty, inverted or leave the source, clips added, reset or stored
// past the surface, mirrored and flipped reads, draws of a surface onto itself, and alphas and
// levels at and beyond their ends, with MMXAvailable set and cleared. Every row of every target
// lies between guard bytes, which no draw may touch.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "draw_cases.h"

namespace {

using orvi::test::TDrawCase;
using orvi::test::TDrawScene;

class TRandomPick : public orvi::test::TPick {
 public:
  explicit TRandomPick(std::uint32_t seed) : m_rng(seed) {}
  std::uint32_t Bits(std::int32_t bytes) override {
    const std::uint32_t v = m_rng();
    return bytes >= 4 ? v : v & ((1u << (8 * bytes)) - 1);
  }

 private:
  std::mt19937 m_rng;
};

constexpr int kScenes = 700;
constexpr int kDrawsPerScene = 6;
constexpr int kMaxSize = 40;

class BlitDifferential : public testing::TestWithParam<std::uint32_t> {};

// The seed, the scene and the draw of a failure are printed; the same seed repeats them.
TEST_P(BlitDifferential, RandomDrawsMatchTheBaseRoutinesInEveryRowCoding) {
  TRandomPick pick(GetParam());
  TDrawScene scene;
  for (int i = 0; i < kScenes; ++i) {
    orvi::test::PickScene(pick, scene, kMaxSize);
    for (int j = 0; j < kDrawsPerScene; ++j) {
      const TDrawCase c = orvi::test::PickCase(pick, scene);
      const std::string failure = orvi::test::DrawAgrees(c, scene);
      ASSERT_TRUE(failure.empty())
          << "seed " << GetParam() << " scene " << i << " draw " << j << ": " << failure;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlitSeeds, BlitDifferential,
                         testing::Values(20260101u, 4242u, 987654321u, 31337u));

}  // namespace
