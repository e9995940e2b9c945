#pragma once

// The header values of a layered image file: stored as a 40-byte record by the record format
// from version 103 on, filled from the root's attributes by the XML-headed reader.

#include <cstdint>

namespace orvi {

struct TTeskHeaderRecord {
  // Gates the plane coding (above 102: CompType, blocks and Randomized apply; else the raw-size
  // rule) and the alpha plane records (from 100).
  std::int32_t Version = 0;
  // Of frame 0; stored, not used by the readers.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bpp = 0;
  // The number of frames.
  std::int32_t Count = 0;
  std::uint8_t SyncPal = 0;
  // Not 0: rows or block entries are stored in the order the identification code's generator
  // draws.
  std::uint8_t Randomized = 0;
  // 0 zlib, 2 JPEG pixel planes with zlib alpha planes, anything else raw.
  std::uint8_t CompType = 0;
  // Windows RGB, red in the low byte.
  std::int32_t BGColor = 0;
  // Both above 0: planes other than JPEG ones are cut into blocks of this size.
  std::int32_t BlockWidth = 0;
  std::int32_t BlockHeight = 0;
  std::uint8_t NotFillBG = 0;
  // The JPEG quality the writer used.
  std::uint8_t CompLevel = 0;
};

// The stored size of the record.
inline constexpr std::int32_t kTeskHeaderRecordSize = 40;

// The record from its 40 stored bytes (little-endian; the reserved bytes 23, 38 and 39 are not
// looked at).
TTeskHeaderRecord TeskHeaderFromBytes(const std::uint8_t (&bytes)[kTeskHeaderRecordSize]);

}  // namespace orvi
