#include "scene/qitems/orviobject.h"

namespace orvi {

// The mouse operations every object inherits; they work on the state of the object's layer.

}  // namespace orvi
