// Reads arbitrary bytes as a scene and a sequence of draws on it, and holds the memory surface's
// draws and fills, in every row coding the processor runs, to the per-pixel base routines: any
// byte of a result that differs from the reference, any guard byte around a target row that
// changes, or a source or mask that changes, stops the run.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h), one
// to four at a time: the scene (depth, sizes up to 64 x 64, a seed and shared values for the
// pixels, source and mask depths), then per draw its operation, coordinates anywhere in int32,
// rectangles, flags, weight, fill pixel, frame width, key, MMXAvailable and a change of the clip.
// Once the bytes run out every choice is 0, and the run ends after the draw that used them up.
//
// The seeds in corpus/draw/ are bytes from Python's random module (seed-N: random.seed(N), then
// 300 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw_fuzz_cases.h"

namespace {

constexpr int kMaxDraws = 12;
constexpr std::int32_t kMaxSize = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::test::TBytePick pick(data, size);
  orvi::test::TDrawScene scene;
  orvi::test::PickScene(pick, scene, kMaxSize);
  for (int i = 0; i < kMaxDraws && pick.Left(); ++i) {
    const orvi::test::TDrawCase c = orvi::test::PickCase(pick, scene);
    const std::string failure = orvi::test::DrawAgrees(c, scene);
    if (!failure.empty()) {
      std::fprintf(stderr, "draw %d: %s\n", i, failure.c_str());
      std::abort();
    }
  }
  return 0;
}
