/*
 * Runs a callback over each pixel of a 24-bit picture with a sliding window of neighbouring rows,
 * and builds error diffusion and the reduction to a fixed 210-colour palette on top of it.
 * FilterBitmap hands out copies of the source rows, so DiffuseCallback can push errors into pixels
 * not yet visited while the source stays unchanged. The diffusion relies on the visiting order,
 * ascending y and ascending x within a row. QuantizeStaticPalette runs that pass, then turns the
 * resulting colours into palette indices.
 */
#include "graphics/bitmapfilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"

namespace orvi {

namespace {

// The window buffer of row y: 15 zero bytes, the row's pixels (zeros outside the picture), 15
// zero bytes. The whole buffer is rewritten, since the callback may have written anywhere in it.
void LoadWindowRow(const TDIB& bitmap, std::int32_t y, std::uint8_t* buffer, std::size_t size) {
  std::memset(buffer, 0, size);
  if (y < 0 || y >= bitmap.GetHeight()) return;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.GetWidth()) * 3;
  std::memcpy(buffer + kFilterPad, bitmap.GetScanLine(y), rowBytes);
}

std::uint8_t ClampChannel(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Gives the error e of one channel to the neighbour at `v`: v - e x weight div 16.
void Diffuse(std::uint8_t* v, int e, int weight) {
  *v = ClampChannel(*v - e * weight / 16);
}

// Reads the current pixel from the window, including the errors earlier pixels left there, and
// spreads its own error to the right and to the row below.
void DiffuseCallback(std::int32_t, std::int32_t, std::uint8_t* const* rows, std::uint8_t* pixel,
                     void* data) {
  auto& quantizer = *static_cast<TQuantizeColor*>(data);
  std::uint8_t* p = rows[5] + kFilterPad;
  const std::uint32_t color = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  quantizer.MapColor(pixel, color);
  std::uint8_t* below = rows[6] + kFilterPad;
  for (int c = 0; c < 3; ++c) {
    // Positive when the output is too bright, so neighbours are darkened. Red 30 maps to 51, e =
    // 21: the right neighbour loses 9, the lower three 3, 6 and 1; the division truncates, so 2 of
    // the 21 are lost.
    const int e = int{pixel[c]} - int{p[c]};
    Diffuse(p + 3 + c, e, 7);
    // At x = 0 this lands in the left padding, as the writes at +3 land in the right padding at
    // the last x. Without the padding they would leave the row.
    Diffuse(below - 3 + c, e, 3);
    Diffuse(below + c, e, 5);
    Diffuse(below + 3 + c, e, 1);
  }
}

// Channel value to level: the upper bound of each level's range, the last one 255.
constexpr std::uint8_t kRedUpper[] = {25, 76, 127, 178, 230, 255};
constexpr std::uint8_t kGreenUpper[] = {21, 63, 106, 149, 192, 233, 255};
constexpr std::uint8_t kBlueUpper[] = {31, 95, 159, 223, 255};
// Each output value lies inside its own level's range (green 43 in 22..63), so mapping a mapped
// value again gives the same level.
constexpr std::uint8_t kRedLevels[] = {0, 51, 102, 153, 204, 255};
constexpr std::uint8_t kGreenLevels[] = {0, 43, 85, 128, 171, 214, 255};
constexpr std::uint8_t kBlueLevels[] = {0, 64, 128, 192, 255};

// The level rises by at most one per value, so the bounds must ascend strictly; the final 255
// keeps `level` below N.
template <std::size_t N>
constexpr std::array<std::uint8_t, 256> LevelTable(const std::uint8_t (&upper)[N]) {
  std::array<std::uint8_t, 256> table{};
  std::size_t level = 0;
  for (int v = 0; v < 256; ++v) {
    if (v > upper[level]) ++level;
    table[v] = static_cast<std::uint8_t>(level);
  }
  return table;
}

constexpr auto kRedLevelOf = LevelTable(kRedUpper);
constexpr auto kGreenLevelOf = LevelTable(kGreenUpper);
constexpr auto kBlueLevelOf = LevelTable(kBlueUpper);

constexpr TColorTable MakeStaticPalette() {
  TColorTable table{};
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 7; ++g) {
      for (int b = 0; b < 5; ++b) {
        // Fills entries 0..209; the rest keep their value-initialized state.
        table[r * 35 + g * 5 + b] = TColorEntry{kRedLevels[r], kGreenLevels[g], kBlueLevels[b]};
      }
    }
  }
  return table;
}

constexpr TColorTable kStaticPalette = MakeStaticPalette();

}  // namespace

std::unique_ptr<TDIB> FilterBitmap(const TDIB& bitmap, TFilterCallback callback, void* data) {
  if (bitmap.GetBitCount() != 24) throw EOrviError(kFilterBitCountError);
  auto result = std::make_unique<TDIB>();
  result->SetSize(bitmap.GetWidth(), bitmap.GetHeight(), 24);
  if (bitmap.IsEmpty()) return result;

  const std::int32_t width = bitmap.GetWidth();
  const std::int32_t height = bitmap.GetHeight();
  const std::size_t bufferSize = static_cast<std::size_t>(width) * 3 + 2 * kFilterPad;
  std::vector<std::uint8_t> store(bufferSize * kFilterRows);
  // window[k] is the buffer of row y - 5 + k; the window moves by turning the pointers.
  std::array<std::uint8_t*, kFilterRows> window;
  for (int k = 0; k < kFilterRows; ++k) {
    window[k] = store.data() + static_cast<std::size_t>(k) * bufferSize;
    LoadWindowRow(bitmap, k - 5, window[k], bufferSize);
  }

  std::array<std::uint8_t*, kFilterRows> rows;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* out = result->GetScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t offset = static_cast<std::size_t>(x) * 3;
      // Shifted so that the current pixel is at rows[5] + kFilterPad for every x.
      for (int k = 0; k < kFilterRows; ++k) rows[k] = window[k] + offset;
      callback(x, y, rows.data(), out + offset, data);
    }
    // The oldest buffer becomes the last and is reloaded for the next y. The others keep what the
    // callback wrote, which carries errors down to the next row.
    std::rotate(window.begin(), window.begin() + 1, window.end());
    LoadWindowRow(bitmap, y + 6, window[kFilterRows - 1], bufferSize);
  }
  return result;
}

std::unique_ptr<TDIB> DiffuseErrors(const TDIB& bitmap, TQuantizeColor& quantizer) {
  return FilterBitmap(bitmap, DiffuseCallback, &quantizer);
}

const TColorTable& StaticPalette() {
  return kStaticPalette;
}

std::uint8_t StaticRedLevel(std::uint8_t value) {
  return kRedLevelOf[value];
}
std::uint8_t StaticGreenLevel(std::uint8_t value) {
  return kGreenLevelOf[value];
}
std::uint8_t StaticBlueLevel(std::uint8_t value) {
  return kBlueLevelOf[value];
}

// Must match the layout in MakeStaticPalette. For (200, 100, 50) the levels are 4, 2 and 1, giving
// 140 + 10 + 1 = 151.
std::uint8_t StaticPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>(kRedLevelOf[r] * 35 + kGreenLevelOf[g] * 5 + kBlueLevelOf[b]);
}

// `color` holds red in bits 16..23 and blue in the low byte, while `pixel` is stored blue first.
void TQuantizeToStaticColor::MapColor(std::uint8_t* pixel, std::uint32_t color) {
  pixel[0] = kBlueLevels[kBlueLevelOf[color & 0xFF]];
  pixel[1] = kGreenLevels[kGreenLevelOf[(color >> 8) & 0xFF]];
  pixel[2] = kRedLevels[kRedLevelOf[(color >> 16) & 0xFF]];
}

void CheckQuantizeInput(const TDIB& bitmap) {
  if (bitmap.GetBitCount() != 24) throw EOrviError(kQuantizeBitCountError);
}

// Sets only size and colour table; the caller writes the indices.
std::unique_ptr<TDIB> NewIndexedPicture(const TDIB& source, const TColorTable& colors) {
  auto result = std::make_unique<TDIB>();
  result->SetSize(source.GetWidth(), source.GetHeight(), 8);
  result->ColorTable = colors;
  return result;
}

std::unique_ptr<TDIB> QuantizeStaticPalette(const TDIB& bitmap) {
  TQuantizeToStaticColor quantizer;
  const auto diffused = DiffuseErrors(bitmap, quantizer);
  auto result = NewIndexedPicture(bitmap, kStaticPalette);
  for (std::int32_t y = 0; y < diffused->GetHeight(); ++y) {
    const std::uint8_t* in = diffused->GetScanLine(y);
    std::uint8_t* out = result->GetScanLine(y);
    for (std::int32_t x = 0; x < diffused->GetWidth(); ++x, in += 3) {
      // The diffused pixels hold exact level values, so this lookup adds no further error.
      out[x] = StaticPaletteIndex(in[2], in[1], in[0]);
    }
  }
  return result;
}

}  // namespace orvi
