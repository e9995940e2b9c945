// Reads arbitrary bytes as an image surface and a sequence of resizes, and holds each result to
// what a resize promises: the new size, the depth its filter and depth choice end at, an alpha
// plane of the new size, the colour table kept, and, from a 24-bit picture without a key, every
// channel inside the source's range of that channel (one below it for a shrink, whose far pixels
// weigh a little less than 1). The last result's colour statistics are checked against a set of
// its pixel values. The sanitizers catch reads or writes outside the rows.
//
// The bytes, one at a time: depth (and in its high bit whether the statistics are checked), width
// (1..20), height (1..10), whether there is an alpha plane, four bytes of a seed for the pixels and
// the plane; then per resize (up to 4) its width (1..32), height (1..16), filter, depth choice and
// key (none, a pixel's colour or any 24-bit value). Once the bytes run out every choice is 0, and
// the run ends after the resize that used them up.
//
// The seeds in corpus/resize/ are bytes from Python's random module (seed-N: random.seed(N), then
// 64 bytes of random.getrandbits(8)).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include "graphics/dibsfc.h"

namespace {

using orvi::TDIBSurface;

class TBytes {
 public:
  TBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint32_t Byte() { return m_at < m_size ? m_data[m_at++] : (++m_at, 0u); }
  bool Left() const { return m_at < m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

constexpr int kDepths[] = {1, 4, 8, 15, 16, 24, 32};
constexpr int kMaxResizes = 4;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "resize: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

void CheckStatistics(const TDIBSurface& s) {
  std::set<std::uint32_t> values;
  for (int y = 0; y < s.GetHeight(); ++y) {
    for (int x = 0; x < s.GetWidth(); ++x) {
      std::uint32_t v = s.GetPixel(x, y);
      if (s.GetStorageBitCount() >= 24) v &= 0xFFFFFF;
      values.insert(v);
    }
  }
  Check(s.CountColors() == static_cast<int>(values.size()), "colour count");
  orvi::TDynamicRGBQuadArray list;
  const int listed = s.GetUsedColors(list);
  Check(listed == static_cast<int>(list.size()), "used colour count");
  // At 32 bits the fourth byte can split one colour into several values.
  if (s.GetStorageBitCount() == 32) {
    Check(list.size() >= values.size(), "used colours");
  } else {
    Check(list.size() == values.size(), "used colours");
  }
  const int unused = s.FindUnusedColor();
  if (s.GetStorageBitCount() <= 8) {
    int want = -1;
    for (int i = (1 << s.GetStorageBitCount()) - 1; i >= 0; --i) {
      if (!values.count(static_cast<std::uint32_t>(i))) want = i;
    }
    Check(unused == want, "unused colour");
  } else {
    Check(unused == -1, "unused colour above 8 bits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in(data, size);
  const std::uint32_t first = in.Byte();
  const int depth = kDepths[first % 7];
  const bool statistics = first & 0x80;
  const int width = 1 + static_cast<int>(in.Byte() % 20);
  const int height = 1 + static_cast<int>(in.Byte() % 10);
  const bool plane = in.Byte() & 1;
  std::uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed |= in.Byte() << (8 * i);
  std::mt19937 random(seed);

  TDIBSurface surface;
  for (auto& entry : surface.ColorTable) {
    const std::uint32_t v = random();
    entry = orvi::TColorEntry{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16)};
  }
  const orvi::TColorTable table = surface.ColorTable;
  surface.SetSize(width, height, depth);
  // Few distinct values most of the time, so that keys and repeats occur.
  const auto few = static_cast<std::uint32_t>(random() % 4);
  std::uint32_t palette[4];
  for (std::uint32_t& v : palette) v = static_cast<std::uint32_t>(random());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      surface.SetPixel(x, y,
                       few ? palette[random() % (few + 1)] : static_cast<std::uint32_t>(random()));
    }
  }
  if (plane) {
    surface.CreateAlpha();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        surface.AlphaPlane()->SetPixel(x, y, static_cast<std::uint32_t>(random()));
    }
  }
  for (int n = 0; n < kMaxResizes; ++n) {
    const int newWidth = 1 + static_cast<int>(in.Byte() % 32);
    const int newHeight = 1 + static_cast<int>(in.Byte() % 16);
    const std::uint32_t how = in.Byte();
    const auto filter = (how & 1) ? orvi::rfNearest : orvi::rfSmooth;
    const auto keep = (how & 2) ? orvi::rdTrueColor : orvi::rdKeepBitCount;
    std::int64_t key = -1;
    const std::uint32_t keyByte = in.Byte();
    if (keyByte % 3 == 1) {
      const orvi::TColorEntry c =
          surface.PixelToRGB8(surface.GetPixel(static_cast<int>(keyByte) % surface.GetWidth(), 0),
                              orvi::TLowBits::Fill);
      key = (c.R << 16) | (c.G << 8) | c.B;
    } else if (keyByte % 3 == 2) {
      key = static_cast<std::int64_t>(random() & 0xFFFFFF);
    }

    const int oldWidth = surface.GetWidth(), oldHeight = surface.GetHeight();
    const int oldBits = surface.GetBitCount();
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    if (oldBits == 24) {
      for (int y = 0; y < oldHeight; ++y) {
        for (int x = 0; x < oldWidth; ++x) {
          const std::uint32_t p = surface.GetPixel(x, y);
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], static_cast<int>((p >> (8 * c)) & 0xFF));
            high[c] = std::max(high[c], static_cast<int>((p >> (8 * c)) & 0xFF));
          }
        }
      }
    }

    surface.ResizeEx(newWidth, newHeight, filter, key, keep);

    Check(surface.GetWidth() == newWidth && surface.GetHeight() == newHeight, "size");
    Check(surface.ColorTable == table, "colour table");
    Check((surface.AlphaPlane() != nullptr) == plane, "alpha plane kept");
    if (plane) {
      Check(surface.AlphaPlane()->GetWidth() == newWidth &&
                surface.AlphaPlane()->GetHeight() == newHeight &&
                surface.AlphaPlane()->GetBitCount() == 8,
            "alpha plane size");
    }
    int wantBits = oldBits;
    const bool sameSize = newWidth == oldWidth && newHeight == oldHeight;
    if (!sameSize && filter == orvi::rfSmooth) {
      if (keep == orvi::rdTrueColor || oldBits >= 24) wantBits = 24;
    }
    Check(surface.GetBitCount() == wantBits, "depth");
    if (oldBits == 24 && key < 0 && filter == orvi::rfSmooth && !sameSize) {
      const bool shrink = newWidth <= oldWidth && newHeight <= oldHeight;
      for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
          const std::uint32_t p = surface.GetPixel(x, y);
          for (int c = 0; c < 3; ++c) {
            const int v = static_cast<int>((p >> (8 * c)) & 0xFF);
            Check(v >= low[c] - (shrink ? 1 : 0) && v <= high[c], "channel outside the source");
          }
        }
      }
    }
    if (!in.Left()) break;
  }
  // Once, at the end, and for one input in two: the 24- and 32-bit counts make a set of every
  // colour each time, which is most of a run's time.
  if (statistics) CheckStatistics(surface);
  return 0;
}
