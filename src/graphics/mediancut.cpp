/*
 * Turns a 24-bit picture into an 8-bit one with a palette made to fit it. One pass counts each
 * pixel's colour in a TMedianCut, Build then gives the cells their colours, splits them
 * recursively into palette entries and fills the lookup table, and a last pass writes an index for
 * each pixel. With error diffusion, DiffuseErrors runs between Build and that last pass, drawing
 * its colours from the finished palette. The order is fixed: Build changes the meaning of the
 * cells' R, G and B and moves the cells, so counting has to be over by then.
 */
#include "graphics/mediancut.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"

namespace orvi {

namespace {

// Packs a pixel stored blue, green, red into the number, red highest, that AddColor and Lookup
// take apart.
std::uint32_t ColorAt(const std::uint8_t* p) {
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::uint32_t ChannelOf(const TMedianCutCell& cell, TChannel channel) {
  switch (channel) {
    case TChannel::Red:
      return cell.R;
    case TChannel::Green:
      return cell.G;
    case TChannel::Blue:
      break;
  }
  return cell.B;
}

enum class TDiffusion { None, FloydSteinberg };

// The shared body of the four public functions.
std::unique_ptr<TDIB> QuantizeMedianCut(const TDIB& bitmap, std::int32_t bits, TSplitRule rule,
                                        TDiffusion diffusion) {
  if (bits < 0) throw EOrviError(kQuantizeBitsError);
  // Must precede the pixel loops, which step 3 bytes per pixel. Negative bits are refused earlier
  // still, so they raise even for an empty picture.
  CheckQuantizeInput(bitmap);
  if (bitmap.IsEmpty()) return NewIndexedPicture(bitmap, TColorTable{});

  auto cut = std::make_unique<TMedianCut>();
  for (std::int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* in = bitmap.GetScanLine(y);
    for (std::int32_t x = 0; x < bitmap.GetWidth(); ++x) cut->AddColor(ColorAt(in + 3 * x));
  }

  std::unique_ptr<TDIB> diffused;
  if (diffusion == TDiffusion::FloydSteinberg) {
    // Every cell takes part, so that a colour only a diffused error reaches has an index too.
    cut->Build(bits, TMedianCutCells::All, rule);
    TMedianCutQuantizeColor quantizer(*cut);
    diffused = DiffuseErrors(bitmap, quantizer);
  } else {
    cut->Build(bits, TMedianCutCells::Compact, rule);
  }
  // With diffusion the indices come from the diffused pixels, not from the input's.
  const TDIB& source = diffused ? *diffused : bitmap;
  auto result = NewIndexedPicture(bitmap, cut->GetPalette());
  for (std::int32_t y = 0; y < source.GetHeight(); ++y) {
    const std::uint8_t* in = source.GetScanLine(y);
    std::uint8_t* out = result->GetScanLine(y);
    for (std::int32_t x = 0; x < source.GetWidth(); ++x) out[x] = cut->Lookup(ColorAt(in + 3 * x));
  }
  return result;
}

}  // namespace

// The factors 1.2 and 1.4 as whole ratios (1.2 : 1.4 = 6 : 7, 1.2 : 1 = 6 : 5, 1 : 1.4 = 5 : 7),
// so that a tie is a tie.
TChannel RangeSplitChannel(std::int64_t dR, std::int64_t dG, std::int64_t dB) {
  // Red wins its ties and green wins a tie with blue. Ranges 70, 60, 84 give 420 >= 420 twice, so
  // red; with 85 for blue, red fails against 425 and 425 > 420 picks blue.
  if (6 * dR >= 7 * dG && 6 * dR >= 5 * dB) return TChannel::Red;
  if (6 * dR > 7 * dG || 5 * dB > 7 * dG) return TChannel::Blue;
  return TChannel::Green;
}

TChannel VarianceSplitChannel(std::int64_t vR, std::int64_t vG, std::int64_t vB) {
  // Variances 40, 30, 60 give 120 >= 120 twice, so red; 61 for blue makes 122, red fails and 122 >
  // 90 picks blue.
  if (3 * vR >= 4 * vG && 3 * vR >= 2 * vB) return TChannel::Red;
  if (3 * vR > 4 * vG || 2 * vB > 3 * vG) return TChannel::Blue;
  return TChannel::Green;
}

TMedianCut::TMedianCut() : Cells(kCellCount), LookupTable(kCellCount) {
  for (std::int32_t i = 0; i < kCellCount; ++i) Cells[i].CellNumber = i;
}

// R 10, G 20, B 30 falls in cell 2 x 2048 + 5 x 32 + 3 = 4259. The highest cell is 131071, so the
// result is within Cells and LookupTable.
std::int32_t TMedianCut::CellOf(std::uint32_t color) {
  const std::uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  return static_cast<std::int32_t>((r >> 2) * 2048 + (g >> 2) * 32 + (b >> 3));
}

void TMedianCut::AddColor(std::uint32_t color) {
  TMedianCutCell& cell = Cells[CellOf(color)];
  ++cell.Count;
  // Only the bits that CellOf drops are summed; the upper bits are the same for the whole cell and
  // Build restores them from its number.
  cell.R += (color >> 16) & 3;
  cell.G += (color >> 8) & 3;
  cell.B += color & 7;
}

void TMedianCut::Build(std::int32_t bits, TMedianCutCells cells, TSplitRule rule) {
  m_bits = std::clamp(bits, 0, kMaxBits);
  m_rule = rule;
  for (TMedianCutCell& cell : Cells) {
    // Undoes CellOf: 4259 gives 2, 5 and 3 again.
    const std::uint32_t r6 = static_cast<std::uint32_t>(cell.CellNumber) >> 11;
    const std::uint32_t g6 = (static_cast<std::uint32_t>(cell.CellNumber) >> 5) & 63;
    const std::uint32_t b5 = static_cast<std::uint32_t>(cell.CellNumber) & 31;
    if (cell.Count > 0) {
      const auto n = static_cast<std::uint32_t>(cell.Count);
      // The truncated mean of the colours counted. Reds 9 and 11 share r6 = 2 and leave low bits 1
      // and 3, so 4 / 2 + 4 x 2 = 10.
      cell.R = cell.R / n + 4 * r6;
      cell.G = cell.G / n + 4 * g6;
      cell.B = cell.B / n + 8 * b5;
    } else {
      // An uncounted cell has no mean and takes the middle of its span.
      cell.R = 4 * r6 + 2;
      cell.G = 4 * g6 + 2;
      cell.B = 8 * b5 + 4;
    }
  }
  std::int32_t taking = kCellCount;
  if (cells == TMedianCutCells::Compact) {
    taking = 0;
    for (std::int32_t i = 0; i < kCellCount; ++i) {
      // Moves the counted cells to the front in their order. `taking` is never above i, so the
      // cell swapped back is an empty one or the same cell.
      if (Cells[i].Count > 0) std::swap(Cells[taking++], Cells[i]);
    }
  }
  ColorCount = 0;
  Split(0, taking, 0);
  std::fill(LookupTable.begin(), LookupTable.end(), std::uint8_t{0});
  for (std::int32_t i = 0; i < taking; ++i) {
    // Indexed by CellNumber, because the position in Cells no longer tells which colours a cell
    // holds.
    LookupTable[Cells[i].CellNumber] = static_cast<std::uint8_t>(Cells[i].PaletteIndex);
  }
}

// Works on Cells[start .. end), reordering only inside that range, so sibling runs don't disturb
// each other. Each call either stores one palette entry or cuts the run in two.
void TMedianCut::Split(std::int32_t start, std::int32_t end, std::int32_t depth) {
  if (start >= end) return;
  std::int64_t m = 0, sumR = 0, sumG = 0, sumB = 0;
  for (std::int32_t i = start; i < end; ++i) {
    const TMedianCutCell& c = Cells[i];
    m += c.Count;
    sumR += std::int64_t{c.Count} * c.R;
    sumG += std::int64_t{c.Count} * c.G;
    sumB += std::int64_t{c.Count} * c.B;
  }
  std::int64_t meanR, meanG, meanB;
  if (m > 0) {
    meanR = sumR / m, meanG = sumG / m, meanB = sumB / m;
  } else {
    // Without counts there is no weighted mean, so each cell weighs the same.
    sumR = sumG = sumB = 0;
    for (std::int32_t i = start; i < end; ++i) {
      sumR += Cells[i].R, sumG += Cells[i].G, sumB += Cells[i].B;
    }
    const std::int64_t cells = end - start;
    meanR = sumR / cells, meanG = sumG / cells, meanB = sumB / cells;
  }

  // A run without counts ends here at any depth, which also keeps the divisions by m below from
  // dividing by zero. Depth is at most 8, so there are at most 256 entries and an index fits a
  // byte.
  if (depth == m_bits || m == 0) {
    Colors[ColorCount] = TQuad{static_cast<std::uint8_t>(meanB), static_cast<std::uint8_t>(meanG),
                               static_cast<std::uint8_t>(meanR), 0};
    for (std::int32_t i = start; i < end; ++i) Cells[i].PaletteIndex = ColorCount;
    ++ColorCount;
    return;
  }

  TChannel channel;
  if (m_rule == TSplitRule::Range) {
    // Cells without a count widen the ranges too, whereas in the variances below they weigh
    // nothing.
    std::uint32_t loR = 255, hiR = 0, loG = 255, hiG = 0, loB = 255, hiB = 0;
    for (std::int32_t i = start; i < end; ++i) {
      const TMedianCutCell& c = Cells[i];
      loR = std::min(loR, c.R), hiR = std::max(hiR, c.R);
      loG = std::min(loG, c.G), hiG = std::max(hiG, c.G);
      loB = std::min(loB, c.B), hiB = std::max(hiB, c.B);
    }
    channel = RangeSplitChannel(std::int64_t{hiR} - loR, std::int64_t{hiG} - loG,
                                std::int64_t{hiB} - loB);
  } else {
    std::int64_t sqR = 0, sqG = 0, sqB = 0;
    for (std::int32_t i = start; i < end; ++i) {
      const TMedianCutCell& c = Cells[i];
      sqR += std::int64_t{c.Count} * c.R * c.R;
      sqG += std::int64_t{c.Count} * c.G * c.G;
      sqB += std::int64_t{c.Count} * c.B * c.B;
    }
    // Whole-number arithmetic makes this an estimate: single counts at 10 and 11 give 221 / 2 - 10
    // x 10 = 10.
    channel = VarianceSplitChannel(sqR / m - meanR * meanR, sqG / m - meanG * meanG,
                                   sqB / m - meanB * meanB);
  }
  const std::int64_t mean = channel == TChannel::Red     ? meanR
                            : channel == TChannel::Green ? meanG
                                                         : meanB;

  // Cells at or below the mean to the front, the others behind.
  std::int32_t i = start, j = end - 1;
  // The scans cannot both stop on the same cell, since it passes one of the two tests. On leaving,
  // i is the first cell above the mean, or `end` when there is none.
  for (;;) {
    while (i <= j && ChannelOf(Cells[i], channel) <= mean) ++i;
    while (i <= j && ChannelOf(Cells[j], channel) > mean) --j;
    if (i >= j) break;
    std::swap(Cells[i], Cells[j]);
    ++i, --j;
  }
  // The upper run goes first and so gets the lower palette indices. It may be empty, as when all
  // cells are equal, and then adds no entry; a picture of one colour thus ends with one entry.
  Split(i, end, depth + 1);
  Split(start, i, depth + 1);
}

TColorTable TMedianCut::GetPalette() const {
  TColorTable table{};
  for (std::int32_t i = 0; i < ColorCount; ++i) {
    table[i] = TColorEntry{Colors[i].Red, Colors[i].Green, Colors[i].Blue};
  }
  return table;
}

// The palette is copied here, so the histogram must already be built.
TMedianCutQuantizeColor::TMedianCutQuantizeColor(const TMedianCut& cut)
    : m_cut(cut), m_palette(cut.GetPalette()) {}

// Writes the palette colour in the pixel's byte order. After a compact Build, a colour that was
// not counted would get entry 0.
void TMedianCutQuantizeColor::MapColor(std::uint8_t* pixel, std::uint32_t color) {
  const TColorEntry& e = m_palette[m_cut.Lookup(color)];
  pixel[0] = e.B;
  pixel[1] = e.G;
  pixel[2] = e.R;
}

std::unique_ptr<TDIB> QuantizeMedianCutRange(const TDIB& bitmap, std::int32_t bits) {
  return QuantizeMedianCut(bitmap, bits, TSplitRule::Range, TDiffusion::None);
}

std::unique_ptr<TDIB> QuantizeMedianCutVariance(const TDIB& bitmap, std::int32_t bits) {
  return QuantizeMedianCut(bitmap, bits, TSplitRule::Variance, TDiffusion::None);
}

// The palette still comes from the undiffused picture's counts; diffusion changes only which entry
// a pixel gets.
std::unique_ptr<TDIB> DitherMedianCutRange(const TDIB& bitmap, std::int32_t bits) {
  return QuantizeMedianCut(bitmap, bits, TSplitRule::Range, TDiffusion::FloydSteinberg);
}

std::unique_ptr<TDIB> DitherMedianCutVariance(const TDIB& bitmap, std::int32_t bits) {
  return QuantizeMedianCut(bitmap, bits, TSplitRule::Variance, TDiffusion::FloydSteinberg);
}

}  // namespace orvi
