/*
 * Fills the factory's kind table with one maker for each of six scene object kinds, each maker
 * building its object with NewObject in the scene passed to the call.
 */
#include "scene/qitems/scenekinds.h"

#include "scene/qitemex/images.h"
#include "scene/qitemex/label.h"
#include "scene/qitemex/mes.h"
#include "scene/qitemex/propmotion.h"
#include "scene/qitemex/timer.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvicabinet.h"

namespace orvi {

void RegisterSceneKinds() {
  // The makers capture nothing, so one table serves whichever scene is passed in when an object is
  // made.
  RegisterKind(QT_IMAGES, [](TOrviBaseList& scene) { return NewObject<TOrviImages>(scene); });
  RegisterKind(QT_LABEL, [](TOrviBaseList& scene) { return NewObject<TOrviLabel>(scene); });
  RegisterKind(QT_MES, [](TOrviBaseList& scene) { return NewObject<TOrviMes>(scene); });
  RegisterKind(QT_TIMER, [](TOrviBaseList& scene) { return NewObject<TOrviTimer>(scene); });
  RegisterKind(QT_PROPMOTION,
               [](TOrviBaseList& scene) { return NewObject<TOrviPropMotion>(scene); });
  RegisterKind(QT_CABINET, [](TOrviBaseList& scene) { return NewObject<TOrviCabinet>(scene); });
}

}  // namespace orvi
