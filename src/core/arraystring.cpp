/*
 * Stores a string list as its count followed by the items, and reads it back in that order.
 */
#include "core/arraystring.h"

#include "core/errors.h"
#include "core/records.h"

namespace orvi {

void TArrayString::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Count());
  for (const std::string& item : Items) WriteStreamString(stream, item);
}

void TArrayString::LoadFromStream(TStream& stream) {
  Items.clear();
  // Each string needs at least its 4-byte length prefix, which bounds the count before reserve.
  const std::int32_t count = ReadListCount(stream, 4);
  Items.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) Items.push_back(ReadStreamString(stream));
}

}  // namespace orvi
