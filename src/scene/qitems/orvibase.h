#pragma once

// A screen layer: the root of one tree of controls, with the latched mouse state of the frame
// that the objects' mouse operations work on and the rectangles still to be repainted.
//
// This holds what the controls need of a layer; the surfaces, the drawing and the mouse dispatch
// are the layer's own.

#include <cstdint>

#include "core/rects.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

class TOrviBase : public TOrviControl {
 public:
  TOrviObject* GetOwnerLayer() const override { return const_cast<TOrviBase*>(this); }
  // The rectangle, in layer coordinates, is to be repainted.
  virtual void AddDirtyRect(const TRect&) {}

  // The pointer in layer coordinates.
  TPoint GetMousePos() const { return m_mouse; }
  void SetMousePos(TPoint point) {
    if (point == m_mouse) return;
    m_mouse = point;
    m_moved = true;
  }

  // The capture bits (kCaptureLeft, kCaptureRight).
  std::uint8_t GetCaptureBits() const { return m_capture; }
  void SetCaptureBit(std::uint8_t bit) { m_capture = static_cast<std::uint8_t>(m_capture | bit); }
  void ClearCaptureBit(std::uint8_t bit) {
    m_capture = static_cast<std::uint8_t>(m_capture & ~bit);
  }

  // The latched presses of this frame; an object that takes a press clears it.
  bool GetLeftPress() const { return m_leftPress; }
  void SetLeftPress(bool value) { m_leftPress = value; }
  bool GetRightPress() const { return m_rightPress; }
  void SetRightPress(bool value) { m_rightPress = value; }

  // The object under the pointer at the last dispatch, or the capturing one; none once freed.
  TOrviObject* GetMouseObject() const { return m_mouseObject.Get(); }
  void SetMouseObject(TOrviObject* object) { m_mouseObject = object; }

 private:
  TPoint m_mouse{0, 0};
  bool m_moved = false;
  bool m_leftPress = false, m_rightPress = false;
  std::uint8_t m_capture = 0;
  TObjectRef<TOrviObject> m_mouseObject;
};

// The layer an object is drawn on, or null.
inline TOrviBase* OwnerLayerOf(const TOrviObject& object) {
  return dynamic_cast<TOrviBase*>(object.GetOwnerLayer());
}

inline bool IsLayer(const TOrviObject& object) {
  return dynamic_cast<const TOrviBase*>(&object) != nullptr;
}

}  // namespace orvi
