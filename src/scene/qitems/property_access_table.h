#pragma once

// The accessor of every property id, as ReadProperty and WriteProperty call it.

#include <cstdint>

#include "scene/qitems/property_access.h"

namespace orvi {

struct TPropertyAccessor {
  // `index` is the catalogue's cell or parameter index for the shared indexed pairs, else -1.
  TPropertyValue (*Read)(const TOrviObject& object, std::int32_t index);
  // `value` holds the alternative of the property's type.
  void (*Write)(TOrviObject& object, std::int32_t index, const TPropertyValue& value);
};

// Indexed by TPropertyId.
extern const TPropertyAccessor PropertyAccessors[kPropertyCount];

}  // namespace orvi
