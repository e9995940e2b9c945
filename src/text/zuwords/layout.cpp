#include "text/zuwords/layout.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/jstrm.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

// The farthest a row is placed above or below its page's top (a quarter of the largest int32).
constexpr std::int64_t kMaxRowY = std::int64_t{1} << 29;

bool IsLineBreak(const TWdGlyph& glyph) {
  return glyph.GetKind() == WK_RETURN;
}

// Only pictures align vertically: a character belongs to the text band, and every other glyph
// (a control glyph of no height) stands on the band's bottom.
std::uint8_t VerticalAlignOf(const TWdGlyph& glyph) {
  return glyph.GetKind() == WK_IMG ? glyph.GetAlign() : AL_NONE;
}

bool IsCharacter(const TWdGlyph& glyph) {
  return dynamic_cast<const TWdChar*>(&glyph) != nullptr;
}

bool IsIndentFiller(const TWdGlyph& glyph) {
  return dynamic_cast<const TWdSpace*>(&glyph) != nullptr;
}

// The glyph that a row moved to a new page starts again from: its first glyph after the filler.
TWdGlyph* FirstLaidGlyph(const TWdRow& row) {
  for (TWdGlyph* child : row.Children) {
    if (!IsIndentFiller(*child)) return child;
  }
  return nullptr;
}

// Takes the open row out of its page and frees it; its glyphs are laid out again.
void DropRow(TWdPage& page, TWdRow* row) {
  page.DeleteChild(page.IndexOfChild(row));
  page.RemoveOwned(row);
  std::unique_ptr<TWdRow> freed(row);
}

}  // namespace

// ---- free span ----

TWdClipList::TSpan TWdClipList::GetFreeSpan(std::int32_t y) const {
  TSpan span{0, Width};
  for (std::size_t i = 0; i < Rects.size(); ++i) {
    const TRect& band = Rects[i];
    if (band.Top > y || y >= band.Bottom) continue;
    if (Sides[i] == 0) {
      span.Left = std::max(span.Left, band.Right);
    } else {
      span.Right = std::min(span.Right, band.Left);
    }
  }
  return span;
}

void TWdClipList::AddBand(const TRect& band, std::uint8_t side) {
  Rects.push_back(band);
  Sides.push_back(side);
}

void TWdClipList::ClearBands() {
  Rects.clear();
  Sides.clear();
}

// ---- line-breaking rules ----

bool IsInCharSet(const TWdGlyph& glyph, std::string_view set) {
  return JPos(glyph.GetText(), set) > 0;
}

bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous) {
  const std::uint8_t prevNoBreak = previous != nullptr ? previous->GetNoBreak() : 0;
  const std::string prevRuby = previous != nullptr ? previous->GetRuby() : std::string();
  const std::uint16_t prevCode = previous != nullptr ? previous->GetCode() : 0;
  const std::uint16_t code = glyph.GetCode();
  if (prevNoBreak != 0 && glyph.GetNoBreak() != 0) return false;
  const std::string ruby = glyph.GetRuby();
  if (!ruby.empty() && ruby == prevRuby) return false;
  if (code >= 33 && code <= 255 && prevCode >= 33 && prevCode <= 255) return false;
  if (prevCode != 32 && code == 32) return false;
  return !IsInCharSet(glyph, NoLineStartChars);
}

bool IsLineEndAllowed(const TWdGlyph& glyph) {
  return !IsInCharSet(glyph, NoLineEndChars);
}

TUnbreakableRun MeasureUnbreakable(const TWdGlyph& glyph, std::int32_t index, std::int32_t last) {
  const TZuWord& doc = *glyph.Document;
  if (last < 0 || last >= doc.GetCount()) last = doc.GetCount() - 1;
  TUnbreakableRun run{glyph.GetWidth(), 1};
  const TWdGlyph* next = nullptr;
  if (!IsLineBreak(glyph) && index + 1 <= last) next = doc.GetGlyph(index + 1);

  // Takes glyphs from `i` on while no break may fall before them; answers whether it took one.
  const auto takeWhileGlued = [&](std::int32_t i, const TWdGlyph* previous) {
    while (i <= last) {
      const TWdGlyph* current = doc.GetGlyph(i);
      // A floated picture leaves the text's flow, so no run carries it.
      if (IsFloatedPicture(*current) || CanBreakBefore(*current, previous)) break;
      run.Width += current->GetWidth();
      ++run.Count;
      if (IsLineBreak(*current)) break;
      previous = current;
      ++i;
    }
  };
  if (next != nullptr) takeWhileGlued(index + 1, &glyph);

  // An opening bracket that would end the line travels with what follows it.
  if (run.Count == 1 && !IsLineEndAllowed(glyph) && next != nullptr && !IsLineBreak(*next) &&
      !IsFloatedPicture(*next)) {
    run.Width += next->GetWidth();
    ++run.Count;
    takeWhileGlued(index + 2, next);
  }
  return run;
}

bool IsFloatedPicture(const TWdGlyph& glyph) {
  if (glyph.GetKind() != WK_IMG) return false;
  const std::uint8_t align = glyph.GetAlign();
  return align == AL_LEFT || align == AL_RIGHT;
}

std::int32_t LayoutRangeEnd(const TZuWord& document, std::int32_t last) {
  const std::int32_t count = document.GetCount();
  if (last < 0) return count - 1;
  std::int32_t i = document.CharPosToGlyph(last);
  if (i < 0) return count - 1;
  // The position walk stops on the first uncounted glyph of a variable's value when that value
  // ends right before the position: the glyph at the position comes after the value.
  while (i < count && document.GetGlyph(i)->GetCharCount() == 0) ++i;
  if (i >= count) return count - 1;
  // A variable at the position brings its whole value.
  while (i + 1 < count && document.GetGlyph(i + 1)->GetCharCount() == 0) ++i;
  return i;
}

// ---- rows and pages ----

void TWdRow::AddChild(TWdGlyph* glyph) {
  TWdComposite::AddChild(glyph);
  // A floated picture stands beside the rows in its band and makes no row taller.
  if (IsFloatedPicture(*glyph)) return;
  const std::int32_t h = glyph->GetHeight();
  if (IsCharacter(*glyph)) {
    TextHeight = std::max(TextHeight, h);
  } else {
    switch (VerticalAlignOf(*glyph)) {
      case AL_TOP:
        TopPictureHeight = std::max(TopPictureHeight, h);
        break;
      case AL_CENTER:
        CenterPictureHeight = std::max(CenterPictureHeight, h);
        break;
      default:
        OtherPictureHeight = std::max(OtherPictureHeight, h);
        break;
    }
  }
  // The text band takes 0..T; a top-aligned glyph hangs from the band's top, a centred one
  // sticks out by half its excess above and below, any other stands on the band's bottom.
  const std::int32_t t = TextHeight;
  const std::int32_t half = (CenterPictureHeight - t + 1) / 2;
  const std::int32_t above = std::max({t, TopPictureHeight, t + half});
  Height = std::max(t, above + std::max({0, OtherPictureHeight - t, half}));
}

void TWdRow::Arrange() {
  std::int32_t start = LeftBound;
  if (ParagraphAlign == AL_RIGHT) {
    start = RightBound - Width;
  } else if (ParagraphAlign == AL_CENTER) {
    start = LeftBound + (RightBound - LeftBound - Width) / 2;
  }
  Width += start;

  // A floated picture keeps the place layout gave it in its band.
  std::int32_t x = start;
  std::int32_t text = 0;
  for (TWdGlyph* child : Children) {
    if (IsFloatedPicture(*child)) continue;
    child->X = x;
    x += child->GetWidth();
    const std::uint8_t va = VerticalAlignOf(*child);
    if (va != AL_CENTER && va != AL_TOP && va != AL_BOTTOM) {
      text = std::max(text, child->GetHeight());
    }
  }

  std::int32_t up = 0;
  std::int32_t down = 0;
  for (const TWdGlyph* child : Children) {
    const std::int32_t h = child->GetHeight();
    switch (VerticalAlignOf(*child)) {
      case AL_CENTER:
        up = std::max(up, (h - text + 1) / 2);
        down = std::max(down, (h - text + 1) / 2);
        break;
      case AL_BOTTOM:
        up = std::max(up, h - text);
        break;
      case AL_TOP:
        down = std::max(down, h - text);
        break;
      default:
        break;
    }
  }
  Height = text + up + down;

  for (TWdGlyph* child : Children) {
    if (IsFloatedPicture(*child)) continue;
    const std::int32_t h = child->GetHeight();
    const std::uint8_t va = VerticalAlignOf(*child);
    if (h == 0 || va == AL_TOP) {
      child->Y = up;
    } else if (va == AL_CENTER) {
      child->Y = up + (text - h) / 2;
    } else {
      child->Y = Height - down - h;
    }
  }
}

void TWdPage::Arrange() {
  Height = 0;
  for (TWdGlyph* child : Children) {
    child->Arrange();
    Height = std::max(Height, child->Y + child->GetHeight());
    // A floated picture's band may reach below the row it joined.
    for (std::int32_t i = 0; i < child->GetChildCount(); ++i) {
      const TWdGlyph* g = child->GetChild(i);
      if (IsFloatedPicture(*g)) Height = std::max(Height, child->Y + g->Y + g->GetHeight());
    }
  }
}

// ---- the layout ----

void TZuWord::Layout(std::vector<std::unique_ptr<TWdPage>>& pages, std::int32_t first,
                     std::int32_t last) {
  // The range is trusted no further than the glyphs there are.
  if (first < 0) first = 0;
  if (first >= GetCount()) return;
  const std::int32_t end = LayoutRangeEnd(*this, last);
  for (std::int32_t i = first; i <= end; ++i) GetGlyph(i)->Measure();

  const std::size_t firstNewPage = pages.size();
  std::int32_t a = first;
  TWdPage* page = nullptr;
  TWdRow* row = nullptr;
  std::int32_t rowIndent = 0;
  // The line spacing is any int32 a script or a saved game gives, so the rows' positions are
  // summed wide and kept within kMaxRowY either way, where a row's height still adds to them
  // without wrapping; no page that can be shown reaches that far.
  std::int64_t y = 0;
  const auto limit = [](std::int64_t v) {
    return std::clamp<std::int64_t>(v, -kMaxRowY, kMaxRowY);
  };
  const auto at = [&](std::int64_t v) { return static_cast<std::int32_t>(limit(v)); };
  std::uint8_t align = AL_LEFT;
  std::int32_t indent = 0;
  TWdClipList clip(WrapWidth);

  const auto closeRow = [&](std::int32_t spacing) {
    y = limit(y + row->Height + spacing);
    row = nullptr;
  };
  const auto closePage = [&] {
    page = nullptr;
    row = nullptr;
  };

  while (a <= end) {
    TWdGlyph* g = GetGlyph(a);
    switch (g->GetKind()) {
      case WK_ALIGN:
        align = g->GetAlign();
        if (row != nullptr && !row->HasVisible()) row->ParagraphAlign = align;
        ++a;
        continue;
      case WK_INDENT:
        if (row != nullptr) indent = row->Width;
        ++a;
        continue;
      case WK_UNDENT:
        indent = 0;
        ++a;
        continue;
      default:
        break;
    }

    if (row == nullptr) {
      if (page == nullptr) {
        pages.push_back(std::make_unique<TWdPage>(*this));
        page = pages.back().get();
        y = 0;
        // Bands are in page coordinates: those of the page before never narrow this one.
        clip.ClearBands();
      }
      row = new TWdRow(*this);
      page->AddOwned(row);
      page->AddChild(row);
      row->Parent = page;
      row->Y = at(y);
      row->ParagraphAlign = align;
      row->Width = indent;
      rowIndent = indent;
      const TWdClipList::TSpan span = clip.GetFreeSpan(at(y));
      row->LeftBound = span.Left;
      row->RightBound = span.Right;
      if (indent > 0) {
        auto* filler = new TWdSpace(*this);
        filler->Width = indent;
        row->AddOwned(filler);
        filler->Parent = row;
        row->AddChild(filler);
      }
    }

    if (IsFloatedPicture(*g)) {
      const bool holdsGlyph =
          std::any_of(row->Children.begin(), row->Children.end(),
                      [](const TWdGlyph* child) { return !IsIndentFiller(*child); });
      if (holdsGlyph) {
        closeRow(0);
        continue;
      }
      if (Paging != 0 && y + g->GetHeight() > PageHeight && page->GetChildCount() > 1) {
        DropRow(*page, row);
        closePage();
        continue;
      }
      const std::uint8_t side = g->GetAlign() == AL_LEFT ? 0 : 1;
      const std::int32_t left = side == 0 ? row->LeftBound : row->RightBound - g->GetWidth();
      clip.AddBand(Rect(left, at(y), left + g->GetWidth(), at(y + g->GetHeight())), side);
      g->Parent = row;
      g->X = left;
      g->Y = 0;
      row->AddChild(g);
      const TWdClipList::TSpan span = clip.GetFreeSpan(at(y));
      row->LeftBound = span.Left;
      row->RightBound = span.Right;
      ++a;
      continue;
    }

    const TUnbreakableRun run = MeasureUnbreakable(*g, a, end);
    // Only a row already holding a run with width wraps; a run that fits no row is placed whole.
    if (row->Width > rowIndent && WrapWidth != 0 &&
        row->Width + run.Width > row->RightBound - row->LeftBound) {
      closeRow(LineSpacing);
      continue;
    }

    bool moved = false;
    for (std::int32_t k = 0; k < run.Count; ++k) {
      TWdGlyph* glyph = GetGlyph(a + k);
      glyph->Parent = row;
      row->AddChild(glyph);
      // The first row of a page stays, however tall: moving it would never end.
      if (Paging != 0 && page->GetChildCount() > 1 && y + row->Height > PageHeight) {
        a = IndexOf(FirstLaidGlyph(*row));
        DropRow(*page, row);
        closePage();
        moved = true;
        break;
      }
    }
    if (moved) continue;

    row->Width += run.Width;
    if (IsLineBreak(*g)) {
      std::int32_t advance = row->Height;
      if (advance == 0) advance = Styles.MeasureChar(nullptr, 32, false).Height;
      y = limit(y + advance + LineSpacing);
      if (g->GetClear() != 0) page = nullptr;
      row = nullptr;
    }
    a += run.Count;
  }

  // Pages laid out before this call are arranged already: arranging a row twice would shift it.
  std::int32_t widest = 0;
  for (std::size_t p = firstNewPage; p < pages.size(); ++p) {
    TWdPage& laid = *pages[p];
    laid.Arrange();
    for (const TWdGlyph* r : laid.Children) widest = std::max(widest, r->GetWidth());
  }
  if (WrapWidth == 0) WrapWidth = widest;
}

}  // namespace orvi
