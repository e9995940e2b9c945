#include "scene/qitems/orviobject.h"

#include <cstdint>
#include <string>

#include "core/arraystring.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The mouse operations every object inherits; they work on the state of the object's layer: its
// latched mouse point, its capture bits and the presses latched for this frame. The dispatch of
// the layer calls them on the object under the pointer or on the one holding the capture.

namespace {

// Event ids of the mouse handlers.
constexpr std::uint8_t kEventMouseMove = 34;
constexpr std::uint8_t kEventMouseOut = 35;
constexpr std::uint8_t kEventLBtnDown = 36;
constexpr std::uint8_t kEventLBtnUp = 37;
constexpr std::uint8_t kEventRBtnDown = 38;
constexpr std::uint8_t kEventRBtnUp = 39;
constexpr std::uint8_t kEventMouseIn = 103;

// The layer's mouse point relative to the object's drawn top-left, as two decimal strings.
TArrayString RelativeArguments(const TOrviObject& object, const TOrviBase& layer) {
  const TPoint mouse = layer.GetMousePos();
  TArrayString arguments;
  arguments.Add(std::to_string(SubWrap(mouse.X, object.GetScreenLeft())));
  arguments.Add(std::to_string(SubWrap(mouse.Y, object.GetScreenTop())));
  return arguments;
}

enum class TButton { Left, Right };

// Which ignore-mouse values let a press of the button reach the object: IM_NONE, and the value
// that passes only the other button through.
bool TakesPress(const TOrviObject& object, TButton button) {
  const std::int32_t ignore = object.GetIgnoreMouse();
  return ignore == IM_NONE || ignore == (button == TButton::Left ? IM_RCLICK : IM_LCLICK);
}

}  // namespace

// A press is consumed (the latched press cleared, so the script's click test reads false) by any
// object that takes that button, even when it posts nothing because it is paused, its events are
// off or its press event is still queued; it captures the button only when none of those hold. A
// layer, and an object that lets the press pass, leave the press to the script.
void TOrviObject::MouseLeftDown() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr || IsLayer(*this) || !TakesPress(*this, TButton::Left)) return;
  if (!GetPaused() && !HasQueuedEvent(kEventLBtnDown) && !GetEventsOff()) {
    const std::string handler = GetOnLBtnDown();
    if (!handler.empty()) {
      const TArrayString arguments = RelativeArguments(*this, *layer);
      PostEvent(handler, kEventLBtnDown, &arguments);
    }
    layer->SetCaptureBit(kCaptureLeft);
  }
  layer->SetLeftPress(false);
}

void TOrviObject::MouseRightDown() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr || IsLayer(*this) || !TakesPress(*this, TButton::Right)) return;
  if (!GetPaused() && !HasQueuedEvent(kEventRBtnDown) && !GetEventsOff()) {
    const std::string handler = GetOnRBtnDown();
    if (!handler.empty()) {
      const TArrayString arguments = RelativeArguments(*this, *layer);
      PostEvent(handler, kEventRBtnDown, &arguments);
    }
    layer->SetCaptureBit(kCaptureRight);
  }
  layer->SetRightPress(false);
}

// A release always reaches the capturing object (no queued-event test), so that every press it
// took is answered.
void TOrviObject::MouseLeftUp() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr || GetEventsOff()) return;
  const std::string handler = GetOnLBtnUp();
  if (!handler.empty()) {
    const TArrayString arguments = RelativeArguments(*this, *layer);
    PostEvent(handler, kEventLBtnUp, &arguments);
  }
  layer->ClearCaptureBit(kCaptureLeft);
}

void TOrviObject::MouseRightUp() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr || GetEventsOff()) return;
  const std::string handler = GetOnRBtnUp();
  if (!handler.empty()) {
    const TArrayString arguments = RelativeArguments(*this, *layer);
    PostEvent(handler, kEventRBtnUp, &arguments);
  }
  layer->ClearCaptureBit(kCaptureRight);
}

// One move event at a time: the next is posted once the script has taken the last.
void TOrviObject::MouseMove() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr) return;
  const std::string handler = GetOnMouseMove();
  if (handler.empty() || HasQueuedEvent(kEventMouseMove) || GetEventsOff()) return;
  const TArrayString arguments = RelativeArguments(*this, *layer);
  PostEvent(handler, kEventMouseMove, &arguments);
}

// Enter and leave carry no point and need no layer: an object taken off its layer while the
// pointer was over it still gets its leave event.
void TOrviObject::MouseEnter() {
  const std::string handler = GetOnMouseIn();
  if (!handler.empty() && !GetEventsOff()) PostEvent(handler, kEventMouseIn);
}

void TOrviObject::MouseLeave() {
  const std::string handler = GetOnMouseOut();
  if (!handler.empty() && !GetEventsOff()) PostEvent(handler, kEventMouseOut);
}

}  // namespace orvi
