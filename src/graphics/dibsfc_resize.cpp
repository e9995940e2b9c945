// Resizing an image surface: area averages and bilinear interpolation over 24-bit work copies, or
// nearest pixels at the surface's own depth.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/dibsfc.h"

namespace orvi {

namespace {

// A colour key as the three channel bytes of a 24-bit pixel.
struct TKeyBytes {
  bool Active = false;
  std::uint8_t B = 0, G = 0, R = 0;
};

TKeyBytes KeyOf(std::int64_t transColor) {
  if (transColor < 0) return TKeyBytes{};
  return TKeyBytes{true, static_cast<std::uint8_t>(transColor),
                   static_cast<std::uint8_t>(transColor >> 8),
                   static_cast<std::uint8_t>(transColor >> 16)};
}

bool IsKey(const TKeyBytes& key, const std::uint8_t* p) {
  return key.Active && p[0] == key.B && p[1] == key.G && p[2] == key.R;
}

void PutKey(const TKeyBytes& key, std::uint8_t* p) {
  p[0] = key.B;
  p[1] = key.G;
  p[2] = key.R;
}

// Rounds to the nearest integer, halves to even, and stores it as a byte.
std::uint8_t ToByte(long double v) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0L, 255.0L));
}

std::vector<const std::uint8_t*> RowTable(const TDIB& picture) {
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(picture.GetHeight()));
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) rows[y] = picture.GetScanLine(y);
  return rows;
}

std::vector<std::uint8_t*> RowTable(TDIB& picture) {
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(picture.GetHeight()));
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) rows[y] = picture.GetScanLine(y);
  return rows;
}

// The source's colours in 24 bits: indices become their colour-table colours.
void TrueColorCopy(const TDIBSurface& source, TDIBSurface& copy) {
  copy.CopyWithAlpha(source);
  copy.FreeAlpha();
  copy.SetBitCount(24);
}

// Each result pixel is the average of the source area it covers, each source pixel weighed by the
// part of it inside the area. Key pixels add nothing and shrink the divisor by their share.
void AreaAverageShrink(const TDIB& source, std::int32_t width, std::int32_t height,
                       const TKeyBytes& key, TDIB& result) {
  const std::int32_t w0 = source.GetWidth(), h0 = source.GetHeight();
  result.SetSize(width, height, 24);
  const auto in = RowTable(source);
  const auto out = RowTable(result);
  const double sx = static_cast<double>(w0) / width, sy = static_cast<double>(h0) / height;
  const float area =
      static_cast<float>(static_cast<double>(w0) * h0 / (static_cast<double>(width) * height));
  for (std::int32_t j = 0; j < height; ++j) {
    // The area's far edge is pulled in a little, so that it never touches the next pixel.
    const double y0 = j * sy, y1 = (j + 1) * sy - 0.000001;
    const std::int64_t top = static_cast<std::int64_t>(std::floor(y0));
    const std::int64_t bottom =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(y1)), h0 - 1);
    for (std::int32_t i = 0; i < width; ++i) {
      const double x0 = i * sx, x1 = (i + 1) * sx - 0.000001;
      const std::int64_t left = static_cast<std::int64_t>(std::floor(x0));
      const std::int64_t right =
          std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(x1)), w0 - 1);
      const std::int64_t n = std::max<std::int64_t>(1, (bottom - top + 1) * (right - left + 1));
      std::int64_t k = n;
      double sumB = 0, sumG = 0, sumR = 0;
      for (std::int64_t r = top; r <= bottom; ++r) {
        const double wy =
            std::min(static_cast<double>(r + 1), y1) - std::max(static_cast<double>(r), y0);
        const std::uint8_t* row = in[r];
        for (std::int64_t c = left; c <= right; ++c) {
          const std::uint8_t* p = row + 3 * c;
          if (IsKey(key, p)) {
            --k;
            continue;
          }
          const double wx =
              std::min(static_cast<double>(c + 1), x1) - std::max(static_cast<double>(c), x0);
          const double weight = wx * wy;
          sumB += weight * p[0];
          sumG += weight * p[1];
          sumR += weight * p[2];
        }
      }
      std::uint8_t* q = out[j] + 3 * i;
      const float e = static_cast<float>(static_cast<long double>(k) * area / n);
      if (e > 0) {
        // With keys among the area's pixels the quotient can pass 255; it is clamped to 255
        // rather than wrapped.
        q[0] = ToByte(sumB / e);
        q[1] = ToByte(sumG / e);
        q[2] = ToByte(sumR / e);
      } else {
        PutKey(key, q);
      }
    }
  }
}

// Where one result column or row samples the source: the two neighbours (clamped to the
// edges) and the fraction between them.
struct TSample {
  std::int64_t Near = 0, Far = 0;
  double Fraction = 0;
};

std::vector<TSample> Samples(std::int32_t count, std::int32_t sourceCount) {
  std::vector<TSample> samples(static_cast<std::size_t>(count));
  const double scale = static_cast<double>(sourceCount) / count;
  for (std::int32_t i = 0; i < count; ++i) {
    // Pixel centres line up: result centre i + 0.5 falls on source position (i + 0.5) x scale.
    const double f = (i + 0.5) * scale - 0.5;
    const double whole = std::floor(f);
    const auto at = static_cast<std::int64_t>(whole);
    samples[i] = TSample{std::clamp<std::int64_t>(at, 0, sourceCount - 1),
                         std::clamp<std::int64_t>(at + 1, 0, sourceCount - 1), f - whole};
  }
  return samples;
}

void BilinearEnlarge(const TDIB& source, std::int32_t width, std::int32_t height,
                     const TKeyBytes& key, TDIB& result) {
  result.SetSize(width, height, 24);
  const auto in = RowTable(source);
  const auto out = RowTable(result);
  const auto columns = Samples(width, source.GetWidth());
  const auto rows = Samples(height, source.GetHeight());
  // Which samples stand in for a key sample, first choice first: P00, P01, P10, P11 are upper
  // left, upper right, lower left, lower right.
  static constexpr int kStandIns[4][3] = {{2, 1, 3}, {0, 2, 3}, {0, 1, 3}, {0, 2, 1}};
  for (std::int32_t j = 0; j < height; ++j) {
    const TSample& row = rows[j];
    const long double dy = row.Fraction;
    for (std::int32_t i = 0; i < width; ++i) {
      const TSample& column = columns[i];
      const long double dx = column.Fraction;
      const std::uint8_t* p[4] = {in[row.Near] + 3 * column.Near, in[row.Near] + 3 * column.Far,
                                  in[row.Far] + 3 * column.Near, in[row.Far] + 3 * column.Far};
      std::uint8_t* q = out[j] + 3 * i;
      if (key.Active) {
        const bool keyed[4] = {IsKey(key, p[0]), IsKey(key, p[1]), IsKey(key, p[2]),
                               IsKey(key, p[3])};
        if (keyed[0] && keyed[1] && keyed[2] && keyed[3]) {
          PutKey(key, q);
          continue;
        }
        // Stand-ins are chosen among the samples as read, before any is replaced.
        const std::uint8_t* original[4] = {p[0], p[1], p[2], p[3]};
        for (int s = 0; s < 4; ++s) {
          if (!keyed[s]) continue;
          for (const int t : kStandIns[s]) {
            if (!keyed[t]) {
              p[s] = original[t];
              break;
            }
          }
        }
      }
      for (int ch = 0; ch < 3; ++ch) {
        const long double p00 = p[0][ch], p01 = p[1][ch], p10 = p[2][ch], p11 = p[3][ch];
        q[ch] =
            ToByte(p00 + dx * (p01 - p00) + dy * (p10 - p00) + dx * dy * (p00 + p11 - p01 - p10));
      }
    }
  }
}

// The source's pixels (not its alpha plane) at the new size, into `result`, which keeps the
// source's colour table. False when a shrink failed: its failure is absorbed and `result` means
// nothing. Every other failure propagates.
bool ResizePixels(const TDIBSurface& source, std::int32_t width, std::int32_t height,
                  TResizeFilter filter, std::int64_t transColor, TResizeDepth depth,
                  TDIBSurface& result) {
  result.ColorTable = source.ColorTable;
  const std::int32_t bitCount = source.GetBitCount();
  if (filter == rfNearest) {
    result.SetSize(width, height, bitCount);
    TDIBPresentTarget target(result);
    source.StretchToDC(target, 0, 0, width, height, 0, 0, source.GetWidth(), source.GetHeight());
    return true;
  }
  const TKeyBytes key = KeyOf(transColor);
  if (width <= source.GetWidth() && height <= source.GetHeight()) {
    try {
      TDIBSurface work;
      TrueColorCopy(source, work);
      AreaAverageShrink(work, width, height, key, result);
    } catch (const std::exception&) {
      return false;
    }
  } else {
    TDIBSurface work;
    TrueColorCopy(source, work);
    BilinearEnlarge(work, width, height, key, result);
  }
  if (depth == rdKeepBitCount) {
    // Up to 8 bits every pixel becomes the nearest index of its colour among the old colour
    // table's first 2^bits entries, as a converting draw of the 24-bit result would make it; the
    // depth change looks each colour up once rather than once a pixel.
    if (bitCount <= 8 || bitCount == 15 || bitCount == 16) result.SetBitCount(bitCount);
  }
  return true;
}

}  // namespace

void TDIBSurface::Resize(std::int32_t width, std::int32_t height, TResizeFilter filter,
                         std::int64_t transColor) {
  ResizeEx(width, height, filter, transColor, rdKeepBitCount);
}

void TDIBSurface::ResizeEx(std::int32_t width, std::int32_t height, TResizeFilter filter,
                           std::int64_t transColor, TResizeDepth depth) {
  if (width < 1 || height < 1 || IsEmpty()) return;
  if (width == GetWidth() && height == GetHeight()) return;
  // The plane and the pixels are resized into new pictures, which replace the old ones only when
  // both are made: a failure, absorbed or not, leaves the surface and its plane as they were.
  std::unique_ptr<TDIBSurface> plane;
  if (m_alphaPlane) {
    plane = std::make_unique<TDIBSurface>();
    if (!ResizePixels(*m_alphaPlane, width, height, filter, -1, rdKeepBitCount, *plane)) return;
  }
  TDIBSurface pixels;
  if (!ResizePixels(*this, width, height, filter, transColor, depth, pixels)) return;
  TDIB::Assign(pixels);
  m_alphaPlane = std::move(plane);
}

}  // namespace orvi
