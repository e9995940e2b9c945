#include "core/instance.h"

namespace orvi {

TSingleInstanceHandle CreateSingleInstanceMutex(const std::string& name) {
  return platform::TInstanceLock::Acquire(name);
}

void ReleaseSingleInstanceMutex(TSingleInstanceHandle& handle) {
  handle.reset();
}

}  // namespace orvi
