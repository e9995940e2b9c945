#pragma once

// Character styles of a message document: one shared, reference-counted record per distinct set
// of character attributes, kept in the document's style list, and the list's measuring of
// characters in a style.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "core/streams.h"

namespace orvi {

namespace platform {
class TFontRasterizer;
}

class TZuWord;

// The flag bits of a style.
inline constexpr std::uint8_t kStyleBold = 1;
inline constexpr std::uint8_t kStyleItalic = 2;
inline constexpr std::uint8_t kStyleUnderline = 4;
inline constexpr std::uint8_t kStyleStrikeOut = 8;

// The face a style falls back to when neither it nor the document names one that is installed.
inline constexpr const char* kDefaultStyleFace = "ＭＳ ゴシック";

// The ten values of a style after its count. A colour of -1 is the document's default (its link
// colour for a linked glyph); a size of 0 the default size; an empty face the default face; a
// border width or shadow offset below 0 the document's default.
struct TDecorateValues {
  std::int32_t Color = -1;
  std::int32_t BorderColor = -1;
  std::int32_t ShadowColor = -1;
  std::int32_t Size = 0;
  std::uint8_t Flags = 0;
  std::string Face;
  std::uint8_t NoBreak = 0;
  std::string Ruby;
  std::int32_t BorderWidth = 0;
  std::int32_t ShadowOffset = 0;

  // Every value equal, the strings byte for byte.
  bool operator==(const TDecorateValues&) const = default;
};

// One character style; held by every glyph that shows it, counted by RefCount.
class TDecorate {
 public:
  std::int32_t RefCount = 0;
  std::int32_t Color = -1;
  std::int32_t BorderColor = -1;
  std::int32_t ShadowColor = -1;
  std::int32_t Size = 0;
  std::uint8_t Flags = 0;
  std::string Face;
  std::uint8_t NoBreak = 0;
  std::string Ruby;
  std::int32_t BorderWidth = 0;
  std::int32_t ShadowOffset = 0;

  TDecorateValues Values() const;
  void SetValues(const TDecorateValues& values);
  // Equal in the ten values after the count.
  bool Equals(const TDecorateValues& values) const;
  // Its record of a message stream of `version` (wordstream.cpp). The stored count is read and
  // dropped: the glyphs that take the style count themselves.
  void ReadFromStream(TStream& stream, std::int32_t version);
};

// The largest width or height a character cell is measured at, whatever its stored size.
inline constexpr std::int32_t kMaxCharExtent = 0x7FFF;

// The width and height a character takes.
struct TCharExtent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TCharExtent&) const = default;
};

// The document's styles. The list owns them; glyphs hold borrowed pointers whose lifetime the
// reference count governs (ReleaseStyle frees a style when its last holder lets go).
class TDecorateList {
 public:
  // `rasterizer` measures characters when the document's widths are not fixed; borrowed, may be
  // null (no font then ever selects).
  TDecorateList(TZuWord& document, platform::TFontRasterizer* rasterizer);
  ~TDecorateList();
  TDecorateList(const TDecorateList&) = delete;
  TDecorateList& operator=(const TDecorateList&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
  // Null out of range.
  TDecorate* Items(std::int32_t i) const;
  std::int32_t IndexOf(const TDecorate* style) const;

  // The first style equal to `values` in list order that some glyph holds, or null: a stream's
  // style that no glyph holds is never merged into, so it stays until Clear.
  TDecorate* FindStyle(const TDecorateValues& values) const;
  // An equal style with its count raised, or a new one with count 1 at the end.
  TDecorate* AddStyle(const TDecorateValues& values);
  // Count - 1; at 0 or below the style leaves the list and is freed. Null does nothing.
  void ReleaseStyle(TDecorate* style);
  // Moves `reference` (a held style, or null for none held yet) to a style equal to `values`.
  void ChangeStyle(TDecorate*& reference, const TDecorateValues& values);
  // Appends a style as a stream brings it: never merged with an equal one, its count as stored.
  TDecorate* AppendStored(const TDecorateValues& values, std::int32_t refCount);
  // Reads a stream's style count and appends that many styles, each at count 0 until glyphs take
  // it (wordstream.cpp). A negative count reads nothing; a count that the bytes left cannot hold
  // raises "Stream read error" before anything is appended; a record that ends early raises the
  // stream's error, the styles read before it staying.
  void ReadFromStream(TStream& stream, std::int32_t version);
  // Frees every style, whatever its count.
  void Clear();

  // Selects the font of `style` (null: the document's defaults) for measuring.
  void SelectFont(const TDecorate* style, bool underline);
  // The cell a character of `style` (null: the document's defaults) takes.
  TCharExtent MeasureChar(const TDecorate* style, std::uint16_t code, bool underline);

  // The font record built by the last SelectFont.
  const TLogFont& FontRecord() const { return m_logFont; }
  // The measuring font in force: face, cell height and style bits; the face is empty while no
  // font has ever been selected.
  const std::string& SelectedFace() const { return m_selectedFace; }
  std::int32_t SelectedHeight() const { return m_selectedHeight; }
  std::uint8_t SelectedFlags() const { return m_selectedFlags; }

 private:
  TZuWord& m_document;
  platform::TFontRasterizer* m_rasterizer;
  std::vector<std::unique_ptr<TDecorate>> m_items;
  // The style whose font is selected; forgotten when that style is freed, so that a new style
  // made at the same address is never taken for it.
  const TDecorate* m_lastMeasured = nullptr;
  TLogFont m_logFont;
  std::string m_selectedFace;
  std::int32_t m_selectedHeight = 0;
  std::uint8_t m_selectedFlags = 0;
};

}  // namespace orvi
