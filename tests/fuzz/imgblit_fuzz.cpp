// Reads arbitrary bytes as two image surfaces and a sequence of draws of one into the other, and
// holds the image surface's blits (opaque, keyed, translucent, by the alpha plane, across depths)
// to the per-pixel reference of tests/graphics/imgblit_reference.h: any pixel that differs stops
// the run, and the sanitizers catch a row routine that reads or writes outside its rows.
//
// The bytes, one at a time: destination depth, source depth (the destination's unless the byte's
// high bit is set), the four sizes (up to 40 x 8 and 40 x 8), four bytes of a seed for the pixels
// and the alpha plane, whether the source has a plane and of what size; then per draw its
// operation, position, source rectangle, key and level, each small most of the time and anywhere
// in int32 now and then. Once the bytes run out every choice is 0, and the run ends after the draw
// that used them up.
//
// The seeds in corpus/imgblit/ are bytes from Python's random module (seed-N: random.seed(N), then
// 200 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "imgblit_reference.h"

namespace {

using orvi::TDIBSurface;
using orvi::TRect;
using orvi::test::TImgBlit;

class TBytes {
 public:
  TBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint32_t Byte() { return m_at < m_size ? m_data[m_at++] : (++m_at, 0u); }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= Byte() << (8 * i);
    return v;
  }
  // A coordinate: -16..47 mostly, any int32 when the byte says so.
  std::int32_t Coordinate() {
    const std::uint32_t b = Byte();
    if (b >= 0xF8) return static_cast<std::int32_t>(Word());
    return static_cast<std::int32_t>(b % 64) - 16;
  }
  bool Left() const { return m_at < m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

constexpr int kDepths[] = {1, 4, 8, 15, 16, 24, 32};
constexpr int kMaxDraws = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in(data, size);
  const int destBits = kDepths[in.Byte() % 7];
  const std::uint32_t sourcePick = in.Byte();
  const int sourceBits = sourcePick & 0x80 ? kDepths[sourcePick % 7] : destBits;
  const std::int32_t dw = 1 + in.Byte() % 40, dh = 1 + in.Byte() % 8;
  const std::int32_t sw = 1 + in.Byte() % 40, sh = 1 + in.Byte() % 8;
  std::mt19937 rng(in.Word());
  TDIBSurface dest, source;
  for (auto& c : source.ColorTable) c = {static_cast<std::uint8_t>(rng() % 4 * 85), 0, 0};
  if (in.Byte() & 1) dest.ColorTable = source.ColorTable;
  orvi::test::RandomPicture(dest, rng, dw, dh, destBits);
  orvi::test::RandomPicture(source, rng, sw, sh, sourceBits);
  const std::uint32_t plane = in.Byte() % 8;
  if (plane != 0) {
    source.CreateAlpha();
    for (std::int32_t y = 0; y < sh; ++y) {
      for (std::int32_t x = 0; x < sw; ++x) {
        source.AlphaPlane()->SetPixel(x, y, orvi::test::RandomAlpha(rng));
      }
    }
    // Now and then a plane that does not fit the source.
    if (plane == 7) source.AlphaPlane()->SetSize(sw, sh + 1, 8);
  }

  for (int i = 0; i < kMaxDraws && in.Left(); ++i) {
    const std::uint32_t op = in.Byte() % 5;
    const std::int32_t x = in.Coordinate(), y = in.Coordinate();
    TRect src{in.Coordinate(), in.Coordinate(), 0, 0};
    src.Right = static_cast<std::int32_t>(static_cast<std::int64_t>(src.Left) + in.Coordinate());
    src.Bottom = static_cast<std::int32_t>(static_cast<std::int64_t>(src.Top) + in.Coordinate());
    const std::uint32_t keyPick = in.Byte();
    const std::int64_t key = keyPick < 0x40   ? -1
                             : keyPick < 0xF0 ? source.GetPixel(keyPick % sw, 0)
                                              : static_cast<std::int64_t>(in.Word()) - 0x40;
    const std::uint32_t levelPick = in.Byte();
    const std::int32_t level = levelPick < 0xF8 ? static_cast<std::int32_t>(levelPick)
                                                : static_cast<std::int32_t>(in.Word());

    TDIBSurface got, want;
    got.CopyWithAlpha(dest);
    want.CopyWithAlpha(dest);
    const char* name = "DrawConverted";
    // The reference visits the source rectangle pixel by pixel: keep it to the source.
    if (op == 4) {
      if (x < -1000 || x > 1000 || y < -1000 || y > 1000) continue;
      got.DrawConverted(x, y, source, key);
      orvi::test::RefConverted(want, x, y, source, key);
    } else {
      const auto blit = static_cast<TImgBlit>(op);
      name = orvi::test::ImgBlitName(blit);
      orvi::test::RunImgBlit(got, x, y, source, src, blit, key, level);
      orvi::test::RefImgBlit(want, x, y, source, src, blit, key, level);
    }
    const std::string diff = orvi::test::FirstPixelDifference(got, want);
    if (!diff.empty()) {
      std::fprintf(stderr, "draw %d, %s of %d bits into %d bits at %d,%d key %lld level %d: %s\n",
                   i, name, sourceBits, destBits, x, y, static_cast<long long>(key), level,
                   diff.c_str());
      std::abort();
    }
    dest.CopyWithAlpha(got);
  }
  return 0;
}
