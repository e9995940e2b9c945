#pragma once

// Reading and writing a property of a scene object by its id, over the object's accessor pairs.
// The value is typed as the property is (integer, float, flag, text); the script side converts
// between these and its own values.

#include <cstdint>
#include <string>
#include <variant>

#include "script/params/property_table.h"

namespace orvi {

class TOrviObject;

// Holds the alternative of the property's type: PT_INT int32, PT_FLOAT long double, PT_BOOL bool,
// PT_STR text.
using TPropertyValue = std::variant<std::int32_t, long double, bool, std::string>;

// The getter's value; the shared indexed pairs are called with the id's cell or parameter index.
// An id without an accessor answers its base value. PR_PARENT reads the parent's name, empty
// without a parent.
TPropertyValue ReadProperty(const TOrviObject& object, TPropertyId id);

// Converts `value` to the property's type and calls the setter: floats become integers through
// FloatToInt, numbers become flags by being non-zero, flags become 0 or 1. False, with nothing
// written, for read-only ids, ids without an accessor, PR_PARENT (placing an object goes through
// its layer) and text given for a number or a number for text.
bool WriteProperty(TOrviObject& object, TPropertyId id, const TPropertyValue& value);

// What a kind that overrides nothing answers for `id`, given the object (the base value of some
// ids is another property's current value).
TPropertyValue BasePropertyValue(const TOrviObject& object, TPropertyId id);

}  // namespace orvi
