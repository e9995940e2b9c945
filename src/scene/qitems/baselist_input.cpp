#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/hostglobals.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The keyboard state and the input pass.

namespace {

// Key codes are indexes of the 256-entry key arrays. The window gives only 0..255, but the
// readers are reached with script values too, so a code outside that range is no key: it reads
// false and changes nothing.
bool IsKeyCode(std::int32_t code) {
  return code >= 0 && code <= 255;
}

// Held this far below zero a timer still repeats on every pass for twenty million passes of any
// length the clock gives (0 to 160 ms), so the floor changes nothing a script sees; it keeps a
// key held for weeks (each repeat lowers the timer by the frame length less the interval), or a
// frame length no clock gives, from running the timer past the int32 range.
constexpr std::int64_t kRepeatTimerFloor = -1'000'000'000;

}  // namespace

void TOrviBaseList::SetKeyDown(std::int32_t code, bool down) {
  if (!IsKeyCode(code)) return;
  const auto key = static_cast<std::size_t>(code);
  if (m_keyHeld[key] == down) return;
  m_keyHeld[key] = down;
  m_rawKeyRepeat[key] = down;
  if (down) {
    // A press repeats at once (the pass that reports it), then after the delay.
    m_repeatTimers[key] = kKeyRepeatDelay;
    m_keyDownFlag = true;
    m_keyRepeatFlag = true;
    m_keysDown.push_back(code);
    m_keysRepeating.push_back(code);
  } else {
    m_keyUpFlag = true;
    m_keysUp.push_back(code);
  }
}

void TOrviBaseList::SetKeyClicked(std::int32_t code, bool value) {
  if (!IsKeyCode(code)) return;
  m_rawKeyPressed[static_cast<std::size_t>(code)] = value;
}

bool TOrviBaseList::IsKeyDown(std::int32_t code) const {
  return IsKeyCode(code) && m_keyHeld[static_cast<std::size_t>(code)];
}

bool TOrviBaseList::IsKeyClicked(std::int32_t code) const {
  return IsKeyCode(code) && m_keyPressed[static_cast<std::size_t>(code)];
}

bool TOrviBaseList::IsKeyRepeated(std::int32_t code) const {
  return IsKeyCode(code) && m_keyRepeat[static_cast<std::size_t>(code)];
}

void TOrviBaseList::ClearKeys() {
  // The latched copies are left to the next pass, which latches the cleared raw flags.
  m_keyHeld.fill(false);
  m_rawKeyPressed.fill(false);
  m_rawKeyRepeat.fill(false);
  m_repeatTimers.fill(0);
  m_keyDownFlag = m_keyUpFlag = m_keyRepeatFlag = false;
  m_keysDown.clear();
  m_keysUp.clear();
  m_keysRepeating.clear();
}

void TOrviBaseList::UpdateInput() {
  if (m_focusDirty) {
    TOrviObject* target = GetActiveLayer()->FindFocusTarget();
    SetFocusControl(dynamic_cast<TOrviControl*>(target));
    m_focusDirty = false;
  }

  m_keyPressed = m_rawKeyPressed;
  m_rawKeyPressed.fill(false);
  m_keyRepeat = m_rawKeyRepeat;

  // Only the shown layer takes the mouse; the back layer's raw presses wait for its turn.
  GetActiveLayer()->DispatchMouse();

  // The focus is read after the dispatch, which may have given it to the clicked control; it is
  // read again before each event, since a kind's handler may clear it.
  auto handlesKeys = [this]() {
    TOrviControl* focus = GetFocusControl();
    return focus != nullptr && focus->GetHandleKey() != 0 ? focus : nullptr;
  };
  if (m_keyDownFlag) {
    if (TOrviControl* focus = handlesKeys()) focus->KeyDown();
  }
  if (m_keyRepeatFlag) {
    if (TOrviControl* focus = handlesKeys()) focus->KeyRepeat();
  }
  if (m_keyUpFlag) {
    if (TOrviControl* focus = handlesKeys()) focus->KeyUp();
  }

  m_keyDownFlag = m_keyUpFlag = m_keyRepeatFlag = false;
  m_keysDown.clear();
  m_keysUp.clear();
  m_keysRepeating.clear();

  // Repeats found here are reported by the next pass, at most one per key and pass.
  for (std::size_t key = 0; key < m_keyHeld.size(); ++key) {
    if (!m_keyHeld[key]) continue;
    std::int64_t timer = static_cast<std::int64_t>(m_repeatTimers[key]) - FrameElapsed;
    const bool repeats = timer <= 0;
    m_rawKeyRepeat[key] = repeats;
    if (repeats) {
      timer += kKeyRepeatInterval;
      m_keyRepeatFlag = true;
      m_keysRepeating.push_back(static_cast<std::int32_t>(key));
    }
    m_repeatTimers[key] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        timer, kRepeatTimerFloor, std::numeric_limits<std::int32_t>::max()));
  }
}

}  // namespace orvi

// ---- the system variables' queries

namespace orvi {

std::int32_t TOrviBaseList::MouseX() const {
  return GetActiveLayer()->GetMousePos().X;
}
std::int32_t TOrviBaseList::MouseY() const {
  return GetActiveLayer()->GetMousePos().Y;
}
bool TOrviBaseList::GetLeftClick() const {
  return GetActiveLayer()->GetLeftPress();
}
void TOrviBaseList::SetLeftClick(bool value) {
  GetActiveLayer()->SetLeftPress(value);
}
bool TOrviBaseList::GetRightClick() const {
  return GetActiveLayer()->GetRightPress();
}
void TOrviBaseList::SetRightClick(bool value) {
  GetActiveLayer()->SetRightPress(value);
}
bool TOrviBaseList::IsLeftPushed() const {
  return GetActiveLayer()->IsLeftPushed();
}
bool TOrviBaseList::IsRightPushed() const {
  return GetActiveLayer()->IsRightPushed();
}
bool TOrviBaseList::WheelDown() const {
  return GetActiveLayer()->GetWheelDown();
}
bool TOrviBaseList::WheelUp() const {
  return GetActiveLayer()->GetWheelUp();
}

TEventSender* TOrviBaseList::FocusSender() const {
  return GetFocusControl();
}
TEventSender* TOrviBaseList::FindControlSender(const std::string& name) const {
  return FindControl(name);
}
void TOrviBaseList::FocusSenderSet(TEventSender* control) {
  SetFocusControl(dynamic_cast<TOrviControl*>(control));
}
bool TOrviBaseList::IsPaused(const TEventSender& control) const {
  const auto* object = dynamic_cast<const TOrviObject*>(&control);
  return object == nullptr || object->GetPaused();
}
bool TOrviBaseList::IsVisible(const TEventSender& control) const {
  const auto* object = dynamic_cast<const TOrviObject*>(&control);
  return object != nullptr && object->GetVisible();
}
bool TOrviBaseList::HandlesKeys(const TEventSender& control) const {
  const auto* object = dynamic_cast<const TOrviObject*>(&control);
  return object != nullptr && object->GetHandleKey() != 0;
}

}  // namespace orvi
