#pragma once

// The base of everything with a place on the screen: the layers, the cabinet and every visual
// kind. It holds the geometry (position, size, offset, clip, motion and plus offsets), the tree of
// parent and children in drawing order, visibility, the mouse and key handler names, the motion
// that a film drives the control with, the repaint bookkeeping, the default drawing of children,
// the hit test and the control's save record.
//
// A control owns its children: freeing it frees them, first to last. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "scene/qitems/orviobject.h"

namespace orvi {

class TOrviBase;
class TOrviMotion;

// Ignore-mouse values: which presses pass through the control to the one below.
constexpr std::int32_t IM_NONE = 0;
constexpr std::int32_t IM_ALL = 1;
constexpr std::int32_t IM_CLICK = 2;
constexpr std::int32_t IM_LCLICK = 3;
constexpr std::int32_t IM_RCLICK = 4;

// The hit-test masks of the layer's mouse dispatch, sets of ignore-mouse values (bit n for value
// n): a left press {0, 4}, a right press {0, 3}, everything else {0, 2, 3, 4}.
constexpr std::uint32_t kHitLeftPress = 17;
constexpr std::uint32_t kHitRightPress = 9;
constexpr std::uint32_t kHitHover = 29;

// The layer's capture bits: an object holds the left (4) or the right (8) button.
constexpr std::uint8_t kCaptureLeft = 4;
constexpr std::uint8_t kCaptureRight = 8;

// The type id of the cabinet, the parking place whose contents are neither drawn nor ticked.
constexpr std::int32_t kCabinetType = 27;

// Save records nest controls in their parents; deeper trees are damaged data.
constexpr int kMaxControlDepth = 256;

class TOrviControl : public TOrviComponent {
 public:
  TOrviControl();
  // Frees the children (first to last), the motion, and gives up the focus.
  ~TOrviControl() override;
  // The object part; then, when the scene has no focus control, the next input pass chooses one.
  void Create(TOrviBaseList* scene) override;

  TOrviControl* GetParent() const override { return m_parent; }
  void SetParent(TOrviObject* parent) override;
  TOrviControl* GetChild(std::int32_t index) const override;  // null outside 0..count-1
  std::int32_t GetChildCount() const override;

  // Added virtuals.
  virtual TOrviMotion* GetMotion() const { return m_motion.get(); }
  virtual void AddChild(TOrviControl* child);     // appended
  virtual void RemoveChild(TOrviControl* child);  // the first occurrence, if present
  // Invalidates, stores all four, invalidates, when any differs; motion offsets untouched.
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height);
  virtual void SortChildren();
  // Passed down the children; no kind reacts.
  virtual void ClipChanged();

  // What the drawing order asks of motion-blur ghosts: whether this control is one, and the image
  // it trails.
  virtual bool IsBlurGhost() const { return false; }
  virtual const TOrviControl* GetGhostSource() const { return nullptr; }

  // The drawing-order comparison of two children: negative when a is drawn first.
  static int CompareDrawOrder(const TOrviControl* a, const TOrviControl* b);

  // Name clash: the holder of the name is renamed (base_counter) instead of released.
  void SetName(const std::string& name) override;
  void Release() override;

  bool GetVisible() const override { return m_visible; }
  void SetVisible(bool visible) override;
  std::int32_t GetColor() const override { return m_color; }
  void SetColor(std::int32_t color) override;

  std::int32_t GetLeft() const override { return m_left; }
  void SetLeft(std::int32_t value) override;
  std::int32_t GetTop() const override { return m_top; }
  void SetTop(std::int32_t value) override;
  std::int32_t GetWidth() const override { return m_width; }
  void SetWidth(std::int32_t value) override;
  std::int32_t GetHeight() const override { return m_height; }
  void SetHeight(std::int32_t value) override;
  std::int32_t GetOffsetX() const override { return m_offsetX; }
  void SetOffsetX(std::int32_t value) override;
  std::int32_t GetOffsetY() const override { return m_offsetY; }
  void SetOffsetY(std::int32_t value) override;
  bool GetPosZoomed() const override { return m_posZoomed; }
  void SetPosZoomed(bool value) override;
  std::int32_t GetClipLeft() const override { return m_clipLeft; }
  void SetClipLeft(std::int32_t value) override;
  std::int32_t GetClipTop() const override { return m_clipTop; }
  void SetClipTop(std::int32_t value) override;
  std::int32_t GetClipWidth() const override { return m_clipWidth; }
  void SetClipWidth(std::int32_t value) override;
  std::int32_t GetClipHeight() const override { return m_clipHeight; }
  void SetClipHeight(std::int32_t value) override;
  std::int32_t GetMotionX() const override { return m_motionX; }
  void SetMotionX(std::int32_t value) override;
  std::int32_t GetMotionY() const override { return m_motionY; }
  void SetMotionY(std::int32_t value) override;
  std::int32_t GetPlusX() const override { return m_plusX; }
  void SetPlusX(std::int32_t value) override;
  std::int32_t GetPlusY() const override { return m_plusY; }
  void SetPlusY(std::int32_t value) override;
  bool GetAniPaused() const override;
  void SetAniPaused(bool value) override { m_aniPaused = value; }
  std::int32_t GetHandleKey() const override { return m_handleKey ? 1 : 0; }
  void SetHandleKey(std::int32_t value) override;
  bool GetPlaying() const override;

  // Only stored. Ignore-mouse keeps the low byte of what is written.
  std::int32_t GetIgnoreMouse() const override { return m_ignoreMouse; }
  void SetIgnoreMouse(std::int32_t value) override;
  std::string GetCursor() const override { return m_cursor; }
  void SetCursor(const std::string& value) override { m_cursor = value; }
  std::string GetOnMouseMove() const override { return m_onMouseMove; }
  void SetOnMouseMove(const std::string& value) override { m_onMouseMove = value; }
  std::string GetOnMouseIn() const override { return m_onMouseIn; }
  void SetOnMouseIn(const std::string& value) override { m_onMouseIn = value; }
  std::string GetOnMouseOut() const override { return m_onMouseOut; }
  void SetOnMouseOut(const std::string& value) override { m_onMouseOut = value; }
  std::string GetOnLBtnDown() const override { return m_onLBtnDown; }
  void SetOnLBtnDown(const std::string& value) override { m_onLBtnDown = value; }
  std::string GetOnLBtnUp() const override { return m_onLBtnUp; }
  void SetOnLBtnUp(const std::string& value) override { m_onLBtnUp = value; }
  std::string GetOnRBtnDown() const override { return m_onRBtnDown; }
  void SetOnRBtnDown(const std::string& value) override { m_onRBtnDown = value; }
  std::string GetOnRBtnUp() const override { return m_onRBtnUp; }
  void SetOnRBtnUp(const std::string& value) override { m_onRBtnUp = value; }
  std::string GetOnWheelDown() const override { return m_onWheelDown; }
  void SetOnWheelDown(const std::string& value) override { m_onWheelDown = value; }
  std::string GetOnWheelUp() const override { return m_onWheelUp; }
  void SetOnWheelUp(const std::string& value) override { m_onWheelUp = value; }
  std::string GetOnKeyDown() const override { return m_onKeyDown; }
  void SetOnKeyDown(const std::string& value) override { m_onKeyDown = value; }
  std::string GetOnKeyUp() const override { return m_onKeyUp; }
  void SetOnKeyUp(const std::string& value) override { m_onKeyUp = value; }
  std::string GetOnKeyRepeat() const override { return m_onKeyRepeat; }
  void SetOnKeyRepeat(const std::string& value) override { m_onKeyRepeat = value; }
  std::string GetOnFocusIn() const override { return m_onFocusIn; }
  void SetOnFocusIn(const std::string& value) override { m_onFocusIn = value; }
  std::string GetOnFocusOut() const override { return m_onFocusOut; }
  void SetOnFocusOut(const std::string& value) override { m_onFocusOut = value; }

  // Coordinates: the layer position of the drawn top-left, and the same without the parent.
  std::int32_t GetScreenLeft() const override;
  std::int32_t GetScreenTop() const override;
  std::int32_t GetLocalLeft() const override;
  std::int32_t GetLocalTop() const override;
  TPoint GetPosition() const override;
  TPoint ClientToScreen(TPoint point) const override;
  TPoint ScreenToClient(TPoint point) const override;

  // Tree queries and focus.
  bool HasDescendant(const TOrviObject* object) const override;
  bool IsInCabinet() const override;
  TOrviObject* FindFocusTarget() override;

  // Repaint, drawing and hit test.
  void Invalidate() override;
  void Draw() override;
  TOrviObject* HitTest(TPoint point, std::uint32_t mask) override;

  // Keys of the focus control; the arguments are the scene's key codes since the last pass.
  void KeyDown() override;
  void KeyUp() override;
  void KeyRepeat() override;

  // At the end of the motion: true with AUTOSCRAP (the scene frees the control), else ONPLAYEND
  // is posted.
  bool Tick() override;
  // Creates the motion through the installed maker, bound to this control, and loads the film.
  // Raises when no maker is installed.
  void LoadMotion(const std::string& fileName) override;

  // The control record after the base record; the reader nests children through the scene's
  // CreateByType and raises "damaged data" for an id it makes nothing of, a count larger than
  // the bytes left or a tree deeper than kMaxControlDepth.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;

 protected:
  // Frees the motion (unbinding it first).
  void FreeMotion();
  std::vector<TOrviControl*>& Children() { return m_children; }
  // WIDTH and HEIGHT stored without repaint, for kinds that recompute their size between their
  // own invalidations.
  void StoreWidth(std::int32_t value) { m_width = value; }
  void StoreHeight(std::int32_t value) { m_height = value; }

 private:
  friend class TOrviMotion;

  std::int32_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  std::int32_t m_offsetX = 0, m_offsetY = 0;
  bool m_visible = true;
  TOrviControl* m_parent = nullptr;
  std::int32_t m_color = 0;
  std::vector<TOrviControl*> m_children;
  TRect m_reserved{0, 0, 1, 1};  // stored in the save record only
  std::string m_onMouseMove, m_onMouseIn, m_onMouseOut, m_onLBtnDown, m_onLBtnUp, m_onRBtnDown,
      m_onRBtnUp, m_onWheelDown, m_onWheelUp;
  std::uint8_t m_ignoreMouse = IM_NONE;
  std::string m_cursor;
  bool m_posZoomed = false;
  std::int32_t m_clipLeft = 0, m_clipTop = 0, m_clipWidth = 0, m_clipHeight = 0;
  std::int32_t m_motionX = 0, m_motionY = 0;
  std::int32_t m_plusX = 0, m_plusY = 0;
  bool m_aniPaused = false;
  bool m_handleKey = false;
  std::string m_onKeyDown, m_onKeyUp, m_onKeyRepeat, m_onFocusIn, m_onFocusOut;
  std::unique_ptr<TOrviMotion> m_motion;

  // When the value differs: Invalidate, store, Invalidate; whether it differed.
  template <class T>
  bool Repaint(T& field, T value) {
    if (value == field) return false;
    Invalidate();
    field = value;
    Invalidate();
    return true;
  }
};

}  // namespace orvi
