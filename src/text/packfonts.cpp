#include "text/packfonts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/rangestreams.h"
#include "core/records.h"
#include "core/zlibstreams.h"
#include "graphics/dibx_memory.h"
#include "platform/files.h"

namespace orvi {

std::unique_ptr<TPixelFontManager> PixelFontMan;

namespace {

constexpr char kSignature[] = "OrviPixelFont";

// Offsets inside the header, which starts at file offset 14.
constexpr int kIndexSizeAt = 4;
constexpr int kFaceAt = 12;
constexpr int kCellHeightAt = 76;
constexpr int kFlagsAt = 80;
constexpr int kCountAt = 88;
constexpr int kMetricsAt = 92;
constexpr int kListedAt = 304;
// Fields of the text-metrics record that the layout uses, from the record's start.
constexpr int kAscentAt = 8;
constexpr int kStrikeoutSizeAt = 180;
constexpr int kStrikeoutPositionAt = 184;
constexpr int kUnderscoreSizeAt = 188;

// The largest glyph count: record 65535 would be the code map's "no glyph".
constexpr std::int32_t kMaxGlyphs = 65535;

[[noreturn]] void RaiseDamaged(const std::string& fileName) {
  throw EOrviError(platform::HostPathText(fileName) + "\r\n" + kPixelFontDamaged);
}

// The int32 at `at` of the header, read as the stream routines read every stored field.
std::int32_t HeaderInt(const std::array<std::uint8_t, kPixelFontHeaderSize>& header, int at) {
  TMemoryStream s;
  s.Write(header.data() + at, 4);
  s.SetPosition(0);
  return StreamReadInt(s);
}

}  // namespace

// ---- TPixelFontSection

// Every entry of the code map "no glyph": 0xFFFF is all ones in each byte.
TPixelFontSection::TPixelFontSection() {
  std::memset(CodeMap.data(), 0xFF, sizeof CodeMap);
}
TPixelFontSection::~TPixelFontSection() = default;

void TPixelFontSection::ReadIndex() {
  assert(File != nullptr);
  File->SetPosition(0);
  const std::int64_t fileSize = File->GetSize();

  std::uint8_t signature[kPixelFontSignatureSize] = {};
  if (File->Read(signature, sizeof signature) != sizeof signature ||
      std::strncmp(reinterpret_cast<const char*>(signature), kSignature, sizeof signature) != 0) {
    RaiseDamaged(FileName);
  }
  if (File->Read(Header.data(), kPixelFontHeaderSize) != kPixelFontHeaderSize) {
    RaiseDamaged(FileName);
  }

  // The stored index length and count are checked before anything is sized by them: the index
  // must lie inside the file, and the count must leave the map's "no glyph" value unused.
  const std::int32_t indexSize = HeaderInt(Header, kIndexSizeAt);
  const std::int32_t count = HeaderInt(Header, kCountAt);
  if (indexSize < 0 || kPixelFontIndexStart + std::int64_t{indexSize} > fileSize) {
    RaiseDamaged(FileName);
  }
  if (count < 0 || count > kMaxGlyphs) RaiseDamaged(FileName);
  DataStart = kPixelFontIndexStart + std::int64_t{indexSize};

  TMemoryStream index;
  if (indexSize != 0) {
    index.SetSize(indexSize);
    if (File->Read(index.Memory(), indexSize) != indexSize) RaiseDamaged(FileName);
    try {
      // N records are all the index can hold: more is as damaged as a broken stream.
      DecompressStreamBounded(index, std::int64_t{count} * kPixelFontRecordSize);
    } catch (const EOrviError&) {
      RaiseDamaged(FileName);
    }
  }

  const std::int64_t whole = std::min<std::int64_t>(count, index.GetSize() / kPixelFontRecordSize);
  std::memset(CodeMap.data(), 0xFF, sizeof CodeMap);
  Glyphs.assign(static_cast<std::size_t>(whole), TPixelFontGlyph{});
  index.SetPosition(0);
  for (std::int64_t r = 0; r < whole; ++r) {
    const auto code = static_cast<std::uint16_t>(StreamReadWord(index));
    CodeMap[code] = static_cast<std::uint16_t>(r);
    TPixelFontGlyph& g = Glyphs[static_cast<std::size_t>(r)];
    g.BlackBoxX = static_cast<std::uint16_t>(StreamReadWord(index));
    g.BlackBoxY = static_cast<std::uint16_t>(StreamReadWord(index));
    g.OriginX = StreamReadWord(index);
    g.OriginY = StreamReadWord(index);
    g.CellIncX = StreamReadWord(index);
    g.CellIncY = StreamReadWord(index);
    g.Offset = StreamReadInt(index);
  }
}

std::string TPixelFontSection::FaceName() const {
  const auto* face = reinterpret_cast<const char*>(Header.data() + kFaceAt);
  // Without a zero byte the name is all 64 bytes, never more.
  const void* zero = std::memchr(face, 0, kPixelFontFaceSize);
  const auto length = zero != nullptr ? static_cast<const char*>(zero) - face : kPixelFontFaceSize;
  return std::string(face, static_cast<std::size_t>(length));
}

std::int32_t TPixelFontSection::CellHeight() const {
  return HeaderInt(Header, kCellHeightAt);
}

std::uint8_t TPixelFontSection::Flags() const {
  return Header[kFlagsAt];
}

std::uint8_t TPixelFontSection::Listed() const {
  return Header[kListedAt];
}

TPixelFontMetrics TPixelFontSection::Metrics() const {
  TPixelFontMetrics m;
  m.Stored = std::span<const std::uint8_t>(Header.data() + kMetricsAt, kPixelFontMetricsSize);
  m.Ascent = HeaderInt(Header, kMetricsAt + kAscentAt);
  m.StrikeoutSize = HeaderInt(Header, kMetricsAt + kStrikeoutSizeAt);
  m.StrikeoutPosition = HeaderInt(Header, kMetricsAt + kStrikeoutPositionAt);
  m.UnderscoreSize = HeaderInt(Header, kMetricsAt + kUnderscoreSizeAt);
  return m;
}

std::string TPixelFontSection::Key() const {
  return PixelFontKey(FaceName(), CellHeight(), Flags());
}

bool TPixelFontSection::GetGlyph(std::uint16_t code, TDIBX* target,
                                 platform::TGlyphMetrics& metrics) {
  const std::uint16_t r = CodeMap[code];
  if (r == kPixelFontNoGlyph || File == nullptr) return false;
  const TPixelFontGlyph& g = Glyphs[r];
  // The box sizes the glyph surface, so it is held to what the outline fonts may have.
  if (g.BlackBoxX > kPixelFontMaxBox || g.BlackBoxY > kPixelFontMaxBox) return false;

  metrics.BlackBoxX = g.BlackBoxX;
  metrics.BlackBoxY = g.BlackBoxY;
  metrics.GlyphOriginX = g.OriginX;
  metrics.GlyphOriginY = g.OriginY;
  metrics.CellIncX = g.CellIncX;
  metrics.CellIncY = g.CellIncY;
  if (target == nullptr) return true;

  target->SetSize(g.BlackBoxX, g.BlackBoxY, 8);
  if (target->GetWidth() == 0) return true;
  // The surface's rows are bottom-up in memory with the file's row length, so the bitmap is read
  // into its pixel memory as it stands.
  const std::int64_t rowBytes = (std::int64_t{g.BlackBoxX} + 3) & ~std::int64_t{3};
  const std::int64_t bytes = rowBytes * g.BlackBoxY;
  assert(target->Image.GetWidthBytes() == rowBytes && target->Image.GetImageSize() == bytes);
  std::uint8_t* bits = target->Image.GetBits();

  // The range runs to the next record's bitmap (or the file's end), held inside the file; a
  // negative offset or a range that ends before it begins reads nothing.
  const std::int64_t fileSize = File->GetSize();
  const std::int64_t start = DataStart + g.Offset;
  std::int64_t end = static_cast<std::size_t>(r) + 1 < Glyphs.size()
                         ? DataStart + Glyphs[static_cast<std::size_t>(r) + 1].Offset
                         : fileSize;
  end = std::min(end, fileSize);
  std::int64_t got = 0;
  if (g.Offset >= 0 && start < end) {
    TRangeStream range;
    range.Attach(*File, std::min(end - start, bytes), start);
    while (got < range.Size) {
      const std::int64_t n = range.Read(bits + got, range.Size - got);
      if (n <= 0) break;
      got += n;
    }
  }
  // What the file does not hold is blank, whatever the surface held before.
  std::memset(bits + got, 0, static_cast<std::size_t>(bytes - got));
  return true;
}

std::string PixelFontKey(std::string_view face, std::int32_t size, std::uint32_t flags) {
  std::string key(face);
  key += '_';
  key += std::to_string(size);
  key += (flags & kPixelFontBold) != 0 ? "_1" : "_0";
  key += (flags & kPixelFontItalic) != 0 ? "_1" : "_0";
  return key;
}

// ---- TPixelFontManager

TPixelFontSection* TPixelFontManager::AddFile(const std::string& fileName) {
  for (int i = 0; i < Count(); ++i) {
    if (AnsiSameText(Items(i).FileName, fileName)) return nullptr;
  }
  // The section joins the collection only once its file has read: a damaged file leaves no
  // section behind, and freeing the section closes the file, so nothing holds the host's copy
  // when the error reaches it.
  auto section = std::make_unique<TPixelFontSection>();
  section->FileName = fileName;
  section->File = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  section->ReadIndex();
  const std::string key = section->Key();
  if (Find(key) != nullptr) return nullptr;
  TPixelFontSection& added = Adopt(std::move(section));
  added.SetName(key);
  return &added;
}

TPixelFontSection* TPixelFontManager::FindSection(std::string_view face, std::int32_t size,
                                                  std::uint32_t flags) const {
  return Find(PixelFontKey(face, size, flags));
}

bool TPixelFontManager::Glyph(std::string_view face, std::int32_t size, std::uint32_t flags,
                              std::uint16_t code, TDIBX* target, platform::TGlyphMetrics& metrics,
                              TPixelFontMetrics* faceMetrics) {
  TPixelFontSection* section = FindSection(face, size, flags);
  if (section == nullptr || !section->GetGlyph(code, target, metrics)) return false;
  if (faceMetrics != nullptr) *faceMetrics = section->Metrics();
  return true;
}

bool TPixelFontManager::GetGlyph(std::string_view face, std::int32_t size, std::uint32_t flags,
                                 std::uint16_t code, TDIBX& target,
                                 platform::TGlyphMetrics& metrics, TPixelFontMetrics* faceMetrics) {
  return Glyph(face, size, flags, code, &target, metrics, faceMetrics);
}

bool TPixelFontManager::GetGlyphMetrics(std::string_view face, std::int32_t size,
                                        std::uint32_t flags, std::uint16_t code,
                                        platform::TGlyphMetrics& metrics,
                                        TPixelFontMetrics* faceMetrics) {
  return Glyph(face, size, flags, code, nullptr, metrics, faceMetrics);
}

TPixelFontSection* TPixelFontManager::GetSection(int index) const {
  return index >= 0 && index < Count() ? &Items(index) : nullptr;
}

}  // namespace orvi
