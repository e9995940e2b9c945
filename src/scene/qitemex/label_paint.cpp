/*
 * Turns the label's lines into a colour surface, a mask and a rectangle per inked line, then shows
 * that rendering, repaints its area and answers the mouse. Render does the text work and has to
 * run after a change to the lines, font or alignment. Angle, flips and alpha are read at draw
 * time, so they need only a repaint. Bounds, drawing and hit test share IsRotated, so that they
 * agree on whether the label is turned.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/jstrm.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitemex/label.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvibase.h"
#include "text/fontpixels/fontpixels.h"

namespace orvi {

// The label's rendering, drawing, bounds, repaint and hit test.

namespace {

// Saturates instead of wrapping, so a coordinate past the int32 range stays on its own side.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The sides are tested first, which keeps the product far from overflowing. 16384 x 1024 just fits
// the area cap, 16384 x 1025 does not; a line space below minus the font height gives a negative
// height and is refused.
bool FitsRendering(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kLabelMaxSide && height <= kLabelMaxSide &&
         width * height <= kLabelMaxPixels;
}

}  // namespace

bool TOrviLabel::IsRotated() const {
  return !std::isnan(m_angle) && IsTurned(m_angle);
}

// Works in two passes: the first measures each line, as alignment needs the widest one, and the
// second draws the glyphs.
void TOrviLabel::Render() {
  const std::string face = m_fontName.empty() ? std::string(kLabelEmptyFace) : m_fontName;
  // The level belongs to the shared renderer and another label may have left a different one, so
  // it is set before glyphs are fetched.
  if (FontPixelMan != nullptr) FontPixelMan->SetAntiAliasLevel(m_antialias != 0 ? 3 : 0);

  // The glyphs are held here until they are drawn below: the renderer drops its least recently
  // used records past its cache size, and a label may hold more characters than that.
  std::vector<std::vector<TFontPixelRef>> glyphs(m_lines.size());
  std::vector<std::vector<std::int64_t>> advances(m_lines.size());
  std::vector<std::int64_t> lineWidths(m_lines.size(), 0);
  std::int64_t textWidth = 0;
  for (std::size_t i = 0; i < m_lines.size() && FontPixelMan != nullptr; ++i) {
    const std::string& line = m_lines[i];
    for (std::size_t pos = 0; pos < line.size();) {
      const std::size_t length = CharByteLength(line, pos);
      const auto lead = static_cast<unsigned char>(line[pos]);
      // A two-byte character is packed lead byte first: 0x82 0xA0 becomes 0x82A0.
      const std::uint16_t code =
          length == 2
              ? static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(line[pos + 1]))
              : lead;
      pos += length;
      TFontPixelRef glyph = FontPixelMan->GetGlyph(code, face, m_fontStyle, m_fontHeight);
      const std::int64_t advance =
          std::int64_t{glyph->GetWidth()} + glyph->Left + glyph->ExtraAdvance;
      lineWidths[i] += advance;
      advances[i].push_back(advance);
      glyphs[i].push_back(std::move(glyph));
    }
    textWidth = std::max(textWidth, lineWidths[i]);
  }
  // The last line carries its line space too: height 12, line space 4 and three lines make 48.
  const std::int64_t pitch = std::int64_t{m_fontHeight} + m_lineSpace;
  const std::int64_t textHeight = pitch * static_cast<std::int64_t>(m_lines.size());
  m_textWidth = textWidth;
  m_textHeight = textHeight;
  SetBounds(GetLeft(), GetTop(), ZoomedSize(textWidth, m_zoomX), ZoomedSize(textHeight, m_zoomY));

  m_lineRects.clear();
  // Raised again only after the last glyph, so an error while drawing leaves nothing half-made for
  // Draw to show.
  m_rendered = false;
  if (FitsRendering(textWidth, textHeight)) {
    const auto w = static_cast<std::int32_t>(textWidth);
    const auto h = static_cast<std::int32_t>(textHeight);
    const std::int32_t depth = DisplayDepth();
    if (m_colour->GetWidth() != w || m_colour->GetHeight() != h ||
        m_colour->GetBitCount() != depth) {
      m_colour->SetSize(w, h, depth);
      m_mask->SetSize(w, h, 8);
    }
    // A surface of unchanged size is reused, and its mask still holds the previous text.
    m_mask->Fill(0);
    const std::uint32_t pixel = m_colour->ColorToPixel(m_fontColor);
    const TRect maskBounds = m_mask->GetBoundsRect();
    std::int64_t y = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i, y += pitch) {
      const std::int64_t lineWidth = lineWidths[i];
      std::int64_t x = 0;
      // 1 centres and other non-zero values align right. A 61 wide line in a 100 wide text starts
      // at 19 when centred, at 39 when right-aligned.
      if (m_hAlign == 1) {
        x = (textWidth - lineWidth) / 2;
      } else if (m_hAlign != 0) {
        x = textWidth - lineWidth;
      }
      TRect united{0, 0, 0, 0};
      const std::size_t count = glyphs[i].size();
      for (std::size_t j = 0; j < count; ++j) {
        const TRect cell =
            Rect(Clamp32(x), Clamp32(y), Clamp32(x + advances[i][j]), Clamp32(y + m_fontHeight));
        TRect covered{0, 0, 0, 0};
        glyphs[i][j]->Draw(*m_colour, *m_mask, covered, 0, 0, pixel, j + 1 == count, j == 0, 0, 0,
                           cell);
        united = UniteRects(united, covered);
        x += advances[i][j];
      }
      // Lines without ink get no rectangle, so an index into m_lineRects is not a line number.
      if (RectIsEmpty(united)) continue;
      const TRect cut = orvi::IntersectRects(united, maskBounds);
      if (!RectIsEmpty(cut)) m_lineRects.push_back(cut);
    }
    m_rendered = true;
  }
  Invalidate();
}

// The turned label is drawn around the point its bounds and hit test turn around, so a motion's
// position and the plus offsets move the picture with them.
void TOrviLabel::GetDrawOrigin(TPoint& position, TPoint& centre) const {
  position = DrawPosition(*this);
  centre = TPoint{GetOffsetX(), GetOffsetY()};
  // The pivot is mirrored with the picture: offset 30 on a 100 wide surface becomes 69.
  if (m_flipH != 0) centre.X = SubWrap(SubWrap(m_colour->GetWidth(), centre.X), 1);
  if (m_flipV != 0) centre.Y = SubWrap(SubWrap(m_colour->GetHeight(), centre.Y), 1);
}

TRect TOrviLabel::GetBoundsRect() const {
  if (!IsRotated()) return GetScreenRect();
  // The surface's unzoomed size goes in beside the zooms; the control's width already includes the
  // zoom and would apply it twice.
  const std::int32_t sw = m_colour->GetWidth();
  const std::int32_t sh = m_colour->GetHeight();
  const TPoint pos = GetPosition();
  return GetRotatedBounds(pos.X, pos.Y, GetOffsetX(), GetOffsetY(), ToDrawDouble(m_angle),
                          Rect(0, 0, sw, sh), ToDrawDouble(m_zoomX), ToDrawDouble(m_zoomY), sw, sh,
                          m_flipH != 0, m_flipV != 0);
}

// Marks only the current area, so a setter that moves or resizes the drawing calls it before and
// after the change.
void TOrviLabel::Invalidate() {
  if (!GetVisible() || m_lines.empty()) return;
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr) return;
  TRect r = GetBoundsRect();
  const TOrviControl* parent = GetParent();
  if (parent != nullptr && !parent->IntersectsRect(r)) return;
  const TRect c = GetClipRect();
  // An empty clip rectangle means no clipping.
  if (!RectIsEmpty(c) && !IntersectRects(r, c)) return;
  AdjustDirtyRect(r);
  layer->AddDirtyRect(r);
}

void TOrviLabel::Draw() {
  // Returning here also skips the base class's Draw, which a label with lines but no rendering
  // still reaches.
  if (m_lines.empty() || m_alpha == 0) return;
  TCustomDIBX* target = GetTargetSurface();
  // A text without size, or beyond the largest rendering, has nothing of its own to draw.
  if (target != nullptr && m_rendered) {
    const TRect src = m_colour->GetBoundsRect();
    const bool flipH = m_flipH != 0;
    const bool flipV = m_flipV != 0;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    // Rotation is tested first, since a turned label may also have its text's size. The next case
    // compares sizes, not zooms: a 12 wide text at zoom 1.01 still rounds to 12.
    if (IsRotated()) {
      TPoint pos, centre;
      GetDrawOrigin(pos, centre);
      target->RotZoomDrawMasked(pos.X, pos.Y, ToDrawDouble(m_zoomX), ToDrawDouble(m_zoomY),
                                *m_colour, src, centre.X, centre.Y, ToDrawDouble(m_angle), flipH,
                                flipV, *m_mask, m_alpha);
    } else if (width == m_textWidth && height == m_textHeight) {
      // Unzoomed: only the ink of each line, in the font colour; the mirroring is not applied
      // here, as games were made against.
      const std::uint32_t pixel = target->ColorToPixel(m_fontColor);
      const std::int64_t x = GetScreenLeft();
      const std::int64_t y = GetScreenTop();
      for (const TRect& r : m_lineRects) {
        target->DrawColorMasked(Clamp32(x + r.Left), Clamp32(y + r.Top), *m_mask, r, false, false,
                                pixel, m_alpha);
      }
    } else if (width > 0 && height > 0) {
      const TRect dest = GetScreenRect();
      // Above 255 the stretched draw adds instead of blending, with the strength counted from 256:
      // 300 passes 44.
      if (m_alpha > 255) {
        target->StretchDrawAddMasked(dest, *m_colour, src, flipH, flipV, *m_mask, m_alpha - 256);
      } else {
        target->StretchDrawAlphaMasked(dest, *m_colour, src, flipH, flipV, *m_mask, m_alpha);
      }
    }
  }
  TOrviControl::Draw();
}

TOrviObject* TOrviLabel::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible()) return nullptr;
  TPoint p = point;
  // Only the label's own rectangle is tested with the point turned back; children get the original
  // point.
  if (IsRotated()) p = TurnBack(point, GetPosition(), m_angle);
  if (!PointInRect(p, GetScreenRect())) return nullptr;
  // Children are asked from last to first, and before the label's own mouse setting, so a label
  // that ignores the mouse can still yield a child.
  for (std::int32_t i = GetChildCount(); i > 0; --i) {
    TOrviObject* hit = GetChild(i - 1)->HitTest(point, mask);
    if (hit != nullptr) return hit;
  }
  // The setting is a bit number in the mask: 2 needs bit value 4. Values outside 0 to 7 never hit,
  // and testing them first keeps the shift valid.
  const std::int32_t ignore = GetIgnoreMouse();
  if (ignore < 0 || ignore > 7 || ((mask >> ignore) & 1U) == 0) return nullptr;
  return this;
}

}  // namespace orvi
