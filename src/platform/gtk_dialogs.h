#pragma once

// Message boxes over GTK 3. Without a display every box answers NotShown.

#include <memory>

#include "platform/dialogs.h"

namespace orvi::platform {

std::unique_ptr<TMessageDialogs> CreateGtkDialogs();

}  // namespace orvi::platform
