#include "graphics/dib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/dib_rows.h"

namespace orvi {

namespace {

// The largest pixel buffer a picture may have: its size must fit the 32-bit size fields of the
// bitmap headers.
constexpr std::int64_t kMaxImageBytes = std::numeric_limits<std::int32_t>::max();

// 5-bit and 6-bit components with FillLowBits: the bits below the kept ones are set when the
// component is not 0.
std::uint8_t FillLow(std::uint32_t component, std::uint32_t lowMask, TLowBits lowBits) {
  if (lowBits == TLowBits::Fill && component != 0) component |= lowMask;
  return static_cast<std::uint8_t>(component);
}

}  // namespace

TColorTable GreyRamp() {
  TColorTable table;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    table[i] = TColorEntry{v, v, v};
  }
  return table;
}

TDIB::TDIB() : ColorTable(GreyRamp()) {}

TDIB::~TDIB() = default;

std::int32_t TDIB::GetBitCount() const {
  return m_bitCount == 16 && m_greenMask == 0x03E0 ? 15 : m_bitCount;
}

std::uint8_t* TDIB::GetScanLine(std::int32_t y) {
  if (y < 0 || y >= m_height) throw EOrviError(kScanLineError);
  return m_bits.data() + static_cast<std::ptrdiff_t>(m_height - 1 - y) * m_widthBytes;
}

const std::uint8_t* TDIB::GetScanLine(std::int32_t y) const {
  if (y < 0 || y >= m_height) throw EOrviError(kScanLineError);
  return m_bits.data() + static_cast<std::ptrdiff_t>(m_height - 1 - y) * m_widthBytes;
}

TDIBInfo TDIB::GetInfo() const {
  return TDIBInfo{m_width,   m_height,    m_bitCount, m_widthBytes,
                  m_redMask, m_greenMask, m_blueMask, &ColorTable};
}

void TDIB::SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  if (!IsPictureBitCount(bitCount)) throw EOrviError(kBitCountError);
  std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  if (bitCount == 15) {
    red = 0x7C00, green = 0x03E0, blue = 0x001F;
  } else if (bitCount == 16) {
    red = 0xF800, green = 0x07E0, blue = 0x001F;
  }
  const std::int32_t stored = bitCount == 15 ? 16 : bitCount;
  if (width <= 0 || height <= 0) width = height = 0;
  if (width == m_width && height == m_height && stored == m_bitCount && red == m_redMask &&
      green == m_greenMask && blue == m_blueMask) {
    return;
  }
  // A row has at most (2^31 - 1) x 32 + 31 bits, which fits 64 bits; the product with the
  // height is checked by division before it is formed.
  const std::int64_t widthBytes = (static_cast<std::int64_t>(width) * stored + 31) / 32 * 4;
  if (height != 0 && widthBytes > kMaxImageBytes / height) throw EOrviError(kImageTooLarge);
  const auto size = static_cast<std::size_t>(widthBytes * height);
  std::vector<std::uint8_t> bits;
  if (m_incoming != nullptr && m_incoming->size() == size) {
    bits.swap(*m_incoming);  // pixels made for this size by LoadFromStream
  } else {
    try {
      bits.assign(size, 0);
    } catch (const std::bad_alloc&) {
      throw EOrviError(kImageTooLarge);
    }
  }
  m_bits.swap(bits);
  m_width = width;
  m_height = height;
  m_bitCount = stored;
  m_redMask = red;
  m_greenMask = green;
  m_blueMask = blue;
  m_widthBytes = static_cast<std::int32_t>(widthBytes);
}

void TDIB::SetWidth(std::int32_t width) {
  SetSize(width, m_height, GetBitCount());
}

void TDIB::SetHeight(std::int32_t height) {
  SetSize(m_width, height, GetBitCount());
}

void TDIB::Clear() {
  SetSize(0, 0, GetBitCount());
}

std::uint32_t TDIB::GetPixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return dibrows::Get(GetScanLine(y), m_bitCount, x);
}

void TDIB::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  dibrows::Set(GetScanLine(y), m_bitCount, x, value);
}

std::uint32_t TDIB::NearestIndex(std::int32_t r, std::int32_t g, std::int32_t b) const {
  const int count = m_bitCount <= 8 ? 1 << m_bitCount : 256;
  std::uint32_t best = 0;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (int i = 0; i < count; ++i) {
    const std::int64_t dr = r - ColorTable[i].R, dg = g - ColorTable[i].G, db = b - ColorTable[i].B;
    const std::int64_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(i);
    }
  }
  return best;
}

std::uint32_t TDIB::RGBToPixel(std::int32_t r, std::int32_t g, std::int32_t b) const {
  const auto ur = static_cast<std::uint32_t>(r), ug = static_cast<std::uint32_t>(g),
             ub = static_cast<std::uint32_t>(b);
  switch (GetBitCount()) {
    case 15:
      return ((ur << 10) & 0x7FFF) | ((ug << 5) & 0x03FF) | (ub & 0x1F);
    case 16:
      return ((ur << 11) & 0xFFFF) | ((ug << 5) & 0x07FF) | (ub & 0x1F);
    case 24:
    case 32:
      return ((ur & 0xFF) << 16) | ((ug & 0xFF) << 8) | (ub & 0xFF);
    default:
      return NearestIndex(r & 0xFF, g & 0xFF, b & 0xFF);
  }
}

TColorEntry TDIB::PixelToRGB(std::uint32_t pixel) const {
  switch (GetBitCount()) {
    case 15:
      return TColorEntry{static_cast<std::uint8_t>((pixel >> 10) & 0x1F),
                         static_cast<std::uint8_t>((pixel >> 5) & 0x1F),
                         static_cast<std::uint8_t>(pixel & 0x1F)};
    case 16:
      return TColorEntry{static_cast<std::uint8_t>((pixel >> 11) & 0x1F),
                         static_cast<std::uint8_t>((pixel >> 5) & 0x3F),
                         static_cast<std::uint8_t>(pixel & 0x1F)};
    case 24:
    case 32:
      return TColorEntry{static_cast<std::uint8_t>(pixel >> 16),
                         static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
    default:
      // The table has 256 entries; a larger value would read past it.
      return pixel < ColorTable.size() ? ColorTable[pixel] : TColorEntry{};
  }
}

std::uint32_t TDIB::RGB8ToPixel(std::int32_t r, std::int32_t g, std::int32_t b) const {
  const std::uint32_t ur = static_cast<std::uint32_t>(r) & 0xFF,
                      ug = static_cast<std::uint32_t>(g) & 0xFF,
                      ub = static_cast<std::uint32_t>(b) & 0xFF;
  switch (GetBitCount()) {
    case 15:
      return ((ur >> 3) << 10) | ((ug >> 3) << 5) | (ub >> 3);
    case 16:
      return ((ur >> 3) << 11) | ((ug >> 2) << 5) | (ub >> 3);
    case 24:
    case 32:
      return (ur << 16) | (ug << 8) | ub;
    default:
      return NearestIndex(static_cast<std::int32_t>(ur), static_cast<std::int32_t>(ug),
                          static_cast<std::int32_t>(ub));
  }
}

TColorEntry TDIB::PixelToRGB8(std::uint32_t pixel, TLowBits lowBits) const {
  switch (GetBitCount()) {
    case 15:
      return TColorEntry{FillLow((pixel & 0x7C00) >> 7, 7, lowBits),
                         FillLow((pixel & 0x03E0) >> 2, 7, lowBits),
                         FillLow((pixel << 3) & 0xFF, 7, lowBits)};
    case 16:
      return TColorEntry{FillLow((pixel & 0xF800) >> 8, 7, lowBits),
                         FillLow((pixel & 0x07E0) >> 3, 3, lowBits),
                         FillLow((pixel << 3) & 0xFF, 7, lowBits)};
    default:
      return PixelToRGB(pixel);
  }
}

void TDIB::SetBitCount(std::int32_t bitCount) {
  if (!IsPictureBitCount(bitCount)) throw EOrviError(kBitCountError);
  if (bitCount == GetBitCount()) return;
  if (IsEmpty()) {
    SetSize(0, 0, bitCount);
    return;
  }
  TDIB target;
  target.ColorTable = ColorTable;
  target.SetSize(m_width, m_height, bitCount);
  const bool toIndex = bitCount <= 8;
  // Colours repeat: the nearest index of each one is looked up once.
  std::unordered_map<std::uint32_t, std::uint32_t> nearest;
  for (std::int32_t y = 0; y < m_height; ++y) {
    for (std::int32_t x = 0; x < m_width; ++x) {
      const TColorEntry c = PixelToRGB8(GetPixel(x, y), TLowBits::Fill);
      std::uint32_t value;
      if (toIndex) {
        const std::uint32_t key = (c.R << 16) | (c.G << 8) | c.B;
        const auto found = nearest.find(key);
        value = found != nearest.end()
                    ? found->second
                    : nearest.emplace(key, target.NearestIndex(c.R, c.G, c.B)).first->second;
      } else {
        value = target.RGB8ToPixel(c.R, c.G, c.B);
      }
      target.SetPixel(x, y, value);
    }
  }
  m_bits.swap(target.m_bits);
  m_bitCount = target.m_bitCount;
  m_redMask = target.m_redMask;
  m_greenMask = target.m_greenMask;
  m_blueMask = target.m_blueMask;
  m_widthBytes = target.m_widthBytes;
}

void TDIB::Assign(const TDIB& source) {
  if (&source == this) return;
  m_bits = source.m_bits;
  m_width = source.m_width;
  m_height = source.m_height;
  m_bitCount = source.m_bitCount;
  m_redMask = source.m_redMask;
  m_greenMask = source.m_greenMask;
  m_blueMask = source.m_blueMask;
  m_widthBytes = source.m_widthBytes;
  ColorTable = source.ColorTable;
}

void TDIB::LoadFromStream(TStream& stream) {
  // The file is read into a picture of its own, so that damaged data leaves this one as it was;
  // its pixel buffer then becomes this picture's, so that a load holds one new image, not two.
  TDIB picture;
  ReadBmp(stream, picture);
  // Through the virtual SetSize, so that a derived picture sizes what it keeps beside the pixels;
  // the base's sizing takes the read pixels instead of making a buffer of its own.
  struct TIncoming {
    TDIB& Self;
    ~TIncoming() { Self.m_incoming = nullptr; }
  } incoming{*this};
  m_incoming = &picture.m_bits;
  SetSize(picture.GetWidth(), picture.GetHeight(), picture.GetBitCount());
  ColorTable = picture.ColorTable;
  // A picture that already had this size and format keeps its buffer through SetSize.
  if (!picture.m_bits.empty()) TakeBits(picture);
}

void TDIB::SaveToStream(TStream& stream) const {
  WriteBmp(stream, *this);
}

void TDIB::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TDIB::SaveToFile(const std::string& fileName) const {
  // Encoded in memory first and written atomically, so that a picture or a disk that cannot be
  // written leaves the old file in place, never half a file.
  TMemoryStream data;
  SaveToStream(data);
  data.SaveToFile(fileName);
}

}  // namespace orvi
