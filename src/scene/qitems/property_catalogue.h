#pragma once

// What the scene side fixes for every property id beyond its name and type (those live in
// script/params/property_table.h, one copy): how the property is reached on an object, what an
// object answers when its kind supports nothing, what a creating command applies when the page's
// expression leaves no value, and the order in which a creating command applies them.

#include <cstdint>
#include <span>

#include "script/params/property_table.h"

namespace orvi {

// How a property is reached on an object.
enum class TPropertyAccess : std::uint8_t {
  Pair,          // its own getter and setter
  BorderSource,  // the shared border-source pair; Index is the cell 0..8 (TL, TC, TR, CL .. BR)
  BorderHAlign,  // the shared horizontal-align pair; Index is the cell 1, 4 or 7
  BorderVAlign,  // the shared vertical-align pair; Index is the cell 3, 4 or 5
  Param,         // the shared parameter pair; Index is 0, 1 or 2
  Field,         // a plain field of the object (priority through SetPriority, the tag directly)
  ReadOnly,      // a getter only; writes do nothing
  None,          // no accessor: reads as the base value, writing is refused by the bridge
};

// What the base class answers for a property.
enum class TBaseRule : std::uint8_t {
  Constant,   // BaseNumber (int, flag as 0/1, float); strings are always empty
  SameAs,     // the current value of BaseSource (the original size reads the size)
  ZoomView,   // the integer zoom BaseSource / 256, as a float
  AngleView,  // the integer angle BaseSource x 2 pi / 255, as a float
};

// What a creating command does with a property its page lists.
enum class TCreationRule : std::uint8_t {
  Default,      // the setter is called, with CreationNumber (strings: empty) when no value
  NoDefault,    // the setter is called only when the expression leaves a value
  Skipped,      // never applied at creation
  NonEmpty,     // set only when the text is not empty, else the automatic name stays
  ActiveLayer,  // the named control, else the scene's active layer
};

struct TCatalogueEntry {
  TPropertyAccess Access;
  std::int8_t Index;  // the cell or parameter index of an indexed pair, else -1
  TBaseRule BaseRule;
  long double BaseNumber;  // for TBaseRule::Constant
  TPropertyId BaseSource;  // for the other rules
  TCreationRule CreationRule;
  long double CreationNumber;  // for TCreationRule::Default
};

// Indexed by TPropertyId.
extern const TCatalogueEntry PropertyCatalogue[kPropertyCount];

inline const TCatalogueEntry& CatalogueEntry(TPropertyId id) {
  return PropertyCatalogue[id];
}

// True for the ids a creating command never applies.
inline bool IsSkippedAtCreation(TPropertyId id) {
  return PropertyCatalogue[id].CreationRule == TCreationRule::Skipped;
}

// True for the properties that hold a handler name ("PR_ON..."); their ids are the event ids an
// object posts with the event that the handler serves.
bool IsOnProperty(TPropertyId id);

// The float views of the integer zoom (256 = 100 %) and angle (255 units per full turn). Writing
// converts through FloatToInt: NaN, the infinities and magnitudes from 2^63 give 0, where a plain
// cast would be undefined.
long double ZoomToFloat(std::int32_t zoom);
std::int32_t FloatToZoom(long double value);
long double AngleToFloat(std::int32_t angle);
std::int32_t FloatToAngle(long double value);

// The base value of an id whose rule reads another property, given that property's current
// integer value: SameAs answers it, the views convert it. Constant rules answer BaseNumber.
long double ResolveBaseNumber(TPropertyId id, std::int32_t sourceValue);

enum class TCreationAction : std::uint8_t {
  Apply,       // apply Id when the page lists it
  Skip,        // Id has its place in the walk but is passed over
  Invalidate,  // the closing repaint request; Id is meaningless
};

struct TCreationStep {
  TCreationAction Action;
  TPropertyId Id;
};

constexpr int kCreationStepCount = kPropertyCount + 1;

// The fixed order in which a creating command visits the ids (size after source and zoom,
// position after size, the float views before their integers), every id once, then the
// Invalidate step. Built once; the span stays valid for the program's life.
std::span<const TCreationStep> CreationWalk();

}  // namespace orvi
