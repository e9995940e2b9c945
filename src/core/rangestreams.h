#pragma once

// Read-only windows onto another stream: an archive member inside the archive file or the
// program's resource, or a whole loose file. The scrambled variant reads a block-scrambled member
// in place, mapping each position to its block.
//
// The media decoders read these streams on their own threads while the main thread creates and
// frees them, so Seek and Read run under the stream's own lock. Creation and destruction take
// none: a stream is never freed while another thread still uses it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/bigstreams.h"
#include "core/scrambles.h"
#include "core/streams.h"

namespace orvi {

namespace platform {
class TResourceModule;
}

class TRangeStream : public TStream {
 public:
  // An empty window; Attach or a subclass gives it its source.
  TRangeStream() = default;
  ~TRangeStream() override;

  // Shows `size` bytes of `source` from `start` (size 0: the rest of the source from start); the
  // source is not owned and is moved to start.
  void Attach(TStream& source, std::int64_t size, std::int64_t start);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  // Range streams are read-only: writes nothing and returns 0.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // Positions are held inside the window.
  std::int64_t Seek(std::int64_t offset, int origin) override;
  std::int64_t GetSize() override { return Size; }

  std::int64_t Start = 0;
  std::int64_t Size = 0;

 protected:
  // Takes `source` (already positioned at Start) as the owned source; size 0: the rest of it.
  void Own(std::unique_ptr<TZuBigStream> source, std::int64_t size, std::int64_t start);

  std::int64_t SourcePosition();
  void SourceSeek(std::int64_t position);
  std::int64_t SourceRead(void* buffer, std::int64_t count);

  std::unique_ptr<TZuBigStream> OwnedSource;
  TStream* AttachedSource = nullptr;
  std::mutex Lock;
};

// A window onto a file, opened for reading with deny-write sharing.
class TFileRangeStream : public TRangeStream {
 public:
  TFileRangeStream(const std::string& fileName, std::int64_t size, std::int64_t start);
};

// A window onto a named resource of a module (the program's own, for every archive the player
// opens). The module must outlive the stream.
class TResourceRangeStream : public TRangeStream {
 public:
  TResourceRangeStream(const platform::TResourceModule& module, const std::string& resName,
                       std::int64_t size, std::int64_t start, const std::string& resType);
};

// A window onto a block-scrambled member (ScrambleHeader, then the body), read in plain order.
class TScrambleRangeStream : public TRangeStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  // Writes nothing and returns 0: the source is open for reading only.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override;
  std::int64_t GetSize() override { return LogicalSize; }

  std::int32_t BlockSize = 0;
  std::int64_t DataStart = 0;
  std::int64_t LogicalSize = 0;
  std::int64_t Position = 0;

 protected:
  // Reads the header at Start and makes the inverse permutation. Raises "damaged data" for a
  // window shorter than its header, a block size <= 0 or too many blocks.
  void ReadHeader();

 private:
  // Moves the source to the stored place of Position; returns how many bytes can be read there.
  std::int64_t MapPosition();

  std::unique_ptr<TScrambleInts> Permutation;
};

class TFileScrambleRangeStream : public TScrambleRangeStream {
 public:
  TFileScrambleRangeStream(const std::string& fileName, std::int64_t size, std::int64_t start);
};

class TResourceScrambleRangeStream : public TScrambleRangeStream {
 public:
  TResourceScrambleRangeStream(const platform::TResourceModule& module, const std::string& resName,
                               std::int64_t size, std::int64_t start, const std::string& resType);
};

}  // namespace orvi
