#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string LastErrorMessage() {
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
  if (disposition == TFileDisposition::CreateAlways) flags |= O_CREAT | O_TRUNC;
  const std::string path = HostPath(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = MessageOf(errno);
    return nullptr;
  }
  struct stat st;
  const int statError = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (statError != 0) {
    if (error != nullptr) *error = MessageOf(statError);
    ::close(fd);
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
    const ssize_t n = ::read(m_fd, out + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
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
  return ::stat(HostPath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> FileSize(std::string_view name) {
  struct stat st;
  if (::stat(HostPath(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return st.st_size;
}

bool DeleteFile(std::string_view name) {
  return ::unlink(HostPath(name).c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  return ::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
}

}  // namespace orvi::platform
