/*
 * Shares character styles between glyphs by reference count and works out the cell a character
 * takes in a style. A glyph asks for a style by its values and gets a counted pointer to an equal
 * record or to a new one. ChangeStyle moves one holder to other values without touching the rest,
 * and ReleaseStyle frees a record with its last holder. MeasureChar goes through SelectFont, whose
 * font stays in force between calls; m_lastMeasured ties that font to one record and is dropped
 * when the record is freed or rewritten.
 */
#include "text/zuwords/decorate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/font_rasterizer.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/zuword.h"

namespace orvi {

// RefCount is left out here and in SetValues, so values can be copied between styles without
// disturbing who holds them.
TDecorateValues TDecorate::Values() const {
  TDecorateValues v;
  v.Color = Color;
  v.BorderColor = BorderColor;
  v.ShadowColor = ShadowColor;
  v.Size = Size;
  v.Flags = Flags;
  v.Face = Face;
  v.NoBreak = NoBreak;
  v.Ruby = Ruby;
  v.BorderWidth = BorderWidth;
  v.ShadowOffset = ShadowOffset;
  return v;
}

void TDecorate::SetValues(const TDecorateValues& v) {
  Color = v.Color;
  BorderColor = v.BorderColor;
  ShadowColor = v.ShadowColor;
  Size = v.Size;
  Flags = v.Flags;
  Face = v.Face;
  NoBreak = v.NoBreak;
  Ruby = v.Ruby;
  BorderWidth = v.BorderWidth;
  ShadowOffset = v.ShadowOffset;
}

bool TDecorate::Equals(const TDecorateValues& v) const {
  // The order the list has always compared in: the cheap integers first, the strings last.
  return Color == v.Color && BorderColor == v.BorderColor && Size == v.Size &&
         BorderWidth == v.BorderWidth && ShadowOffset == v.ShadowOffset &&
         ShadowColor == v.ShadowColor && Flags == v.Flags && Face == v.Face &&
         NoBreak == v.NoBreak && Ruby == v.Ruby;
}

TDecorateList::TDecorateList(TZuWord& document, platform::TFontRasterizer* rasterizer)
    : m_document(document), m_rasterizer(rasterizer) {}

TDecorateList::~TDecorateList() = default;

TDecorate* TDecorateList::Items(std::int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return m_items[static_cast<std::size_t>(i)].get();
}

// Compares addresses, not values: an equal style of another list gives -1.
std::int32_t TDecorateList::IndexOf(const TDecorate* style) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].get() == style) return static_cast<std::int32_t>(i);
  }
  return -1;
}

TDecorate* TDecorateList::FindStyle(const TDecorateValues& values) const {
  for (const auto& item : m_items) {
    if (item->RefCount > 0 && item->Equals(values)) return item.get();
  }
  return nullptr;
}

TDecorate* TDecorateList::AddStyle(const TDecorateValues& values) {
  if (TDecorate* found = FindStyle(values)) {
    ++found->RefCount;
    return found;
  }
  return AppendStored(values, 1);
}

// Each style is its own heap object, so the pointers glyphs hold stay valid when the vector grows
// or an earlier style is erased.
TDecorate* TDecorateList::AppendStored(const TDecorateValues& values, std::int32_t refCount) {
  auto style = std::make_unique<TDecorate>();
  style->SetValues(values);
  style->RefCount = refCount;
  m_items.push_back(std::move(style));
  return m_items.back().get();
}

void TDecorateList::ReleaseStyle(TDecorate* style) {
  if (style == nullptr) return;
  --style->RefCount;
  if (style->RefCount > 0) return;
  const std::int32_t i = IndexOf(style);
  if (i < 0) return;  // not ours: never free what the list does not own
  // Must come before the erase, which frees the record.
  if (m_lastMeasured == style) m_lastMeasured = nullptr;
  m_items.erase(m_items.begin() + i);
}

void TDecorateList::ChangeStyle(TDecorate*& reference, const TDecorateValues& values) {
  TDecorate* found = FindStyle(values);
  if (found != nullptr && found != reference) {
    // The new style is counted before the old one is released, and the reference moves last
    // because ReleaseStyle may free what it points to.
    ++found->RefCount;
    ReleaseStyle(reference);
    reference = found;
  } else if (reference != nullptr && reference->RefCount <= 1) {
    // The only holder: the style becomes the new values where it stands.
    if (m_lastMeasured == reference) m_lastMeasured = nullptr;
    // Rewriting in place keeps the address, so without the reset above MeasureChar would take the
    // old font for the new values.
    reference->SetValues(values);
  } else if (reference != nullptr) {
    // The count is at least 2 here, so a plain decrement cannot leave an unheld style behind. When
    // the values are the style's own, AddStyle finds it again and restores the count.
    --reference->RefCount;
    reference = AddStyle(values);
  } else {
    reference = AddStyle(values);
  }
}

void TDecorateList::Clear() {
  m_items.clear();
  m_lastMeasured = nullptr;
}

// Builds the font record, then looks for an installed face: the style's, else the document's, else
// kDefaultStyleFace. If the face chosen is not installed, kDefaultStyleFace is tried as well.
void TDecorateList::SelectFont(const TDecorate* style, bool underline) {
  TLogFont record;
  record.lfHeight = style != nullptr && style->Size != 0 ? style->Size : m_document.DefaultSize;
  const std::uint8_t flags = style != nullptr ? style->Flags : 0;
  record.lfWeight = (flags & kStyleBold) != 0 ? 700 : 400;
  record.lfItalic = (flags & kStyleItalic) != 0 ? 1 : 0;
  record.lfUnderline = underline || (flags & kStyleUnderline) != 0 ? 1 : 0;
  record.lfStrikeOut = (flags & kStyleStrikeOut) != 0 ? 1 : 0;
  std::string face = style != nullptr ? style->Face : std::string();
  if (face.empty()) face = m_document.DefaultFace;
  if (face.empty()) face = kDefaultStyleFace;
  const TInstalledFont* font = nullptr;
  if (FontPixelMan) {
    font = FontPixelMan->FindInstalledFont(face);
    if (font == nullptr) font = FontPixelMan->FindInstalledFont(kDefaultStyleFace);
  }
  std::memcpy(record.lfFaceName, face.data(), std::min(face.size(), sizeof(record.lfFaceName) - 1));
  // Stored before the installed check, so FontRecord shows this request even when the selected
  // face, height and flags stay as they were.
  m_logFont = record;
  // Neither face installed: the font selected before stays in force.
  if (font == nullptr) return;
  // The installed font's own name and character set replace the requested ones, so the rasterizer
  // is asked for a face that exists.
  std::memcpy(m_logFont.lfFaceName, font->LogFont.lfFaceName, sizeof(m_logFont.lfFaceName));
  m_logFont.lfFaceName[sizeof(m_logFont.lfFaceName) - 1] = '\0';
  m_logFont.lfCharSet = font->LogFont.lfCharSet;
  m_selectedFace = m_logFont.lfFaceName;
  // Wide, so that the most negative size has a magnitude too.
  m_selectedHeight = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(record.lfHeight)), kMaxCharExtent));
  m_selectedFlags =
      static_cast<std::uint8_t>((record.lfWeight >= 700 ? platform::FONT_BOLD : 0) |
                                (record.lfItalic != 0 ? platform::FONT_ITALIC : 0) |
                                (record.lfUnderline != 0 ? platform::FONT_UNDERLINE : 0) |
                                (record.lfStrikeOut != 0 ? platform::FONT_STRIKEOUT : 0));
}

// Starts from a square of the font size and widens it step by step. With fixed widths, size 24,
// italic, ruby, border 1 and shadow 2, the width is 24 + 4 + 2 + 2 = 32 and the height 24 + 12 + 2
// + 2 = 40.
TCharExtent TDecorateList::MeasureChar(const TDecorate* style, std::uint16_t code, bool underline) {
  // Sizes, borders and shadows come from stored data and may be anything: the sums are made wide
  // and the cell held to kMaxCharExtent, so that no value overflows here or in the layout's sums.
  std::int64_t height = style != nullptr && style->Size != 0 ? style->Size : m_document.DefaultSize;
  if (style != m_lastMeasured) {
    m_lastMeasured = style;
    SelectFont(style, underline);
  }
  std::int64_t width = height;
  if (m_document.FontChangeable == 0 && m_rasterizer != nullptr && !m_selectedFace.empty()) {
    // Without a font ever selected the width stays the height, never a character of no width.
    if (const auto abc =
            m_rasterizer->CharAbcWidths(m_selectedFace, m_selectedHeight, m_selectedFlags, code)) {
      // A positive C is space after the character and counts; a negative C is an overhang and does
      // not narrow the cell. A 1, B 10 and C -2 give 11.
      width = static_cast<std::int64_t>(abc->A) + abc->B + (abc->C > 0 ? abc->C : 0);
    }
  }
  // The slant is taken from the height before ruby raises it, so ruby does not widen an italic
  // character.
  if (style != nullptr && (style->Flags & kStyleItalic) != 0) width += height / 5;
  if (style != nullptr && !style->Ruby.empty()) height += std::max<std::int64_t>(1, height / 2);
  const std::int64_t border = style != nullptr && style->BorderWidth >= 0
                                  ? style->BorderWidth
                                  : m_document.DefaultBorderWidth;
  // The border lies on both sides and counts twice; the shadow falls to one side and counts once.
  width += 2 * border;
  height += 2 * border;
  const std::int64_t shadow = style != nullptr && style->ShadowOffset >= 0
                                  ? style->ShadowOffset
                                  : m_document.DefaultShadowOffset;
  width += shadow;
  height += shadow;
  TCharExtent e;
  e.Width =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(width, -kMaxCharExtent, kMaxCharExtent));
  e.Height =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(height, -kMaxCharExtent, kMaxCharExtent));
  return e;
}

}  // namespace orvi
