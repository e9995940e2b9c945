#pragma once

// The root of every scene object: identity (scene, name, tag, priority, sub-order), the fixed
// catalogue of virtual operations every kind may override, registration with the owning scene,
// deferred deletion and the frame of the per-object save record.
//
// Lifetime: an object built into a scene (NewObject) is owned by that scene from then on. It is
// freed by DetachAndFree (the scene tick, kinds that manage auxiliary objects), by its parent
// control's destruction, or with the scene. Freeing drops its pending events, takes it out of the
// deferred-delete list and unregisters it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/rects.h"
#include "core/streams.h"
#include "scene/eventqueue.h"

namespace orvi {

class TCustomDIBX;
class TOrviBaseList;

// Play modes of GetPlayMode/SetPlayMode.
constexpr std::int32_t QP_PLAY = 0;
constexpr std::int32_t QP_PLAYFADE = 1;
constexpr std::int32_t QP_STOP = 2;
constexpr std::int32_t QP_STOPFADE = 3;

// 32-bit sums and differences of positions and sizes wrap, as the engine's integers do, instead
// of overflowing (script values reach the full range).
inline std::int32_t AddWrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t SubWrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The accessor pairs hold the property values of the catalogue; the base getter answers the base
// value and the base setter ignores its argument, so a kind overrides only what it supports.
// Parents, children, layers and hit results are typed as objects here; the control kinds narrow
// them with covariant overrides.
class TOrviObject : public TEventSender {
 public:
  TOrviObject() = default;
  ~TOrviObject() override;

  // The name while the object is registered in the global scene, else "" (event records name
  // their senders by it).
  std::string SenderName() const override;

  TOrviBaseList* GetScene() const { return m_scene; }
  const std::string& GetName() const { return m_name; }
  std::int32_t GetPriority() const { return m_priority; }
  std::int32_t GetOrder() const { return m_order; }
  const std::string& GetTag() const { return m_tag; }
  void SetTag(const std::string& tag) { m_tag = tag; }

  // No effect when equal; else priority := value, sub-order := 0, the parent re-sorts and the
  // object invalidates its area.
  void SetPriority(std::int32_t value);
  // No effect when equal; else sub-order := value, the parent re-sorts, Invalidate.
  void SetOrder(std::int32_t value);
  // Asks the owning scene; false without one.
  bool IsQueuedForDelete() const;
  // Removes the object from its parent's children when it has a parent, then frees it. The object
  // must be owned by its scene (NewObject); `this` is gone on return.
  void DetachAndFree();

  // (LEFT, TOP, LEFT + WIDTH, TOP + HEIGHT).
  TRect GetRect() const;
  // The screen position with size WIDTH x HEIGHT.
  TRect GetScreenRect() const;
  // Empty when CLIPWIDTH < 1 or CLIPHEIGHT < 1, else the clip rectangle at the screen position.
  TRect GetClipRect() const;
  // False when either rectangle is empty or they do not overlap; else a := a cut to b, true.
  static bool IntersectRects(TRect& a, const TRect& b);

  // 1.
  // No effect when unchanged; a registered object of the scene already bearing the name (queued
  // ones included) is released first. The empty name clashes with nothing.
  virtual void SetName(const std::string& name);
  // Queues the object for deletion in its scene (once) and clears its name; it stays registered
  // until the next scene tick frees it.
  virtual void Release();
  virtual TCustomDIBX* GetTargetSurface() const;
  virtual std::int32_t GetCompoType() const { return 0; }
  virtual bool GetVisible() const { return false; }
  virtual void SetVisible(bool) {}
  virtual TOrviObject* GetParent() const { return nullptr; }
  virtual void SetParent(TOrviObject*) {}

  // 2.
  virtual TOrviObject* GetObject(std::int32_t) const { return nullptr; }
  virtual std::int32_t GetObjectCount() const { return 0; }
  virtual TOrviObject* GetChild(std::int32_t) const { return nullptr; }
  virtual std::int32_t GetChildCount() const { return 0; }
  virtual TOrviObject* GetOwnerLayer() const;
  virtual TStream* GetDataStream() const { return nullptr; }

  // 3.
  virtual bool GetAutoScrap() const { return false; }
  virtual void SetAutoScrap(bool) {}
  virtual bool GetRClickScrap() const { return false; }
  virtual void SetRClickScrap(bool) {}
  virtual std::int32_t GetIgnoreMouse() const { return 0; }
  virtual void SetIgnoreMouse(std::int32_t) {}
  virtual std::string GetCursor() const { return std::string(); }
  virtual void SetCursor(const std::string&) {}
  virtual TRect GetBoundsRect() const { return GetScreenRect(); }
  virtual std::string GetOnIdle() const { return std::string(); }
  virtual void SetOnIdle(const std::string&) {}
  virtual bool GetPlaying() const { return false; }
  virtual bool GetRelayoutPending() const { return false; }
  virtual void SetRelayoutPending(bool) {}
  virtual std::int32_t GetHandleKey() const { return 0; }
  virtual void SetHandleKey(std::int32_t) {}
  virtual bool GetEventsOff() const { return false; }
  virtual std::int32_t GetGroupIndex() const { return 0; }
  virtual void SetGroupIndex(std::int32_t) {}
  virtual bool GetSelected() const { return false; }
  virtual void SetSelected(bool) {}
  virtual bool GetAllowAllUp() const { return false; }
  virtual void SetAllowAllUp(bool) {}

  // 4.
  virtual std::int32_t GetLeft() const { return 0; }
  virtual void SetLeft(std::int32_t) {}
  virtual std::int32_t GetTop() const { return 0; }
  virtual void SetTop(std::int32_t) {}
  virtual std::int32_t GetWidth() const { return 0; }
  virtual void SetWidth(std::int32_t) {}
  virtual std::int32_t GetHeight() const { return 0; }
  virtual void SetHeight(std::int32_t) {}
  virtual std::int32_t GetOrigWidth() const { return GetWidth(); }
  virtual void SetOrigWidth(std::int32_t) {}
  virtual std::int32_t GetOrigHeight() const { return GetHeight(); }
  virtual void SetOrigHeight(std::int32_t) {}
  virtual std::int32_t GetScreenLeft() const { return SubWrap(GetLeft(), GetOffsetX()); }
  virtual std::int32_t GetScreenTop() const { return SubWrap(GetTop(), GetOffsetY()); }
  virtual std::int32_t GetLocalLeft() const { return SubWrap(GetLeft(), GetOffsetX()); }
  virtual std::int32_t GetLocalTop() const { return SubWrap(GetTop(), GetOffsetY()); }

  // 5.
  virtual std::int32_t GetZoomX() const { return 256; }
  virtual void SetZoomX(std::int32_t) {}
  virtual std::int32_t GetZoomY() const { return 256; }
  virtual void SetZoomY(std::int32_t) {}
  // Float views of the zoom: ZOOM / 256, written as the truncated value x 256.
  virtual long double GetFloatZoomX() const;
  virtual void SetFloatZoomX(long double value);
  virtual long double GetFloatZoomY() const;
  virtual void SetFloatZoomY(long double value);
  virtual std::int32_t GetOffsetX() const { return 0; }
  virtual std::int32_t GetOffsetY() const { return 0; }
  virtual void SetOffsetX(std::int32_t) {}
  virtual void SetOffsetY(std::int32_t) {}
  virtual std::int32_t GetHAlign() const { return 0; }
  virtual void SetHAlign(std::int32_t) {}
  virtual bool GetPosZoomed() const { return false; }
  virtual void SetPosZoomed(bool) {}
  virtual std::int32_t GetDistanceX() const { return 0; }
  virtual void SetDistanceX(std::int32_t) {}
  virtual std::int32_t GetDistanceY() const { return 0; }
  virtual void SetDistanceY(std::int32_t) {}
  virtual std::int32_t GetClipHeight() const { return 0; }
  virtual std::int32_t GetClipLeft() const { return 0; }
  virtual std::int32_t GetClipTop() const { return 0; }
  virtual std::int32_t GetClipWidth() const { return 0; }
  virtual void SetClipHeight(std::int32_t) {}
  virtual void SetClipLeft(std::int32_t) {}
  virtual void SetClipTop(std::int32_t) {}
  virtual void SetClipWidth(std::int32_t) {}

  // 6.
  virtual std::int32_t GetMotionX() const { return 0; }
  virtual void SetMotionX(std::int32_t) {}
  virtual std::int32_t GetMotionY() const { return 0; }
  virtual void SetMotionY(std::int32_t) {}
  virtual std::int32_t GetPlusX() const { return 0; }
  virtual void SetPlusX(std::int32_t) {}
  virtual std::int32_t GetPlusY() const { return 0; }
  virtual void SetPlusY(std::int32_t) {}
  virtual TPoint GetPosition() const { return TPoint(); }
  virtual std::int32_t GetGlyphHeight() const { return 0; }
  virtual std::int32_t GetGlyphWidth() const { return 0; }
  virtual void SetGlyphHeight(std::int32_t) {}
  virtual void SetGlyphWidth(std::int32_t) {}

  // 7. Font group.
  virtual std::int32_t GetFontHeight() const { return 0; }
  virtual void SetFontHeight(std::int32_t) {}
  virtual std::string GetFontName() const { return std::string(); }
  virtual void SetFontName(const std::string&) {}
  virtual std::int32_t GetFontStyle() const { return 0; }
  virtual void SetFontStyle(std::int32_t) {}
  virtual std::int32_t GetLineSpace() const { return 0; }
  virtual void SetLineSpace(std::int32_t) {}
  virtual std::int32_t GetFontColor() const { return 0; }
  virtual void SetFontColor(std::int32_t) {}
  virtual std::int32_t GetFontLinkColor() const { return 0; }
  virtual void SetFontLinkColor(std::int32_t) {}
  virtual std::int32_t GetFontHoverColor() const { return 0; }
  virtual void SetFontHoverColor(std::int32_t) {}
  virtual std::int32_t GetFontBorderColor() const { return 0; }
  virtual void SetFontBorderColor(std::int32_t) {}
  virtual std::int32_t GetFontShadowColor() const { return 0; }
  virtual void SetFontShadowColor(std::int32_t) {}
  virtual std::int32_t GetFontHoverStyle() const { return 0; }
  virtual void SetFontHoverStyle(std::int32_t) {}
  virtual bool GetAntiAlias() const { return false; }
  virtual void SetAntiAlias(bool) {}
  virtual std::int32_t GetFontBorder() const { return 0; }
  virtual void SetFontBorder(std::int32_t) {}
  virtual std::int32_t GetFontShadow() const { return 0; }
  virtual void SetFontShadow(std::int32_t) {}
  virtual std::int32_t GetFontHoverBorder() const { return 0; }
  virtual void SetFontHoverBorder(std::int32_t) {}
  virtual std::int32_t GetFontHoverShadow() const { return 0; }
  virtual void SetFontHoverShadow(std::int32_t) {}
  virtual std::int32_t GetFontHoverBorderColor() const { return 0; }
  virtual void SetFontHoverBorderColor(std::int32_t) {}
  virtual std::int32_t GetFontHoverShadowColor() const { return 0; }
  virtual void SetFontHoverShadowColor(std::int32_t) {}
  virtual bool GetFontChangeabled() const { return true; }
  virtual void SetFontChangeabled(bool) {}

  // 8. Text group.
  virtual std::string GetText() const { return std::string(); }
  virtual void SetText(const std::string&) {}
  virtual void AppendText(const std::string& text) { SetText(GetText() + text); }
  virtual TPoint GetCaretPos() const { return TPoint(); }
  virtual std::int32_t GetCaretHeight() const { return 0; }
  virtual bool GetTextPaused() const { return false; }
  virtual void SetTextPaused(bool) {}
  virtual std::int32_t GetTextDelay() const { return 256; }
  virtual void SetTextDelay(std::int32_t) {}
  virtual bool GetReadOnly() const { return false; }
  virtual void SetReadOnly(bool) {}
  virtual std::string GetMapText() const { return std::string(); }
  virtual void SetMapText(const std::string&) {}
  virtual bool GetCaptureLink() const { return false; }
  virtual void SetCaptureLink(bool) {}
  virtual std::int32_t GetImeMode() const { return 3; }
  virtual void SetImeMode(std::int32_t) {}
  virtual bool GetImeOpened() const { return false; }
  virtual void SetImeOpened(bool) {}

  // 9. Frame and picture group. Border cells 0..8 run TL, TC, TR, CL, CC, CR, BL, BC, BR.
  virtual std::int32_t GetBorderWidth() const { return 0; }
  virtual void SetBorderWidth(std::int32_t) {}
  virtual std::int32_t GetBorderColor() const { return -1; }
  virtual void SetBorderColor(std::int32_t) {}
  virtual std::int32_t GetBorderHAlign(std::int32_t /*cell*/) const { return 0; }
  virtual void SetBorderHAlign(std::int32_t /*cell*/, std::int32_t) {}
  virtual std::int32_t GetBorderVAlign(std::int32_t /*cell*/) const { return 0; }
  virtual void SetBorderVAlign(std::int32_t /*cell*/, std::int32_t) {}
  virtual std::int32_t GetMarginX() const { return 0; }
  virtual void SetMarginX(std::int32_t) {}
  virtual std::int32_t GetMarginY() const { return 0; }
  virtual void SetMarginY(std::int32_t) {}
  virtual std::int32_t GetColor() const { return 0xFFFFFF; }
  virtual void SetColor(std::int32_t) {}
  virtual TCustomDIBX* GetSurface() const { return nullptr; }
  virtual void SetSurfaceOverride(TCustomDIBX*) {}
  virtual TCustomDIBX* GetMaskSurface() const { return nullptr; }
  virtual void SetMaskSurface(TCustomDIBX*) {}
  virtual std::string GetSource() const { return std::string(); }
  virtual void SetSource(const std::string&) {}
  virtual bool GetFlipH() const { return false; }
  virtual void SetFlipH(bool) {}
  virtual bool GetFlipV() const { return false; }
  virtual void SetFlipV(bool) {}
  virtual std::string GetBorderSource(std::int32_t /*cell*/) const { return std::string(); }
  virtual void SetBorderSource(std::int32_t /*cell*/, const std::string&) {}
  virtual std::string GetScrollSource() const { return std::string(); }
  virtual void SetScrollSource(const std::string&) {}
  virtual std::string GetCheckSource() const { return std::string(); }
  virtual void SetCheckSource(const std::string&) {}
  virtual std::string GetHoverSource() const { return std::string(); }
  virtual void SetHoverSource(const std::string&) {}
  virtual std::string GetPressedSource() const { return std::string(); }
  virtual void SetPressedSource(const std::string&) {}
  virtual std::string GetClickedSource() const { return std::string(); }
  virtual void SetClickedSource(const std::string&) {}
  virtual bool GetCaptureMask() const { return false; }
  virtual void SetCaptureMask(bool) {}
  virtual std::int32_t GetCapMaskLevel() const { return 255; }
  virtual void SetCapMaskLevel(std::int32_t) {}
  virtual std::string GetMapSource() const { return std::string(); }
  virtual void SetMapSource(const std::string&) {}
  virtual std::string GetThumbSource() const { return std::string(); }
  virtual void SetThumbSource(const std::string&) {}
  virtual std::string GetButtonSource() const { return std::string(); }
  virtual void SetButtonSource(const std::string&) {}

  // 10. Appearance and play group.
  virtual std::int32_t GetAlpha() const { return 255; }
  virtual void SetAlpha(std::int32_t) {}
  virtual std::int32_t GetBrightness() const { return 255; }
  virtual void SetBrightness(std::int32_t) {}
  virtual std::int32_t GetBlurDelay() const { return 0; }
  virtual std::int32_t GetBlurSpan() const { return 0; }
  virtual void SetBlurDelay(std::int32_t) {}
  virtual void SetBlurSpan(std::int32_t) {}
  // 255 units per full turn.
  virtual std::int32_t GetAngle() const { return 0; }
  virtual void SetAngle(std::int32_t) {}
  // Float view of the angle in radians: ANGLE x 2 pi / 255, written truncated.
  virtual long double GetFloatAngle() const;
  virtual void SetFloatAngle(long double value);
  virtual std::int32_t GetOrientation() const { return 0; }
  virtual void SetOrientation(std::int32_t) {}
  virtual bool GetReverse() const { return false; }
  virtual void SetReverse(bool) {}
  virtual std::int32_t GetDelay() const { return 0; }
  virtual void SetDelay(std::int32_t) {}
  virtual std::int32_t GetIndex() const { return -1; }
  virtual void SetIndex(std::int32_t) {}
  virtual std::int32_t GetCount() const { return 0; }
  virtual void SetCount(std::int32_t) {}
  virtual bool GetRepeat() const { return false; }
  virtual void SetRepeat(bool) {}
  virtual std::int32_t GetRepeatPos() const { return 0; }
  virtual void SetRepeatPos(std::int32_t) {}
  virtual bool GetPaused() const { return false; }
  virtual void SetPaused(bool) {}
  virtual bool GetAniPaused() const { return false; }
  virtual void SetAniPaused(bool) {}

  // 11. Control values.
  virtual std::int32_t GetColCount() const { return 0; }
  virtual void SetColCount(std::int32_t) {}
  virtual std::int32_t GetRowCount() const { return 0; }
  virtual void SetRowCount(std::int32_t) {}
  virtual std::int32_t GetPower() const { return 0; }
  virtual void SetPower(std::int32_t) {}
  virtual std::int32_t GetDuration() const { return 0; }
  virtual void SetDuration(std::int32_t) {}
  virtual std::int32_t GetMin() const { return 0; }
  virtual void SetMin(std::int32_t) {}
  virtual std::int32_t GetMax() const { return 0; }
  virtual void SetMax(std::int32_t) {}
  virtual std::int32_t GetValue() const { return 0; }
  virtual void SetValue(std::int32_t) {}
  virtual std::int32_t GetSmallChange() const { return 1; }
  virtual void SetSmallChange(std::int32_t) {}
  virtual std::int32_t GetLargeChange() const { return 1; }
  virtual void SetLargeChange(std::int32_t) {}
  virtual bool GetRewindOnLoad() const { return true; }
  virtual void SetRewindOnLoad(bool) {}
  virtual bool GetMuteOnLoad() const { return false; }
  virtual void SetMuteOnLoad(bool) {}
  virtual std::int32_t GetBarSize() const { return 0; }
  virtual void SetBarSize(std::int32_t) {}
  virtual std::int32_t GetScrollX() const { return 0; }
  virtual void SetScrollX(std::int32_t) {}
  virtual std::int32_t GetScrollY() const { return 0; }
  virtual void SetScrollY(std::int32_t) {}
  virtual std::int32_t GetTopIndex() const { return 0; }
  virtual void SetTopIndex(std::int32_t) {}
  virtual std::string GetOnHold() const { return std::string(); }
  virtual std::string GetOnRelease() const { return std::string(); }
  virtual void SetOnHold(const std::string&) {}
  virtual void SetOnRelease(const std::string&) {}
  virtual std::int32_t GetHoverColor() const { return -1; }
  virtual void SetHoverColor(std::int32_t) {}

  // 12. Items, by index.
  virtual bool GetItemCheck(std::int32_t) const { return false; }
  virtual void SetItemCheck(std::int32_t, bool) {}
  virtual bool GetItemEnabled(std::int32_t) const { return true; }
  virtual void SetItemEnabled(std::int32_t, bool) {}
  virtual bool GetItemVisible(std::int32_t) const { return true; }
  virtual void SetItemVisible(std::int32_t, bool) {}
  virtual bool GetItemSelected(std::int32_t) const { return false; }
  virtual void SetItemSelected(std::int32_t, bool) {}
  virtual std::int32_t GetItemGroupIndex(std::int32_t) const { return 0; }
  virtual std::string GetItemText(std::int32_t) const { return std::string(); }

  // 13. Media and effects. Params 0..2.
  virtual bool GetOverlay() const { return true; }
  virtual void SetOverlay(bool) {}
  virtual std::int32_t GetVolume() const { return 0; }
  virtual void SetVolume(std::int32_t) {}
  virtual std::int32_t GetBalance() const { return 0; }
  virtual void SetBalance(std::int32_t) {}
  virtual std::int32_t GetPlayMode() const { return QP_STOP; }
  virtual void SetPlayMode(std::int32_t) {}
  virtual std::int32_t GetPartMotion() const { return 1; }
  virtual void SetPartMotion(std::int32_t) {}
  virtual long double GetParam(std::int32_t /*index*/) const { return 0.0L; }
  virtual void SetParam(std::int32_t /*index*/, long double) {}
  virtual std::int32_t GetAmp() const { return 0; }
  virtual void SetAmp(std::int32_t) {}
  virtual std::int32_t GetWaveLen() const { return 0; }
  virtual void SetWaveLen(std::int32_t) {}

  // 14. Handler names.
  virtual std::string GetOnNotify() const { return std::string(); }
  virtual void SetOnNotify(const std::string&) {}
  virtual std::string GetOnMouseMove() const { return std::string(); }
  virtual void SetOnMouseMove(const std::string&) {}
  virtual std::string GetOnMouseIn() const { return std::string(); }
  virtual void SetOnMouseIn(const std::string&) {}
  virtual std::string GetOnMouseOut() const { return std::string(); }
  virtual void SetOnMouseOut(const std::string&) {}
  virtual std::string GetOnLBtnDown() const { return std::string(); }
  virtual void SetOnLBtnDown(const std::string&) {}
  virtual std::string GetOnLBtnUp() const { return std::string(); }
  virtual void SetOnLBtnUp(const std::string&) {}
  virtual std::string GetOnRBtnDown() const { return std::string(); }
  virtual void SetOnRBtnDown(const std::string&) {}
  virtual std::string GetOnRBtnUp() const { return std::string(); }
  virtual void SetOnRBtnUp(const std::string&) {}
  virtual std::string GetOnWheelDown() const { return std::string(); }
  virtual void SetOnWheelDown(const std::string&) {}
  virtual std::string GetOnWheelUp() const { return std::string(); }
  virtual void SetOnWheelUp(const std::string&) {}
  virtual std::string GetOnPlaying() const { return std::string(); }
  virtual void SetOnPlaying(const std::string&) {}
  virtual std::string GetOnPlayStart() const { return std::string(); }
  virtual void SetOnPlayStart(const std::string&) {}
  virtual std::string GetOnPlayEnd() const { return std::string(); }
  virtual void SetOnPlayEnd(const std::string&) {}
  virtual std::string GetOnLink() const { return std::string(); }
  virtual void SetOnLink(const std::string&) {}
  virtual std::string GetOnSelect() const { return std::string(); }
  virtual void SetOnSelect(const std::string&) {}
  virtual std::string GetOnOpening() const { return std::string(); }
  virtual void SetOnOpening(const std::string&) {}
  virtual std::string GetOnOpened() const { return std::string(); }
  virtual void SetOnOpened(const std::string&) {}
  virtual std::string GetOnClosing() const { return std::string(); }
  virtual void SetOnClosing(const std::string&) {}
  virtual std::string GetOnClosed() const { return std::string(); }
  virtual void SetOnClosed(const std::string&) {}
  virtual std::string GetOnMapIn() const { return std::string(); }
  virtual void SetOnMapIn(const std::string&) {}
  virtual std::string GetOnMapOut() const { return std::string(); }
  virtual void SetOnMapOut(const std::string&) {}
  virtual std::string GetOnKeyDown() const { return std::string(); }
  virtual std::string GetOnKeyRepeat() const { return std::string(); }
  virtual std::string GetOnKeyUp() const { return std::string(); }
  virtual void SetOnKeyDown(const std::string&) {}
  virtual void SetOnKeyRepeat(const std::string&) {}
  virtual void SetOnKeyUp(const std::string&) {}
  virtual std::string GetOnFocusIn() const { return std::string(); }
  virtual std::string GetOnFocusOut() const { return std::string(); }
  virtual void SetOnFocusIn(const std::string&) {}
  virtual void SetOnFocusOut(const std::string&) {}

  // 15. Behaviour.
  // The second step of construction, run by NewObject right after the kind's constructor (so
  // that UseAutoName dispatches to the kind): stores the scene; with a scene, names the object
  // "object" + n when UseAutoName answers true, and registers it.
  virtual void Create(TOrviBaseList* scene);
  virtual void Invalidate() {}
  virtual void Draw() {}
  // `mask` is a set of ignore-mouse values (bit n for value n).
  virtual TOrviObject* HitTest(TPoint, std::uint32_t /*mask*/) { return nullptr; }
  // One frame step; true = finished, the scene frees the object at once.
  virtual bool Tick() { return false; }
  // The mouse operations, called by the layer's dispatch. They post the ON-handlers with the
  // pointer relative to the drawn top-left and keep the layer's capture bits and latched presses;
  // an object without an owner layer is never under the pointer and the press, release and move
  // operations do nothing for it.
  virtual void MouseLeftDown();
  virtual void MouseLeftUp();
  virtual void MouseRightDown();
  virtual void MouseRightUp();
  virtual void MouseMove();
  virtual void MouseLeave();
  virtual void MouseEnter();
  // Every frame while the object holds the capture; nothing in the base.
  virtual void MouseHold() {}
  virtual void SetGroupSelected(bool) {}
  virtual void SetGroupAllowAllUp(bool) {}
  // The base record: name, priority, sub-order, tag.
  virtual void SaveToStream(TStream& stream) const;
  // Reads the base record written by a save of `version`: the sub-order from 104, the tag from
  // 120. Stores the fields directly: no clash rule, no re-sort, no Invalidate.
  virtual void LoadFromStream(TStream& stream, std::int32_t version);
  // After a game load has read the whole scene: what the object's record does not hold is
  // rebuilt (a message window's pages). Nothing in the base.
  virtual void RestoreAfterLoad() {}
  virtual void GetDrawOrigin(TPoint& /*position*/, TPoint& /*centre*/) const {}
  virtual TPoint ClientToScreen(TPoint point) const { return point; }
  virtual TPoint ScreenToClient(TPoint point) const { return point; }
  virtual bool UseAutoName() const { return true; }
  virtual void LoadMotion(const std::string& /*fileName*/) {}
  virtual void Play() {}
  virtual bool DismissByRightClick() { return false; }
  // rect := rect cut to GetBoundsRect; true when that is not empty.
  virtual bool IntersectsRect(TRect& rect) const;
  virtual void ReleaseSurfaces() {}
  virtual void RestoreSurfaces() {}
  virtual TOrviObject* FindFocusTarget() { return nullptr; }
  virtual void KeyDown() {}
  virtual void KeyUp() {}
  virtual void KeyRepeat() {}
  virtual bool HasDescendant(const TOrviObject*) const { return false; }
  // Passed up to the parent; nothing without one.
  virtual void AdjustDirtyRect(TRect& rect) const;
  virtual bool IsInCabinet() const { return false; }
  virtual std::string GetCursorFile() const { return GetCursor(); }
  virtual void FocusWindow() {}
  virtual void EnterCabinet() {}
  virtual void LeaveCabinet() {}
  // VISIBLE, on the scene's active layer, and every ancestor VISIBLE.
  virtual bool IsShown() const;
  // Passed to every child in child order.
  virtual void PositionChanged();

 protected:
  // The name stored without the clash rule, kept in the scene's name index.
  void StoreName(const std::string& name);
  // The same for another object (the control's clash rule renames the holder directly).
  static void StoreNameOf(TOrviObject& object, const std::string& name) { object.StoreName(name); }
  // Posts `handler` for this object with the event id and arguments (none: an empty list).
  void PostEvent(const std::string& handler, std::uint8_t eventId,
                 const TArrayString* arguments = nullptr);
  // Whether an event of this object with that id is in the scene's queue.
  bool HasQueuedEvent(std::uint8_t eventId) const;

 private:
  void ResortParent();

  TOrviBaseList* m_scene = nullptr;
  std::string m_name;
  std::string m_tag;
  std::int32_t m_priority = 0;
  std::int32_t m_order = 0;
};

// Adds the scene-registry operations, implemented by the scene root, and drops the object's
// pending events when it is freed.
class TOrviComponent : public TOrviObject {
 public:
  ~TOrviComponent() override;

  // Appends `object` to the registry; its index. The component answers -1.
  virtual std::int32_t RegisterObject(TOrviObject*) { return -1; }
  virtual void UnregisterObject(TOrviObject*) {}
  virtual bool IsQueuedForDelete(const TOrviObject*) const { return false; }
  virtual void QueueDelete(TOrviObject*) {}
  using TOrviObject::IsQueuedForDelete;
};

// Builds an object of kind T into `scene`, which owns it from then on (see the top of this file).
template <class T, class... Args>
T* NewObject(TOrviBaseList& scene, Args&&... args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  object->Create(&scene);
  return object.release();
}

}  // namespace orvi
