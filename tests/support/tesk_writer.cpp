/*
 * Builds layered image files in memory in two layouts: a deflated XML header followed by planes,
 * or plain records for frames and layers. RowsBody and BlocksBody turn image rows into plane
 * bodies, which a caller may pass through Zlib before they are stored. TeskXmlFile appends its
 * planes exactly as given, while TeskOldFile adds the size before each layer plane itself. Header
 * values are not checked against the bodies, so the caller keeps sizes, block dimensions and
 * identCode in agreement.
 */
#include "support/tesk_writer.h"

#include <algorithm>
#include <stdexcept>

#include <zlib.h>

#include "core/scramble_settings.h"

namespace orvi::test {

void PutInt(TBytes& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutByte(TBytes& out, std::uint8_t value) {
  out.push_back(value);
}

void PutStr(TBytes& out, std::string_view text) {
  PutInt(out, static_cast<std::int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void PutBytes(TBytes& out, const TBytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutPlane(TBytes& out, const TBytes& body) {
  PutInt(out, static_cast<std::int32_t>(body.size()));
  PutBytes(out, body);
}

TBytes Zlib(const TBytes& bytes) {
  // compressBound gives the largest size the result can need. compress2 then replaces size with
  // the length really used, and the resize below cuts the buffer to it.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  TBytes out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

std::vector<std::int32_t> DrawOrder(std::int32_t identCode, std::int32_t n) {
  std::vector<std::int32_t> pool;
  for (std::int32_t i = 0; i < n; ++i) pool.push_back(i);
  std::uint32_t state = 0;
  const std::uint32_t m = ScrambleSettings().RandomMultiplier;
  std::vector<std::int32_t> order;
  while (!pool.empty()) {
    // The state starts at 0, so the first draw depends on identCode alone: with identCode 7 and n
    // = 4 the state is 7, k is 3 and item 3 goes first. The next draw takes 7 x m + 7 modulo the 3
    // items left. Unsigned arithmetic gives the wrap at 2^32.
    state = state * m + static_cast<std::uint32_t>(identCode);
    const std::size_t k = state % pool.size();
    order.push_back(pool[k]);
    // Erasing keeps the remaining items in ascending order. Swapping in the last item instead
    // would be quicker but would change every later draw.
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return order;
}

TBytes RowsBody(const TPlaneRows& rows, TRowOrder order, std::int32_t identCode) {
  TBytes out;
  if (order == roTopDown) {
    for (const TBytes& r : rows) PutBytes(out, r);
    return out;
  }
  for (std::int32_t d : DrawOrder(identCode, static_cast<std::int32_t>(rows.size()))) {
    PutBytes(out, rows[static_cast<std::size_t>(d)]);
  }
  return out;
}

TBytes BlocksBody(const TPlaneRows& rows, std::int32_t width, std::int32_t bits,
                  std::int32_t blockWidth, std::int32_t blockHeight,
                  std::vector<TBlockEntry> entries, TRowOrder order, std::int32_t identCode) {
  const auto height = static_cast<std::int32_t>(rows.size());
  // Rounds up so that a partial block at the edge counts: width 10 with blocks of 4 gives (10 + 3)
  // / 4 = 3 columns.
  const std::int32_t cols = (width + blockWidth - 1) / blockWidth;
  const std::int32_t blockRows = (height + blockHeight - 1) / blockHeight;
  const std::int32_t n = cols * blockRows;
  if (entries.empty()) entries.assign(static_cast<std::size_t>(n), TBlockEntry{});
  // The table needs exactly one entry per block, partial edge blocks included.
  if (static_cast<std::int32_t>(entries.size()) != n) throw std::runtime_error("table size");
  TBytes out;
  if (order == roTopDown) {
    for (const TBlockEntry& e : entries) {
      PutInt(out, e.A);
      PutInt(out, e.B);
    }
  } else {
    // Only the table is permuted. The entries vector stays in block order, and the pixel loop
    // below relies on that.
    for (std::int32_t d : DrawOrder(identCode, n)) {
      PutInt(out, entries[static_cast<std::size_t>(d)].A);
      PutInt(out, entries[static_cast<std::size_t>(d)].B);
    }
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // Blocks that refer to another block add no pixels, so the raw blocks lie directly behind one
    // another.
    if (entries[static_cast<std::size_t>(i)].A != -1) continue;
    const std::int32_t x = i % cols * blockWidth;
    const std::int32_t y = i / cols * blockHeight;
    // Blocks at the right and bottom edges are cut to the image: at width 10 the block starting at
    // x = 8 is 2 pixels wide.
    const std::int32_t w = std::min(blockWidth, width - x);
    const std::int32_t h = std::min(blockHeight, height - y);
    // The left edge has to fall on a byte boundary, so blockWidth x bits must be a multiple of 8
    // when there is more than one column. At 24 bits, x = 8 and w = 2 give from = 24 and bytes =
    // 6.
    const std::size_t from = static_cast<std::size_t>(x) * bits / 8;
    const std::size_t bytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
    for (std::int32_t k = 0; k < h; ++k) {
      const TBytes& row = rows[static_cast<std::size_t>(y + k)];
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(from),
                 row.begin() + static_cast<std::ptrdiff_t>(from + bytes));
    }
  }
  return out;
}

std::string XmlDeclaration() {
  return "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n";
}

// Children are inserted as they are and need their own line breaks, which the result of a nested
// call already ends with.
std::string XmlElement(std::string_view name, std::string_view attrs, std::string_view children) {
  std::string open = "<" + std::string(name);
  if (!attrs.empty()) open += " " + std::string(attrs);
  if (children.empty()) return open + " />\r\n";
  return open + ">\r\n" + std::string(children) + "</" + std::string(name) + ">\r\n";
}

TBytes TeskXmlFile(const std::string& xml, const TBytes& planes, std::string_view signature) {
  TBytes out(signature.begin(), signature.end());
  const TBytes header = Zlib(TBytes(xml.begin(), xml.end()));
  // This is the compressed length; the length of the XML text itself is not stored.
  PutInt(out, static_cast<std::int32_t>(header.size()));
  PutBytes(out, header);
  PutBytes(out, planes);
  return out;
}

// The zero bytes fill each group of single bytes up to four, which makes 20 + 4 + 12 + 4 = 40
// bytes. Adding or dropping a field shifts everything after it.
TBytes OldHeaderRecordBytes(const TOldHeaderRecord& r) {
  TBytes out;
  PutInt(out, r.Version);
  PutInt(out, r.Width);
  PutInt(out, r.Height);
  PutInt(out, r.Bpp);
  PutInt(out, r.Count);
  PutByte(out, r.SyncPal);
  PutByte(out, r.Randomized);
  PutByte(out, r.CompType);
  PutByte(out, 0);
  PutInt(out, r.BGColor);
  PutInt(out, r.BlockWidth);
  PutInt(out, r.BlockHeight);
  PutByte(out, r.NotFillBG);
  PutByte(out, r.CompLevel);
  PutByte(out, 0);
  PutByte(out, 0);
  return out;
}

namespace {

void PutRects(TBytes& out, const std::vector<std::array<std::int32_t, 4>>& rects) {
  PutInt(out, static_cast<std::int32_t>(rects.size()));
  for (const auto& r : rects)
    for (std::int32_t v : r) PutInt(out, v);
}

}  // namespace

TBytes TeskOldFile(const TOldFile& file) {
  TBytes out(file.Signature.begin(), file.Signature.end());
  const std::int32_t v = file.Version;
  // file.Version alone picks the layout. The signature text and Header.Version are written as
  // given and may differ from it.
  if (v < 103) {
    PutInt(out, file.CountOverride >= 0 ? file.CountOverride
                                        : static_cast<std::int32_t>(file.Frames.size()));
    PutByte(out, 0);
    if (v >= 102) PutInt(out, file.BGColor);
  } else {
    TBytes record = OldHeaderRecordBytes(file.Header);
    // Sets the record to the stated size, so the frames begin right where HeaderSize says. From
    // 103 on, the frame count in the file is Header.Count, which the caller must set to match
    // Frames.
    record.resize(static_cast<std::size_t>(file.HeaderSize), 0);
    PutInt(out, file.HeaderSize);
    PutBytes(out, record);
  }
  for (const TOldFrame& f : file.Frames) {
    PutStr(out, f.Name);
    PutInt(out, f.TransColor);
    PutInt(out, f.Delay);
    PutByte(out, f.Disposal);
    PutInt(out, 0);
    PutInt(out, static_cast<std::int32_t>(f.Layers.size()));
    PutInt(out, f.Width);
    PutInt(out, f.Height);
    PutInt(out, f.Bpp);
    // No count is written for the colours, so the list must have the length that Bpp implies, such
    // as 256 entries at 8 bits.
    for (const auto& c : f.Colors) out.insert(out.end(), c.begin(), c.end());
    for (const TOldLayer& l : f.Layers) {
      for (int i = 0; i < 8; ++i) PutByte(out, 0);
      PutByte(out, l.Visible);
      PutInt(out, l.TransColor);
      PutInt(out, l.Alpha);
      if (v >= 101) PutByte(out, l.AlphaOn);
      PutStr(out, l.Name);
      PutPlane(out, l.Pixels);
      // An empty alpha plane still writes its size of 0, which keeps the next layer in place.
      if (v >= 100) PutPlane(out, l.Alpha8);
    }
    // Both lists follow the last layer of the frame, and each writes its count even when empty.
    if (v >= 104) {
      PutRects(out, f.RectsA);
      PutRects(out, f.RectsB);
    }
  }
  return out;
}

}  // namespace orvi::test
