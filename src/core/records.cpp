#include "core/records.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/errors.h"

namespace orvi {

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit format");

namespace {

void ReadFixed(TStream& stream, void* buffer, std::int64_t count) {
  if (stream.Read(buffer, count) != count) throw EOrviError("Stream read error");
}

template <class T, std::size_t N = sizeof(T)>
T ReadLittleEndian(TStream& stream) {
  std::uint8_t bytes[N];
  ReadFixed(stream, bytes, N);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < N; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

template <class T, std::size_t N = sizeof(T)>
void WriteLittleEndian(TStream& stream, T value) {
  std::uint8_t bytes[N];
  const auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  stream.WriteBuffer(bytes, N);
}

// Reads the bytes of a string whose count has been read; the count is checked against what the
// stream holds before any memory is taken.
std::string ReadStringBody(TStream& stream, std::int32_t count) {
  if (count <= 0) return std::string();
  const std::int64_t left = stream.GetSize() - stream.GetPosition();
  if (count > left) throw EOrviError("Invalid string data");
  std::string text(static_cast<std::size_t>(count), '\0');
  ReadFixed(stream, text.data(), count);
  return text;
}

void WriteString(TStream& stream, const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw EOrviError("Invalid string data");
  WriteLittleEndian<std::int32_t>(stream, static_cast<std::int32_t>(text.size()));
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

}  // namespace

void ExtendedToBytes(long double value, std::uint8_t out[10]) {
  std::uint8_t raw[sizeof(long double)];
  std::memcpy(raw, &value, sizeof raw);
  std::memcpy(out, raw, 10);
}

long double ExtendedFromBytes(const std::uint8_t in[10]) {
  std::uint8_t raw[sizeof(long double)] = {};
  std::memcpy(raw, in, 10);
  long double value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

// ---- first set

void StreamWriteStr(TStream& stream, const std::string& text) {
  WriteString(stream, text);
}

std::string StreamReadStr(TStream& stream) {
  const auto count = ReadLittleEndian<std::int32_t>(stream);
  if (count > kMaxStreamStr) throw EOrviError("Invalid string data");
  return ReadStringBody(stream, count);
}

void StreamWriteInt(TStream& stream, std::int32_t value) {
  WriteLittleEndian(stream, value);
}

std::int32_t StreamReadInt(TStream& stream) {
  return ReadLittleEndian<std::int32_t>(stream);
}

std::int16_t StreamReadWord(TStream& stream) {
  return ReadLittleEndian<std::int16_t>(stream);
}

std::uint8_t StreamReadByte(TStream& stream) {
  return ReadLittleEndian<std::uint8_t>(stream);
}

void StreamWriteDouble(TStream& stream, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteLittleEndian(stream, bits);
}

double StreamReadDouble(TStream& stream) {
  const auto bits = ReadLittleEndian<std::uint64_t>(stream);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

long double StreamReadExtended(TStream& stream) {
  std::uint8_t bytes[10];
  ReadFixed(stream, bytes, 10);
  return ExtendedFromBytes(bytes);
}

// ---- second set

std::string ReadStreamString(TStream& stream) {
  return ReadStringBody(stream, ReadLittleEndian<std::int32_t>(stream));
}

void WriteStreamString(TStream& stream, const std::string& text) {
  WriteString(stream, text);
}

std::int32_t ReadStreamInt(TStream& stream) {
  return ReadLittleEndian<std::int32_t>(stream);
}

void WriteStreamInt(TStream& stream, std::int32_t value) {
  WriteLittleEndian(stream, value);
}

std::uint8_t ReadStreamByte(TStream& stream) {
  return ReadLittleEndian<std::uint8_t>(stream);
}

void WriteStreamByte(TStream& stream, std::uint8_t value) {
  WriteLittleEndian(stream, value);
}

// ---- CopyStream

std::int64_t CopyStream(TStream& target, TStream& source, std::int64_t count) {
  if (count < 0) throw EOrviError("Invalid stream count");
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
    if (count == 0) return 0;
  }
  if (auto* memory = dynamic_cast<TMemoryStream*>(&source)) {
    // Straight from the source's memory, after checking that it holds the whole count.
    const std::int64_t position = memory->GetPosition();
    if (count > memory->GetSize() - position) throw EOrviError("Stream read error");
    target.WriteBuffer(memory->Memory() + position, count);
    memory->Seek(count, soFromCurrent);
    return count;
  }
  constexpr std::int64_t kMaxBuffer = 10485760;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&target);
      memory != nullptr && memory->GetPosition() <= INT64_MAX - count) {
    // Read straight into the target's memory, with no buffer between. The target grows at most
    // 10 MiB ahead of the bytes that have come, as a buffered copy's buffer would: a count larger
    // than the source gets no memory for bytes it does not deliver.
    const std::int64_t position = memory->GetPosition();
    const std::int64_t size = memory->GetSize();
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t piece = std::min(count - done, kMaxBuffer);
      if (position + done + piece > memory->GetSize()) memory->SetSize(position + done + piece);
      const std::int64_t n = source.Read(memory->Memory() + position + done, piece);
      if (n <= 0) {
        // As a buffered copy leaves it: the bytes read so far written, nothing more.
        memory->SetSize(std::max(size, position + done));
        memory->Seek(position + done, soFromBeginning);
        throw EOrviError("Stream read error");
      }
      done += n;
    }
    memory->Seek(position + count, soFromBeginning);
    return count;
  }
  // A buffer of at most 10 MiB, smaller by 1 MiB at a time while memory is short.
  std::int64_t bufferSize = std::min(count, kMaxBuffer);
  std::unique_ptr<std::uint8_t[]> buffer;
  while (!buffer) {
    buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bufferSize)]);
    if (!buffer) {
      bufferSize -= 1048576;
      if (bufferSize <= 0) throw std::bad_alloc();
    }
  }
  for (std::int64_t left = count; left > 0;) {
    const std::int64_t n = source.Read(buffer.get(), std::min(bufferSize, left));
    if (n <= 0) throw EOrviError("Stream read error");
    target.WriteBuffer(buffer.get(), n);
    left -= n;
  }
  return count;
}

}  // namespace orvi
