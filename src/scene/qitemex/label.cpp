#include "scene/qitemex/label.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "core/jstrm.h"
#include "core/records.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvimotion.h"
#include "scene/qitems/property_catalogue.h"

namespace orvi {

// The label's state, properties and save record. Rendering, drawing, bounds, repaint and hit
// test are in label_paint.cpp.

namespace {

constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;

void WriteExtended(TStream& stream, long double value) {
  std::uint8_t bytes[10];
  ExtendedToBytes(value, bytes);
  stream.WriteBuffer(bytes, sizeof bytes);
}

// Whether the name ends in ".qmt", in any letter case (a dot is never a trail byte).
bool IsMotionName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && AnsiSameText(std::string_view(name).substr(dot), ".qmt");
}

}  // namespace

TOrviLabel::TOrviLabel() : m_colour(MakeLayerSurface()), m_mask(std::make_unique<TDIBX>()) {}

TOrviLabel::~TOrviLabel() {
  Invalidate();
}

std::int32_t TOrviLabel::GetCompoType() const {
  return QT_LABEL;
}

void TOrviLabel::Create(TOrviBaseList* scene) {
  TOrviControl::Create(scene);
  // An empty text: width and height 1.
  Render();
}

std::int32_t TOrviLabel::GetZoomX() const {
  return FloatToZoom(m_zoomX);
}
void TOrviLabel::SetZoomX(std::int32_t value) {
  SetFloatZoomX(ZoomToFloat(value));
}
std::int32_t TOrviLabel::GetZoomY() const {
  return FloatToZoom(m_zoomY);
}
void TOrviLabel::SetZoomY(std::int32_t value) {
  SetFloatZoomY(ZoomToFloat(value));
}

// A zoom only rescales the bounds: the rendering stays and is stretched when drawn.
void TOrviLabel::SetFloatZoomX(long double value) {
  if (value == m_zoomX) return;
  Invalidate();
  m_zoomX = value;
  StoreWidth(ZoomedSize(m_textWidth, m_zoomX));
  Invalidate();
}

void TOrviLabel::SetFloatZoomY(long double value) {
  if (value == m_zoomY) return;
  Invalidate();
  m_zoomY = value;
  StoreHeight(ZoomedSize(m_textHeight, m_zoomY));
  Invalidate();
}

void TOrviLabel::SetHAlign(std::int32_t value) {
  const auto v = static_cast<std::uint8_t>(value);
  if (v == m_hAlign) return;
  m_hAlign = v;
  Render();
}

void TOrviLabel::SetFontHeight(std::int32_t value) {
  if (value == m_fontHeight) return;
  m_fontHeight = value;
  Render();
}

void TOrviLabel::SetFontName(const std::string& value) {
  if (value == m_fontName) return;
  m_fontName = value;
  Render();
}

void TOrviLabel::SetFontStyle(std::int32_t value) {
  const auto v = static_cast<std::uint8_t>(value);
  if (v == m_fontStyle) return;
  m_fontStyle = v;
  Render();
}

void TOrviLabel::SetLineSpace(std::int32_t value) {
  if (value == m_lineSpace) return;
  m_lineSpace = value;
  Render();
}

void TOrviLabel::SetFontColor(std::int32_t value) {
  if (value == m_fontColor) return;
  m_fontColor = value;
  Render();
  Invalidate();
}

void TOrviLabel::SetAntiAlias(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_antialias) return;
  m_antialias = v;
  Render();
}

std::string TOrviLabel::GetText() const {
  std::string text;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += m_lines[i];
  }
  return text;
}

void TOrviLabel::SetText(const std::string& value) {
  if (value == GetText()) return;
  // A line ends at CR LF, a lone CR or a lone LF (neither is ever a trail byte).
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  // The old text's area while it still has lines: a label without lines repaints nothing.
  Invalidate();
  m_lines = std::move(lines);
  Render();
}

void TOrviLabel::SetSource(const std::string& value) {
  if (value == m_source) return;
  m_source = value;
  FreeMotion();
  // Raises until a motion driver is installed; the label is then left without a motion.
  if (IsMotionName(value)) LoadMotion(value);
}

void TOrviLabel::SetFlipH(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_flipH) return;
  m_flipH = v;
  Invalidate();
}

void TOrviLabel::SetFlipV(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_flipV) return;
  m_flipV = v;
  Invalidate();
}

void TOrviLabel::SetAlpha(std::int32_t value) {
  if (value == m_alpha) return;
  m_alpha = value;
  Invalidate();
}

std::int32_t TOrviLabel::GetAngle() const {
  return FloatToAngle(m_angle);
}

void TOrviLabel::SetAngle(std::int32_t value) {
  SetFloatAngle(value / 255.0L * kTurn);
}

void TOrviLabel::SetFloatAngle(long double value) {
  // NaN never equals itself: a NaN angle repaints each time it is set, harmlessly.
  if (value == m_angle) return;
  Invalidate();
  m_angle = value;
  Invalidate();
}

void TOrviLabel::SetRepeat(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_repeat) return;
  m_repeat = v;
  TOrviMotion* motion = GetMotion();
  if (value && motion != nullptr && motion->IsFinished()) motion->Rewind();
}

void TOrviLabel::ReleaseSurfaces() {
  m_colour->FreeDeviceResources();
}

void TOrviLabel::RestoreSurfaces() {
  Render();
}

void TOrviLabel::SaveToStream(TStream& stream) const {
  TOrviControl::SaveToStream(stream);
  WriteStreamString(stream, m_fontName);
  WriteStreamInt(stream, m_fontHeight);
  WriteStreamInt(stream, m_lineSpace);
  WriteStreamByte(stream, m_fontStyle);
  WriteStreamInt(stream, m_alpha);
  WriteStreamInt(stream, m_fontColor);
  WriteStreamByte(stream, m_hAlign);
  WriteStreamByte(stream, m_antialias);
  WriteStreamByte(stream, m_flipH);
  WriteStreamByte(stream, m_flipV);
  WriteExtended(stream, m_angle);
  WriteExtended(stream, m_zoomX);
  std::string text;
  for (const std::string& line : m_lines) text += line + "\r\n";
  WriteStreamString(stream, text);
  WriteStreamString(stream, m_onIdle);
  WriteStreamString(stream, m_source);
  WriteStreamByte(stream, m_repeat);
  WriteStreamByte(stream, m_autoScrap);
  WriteStreamString(stream, m_onPlayEnd);
  WriteStreamByte(stream, m_paused);
  WriteExtended(stream, m_zoomY);
}

void TOrviLabel::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviControl::LoadFromStream(stream, version);
  m_fontName = ReadStreamString(stream);
  m_fontHeight = ReadStreamInt(stream);
  m_lineSpace = ReadStreamInt(stream);
  m_fontStyle = ReadStreamByte(stream);
  m_alpha = ReadStreamInt(stream);
  m_fontColor = ReadStreamInt(stream);
  m_hAlign = ReadStreamByte(stream);
  m_antialias = ReadStreamByte(stream);
  m_flipH = ReadStreamByte(stream);
  m_flipV = ReadStreamByte(stream);
  if (version >= kLabelFloatVersion) {
    m_angle = StreamReadExtended(stream);
    m_zoomX = StreamReadExtended(stream);
  } else {
    m_angle = ReadStreamInt(stream) / 255.0L * kTurn;
    m_zoomX = ReadStreamInt(stream) / 256.0L;
  }
  SetText(ReadStreamString(stream));
  if (version <= kLabelSourceVersion) return;
  m_onIdle = ReadStreamString(stream);
  SetSource(ReadStreamString(stream));
  m_repeat = ReadStreamByte(stream);
  m_autoScrap = ReadStreamByte(stream);
  m_onPlayEnd = ReadStreamString(stream);
  m_paused = ReadStreamByte(stream);
  // Through the setter: the text rendered above with the zoom y a new label has, and the height
  // must follow the saved one.
  SetFloatZoomY(version >= kLabelFloatVersion ? StreamReadExtended(stream)
                                              : ReadStreamInt(stream) / 256.0L);
}

}  // namespace orvi
