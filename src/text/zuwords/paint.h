#pragma once

// The sizes of a document's work surfaces and the level of an inline picture: the pure parts of
// rendering and painting a page (render.cpp, paint.cpp), apart so that they can be checked alone.

#include <cstdint>

namespace orvi {

// The largest work surfaces a page renders into: a record or a script may give any wrap width
// or page height, so neither side passes 16384 and the area stays within 16 Mi pixels. Rows
// beyond the surfaces render and paint nothing.
inline constexpr std::int32_t kMaxWorkSurfaceSide = 16384;
inline constexpr std::int64_t kMaxWorkSurfacePixels = std::int64_t{16} * 1024 * 1024;

struct TWorkSurfaceSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TWorkSurfaceSize&) const = default;
};

// The work surfaces of a page: wrap width x the larger of the page's laid-out height and the
// document's page height, so that pages of equal size reuse them and a page taller than the page
// height (paging off) has pixels in every row; each side held to 0..kMaxWorkSurfaceSide and the
// height then to what the area cap leaves for that width.
TWorkSurfaceSize WorkSurfaceSize(std::int32_t wrapWidth, std::int32_t pageHeight,
                                 std::int32_t documentPageHeight);

// The level an inline picture is drawn at, from its own alpha and the document's: the glyph's
// alpha when the document's is 255, glyph x document shr 8 below 255, glyph x (document - 256)
// div 256 + 256 from 256 on. Worked in 64 bits and held to 0..511, as the document's alpha is a
// script value of any size.
std::int32_t InlinePictureLevel(std::int32_t glyphAlpha, std::int32_t documentAlpha);

}  // namespace orvi
