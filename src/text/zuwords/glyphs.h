#pragma once

// The glyphs of a message document: characters, pictures, line breaks and the invisible control
// glyphs, and the composites (rows and pages) that layout builds over them. Every operation
// answers its base value here unless a class below says otherwise.
//
// Lifetime: the document owns its glyphs; a composite lists its children without owning them
// and owns only its owned list. A glyph's parent is cleared when the composite is freed, and a
// glyph freed first leaves its parent's children, so either order of freeing is safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/decorate.h"

namespace orvi {

class TZuWord;
class TWdComposite;
class TWdPage;
class TOrviParser;
class TOrviImageList;

// The kind codes, also the glyph kind bytes of a message stream.
inline constexpr std::uint8_t WK_NONE = 0;
inline constexpr std::uint8_t WK_CHAR = 1;
inline constexpr std::uint8_t WK_ALIGN = 2;
inline constexpr std::uint8_t WK_RETURN = 3;
inline constexpr std::uint8_t WK_INDENT = 4;
inline constexpr std::uint8_t WK_UNDENT = 5;
inline constexpr std::uint8_t WK_EVENT = 6;
inline constexpr std::uint8_t WK_VAR = 7;
inline constexpr std::uint8_t WK_IMG = 9;
inline constexpr std::uint8_t WK_HISTCHAR = 10;

// Align values, in the order of AlignNameTable: rows and align glyphs use 1..3, pictures 3..5.
inline constexpr std::uint8_t AL_NONE = 0;
inline constexpr std::uint8_t AL_LEFT = 1;
inline constexpr std::uint8_t AL_RIGHT = 2;
inline constexpr std::uint8_t AL_CENTER = 3;
inline constexpr std::uint8_t AL_TOP = 4;
inline constexpr std::uint8_t AL_BOTTOM = 5;
extern const char* const AlignNameTable[6];

class TWdGlyph {
 public:
  explicit TWdGlyph(TZuWord& document);
  // Leaves the parent's children when a composite still lists it.
  virtual ~TWdGlyph();
  TWdGlyph(const TWdGlyph&) = delete;
  TWdGlyph& operator=(const TWdGlyph&) = delete;

  TZuWord* Document;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The row or page that holds it; null until laid out and after that composite is freed.
  TWdComposite* Parent = nullptr;

  virtual TWdPage* GetPage();
  virtual std::uint8_t GetKind() const { return WK_NONE; }
  virtual std::int32_t GetChildCount() const { return 0; }
  virtual TWdGlyph* GetChild(std::int32_t) const { return nullptr; }
  virtual std::int32_t GetWidth() const { return Width; }
  virtual std::int32_t GetHeight() const { return Height; }
  virtual std::string GetFace() const { return {}; }
  virtual void SetFace(const std::string&) {}
  virtual std::int32_t GetSize() const { return 0; }
  virtual void SetSize(std::int32_t) {}
  virtual std::uint8_t GetFlags() const { return 0; }
  virtual void SetFlags(std::uint8_t) {}
  virtual std::int32_t GetColor() const { return 0; }
  virtual void SetColor(std::int32_t) {}
  virtual std::int32_t GetBorderColor() const { return 0; }
  virtual void SetBorderColor(std::int32_t) {}
  virtual std::int32_t GetBorder() const { return 0; }
  virtual void SetBorder(std::int32_t) {}
  virtual std::uint8_t GetNoBreak() const { return 0; }
  virtual void SetNoBreak(std::uint8_t) {}
  virtual std::string GetRuby() const { return {}; }
  virtual void SetRuby(const std::string&) {}
  virtual std::uint16_t GetCode() const { return 0; }
  virtual void SetCode(std::uint16_t) {}
  virtual std::uint8_t GetAlign() const { return AL_NONE; }
  virtual void SetAlign(std::uint8_t) {}
  virtual std::int32_t GetLeftBound() const { return 0; }
  virtual void SetLeftBound(std::int32_t) {}
  virtual std::int32_t GetRightBound() const { return 0; }
  virtual void SetRightBound(std::int32_t) {}
  virtual std::int32_t GetScreenX();
  virtual std::int32_t GetScreenY();
  // The code as Shift-JIS: one byte up to 255 (a glyph without a code gives one zero byte, never
  // an empty string), else the lead byte then the trail byte.
  virtual std::string GetText() const;
  virtual std::int32_t GetSurfaceY();
  virtual std::string GetLink() const { return {}; }
  virtual void SetLink(const std::string&) {}
  virtual std::uint8_t GetHover() const { return 0; }
  virtual void SetHover(std::uint8_t) {}
  virtual std::int32_t GetAlpha() const { return 255; }
  virtual void SetAlpha(std::int32_t) {}
  virtual std::int32_t GetWait() const { return 0; }
  virtual void SetWait(std::int32_t) {}
  virtual std::uint8_t GetClear() const { return 0; }
  virtual void SetClear(std::uint8_t) {}
  virtual std::string GetName() const { return {}; }
  virtual void SetName(const std::string&) {}
  virtual std::string GetPlainText() const { return {}; }
  virtual std::int32_t GetShadow() const { return 0; }
  virtual void SetShadow(std::int32_t) {}
  virtual std::int32_t GetShadowColor() const { return 0; }
  virtual void SetShadowColor(std::int32_t) {}
  virtual std::int32_t GetCharCount() const { return 0; }
  virtual TWdGlyph* GetFirstChild() const { return nullptr; }
  virtual TWdGlyph* GetLastChild() const { return nullptr; }
  virtual std::int32_t IndexOfChild(const TWdGlyph*) const { return -1; }
  virtual void AddChild(TWdGlyph*) {}
  virtual void AddOwned(TWdGlyph*) {}
  virtual void RemoveOwned(TWdGlyph*) {}
  virtual void DeleteChild(std::int32_t) {}
  virtual void Measure() {}
  virtual void Arrange() {}
  virtual void Render(bool) {}
  virtual void Erase() {}
  virtual void Paint() {}
  virtual TWdGlyph* HitTest(std::int32_t, std::int32_t) { return nullptr; }
  // Adds (GetScreenX, GetScreenY, width, height) to the document's dirty rectangles.
  virtual void Invalidate();
  virtual void ReadFromStream(TStream&, std::int32_t) {}
  virtual void ExpandVar(bool) {}
  virtual void CollapseVar() {}
  virtual void SaveReveal(TStream&) {}
  virtual void LoadReveal(TStream&) {}
  virtual bool IsAnimated() const { return false; }
  virtual void Animate() {}
  virtual void ReleaseSurfaces() {}
  virtual void RestoreSurfaces() {}
  virtual TWdGlyph* GetFirstCounted();
  virtual TWdGlyph* GetLastCounted();
  // Copies x, y, width and height; each class adds its own fields (its copying rules).
  virtual void Assign(const TWdGlyph& source);
  virtual void CollectVarValues(std::vector<std::string>&) {}

  // The glyph before it in the document; null when there is none or that one is a line break.
  TWdGlyph* Previous() const;
  // Null when this glyph is a line break, else the glyph after it in the document or null.
  TWdGlyph* Next() const;
  std::int32_t GetSurfaceX();
};

class TWdComposite : public TWdGlyph {
 public:
  explicit TWdComposite(TZuWord& document) : TWdGlyph(document) {}
  // Clears each child's parent and frees the owned glyphs.
  ~TWdComposite() override;

  // Borrowed; the document owns them.
  std::vector<TWdGlyph*> Children;
  // Freed with the composite.
  std::vector<std::unique_ptr<TWdGlyph>> Owned;

  std::int32_t GetChildCount() const override;
  TWdGlyph* GetChild(std::int32_t i) const override;
  std::string GetText() const override;
  std::string GetPlainText() const override;
  TWdGlyph* GetFirstChild() const override;
  TWdGlyph* GetLastChild() const override;
  std::int32_t IndexOfChild(const TWdGlyph* glyph) const override;
  void AddChild(TWdGlyph* glyph) override;
  // Takes ownership of `glyph`.
  void AddOwned(TWdGlyph* glyph) override;
  // Gives ownership back to the caller; nothing when the glyph is not owned here.
  void RemoveOwned(TWdGlyph* glyph) override;
  // Removes child i without freeing it, clearing its parent when that is this composite;
  // nothing out of range.
  void DeleteChild(std::int32_t i) override;
  void Render(bool reset) override;
  void Paint() override;
  void SaveReveal(TStream& stream) override;
  void LoadReveal(TStream& stream) override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;
  TWdGlyph* GetFirstCounted() override;
  TWdGlyph* GetLastCounted() override;
  void CollectVarValues(std::vector<std::string>& list) override;

  // True when some child is a shown glyph (a character or a picture).
  bool HasVisible() const;

  // Called by a child that is being freed.
  void ForgetChild(const TWdGlyph* glyph);
};

class TWdRow : public TWdComposite {
 public:
  explicit TWdRow(TZuWord& document) : TWdComposite(document) {}

  std::int32_t LeftBound = 0;
  std::int32_t RightBound = 0;
  std::uint8_t ParagraphAlign = AL_NONE;
  std::int32_t TextHeight = 0;
  std::int32_t TopPictureHeight = 0;
  std::int32_t CenterPictureHeight = 0;
  std::int32_t OtherPictureHeight = 0;

  std::uint8_t GetAlign() const override { return ParagraphAlign; }
  void SetAlign(std::uint8_t value) override { ParagraphAlign = value; }
  std::int32_t GetLeftBound() const override { return LeftBound; }
  void SetLeftBound(std::int32_t value) override { LeftBound = value; }
  std::int32_t GetRightBound() const override { return RightBound; }
  void SetRightBound(std::int32_t value) override { RightBound = value; }
  // Appends the glyph and raises the height it belongs to (layout.cpp).
  void AddChild(TWdGlyph* glyph) override;
  // Places the children from the row's start by its align and sets its height (layout.cpp).
  void Arrange() override;
  // The first fully shown child whose rectangle holds (x, y), relative to the row (reveal.cpp).
  TWdGlyph* HitTest(std::int32_t x, std::int32_t y) override;
  // Paints the children only when the row's screen rectangle meets the document's clip
  // rectangle (paint.cpp).
  void Paint() override;
};

class TWdPage : public TWdComposite {
 public:
  explicit TWdPage(TZuWord& document) : TWdComposite(document) {}

  // The page's scroll offset when the document does not page.
  std::int32_t ScrollOffset = 0;

  TWdPage* GetPage() override { return this; }
  std::int32_t GetWidth() const override;
  std::int32_t GetScreenX() override;
  std::int32_t GetScreenY() override;
  std::int32_t GetSurfaceY() override { return 0; }
  // Arranges every row; the page is as tall as its lowest row or floated picture (layout.cpp).
  void Arrange() override;

  // The reveal (reveal.cpp): the typewriter effect of a message window, one step a frame.

  // The first glyph of the highlighted link run.
  TWdGlyph* HoverGlyph = nullptr;
  // Revealed glyphs whose alpha is still below 255.
  std::vector<TWdGlyph*> Fading;
  // Milliseconds until the next glyph is revealed.
  std::int32_t Countdown = 0;
  // The next glyph to reveal: its row, and its index within the row.
  std::int32_t RowIndex = 0;
  std::int32_t GlyphIndex = 0;
  // Reveal steps still to skip.
  std::int32_t SkipCount = 1;
  // Names of the collected event glyphs, joined by TAB.
  std::string PendingEvents;
  // Elapsed time times 256 not yet turned into alpha.
  std::int32_t FadeAccumulator = 0;
  std::uint8_t FinishedReported = 0;
  // Revealed glyphs that animate (pictures).
  std::vector<TWdGlyph*> Animated;
  // Set when an event stopped the reveal.
  std::uint8_t EventStop = 0;
  // The "=" lines of StoreVarValues.
  std::string VarValues;

  // One reveal step. `finished` is true in the first step that finds the page wholly revealed
  // and nothing fading, once until ResetReveal; `text` is what became visible in the step. The
  // document's dirty rectangles are emptied first and left holding what the step changed.
  void Advance(bool& finished, std::string& text);
  // Skips the next step when the document fades (so the time of a pause never reaches it).
  void RestartTimer();
  // Back to the page's first glyph.
  void ResetReveal();
  bool HasMore() const;
  bool IsFinished() const;
  // x and y in target coordinates; null when no glyph is there.
  TWdGlyph* HitTest(std::int32_t x, std::int32_t y) override;
  // Highlights the link run under the point; x or y below 0 clears the highlight.
  void HoverLink(std::int32_t x, std::int32_t y);
  // The text of the highlighted run; empty without one.
  std::string GetHoverLinkText() const;
  // 255 for a glyph still fading (a save shows it whole), else its alpha.
  std::int32_t SavedAlpha(const TWdGlyph* glyph) const;
  void StoreVarValues();
  // Animates every revealed picture.
  void Animate() override;
  void SaveReveal(TStream& stream) override;
  // The record must come from a page laid out as this one; indexes and alphas outside the page
  // are clamped, and reading past the record raises "Stream read error".
  void LoadReveal(TStream& stream) override;

  // Prepares the document's work surfaces at the display's depth and renders every row into
  // them; reset also hides every character and picture of the page (render.cpp).
  void Render(bool reset) override;

 private:
  void Highlight(std::uint8_t value);
  std::int32_t RowCount() const { return GetChildCount(); }
  TWdGlyph* CurrentGlyph() const;
};

// A glyph that is shown: a character or a picture.
class TWdReal : public TWdGlyph {
 public:
  explicit TWdReal(TZuWord& document) : TWdGlyph(document) {}

  std::string Link;
  std::uint8_t Hover = 0;
  std::int32_t Alpha = 0;
  std::int32_t Wait = 0;

  std::string GetLink() const override { return Link; }
  void SetLink(const std::string& value) override { Link = value; }
  std::uint8_t GetHover() const override { return Hover; }
  void SetHover(std::uint8_t value) override { Hover = value; }
  std::int32_t GetAlpha() const override { return Alpha; }
  void SetAlpha(std::int32_t value) override;
  std::int32_t GetWait() const override { return Wait; }
  void SetWait(std::int32_t value) override { Wait = value; }
  void Render(bool reset) override;
  // Clears the glyph's box in the document's colour surface to pixel 0; the mask is left as it
  // is (render.cpp).
  void Erase() override;
  void Assign(const TWdGlyph& source) override;
  // Its alpha as its page saves it (reveal.cpp).
  void SaveReveal(TStream& stream) override;
  void LoadReveal(TStream& stream) override;
};

class TWdChar : public TWdReal {
 public:
  // Takes the initial style: colours -1, size 0, no flags, faces and ruby empty, border width
  // and shadow offset 0.
  explicit TWdChar(TZuWord& document);
  // Releases its style.
  ~TWdChar() override;

  // A style of the document's list, held (counted) by this glyph.
  TDecorate* Style = nullptr;
  std::uint16_t Code = 0;
  TRect RenderedRect;
  // The glyph last rendered for it, shared with the glyph cache.
  TFontPixelRef RenderedGlyph;

  std::uint8_t GetKind() const override { return WK_CHAR; }
  std::string GetFace() const override { return Style->Face; }
  void SetFace(const std::string& value) override;
  std::int32_t GetSize() const override { return Style->Size; }
  void SetSize(std::int32_t value) override;
  std::uint8_t GetFlags() const override { return Style->Flags; }
  void SetFlags(std::uint8_t value) override;
  std::int32_t GetColor() const override { return Style->Color; }
  void SetColor(std::int32_t value) override;
  std::int32_t GetBorderColor() const override { return Style->BorderColor; }
  void SetBorderColor(std::int32_t value) override;
  // The style's border width, or the document's default when it is below 0.
  std::int32_t GetBorder() const override;
  void SetBorder(std::int32_t value) override;
  std::uint8_t GetNoBreak() const override { return Style->NoBreak; }
  void SetNoBreak(std::uint8_t value) override;
  std::string GetRuby() const override { return Style->Ruby; }
  void SetRuby(const std::string& value) override;
  std::uint16_t GetCode() const override { return Code; }
  void SetCode(std::uint16_t value) override { Code = value; }
  std::string GetPlainText() const override { return GetText(); }
  // The style's shadow offset, or the document's default when it is below 0.
  std::int32_t GetShadow() const override;
  void SetShadow(std::int32_t value) override;
  std::int32_t GetShadowColor() const override { return Style->ShadowColor; }
  void SetShadowColor(std::int32_t value) override;
  std::int32_t GetCharCount() const override { return 1; }
  // Width and height from the style list's measure, underlined when it has a link.
  void Measure() override;
  // Draws the character, with its ruby when it is the first of its ruby group, into the
  // document's work surfaces at its surface position (render.cpp).
  void Render(bool reset) override;
  // Copies its rendered rectangle from the work surfaces onto the document's target at its
  // alpha, clipped to the display area (paint.cpp).
  void Paint() override;
  void Assign(const TWdGlyph& source) override;
  std::string GetText() const override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
  // The text colour as a Windows colour value: the hover colour, else its own colour, else the
  // document's link colour (with a link) or default colour.
  std::int32_t TextColor() const;

 private:
  void ChangeStyle(const TDecorateValues& values);
};

class TWdOpeVar;

// A character made by expanding a variable: it takes no character position.
class TWdVarChar : public TWdChar {
 public:
  explicit TWdVarChar(TZuWord& document) : TWdChar(document) {}
  // The variable whose expansion made it (borrowed): a collapse takes only its own glyphs, never
  // a later glyph that happens to sit where a freed one of its record was.
  const TWdOpeVar* ExpandedBy = nullptr;
  std::int32_t GetCharCount() const override { return 0; }
  void SaveReveal(TStream&) override {}
  void LoadReveal(TStream&) override {}
};

class TWdImg : public TWdReal {
 public:
  explicit TWdImg(TZuWord& document);

  // Frees the picture list, which gives the picture back to the cache (TeskMan must still be
  // there when the glyph held one).
  ~TWdImg() override;

  std::string Source;
  // The frames of the source, held in the picture cache for this glyph; null until measured, and
  // while the source does not exist or has no frame.
  std::unique_ptr<TOrviImageList> Pictures;
  std::uint8_t VerticalAlign = AL_NONE;

  std::uint8_t GetKind() const override { return WK_IMG; }
  std::uint8_t GetAlign() const override { return VerticalAlign; }
  void SetAlign(std::uint8_t value) override { VerticalAlign = value; }
  std::string GetName() const override { return Source; }
  void SetName(const std::string& value) override { Source = value; }
  std::int32_t GetCharCount() const override { return 1; }
  // A source the file manager has: (re)loads it into the picture list, this glyph as owner and
  // without mask, and takes frame 0's size. Otherwise (a missing file, no file manager, no cache,
  // a picture with no frame or that cannot be read) no list and size 0, so it takes no room and
  // paints nothing.
  void Measure() override;
  // True while it holds a picture list, a single frame too.
  bool IsAnimated() const override { return Pictures != nullptr; }
  // Advances the picture list by the frame's time; invalidates the glyph when the frame changed.
  void Animate() override;
  // Draws the current frame at its screen position at the level its alpha and the document's
  // give (paint.cpp).
  void Paint() override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;
  // The copy holds no pictures: its next measure loads them.
  void Assign(const TWdGlyph& source) override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
};

// The filler layout puts first in an indented row; its width is the indent.
class TWdSpace : public TWdGlyph {
 public:
  explicit TWdSpace(TZuWord& document) : TWdGlyph(document) {}
};

class TWdOpeReturn : public TWdGlyph {
 public:
  explicit TWdOpeReturn(TZuWord& document) : TWdGlyph(document) {}

  // 1: the next row starts a new page.
  std::uint8_t Clear = 0;

  std::uint8_t GetKind() const override { return WK_RETURN; }
  std::int32_t GetHeight() const override { return 0; }
  std::uint8_t GetClear() const override { return Clear; }
  void SetClear(std::uint8_t value) override { Clear = value; }
  std::string GetPlainText() const override { return "\r\n"; }
  std::int32_t GetCharCount() const override { return 1; }
  void Assign(const TWdGlyph& source) override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
};

// A line break made by expanding a variable.
class TWdVarReturn : public TWdOpeReturn {
 public:
  explicit TWdVarReturn(TZuWord& document) : TWdOpeReturn(document) {}
  // As for a variable character.
  const TWdOpeVar* ExpandedBy = nullptr;
  std::uint8_t GetClear() const override { return 0; }
  std::int32_t GetCharCount() const override { return 0; }
};

class TWdOpeAlign : public TWdGlyph {
 public:
  explicit TWdOpeAlign(TZuWord& document) : TWdGlyph(document) {}

  std::uint8_t Align = AL_NONE;

  std::uint8_t GetKind() const override { return WK_ALIGN; }
  std::uint8_t GetAlign() const override { return Align; }
  void SetAlign(std::uint8_t value) override { Align = value; }
  std::int32_t GetCharCount() const override { return 1; }
  void Assign(const TWdGlyph& source) override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
};

class TWdOpeIndent : public TWdGlyph {
 public:
  explicit TWdOpeIndent(TZuWord& document) : TWdGlyph(document) {}
  std::uint8_t GetKind() const override { return WK_INDENT; }
  std::int32_t GetCharCount() const override { return 1; }
};

class TWdOpeUndent : public TWdGlyph {
 public:
  explicit TWdOpeUndent(TZuWord& document) : TWdGlyph(document) {}
  std::uint8_t GetKind() const override { return WK_UNDENT; }
  std::int32_t GetCharCount() const override { return 1; }
};

class TWdOpeEvent : public TWdGlyph {
 public:
  explicit TWdOpeEvent(TZuWord& document) : TWdGlyph(document) {}

  std::uint8_t End = 0;
  std::string Name;

  std::uint8_t GetKind() const override { return WK_EVENT; }
  // 1 when end is set; setting does nothing.
  std::int32_t GetWait() const override { return End != 0 ? 1 : 0; }
  std::string GetName() const override { return Name; }
  void SetName(const std::string& value) override { Name = value; }
  std::int32_t GetCharCount() const override { return 1; }
  void Assign(const TWdGlyph& source) override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
};

class TWdOpeVar : public TWdGlyph {
 public:
  // Takes the same initial style as a character.
  explicit TWdOpeVar(TZuWord& document);
  // Releases its style.
  ~TWdOpeVar() override;

  std::unique_ptr<TOrviParser> Compiled;
  std::string Expression;
  // The glyphs its expansion made (owned by the document).
  std::vector<TWdGlyph*> Expanded;
  TDecorate* Style = nullptr;
  std::int32_t Wait = 0;
  std::string Link;

  std::uint8_t GetKind() const override { return WK_VAR; }
  std::string GetFace() const override { return Style->Face; }
  void SetFace(const std::string& value) override;
  std::int32_t GetSize() const override { return Style->Size; }
  void SetSize(std::int32_t value) override;
  std::uint8_t GetFlags() const override { return Style->Flags; }
  void SetFlags(std::uint8_t value) override;
  std::int32_t GetColor() const override { return Style->Color; }
  void SetColor(std::int32_t value) override;
  std::int32_t GetBorderColor() const override { return Style->BorderColor; }
  void SetBorderColor(std::int32_t value) override;
  // As stored, below 0 included.
  std::int32_t GetBorder() const override { return Style->BorderWidth; }
  void SetBorder(std::int32_t value) override;
  std::uint8_t GetNoBreak() const override { return Style->NoBreak; }
  void SetNoBreak(std::uint8_t value) override;
  std::string GetRuby() const override { return Style->Ruby; }
  void SetRuby(const std::string& value) override;
  std::string GetLink() const override { return Link; }
  void SetLink(const std::string& value) override { Link = value; }
  std::int32_t GetWait() const override { return Wait; }
  void SetWait(std::int32_t value) override { Wait = value; }
  std::string GetName() const override { return Expression; }
  void SetName(const std::string& value) override { Expression = value; }
  // As stored, below 0 included.
  std::int32_t GetShadow() const override { return Style->ShadowOffset; }
  void SetShadow(std::int32_t value) override;
  std::int32_t GetShadowColor() const override { return Style->ShadowColor; }
  void SetShadowColor(std::int32_t value) override;
  std::int32_t GetCharCount() const override { return 1; }
  void Assign(const TWdGlyph& source) override;
  // Its record of a message stream (wordstream.cpp); raises the stream's read errors.
  void ReadFromStream(TStream& stream, std::int32_t version) override;
  // Inserts the characters and line breaks of the variable's value right after it and records
  // them; an earlier expansion stays (callers collapse first). The value: the document's
  // remembered one for the expression (0x01 read as a line break), else the trimmed expression
  // compiled and run now, else (no text, from an old stream) the compiled expression run. An
  // expression that does not compile, fails or gives no result inserts nothing and raises nothing.
  void ExpandVar(bool history) override;
  // Frees and removes every recorded glyph still in the document; the record is emptied.
  void CollapseVar() override;
  // Adds expression "=" and the expanded text (0x01 for a line break) when the list has no line
  // for the expression and the document remembers a value for it.
  void CollectVarValues(std::vector<std::string>& list) override;
  // The saved alpha of its first expanded glyph (0 without one), given back to all of them
  // (reveal.cpp).
  void SaveReveal(TStream& stream) override;
  void LoadReveal(TStream& stream) override;

 private:
  void ChangeStyle(const TDecorateValues& values);
  // The recorded glyphs that the document still lists as made by this variable, in record order.
  std::vector<TWdGlyph*> ExpandedInDocument() const;
};

// A variable expanded only for the history.
class TWdOpeHistChar : public TWdOpeVar {
 public:
  explicit TWdOpeHistChar(TZuWord& document) : TWdOpeVar(document) {}
  std::uint8_t GetKind() const override { return WK_HISTCHAR; }
  // Nothing unless history is true.
  void ExpandVar(bool history) override;
};

}  // namespace orvi
