#pragma once

// Files on disk. Every name here is a host path: the file system's own bytes (UTF-8), used as
// they are. System text (CP932) becomes a host path only through HostPath or the game-folder
// resolver, and a folder the user gave is never round-tripped through CP932.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::platform {

enum class TFileAccess { Read, Write, ReadWrite };
enum class TFileDisposition {
  OpenExisting,  // fail when the file does not exist
  CreateAlways,  // create, or empty an existing file
};
enum class TSeekFrom { Begin, Current, End };

// The host path of a file name written in system text: converted to UTF-8, "\" taken as "/".
std::string HostPath(std::string_view name);
// A host path as system text, for messages: characters CP932 lacks become '?'.
std::string HostPathText(std::string_view path);

// An open file. Every operation reports failure by its result; `LastError` then holds the
// system's message for it (CP932).
class TFile {
 public:
  // Opens `name`; null on failure, with the system's message in `error` when it is given.
  static std::unique_ptr<TFile> Open(std::string_view name, TFileAccess access,
                                     TFileDisposition disposition, std::string* error = nullptr);
  // Creates a new file for writing (0600) with O_EXCL | O_NOFOLLOW: fails when anything, a link
  // included, is at that name.
  static std::unique_ptr<TFile> OpenNew(std::string_view name, std::string* error = nullptr);
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Reads up to `count` bytes; fewer only at the end of the file. -1 on error.
  std::int64_t Read(void* buffer, std::int64_t count);
  // Writes `count` bytes; -1 on error.
  std::int64_t Write(const void* buffer, std::int64_t count);
  // The new position, or -1 (a position below 0 is refused).
  std::int64_t Seek(std::int64_t offset, TSeekFrom from);
  // The file's size, or -1.
  std::int64_t Size();
  bool Truncate(std::int64_t size);
  // Flushes the file's data to the disk.
  bool Flush();

  const std::string& LastError() const { return m_lastError; }

 private:
  explicit TFile(int fd) : m_fd(fd) {}
  void Fail();

  int m_fd;
  std::string m_lastError;
};

bool FileExists(std::string_view name);
// The size of a file, or nothing when it does not exist or cannot be read.
std::optional<std::int64_t> FileSize(std::string_view name);
// Deletes a file; false when it could not be deleted.
bool DeleteFile(std::string_view name);
// Renames a file, replacing `to` at once when it exists; false on failure.
bool RenameFile(std::string_view from, std::string_view to);

// The system's message (CP932) for the last failed call of this thread.
std::string LastErrorMessage();

// Writes a whole file so that a crash or a full disk never leaves it half written: the bytes go
// to a new temporary file in the same folder, which is flushed to the disk and renamed over
// `name`; then the folder itself is flushed. False on failure (the old file is untouched, the
// temporary file removed), with the system's message in `error` when given.
bool AtomicWriteFile(std::string_view name, const void* data, std::size_t size,
                     std::string* error = nullptr);

// Whether two host paths name the same file on disk (the same device and inode).
bool SameFile(std::string_view a, std::string_view b);
// The file's last-change time as a DOS date and time (date in the high 16 bits), in local time,
// odd seconds rounded up to the next even one as zip archives record them; nothing when the file
// cannot be read.
std::optional<std::int32_t> FileAgeDos(std::string_view name);

bool DirectoryExists(std::string_view name);
// The absolute path of an existing folder, every link and "." or ".." resolved; nothing when it
// is not a folder.
std::optional<std::string> RealFolderPath(std::string_view name);
// Creates a folder and every missing parent (private to the user: 0700). True when the folder
// exists afterwards.
bool ForceDirectories(std::string_view name);
// True when a file can be created in `folder`: a file of a unique new name is made there and
// removed again; nothing else in the folder is touched.
bool CanCreateFilesIn(std::string_view folder);

}  // namespace orvi::platform
