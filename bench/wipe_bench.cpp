// Times the composition of the mask transitions alone (one TWipeMask.Step whose mask is already
// drawn) on full screens, in each coding of the row routines the run times (the composition
// follows it), beside memcpy of the target's bytes and pixman's OVER of an opaque picture through
// an a8 mask, which computes the same blend.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/wipe_mask.h"
#include "screen_bench.h"

namespace {

using orvi::bench::Finish;

using namespace orvi;

// Mask patterns: every pixel blended (the cross-fading edge of a soft pattern everywhere), the
// hard slats of a blind, where most pixels are plain 0 or 255, and all 0, the floor that only
// moves memory.
enum TPattern { kBlend, kSlats, kZero };

// A mask kind whose mask is drawn once; every Step then composes.
class TBenchWipe : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  bool MakeMask() override { return true; }
};

std::uint8_t MaskValue(TPattern pattern, int x, int y) {
  switch (pattern) {
    case kBlend:
      return static_cast<std::uint8_t>(64 + (x * 7 + y) % 128);
    case kSlats: {
      const int k = (x + y) % 40;
      return k < 18 ? 0 : k < 20 ? 128 : 255;
    }
    case kZero:
      break;
  }
  return 0;
}

void FillMask(std::uint8_t* row, int w, TPattern pattern, int y) {
  for (int x = 0; x < w; ++x) row[x] = MaskValue(pattern, x, y);
}

// width, height, bit count, pattern
void Screens(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int pattern : {kBlend, kSlats, kZero}) {
      b->Args({800, 600, bits, pattern});
      b->Args({1280, 720, bits, pattern});
    }
  }
}

struct TScreen {
  int w, h, bits;
  TPattern pattern;
  TDIBX target, from, to;
  TBenchWipe wipe{&target, &from, &to};

  explicit TScreen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))),
        pattern(static_cast<TPattern>(state.range(3))) {
    for (TDIBX* s : {&target, &from, &to}) s->SetSize(w, h, bits);
    from.Fill(bits == 32 ? 0x00336699u : 0x3333u);
    to.Fill(bits == 32 ? 0x00CC9966u : 0xCCCCu);
    wipe.Duration = 2;
    wipe.Position = 1;
    wipe.Prepare();
    for (int y = 0; y < h; ++y) FillMask(wipe.Mask.Lock(0, y), w, pattern, y);
  }
  std::int64_t Bytes() const { return std::int64_t{w} * h * (bits / 8); }
};

void BM_Memcpy(benchmark::State& state) {
  orvi::bench::MemcpyScreen<TScreen>(state);
}

void BM_WipeMaskStep(benchmark::State& state) {
  TScreen s(state);
  for (auto _ : state) {
    s.wipe.Step();
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

void BM_PixmanOverOpaqueA8(benchmark::State& state) {
  TScreen s(state);
  const bool wide = s.bits == 32;
  const int stride = s.w * (wide ? 4 : 2);
  const int maskStride = (s.w + 3) / 4 * 4;
  std::vector<std::uint32_t> dstBits(static_cast<std::size_t>(stride / 4 + 1) * s.h),
      srcBits(dstBits.size(), wide ? 0x00CC9966u : 0xCCCCCCCCu);
  std::vector<std::uint32_t> maskBits(static_cast<std::size_t>(maskStride / 4) * s.h);
  auto* maskBytes = reinterpret_cast<std::uint8_t*>(maskBits.data());
  for (int y = 0; y < s.h; ++y) FillMask(maskBytes + y * maskStride, s.w, s.pattern, y);
  const pixman_format_code_t dstFormat = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
  const pixman_format_code_t srcFormat = wide ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
  pixman_image_t* dst = pixman_image_create_bits(dstFormat, s.w, s.h, dstBits.data(), stride);
  pixman_image_t* src = pixman_image_create_bits(srcFormat, s.w, s.h, srcBits.data(), stride);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, s.w, s.h, maskBits.data(), maskStride);
  // pixman sets itself up on its first composite; that is no part of any figure.
  pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
  for (auto _ : state) {
    // The from image first, as the composition starts from it, then the to image over it.
    std::memset(dstBits.data(), 0x33, static_cast<std::size_t>(stride) * s.h);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
    benchmark::ClobberMemory();
  }
  for (auto* image : {dst, src, mask}) pixman_image_unref(image);
  Finish(state, s.Bytes());
}

void RegisterAll() {
  bench::RegisterPlain("BM_Memcpy", BM_Memcpy, Screens);
  bench::RegisterCoded("BM_WipeMaskStep", BM_WipeMaskStep, Screens);
  bench::RegisterPlain("BM_PixmanOverOpaqueA8", BM_PixmanOverOpaqueA8, Screens);
}

// At 16 bits pixman takes its general path for an r5g6b5 picture OVER through an a8 mask.
constexpr bench::TRatioLine kTable[] = {
    {"BM_WipeMaskStep", "BM_PixmanOverOpaqueA8", nullptr, true},
};

}  // namespace

int main(int argc, char** argv) {
  return orvi::bench::Main(argc, argv, RegisterAll, kTable);
}
