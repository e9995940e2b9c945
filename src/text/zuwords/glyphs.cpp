/*
 * Implements what the glyphs of a message document share: position, text, child lists, copying and
 * style changes. Layout hangs glyphs under rows and rows under a page; positions are found by
 * climbing the parents, while rendering, painting and reveal records pass down through the
 * children. Parent and child pointers are borrowed on both sides, so each destructor unhooks
 * itself from the other. Characters and variables hold a counted style of the document's list from
 * construction to destruction, so that list must outlive them.
 */
#include "text/zuwords/glyphs.h"

#include <algorithm>

#include "script/params/parser.h"
#include "text/zuwords/zuword.h"

namespace orvi {

// Indexed by the AL_ constants, so the order is fixed: AL_CENTER, 3, gives "CENTER".
const char* const AlignNameTable[6] = {"", "LEFT", "RIGHT", "CENTER", "TOP", "BOTTOM"};

// ---- TWdGlyph ----

TWdGlyph::TWdGlyph(TZuWord& document) : Document(&document) {}

TWdGlyph::~TWdGlyph() {
  // A row or page still listing this glyph would otherwise walk a freed child.
  if (Parent != nullptr) Parent->ForgetChild(this);
}

// Climbs until a page answers with itself; null for a glyph not yet laid out.
TWdPage* TWdGlyph::GetPage() {
  return Parent != nullptr ? Parent->GetPage() : nullptr;
}

// Each level adds its own offset and the page ends the climb with the document's origin: a glyph
// at 10 in a row at 5, with XOrigin 20, is at 35.
std::int32_t TWdGlyph::GetScreenX() {
  return Parent != nullptr ? X + Parent->GetScreenX() : X;
}

std::int32_t TWdGlyph::GetScreenY() {
  return Parent != nullptr ? Y + Parent->GetScreenY() : Y;
}

// Not virtual, so the climb ends with the page's own X, where GetSurfaceY ends with the page's 0.
// Neither includes the document's origin or the scroll offset.
std::int32_t TWdGlyph::GetSurfaceX() {
  return Parent != nullptr ? X + Parent->GetSurfaceX() : X;
}

std::int32_t TWdGlyph::GetSurfaceY() {
  return Parent != nullptr ? Y + Parent->GetSurfaceY() : Y;
}

std::string TWdGlyph::GetText() const {
  const std::uint16_t code = GetCode();
  // Code 0x41 gives one byte; 0x82A0 gives 0x82 and then 0xA0.
  if (code <= 0xFF) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

void TWdGlyph::Invalidate() {
  Document->AddDirtyRect(
      Rect(GetScreenX(), GetScreenY(), GetScreenX() + Width, GetScreenY() + Height));
}

TWdGlyph* TWdGlyph::GetFirstCounted() {
  // Glyphs made by expanding a variable count 0 characters, so they are passed over here and in
  // the composite's search.
  return GetCharCount() == 1 ? this : nullptr;
}

TWdGlyph* TWdGlyph::GetLastCounted() {
  return GetCharCount() == 1 ? this : nullptr;
}

// Document and Parent are not copied: the copy keeps its own document and its own place in the
// layout.
void TWdGlyph::Assign(const TWdGlyph& source) {
  X = source.X;
  Y = source.Y;
  Width = source.Width;
  Height = source.Height;
}

TWdGlyph* TWdGlyph::Previous() const {
  const std::int32_t i = Document->IndexOf(this);
  if (i <= 0) return nullptr;
  TWdGlyph* before = Document->GetGlyph(i - 1);
  return before->GetKind() == WK_RETURN ? nullptr : before;
}

TWdGlyph* TWdGlyph::Next() const {
  if (GetKind() == WK_RETURN) return nullptr;
  const std::int32_t i = Document->IndexOf(this);
  // Needed because -1 + 1 would fetch the document's first glyph.
  if (i < 0) return nullptr;
  return Document->GetGlyph(i + 1);
}

// ---- TWdComposite ----

TWdComposite::~TWdComposite() {
  for (TWdGlyph* child : Children) {
    // A child that has since moved to another composite keeps its new parent. Clearing the rest
    // comes before Owned is freed, so those glyphs' destructors do not call back into this
    // composite.
    if (child->Parent == this) child->Parent = nullptr;
  }
  Children.clear();
  Owned.clear();
}

// Removes every entry for the glyph, should it be listed twice, and keeps the others in order.
void TWdComposite::ForgetChild(const TWdGlyph* glyph) {
  Children.erase(std::remove(Children.begin(), Children.end(), glyph), Children.end());
}

std::int32_t TWdComposite::GetChildCount() const {
  return static_cast<std::int32_t>(Children.size());
}

TWdGlyph* TWdComposite::GetChild(std::int32_t i) const {
  if (i < 0 || i >= GetChildCount()) return nullptr;
  return Children[static_cast<std::size_t>(i)];
}

std::string TWdComposite::GetText() const {
  std::string text;
  for (const TWdGlyph* child : Children) text += child->GetText();
  return text;
}

std::string TWdComposite::GetPlainText() const {
  std::string text;
  for (const TWdGlyph* child : Children) {
    // Stops at the first hidden glyph instead of skipping it, so alphas 255, 40, 0 give two
    // characters. Control glyphs and rows answer 255, so they never stop it, and a page goes on to
    // its next row.
    if (child->GetAlpha() <= 0) break;
    text += child->GetPlainText();
  }
  return text;
}

TWdGlyph* TWdComposite::GetFirstChild() const {
  return Children.empty() ? nullptr : Children.front();
}

TWdGlyph* TWdComposite::GetLastChild() const {
  return Children.empty() ? nullptr : Children.back();
}

std::int32_t TWdComposite::IndexOfChild(const TWdGlyph* glyph) const {
  const auto it = std::find(Children.begin(), Children.end(), glyph);
  return it == Children.end() ? -1 : static_cast<std::int32_t>(it - Children.begin());
}

// Only lists the glyph; its Parent is left as it is.
void TWdComposite::AddChild(TWdGlyph* glyph) {
  Children.push_back(glyph);
}

// Owning and listing are separate: an owned glyph is not a child until AddChild is called too.
void TWdComposite::AddOwned(TWdGlyph* glyph) {
  Owned.emplace_back(glyph);
}

void TWdComposite::RemoveOwned(TWdGlyph* glyph) {
  for (auto it = Owned.begin(); it != Owned.end(); ++it) {
    if (it->get() == glyph) {
      // Released before the erase, which would otherwise free the glyph being handed back.
      static_cast<void>(it->release());
      Owned.erase(it);
      return;
    }
  }
}

void TWdComposite::DeleteChild(std::int32_t i) {
  if (i < 0 || i >= GetChildCount()) return;
  // A glyph no longer listed here must not reach this composite when either is freed.
  TWdGlyph* child = Children[static_cast<std::size_t>(i)];
  if (child->Parent == this) child->Parent = nullptr;
  Children.erase(Children.begin() + i);
}

void TWdComposite::Render(bool reset) {
  for (TWdGlyph* child : Children) child->Render(reset);
}

void TWdComposite::Paint() {
  for (TWdGlyph* child : Children) child->Paint();
}

// Children write in list order with nothing between them, so LoadReveal has to meet the same
// children in the same order.
void TWdComposite::SaveReveal(TStream& stream) {
  for (TWdGlyph* child : Children) child->SaveReveal(stream);
}

void TWdComposite::LoadReveal(TStream& stream) {
  for (TWdGlyph* child : Children) child->LoadReveal(stream);
}

void TWdComposite::ReleaseSurfaces() {
  for (TWdGlyph* child : Children) child->ReleaseSurfaces();
}

void TWdComposite::RestoreSurfaces() {
  for (TWdGlyph* child : Children) child->RestoreSurfaces();
}

TWdGlyph* TWdComposite::GetFirstCounted() {
  for (TWdGlyph* child : Children) {
    if (TWdGlyph* found = child->GetFirstCounted()) return found;
  }
  return nullptr;
}

TWdGlyph* TWdComposite::GetLastCounted() {
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    if (TWdGlyph* found = (*it)->GetLastCounted()) return found;
  }
  return nullptr;
}

void TWdComposite::CollectVarValues(std::vector<std::string>& list) {
  for (TWdGlyph* child : Children) child->CollectVarValues(list);
}

// Goes by type alone: a character at alpha 0 counts, while indents and control glyphs do not.
bool TWdComposite::HasVisible() const {
  return std::any_of(Children.begin(), Children.end(),
                     [](const TWdGlyph* g) { return dynamic_cast<const TWdReal*>(g) != nullptr; });
}

// ---- TWdPage ----

std::int32_t TWdPage::GetWidth() const {
  // The wrap width, whatever the Width field holds.
  return Document->WrapWidth;
}

std::int32_t TWdPage::GetScreenX() {
  return Document->XOrigin;
}

std::int32_t TWdPage::GetScreenY() {
  // Scrolling moves the page up: YOrigin 10 and ScrollOffset 30 give -20. A paged document ignores
  // the offset.
  return Document->Paging != 0 ? Document->YOrigin : Document->YOrigin - ScrollOffset;
}

// ---- TWdReal ----

void TWdReal::SetAlpha(std::int32_t value) {
  Alpha = std::clamp(value, 0, 255);
}

void TWdReal::Render(bool reset) {
  // Without reset the alpha stays, so drawing again does not undo the reveal.
  if (reset) Alpha = 0;
}

void TWdReal::Assign(const TWdGlyph& source) {
  TWdGlyph::Assign(source);
  // A source of another kind gives only its position and size; the Assign methods below work the
  // same way.
  if (const auto* real = dynamic_cast<const TWdReal*>(&source)) {
    Link = real->Link;
    Hover = real->Hover;
    Alpha = real->Alpha;
    Wait = real->Wait;
  }
}

// ---- TWdChar ----

namespace {

// Colours of -1 and size 0 ask for the document's defaults, but border and shadow start at 0,
// which means none; only a value below 0 takes those defaults.
TDecorateValues InitialStyle() {
  TDecorateValues v;
  v.Color = -1;
  v.BorderColor = -1;
  v.ShadowColor = -1;
  v.Size = 0;
  v.BorderWidth = 0;
  v.ShadowOffset = 0;
  return v;
}

}  // namespace

TWdChar::TWdChar(TZuWord& document) : TWdReal(document) {
  // From here on Style is never null, which the style getters rely on. New characters share one
  // record as long as some glyph holds it with these values.
  Style = document.Styles.AddStyle(InitialStyle());
}

TWdChar::~TWdChar() {
  Document->Styles.ReleaseStyle(Style);
}

// The list may point Style at another record or free the old one, so a pointer read from Style
// earlier must not be used after this call.
void TWdChar::ChangeStyle(const TDecorateValues& values) {
  Document->Styles.ChangeStyle(Style, values);
}

// Each setter copies the values, changes one field and goes through the list. Writing to the
// record directly would change every other glyph that shares it.
#define ORVI_STYLE_SETTER(Class, Setter, Type, Field) \
  void Class::Setter(Type value) {                    \
    TDecorateValues v = Style->Values();              \
    v.Field = value;                                  \
    ChangeStyle(v);                                   \
  }

ORVI_STYLE_SETTER(TWdChar, SetFace, const std::string&, Face)
ORVI_STYLE_SETTER(TWdChar, SetSize, std::int32_t, Size)
ORVI_STYLE_SETTER(TWdChar, SetFlags, std::uint8_t, Flags)
ORVI_STYLE_SETTER(TWdChar, SetColor, std::int32_t, Color)
ORVI_STYLE_SETTER(TWdChar, SetBorderColor, std::int32_t, BorderColor)
ORVI_STYLE_SETTER(TWdChar, SetBorder, std::int32_t, BorderWidth)
ORVI_STYLE_SETTER(TWdChar, SetNoBreak, std::uint8_t, NoBreak)
ORVI_STYLE_SETTER(TWdChar, SetRuby, const std::string&, Ruby)
ORVI_STYLE_SETTER(TWdChar, SetShadow, std::int32_t, ShadowOffset)
ORVI_STYLE_SETTER(TWdChar, SetShadowColor, std::int32_t, ShadowColor)
ORVI_STYLE_SETTER(TWdOpeVar, SetFace, const std::string&, Face)
ORVI_STYLE_SETTER(TWdOpeVar, SetSize, std::int32_t, Size)
ORVI_STYLE_SETTER(TWdOpeVar, SetFlags, std::uint8_t, Flags)
ORVI_STYLE_SETTER(TWdOpeVar, SetColor, std::int32_t, Color)
ORVI_STYLE_SETTER(TWdOpeVar, SetBorderColor, std::int32_t, BorderColor)
ORVI_STYLE_SETTER(TWdOpeVar, SetBorder, std::int32_t, BorderWidth)
ORVI_STYLE_SETTER(TWdOpeVar, SetNoBreak, std::uint8_t, NoBreak)
ORVI_STYLE_SETTER(TWdOpeVar, SetRuby, const std::string&, Ruby)
ORVI_STYLE_SETTER(TWdOpeVar, SetShadow, std::int32_t, ShadowOffset)
ORVI_STYLE_SETTER(TWdOpeVar, SetShadowColor, std::int32_t, ShadowColor)

#undef ORVI_STYLE_SETTER

std::int32_t TWdChar::GetBorder() const {
  // The same fallback as in MeasureChar; the two must agree, or the border drawn would not fit the
  // measured cell.
  return Style->BorderWidth < 0 ? Document->DefaultBorderWidth : Style->BorderWidth;
}

std::int32_t TWdChar::GetShadow() const {
  return Style->ShadowOffset < 0 ? Document->DefaultShadowOffset : Style->ShadowOffset;
}

std::string TWdChar::GetText() const {
  return TWdGlyph::GetText();
}

void TWdChar::Measure() {
  // A character with a link is measured underlined.
  const TCharExtent e = Document->Styles.MeasureChar(Style, Code, !Link.empty());
  Width = e.Width;
  Height = e.Height;
}

void TWdChar::Assign(const TWdGlyph& source) {
  TWdReal::Assign(source);
  if (const auto* ch = dynamic_cast<const TWdChar*>(&source)) {
    // Through this document's own list, whichever list the source's style lives in.
    ChangeStyle(ch->Style->Values());
    Code = ch->Code;
    RenderedRect = ch->RenderedRect;
  }
}

// ---- control glyphs ----

void TWdOpeReturn::Assign(const TWdGlyph& source) {
  TWdGlyph::Assign(source);
  // Read through GetClear, not the field, so a copy of a variable's line break gets 0 and starts
  // no new page.
  if (const auto* ret = dynamic_cast<const TWdOpeReturn*>(&source)) Clear = ret->GetClear();
}

void TWdOpeAlign::Assign(const TWdGlyph& source) {
  TWdGlyph::Assign(source);
  if (const auto* align = dynamic_cast<const TWdOpeAlign*>(&source)) Align = align->Align;
}

void TWdOpeEvent::Assign(const TWdGlyph& source) {
  TWdGlyph::Assign(source);
  if (const auto* event = dynamic_cast<const TWdOpeEvent*>(&source)) {
    Name = event->Name;
    End = event->End;
  }
}

// ---- TWdOpeVar ----

TWdOpeVar::TWdOpeVar(TZuWord& document) : TWdGlyph(document) {
  Style = document.Styles.AddStyle(InitialStyle());
}

TWdOpeVar::~TWdOpeVar() {
  Document->Styles.ReleaseStyle(Style);
}

void TWdOpeVar::ChangeStyle(const TDecorateValues& values) {
  Document->Styles.ChangeStyle(Style, values);
}

// Expanded is not copied: those glyphs belong to the source's expansion, and the copy has none
// until its own ExpandVar.
void TWdOpeVar::Assign(const TWdGlyph& source) {
  TWdGlyph::Assign(source);
  const auto* var = dynamic_cast<const TWdOpeVar*>(&source);
  if (var == nullptr) return;
  ChangeStyle(var->Style->Values());
  Link = var->Link;
  Expression = var->Expression;
  Wait = var->Wait;
  // With expression text the copy can compile it anew; without it the compiled form is all there
  // is, so it is copied into a parser of its own.
  if (var->Expression.empty() && var->Compiled) {
    Compiled = std::make_unique<TOrviParser>();
    Compiled->Assign(*var->Compiled);
  }
}

}  // namespace orvi
