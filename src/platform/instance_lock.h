#pragma once

// A lock that one process at a time can hold under a name: the guard against a second player on
// one game. The kernel releases it when the holder ends in any way.

#include <memory>
#include <string_view>

namespace orvi::platform {

// Why an acquire gave no lock: another holder has it (a second acquire in the same process
// included), or no lock file could be made or locked (no private runtime folder, a folder that
// takes no file).
enum class TInstanceLockFailure { None, Held, Unavailable };

class TInstanceLock {
 public:
  // Takes the lock of `name` (any text); null when another holder has it or no lock file can be
  // made, and then `failure`, when given, says which.
  static std::unique_ptr<TInstanceLock> Acquire(std::string_view name,
                                                TInstanceLockFailure* failure = nullptr);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

 private:
  explicit TInstanceLock(int fd) : m_fd(fd) {}
  int m_fd;
};

}  // namespace orvi::platform
