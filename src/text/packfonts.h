#pragma once

// Pixel-font files (".qft"): a game's own faces, pre-rendered as 8-bit coverage bitmaps of every
// character of one face at one cell height, weight and slant, with the face's text metrics. The
// host registers each file it finds at start-up; the glyph renderer asks here for a glyph when a
// face is not installed.
//
// A file, little-endian throughout:
//   0    14   "OrviPixelFont" and a zero byte
//   14   308  the header: C (int32, at 18), the face name (64 bytes, at 26), the cell height
//             (int32, at 90), the style flags (at 94: bit 0 bold, bit 1 italic), N (int32, at
//             102), the face's 212-byte text-metrics record (at 106) and the listed byte (at 318)
//   322  C    the glyph index: one zlib stream of N records of 18 bytes
//   322+C     the glyph bitmaps
// An index record is the uint16 character code (Shift-JIS, lead byte high), the uint16 black box
// width and height, the int16 origin x and y (y upward from the baseline), the int16 cell
// advances x and y, and the int32 offset of the bitmap from the end of the index. A bitmap is
// black-box-height rows of ((width + 3) and not 3) coverage bytes, the bottom row first; it ends
// where the next record's bitmap begins, the last one at the end of the file.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash.h"
#include "core/streams.h"
#include "platform/glyphmetrics.h"

namespace orvi {

class TDIBX;

// The second line of the message of a damaged pixel-font file; the first is the file's name.
inline constexpr const char* kPixelFontDamaged = "フォントファイルが破壊されています";

inline constexpr int kPixelFontSignatureSize = 14;
inline constexpr int kPixelFontHeaderSize = 308;
inline constexpr int kPixelFontIndexStart = kPixelFontSignatureSize + kPixelFontHeaderSize;
inline constexpr int kPixelFontRecordSize = 18;
inline constexpr int kPixelFontFaceSize = 64;
inline constexpr int kPixelFontMetricsSize = 212;
// A code map entry that names no record.
inline constexpr std::uint16_t kPixelFontNoGlyph = 0xFFFF;
// The widest and tallest glyph bitmap read, as for the outline fonts: a box beyond it is no glyph.
inline constexpr std::uint32_t kPixelFontMaxBox = 1024;

// Style flags of a section; other bits of a request (underline, strike-out) choose nothing.
inline constexpr std::uint32_t kPixelFontBold = 1;
inline constexpr std::uint32_t kPixelFontItalic = 2;

// One index record without its code.
struct TPixelFontGlyph {
  std::uint16_t BlackBoxX = 0;
  std::uint16_t BlackBoxY = 0;
  std::int16_t OriginX = 0;
  std::int16_t OriginY = 0;
  std::int16_t CellIncX = 0;
  std::int16_t CellIncY = 0;
  std::int32_t Offset = 0;  // from the glyph data start
};

// The face's text metrics: the stored record, byte for byte (kPixelFontMetricsSize bytes of the
// section's header, valid while the section lives), and the four of its fields the text layout
// uses.
struct TPixelFontMetrics {
  std::span<const std::uint8_t> Stored;
  std::int32_t Ascent = 0;
  std::int32_t StrikeoutSize = 0;
  std::int32_t StrikeoutPosition = 0;
  std::int32_t UnderscoreSize = 0;
};

// One registered file. Its name (the collection's key) is the section key of its face, size and
// style; it keeps its file open, read-only, for its whole life.
class TPixelFontSection : public THashCollectionItem {
 public:
  TPixelFontSection();
  ~TPixelFontSection() override;

  // The open file; null only before ReadIndex's caller opened it.
  std::unique_ptr<TFileStream> File;
  // Character code to record number; kPixelFontNoGlyph for a code without a glyph. A code listed
  // twice maps to its last record.
  std::array<std::uint16_t, 65536> CodeMap;
  std::vector<TPixelFontGlyph> Glyphs;
  // Where the bitmaps begin in the file: the end of the index.
  std::int64_t DataStart = 0;
  // The host path the file was opened by.
  std::string FileName;
  std::array<std::uint8_t, kPixelFontHeaderSize> Header{};

  // Reads the signature, the header and the index from File, from its start. Raises the file
  // name, "\r\n" and kPixelFontDamaged for a wrong signature, a header cut short, an index length
  // below 0 or past the file's end, a glyph count outside 0..65535, a damaged index stream or
  // one that inflates past N records. An index that ends early holds the whole records it has.
  void ReadIndex();

  // The face name: the header's 64 bytes up to the first zero, all 64 without one.
  std::string FaceName() const;
  std::int32_t CellHeight() const;
  std::uint8_t Flags() const;
  // Non-zero when the face is offered in the script's face list.
  std::uint8_t Listed() const;
  TPixelFontMetrics Metrics() const;
  // "face_size_bold_italic" (bold and italic 0 or 1) of this file's header.
  std::string Key() const;

  // The glyph of `code`: false when the section has none (no record, no open file, or a box
  // wider or taller than kPixelFontMaxBox). Otherwise the metrics and, with a target, the bitmap:
  // the target becomes black box width x height at 8 bits and holds the bytes of the glyph's range
  // of the file, clipped to the file; bytes the range does not hold are 0.
  bool GetGlyph(std::uint16_t code, TDIBX* target, platform::TGlyphMetrics& metrics);

  const char* ClassName() const override { return "TPixelFontSection"; }
};

// The section key of a face, size and style: "%s_%d_%d_%d" of the face, the size and flag bits 0
// and 1; "ＭＳ ゴシック_24_0_0" for that face at 24, neither bold nor italic.
std::string PixelFontKey(std::string_view face, std::int32_t size, std::uint32_t flags);

// The registered files, in registration order.
class TPixelFontManager : public THashCollectionOf<TPixelFontSection> {
 public:
  // Registers the file at `fileName` (a host path): null when a section of that file name
  // (letter case aside) exists, which is not opened again, or when the file's key is registered
  // already, and then its file is closed again; the new section otherwise. A file that cannot be
  // opened or is damaged raises (ReadIndex), and leaves the manager as it was, nothing holding
  // the file.
  TPixelFontSection* AddFile(const std::string& fileName);

  // The glyph of `code` in the section of face, size and style (flag bits 0 and 1), drawn into
  // the 8-bit `target`: false when no section has the key or the section has no such glyph.
  // `faceMetrics`, when given, receives the section's text metrics on success.
  bool GetGlyph(std::string_view face, std::int32_t size, std::uint32_t flags, std::uint16_t code,
                TDIBX& target, platform::TGlyphMetrics& metrics,
                TPixelFontMetrics* faceMetrics = nullptr);
  // The same without the bitmap.
  bool GetGlyphMetrics(std::string_view face, std::int32_t size, std::uint32_t flags,
                       std::uint16_t code, platform::TGlyphMetrics& metrics,
                       TPixelFontMetrics* faceMetrics = nullptr);

  // The section at `index` in registration order, or null outside 0..SectionCount-1.
  TPixelFontSection* GetSection(int index) const;
  int SectionCount() const { return Count(); }
  // The section of face, size and style, or null.
  TPixelFontSection* FindSection(std::string_view face, std::int32_t size,
                                 std::uint32_t flags) const;

 private:
  bool Glyph(std::string_view face, std::int32_t size, std::uint32_t flags, std::uint16_t code,
             TDIBX* target, platform::TGlyphMetrics& metrics, TPixelFontMetrics* faceMetrics);
};

// The player's one manager: made by the host before the main window (and freed after it), never
// by a static initialiser; null before and after.
extern std::unique_ptr<TPixelFontManager> PixelFontMan;

}  // namespace orvi
