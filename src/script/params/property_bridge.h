#pragma once

// The bridge between a property of a scene object and a script value: GetProp and SetProp, the
// commands that get and set one property, and the objects that animate one. The scene's property
// catalogue (scene/qitems/property_access.h) reaches each property; the bridge adds the
// conversions between the property's type and script values, and the ids whose script meaning
// differs from the catalogue's plain accessor.

#include <cstdint>

#include "script/params/vartable.h"

namespace orvi {

class TOrviObject;

// Stores property `id` (taken modulo 256) of `object` into the target through its value's setter
// of the property's type (SetInt, SetFlag, SetStr, SetFloat), so the target's own kind converts
// it. Raises "GetPropエラー" for an id above 170.
void GetPropByIndex(TParamCollectionItem& target, const TOrviObject& object, std::int32_t id);

// Reads `value` with its getter of the property's type (GetInt, GetFlag, GetStr, GetFloat) and
// writes it into property `id` (taken modulo 256) of `object`; writes to read-only ids do nothing.
// Raises "SetPropエラー" for an id above 170 and for the appear positions, which scripts may read
// but never write. Errors of the object's setters pass through.
void SetPropByIndex(TOrviObject& object, std::int32_t id, const TCustomParam& value);

}  // namespace orvi
