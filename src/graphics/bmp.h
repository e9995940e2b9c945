#pragma once

// The Windows bitmap (BMP) file: a 14-byte file header ("BM", file size, pixel offset), an
// information header, an optional colour table, and the pixel rows.
//
// The reader understands the 12-byte core header and the 40-, 52-, 56-, 108- and 124-byte
// information headers; 1-, 4-, 8-, 16-, 24- and 32-bit pixels; uncompressed, run-length encoded
// (8 and 4 bits) and bit-field (16 and 32 bits) rows; bottom-up and top-down row order. What the
// picture becomes:
//   1, 4, 8 bits         the same depth; the file's colour table over the grey ramp (entries the
//                        file does not give stay grey); a core header always has 2^bits entries
//   16 bits, no masks    15 bits (5-5-5)
//   16 bits, masks       15 bits for 5-5-5 masks, 16 for 5-6-5, other masks 24 bits with each
//                        channel scaled to 8 bits
//   24 bits              24 bits
//   32 bits              32 bits, the words unchanged for no masks or the 8-8-8 masks; other masks
//                        are rearranged into blue, green, red, and the alpha channel of a header
//                        that has an alpha mask becomes the fourth byte (else 0)
// Pixels that run-length data skips (a delta, an early end of line or of the picture) are index 0.
//
// Before allocating, the reader checks the header against what the stream holds: width and height
// 1..16384, a colour count of at most 2^bits, a pixel offset inside the data, uncompressed rows
// that the data holds whole (the last row may lack its padding), masks that are contiguous,
// disjoint and inside the pixel. Run-length data needs no more than the byte at the pixel offset,
// whatever the size, since an early end leaves the rows not reached at index 0: a small
// run-length file may make a picture of up to 16384 x 16384 at 8 bits (256 MiB). Run-length data
// must keep every run inside its row and every pixel inside the picture. Anything else raises
// EOrviError: kDamagedData for data that cannot be right, kBmpUnsupported for a valid file of a
// kind not read (compression JPEG or PNG, 2-bit pixels, a 64-byte header), kBmpNotBitmap when the
// data does not start with "BM". Nothing is read outside the data or written outside the picture.

#include "graphics/dib.h"

namespace orvi {

class TStream;

inline constexpr const char* kBmpNotBitmap = "Not a bitmap file";
inline constexpr const char* kBmpUnsupported = "Unsupported bitmap format";

// The largest width and height the reader accepts.
inline constexpr std::int32_t kBmpMaxDimension = 16384;

// Reads a bitmap file from the stream's position into `dib`, which is resized to it. On an
// error `dib` may be left half-made: read into a fresh picture (TDIB::LoadFromStream does).
void ReadBmp(TStream& stream, TDIB& dib);

// Writes `dib` as a bitmap file at the stream's position: a 40-byte information header,
// uncompressed bottom-up rows, 2^bits colour-table entries up to 8 bits, bit-field masks for 5-6-5
// pixels (5-5-5 pixels are the plain 16-bit form). An empty picture raises kBmpEmpty and writes
// nothing, since no reader accepts a bitmap without pixels; a picture wider or taller than
// kBmpMaxDimension is written, though this reader refuses it.
void WriteBmp(TStream& stream, const TDIB& dib);

inline constexpr const char* kBmpEmpty = "Cannot save an empty bitmap";

}  // namespace orvi
