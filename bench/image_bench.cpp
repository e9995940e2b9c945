// Times the image surface's Resize of a 1280 x 720 24-bit photograph-like picture by one half and
// by 1.5, in each coding of the row routines the run times, beside memcpy of the picture and two
// resamplers Debian packages: stb_image_resize (its box filter for the shrink, its triangle for
// the enlarge) and pixman's separable-convolution scaling (box for the shrink, linear for the
// enlarge); the plain path (nearest pixels) beside pixman's nearest scaling. Every figure counts
// the source picture's bytes, the same for the routine and its peers, so the ratio table's
// multiples are multiples of time.
//
// Arguments: width, height, bit count, the new size in hundredths of the old.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stb/stb_image_resize.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/dibsfc.h"
#include "screen_bench.h"

namespace {

using orvi::bench::Finish;

void Resizes(benchmark::internal::Benchmark* b) {
  for (int zoom : {50, 150}) b->Args({1280, 720, 24, zoom})->Unit(benchmark::kMillisecond);
}

struct TSizes {
  int w, h, newW, newH;
  explicit TSizes(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        newW(static_cast<int>(state.range(0) * state.range(3) / 100)),
        newH(static_cast<int>(state.range(1) * state.range(3) / 100)) {}
  std::int64_t Bytes() const { return std::int64_t{w} * h * 3; }
};

// A photograph's content for a resampler: smooth shading, edges at many angles and fine grain, so
// that neither a flat run nor a repeated row lets any routine skip work. Rows of w * 3 bytes,
// blue first, top-down.
std::vector<std::uint8_t> Photograph(int w, int h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t x = 2463534242u;
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const int grain = static_cast<int>(x & 15) - 8;
      const int stripe = ((i * 3 + y * 5) / 37 + (i * i + y * y) / 9000) % 2 * 60;
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + i) * 3];
      for (int c = 0; c < 3; ++c) {
        const int v = (i * (c + 1) * 255 / w + y * (3 - c) * 255 / h) / 4 + stripe + grain;
        p[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return pixels;
}

const std::vector<std::uint8_t>& Source(int w, int h) {
  static const std::vector<std::uint8_t> pixels = Photograph(w, h);
  return pixels;
}

void BM_Memcpy(benchmark::State& state) {
  const TSizes s(state);
  const std::vector<std::uint8_t>& source = Source(s.w, s.h);
  std::vector<std::uint8_t> out(source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

// Resize of a fresh copy of the picture every iteration (the copy is not timed).
void ResizeSurface(benchmark::State& state, orvi::TResizeFilter filter) {
  const TSizes s(state);
  const std::vector<std::uint8_t>& source = Source(s.w, s.h);
  orvi::TDIBSurface original;
  original.SetSize(s.w, s.h, 24);
  for (int y = 0; y < s.h; ++y) {
    std::memcpy(original.GetScanLine(y), &source[static_cast<std::size_t>(y) * s.w * 3],
                static_cast<std::size_t>(s.w) * 3);
  }
  orvi::TDIBSurface surface;
  for (auto _ : state) {
    state.PauseTiming();
    surface.Assign(original);
    state.ResumeTiming();
    surface.Resize(s.newW, s.newH, filter, -1);
    benchmark::DoNotOptimize(surface.GetBits());
    benchmark::ClobberMemory();
  }
  if (surface.GetWidth() != s.newW || surface.GetHeight() != s.newH) {
    state.SkipWithError("Resize gave another size");
  }
  Finish(state, s.Bytes());
}

void BM_ResizeSmooth(benchmark::State& state) {
  ResizeSurface(state, orvi::rfSmooth);
}

void BM_ResizeNearest(benchmark::State& state) {
  ResizeSurface(state, orvi::rfNearest);
}

void BM_StbResize(benchmark::State& state) {
  const TSizes s(state);
  const std::vector<std::uint8_t>& source = Source(s.w, s.h);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.newW) * s.newH * 3);
  const stbir_filter filter = s.newW < s.w ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  for (auto _ : state) {
    if (stbir_resize_uint8_generic(source.data(), s.w, s.h, s.w * 3, out.data(), s.newW, s.newH,
                                   s.newW * 3, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                   filter, STBIR_COLORSPACE_LINEAR, nullptr) == 0) {
      state.SkipWithError("stb_image_resize failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

enum TPixmanScale { psNearest, psConvolution };

// pixman scaling the 24-bit picture into a 24-bit destination of the new size.
void PixmanScale(benchmark::State& state, TPixmanScale kind) {
  const TSizes s(state);
  std::vector<std::uint8_t> source = Source(s.w, s.h);
  const int outStride = (s.newW * 3 + 3) / 4 * 4;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outStride / 4) * s.newH);
  pixman_image_t* src = pixman_image_create_bits(
      PIXMAN_r8g8b8, s.w, s.h, reinterpret_cast<std::uint32_t*>(source.data()), s.w * 3);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_r8g8b8, s.newW, s.newH, out.data(), outStride);
  const double scale = static_cast<double>(s.w) / s.newW;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale),
                              pixman_double_to_fixed(scale));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  if (kind == psNearest) {
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  } else {
    const bool shrink = s.newW < s.w;
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale),
        shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR,
        shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4,
        4);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    std::free(params);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, s.newW, s.newH);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Finish(state, s.Bytes());
}

void RegisterAll() {
  using orvi::bench::RegisterCoded;
  using orvi::bench::RegisterPlain;
  RegisterPlain("BM_Memcpy", BM_Memcpy, Resizes);
  RegisterCoded("BM_ResizeSmooth", BM_ResizeSmooth, Resizes);
  RegisterCoded("BM_ResizeNearest", BM_ResizeNearest, Resizes);
  RegisterPlain("BM_StbResize", BM_StbResize, Resizes);
  RegisterPlain(
      "BM_PixmanConvolution", [](benchmark::State& state) { PixmanScale(state, psConvolution); },
      Resizes);
  RegisterPlain(
      "BM_PixmanNearest", [](benchmark::State& state) { PixmanScale(state, psNearest); }, Resizes);
}

constexpr orvi::bench::TRatioLine kTable[] = {
    {"BM_ResizeSmooth", "BM_StbResize"},
    {"BM_ResizeSmooth", "BM_PixmanConvolution"},
    {"BM_ResizeNearest", "BM_PixmanNearest"},
};

}  // namespace

int main(int argc, char** argv) {
  return orvi::bench::Main(argc, argv, RegisterAll, kTable);
}
