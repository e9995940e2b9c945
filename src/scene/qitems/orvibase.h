#pragma once

// A screen layer: the root of one tree of controls. A scene has two, "\001BASE0" and
// "\001BASE1"; one is active (shown and given the mouse), the other is where a script prepares
// the next screen before a transition swaps them. A layer owns its drawing surface, the rectangles
// still to be repainted, the latched mouse state of the frame and the object under the pointer.
// Layers are made and freed by their scene only and are never in its registry.

#include <cstdint>
#include <memory>
#include <string>

#include "core/cliplist.h"
#include "core/rects.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

class TCustomDIBX;

class TOrviBase : public TOrviControl {
 public:
  TOrviBase();
  ~TOrviBase() override;

  // The control part, then the layer surface and the dirty list.
  void Create(TOrviBaseList* scene) override;
  bool UseAutoName() const override { return false; }

  TOrviObject* GetOwnerLayer() const override { return const_cast<TOrviBase*>(this); }
  // Where the layer paints: outside transitions the active layer paints straight into the scene's
  // back buffer and the back layer into its own surface; during a transition both paint into
  // their own, which the wipe composes. With the GPU back end a layer paints into the scene's
  // surface except while RedrawAll or a transition runs.
  TCustomDIBX* GetSurface() const override;
  TCustomDIBX* GetTargetSurface() const override { return GetSurface(); }
  // The layer's own surface.
  TCustomDIBX* GetLayerSurface() const { return m_surface.get(); }

  // The control setter, then the own surface is resized when both sizes are above 0 and within
  // the surface bounds (IsSurfaceSize); a larger size keeps the surface as it was.
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;

  // Cut to (0, 0, width, height); a rectangle left over joins the dirty list.
  virtual void AddDirtyRect(const TRect& rect);
  TClipList& GetDirtyList() { return m_dirty; }
  const TClipList& GetDirtyList() const { return m_dirty; }

  // For each dirty rectangle: clip to it, fill with the colour unless it is -1, draw the
  // children. The list stays; the present step empties it once the frame is shown.
  void Draw() override;
  // Paints the whole layer into its own surface (the GPU back end's flip).
  void RedrawAll();
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // Once per frame, active layer only: latching, right-click offers, capture, hit test, cursor,
  // press and wheel, leave, enter and move.
  void DispatchMouse();

  // What the window sets.
  TPoint GetMousePos() const { return m_mouse; }
  void SetMousePos(TPoint point);
  void SetRawLeftPress(bool value) { m_rawLeftPress = value; }
  void SetRawRightPress(bool value) { m_rawRightPress = value; }
  void SetLeftHeld(bool value) { m_leftHeld = value; }
  void SetRightHeld(bool value) { m_rightHeld = value; }
  void SetRawWheelDown(bool value) { m_rawWheelDown = value; }
  void SetRawWheelUp(bool value) { m_rawWheelUp = value; }
  bool GetMoved() const { return m_moved; }

  // The capture bits (kCaptureLeft, kCaptureRight).
  std::uint8_t GetCaptureBits() const { return m_capture; }
  void SetCaptureBit(std::uint8_t bit) { m_capture = static_cast<std::uint8_t>(m_capture | bit); }
  void ClearCaptureBit(std::uint8_t bit) {
    m_capture = static_cast<std::uint8_t>(m_capture & ~bit);
  }

  // The latched presses and wheel flags of this frame (@LClick, @RClick, @WheelDown,
  // @WheelUp); an object that takes a press clears it.
  bool GetLeftPress() const { return m_leftPress; }
  void SetLeftPress(bool value) { m_leftPress = value; }
  bool GetRightPress() const { return m_rightPress; }
  void SetRightPress(bool value) { m_rightPress = value; }
  bool GetWheelDown() const { return m_wheelDown; }
  bool GetWheelUp() const { return m_wheelUp; }
  // @LPush, @RPush: the button is down and no object holds it.
  bool IsLeftPushed() const { return m_leftHeld && (m_capture & kCaptureLeft) == 0; }
  bool IsRightPushed() const { return m_rightHeld && (m_capture & kCaptureRight) == 0; }

  // The object under the pointer at the last dispatch, or the capturing one; none once freed.
  TOrviObject* GetMouseObject() const { return m_mouseObject.Get(); }
  void SetMouseObject(TOrviObject* object) { m_mouseObject = object; }
  // The cursor file now installed for the scene panel.
  const std::string& GetShownCursorFile() const { return m_cursorFile; }

 private:
  TClipList m_dirty;
  std::unique_ptr<TCustomDIBX> m_surface;
  TPoint m_mouse{0, 0};
  bool m_rawLeftPress = false, m_leftPress = false;
  bool m_rawRightPress = false, m_rightPress = false;
  bool m_leftHeld = false, m_rightHeld = false;
  bool m_moved = false;
  std::uint8_t m_capture = 0;
  TObjectRef<TOrviObject> m_mouseObject;
  bool m_rawWheelDown = false, m_wheelDown = false, m_rawWheelUp = false, m_wheelUp = false;
  std::string m_cursorFile;
  bool m_redrawAll = false;

  bool IsActive() const;
  void ResizeSurface();
  void OfferRightClick();
  void ShowCursorOf(TOrviObject& target);
  void PressAndWheel(TObjectRef<TOrviObject>& target);
};

// The layer an object is drawn on, or null.
inline TOrviBase* OwnerLayerOf(const TOrviObject& object) {
  return dynamic_cast<TOrviBase*>(object.GetOwnerLayer());
}

inline bool IsLayer(const TOrviObject& object) {
  return dynamic_cast<const TOrviBase*>(&object) != nullptr;
}

}  // namespace orvi
