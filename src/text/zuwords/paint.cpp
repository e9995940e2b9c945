// Painting a page onto the owner's target: each character copies its part of the document's work
// surfaces at its own alpha, each inline picture draws its current frame straight from the
// picture cache at the level its alpha and the document's give, and a row outside the area being
// redrawn is skipped whole.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/rects.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/images.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/paint.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

TRect Box(std::int32_t x, std::int32_t y, std::int64_t w, std::int64_t h) {
  return Rect(x, y, Saturate(x + w), Saturate(y + h));
}

TRect Offset(const TRect& r, std::int64_t dx, std::int64_t dy) {
  return Rect(Saturate(r.Left + dx), Saturate(r.Top + dy), Saturate(r.Right + dx),
              Saturate(r.Bottom + dy));
}

}  // namespace

std::int32_t InlinePictureLevel(std::int32_t glyphAlpha, std::int32_t documentAlpha) {
  const std::int64_t a = glyphAlpha;
  const std::int64_t d = documentAlpha;
  std::int64_t level = a;
  if (d < 255) {
    level = (a * d) >> 8;
  } else if (d > 255) {
    level = a * (d - 256) / 256 + 256;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 0, 511));
}

// ---- TWdRow

void TWdRow::Paint() {
  if (!RectsIntersect(Box(GetScreenX(), GetScreenY(), Width, Height), Document->ClipRect)) return;
  TWdComposite::Paint();
}

// ---- TWdChar

void TWdChar::Paint() {
  TZuWord& doc = *Document;
  if (Alpha <= 0 || RectIsEmpty(RenderedRect) || doc.Target == nullptr) return;
  const std::int64_t dx = std::int64_t{GetScreenX()} - GetSurfaceX();
  const std::int64_t dy = std::int64_t{GetScreenY()} - GetSurfaceY();
  const TRect screen = Offset(RenderedRect, dx, dy);
  const TRect display = Box(doc.XOrigin, doc.YOrigin, doc.WrapWidth, doc.PageHeight);
  const TRect shown = IntersectRects(screen, display);
  if (RectIsEmpty(shown)) return;
  // The source loses what the display area cut off the screen rectangle, side by side.
  const TRect source = Offset(shown, -dx, -dy);
  TCustomDIBX& target = *doc.Target;
  if (GetBorder() == 0 && GetShadow() == 0) {
    // One colour through the coverage: the colour surface is not read. The pixel is the
    // target's, which the mask is drawn onto.
    target.DrawColorMasked(shown.Left, shown.Top, *doc.MaskSurface, source, false, false,
                           target.ColorToPixel(TextColor()), Alpha);
  } else if (Alpha >= 255) {
    target.DrawMasked(shown.Left, shown.Top, *doc.Surface, source, false, false, *doc.MaskSurface);
  } else {
    target.DrawAlphaMasked(shown.Left, shown.Top, *doc.Surface, source, false, false,
                           *doc.MaskSurface, Alpha);
  }
}

// ---- TWdImg

void TWdImg::Paint() {
  TZuWord& doc = *Document;
  if (!Pictures || doc.Target == nullptr) return;
  const TOrviImageData* frame = Pictures->GetFrame(Pictures->Index);
  if (frame == nullptr || frame->GetSurface() == nullptr) return;
  TCustomDIBX& surface = *frame->GetSurface();
  TDIBX* plane = frame->GetMask();
  const std::int32_t level = InlinePictureLevel(Alpha, doc.Alpha);
  if (level == 0) return;
  TCustomDIBX& target = *doc.Target;
  const std::int32_t x = GetScreenX();
  const std::int32_t y = GetScreenY();
  const TRect source = surface.GetBoundsRect();
  if (plane != nullptr) {
    if (level < 255) {
      target.DrawAlphaMasked(x, y, surface, source, false, false, *plane, level);
    } else if (level == 255) {
      target.DrawMasked(x, y, surface, source, false, false, *plane);
    } else {
      target.DrawAddMasked(x, y, surface, source, false, false, *plane, level - 256);
    }
    return;
  }
  const bool transparent = surface.TransColor != -1;
  if (level < 255) {
    target.DrawAlpha(x, y, surface, source, transparent, false, false, level);
  } else if (level == 255) {
    target.Draw(x, y, surface, source, transparent, false, false);
  } else {
    target.DrawAdd(x, y, surface, source, transparent, false, false, level - 256);
  }
}

}  // namespace orvi
