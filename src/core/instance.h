#pragma once

// The single-instance guard of the program entry.

#include <memory>
#include <string>
#include <string_view>

#include "platform/instance_lock.h"

namespace orvi {

using TSingleInstanceHandle = std::unique_ptr<platform::TInstanceLock>;
using platform::TInstanceLockFailure;

// Takes the guard of `name`; null when another running player (or this one) holds it, or when no
// guard can be made, and then `failure`, when given, says which.
TSingleInstanceHandle CreateSingleInstanceMutex(const std::string& name,
                                                TInstanceLockFailure* failure = nullptr);
// Gives the guard up; nothing for null.
void ReleaseSingleInstanceMutex(TSingleInstanceHandle& handle);

// The guard's name for a game folder or first parameter (a host path, UTF-8): ASCII letters
// upper-cased, a "\" appended unless it ends in "\" or "/", then every "\" and "/" made "-".
// Other bytes are kept: a host path has no double-byte characters whose trail byte could be a
// "\", so no Shift-JIS stepping is wanted, and case variants of one folder give one name.
std::string SingleInstanceName(std::string_view path);

}  // namespace orvi
