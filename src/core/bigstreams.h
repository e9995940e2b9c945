#pragma once

// Streams with 64-bit sizes and positions, on which the game archive rests: a file split into
// volumes of 1 GiB, a memory stream, a stream over a module resource, and a read-ahead reader.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi {

namespace platform {
class TResourceModule;
}

// The abstract big stream. Every operation of this base class does nothing and returns 0.
class TZuBigStream {
 public:
  TZuBigStream() = default;
  TZuBigStream(const TZuBigStream&) = delete;
  TZuBigStream& operator=(const TZuBigStream&) = delete;
  virtual ~TZuBigStream() = default;

  virtual std::int64_t GetSize() { return 0; }
  virtual std::int64_t GetPosition() { return 0; }
  virtual void SetPosition(std::int64_t) {}
  virtual std::int64_t Write(const void*, std::int64_t) { return 0; }
  virtual std::int64_t Read(void*, std::int64_t) { return 0; }
  // Copies `count` bytes from the source's position (count 0: the whole source from its start);
  // returns the bytes copied.
  virtual std::int64_t CopyFromBig(TZuBigStream&, std::int64_t) { return 0; }
  virtual std::int64_t CopyFrom(TStream&, std::int64_t) { return 0; }
  // Copies `count` bytes from this stream's position into the target; returns the bytes copied.
  virtual std::int64_t CopyTo(TStream&, std::int64_t) { return 0; }
};

// A logical file made of volume files of exactly 1 GiB each but the last: game.dat continues in
// game.001, game.002 and so on. The file name is a host path.
class TZuBigFileStream : public TZuBigStream {
 public:
  static constexpr std::int64_t VolumeSize = 1073741824;

  // A read or read-write mode opens the volumes (volume 0 must exist: raises "Cannot open file
  // "%s". %s" otherwise); any other mode deletes the volumes of the chain and opens none, so that
  // the first write starts the file anew.
  TZuBigFileStream(const std::string& fileName, std::uint16_t mode);
  ~TZuBigFileStream() override;

  // The name of volume `index`: the file name itself for 0, else "%s.%.3d" over the file name
  // without its extension.
  std::string VolumeName(int index) const;
  static std::string VolumeName(const std::string& fileName, int index);
  int VolumeCount() const { return static_cast<int>(Volumes.size()); }

  std::int64_t GetSize() override;
  std::int64_t GetPosition() override { return Position; }
  // Positions beyond the end land on the end.
  void SetPosition(std::int64_t position) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t CopyFromBig(TZuBigStream& source, std::int64_t count) override;
  std::int64_t CopyFrom(TStream& source, std::int64_t count) override;
  // Count 0 copies nothing.
  std::int64_t CopyTo(TStream& target, std::int64_t count) override;

  const std::string FileName;
  const std::uint16_t Mode;
  std::int32_t CopyBufferSize = 1048576;

 private:
  bool WriteAccess() const;
  // Calls `piece(volume, offset in it, length)` along the read walk from Position for up to
  // `count` bytes; the piece returns the bytes it moved (fewer stops the walk).
  template <class Piece>
  std::int64_t ReadWalk(std::int64_t count, Piece piece);
  template <class Piece>
  std::int64_t WriteWalk(std::int64_t count, Piece piece);

  std::int64_t Position = 0;
  std::vector<std::unique_ptr<TFileStream>> Volumes;
};

// A big stream over an owned memory stream.
class TZuBigMemoryStream : public TZuBigStream {
 public:
  TZuBigMemoryStream() : Memory(std::make_unique<TMemoryStream>()) {}

  std::int64_t GetSize() override { return Memory->GetSize(); }
  std::int64_t GetPosition() override { return Memory->GetPosition(); }
  void SetPosition(std::int64_t position) override { Memory->SetPosition(position); }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    return Memory->Write(buffer, count);
  }
  std::int64_t Read(void* buffer, std::int64_t count) override {
    return Memory->Read(buffer, count);
  }
  std::int64_t CopyFromBig(TZuBigStream& source, std::int64_t count) override;
  std::int64_t CopyFrom(TStream& source, std::int64_t count) override;
  // Count 0 copies the whole stream from its start.
  std::int64_t CopyTo(TStream& target, std::int64_t count) override;
  void SaveToFile(const std::string& fileName) const { Memory->SaveToFile(fileName); }
  void LoadFromFile(const std::string& fileName) { Memory->LoadFromFile(fileName); }

  const std::unique_ptr<TMemoryStream> Memory;
};

// A read-only big stream over a module resource; every write raises "Can't write to a read-only
// resource stream". The module must outlive the stream.
class TZuBigResourceStream : public TZuBigStream {
 public:
  TZuBigResourceStream(const platform::TResourceModule& module, const std::string& resType,
                       const std::string& resName);

  std::int64_t GetSize() override { return Resource->GetSize(); }
  std::int64_t GetPosition() override { return Resource->GetPosition(); }
  void SetPosition(std::int64_t position) override { Resource->SetPosition(position); }
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Read(void* buffer, std::int64_t count) override {
    return Resource->Read(buffer, count);
  }
  std::int64_t CopyFromBig(TZuBigStream& source, std::int64_t count) override;
  std::int64_t CopyFrom(TStream& source, std::int64_t count) override;
  // Count 0 copies the whole resource from its start.
  std::int64_t CopyTo(TStream& target, std::int64_t count) override;

  const platform::TResourceModule& Module;
  const std::unique_ptr<TResourceStream> Resource;
  const std::string ResName;
  const std::string ResType;
};

// Reads a big stream ahead in blocks of BlockSize bytes. When freed, it moves the source back by
// the bytes it read ahead but did not serve, so that the source stands just after the last byte
// served. The source is not owned and must outlive the reader.
class TZuBuffBigStream {
 public:
  explicit TZuBuffBigStream(TZuBigStream& source) : Source(source) {}
  ~TZuBuffBigStream();
  TZuBuffBigStream(const TZuBuffBigStream&) = delete;
  TZuBuffBigStream& operator=(const TZuBuffBigStream&) = delete;

  // Reads up to `count` bytes; fewer only at the end of the source.
  std::int64_t Read(void* buffer, std::int64_t count);

  TZuBigStream& Source;
  TMemoryStream Buffer;
  std::int32_t BlockSize = 102400;
};

}  // namespace orvi
