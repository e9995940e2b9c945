/*
 * Gives memory, files and module resources one stream interface. Position queries and moves all go
 * through Seek, and the exact-length ReadBuffer and WriteBuffer are built on Read and Write,
 * turning a short transfer into an error. The three streams share SeekTarget for working out
 * positions; the memory and resource streams also share ReadBytes, while the file stream leaves
 * its position to the platform file.
 */
#include "core/streams.h"

#include <cstring>
#include <limits>
#include <new>

#include "core/errors.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace orvi {
namespace {

constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

}  // namespace

// An overflow needs both operands to have the same sign, so the sign of the offset tells which end
// was passed. A base of 10 with an offset of -25 gives 0, and INT64_MAX plus 1 stays INT64_MAX.
std::int64_t ClampedSum(std::int64_t base, std::int64_t offset) {
  std::int64_t sum;
  if (__builtin_add_overflow(base, offset, &sum)) return offset < 0 ? 0 : kMaxInt64;
  return sum < 0 ? 0 : sum;
}

namespace {

// The target position of a seek on a stream that knows its position and size.
std::int64_t SeekTarget(std::int64_t position, std::int64_t size, std::int64_t offset, int origin) {
  // The result is never negative but may lie past the size, since only the low end is held. An
  // unknown origin keeps the current position.
  switch (origin) {
    case soFromBeginning:
      return offset < 0 ? 0 : offset;
    case soFromCurrent:
      return ClampedSum(position, offset);
    case soFromEnd:
      return ClampedSum(size, offset);
    default:
      return position;
  }
}

// Reads up to `count` bytes of a block of `size` bytes from `position`, which it advances.
std::int64_t ReadBytes(const std::uint8_t* data, std::int64_t size, std::int64_t& position,
                       void* buffer, std::int64_t count) {
  // Returning early at or past the end keeps size - position positive below. With size 10 and
  // position 7, a request for 5 bytes copies 3 and leaves the position at 10; comparing by
  // subtraction avoids overflow in position + count.
  if (count <= 0 || position >= size) return 0;
  const std::int64_t n = count < size - position ? count : size - position;
  std::memcpy(buffer, data + position, static_cast<std::size_t>(n));
  position += n;
  return n;
}

}  // namespace

// ---- TStream

std::int64_t TStream::GetSize() {
  // The position must be saved first, because finding the end moves it. Streams that know their
  // size override this.
  const std::int64_t position = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) {
  throw EOrviError("Stream write error");
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count never reaches Read. On a short read the position has already moved past the bytes
  // that were read when the error is raised.
  if (count != 0 && Read(buffer, count) != count) throw EOrviError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EOrviError("Stream write error");
}

// ---- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  return ReadBytes(m_data.data(), GetSize(), m_position, buffer, count);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // The position is never negative, so the subtraction cannot overflow, and once this test passes
  // neither can the sum below.
  if (count > kMaxInt64 - m_position)
    throw EOrviError("Out of memory while expanding memory stream");
  const std::int64_t end = m_position + count;
  if (end > GetSize()) {
    // Writing from our own memory (a copy onto itself) must survive the reallocation.
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (in >= m_data.data() && in < m_data.data() + m_data.size()) {
      const std::vector<std::uint8_t> copy(in, in + count);
      // SetSize keeps the position here because it lies before the new end, and fills any gap with
      // zeros. Writing 3 bytes at position 6 of a 4-byte stream gives 9 bytes, with bytes 4 and 5
      // zero.
      SetSize(end);
      std::memcpy(m_data.data() + m_position, copy.data(), copy.size());
      m_position = end;
      return count;
    }
    SetSize(end);
  }
  // The source may overlap the target inside this same block, so memcpy would not do.
  std::memmove(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
  m_position = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, int origin) {
  m_position = SeekTarget(m_position, GetSize(), offset, origin);
  return m_position;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  try {
    // For a size above max_size, resize would throw length_error, which the handler below does not
    // catch; bad_alloc brings both failures to the same message.
    if (static_cast<std::uint64_t>(size) > m_data.max_size()) throw std::bad_alloc();
    m_data.resize(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    throw EOrviError("Out of memory while expanding memory stream");
  }
  // A position past the new end is pulled back to it, even when the stream grows: position 20
  // becomes 10 after SetSize(10) on a 4-byte stream.
  if (m_position > size) m_position = size;
}

void TMemoryStream::Clear() {
  m_data.clear();
  // clear() alone would keep the capacity; this asks for the memory to be given back.
  m_data.shrink_to_fit();
  m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.GetSize();
  SetSize(size);
  // SetSize only pulls the position back when it is past the end, so it has to be reset here. The
  // old contents are already gone if the read below fails.
  m_position = 0;
  source.ReadBuffer(m_data.data(), size);
}

void TMemoryStream::SaveToStream(TStream& target) const {
  target.WriteBuffer(m_data.data(), static_cast<std::int64_t>(m_data.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  // Never half written: a temporary file beside it, flushed and renamed over it.
  std::string reason;
  if (!platform::AtomicWriteFile(fileName, m_data.data(), m_data.size(), &reason)) {
    throw EOrviError("Cannot create file \"" + platform::HostPathText(fileName) + "\". " + reason);
  }
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, std::unique_ptr<platform::TFile> file)
    : m_fileName(fileName), m_file(std::move(file)) {}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : m_fileName(fileName) {
  std::string reason;
  // The whole value is compared before the access bits are taken: fmCreate & 3 is 3, which would
  // otherwise open an existing file for reading.
  if (mode == fmCreate) {
    m_file = platform::TFile::Open(fileName, platform::TFileAccess::ReadWrite,
                                   platform::TFileDisposition::CreateAlways, &reason);
    if (!m_file)
      throw EOrviError("Cannot create file \"" + platform::HostPathText(fileName) + "\". " +
                       reason);
    return;
  }
  // The sharing bits are masked off, so 0x0022 gives read-write and 0x0020 gives read.
  const platform::TFileAccess access = (mode & 3) == fmOpenWrite ? platform::TFileAccess::Write
                                       : (mode & 3) == fmOpenReadWrite
                                           ? platform::TFileAccess::ReadWrite
                                           : platform::TFileAccess::Read;
  m_file =
      platform::TFile::Open(fileName, access, platform::TFileDisposition::OpenExisting, &reason);
  if (!m_file)
    throw EOrviError("Cannot open file \"" + platform::HostPathText(fileName) + "\". " + reason);
}

std::unique_ptr<TFileStream> TFileStream::CreateReadWrite(const std::string& fileName) {
  return std::make_unique<TFileStream>(fileName, fmCreate);
}

std::unique_ptr<TFileStream> TFileStream::FromFile(const std::string& fileName,
                                                   std::unique_ptr<platform::TFile> file) {
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<TFileStream>(new TFileStream(fileName, std::move(file)));
}

// Defined here because the header only declares platform::TFile, and unique_ptr needs the complete
// type to delete it.
TFileStream::~TFileStream() = default;

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t n = m_file->Read(buffer, count);
  // A failed read counts as 0 bytes, so ReadBuffer reports it as a short read.
  return n < 0 ? 0 : n;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t n = m_file->Write(buffer, count);
  return n < 0 ? 0 : n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, int origin) {
  // Every load asks for the position and sets it, so each takes one system call, not two: asking
  // moves nothing, and a seek from the start needs no position unless it fails.
  const auto current = [&] { return m_file->Seek(0, platform::TSeekFrom::Current); };
  if (origin == soFromCurrent && offset == 0) return current();
  // A seek from the end also asks for the position, to have it to return if the move fails.
  const std::int64_t position = origin == soFromBeginning ? 0 : current();
  const std::int64_t size = origin == soFromEnd ? m_file->Size() : 0;
  const std::int64_t target = SeekTarget(position, size, offset, origin);
  const std::int64_t moved = m_file->Seek(target, platform::TSeekFrom::Begin);
  if (moved >= 0) return moved;
  return origin == soFromBeginning ? current() : position;
}

std::int64_t TFileStream::GetSize() {
  const std::int64_t size = m_file->Size();
  return size < 0 ? 0 : size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (!m_file->Truncate(size < 0 ? 0 : size)) throw EOrviError("Stream write error");
}

void TFileStream::Flush() {
  if (!m_file->Flush()) throw EOrviError("Stream write error");
}

// ---- TResourceStream

TResourceStream::TResourceStream(const platform::TResourceModule& module,
                                 const std::string& resName, const std::string& resType) {
  const auto data = module.Find(resType, resName);
  if (!data) throw EOrviError("Resource " + resName + " not found");
  // Only a view is kept; the bytes stay in the module.
  m_data = *data;
}

std::int64_t TResourceStream::Read(void* buffer, std::int64_t count) {
  return ReadBytes(m_data.data(), GetSize(), m_position, buffer, count);
}

std::int64_t TResourceStream::Write(const void*, std::int64_t) {
  // Raised even for a count of 0, though WriteBuffer skips the call in that case.
  throw EOrviError("Can't write to a read-only resource stream");
}

std::int64_t TResourceStream::Seek(std::int64_t offset, int origin) {
  m_position = SeekTarget(m_position, GetSize(), offset, origin);
  return m_position;
}

}  // namespace orvi
