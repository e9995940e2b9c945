/*
 * Defines the one settings object, which starts with its member defaults.
 */
#include "graphics/graphics_settings.h"

namespace orvi {

TGraphicsSettings GraphicsSettings;

}  // namespace orvi
