/*
 * Wraps the POSIX file calls for callers that hold names in host form; HostPath and HostPathText
 * are the two conversions from and to system text. A TFile owns its descriptor from Open or
 * OpenNew until its destructor, and a failed operation leaves its message in m_lastError, which a
 * later success does not clear. The free functions answer with false or nothing instead.
 * AtomicWriteFile goes further and replaces a file through a temporary one, so readers see either
 * the old content or the new.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

std::string MessageOf(int error) {
  return Utf8ToCp932(std::strerror(error));
}

}  // namespace

std::string HostPath(std::string_view name) {
  // Converted first, so that a trail byte 0x5C (ソ is 83 5C) is never taken for a separator.
  std::string path = Cp932ToUtf8(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string HostPathText(std::string_view path) {
  return Utf8ToCp932(path);
}

std::string LastErrorMessage() {
  // Useful only directly after the failed call, since any later system call may change errno.
  return MessageOf(errno);
}

std::unique_ptr<TFile> TFile::Open(std::string_view name, TFileAccess access,
                                   TFileDisposition disposition, std::string* error) {
  int flags = O_CLOEXEC;
  switch (access) {
    case TFileAccess::Read:
      flags |= O_RDONLY;
      break;
    case TFileAccess::Write:
      flags |= O_WRONLY;
      break;
    case TFileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  // Without CreateAlways a missing file is an error, and an existing one keeps its content.
  if (disposition == TFileDisposition::CreateAlways) flags |= O_CREAT | O_TRUNC;
  const std::string path(name);
  int fd;
  // A signal can interrupt the open before it finishes; that is no failure, so it is tried again.
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = MessageOf(errno);
    return nullptr;
  }
  struct stat st;
  // A folder can be opened for reading without an error, so the type is checked here and reported
  // as EISDIR.
  const int statError = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (statError != 0) {
    if (error != nullptr) *error = MessageOf(statError);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TFile>(new TFile(fd));
}

std::unique_ptr<TFile> TFile::OpenNew(std::string_view name, std::string* error) {
  const std::string path(name);
  int fd;
  do {
    // O_EXCL makes the call fail if the name exists, even as a symbolic link, so the file is sure
    // to be new. Mode 0600 keeps it to its owner.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = MessageOf(errno);
    return nullptr;
  }
  return std::unique_ptr<TFile>(new TFile(fd));
}

TFile::~TFile() {
  ::close(m_fd);
}

void TFile::Fail() {
  m_lastError = MessageOf(errno);
}

std::int64_t TFile::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    // One read may return less than asked, so the loop goes on until the count is met or the file
    // ends. Asking for 100 bytes with 60 left reads 60, then 0, and returns 60.
    const ssize_t n = ::read(m_fd, out + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
      // Bytes already read are not lost: the short count is returned with the message set, and -1
      // means that nothing was read.
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFile::Write(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_fd, in + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
      // Unlike Read, an error here gives -1 even if part of the data has already reached the file
      // and moved the position.
      return -1;
    }
    done += n;
  }
  return done;
}

std::int64_t TFile::Seek(std::int64_t offset, TSeekFrom from) {
  const int whence = from == TSeekFrom::Begin     ? SEEK_SET
                     : from == TSeekFrom::Current ? SEEK_CUR
                                                  : SEEK_END;
  // The result is the new position from the start of the file, so an offset of 0 from Current just
  // asks where it is.
  const off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (r < 0) Fail();
  return r;
}

std::int64_t TFile::Size() {
  struct stat st;
  if (fstat(m_fd, &st) != 0) {
    Fail();
    return -1;
  }
  return st.st_size;
}

bool TFile::Truncate(std::int64_t size) {
  // A larger size extends the file with zeros; the read and write position does not move.
  if (::ftruncate(m_fd, static_cast<off_t>(size)) == 0) return true;
  Fail();
  return false;
}

bool TFile::Flush() {
  if (::fsync(m_fd) == 0) return true;
  Fail();
  return false;
}

bool FileExists(std::string_view name) {
  struct stat st;
  // stat follows links, so a link to a file counts and a dangling one does not.
  return ::stat(std::string(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> FileSize(std::string_view name) {
  struct stat st;
  if (::stat(std::string(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return st.st_size;
}

bool DeleteFile(std::string_view name) {
  return ::unlink(std::string(name).c_str()) == 0;
}

namespace {

// The folder part of a host path ("." for a bare name).
std::string HostFolderOf(const std::string& path) {
  // "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool AtomicWriteFile(std::string_view name, const void* data, std::size_t size,
                     std::string* error) {
  const std::string path(name);
  // Placed beside the target because rename cannot cross file systems.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    if (error != nullptr) *error = LastErrorMessage();
    return false;
  }
  // mkstemp makes the file private; the new file keeps the old one's permissions, or 0644.
  struct stat old;
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  // The data must be on disk before the rename, or a crash could leave the name on an incomplete
  // file.
  const bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  // Saved at once, as close and unlink may overwrite errno.
  const int writeError = errno;
  ::close(fd);
  // Up to the rename the old file is untouched, so a failure only has to remove the temporary one.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = written ? errno : writeError;
    ::unlink(temporary.c_str());
    if (error != nullptr) *error = MessageOf(err);
    return false;
  }
  // Syncing the folder makes the rename itself last through a crash. A failure here is not
  // reported, because the new content is already in place.
  const int dir = ::open(HostFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  // Device and inode together identify a file, so hard links and symbolic links to it match too.
  // If either name cannot be examined the answer is false.
  return ::stat(std::string(a).c_str(), &sa) == 0 && ::stat(std::string(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::int32_t> FileAgeDos(std::string_view name) {
  struct stat st;
  if (::stat(std::string(name).c_str(), &st) != 0) return std::nullopt;
  // DOS times count in steps of two seconds, so an odd second is rounded up: 7 becomes 8, and 8
  // stays 8.
  const time_t even = (st.st_mtime + 1) & ~static_cast<time_t>(1);
  struct tm t;
  // The DOS year field starts at 1980; earlier times give 0, which is distinct from the empty
  // result of a missing file.
  if (::localtime_r(&even, &t) == nullptr || t.tm_year < 80) return 0;
  const std::uint32_t date =
      static_cast<std::uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  // 13:45:30 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF. With the date in the upper half, later
  // times compare greater as unsigned numbers.
  const std::uint32_t time =
      static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return static_cast<std::int32_t>(date << 16 | time);
}

bool DirectoryExists(std::string_view name) {
  struct stat st;
  return ::stat(std::string(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> RealFolderPath(std::string_view name) {
  char* real = ::realpath(std::string(name).c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string path(real);
  // realpath allocates its result with malloc when given no buffer, so it is released here after
  // the copy.
  std::free(real);
  if (!DirectoryExists(path)) return std::nullopt;
  return path;
}

bool ForceDirectories(std::string_view name) {
  std::string path(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Starts at 1 so that a leading "/" is not taken for a folder to make. "/a/b" makes "/a" at i =
  // 2 and "/a/b" at i = 4.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    // An existing name is accepted whatever it is; if it is a plain file, the next level or the
    // final check fails.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanCreateFilesIn(std::string_view folder) {
  std::string probe(folder);
  if (!probe.empty() && probe.back() != '/') probe += '/';
  probe += ".orviplay-probe-XXXXXX";
  // Creating a real file also takes in read-only mounts and full disks, which permission bits do
  // not show. An empty folder name tests the current folder.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool RenameFile(std::string_view from, std::string_view to) {
  // An existing file at the new name is replaced without a question.
  return ::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}

}  // namespace orvi::platform
