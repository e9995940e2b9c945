#pragma once

// Plain text labels: the short unformatted lines of button captions, list-box and menu items.
// A TZuLabelList holds the lines and the one font setting they share; each line (TZuLabelDIB) is
// measured character by character, rendered once through the glyph renderer (FontPixelMan) into
// its own colour surface and 8-bit mask, and then drawn onto the list's target as often as
// needed. A line renders again only when its text changes, when the owner invalidates it after a
// change of the font settings, or when the target's depth changes. The settings are part of the
// owning control's save record. All of it runs on the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvi {

class TCustomDIBX;
class TDIBX;
class TStream;
class TZuLabelList;

// A small map from an integer key to an integer cell, in two parallel arrays in the order the
// keys were first asked for.
class TZuTagValList {
 public:
  // The cell of `key`; a missing key is appended with cell 0. The reference is valid until the
  // next Cell of a new key.
  std::int32_t& Cell(std::int32_t key);
  std::int32_t Count() const { return static_cast<std::int32_t>(m_keys.size()); }

 private:
  std::vector<std::int32_t> m_keys;
  std::vector<std::int32_t> m_cells;
};

// The largest line surface: each side at most kMaxLabelSide and the area at most
// kMaxLabelPixels. Font size, border width and shadow offset come from save records and scripts,
// and they size the surfaces; a line measured beyond these draws nothing and stays dirty.
inline constexpr std::int64_t kMaxLabelSide = 16384;
inline constexpr std::int64_t kMaxLabelPixels = std::int64_t{16} * 1024 * 1024;

// The size of the reserved block of the settings record.
inline constexpr std::size_t kLabelReservedSize = 212;

// One line of a label list.
class TZuLabelDIB {
 public:
  explicit TZuLabelDIB(TZuLabelList& list);
  ~TZuLabelDIB();
  TZuLabelDIB(const TZuLabelDIB&) = delete;
  TZuLabelDIB& operator=(const TZuLabelDIB&) = delete;

  // The rendered line; the mask is 8 bits a pixel, its coverage 0..255. Never null.
  std::unique_ptr<TDIBX> ColorSurface;
  std::unique_ptr<TDIBX> MaskSurface;
  TZuLabelList& List;
  std::string Text;  // Shift-JIS
  // 1 while the surfaces do not show Text in the list's settings.
  std::uint8_t Dirty = 1;
  // Set by TZuLabelList::Measure: the line's size, and each character's advance. Both sides are
  // held to the int32 range; a line outside kMaxLabelSide and kMaxLabelPixels never renders.
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::vector<std::int32_t> Advances;

  // Stores the text, marking the line dirty when it differs.
  void SetText(const std::string& text);
  // Draws the line into its surfaces at the target's depth and clears Dirty. Without a target or
  // a glyph renderer, for a line of width or height 0, or one beyond the surface bounds, nothing
  // is drawn and the line stays dirty. Raises as TFontPixelManager::GetGlyph does.
  void Render();
  // Draws the line onto the list's target with its top-left at (x, y), rendering it first when
  // it is dirty or the target's depth changed; a line that stays dirty draws nothing.
  void Draw(std::int32_t x, std::int32_t y);
};

// The lines and their shared font settings. Owns its lines.
class TZuLabelList {
 public:
  TZuLabelList();
  ~TZuLabelList();
  TZuLabelList(const TZuLabelList&) = delete;
  TZuLabelList& operator=(const TZuLabelList&) = delete;

  // The glyph renderer's anti-alias level; any value is kept as it is (the renderer holds it to
  // 0..3 when it is set).
  std::int32_t AntiAliasLevel = 3;
  // The surface the lines are drawn into, set by the owner; its depth decides the lines' depth
  // and pixel values. Borrowed; null draws nothing.
  TCustomDIBX* Target = nullptr;
  std::int32_t BorderWidth = 0;
  std::int32_t Alpha = 255;
  std::int32_t FontSize = 12;
  std::string Face = "ＭＳ Ｐゴシック";
  std::int32_t Color = 0xFFFFFF;  // Windows colour values
  std::int32_t BorderColor = 0;
  std::uint8_t Flags = 0;  // kGlyphBold, kGlyphItalic, kGlyphUnderline, kGlyphStrikeOut
  // Carried through the settings record and otherwise untouched.
  std::array<std::uint8_t, kLabelReservedSize> Reserved{};
  std::int32_t ShadowOffset = 0;
  std::int32_t ShadowColor = 0;

  // Frees every line.
  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(m_lines.size()); }
  // The line at `i`, or null out of range.
  TZuLabelDIB* Items(std::int32_t i) const;
  // A new empty line, appended; owned by the list.
  TZuLabelDIB* AddLine();
  // The widest line's width; 0 without lines.
  std::int32_t MaxWidth() const;
  // Measures every line: its height, each character's advance and its width. Advances are asked
  // of the glyph renderer once per distinct character of the call, and again for each line's last
  // character. Without a glyph renderer every advance is 0. Raises as
  // TFontPixelManager::GetCharMetrics does.
  void Measure();
  // Stores the size; the owner measures and invalidates afterwards.
  void SetFontSize(std::int32_t size) { FontSize = size; }
  // Marks every line dirty.
  void InvalidateAll();
  // Releases the device resources of every line's colour surface and marks every line dirty, so
  // that the next draw renders again.
  void ReleaseSurfaces();

  // The settings record. A record of a version before 109 keeps only the two anti-alias levels it
  // knew (a stored level above 1 reads as 3, any other as 0); the shadow fields are read only
  // above version 121, and otherwise the list's stay. Raises the stream's errors on a short record
  // ("Stream read error", "Invalid string data"), and then the list is as it was.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  std::vector<std::unique_ptr<TZuLabelDIB>> m_lines;
};

}  // namespace orvi
