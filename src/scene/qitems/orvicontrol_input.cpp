#include "scene/qitems/orvicontrol.h"

#include "scene/qitems/orvimotion.h"

namespace orvi {

// Keys of the focus control, the frame tick and the motion hook.

void TOrviControl::KeyDown() {}
void TOrviControl::KeyUp() {}
void TOrviControl::KeyRepeat() {}
bool TOrviControl::Tick() {
  return false;
}
void TOrviControl::LoadMotion(const std::string&) {}

}  // namespace orvi
