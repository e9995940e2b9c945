#pragma once

// The checked reads of the script tables' stream form. Every read tests the bytes left first and
// raises EOrviError(kDamagedData) for data that cannot be whole, so that no count from the
// stream is allocated or indexed before it is known to fit.

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/streams.h"

namespace orvi::dbstream {

[[noreturn]] inline void Damaged() {
  throw EOrviError(kDamagedData);
}

inline void ReadBytes(TStream& stream, void* buffer, std::int64_t count) {
  if (count < 0 || count > BytesLeft(stream)) Damaged();
  if (count > 0 && stream.Read(buffer, count) != count) Damaged();
}

inline std::int32_t ReadInt(TStream& stream) {
  std::uint8_t b[4];
  ReadBytes(stream, b, 4);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
      (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

inline std::uint8_t ReadByte(TStream& stream) {
  std::uint8_t b = 0;
  ReadBytes(stream, &b, 1);
  return b;
}

// A length-prefixed string: a count <= 0 is the empty string.
inline std::string ReadStr(TStream& stream) {
  const std::int32_t n = ReadInt(stream);
  if (n <= 0) return std::string();
  if (n > kMaxStreamStr || n > BytesLeft(stream)) Damaged();
  std::string s(static_cast<std::size_t>(n), '\0');
  ReadBytes(stream, s.data(), n);
  return s;
}

// A scope byte: 0 (game save) or 1 (status); a table of any other scope would belong to neither.
inline std::uint8_t ReadScope(TStream& stream) {
  const std::uint8_t scope = ReadByte(stream);
  if (scope > 1) Damaged();
  return scope;
}

// An int32 count of items that take at least `minBytes` bytes each.
inline std::int32_t ReadCount(TStream& stream, std::int64_t minBytes) {
  return CheckedCount(stream, ReadInt(stream), minBytes);
}

}  // namespace orvi::dbstream
