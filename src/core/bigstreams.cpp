#include "core/bigstreams.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "platform/files.h"

namespace orvi {
namespace {

// Copies `count` bytes (count 0: the whole source from its start) from one big stream to another
// through a buffer of `bufferSize` bytes. A source that ends early raises "Stream read error", a
// target that takes less raises "Stream write error".
std::int64_t CopyBigToBig(TZuBigStream& target, TZuBigStream& source, std::int64_t count,
                          std::int64_t bufferSize) {
  if (count < 0) throw EOrviError("Invalid stream count");
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  if (count == 0) return 0;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(bufferSize, 1, count)));
  for (std::int64_t left = count; left > 0;) {
    const std::int64_t want =
        std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t got = source.Read(buffer.data(), want);
    if (got <= 0) throw EOrviError("Stream read error");
    if (target.Write(buffer.data(), got) != got) throw EOrviError("Stream write error");
    left -= got;
  }
  return count;
}

[[noreturn]] void RaiseReadOnlyResource() {
  throw EOrviError("Can't write to a read-only resource stream");
}

}  // namespace

// ---- TZuBigFileStream

std::string TZuBigFileStream::VolumeName(const std::string& fileName, int index) {
  if (index == 0) return fileName;
  // The extension starts at the last '.' after the last '/'. Host paths are UTF-8, where no byte
  // of a multi-byte character is ever an ASCII '.' or '/'.
  const std::size_t slash = fileName.rfind('/');
  std::size_t dot = fileName.rfind('.');
  if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
  char number[16];
  std::snprintf(number, sizeof number, ".%.3d", index);
  return fileName.substr(0, dot) + number;
}

std::string TZuBigFileStream::VolumeName(int index) const {
  return VolumeName(FileName, index);
}

TZuBigFileStream::TZuBigFileStream(const std::string& fileName, std::uint16_t mode)
    : FileName(fileName), Mode(mode) {
  const bool reads =
      mode != fmCreate && ((mode & 3) == fmOpenRead || (mode & 3) == fmOpenReadWrite);
  if (reads) {
    // Volume i + 1 belongs to the file only while volume i is exactly full: a stray short
    // game.001 beside a small game.dat is not part of it.
    Volumes.push_back(std::make_unique<TFileStream>(VolumeName(0), mode));
    while (Volumes.back()->GetSize() == VolumeSize) {
      const std::string next = VolumeName(VolumeCount());
      if (!platform::FileExists(next)) break;
      Volumes.push_back(std::make_unique<TFileStream>(next, mode));
    }
    return;
  }
  // Starting the file anew deletes its chain, and only its chain: volume i >= 1 only while
  // volume i - 1 was exactly full, never an unrelated file that happens to share the name.
  for (int i = 0;; ++i) {
    const std::string name = VolumeName(i);
    const std::optional<std::int64_t> size = platform::FileSize(name);
    if (!size) break;
    platform::DeleteFile(name);
    if (*size != VolumeSize) break;
  }
}

TZuBigFileStream::~TZuBigFileStream() {
  if (!WriteAccess()) return;
  for (auto& volume : Volumes) {
    try {
      volume->Flush();
    } catch (const EOrviError&) {
      // Nothing more can be done for the data at this point; closing still happens.
    }
  }
}

bool TZuBigFileStream::WriteAccess() const {
  return Mode == fmCreate || (Mode & 3) == fmOpenWrite || (Mode & 3) == fmOpenReadWrite;
}

std::int64_t TZuBigFileStream::GetSize() {
  std::int64_t size = 0;
  for (auto& volume : Volumes) size += volume->GetSize();
  return size;
}

void TZuBigFileStream::SetPosition(std::int64_t position) {
  Position = std::clamp<std::int64_t>(position, 0, GetSize());
}

template <class Piece>
std::int64_t TZuBigFileStream::ReadWalk(std::int64_t count, Piece piece) {
  std::int64_t done = 0;
  for (std::size_t i = static_cast<std::size_t>(Position / VolumeSize);
       done < count && i < Volumes.size(); ++i) {
    TFileStream& volume = *Volumes[i];
    const std::int64_t offset = Position - static_cast<std::int64_t>(i) * VolumeSize;
    const std::int64_t n = std::min(volume.GetSize() - offset, count - done);
    if (n <= 0) continue;
    volume.SetPosition(offset);
    const std::int64_t moved = piece(volume, n, done);
    done += moved;
    Position += moved;
    if (moved < n) break;
  }
  return done;
}

template <class Piece>
std::int64_t TZuBigFileStream::WriteWalk(std::int64_t count, Piece piece) {
  if (!WriteAccess()) return 0;
  std::int64_t done = 0;
  for (auto i = static_cast<std::size_t>(Position / VolumeSize); done < count; ++i) {
    while (Volumes.size() <= i)
      Volumes.push_back(TFileStream::CreateReadWrite(VolumeName(VolumeCount())));
    TFileStream& volume = *Volumes[i];
    const std::int64_t offset = Position - static_cast<std::int64_t>(i) * VolumeSize;
    const std::int64_t n = std::min(VolumeSize - offset, count - done);
    volume.SetPosition(offset);
    const std::int64_t moved = piece(volume, n, done);
    done += moved;
    Position += moved;
    if (moved < n) break;
  }
  return done;
}

std::int64_t TZuBigFileStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  return ReadWalk(count, [&](TFileStream& volume, std::int64_t n, std::int64_t done) {
    return volume.Read(out + done, n);
  });
}

std::int64_t TZuBigFileStream::Write(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  return WriteWalk(count, [&](TFileStream& volume, std::int64_t n, std::int64_t done) {
    return volume.Write(in + done, n);
  });
}

std::int64_t TZuBigFileStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) throw EOrviError("Invalid stream count");
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  return WriteWalk(count, [&](TFileStream& volume, std::int64_t n, std::int64_t) {
    return CopyStream(volume, source, n);
  });
}

std::int64_t TZuBigFileStream::CopyFromBig(TZuBigStream& source, std::int64_t count) {
  return CopyBigToBig(*this, source, count, CopyBufferSize);
}

std::int64_t TZuBigFileStream::CopyTo(TStream& target, std::int64_t count) {
  if (count <= 0) return 0;
  return ReadWalk(count, [&](TFileStream& volume, std::int64_t n, std::int64_t) {
    return CopyStream(target, volume, n);
  });
}

// ---- TZuBigMemoryStream

std::int64_t TZuBigMemoryStream::CopyFromBig(TZuBigStream& source, std::int64_t count) {
  if (auto* memory = dynamic_cast<TZuBigMemoryStream*>(&source))
    return CopyStream(*Memory, *memory->Memory, count);
  // Any other big stream goes through a buffer (the original copied nothing from those).
  return CopyBigToBig(*this, source, count, 1048576);
}

std::int64_t TZuBigMemoryStream::CopyFrom(TStream& source, std::int64_t count) {
  return CopyStream(*Memory, source, count);
}

std::int64_t TZuBigMemoryStream::CopyTo(TStream& target, std::int64_t count) {
  return CopyStream(target, *Memory, count);
}

// ---- TZuBigResourceStream

TZuBigResourceStream::TZuBigResourceStream(const platform::TResourceModule& module,
                                           const std::string& resType, const std::string& resName)
    : Module(module),
      Resource(std::make_unique<TResourceStream>(module, resName, resType)),
      ResName(resName),
      ResType(resType) {}

std::int64_t TZuBigResourceStream::Write(const void*, std::int64_t) {
  RaiseReadOnlyResource();
}

std::int64_t TZuBigResourceStream::CopyFromBig(TZuBigStream&, std::int64_t) {
  RaiseReadOnlyResource();
}

std::int64_t TZuBigResourceStream::CopyFrom(TStream&, std::int64_t) {
  RaiseReadOnlyResource();
}

std::int64_t TZuBigResourceStream::CopyTo(TStream& target, std::int64_t count) {
  return CopyStream(target, *Resource, count);
}

// ---- TZuBuffBigStream

TZuBuffBigStream::~TZuBuffBigStream() {
  const std::int64_t unread = Buffer.GetSize() - Buffer.GetPosition();
  if (unread > 0) Source.SetPosition(Source.GetPosition() - unread);
}

std::int64_t TZuBuffBigStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (Buffer.GetPosition() >= Buffer.GetSize()) {
      // At the end of the source the refill is empty and the read ends short: a copy of 0 bytes
      // would mean "the whole stream" to CopyTo.
      Buffer.SetSize(0);
      const std::int64_t n =
          std::min<std::int64_t>(BlockSize, Source.GetSize() - Source.GetPosition());
      if (n <= 0) break;
      Source.CopyTo(Buffer, n);
      Buffer.SetPosition(0);
      if (Buffer.GetSize() == 0) break;
    }
    done += Buffer.Read(out + done, count - done);
  }
  return done;
}

}  // namespace orvi
