#pragma once

// The single-instance guard of the program entry.

#include <memory>
#include <string>

#include "platform/instance_lock.h"

namespace orvi {

using TSingleInstanceHandle = std::unique_ptr<platform::TInstanceLock>;

// Takes the guard of `name`; null when another running player (or this one) holds it, or when no
// guard can be made.
TSingleInstanceHandle CreateSingleInstanceMutex(const std::string& name);
// Gives the guard up; nothing for null.
void ReleaseSingleInstanceMutex(TSingleInstanceHandle& handle);

}  // namespace orvi
