/*
 * Owns a message's glyphs in one ordered list and answers for it by index, by address and by
 * character position. The builder, the stream reader and variable expansion fill that list; glyphs
 * point back to this document and share its style list, so glyphs must go before styles.
 * Out-of-range indices are ignored or answered with null.
 */
#include "text/zuwords/zuword.h"

#include "graphics/dibx_memory.h"

namespace orvi {

TZuWord::TZuWord(platform::TFontRasterizer* rasterizer)
    : Styles(*this, rasterizer),
      Surface(std::make_unique<TDIBX>()),
      MaskSurface(std::make_unique<TDIBX>()) {}

// Clearing here, while the members still exist, lets glyph destructors reach the style list.
TZuWord::~TZuWord() {
  Clear();
}

TWdGlyph* TZuWord::GetGlyph(std::int32_t i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return Glyphs[static_cast<std::size_t>(i)].get();
}

// Compares addresses without dereferencing the argument; -1 when it is not listed.
std::int32_t TZuWord::IndexOf(const TWdGlyph* glyph) const {
  for (std::size_t i = 0; i < Glyphs.size(); ++i) {
    if (Glyphs[i].get() == glyph) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// An index equal to the count appends; a refused glyph is freed on return.
void TZuWord::InsertGlyph(std::int32_t i, std::unique_ptr<TWdGlyph> glyph) {
  if (!glyph || i < 0 || i > GetCount()) return;
  Glyphs.insert(Glyphs.begin() + i, std::move(glyph));
}

TWdGlyph* TZuWord::AddGlyph(std::unique_ptr<TWdGlyph> glyph) {
  if (!glyph) return nullptr;
  Glyphs.push_back(std::move(glyph));
  return Glyphs.back().get();
}

void TZuWord::DeleteGlyph(std::int32_t i) {
  if (i < 0 || i >= GetCount()) return;
  // Out of the list before it is freed, so that its destructor never sees itself listed.
  std::unique_ptr<TWdGlyph> glyph = std::move(Glyphs[static_cast<std::size_t>(i)]);
  Glyphs.erase(Glyphs.begin() + i);
}

void TZuWord::Clear() {
  // Each character releases its style as it goes; the styles left (a stream's, kept at their
  // stored counts) are freed after.
  while (!Glyphs.empty()) {
    // Taken from the back and unlisted before it is freed, so nothing shifts and no destructor
    // finds itself listed.
    std::unique_ptr<TWdGlyph> glyph = std::move(Glyphs.back());
    Glyphs.pop_back();
  }
  Styles.Clear();
  // The stream reader adds this base to each style index, so it must restart with the emptied
  // list.
  StyleBase = 0;
  VarValues.clear();
}

std::unique_ptr<TWdGlyph> TZuWord::CreateGlyph(std::uint8_t kind) {
  // The top bit is ignored: 0x80 | WK_CHAR also makes a character.
  switch (kind & 0x7F) {
    case WK_CHAR:
      return std::make_unique<TWdChar>(*this);
    case WK_ALIGN:
      return std::make_unique<TWdOpeAlign>(*this);
    case WK_RETURN:
      return std::make_unique<TWdOpeReturn>(*this);
    case WK_INDENT:
      return std::make_unique<TWdOpeIndent>(*this);
    case WK_UNDENT:
      return std::make_unique<TWdOpeUndent>(*this);
    case WK_EVENT:
      return std::make_unique<TWdOpeEvent>(*this);
    case WK_VAR:
      return std::make_unique<TWdOpeVar>(*this);
    case WK_IMG:
      return std::make_unique<TWdImg>(*this);
    case WK_HISTCHAR:
      return std::make_unique<TWdOpeHistChar>(*this);
    default:
      return nullptr;
  }
}

void TZuWord::AppendCopies(const TZuWord& source, std::int32_t first, std::int32_t last) {
  // Fixed before the loop, so copies appended to the same document are not copied again.
  if (last < 0 || last >= source.GetCount()) last = source.GetCount() - 1;
  if (first < 0) first = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const TWdGlyph* from = source.GetGlyph(i);
    std::unique_ptr<TWdGlyph> copy = CreateGlyph(from->GetKind());
    // A composite or filler has kind 0 and no class to copy into; documents never list one.
    if (!copy) continue;
    TWdGlyph* added = AddGlyph(std::move(copy));
    added->Assign(*from);
  }
}

// With character counts 2, 0, 3, position 2 gives glyph 1, the first one starting there; position
// 1, inside glyph 0, also gives 1; position 5, the end, gives -1.
std::int32_t TZuWord::CharPosToGlyph(std::int32_t position) const {
  for (std::int32_t i = 0; i < GetCount(); ++i) {
    if (position <= 0) return i;
    position -= Glyphs[static_cast<std::size_t>(i)]->GetCharCount();
  }
  return -1;
}

// Sums the counts before the glyph; an unlisted one gives the document's total.
std::int32_t TZuWord::GlyphToCharPos(const TWdGlyph* glyph) const {
  std::int32_t position = 0;
  for (const auto& g : Glyphs) {
    if (g.get() == glyph) break;
    position += g->GetCharCount();
  }
  return position;
}

void TZuWord::ReleaseSurfaces() {
  for (const auto& g : Glyphs) g->ReleaseSurfaces();
  Surface->FreeDeviceResources();
}

void TZuWord::RestoreSurfaces() {
  for (const auto& g : Glyphs) g->RestoreSurfaces();
}

void TZuWord::DoEvent(const std::string& name) {
  if (OnEvent) OnEvent(*this, name);
}

void TZuWord::AddDirtyRect(const TRect& rect) {
  if (RectIsEmpty(rect)) return;
  DirtyRects.push_back(rect);
}

}  // namespace orvi
