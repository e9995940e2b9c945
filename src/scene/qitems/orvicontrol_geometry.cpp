#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The drawn position of a control and the conversions between layer and client points.

std::int32_t TOrviControl::GetScreenLeft() const {
  return SubWrap(m_left, m_offsetX);
}
std::int32_t TOrviControl::GetScreenTop() const {
  return SubWrap(m_top, m_offsetY);
}
std::int32_t TOrviControl::GetLocalLeft() const {
  return SubWrap(m_left, m_offsetX);
}
std::int32_t TOrviControl::GetLocalTop() const {
  return SubWrap(m_top, m_offsetY);
}
TPoint TOrviControl::GetPosition() const {
  return TPoint{m_left, m_top};
}
TPoint TOrviControl::ClientToScreen(TPoint point) const {
  return point;
}
TPoint TOrviControl::ScreenToClient(TPoint point) const {
  return point;
}

}  // namespace orvi
