// Times the per-frame drawing routines on full screens, in each coding of the row routines, beside
// memcpy/memset of the same bytes and pixman's operations that do the same work, so every figure
// reads as a ratio: bytes per second against the plain copy, and against a well-tuned compositor.
// The mirrored and flipped draws are read against the plain draw of the same run as well.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "screen_bench.h"

namespace {

using orvi::bench::Finish;

using orvi::TDIBX;
using orvi::TRect;

constexpr int kGlyphs = 500;
constexpr int kGlyphSize = 24;

// Screen sizes and depths each routine is timed at: width, height, bit count.
void Screens(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    b->Args({800, 600, bits});
    b->Args({1280, 720, bits});
  }
}

struct Screen {
  int w, h, bits;
  TDIBX dst, src, mask;
  TRect all;

  explicit Screen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))),
        all{0, 0, w, h} {
    dst.SetSize(w, h, bits);
    src.SetSize(w, h, bits);
    mask.SetSize(w, h, 8);
    // Stripes, so keyed draws skip some pixels and blends see varied values.
    for (int y = 0; y < h; y += 4) {
      src.FillRect(TRect{0, y, w, y + 2}, bits == 32 ? 0x00336699u : 0x3333u);
      src.FillRect(TRect{0, y + 2, w, y + 4}, 0);
    }
    dst.FillRect(all, bits == 32 ? 0x00808080u : 0x7BEFu);
    mask.Fill(128);
    src.TransColor = 0;
  }
  std::int64_t Bytes() const { return std::int64_t{w} * h * (bits / 8); }
};

void BM_Memcpy(benchmark::State& state) {
  orvi::bench::MemcpyScreen<Screen>(state);
}

void BM_Memset(benchmark::State& state) {
  Screen s(state);
  std::vector<std::uint8_t> a(s.Bytes());
  for (auto _ : state) {
    std::memset(a.data(), 0x5A, a.size());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

// The orientations of a draw: plain, mirrored (left to right), flipped (top to bottom), both.
struct TOrientation {
  const char* Suffix;
  bool MirrorH, FlipV;
};
constexpr TOrientation kOrientations[] = {{"", false, false},
                                          {"Mirrored", true, false},
                                          {"Flipped", false, true},
                                          {"MirroredFlipped", true, true}};

void BM_Draw(benchmark::State& state, TOrientation o) {
  Screen s(state);
  for (auto _ : state) s.dst.Draw(0, 0, s.src, s.all, false, o.MirrorH, o.FlipV);
  Finish(state, s.Bytes());
}

void BM_DrawKeyed(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.Draw(0, 0, s.src, s.all, true, false, false);
  Finish(state, s.Bytes());
}

void BM_DrawAlpha128(benchmark::State& state, TOrientation o) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawAlpha(0, 0, s.src, s.all, false, o.MirrorH, o.FlipV, 128);
  Finish(state, s.Bytes());
}

void BM_DrawMasked(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawMasked(0, 0, s.src, s.all, false, false, s.mask);
  Finish(state, s.Bytes());
}

void BM_DrawAdd128(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawAdd(0, 0, s.src, s.all, false, false, false, 128);
  Finish(state, s.Bytes());
}

void BM_FillRect(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.FillRect(s.all, 0x1234);
  Finish(state, s.Bytes());
}

void BM_FillRectAlpha128(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.FillRectAlpha(s.all, 0x1234, 128);
  Finish(state, s.Bytes());
}

// A page of message text: 500 glyph masks of 24x24 spread over the screen.
void BM_DrawColorMaskedGlyphs(benchmark::State& state) {
  Screen s(state);
  TDIBX glyph;
  glyph.SetSize(kGlyphSize, kGlyphSize, 8);
  glyph.Fill(200);
  const TRect box{0, 0, kGlyphSize, kGlyphSize};
  for (auto _ : state) {
    for (int i = 0; i < kGlyphs; ++i) {
      const int x = (i * 37) % (s.w - kGlyphSize);
      const int y = (i * 53) % (s.h - kGlyphSize);
      s.dst.DrawColorMasked(x, y, glyph, box, false, false, 0xFFFF, 255);
    }
  }
  Finish(state, std::int64_t{kGlyphs} * kGlyphSize * kGlyphSize * (s.bits / 8));
}

// pixman over buffers of the same size and depth.
struct PixmanScreen {
  int w, h;
  std::vector<std::uint32_t> dstBits, srcBits;
  std::vector<std::uint8_t> maskBits;
  pixman_image_t* dst = nullptr;
  pixman_image_t* src = nullptr;
  // Alpha 128 (of 255, as pixman weighs): the mask of the blends and adds at level 128.
  pixman_image_t* solid = nullptr;
  // FillRectAlpha's colour at alpha 128, premultiplied as pixman takes a colour.
  pixman_image_t* solidColour = nullptr;
  pixman_image_t* a8 = nullptr;

  explicit PixmanScreen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))), h(static_cast<int>(state.range(1))) {
    const bool wide = state.range(2) == 32;
    const pixman_format_code_t format = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
    const int stride = wide ? w * 4 : ((w * 2 + 3) & ~3);
    dstBits.assign(static_cast<std::size_t>(stride / 4) * h, 0x80808080u);
    srcBits.assign(static_cast<std::size_t>(stride / 4) * h, 0x80336699u);
    const int maskStride = (w + 3) & ~3;
    maskBits.assign(static_cast<std::size_t>(maskStride) * h, 128);
    dst = pixman_image_create_bits(format, w, h, dstBits.data(), stride);
    src = pixman_image_create_bits(format, w, h, srcBits.data(), stride);
    a8 = pixman_image_create_bits(PIXMAN_a8, w, h,
                                  reinterpret_cast<std::uint32_t*>(maskBits.data()), maskStride);
    const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
    solid = pixman_image_create_solid_fill(&half);
    const pixman_color_t colour{0x0000, 0x0909, 0x1A1A, 0x8080};
    solidColour = pixman_image_create_solid_fill(&colour);
    // pixman sets itself up on its first composite; that is no part of any figure.
    Composite(PIXMAN_OP_SRC, src, nullptr);
  }
  ~PixmanScreen() {
    for (auto* image : {dst, src, solid, solidColour, a8}) pixman_image_unref(image);
  }
  std::int64_t Bytes(const benchmark::State& state) const {
    return std::int64_t{w} * h * (state.range(2) / 8);
  }
  void Composite(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask) {
    pixman_image_composite32(op, source, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
  }
};

void BM_PixmanSrc(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_SRC, p.src, nullptr);
  Finish(state, p.Bytes(state));
}

void BM_PixmanOverSolidMask(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_OVER, p.src, p.solid);
  Finish(state, p.Bytes(state));
}

void BM_PixmanOverA8Mask(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_OVER, p.src, p.a8);
  Finish(state, p.Bytes(state));
}

// ADD weighs the source by the mask's alpha, as DrawAdd weighs it by the level.
void BM_PixmanAddSolidMask(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_ADD, p.src, p.solid);
  Finish(state, p.Bytes(state));
}

// A solid colour over the screen, reading no source image, as FillRectAlpha.
void BM_PixmanOverSolid(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_OVER, p.solidColour, nullptr);
  Finish(state, p.Bytes(state));
}

void RegisterAll() {
  using orvi::bench::RegisterCoded;
  using orvi::bench::RegisterPlain;
  RegisterPlain("BM_Memcpy", BM_Memcpy, Screens);
  RegisterPlain("BM_Memset", BM_Memset, Screens);
  for (const TOrientation& o : kOrientations) {
    RegisterCoded(
        std::string("BM_Draw") + o.Suffix, [o](benchmark::State& state) { BM_Draw(state, o); },
        Screens);
  }
  RegisterCoded("BM_DrawKeyed", BM_DrawKeyed, Screens);
  for (const TOrientation& o : kOrientations) {
    RegisterCoded(
        std::string("BM_DrawAlpha128") + o.Suffix,
        [o](benchmark::State& state) { BM_DrawAlpha128(state, o); }, Screens);
  }
  RegisterCoded("BM_DrawMasked", BM_DrawMasked, Screens);
  RegisterCoded("BM_DrawAdd128", BM_DrawAdd128, Screens);
  RegisterCoded("BM_FillRect", BM_FillRect, Screens);
  RegisterCoded("BM_FillRectAlpha128", BM_FillRectAlpha128, Screens);
  RegisterCoded("BM_DrawColorMaskedGlyphs", BM_DrawColorMaskedGlyphs, Screens);
  RegisterPlain("BM_PixmanSrc", BM_PixmanSrc, Screens);
  RegisterPlain("BM_PixmanOverSolidMask", BM_PixmanOverSolidMask, Screens);
  RegisterPlain("BM_PixmanOverA8Mask", BM_PixmanOverA8Mask, Screens);
  RegisterPlain("BM_PixmanAddSolidMask", BM_PixmanAddSolidMask, Screens);
  RegisterPlain("BM_PixmanOverSolid", BM_PixmanOverSolid, Screens);
}

// Each routine, the peer it reads against, and the plain draw a mirrored or flipped one varies.
// The peers that OVER or ADD a 16-bit source image take pixman's general path at 16 bits (a tenth
// of their 32-bit bytes per second); OVER of a solid colour is not among them.
constexpr orvi::bench::TRatioLine kTable[] = {
    {"BM_Draw", "BM_PixmanSrc"},
    {"BM_DrawMirrored", "BM_PixmanSrc", "BM_Draw"},
    {"BM_DrawFlipped", "BM_PixmanSrc", "BM_Draw"},
    {"BM_DrawMirroredFlipped", "BM_PixmanSrc", "BM_Draw"},
    {"BM_DrawKeyed", "BM_PixmanSrc"},
    {"BM_DrawAlpha128", "BM_PixmanOverSolidMask", nullptr, true},
    {"BM_DrawAlpha128Mirrored", "BM_PixmanOverSolidMask", "BM_DrawAlpha128", true},
    {"BM_DrawAlpha128Flipped", "BM_PixmanOverSolidMask", "BM_DrawAlpha128", true},
    {"BM_DrawAlpha128MirroredFlipped", "BM_PixmanOverSolidMask", "BM_DrawAlpha128", true},
    {"BM_DrawMasked", "BM_PixmanOverA8Mask", nullptr, true},
    {"BM_DrawAdd128", "BM_PixmanAddSolidMask", nullptr, true},
    {"BM_FillRect", "BM_Memset"},
    {"BM_FillRectAlpha128", "BM_PixmanOverSolid"},
    {"BM_DrawColorMaskedGlyphs", "BM_PixmanOverA8Mask", nullptr, true},
};

}  // namespace

int main(int argc, char** argv) {
  return orvi::bench::Main(argc, argv, RegisterAll, kTable);
}
