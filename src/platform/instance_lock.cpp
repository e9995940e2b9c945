/*
 * Takes an exclusive flock on a file in the user's runtime folder, one file per name. Acquire
 * derives the file name, opens or creates the file and tries the lock without waiting; the object
 * it returns owns the descriptor, and closing that in the destructor gives the lock up. The file
 * stays on disk, since only the lock on it counts.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"

namespace orvi::platform {
namespace {

// A file name for the lock: the readable ASCII of the name, then a hash of all of it, so that
// long or non-ASCII names stay short and distinct.
std::string LockFileName(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  std::string readable;
  // "a/b" and "a-b" both read "a-b" here; the hash in the suffix keeps their files apart.
  for (unsigned char c : name) {
    if (readable.size() >= 64) break;
    readable.push_back((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                           ? static_cast<char>(c)
                           : '-');
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx.lock", static_cast<unsigned long long>(hash));
  return "orviplay-" + readable + suffix;
}

}  // namespace

std::unique_ptr<TInstanceLock> TInstanceLock::Acquire(std::string_view name,
                                                      TInstanceLockFailure* failure) {
  const auto fail = [failure](TInstanceLockFailure why) {
    if (failure != nullptr) *failure = why;
    return nullptr;
  };
  if (failure != nullptr) *failure = TInstanceLockFailure::None;
  const std::optional<std::string> folder = UserRuntimeFolder();
  if (!folder) return fail(TInstanceLockFailure::Unavailable);
  const std::string path = *folder + "/" + LockFileName(name);
  // O_CLOEXEC keeps an exec'd program from inheriting the descriptor, which would hold the lock
  // after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(TInstanceLockFailure::Unavailable);
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Read before close, which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return fail(held ? TInstanceLockFailure::Held : TInstanceLockFailure::Unavailable);
  }
  return std::unique_ptr<TInstanceLock>(new TInstanceLock(fd));
}

TInstanceLock::~TInstanceLock() {
  ::close(m_fd);
}

}  // namespace orvi::platform
