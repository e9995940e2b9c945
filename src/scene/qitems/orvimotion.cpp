/*
 * Resets a bound control when its motion is destroyed, and builds new motions through one
 * replaceable maker.
 */
#include "scene/qitems/orvimotion.h"

#include <utility>

#include "core/errors.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

namespace {
// Constructed on first use, so a maker can be installed even during static initialisation.
TMotionMaker& Maker() {
  static TMotionMaker maker;
  return maker;
}
}  // namespace

TOrviMotion::~TOrviMotion() {
  if (m_control == nullptr) return;
  m_control->SetMotionX(0);
  m_control->SetMotionY(0);
  m_control->SetOrder(0);
}

void SetMotionMaker(TMotionMaker maker) {
  Maker() = std::move(maker);
}

std::unique_ptr<TOrviMotion> MakeMotion() {
  if (!Maker()) throw EOrviError("motion films cannot be played: no film player is installed");
  return Maker()();
}

}  // namespace orvi
