#include "core/streamcounts.h"

#include "core/errors.h"
#include "core/records.h"

namespace orvi {

std::int64_t BytesLeft(TStream& stream) {
  const std::int64_t left = stream.GetSize() - stream.GetPosition();
  return left < 0 ? 0 : left;
}

std::int32_t CheckedCount(TStream& stream, std::int32_t count, std::int64_t minimumItemSize) {
  // Both factors fit in 32 bits here, so the product cannot wrap in 64.
  if (count < 0 || std::int64_t{count} * minimumItemSize > BytesLeft(stream))
    throw EOrviError(kDamagedData);
  return count;
}

std::int32_t ReadListCount(TStream& stream, std::int64_t minimumItemSize) {
  return CheckedCount(stream, ReadStreamInt(stream), minimumItemSize);
}

}  // namespace orvi
