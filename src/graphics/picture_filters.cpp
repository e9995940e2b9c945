#include "graphics/picture_filters.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvi {

namespace {

// One channel of a picture's rows: a field of a 16-bit word, or a byte of a pixel.
struct TChannel {
  std::int32_t Offset = 0;  // byte offset in the pixel (byte channels)
  std::uint32_t Mask = 0;   // field mask (16-bit channels); 0 for a byte channel
  std::int32_t Shift = 0;
};

std::int32_t ShiftOf(std::uint32_t mask) {
  std::int32_t s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

std::uint32_t ReadChannel(const std::uint8_t* row, std::int32_t x, std::int32_t bytes,
                          const TChannel& c) {
  if (c.Mask == 0) return row[x * bytes + c.Offset];
  std::uint16_t w = 0;
  std::memcpy(&w, row + x * 2, 2);
  return (w & c.Mask) >> c.Shift;
}

void WriteChannel(std::uint8_t* row, std::int32_t x, std::int32_t bytes, const TChannel& c,
                  std::uint32_t v) {
  if (c.Mask == 0) {
    row[x * bytes + c.Offset] = static_cast<std::uint8_t>(v);
    return;
  }
  std::uint16_t w = 0;
  std::memcpy(&w, row + x * 2, 2);
  w = static_cast<std::uint16_t>((w & ~c.Mask) | ((v << c.Shift) & c.Mask));
  std::memcpy(row + x * 2, &w, 2);
}

// The blur of one channel: horizontal window sums of each row (from its prefix sums), then a
// window of those sums sliding down each column. Sums are 64-bit, so no size overflows them.
void BlurChannel(TDIB& picture, std::int32_t bytes, const TChannel& c, std::int32_t r) {
  const std::int32_t w = picture.GetWidth(), h = picture.GetHeight();
  const std::size_t width = static_cast<std::size_t>(w);
  std::vector<std::uint64_t> rowSums(width * static_cast<std::size_t>(h));
  std::vector<std::uint64_t> prefix(width + 1);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    for (std::int32_t x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + ReadChannel(row, x, bytes, c);
    std::uint64_t* out = rowSums.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t lo = std::max(x - r, 0), hi = std::min(x + r, w - 1);
      out[x] = prefix[hi + 1] - prefix[lo];
    }
  }
  std::vector<std::uint64_t> column(width, 0);
  const auto addRow = [&](std::int32_t y, bool add) {
    const std::uint64_t* in = rowSums.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) column[x] = add ? column[x] + in[x] : column[x] - in[x];
  };
  for (std::int32_t y = 0; y <= std::min(r, h - 1); ++y) addRow(y, true);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::int64_t rows = std::min(y + r, h - 1) - std::max(y - r, 0) + 1;
    std::uint8_t* row = picture.GetScanLine(y);
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int64_t cols = std::min(x + r, w - 1) - std::max(x - r, 0) + 1;
      WriteChannel(row, x, bytes, c, static_cast<std::uint32_t>(column[x] / (rows * cols)));
    }
    if (y + r + 1 < h) addRow(y + r + 1, true);
    if (y - r >= 0) addRow(y - r, false);
  }
}

}  // namespace

void BlurPicture(TDIB& picture, std::int32_t radius) {
  const std::int32_t w = picture.GetWidth(), h = picture.GetHeight();
  if (radius < 1 || w <= 0 || h <= 0) return;
  // A window wider than the picture takes the same pixels as one just as wide; holding the
  // radius there keeps every index sum inside int32.
  const std::int32_t r = std::min(radius, std::max(w, h));
  const std::int32_t stored = picture.GetStorageBitCount();
  std::vector<TChannel> channels;
  std::int32_t bytes = 0;
  switch (stored) {
    case 16:
      bytes = 2;
      for (const std::uint32_t m :
           {picture.GetRedMask(), picture.GetGreenMask(), picture.GetBlueMask()}) {
        channels.push_back({0, m, ShiftOf(m)});
      }
      break;
    case 8:
    case 24:
    case 32:
      bytes = stored / 8;
      for (std::int32_t k = 0; k < bytes; ++k) channels.push_back({k, 0, 0});
      break;
    default:
      return;
  }
  for (const TChannel& c : channels) BlurChannel(picture, bytes, c, r);
}

void NegativePicture(TDIB& picture) {
  if (picture.GetStorageBitCount() <= 8) {
    for (TColorEntry& e : picture.ColorTable) {
      e.R = static_cast<std::uint8_t>(255 - e.R);
      e.G = static_cast<std::uint8_t>(255 - e.G);
      e.B = static_cast<std::uint8_t>(255 - e.B);
    }
    return;
  }
  std::uint8_t* bits = picture.GetBits();
  if (bits == nullptr) return;
  const std::int64_t size = picture.GetImageSize();
  for (std::int64_t i = 0; i < size; ++i) bits[i] = static_cast<std::uint8_t>(~bits[i]);
}

}  // namespace orvi
