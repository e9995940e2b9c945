/*
 * Passes the single-instance guard on to the platform lock and turns a path into the lock's name.
 */
#include "core/instance.h"

namespace orvi {

TSingleInstanceHandle CreateSingleInstanceMutex(const std::string& name,
                                                TInstanceLockFailure* failure) {
  return platform::TInstanceLock::Acquire(name, failure);
}

void ReleaseSingleInstanceMutex(TSingleInstanceHandle& handle) {
  handle.reset();
}

std::string SingleInstanceName(std::string_view path) {
  std::string name(path);
  // "c:\game" and "c:\game\" both end up as "C:-GAME-"; an empty path gives "-".
  if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\' || c == '/') c = '-';
  }
  return name;
}

}  // namespace orvi
