#include "scene/cursorport.h"

namespace orvi {

TCursorPort* CursorPort = nullptr;

}  // namespace orvi
