// TileFill and the zoomed copy held to pixman: a picture under REPEAT_NORMAL composited with SRC
// is the same endless pattern, a transform that negates x or y gives the mirrored and flipped
// fills, and one that scales gives the zoomed ones. Random
// pictures of 32 bits (a8r8g8b8, the same bytes as ours) and 5-6-5, random phases and rectangles,
// on the memory surface and on the base routines.

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;

int Between(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

// The surface's pixels as a pixman image of its format, top row first.
struct TPixmanCopy {
  std::vector<std::uint32_t> Bits;
  pixman_image_t* Image = nullptr;

  explicit TPixmanCopy(const TDIBX& s) {
    const bool wide = s.GetBitCount() == 32;
    const int stride = wide ? s.GetWidth() * 4 : (s.GetWidth() * 2 + 3) & ~3;
    Bits.assign(static_cast<std::size_t>(stride / 4) * s.GetHeight(), 0);
    auto* bytes = reinterpret_cast<std::uint8_t*>(Bits.data());
    for (int y = 0; y < s.GetHeight(); ++y) {
      for (int x = 0; x < s.GetWidth(); ++x) {
        const std::uint32_t v = s.GetPixel(x, y);
        if (wide) {
          Bits[static_cast<std::size_t>(y) * (stride / 4) + x] = v;
        } else {
          const auto w = static_cast<std::uint16_t>(v);
          std::memcpy(bytes + static_cast<std::size_t>(y) * stride + 2 * x, &w, 2);
        }
      }
    }
    Image = pixman_image_create_bits(wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5, s.GetWidth(),
                                     s.GetHeight(), Bits.data(), stride);
  }
  ~TPixmanCopy() { pixman_image_unref(Image); }
  TPixmanCopy(const TPixmanCopy&) = delete;
  TPixmanCopy& operator=(const TPixmanCopy&) = delete;

  std::uint32_t Pixel(int x, int y, int width, bool wide) const {
    if (wide) return Bits[static_cast<std::size_t>(y) * width + x];
    const int stride = (width * 2 + 3) & ~3;
    std::uint16_t w;
    std::memcpy(&w,
                reinterpret_cast<const std::uint8_t*>(Bits.data()) +
                    static_cast<std::size_t>(y) * stride + 2 * x,
                2);
    return w;
  }
};

TEST(TileOracle, TileFillIsPixmansNormalRepeat) {
  std::mt19937 rng(6161);
  for (const int bitCount : {32, 16}) {
    for (int iteration = 0; iteration < 300; ++iteration) {
      const int sw = Between(rng, 1, 13), sh = Between(rng, 1, 9);
      const int dw = Between(rng, 1, 50), dh = Between(rng, 1, 30);
      TDIBX source;
      source.SetSize(sw, sh, bitCount);
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) source.SetPixel(x, y, bitCount == 32 ? rng() : rng() & 0xFFFF);
      orvi::test::TBaseRoutines<TDIBX> base;
      TDIBX memory;
      for (TDIBX* d : {static_cast<TDIBX*>(&base), &memory}) {
        d->SetSize(dw, dh, bitCount);
        for (int y = 0; y < dh; ++y)
          for (int x = 0; x < dw; ++x) d->SetPixel(x, y, static_cast<std::uint32_t>(x * 7 + y));
      }
      const int l = Between(rng, 0, dw - 1), t = Between(rng, 0, dh - 1);
      const TRect rect{l, t, Between(rng, l + 1, dw), Between(rng, t + 1, dh)};
      const int ox = Between(rng, -300, 300), oy = Between(rng, -300, 300);
      const bool mirrorH = rng() % 2, flipV = rng() % 2;

      TPixmanCopy expected(memory), pattern(source);
      pixman_image_set_repeat(pattern.Image, PIXMAN_REPEAT_NORMAL);
      // Destination pixel i of the rectangle shows column ox + i, or mirrored W - 1 - ox - i,
      // which nearest sampling of -(i + 1/2) + (W - ox) picks; rows likewise.
      pixman_transform_t transform;
      pixman_transform_init_identity(&transform);
      if (mirrorH) {
        transform.matrix[0][0] = pixman_int_to_fixed(-1);
        transform.matrix[0][2] = pixman_int_to_fixed(sw - ox);
      } else {
        transform.matrix[0][2] = pixman_int_to_fixed(ox);
      }
      if (flipV) {
        transform.matrix[1][1] = pixman_int_to_fixed(-1);
        transform.matrix[1][2] = pixman_int_to_fixed(sh - oy);
      } else {
        transform.matrix[1][2] = pixman_int_to_fixed(oy);
      }
      pixman_image_set_transform(pattern.Image, &transform);
      pixman_image_set_filter(pattern.Image, PIXMAN_FILTER_NEAREST, nullptr, 0);
      pixman_image_composite32(PIXMAN_OP_SRC, pattern.Image, nullptr, expected.Image, 0, 0, 0, 0,
                               rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);

      for (TDIBX* d : {static_cast<TDIBX*>(&base), &memory}) {
        d->TileFill(rect, source, ox, oy, mirrorH, flipV);
        for (int y = 0; y < dh; ++y) {
          for (int x = 0; x < dw; ++x) {
            ASSERT_EQ(d->GetPixel(x, y), expected.Pixel(x, y, dw, bitCount == 32))
                << (d == &memory ? "memory surface" : "base routines") << " depth " << bitCount
                << " iteration " << iteration << " at " << x << "," << y << " offset " << ox << ","
                << oy << " mirrored " << mirrorH << " flipped " << flipV;
          }
        }
      }
    }
  }
}

// TileFillAlpha copying at zooms whose 16.16 steps are exact: destination pixel i of the rectangle
// shows column floor((offset + i) / zoom) of the pattern, which is pixman's nearest sampling of
// the pixel centre under a scale by 1 / zoom (for the zooms where the centre does not cross a
// column: 0.5 and up).
TEST(TileOracle, ZoomedCopyIsPixmansScaledNormalRepeat) {
  std::mt19937 rng(6162);
  constexpr double kZooms[] = {0.5, 1, 2, 4};
  for (const bool mmx : {true, false}) {
    orvi::test::TMMXScope scope(mmx);
    for (const int bitCount : {32, 16}) {
      for (int iteration = 0; iteration < 200; ++iteration) {
        const int sw = Between(rng, 1, 13), sh = Between(rng, 1, 9);
        const int dw = Between(rng, 1, 50), dh = Between(rng, 1, 30);
        TDIBX source;
        source.SetSize(sw, sh, bitCount);
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < sw; ++x)
            source.SetPixel(x, y, bitCount == 32 ? rng() : rng() & 0xFFFF);
        TDIBX memory;
        memory.SetSize(dw, dh, bitCount);
        const int l = Between(rng, 0, dw - 1), t = Between(rng, 0, dh - 1);
        const TRect rect{l, t, Between(rng, l + 1, dw), Between(rng, t + 1, dh)};
        const int ox = Between(rng, -300, 300), oy = Between(rng, -300, 300);
        const double zx = kZooms[rng() % 4], zy = kZooms[rng() % 4];
        // A step of a whole period or more is held to one period.
        if (1 / zx >= sw || 1 / zy >= sh) continue;

        TPixmanCopy expected(memory), pattern(source);
        pixman_image_set_repeat(pattern.Image, PIXMAN_REPEAT_NORMAL);
        pixman_transform_t transform;
        pixman_transform_init_identity(&transform);
        transform.matrix[0][0] = pixman_double_to_fixed(1 / zx);
        transform.matrix[0][2] = pixman_double_to_fixed(ox / zx);
        transform.matrix[1][1] = pixman_double_to_fixed(1 / zy);
        transform.matrix[1][2] = pixman_double_to_fixed(oy / zy);
        pixman_image_set_transform(pattern.Image, &transform);
        pixman_image_set_filter(pattern.Image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, pattern.Image, nullptr, expected.Image, 0, 0, 0, 0,
                                 rect.Left, rect.Top, rect.Right - rect.Left,
                                 rect.Bottom - rect.Top);

        memory.TileFillAlpha(rect, source, zx, zy, ox, oy, false, false, false, 255);
        for (int y = 0; y < dh; ++y) {
          for (int x = 0; x < dw; ++x) {
            ASSERT_EQ(memory.GetPixel(x, y), expected.Pixel(x, y, dw, bitCount == 32))
                << "mmx " << mmx << " depth " << bitCount << " iteration " << iteration << " at "
                << x << "," << y << " zoom " << zx << "," << zy << " offset " << ox << "," << oy;
          }
        }
      }
    }
  }
}

}  // namespace
