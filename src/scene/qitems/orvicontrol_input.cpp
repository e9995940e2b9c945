#include "scene/qitems/orvicontrol.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/arraystring.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvimotion.h"

namespace orvi {

// Keys of the focus control, the frame tick and the motion hook.

namespace {

constexpr std::uint8_t kEventPlayEnd = 43;
constexpr std::uint8_t kEventKeyDown = 144;
constexpr std::uint8_t kEventKeyUp = 145;
constexpr std::uint8_t kEventKeyRepeat = 146;

// A key event is posted only to a named handler of a control that runs and listens, one at a
// time: the next waits until the script has taken the last.
bool PostsKeyEvent(const TOrviControl& control, const std::string& handler, bool queued) {
  return !handler.empty() && !control.GetPaused() && !queued && !IsLayer(control) &&
         !control.GetEventsOff();
}

// The key codes, in the order the scene collected them, as decimal strings.
TArrayString KeyArguments(const std::vector<std::int32_t>& codes) {
  TArrayString arguments;
  for (const std::int32_t code : codes) arguments.Add(std::to_string(code));
  return arguments;
}

}  // namespace

void TOrviControl::KeyDown() {
  TOrviBaseList* scene = GetScene();
  const std::string handler = GetOnKeyDown();
  if (scene == nullptr || !PostsKeyEvent(*this, handler, HasQueuedEvent(kEventKeyDown))) return;
  const TArrayString arguments = KeyArguments(scene->KeysDown());
  PostEvent(handler, kEventKeyDown, &arguments);
}

void TOrviControl::KeyUp() {
  TOrviBaseList* scene = GetScene();
  const std::string handler = GetOnKeyUp();
  if (scene == nullptr || !PostsKeyEvent(*this, handler, HasQueuedEvent(kEventKeyUp))) return;
  const TArrayString arguments = KeyArguments(scene->KeysUp());
  PostEvent(handler, kEventKeyUp, &arguments);
}

void TOrviControl::KeyRepeat() {
  TOrviBaseList* scene = GetScene();
  const std::string handler = GetOnKeyRepeat();
  if (scene == nullptr || !PostsKeyEvent(*this, handler, HasQueuedEvent(kEventKeyRepeat))) return;
  const TArrayString arguments = KeyArguments(scene->KeysRepeating());
  PostEvent(handler, kEventKeyRepeat, &arguments);
}

// The motion reports its end once, on the frame the film ends; a control that scraps itself then
// asks the scene to free it, any other tells the script.
bool TOrviControl::Tick() {
  if (m_motion == nullptr || !m_motion->Step()) return false;
  if (GetAutoScrap()) return true;
  const std::string handler = GetOnPlayEnd();
  if (!handler.empty()) PostEvent(handler, kEventPlayEnd);
  return false;
}

// A film that replaces another starts from the control's own place: the old motion is freed while
// still bound, so its destruction gives the control its motion position (0, 0) and sub-order 0
// back, as when a script stops a film. Before that the area the film had put the control at is
// repainted, since once the motion is gone the control reads its own position.
// A film that cannot be made or loaded leaves the control without a motion (a half-loaded one
// would be stepped every frame); the error goes to the caller.
void TOrviControl::LoadMotion(const std::string& fileName) {
  if (m_motion != nullptr) {
    Invalidate();
    m_motion.reset();
  }
  std::unique_ptr<TOrviMotion> motion = MakeMotion();
  motion->SetControl(this);
  m_motion = std::move(motion);
  try {
    m_motion->LoadFromFile(fileName);
  } catch (...) {
    m_motion.reset();
    throw;
  }
}

}  // namespace orvi
