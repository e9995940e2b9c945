#pragma once

// Little-endian fixed-width values and length-prefixed strings on a stream: the form of every
// stored record of the system.
//
// A length-prefixed string is an int32 byte count n, then n bytes of Shift-JIS text without a
// terminator; n <= 0 stands for the empty string and is followed by nothing.
//
// The readers never read outside the data: a fixed-width value that the stream does not hold
// whole raises "Stream read error", and a string count beyond the bytes left raises "Invalid
// string data", before anything is allocated.

#include <cstdint>
#include <string>

#include "core/streams.h"

namespace orvi {

// The longest string the first set of routines accepts (10 MiB).
constexpr std::int32_t kMaxStreamStr = 10485760;

// First set: the variable table, the script tables, the message histories, the project settings.
void StreamWriteStr(TStream& stream, const std::string& text);
// Also raises "Invalid string data" for a count above kMaxStreamStr.
std::string StreamReadStr(TStream& stream);
void StreamWriteInt(TStream& stream, std::int32_t value);
std::int32_t StreamReadInt(TStream& stream);
std::int16_t StreamReadWord(TStream& stream);
std::uint8_t StreamReadByte(TStream& stream);
void StreamWriteDouble(TStream& stream, double value);
double StreamReadDouble(TStream& stream);
// The 10-byte x87 extended form.
long double StreamReadExtended(TStream& stream);

// Second set: scene-object records, pages and commands, the call stack, save entries.
std::string ReadStreamString(TStream& stream);
void WriteStreamString(TStream& stream, const std::string& text);
std::int32_t ReadStreamInt(TStream& stream);
void WriteStreamInt(TStream& stream, std::int32_t value);
std::uint8_t ReadStreamByte(TStream& stream);
void WriteStreamByte(TStream& stream, std::uint8_t value);

// The 10-byte x87 extended form of a value, and back (bit for bit, NaN payloads included).
void ExtendedToBytes(long double value, std::uint8_t out[10]);
long double ExtendedFromBytes(const std::uint8_t in[10]);

// Copies `count` bytes from the source's position to the target's position; count 0 means the
// whole source, from its start. Returns the count. A source that holds fewer bytes raises "Stream
// read error" (never waiting on a read of nothing); a negative count raises "Invalid stream
// count"; a target that takes fewer bytes raises "Stream write error".
std::int64_t CopyStream(TStream& target, TStream& source, std::int64_t count);

}  // namespace orvi
