#pragma once

// A scene the control tests build trees in: the scene's own two layers at a given size, a factory
// that makes the test kinds below, and those kinds.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi::test {

// Type ids of the test kinds, as their records give them.
constexpr std::int32_t kTestControlType = 3;
constexpr std::int32_t kTestPictureType = 8;
// A timer-like object outside the layer trees, and a cabinet-like parking control.
constexpr std::int32_t kTestComponentType = 15;
constexpr std::int32_t kTestCabinetType = 27;
// A picture object on the picture base (a picture kind's id that the factory has free).
constexpr std::int32_t kTestImageType = 16;

// The rectangles of a layer's dirty list, in order.
std::vector<TRect> DirtyRects(const TOrviBase& layer);
// The memory surface a layer paints into (the scene's back buffer for the active layer).
TDIBX& LayerTarget(const TOrviBase& layer);

// A plain control kind: type id 3, paused and events-off on demand, and a log of what it drew
// (its name, in drawing order, appended to the scene's draw log).
class TTestControl : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return TypeId; }
  bool GetPaused() const override { return Paused; }
  void SetPaused(bool value) override { Paused = value; }
  bool GetEventsOff() const override { return EventsOff; }
  bool GetAutoScrap() const override { return AutoScrap; }
  void SetAutoScrap(bool value) override { AutoScrap = value; }
  bool GetRClickScrap() const override { return RClickScrap; }
  void SetRClickScrap(bool value) override { RClickScrap = value; }
  std::string GetOnPlayEnd() const override { return OnPlayEnd; }
  void SetOnPlayEnd(const std::string& value) override { OnPlayEnd = value; }
  void Draw() override;
  void FocusWindow() override { ++FocusWindows; }
  void EnterCabinet() override { ++Entered; }
  void LeaveCabinet() override { ++Left; }

  std::int32_t TypeId = kTestControlType;
  bool Paused = false, EventsOff = false, AutoScrap = false, RClickScrap = false;
  std::string OnPlayEnd;
  int FocusWindows = 0, Entered = 0, Left = 0;
  // Where Draw found the target's clip rectangle.
  std::vector<TRect> DrawClips;
};

// A control with a picture surface of its own, a zoom and mirroring: what the fitted case and the
// mirrored offsets of the drawn position need. Type id 8.
class TTestPicture : public TTestControl {
 public:
  TTestPicture() { TypeId = kTestPictureType; }
  TCustomDIBX* GetSurface() const override { return Picture.get(); }
  std::int32_t GetZoomX() const override { return ZoomX; }
  void SetZoomX(std::int32_t value) override { ZoomX = value; }
  std::int32_t GetZoomY() const override { return ZoomY; }
  void SetZoomY(std::int32_t value) override { ZoomY = value; }
  bool GetFlipH() const override { return FlipH; }
  void SetFlipH(bool value) override { FlipH = value; }
  bool GetFlipV() const override { return FlipV; }
  void SetFlipV(bool value) override { FlipV = value; }
  std::int32_t GetScrollX() const override { return ScrollX; }
  void SetScrollX(std::int32_t value) override { ScrollX = value; }
  std::int32_t GetScrollY() const override { return ScrollY; }
  void SetScrollY(std::int32_t value) override { ScrollY = value; }
  // Gives the control a surface of that size (0 x 0 removes it).
  void SetPictureSize(std::int32_t width, std::int32_t height);

  std::unique_ptr<TDIBX> Picture;
  std::int32_t ZoomX = 256, ZoomY = 256, ScrollX = 0, ScrollY = 0;
  bool FlipH = false, FlipV = false;
};

// The picture base as the picture kinds build on it: the source name it reports is a field, and
// the own surface is filled by the test. Type id 16.
class TTestImage : public TOrviCustomImage {
 public:
  std::int32_t GetCompoType() const override { return TypeId; }
  std::string GetSource() const override { return Source; }
  void SetSource(const std::string& value) override { Source = value; }

  std::int32_t TypeId = kTestImageType;
  std::string Source;
};

// A box: fills its bounds in its colour, opaque (alpha 255) or blended with its alpha, within the
// target's clip, then draws its children. Type id 3.
class TTestBox : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return kTestControlType; }
  std::int32_t GetAlpha() const override { return m_alpha; }
  // Repaints before and after, as every visual setter does.
  void SetAlpha(std::int32_t value) override;
  void Draw() override;

 private:
  std::int32_t m_alpha = 255;
};

// An object that is no control, saved with the scene (type id 15), as timers are.
class TTestComponent : public TOrviComponent {
 public:
  std::int32_t GetCompoType() const override { return kTestComponentType; }
};

// A scene of the given size whose factory makes TTestControl for id 3, TTestPicture for id 8,
// TTestComponent for id 15, TTestImage for id 16 and a TTestControl of type id 27 (standing for a
// cabinet) for id 27 (the high bit ignored), nothing for any other id. Layer is the active layer
// (layer 0), BackLayer the other.
class TTestScene : public TOrviBaseList {
 public:
  TTestScene(std::int32_t width = 640, std::int32_t height = 480);
  TOrviObject* CreateByType(std::int32_t typeId) override;

  // A control of the kind, registered, named as given (through SetName), on `parent` (the
  // active layer when null).
  template <class T = TTestControl>
  T* Add(const std::string& name, TOrviControl* parent = nullptr) {
    T* control = NewObject<T>(*this);
    control->SetName(name);
    control->SetParent(parent != nullptr ? parent : static_cast<TOrviControl*>(Layer));
    return control;
  }

  TOrviBase* Layer = nullptr;
  TOrviBase* BackLayer = nullptr;
  // Names of the test controls in the order they drew.
  std::vector<std::string> DrawLog;
};

}  // namespace orvi::test
