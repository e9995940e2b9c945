// Rendering a page: the document's two work surfaces (a colour surface at the display's depth and
// its 8-bit coverage mask) are prepared once per page, and every character of the page is drawn
// into them once, with its ruby, border, shadow, underline and strike-out, so that painting each
// frame of a reveal costs one blit per glyph and no rasterisation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/jstrm.h"
#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "scene/qitems/layer_surface.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/paint.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// (x, y, w, h) as a rectangle, its far edges held to the int32 range: positions and sizes come
// from layout over script-set sizes.
TRect Box(std::int32_t x, std::int32_t y, std::int64_t w, std::int64_t h) {
  return Rect(x, y, Saturate(x + w), Saturate(y + h));
}

// The glyph before `ch` whose ruby decides whether `ch` starts a ruby group: a variable's first
// expanded character is preceded by the variable itself, which carries the same style but is no
// character of the group, so the glyph before the variable counts instead.
const TWdGlyph* RubyPredecessor(const TWdChar& ch) {
  const TWdGlyph* before = ch.Previous();
  const auto* varChar = dynamic_cast<const TWdVarChar*>(&ch);
  if (varChar != nullptr && before != nullptr && before == varChar->ExpandedBy) {
    before = before->Previous();
  }
  return before;
}

// True when the row neighbour `other` ends the outline run at this side: it is not a character,
// or its outline settings differ, so the bands cannot join.
bool EndsRun(const TWdChar& ch, const TWdGlyph* other) {
  if (dynamic_cast<const TWdChar*>(other) == nullptr) return true;
  return other->GetBorder() != ch.GetBorder() || other->GetShadow() != ch.GetShadow() ||
         other->GetBorderColor() != ch.GetBorderColor() ||
         other->GetShadowColor() != ch.GetShadowColor();
}

// Every character and picture of the composite, at any depth: hidden for a reset, their rendered
// pixels forgotten.
void ForgetRendering(TWdGlyph& glyph, bool reset) {
  for (std::int32_t i = 0; i < glyph.GetChildCount(); ++i) {
    ForgetRendering(*glyph.GetChild(i), reset);
  }
  if (auto* real = dynamic_cast<TWdReal*>(&glyph)) {
    if (reset) real->Alpha = 0;
  }
  if (auto* ch = dynamic_cast<TWdChar*>(&glyph)) {
    ch->RenderedRect = TRect{};
    ch->RenderedGlyph.reset();
  }
}

}  // namespace

TWorkSurfaceSize WorkSurfaceSize(std::int32_t wrapWidth, std::int32_t pageHeight,
                                 std::int32_t documentPageHeight) {
  const std::int32_t w = std::clamp(wrapWidth, 0, kMaxWorkSurfaceSide);
  std::int32_t h = std::clamp(std::max(pageHeight, documentPageHeight), 0, kMaxWorkSurfaceSide);
  if (w > 0) {
    h = static_cast<std::int32_t>(std::min<std::int64_t>(h, kMaxWorkSurfacePixels / w));
  }
  return {w, h};
}

// ---- TWdPage

void TWdPage::Render(bool reset) {
  TZuWord& doc = *Document;
  const std::int32_t depth = DisplayDepth();
  const TWorkSurfaceSize size = WorkSurfaceSize(doc.WrapWidth, Height, doc.PageHeight);
  TDIBX& colour = *doc.Surface;
  TDIBX& mask = *doc.MaskSurface;
  // Compared with the size it is made at, so that equal pages reuse the surfaces.
  if (colour.GetWidth() != size.Width || colour.GetHeight() != size.Height ||
      colour.GetBitCount() != depth) {
    colour.SetSize(size.Width, size.Height, depth);
    mask.SetSize(colour.GetWidth(), colour.GetHeight(), 8);
  }
  colour.Fill(0);
  mask.Fill(0);
  if (colour.GetWidth() == 0 || colour.GetHeight() == 0) {
    // Nothing can be drawn, but a reset still hides the page's pictures, which paint from their
    // own frames, and no character keeps the pixels of an earlier page.
    ForgetRendering(*this, reset);
    return;
  }
  TWdComposite::Render(reset);
}

// ---- TWdReal

void TWdReal::Erase() {
  Document->Surface->FillRect(Box(GetSurfaceX(), GetSurfaceY(), Width, Height), 0);
}

// ---- TWdChar

std::int32_t TWdChar::TextColor() const {
  const TZuWord& doc = *Document;
  if (Hover != 0) return doc.HoverColor;
  if (GetColor() == -1) return Link.empty() ? doc.DefaultColor : doc.LinkColor;
  return GetColor();
}

void TWdChar::Render(bool reset) {
  TWdReal::Render(reset);
  RenderedRect = TRect{};
  TZuWord& doc = *Document;
  TDIBX& colour = *doc.Surface;
  TDIBX& mask = *doc.MaskSurface;
  const std::int32_t x = GetSurfaceX();
  std::int32_t y = GetSurfaceY();
  // Beyond the work surfaces (past their cap) there is nothing to draw into.
  if (!FontPixelMan || x >= colour.GetWidth() || y >= colour.GetHeight()) {
    RenderedGlyph.reset();
    return;
  }

  std::string face = GetFace();
  if (face.empty()) face = doc.DefaultFace;
  if (face.empty()) face = kDefaultGlyphFace;
  std::uint8_t flags = GetFlags();
  if (!Link.empty()) flags |= kGlyphUnderline;
  std::int32_t size = GetSize();
  if (size == 0) size = doc.DefaultSize;
  FontPixelMan->SetAntiAliasLevel(doc.AntiAliasLevel);

  const std::uint32_t textPixel = colour.ColorToPixel(TextColor());
  const std::int32_t borderColor = GetBorderColor();
  const std::uint32_t borderPixel =
      colour.ColorToPixel(borderColor == -1 ? doc.DefaultBorderColor : borderColor);
  const std::int32_t shadowColor = GetShadowColor();
  const std::uint32_t shadowPixel =
      colour.ColorToPixel(shadowColor == -1 ? doc.DefaultShadowColor : shadowColor);

  const std::string ruby = GetRuby();
  std::int32_t r = 0;
  if (!ruby.empty()) {
    r = std::max(1, size / 2);
    const TWdGlyph* before = RubyPredecessor(*this);
    if (before == nullptr || before->GetRuby() != ruby) {
      // The group's width: this character and the ones after it with the same ruby, up to a
      // line break; the ruby's characters are spread evenly over it.
      std::int64_t total = Width;
      for (const TWdGlyph* g = Next(); g != nullptr && g->GetRuby() == ruby; g = g->Next()) {
        total += g->GetWidth();
      }
      const std::vector<std::uint16_t> codes = CharCodes(ruby);
      const double u = static_cast<double>(total) / static_cast<double>(codes.size()) / 2.0;
      for (std::size_t k = 1; k <= codes.size(); ++k) {
        const std::uint16_t c = codes[k - 1];
        const double centre = std::nearbyint(static_cast<double>(2 * k - 1) * u);
        const std::int64_t rx =
            static_cast<std::int64_t>(std::clamp(centre, -2147483648.0, 2147483647.0)) + x -
            (c > 255 ? r / 2 : r / 4);
        const TFontPixelRef glyph =
            FontPixelMan->GetGlyph(c, face, static_cast<std::uint8_t>(flags & 3), r);
        TRect covered;
        glyph->Draw(colour, mask, covered, shadowPixel, borderPixel, textPixel, false, false,
                    std::min(1, GetShadow()), std::min(1, GetBorder()), Box(Saturate(rx), y, r, r));
      }
    }
    RenderedRect = Box(x, y, Width, Height);
    y = Saturate(std::int64_t{y} + r);
  }

  RenderedGlyph = FontPixelMan->GetGlyph(Code, face, flags, size);
  bool first = true;
  bool last = true;
  if (Parent != nullptr) {
    const std::int32_t i = Parent->IndexOfChild(this);
    if (i >= 0) {
      first = EndsRun(*this, Parent->GetChild(i - 1));
      last = EndsRun(*this, Parent->GetChild(i + 1));
    }
  }
  TRect covered;
  RenderedGlyph->Draw(colour, mask, covered, shadowPixel, borderPixel, textPixel, last, first,
                      GetShadow(), GetBorder(), Box(x, y, Width, std::int64_t{Height} - r));
  // Only pixels of the surfaces can be painted from them.
  RenderedRect = IntersectRects(UniteRects(RenderedRect, covered), colour.GetBoundsRect());
}

}  // namespace orvi
