// Times the rotating draws, the stretches, the tile fills and the fire's indexed adds on a 1280 x
// 720 screen at 32 bits and 5-6-5, in each coding of the row routines, beside memcpy of the screen
// and pixman's transforms of the same picture over the same rectangle: nearest sampling for the
// nearest-sample draws and the stretches (SRC, OVER through a solid mask for a translucent stretch,
// OVER through an a8 mask for the masked draws, ADD through a solid mask for the additive stretch),
// bilinear for the smoothed one. Every figure counts the bytes of the destination rectangle the
// draw can touch, the same for the draw and its peer.
//
// Arguments: width, height, bit count, zoom in hundredths, alpha (or level).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "screen_bench.h"

namespace {

using orvi::bench::Finish;

using orvi::TDIBX;
using orvi::TRect;

constexpr double kAngle = 0.5;
constexpr int kSmoothSize = 512;

void Draws(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int zoom : {50, 100, 200}) {
      for (int alpha : {255, 128, 300}) b->Args({1280, 720, bits, zoom, alpha});
    }
  }
}

void MaskedDraws(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int zoom : {50, 100, 200}) b->Args({1280, 720, bits, zoom, 255});
  }
}

void SmoothDraws(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) b->Args({1280, 720, bits, 100, 255});
}

// The picture turned about its centre, which lands on the screen's centre.
struct TScene {
  int w, h, bits;
  double zoom;
  int alpha;
  int pictureW, pictureH;
  TRect bounds;

  TScene(const benchmark::State& state, int pictureW_, int pictureH_)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))),
        zoom(state.range(3) / 100.0),
        alpha(static_cast<int>(state.range(4))),
        pictureW(pictureW_),
        pictureH(pictureH_) {
    bounds =
        orvi::IntersectRects(orvi::GetRotatedBounds(w / 2, h / 2, pictureW / 2, pictureH / 2,
                                                    kAngle, TRect{0, 0, pictureW, pictureH}, zoom,
                                                    zoom, pictureW, pictureH, false, false),
                             TRect{0, 0, w, h});
  }
  std::int64_t Bytes() const {
    return std::int64_t{bounds.Right - bounds.Left} * (bounds.Bottom - bounds.Top) * (bits / 8);
  }
};

struct TMemcpyScreen {
  std::int64_t bytes;
  explicit TMemcpyScreen(const benchmark::State& state)
      : bytes(state.range(0) * state.range(1) * (state.range(2) / 8)) {}
  std::int64_t Bytes() const { return bytes; }
};

void BM_Memcpy(benchmark::State& state) {
  orvi::bench::MemcpyScreen<TMemcpyScreen>(state);
}

// Surfaces: a picture of stripes and noise, a mask of varied coverage, the screen.
struct TSurfaces {
  TDIBX dst, src, mask;
  TSurfaces(const TScene& s) {
    dst.SetSize(s.w, s.h, s.bits);
    src.SetSize(s.pictureW, s.pictureH, s.bits);
    mask.SetSize(s.pictureW, s.pictureH, 8);
    dst.Fill(s.bits == 32 ? 0x00808080u : 0x7BEFu);
    std::uint32_t r = 12345;
    for (int y = 0; y < s.pictureH; ++y) {
      for (int x = 0; x < s.pictureW; ++x) {
        r = r * 1664525u + 1013904223u;
        src.SetPixel(x, y, s.bits == 32 ? (r >> 8) : (r >> 16));
        mask.SetPixel(x, y, (x + y) % 3 == 0 ? 255 : (r >> 24));
      }
    }
  }
};

void BM_RotZoomDraw(benchmark::State& state) {
  const TScene s(state, 1280, 720);
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.RotZoomDraw(s.w / 2, s.h / 2, s.zoom, s.zoom, f.src, f.src.GetBoundsRect(),
                      s.pictureW / 2, s.pictureH / 2, kAngle, false, false, false, s.alpha);
  }
  Finish(state, s.Bytes());
}

void BM_RotZoomDrawMasked(benchmark::State& state) {
  const TScene s(state, 1280, 720);
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.RotZoomDrawMasked(s.w / 2, s.h / 2, s.zoom, s.zoom, f.src, f.src.GetBoundsRect(),
                            s.pictureW / 2, s.pictureH / 2, kAngle, false, false, f.mask, s.alpha);
  }
  Finish(state, s.Bytes());
}

void BM_RotZoomDrawSmooth(benchmark::State& state) {
  const TScene s(state, kSmoothSize, kSmoothSize);
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.RotZoomDrawSmooth(s.w / 2, s.h / 2, s.zoom, s.zoom, f.src, f.src.GetBoundsRect(),
                            s.pictureW / 2, s.pictureH / 2, kAngle, false, false, nullptr, s.alpha);
  }
  Finish(state, s.Bytes());
}

// pixman: the same picture, the destination-to-picture transform of the draws, composited over
// the draws' rectangle.
struct TPixmanScene {
  std::vector<std::uint32_t> dstBits, srcBits;
  std::vector<std::uint8_t> maskBits;
  pixman_image_t *dst = nullptr, *src = nullptr, *a8 = nullptr;

  TPixmanScene(const TScene& s, pixman_filter_t filter) {
    const bool wide = s.bits == 32;
    const pixman_format_code_t format = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
    const auto stride = [&](int width) { return wide ? width * 4 : ((width * 2 + 3) & ~3); };
    dstBits.assign(static_cast<std::size_t>(stride(s.w) / 4) * s.h, 0x80808080u);
    srcBits.resize(static_cast<std::size_t>(stride(s.pictureW) / 4) * s.pictureH);
    std::uint32_t r = 12345;
    for (auto& v : srcBits) {
      r = r * 1664525u + 1013904223u;
      v = r | 0xFF000000u;
    }
    const int maskStride = (s.pictureW + 3) & ~3;
    maskBits.assign(static_cast<std::size_t>(maskStride) * s.pictureH, 200);
    dst = pixman_image_create_bits(format, s.w, s.h, dstBits.data(), stride(s.w));
    src = pixman_image_create_bits(format, s.pictureW, s.pictureH, srcBits.data(),
                                   stride(s.pictureW));
    a8 = pixman_image_create_bits(PIXMAN_a8, s.pictureW, s.pictureH,
                                  reinterpret_cast<std::uint32_t*>(maskBits.data()), maskStride);
    // Destination (x, y) reads picture (c (x - X) + s (y - Y)) / zoom + cx, (-s (x - X) + c (y -
    // Y)) / zoom + cy, as the draws sample.
    const double c = std::cos(kAngle) / s.zoom, sn = std::sin(kAngle) / s.zoom;
    const double X = s.w / 2, Y = s.h / 2, cx = s.pictureW / 2, cy = s.pictureH / 2;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(c);
    t.matrix[0][1] = pixman_double_to_fixed(sn);
    t.matrix[0][2] = pixman_double_to_fixed(cx - c * X - sn * Y);
    t.matrix[1][0] = pixman_double_to_fixed(-sn);
    t.matrix[1][1] = pixman_double_to_fixed(c);
    t.matrix[1][2] = pixman_double_to_fixed(cy + sn * X - c * Y);
    for (pixman_image_t* image : {src, a8}) {
      pixman_image_set_transform(image, &t);
      pixman_image_set_filter(image, filter, nullptr, 0);
    }
    Composite(s, PIXMAN_OP_SRC, nullptr);
  }
  ~TPixmanScene() {
    for (auto* image : {dst, src, a8}) pixman_image_unref(image);
  }
  void Composite(const TScene& s, pixman_op_t op, pixman_image_t* mask) {
    const TRect& b = s.bounds;
    pixman_image_composite32(op, src, mask, dst, b.Left, b.Top, b.Left, b.Top, b.Left, b.Top,
                             b.Right - b.Left, b.Bottom - b.Top);
  }
};

void BM_PixmanNearest(benchmark::State& state) {
  const TScene s(state, 1280, 720);
  TPixmanScene p(s, PIXMAN_FILTER_NEAREST);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_SRC, nullptr);
  Finish(state, s.Bytes());
}

void BM_PixmanNearestOverA8(benchmark::State& state) {
  const TScene s(state, 1280, 720);
  TPixmanScene p(s, PIXMAN_FILTER_NEAREST);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_OVER, p.a8);
  Finish(state, s.Bytes());
}

void BM_PixmanBilinear(benchmark::State& state) {
  const TScene s(state, kSmoothSize, kSmoothSize);
  TPixmanScene p(s, PIXMAN_FILTER_BILINEAR);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_SRC, nullptr);
  Finish(state, s.Bytes());
}

// The stretches: a picture of the screen's size divided by the zoom, stretched over the whole
// screen.
void StretchesAt(benchmark::internal::Benchmark* b, int alpha) {
  for (int bits : {32, 16}) {
    for (int zoom : {200, 50}) b->Args({1280, 720, bits, zoom, alpha});
  }
}

void OneStretchEach(benchmark::internal::Benchmark* b) {
  StretchesAt(b, 255);
}

void TranslucentStretches(benchmark::internal::Benchmark* b) {
  StretchesAt(b, 128);
}

struct TStretchScene {
  TScene scene;
  explicit TStretchScene(const benchmark::State& state)
      : scene(state, static_cast<int>(state.range(0) * 100 / state.range(3)),
              static_cast<int>(state.range(1) * 100 / state.range(3))) {
    scene.bounds = TRect{0, 0, scene.w, scene.h};
  }
};

void BM_StretchDrawAlpha(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.StretchDrawAlpha(s.bounds, f.src, f.src.GetBoundsRect(), false, false, false, s.alpha);
  }
  Finish(state, s.Bytes());
}

void BM_StretchDrawAlphaMasked(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.StretchDrawAlphaMasked(s.bounds, f.src, f.src.GetBoundsRect(), false, false, f.mask,
                                 s.alpha);
  }
  Finish(state, s.Bytes());
}

void BM_StretchDrawAdd(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.StretchDrawAdd(s.bounds, f.src, f.src.GetBoundsRect(), false, false, false, s.alpha);
  }
  Finish(state, s.Bytes());
}

// pixman's scaling: the picture under a scale by 1 / zoom, nearest sampling.
struct TPixmanStretch {
  std::vector<std::uint32_t> dstBits, srcBits;
  std::vector<std::uint8_t> maskBits;
  pixman_image_t *dst = nullptr, *src = nullptr, *a8 = nullptr, *solid = nullptr;

  explicit TPixmanStretch(const TScene& s) {
    const bool wide = s.bits == 32;
    const pixman_format_code_t format = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
    const auto stride = [&](int width) { return wide ? width * 4 : ((width * 2 + 3) & ~3); };
    dstBits.assign(static_cast<std::size_t>(stride(s.w) / 4) * s.h, 0x80808080u);
    srcBits.resize(static_cast<std::size_t>(stride(s.pictureW) / 4) * s.pictureH);
    std::uint32_t r = 12345;
    for (auto& v : srcBits) {
      r = r * 1664525u + 1013904223u;
      v = r | 0xFF000000u;
    }
    const int maskStride = (s.pictureW + 3) & ~3;
    maskBits.assign(static_cast<std::size_t>(maskStride) * s.pictureH, 200);
    dst = pixman_image_create_bits(format, s.w, s.h, dstBits.data(), stride(s.w));
    src = pixman_image_create_bits(format, s.pictureW, s.pictureH, srcBits.data(),
                                   stride(s.pictureW));
    a8 = pixman_image_create_bits(PIXMAN_a8, s.pictureW, s.pictureH,
                                  reinterpret_cast<std::uint32_t*>(maskBits.data()), maskStride);
    const auto level = static_cast<std::uint16_t>(std::min(s.alpha, 255) * 257);
    const pixman_color_t colour{level, level, level, level};
    solid = pixman_image_create_solid_fill(&colour);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / s.zoom),
                                pixman_double_to_fixed(1.0 / s.zoom));
    for (pixman_image_t* image : {src, a8}) {
      pixman_image_set_transform(image, &t);
      pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
  }
  ~TPixmanStretch() {
    for (auto* image : {dst, src, a8, solid}) pixman_image_unref(image);
  }
  void Composite(const TScene& s, pixman_op_t op, pixman_image_t* mask) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
  }
};

void BM_PixmanScaledSrc(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TPixmanStretch p(s);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_SRC, nullptr);
  Finish(state, s.Bytes());
}

// The translucent stretch's peer: OVER through a solid mask of the alpha.
void BM_PixmanScaledOverSolid(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TPixmanStretch p(s);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_OVER, p.solid);
  Finish(state, s.Bytes());
}

void BM_PixmanScaledOverA8(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TPixmanStretch p(s);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_OVER, p.a8);
  Finish(state, s.Bytes());
}

void BM_PixmanScaledAdd(benchmark::State& state) {
  const TScene s = TStretchScene(state).scene;
  TPixmanStretch p(s);
  for (auto _ : state) p.Composite(s, PIXMAN_OP_ADD, p.solid);
  Finish(state, s.Bytes());
}

// The tile fills: a 64 x 64 picture repeated over the whole screen from a phase of (7, 5),
// TileFill unzoomed and TileFillAlpha at zoom 1.5 (fourth argument 150, alpha 128). Their peers
// are pixman's normal repeat of the same picture from the same phase: SRC, and under a scale by
// 1 / zoom with nearest sampling OVER through a solid mask of the alpha.
constexpr int kTileSize = 64;
constexpr int kTilePhaseX = 7, kTilePhaseY = 5;

void TileFills(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) b->Args({1280, 720, bits, 100, 255});
}

void ZoomedTileFills(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) b->Args({1280, 720, bits, 150, 128});
}

struct TTileScene {
  TScene scene;
  explicit TTileScene(const benchmark::State& state) : scene(state, kTileSize, kTileSize) {
    scene.bounds = TRect{0, 0, scene.w, scene.h};
  }
};

void BM_TileFill(benchmark::State& state) {
  const TScene s = TTileScene(state).scene;
  TSurfaces f(s);
  for (auto _ : state) f.dst.TileFill(s.bounds, f.src, kTilePhaseX, kTilePhaseY, false, false);
  Finish(state, s.Bytes());
}

void BM_TileFillAlpha(benchmark::State& state) {
  const TScene s = TTileScene(state).scene;
  TSurfaces f(s);
  for (auto _ : state) {
    f.dst.TileFillAlpha(s.bounds, f.src, s.zoom, s.zoom, kTilePhaseX, kTilePhaseY, false, false,
                        false, s.alpha);
  }
  Finish(state, s.Bytes());
}

void PixmanTile(benchmark::State& state, pixman_op_t op, bool solidMask) {
  const TScene s = TTileScene(state).scene;
  TPixmanStretch p(s);
  pixman_image_set_repeat(p.src, PIXMAN_REPEAT_NORMAL);
  for (auto _ : state) {
    pixman_image_composite32(op, p.src, solidMask ? p.solid : nullptr, p.dst, kTilePhaseX,
                             kTilePhaseY, 0, 0, 0, 0, s.w, s.h);
  }
  Finish(state, s.Bytes());
}

void BM_PixmanTileSrc(benchmark::State& state) {
  PixmanTile(state, PIXMAN_OP_SRC, false);
}

void BM_PixmanTileOverSolid(benchmark::State& state) {
  PixmanTile(state, PIXMAN_OP_OVER, true);
}

// The fire's per-frame draws: a 320 x 180 grid of heat indices added through a table of 256
// pixel values from index 17 on at level 255, unzoomed with DrawIndexedAdd (fourth argument 100)
// and stretched four times over the screen with StretchDrawIndexed (400). Their peers are
// pixman's ADD of a 32-bit picture of the grid's size through a solid mask of the level, and the
// same under a scale by 1 / 4 with nearest sampling.
constexpr int kFireW = 320;
constexpr int kFireH = 180;
constexpr int kFireMinIndex = 17;

void FireDraws(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int zoom : {100, 400}) b->Args({1280, 720, bits, zoom, 255});
  }
}

struct TFireScene {
  TScene scene;
  explicit TFireScene(const benchmark::State& state) : scene(state, kFireW, kFireH) {
    const int zoom = static_cast<int>(state.range(3) / 100);
    scene.bounds = orvi::IntersectRects(TRect{0, 0, kFireW * zoom, kFireH * zoom},
                                        TRect{0, 0, scene.w, scene.h});
  }
};

void BM_FireIndexedAdd(benchmark::State& state) {
  const TScene s = TFireScene(state).scene;
  TDIBX dst, grid;
  dst.SetSize(s.w, s.h, s.bits);
  dst.Fill(s.bits == 32 ? 0x00202020u : 0x2104u);
  grid.SetSize(kFireW, kFireH, 8);
  std::uint32_t r = 12345;
  for (int y = 0; y < kFireH; ++y) {
    for (int x = 0; x < kFireW; ++x) {
      r = r * 1664525u + 1013904223u;
      grid.SetPixel(x, y, r >> 24);
    }
  }
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    table[i] = s.bits == 32 ? (i << 16 | (i * 3 / 4) << 8 | i / 4)
                            : ((i >> 3) << 11 | ((i * 3 / 4) >> 2) << 5 | (i / 4) >> 3);
  }
  const bool stretched = state.range(3) != 100;
  for (auto _ : state) {
    if (stretched) {
      dst.StretchDrawIndexed(s.bounds, grid, grid.GetBoundsRect(), kFireMinIndex, false, false,
                             s.alpha, table);
    } else {
      dst.DrawIndexedAdd(0, 0, grid, grid.GetBoundsRect(), kFireMinIndex, false, false, s.alpha,
                         table);
    }
  }
  Finish(state, s.Bytes());
}

void BM_PixmanFireAdd(benchmark::State& state) {
  TScene s = TFireScene(state).scene;
  s.zoom = state.range(3) / 100.0;
  TPixmanStretch p(s);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, p.src, p.solid, p.dst, 0, 0, 0, 0, 0, 0, s.bounds.Right,
                             s.bounds.Bottom);
  }
  Finish(state, s.Bytes());
}

void RegisterAll() {
  using orvi::bench::RegisterCoded;
  using orvi::bench::RegisterPlain;
  RegisterPlain("BM_Memcpy", BM_Memcpy, Draws);
  RegisterCoded("BM_RotZoomDraw", BM_RotZoomDraw, Draws);
  RegisterCoded("BM_RotZoomDrawMasked", BM_RotZoomDrawMasked, MaskedDraws);
  RegisterCoded("BM_RotZoomDrawSmooth", BM_RotZoomDrawSmooth, SmoothDraws);
  RegisterPlain("BM_PixmanNearest", BM_PixmanNearest, Draws);
  RegisterPlain("BM_PixmanNearestOverA8", BM_PixmanNearestOverA8, MaskedDraws);
  RegisterPlain("BM_PixmanBilinear", BM_PixmanBilinear, SmoothDraws);
  RegisterCoded("BM_StretchDrawAlpha", BM_StretchDrawAlpha, OneStretchEach);
  RegisterCoded("BM_StretchDrawAlpha128", BM_StretchDrawAlpha, TranslucentStretches);
  RegisterCoded("BM_StretchDrawAlphaMasked", BM_StretchDrawAlphaMasked, OneStretchEach);
  RegisterCoded("BM_StretchDrawAdd", BM_StretchDrawAdd, OneStretchEach);
  RegisterPlain("BM_PixmanScaledSrc", BM_PixmanScaledSrc, OneStretchEach);
  RegisterPlain("BM_PixmanScaledOverSolid", BM_PixmanScaledOverSolid, TranslucentStretches);
  RegisterPlain("BM_PixmanScaledOverA8", BM_PixmanScaledOverA8, OneStretchEach);
  RegisterPlain("BM_PixmanScaledAdd", BM_PixmanScaledAdd, OneStretchEach);
  RegisterPlain("BM_Memcpy", BM_Memcpy, ZoomedTileFills);
  RegisterCoded("BM_TileFill", BM_TileFill, TileFills);
  RegisterCoded("BM_TileFillAlpha", BM_TileFillAlpha, ZoomedTileFills);
  RegisterPlain("BM_PixmanTileSrc", BM_PixmanTileSrc, TileFills);
  RegisterPlain("BM_PixmanTileOverSolid", BM_PixmanTileOverSolid, ZoomedTileFills);
  RegisterPlain("BM_Memcpy", BM_Memcpy, FireDraws);
  RegisterCoded("BM_FireIndexedAdd", BM_FireIndexedAdd, FireDraws);
  RegisterPlain("BM_PixmanFireAdd", BM_PixmanFireAdd, FireDraws);
}

// Every ratio compares bytes per second: memcpy's of a whole screen, the peers' and the draws'
// over the draws' own rectangle.
constexpr orvi::bench::TRatioLine kTable[] = {
    {"BM_RotZoomDraw", "BM_PixmanNearest"},
    {"BM_RotZoomDrawMasked", "BM_PixmanNearestOverA8", nullptr, true},
    {"BM_RotZoomDrawSmooth", "BM_PixmanBilinear", nullptr, true},
    {"BM_StretchDrawAlpha", "BM_PixmanScaledSrc"},
    {"BM_StretchDrawAlpha128", "BM_PixmanScaledOverSolid", nullptr, true},
    {"BM_StretchDrawAlphaMasked", "BM_PixmanScaledOverA8", nullptr, true},
    {"BM_StretchDrawAdd", "BM_PixmanScaledAdd", nullptr, true},
    {"BM_TileFill", "BM_PixmanTileSrc"},
    {"BM_TileFillAlpha", "BM_PixmanTileOverSolid", nullptr, true},
    {"BM_FireIndexedAdd", "BM_PixmanFireAdd", nullptr, true},
};

}  // namespace

int main(int argc, char** argv) {
  return orvi::bench::Main(argc, argv, RegisterAll, kTable);
}
