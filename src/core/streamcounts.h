#pragma once

// Counts read from stored data, checked against the bytes the stream still holds: a count from a
// file is never allocated or looped over before it is known to fit in what is there.

#include <cstdint>

#include "core/streams.h"

namespace orvi {

// The bytes from the position to the end; 0 when the position is at or past the end.
std::int64_t BytesLeft(TStream& stream);

// `count`, when it is not negative and `count` items of at least `minimumItemSize` bytes each fit
// in the bytes left; otherwise raises "damaged data".
std::int32_t CheckedCount(TStream& stream, std::int32_t count, std::int64_t minimumItemSize);

// An int32 count read from the stream (the record routines' errors when it is not there whole),
// checked as CheckedCount does.
std::int32_t ReadListCount(TStream& stream, std::int64_t minimumItemSize);

}  // namespace orvi
