/*
 * Reads and writes object properties through a table of getter and setter pairs indexed by
 * property id. A read calls the getter or, where there is none, works out a base value, which may
 * itself depend on another property of the same object. A write converts the value first, so a
 * setter receives only the alternative that matches its property's type.
 */
#include "scene/qitems/property_access.h"

#include <optional>
#include <type_traits>

#include "scene/qitems/property_access_table.h"
#include "scene/qitems/property_catalogue.h"
#include "script/params/valuetext.h"

namespace orvi {

namespace {

// Numbers convert among themselves; text stays text.
std::optional<TPropertyValue> ConvertTo(std::uint8_t type, const TPropertyValue& value) {
  if (type == PT_STR) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
  }
  if (std::holds_alternative<std::string>(value)) return std::nullopt;
  const long double number = std::visit(
      [](const auto& v) -> long double {
        // Text has already returned above; this branch exists because the visitor must compile for
        // every alternative.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
          return 0;
        else
          return static_cast<long double>(v);
      },
      value);
  switch (type) {
    case PT_INT:
      if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
      return TPropertyValue(std::in_place_type<std::int32_t>, FloatToInt(number));
    case PT_FLOAT:
      return TPropertyValue(std::in_place_type<long double>, number);
    case PT_BOOL:
      // Tested before any rounding, so 0.25 becomes true.
      return TPropertyValue(std::in_place_type<bool>, number != 0);
  }
  return std::nullopt;
}

// Unlike ConvertTo, a type not listed here yields a long double instead of a refusal.
TPropertyValue NumberOfType(std::uint8_t type, long double number) {
  switch (type) {
    case PT_INT:
      return TPropertyValue(std::in_place_type<std::int32_t>, FloatToInt(number));
    case PT_BOOL:
      return TPropertyValue(std::in_place_type<bool>, number != 0);
    case PT_STR:
      return std::string();
  }
  return TPropertyValue(std::in_place_type<long double>, number);
}

}  // namespace

// Indexes the table unchecked, so `id` must be below kPropertyCount; ReadProperty tests that
// before coming here.
TPropertyValue BasePropertyValue(const TOrviObject& object, TPropertyId id) {
  const std::uint8_t type = PropertyTable[id].Type;
  if (type == PT_STR) return std::string();
  const TCatalogueEntry& e = CatalogueEntry(id);
  std::int32_t source = 0;
  // A source without a getter leads back here through ReadProperty, so base sources must not form
  // a cycle.
  if (e.BaseRule != TBaseRule::Constant) {
    // The sources (size, zoom, angle) are integer properties with their own pairs.
    const TPropertyValue v = ReadProperty(object, e.BaseSource);
    if (const auto* i = std::get_if<std::int32_t>(&v)) source = *i;
  }
  return NumberOfType(type, ResolveBaseNumber(id, source));
}

TPropertyValue ReadProperty(const TOrviObject& object, TPropertyId id) {
  if (id >= kPropertyCount) return std::int32_t{0};
  const TPropertyAccessor& a = PropertyAccessors[id];
  if (a.Read == nullptr) return BasePropertyValue(object, id);
  return a.Read(object, CatalogueEntry(id).Index);
}

bool WriteProperty(TOrviObject& object, TPropertyId id, const TPropertyValue& value) {
  if (id >= kPropertyCount) return false;
  const TPropertyAccessor& a = PropertyAccessors[id];
  if (a.Write == nullptr) return false;
  // Converting before the setter call leaves the object untouched when the value is refused.
  const std::optional<TPropertyValue> converted = ConvertTo(PropertyTable[id].Type, value);
  if (!converted) return false;
  a.Write(object, CatalogueEntry(id).Index, *converted);
  return true;
}

}  // namespace orvi
