// The reveal of a laid-out page: the per-frame step that uncovers glyphs as their waits elapse and
// fades them in, the events collected on the way, the caret, the hit test and link highlight,
// and the record of how far a page was revealed.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/tabstrings.h"
#include "host/hostglobals.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

// Waits and fade times come from games' markup and saves: a WAIT of two thousand million at a
// high speed, or a fade time near the int32 limit, must stop at the limit rather than wrap
// round to a wait that ends at once.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool Contains(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
              std::int64_t x, std::int64_t y) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

}  // namespace

// ---- TWdRow ----

TWdGlyph* TWdRow::HitTest(std::int32_t x, std::int32_t y) {
  for (TWdGlyph* child : Children) {
    if (child->GetAlpha() >= 255 &&
        Contains(child->X, child->Y, child->GetWidth(), child->GetHeight(), x, y)) {
      return child;
    }
  }
  return nullptr;
}

// ---- TWdPage: the reveal step ----

TWdGlyph* TWdPage::CurrentGlyph() const {
  const TWdGlyph* row = GetChild(RowIndex);
  return row != nullptr ? row->GetChild(GlyphIndex) : nullptr;
}

void TWdPage::Advance(bool& finished, std::string& text) {
  TZuWord& doc = *Document;
  finished = FinishedReported == 0 && IsFinished();
  if (finished) FinishedReported = 1;
  text.clear();
  doc.ClearDirtyRects();

  if (SkipCount > 0) {
    --SkipCount;
    return;
  }

  std::int32_t e = FrameElapsed;
  if (RowIndex < RowCount() && doc.Paused == 0 && PendingEvents.empty()) {
    if (RowIndex == 0 && GlyphIndex == 0) {
      // However long the page waited to be shown, its first glyph appears in this step.
      Countdown = 0;
      FadeAccumulator = 0;
      e = 0;
    } else if (EventStop != 0) {
      // The owner took its time over the events; that time belongs to no glyph.
      EventStop = 0;
      e = 0;
    }
    Countdown = Saturate(std::int64_t{Countdown} - e);

    // A row without children (never made by layout) or an index past its row moves on, so that
    // the loop always has a glyph.
    auto skipExhaustedRows = [this] {
      while (RowIndex < RowCount() && GlyphIndex >= GetChild(RowIndex)->GetChildCount()) {
        ++RowIndex;
        GlyphIndex = 0;
      }
    };
    skipExhaustedRows();
    while (RowIndex < RowCount() && Countdown <= 0 &&
           std::int64_t{GetChild(RowIndex)->Y} - ScrollOffset <= doc.PageHeight) {
      TWdGlyph* row = GetChild(RowIndex);
      TWdGlyph* g = row->GetChild(GlyphIndex);
      g->SetAlpha(0);
      Fading.push_back(g);
      if (g->IsAnimated()) Animated.push_back(g);

      // A non-negative wait scales with the speed (1/256 units); a negative one is an absolute
      // delay in milliseconds, which a negative speed (reveal at once) also drops.
      const std::int32_t w = g->GetWait();
      const std::int32_t s = doc.Speed;
      if (w >= 0) {
        Countdown = Saturate(Countdown + ((std::int64_t{w} * std::max(0, s)) >> 8));
      } else if (s >= 0) {
        Countdown = Saturate(std::int64_t{Countdown} - w);
      }

      ++GlyphIndex;
      skipExhaustedRows();

      TWdGlyph* next = CurrentGlyph();
      if (next != nullptr) {
        TWdGlyph* nextRow = GetChild(RowIndex);
        doc.CaretX = next->GetScreenX() - doc.XOrigin;
        doc.CaretY = nextRow->GetScreenY() - doc.YOrigin;
        doc.CaretHeight = nextRow->GetHeight();
      } else {
        doc.CaretX = g->GetScreenX() - doc.XOrigin + g->GetWidth();
        doc.CaretY = row->GetScreenY() - doc.YOrigin;
        doc.CaretHeight = row->GetHeight();
      }

      if (g->GetKind() == WK_EVENT) {
        if (doc.EventsOn == 0) continue;
        if (!PendingEvents.empty()) PendingEvents += '\t';
        PendingEvents += g->GetName();
        EventStop = 1;
        // Events in a row are collected together; one that waits (an END) always ends the step.
        if (g->GetWait() <= 0 && next != nullptr && next->GetKind() == WK_EVENT) continue;
        break;
      }
      if (dynamic_cast<const TWdChar*>(g) != nullptr) {
        text += g->GetPlainText();
      } else if (dynamic_cast<const TWdImg*>(g) != nullptr) {
        text += '*';
      }
    }
  }

  FadeAccumulator = Saturate(FadeAccumulator + std::int64_t{e} * 256);
  const std::int32_t fadeTime = doc.FadeTime;
  const std::int32_t step = fadeTime > 0 ? FadeAccumulator / fadeTime : 255;
  if (step > 0) {
    FadeAccumulator %= std::max(fadeTime, 1);
    for (std::size_t i = Fading.size(); i-- > 0;) {
      TWdGlyph* g = Fading[i];
      g->SetAlpha(Saturate(std::min<std::int64_t>(std::int64_t{g->GetAlpha()} + step, 255)));
      g->Invalidate();
      if (g->GetAlpha() >= 255) Fading.erase(Fading.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  Animate();

  if (!PendingEvents.empty() && Fading.empty()) {
    // Taken out first: the owner's handler may show another page or reset this one.
    TTabStrings names;
    names.SetLine(PendingEvents);
    PendingEvents.clear();
    for (const std::string& name : names.Items) doc.DoEvent(name);
  }
}

void TWdPage::Animate() {
  for (TWdGlyph* g : Animated) g->Animate();
}

void TWdPage::RestartTimer() {
  Countdown = 0;
  FadeAccumulator = 0;
  SkipCount = Document->FadeTime > 0 ? 1 : 0;
}

void TWdPage::ResetReveal() {
  RowIndex = 0;
  GlyphIndex = 0;
  Countdown = 0;
  FadeAccumulator = 0;
  RestartTimer();
  FinishedReported = 0;
  Fading.clear();
  Animated.clear();
}

bool TWdPage::HasMore() const {
  if (!Fading.empty()) return true;
  if (Document->Paging != 0) return RowIndex < RowCount() && Document->Paused == 0;
  const TWdGlyph* row = GetChild(RowIndex);
  return row != nullptr &&
         std::int64_t{row->Y} + row->GetHeight() - ScrollOffset <= Document->PageHeight;
}

bool TWdPage::IsFinished() const {
  return RowIndex >= RowCount() && Fading.empty();
}

std::int32_t TWdPage::SavedAlpha(const TWdGlyph* glyph) const {
  if (std::find(Fading.begin(), Fading.end(), glyph) != Fading.end()) return 255;
  return glyph->GetAlpha();
}

// ---- TWdPage: hit test and links ----

TWdGlyph* TWdPage::HitTest(std::int32_t x, std::int32_t y) {
  const std::int64_t px = std::int64_t{x} - Document->XOrigin;
  const std::int64_t py = std::int64_t{y} - Document->YOrigin;
  if (px < 0 || px >= GetWidth() || py < 0 || py >= Document->PageHeight) return nullptr;
  const std::int64_t d = py + ScrollOffset;
  for (TWdGlyph* row : Children) {
    if (d < row->Y || d >= std::int64_t{row->Y} + row->GetHeight()) continue;
    // Inside the page and a row band, so both fit an int32.
    if (TWdGlyph* hit =
            row->HitTest(static_cast<std::int32_t>(px), static_cast<std::int32_t>(d - row->Y))) {
      return hit;
    }
  }
  // A picture is hit by its rectangle, revealed or not, even outside its own row's band (a
  // floated picture reaches down past the row it stands in).
  for (TWdGlyph* row : Children) {
    for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
      TWdGlyph* child = row->GetChild(i);
      if (child->GetAlign() != AL_NONE && Contains(child->X, std::int64_t{row->Y} + child->Y,
                                                   child->GetWidth(), child->GetHeight(), px, d)) {
        return child;
      }
    }
  }
  return nullptr;
}

void TWdPage::HoverLink(std::int32_t x, std::int32_t y) {
  TWdGlyph* g = x < 0 || y < 0 ? nullptr : HitTest(x, y);
  if (g != nullptr && g->GetLink().empty()) g = nullptr;
  if (g != nullptr) {
    const std::string link = g->GetLink();
    for (TWdGlyph* before = g->Previous(); before != nullptr && before->GetLink() == link;
         before = before->Previous()) {
      g = before;
    }
  }
  if (g == HoverGlyph) return;
  if (HoverGlyph != nullptr) Highlight(0);
  HoverGlyph = g;
  if (HoverGlyph != nullptr) Highlight(1);
}

void TWdPage::Highlight(std::uint8_t value) {
  const std::string link = HoverGlyph->GetLink();
  std::vector<TWdGlyph*> run;
  TWdGlyph* after = HoverGlyph;
  while (after != nullptr && after->GetLink() == link) {
    run.push_back(after);
    after = after->Next();
  }
  // The glyph after the run is drawn again over what the run's new look overlaps (an italic's
  // slant, a border).
  for (TWdGlyph* g : run) {
    g->Erase();
    g->Render(false);
    g->Invalidate();
  }
  if (after != nullptr) after->Erase();
  for (TWdGlyph* g : run) {
    g->SetHover(value);
    g->Erase();
    g->Render(false);
    g->Invalidate();
  }
  if (after != nullptr) after->Render(false);
}

std::string TWdPage::GetHoverLinkText() const {
  if (HoverGlyph == nullptr) return {};
  const std::string link = HoverGlyph->GetLink();
  std::string text;
  for (const TWdGlyph* g = HoverGlyph; g != nullptr && g->GetLink() == link; g = g->Next()) {
    text += g->GetText();
  }
  return text;
}

// ---- TWdPage: variable values and the reveal record ----

void TWdPage::StoreVarValues() {
  std::vector<std::string> list;
  CollectVarValues(list);
  // The text of a string list: every line ends in CR LF.
  VarValues.clear();
  for (const std::string& line : list) VarValues += line + "\r\n";
}

void TWdPage::SaveReveal(TStream& stream) {
  WriteStreamInt(stream, ScrollOffset);
  WriteStreamInt(stream, RowIndex);
  WriteStreamInt(stream, GlyphIndex);
  WriteStreamByte(stream, FinishedReported);
  WriteStreamString(stream, PendingEvents);
  TWdComposite::SaveReveal(stream);
}

void TWdPage::LoadReveal(TStream& stream) {
  ScrollOffset = ReadStreamInt(stream);
  // A save from a game whose pages changed since, or a damaged one, may point outside the rows.
  RowIndex = std::clamp(ReadStreamInt(stream), 0, RowCount());
  GlyphIndex = ReadStreamInt(stream);
  const TWdGlyph* row = GetChild(RowIndex);
  if (GlyphIndex < 0 || row == nullptr || GlyphIndex >= row->GetChildCount()) GlyphIndex = 0;
  FinishedReported = ReadStreamByte(stream);
  PendingEvents = ReadStreamString(stream);
  Fading.clear();
  Animated.clear();
  TWdComposite::LoadReveal(stream);
  for (const TWdGlyph* r : Children) {
    for (std::int32_t i = 0; i < r->GetChildCount(); ++i) {
      TWdGlyph* g = r->GetChild(i);
      if (g->GetAlpha() > 0 && g->IsAnimated()) Animated.push_back(g);
    }
  }
}

// ---- the glyphs' part of the record ----

namespace {

std::int32_t SavedAlphaOf(TWdGlyph& glyph) {
  // A glyph laid out nowhere has no page to fade on.
  TWdPage* page = glyph.GetPage();
  return page != nullptr ? page->SavedAlpha(&glyph) : glyph.GetAlpha();
}

std::int32_t ReadAlpha(TStream& stream) {
  return std::clamp(ReadStreamInt(stream), 0, 255);
}

}  // namespace

void TWdReal::SaveReveal(TStream& stream) {
  WriteStreamInt(stream, SavedAlphaOf(*this));
}

void TWdReal::LoadReveal(TStream& stream) {
  SetAlpha(ReadAlpha(stream));
}

// Only the recorded glyphs the document still holds: the record keeps addresses.
void TWdOpeVar::SaveReveal(TStream& stream) {
  const std::vector<TWdGlyph*> expanded = ExpandedInDocument();
  WriteStreamInt(stream, expanded.empty() ? 0 : SavedAlphaOf(*expanded.front()));
}

void TWdOpeVar::LoadReveal(TStream& stream) {
  const std::int32_t alpha = ReadAlpha(stream);
  for (TWdGlyph* g : ExpandedInDocument()) g->SetAlpha(alpha);
}

}  // namespace orvi
