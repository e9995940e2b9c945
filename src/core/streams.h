#pragma once

// The byte streams that every stored format is read from and written to: an abstract stream, a
// memory stream, a file stream and a read-only stream over a module resource.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvi {

namespace platform {
class TFile;
class TResourceModule;
}  // namespace platform

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// base + offset without overflow, held to 0..INT64_MAX: the target of a seek, which every stream
// then holds to its own bounds.
std::int64_t ClampedSum(std::int64_t base, std::int64_t offset);

// File-open modes: access in bits 0..1, sharing in bits 4..7, and fmCreate for "create or empty".
// Sharing is recorded but not enforced: the host has no mandatory file locks.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFFFF;

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to `count` bytes; returns how many were read (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new one. `origin` is a TSeekOrigin; other values are the
  // stream's own business.
  virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
  // The size, found by seeking to the end and back unless the stream knows it.
  virtual std::int64_t GetSize();
  // Changes the size; raises for a stream that cannot.
  virtual void SetSize(std::int64_t size);

  std::int64_t GetPosition() { return Seek(0, soFromCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }

  // Reads exactly `count` bytes or raises "Stream read error".
  void ReadBuffer(void* buffer, std::int64_t count);
  // Writes exactly `count` bytes or raises "Stream write error".
  void WriteBuffer(const void* buffer, std::int64_t count);

 protected:
  // Streams that are plain values (memory streams) may move.
  TStream(TStream&&) = default;
  TStream& operator=(TStream&&) = default;
};

// A growable block of memory. Positions may lie beyond the end: a read there gives 0 bytes, a
// write there first fills the gap with zeros.
class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(m_data.size()); }
  // Raises "Out of memory while expanding memory stream" when the memory cannot be had.
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() { return m_data.data(); }
  const std::uint8_t* Memory() const { return m_data.data(); }
  void Clear();
  // Replaces the contents with all of `source` (from its start); the position becomes 0.
  void LoadFromStream(TStream& source);
  // Writes the whole contents to `target` at its position.
  void SaveToStream(TStream& target) const;
  // File names are host paths.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::uint8_t> m_data;
  std::int64_t m_position = 0;
};

// The in-memory contents of an archive member and of several save records.
class TZuMemoryStream : public TMemoryStream {};

// A file on disk (its name a host path), opened with a file-open mode. Raises "Cannot open file
// "%s". %s" or "Cannot create file "%s". %s" (name and the system's reason) when it cannot.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, std::uint16_t mode);
  // Opens for read-write and creates or empties the file (the volumes of big files are made so).
  static std::unique_ptr<TFileStream> CreateReadWrite(const std::string& fileName);
  // A stream over a file the platform has opened already.
  static std::unique_ptr<TFileStream> FromFile(const std::string& fileName,
                                               std::unique_ptr<platform::TFile> file);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t size) override;
  // Flushes the file's data to the disk.
  void Flush();

  const std::string& FileName() const { return m_fileName; }

 private:
  TFileStream(const std::string& fileName, std::unique_ptr<platform::TFile> file);
  std::string m_fileName;
  std::unique_ptr<platform::TFile> m_file;
};

// A read-only stream over a resource of a module. Raises "Resource %s not found" when the module
// lacks it; a write raises "Can't write to a read-only resource stream". The module must outlive
// the stream.
class TResourceStream : public TStream {
 public:
  TResourceStream(const platform::TResourceModule& module, const std::string& resName,
                  const std::string& resType);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(m_data.size()); }

  std::span<const std::uint8_t> Data() const { return m_data; }

 private:
  std::span<const std::uint8_t> m_data;
  std::int64_t m_position = 0;
};

}  // namespace orvi
