#pragma once

// The cabinet: an invisible parking place for controls. Nothing inside one is drawn or hit, the
// scene tick neither ticks its descendants nor posts their idle events, and the layer offers them
// no right clicks; all of that follows from the cabinet never being visible. Controls are moved in
// and out with SetParent (the moved control alone gets EnterCabinet or LeaveCabinet), and a
// cabinet with its children is saved like any control tree.

#include <cstdint>

#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

static_assert(QT_CABINET == kCabinetType, "the control tree knows the cabinet by this id");

class TOrviCabinet : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override;
  // False whatever PR_VISIBLE was set to; the stored value is kept and saved.
  bool GetVisible() const override;
  // Draws nothing, its children included.
  void Draw() override;
};

}  // namespace orvi
