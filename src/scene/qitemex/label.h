#pragma once

// The label object (QT_LABEL): plain text in one face, height, colour and style, line by line.
// The text is rendered once, through the glyph renderer (FontPixelMan), into a colour surface of
// the display's depth and an 8-bit mask whenever the text or a font property changes; every frame
// then draws that rendering, unzoomed through the rectangles of its lines, stretched to the
// label's bounds, or turned and zoomed. A label may also be driven by a motion film given as its
// source.
//
// Sizes come from scripts and save records: widths and heights are worked in 64 bits, bounds
// saturate to int32 and a rendering is made only up to kLabelMaxSide a side and kLabelMaxPixels
// in area (a larger one keeps its computed bounds and draws nothing of its own). Both surfaces
// are owned. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;

// The face an empty face name renders with, and the face a new label starts with.
inline constexpr const char* kLabelEmptyFace = "ＭＳ ゴシック";
inline constexpr const char* kLabelInitialFace = "ＭＳ Ｐゴシック";
inline constexpr std::int32_t kLabelInitialHeight = 12;

// The largest rendering: a side, and the area.
inline constexpr std::int64_t kLabelMaxSide = 16384;
inline constexpr std::int64_t kLabelMaxPixels = std::int64_t{16} * 1024 * 1024;

// The save versions of the label's record: 80-bit angle and zooms from kLabelFloatVersion on
// (int32 in 1/255 turns and 1/256 before), and items 8 to 11 above kLabelSourceVersion.
inline constexpr std::int32_t kLabelFloatVersion = 143;
inline constexpr std::int32_t kLabelSourceVersion = 103;

class TOrviLabel : public TOrviControl {
 public:
  TOrviLabel();
  // Invalidates; the lines and both surfaces go with the object.
  ~TOrviLabel() override;

  std::int32_t GetCompoType() const override;
  bool GetAutoScrap() const override { return m_autoScrap; }
  void SetAutoScrap(bool value) override { m_autoScrap = value; }
  // The rotated bounds while the angle is turned (not a whole number of turns, and not NaN),
  // else the control's bounds.
  TRect GetBoundsRect() const override;
  std::string GetOnIdle() const override { return m_onIdle; }
  void SetOnIdle(const std::string& value) override { m_onIdle = value; }
  std::int32_t GetZoomX() const override;
  void SetZoomX(std::int32_t value) override;
  std::int32_t GetZoomY() const override;
  void SetZoomY(std::int32_t value) override;
  long double GetFloatZoomX() const override { return m_zoomX; }
  // Changed: invalidates, stores, and sizes the width to max(1, text width x zoom rounded).
  void SetFloatZoomX(long double value) override;
  long double GetFloatZoomY() const override { return m_zoomY; }
  void SetFloatZoomY(long double value) override;
  std::int32_t GetHAlign() const override { return m_hAlign; }
  void SetHAlign(std::int32_t value) override;
  std::int32_t GetFontHeight() const override { return m_fontHeight; }
  void SetFontHeight(std::int32_t value) override;
  std::string GetFontName() const override { return m_fontName; }
  void SetFontName(const std::string& value) override;
  std::int32_t GetFontStyle() const override { return m_fontStyle; }
  void SetFontStyle(std::int32_t value) override;
  std::int32_t GetLineSpace() const override { return m_lineSpace; }
  void SetLineSpace(std::int32_t value) override;
  std::int32_t GetFontColor() const override { return m_fontColor; }
  void SetFontColor(std::int32_t value) override;
  bool GetAntiAlias() const override { return m_antialias != 0; }
  void SetAntiAlias(bool value) override;
  // The lines joined by CR LF, without a final one.
  std::string GetText() const override;
  // A different text is split at its line breaks (CR LF, CR or LF), a last empty line dropped,
  // and rendered.
  void SetText(const std::string& value) override;
  std::string GetSource() const override { return m_source; }
  // A different name frees the running motion; a ".qmt" name (any letter case) is loaded as the
  // label's motion, raising the motion maker's or the film's error.
  void SetSource(const std::string& value) override;
  bool GetFlipH() const override { return m_flipH != 0; }
  void SetFlipH(bool value) override;
  bool GetFlipV() const override { return m_flipV != 0; }
  void SetFlipV(bool value) override;
  std::int32_t GetAlpha() const override { return m_alpha; }
  void SetAlpha(std::int32_t value) override;
  // 255 units a turn.
  std::int32_t GetAngle() const override;
  void SetAngle(std::int32_t value) override;
  long double GetFloatAngle() const override { return m_angle; }
  void SetFloatAngle(long double value) override;
  bool GetRepeat() const override { return m_repeat != 0; }
  // Turned on while the motion has finished: the motion is rewound.
  void SetRepeat(bool value) override;
  bool GetPaused() const override { return m_paused != 0; }
  void SetPaused(bool value) override { m_paused = value ? 1 : 0; }
  std::string GetOnPlayEnd() const override { return m_onPlayEnd; }
  void SetOnPlayEnd(const std::string& value) override { m_onPlayEnd = value; }

  void Create(TOrviBaseList* scene) override;
  void Invalidate() override;
  void Draw() override;
  TOrviObject* HitTest(TPoint point, std::uint32_t mask) override;
  // The control record, then the label's eleven items (always in the newest form).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void GetDrawOrigin(TPoint& position, TPoint& centre) const override;
  void ReleaseSurfaces() override;
  // Renders again.
  void RestoreSurfaces() override;

  // Lays out and rasterises the text into the colour surface and the mask, sets the bounds and
  // repaints. Without a glyph renderer (FontPixelMan) every character measures 0. Raises the
  // renderer's error when no face can serve a glyph.
  void Render();

  // The rendering, for the tests and the draws.
  std::int64_t TextWidth() const { return m_textWidth; }
  std::int64_t TextHeight() const { return m_textHeight; }
  const std::vector<std::string>& Lines() const { return m_lines; }
  // One rectangle a rendered line, in mask coordinates, covering its ink.
  const std::vector<TRect>& LineRects() const { return m_lineRects; }
  // Whether the colour surface and mask hold the current text (false for an empty text, a text
  // without size and one beyond the cap).
  bool IsRendered() const { return m_rendered; }
  TCustomDIBX& ColorSurface() const { return *m_colour; }
  TDIBX& MaskSurface() const { return *m_mask; }

 private:
  // Whether the angle turns the drawing: not a whole number of turns, and not NaN (a NaN angle
  // draws and hit-tests unrotated).
  bool IsRotated() const;

  std::vector<std::string> m_lines;
  std::string m_fontName = kLabelInitialFace;
  std::int32_t m_fontHeight = kLabelInitialHeight;
  std::int32_t m_lineSpace = 0;
  std::uint8_t m_fontStyle = 0;
  std::unique_ptr<TCustomDIBX> m_colour;
  std::unique_ptr<TDIBX> m_mask;
  std::int32_t m_alpha = 255;
  std::int32_t m_fontColor = 0;
  std::uint8_t m_hAlign = 0;
  std::uint8_t m_antialias = 0;
  std::uint8_t m_flipH = 0;
  std::uint8_t m_flipV = 0;
  long double m_angle = 0.0L;
  std::int64_t m_textWidth = 0;
  std::int64_t m_textHeight = 0;
  long double m_zoomX = 1.0L;
  long double m_zoomY = 1.0L;
  std::string m_onIdle;
  std::string m_source;
  std::uint8_t m_repeat = 0;
  std::uint8_t m_autoScrap = 0;
  std::string m_onPlayEnd;
  std::uint8_t m_paused = 0;
  std::vector<TRect> m_lineRects;
  bool m_rendered = false;
};

}  // namespace orvi
