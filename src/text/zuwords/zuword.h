#pragma once

// A message document: the flat, ordered list of glyphs of one message (a message window's text,
// a history entry, a cached text command), the styles its characters share, and the settings
// its layout, reveal and painting read. All of it runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rects.h"
#include "text/zuwords/decorate.h"
#include "text/zuwords/glyphs.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;

namespace platform {
class TFontRasterizer;
}

class TZuWord;

// Called with the document and the event's name.
using TZuWordEvent = std::function<void(TZuWord&, const std::string&)>;

class TZuWord {
 public:
  // `rasterizer` measures the characters while font changeable is off; borrowed, may be null
  // (every character is then as wide as it is high).
  explicit TZuWord(platform::TFontRasterizer* rasterizer = nullptr);
  // Clears the document as Clear does, then frees the rest.
  ~TZuWord();
  TZuWord(const TZuWord&) = delete;
  TZuWord& operator=(const TZuWord&) = delete;

  std::int32_t DefaultSize = 12;
  std::string DefaultFace = "ＭＳ ゴシック";
  std::int32_t DefaultColor = 0;
  std::vector<std::unique_ptr<TWdGlyph>> Glyphs;
  std::int32_t PageHeight = 0;
  // 0: no wrapping (layout then sets it to the widest row).
  std::int32_t WrapWidth = 0;
  TDecorateList Styles;
  // The page's rendered pixels, transparent at 0.
  std::unique_ptr<TDIBX> Surface;
  std::int32_t LineSpacing = 0;
  std::int32_t XOrigin = 0;
  std::int32_t YOrigin = 0;
  // Set by the owner before every paint; borrowed.
  TCustomDIBX* Target = nullptr;
  std::uint8_t Paging = 1;
  std::int32_t LinkColor = 0xFF0000;
  std::int32_t HoverColor = 0x8000;
  std::int32_t FadeTime = 1;
  std::int32_t DefaultBorderColor = 0x808080;
  TRect ClipRect;
  std::int32_t Alpha = 255;
  std::uint8_t Paused = 0;
  TZuWordEvent OnEvent;
  std::int32_t CaretX = 0;
  std::int32_t CaretY = 0;
  std::int32_t CaretHeight = 0;
  std::int32_t Speed = 0;
  std::uint8_t EventsOn = 0;
  // The coverage of the rendered pixels, 8 bits a pixel.
  std::unique_ptr<TDIBX> MaskSurface;
  std::int32_t AntiAliasLevel = 3;
  std::int32_t DefaultShadowColor = 0;
  std::int32_t DefaultBorderWidth = 0;
  std::int32_t DefaultShadowOffset = 0;
  // Lines of a variable expression, "=" and its value.
  std::vector<std::string> VarValues;
  // 1: every character is as wide as its size, so the face can change without a new layout.
  std::uint8_t FontChangeable = 1;
  // In target coordinates.
  std::vector<TRect> DirtyRects;
  // Added to the style indices a message stream gives.
  std::int32_t StyleBase = 0;

  std::int32_t GetCount() const { return static_cast<std::int32_t>(Glyphs.size()); }
  // Null when i is out of range.
  TWdGlyph* GetGlyph(std::int32_t i) const;
  std::int32_t IndexOf(const TWdGlyph* glyph) const;
  // Takes ownership; nothing (the glyph is freed) when i is outside 0..count.
  void InsertGlyph(std::int32_t i, std::unique_ptr<TWdGlyph> glyph);
  // Appends, taking ownership; answers the glyph.
  TWdGlyph* AddGlyph(std::unique_ptr<TWdGlyph> glyph);
  // Frees glyph i and removes it; nothing out of range.
  void DeleteGlyph(std::int32_t i);
  // Frees every glyph and every style, sets the style base to 0 and forgets the variable values.
  void Clear();
  // A new glyph of the class of kind AND 0x7F, not added; null for a kind without a class.
  std::unique_ptr<TWdGlyph> CreateGlyph(std::uint8_t kind);
  // Appends copies of glyphs first..last of `source`; a last below 0 or past the source is its
  // last glyph; nothing when last < first. A variable character or line break arrives as a plain
  // one.
  void AppendCopies(const TZuWord& source, std::int32_t first, std::int32_t last);
  // The index of the glyph at character position `position`; -1 past the end.
  std::int32_t CharPosToGlyph(std::int32_t position) const;
  // The character positions before `glyph`; all of them when it is not in the document.
  std::int32_t GlyphToCharPos(const TWdGlyph* glyph) const;
  void SetFadeTime(std::int32_t ms) { FadeTime = ms; }
  // For a lost and regained display device.
  void ReleaseSurfaces();
  void RestoreSurfaces();
  // Calls the event callback when one is set.
  void DoEvent(const std::string& name);
  // Appends the rectangle unless it is empty.
  void AddDirtyRect(const TRect& rect);
  void ClearDirtyRects() { DirtyRects.clear(); }
  // Lays glyphs `first` .. the glyph at character position `last` out over new pages appended to
  // `pages` (never emptied; the caller owns the pages and frees them before the glyphs). A first
  // below 0 counts as 0; past the last glyph nothing is laid out. A `last` below 0 or past the end
  // is the last glyph. A wrap width of 0 becomes the widest row (layout.cpp).
  void Layout(std::vector<std::unique_ptr<TWdPage>>& pages, std::int32_t first, std::int32_t last);
  // Expands the variable glyphs first..last (a last below 0 or not below the count is the last
  // glyph), from last to first so that the glyphs one variable inserts never shift those still
  // to do; history true expands the history-only ones too.
  void ExpandVars(std::int32_t first, std::int32_t last, bool history);
  // The same range, from last to first: every variable's expansion is removed.
  void CollapseVars(std::int32_t first, std::int32_t last);

  // Clears the document and appends the glyphs of marked-up text: one character glyph per
  // character, with the style, link and wait its tags give, and the glyphs its tags make. An A
  // tag without an HREF value raises "<A>タグにHREF値がありません", keeping the glyphs built
  // before it. Nothing else in the text is an error. The caller lays the document out.
  void SetMarkup(const std::vector<std::string>& lines);
  // Replaces the lines (joined by CR) by their tokens: runs of text, and tags with their
  // attributes. Runs of spaces collapse, line breaks become spaces, comments, script and style
  // blocks become single tokens; PRE and TEXTAREA keep spaces and break lines.
  static void Tokenize(std::vector<std::string>& lines);
};

// Whether one of the lines of name "=" value is named `name` (compared as the ASCII fold does,
// never folding a trail byte); the first such line's value goes to `value` when it is given.
bool FindVarValue(const std::vector<std::string>& lines, std::string_view name,
                  std::string* value = nullptr);

}  // namespace orvi
