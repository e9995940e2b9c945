#include "scene/qitems/property_catalogue.h"

#include <array>
#include <cassert>
#include <cstring>
#include <numbers>

#include "script/params/valuetext.h"

namespace orvi {

namespace {

constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;
constexpr long double kAngleUnitsPerTurn = 255;  // not 256: one full turn is 255 units
constexpr long double kZoomUnit = 256;           // 256 = 100 %

// Applied first, in this order: the source and zoom fix the size, the size comes before the
// position, and each float zoom view before its integer so that a page giving both ends with the
// integer.
constexpr TPropertyId kLeadingIds[] = {PR_NAME,  PR_PARENT,     PR_SOURCE, PR_FLOATZOOMX,
                                       PR_ZOOMX, PR_FLOATZOOMY, PR_ZOOMY,  PR_POSZOOMED,
                                       PR_WIDTH, PR_HEIGHT,     PR_LEFT,   PR_TOP};

// Applied last, in this order, after every other id.
constexpr TPropertyId kTrailingIds[] = {PR_MUTEONLOAD, PR_BLURSPAN, PR_BLURDELAY};

enum class TPlace : std::uint8_t { After, Before };

// Ids that go next to the ids they belong with instead of at their own place in id order. A chain
// (PLUSX then PLUSY) is written as one move after the other; each anchor is placed before use.
struct TMove {
  TPropertyId Moved;
  TPlace Place;
  TPropertyId Anchor;
};
constexpr TMove kMoves[] = {
    {PR_BARSIZE, TPlace::After, PR_COLOR},
    {PR_PLUSX, TPlace::After, PR_OFFSETY},
    {PR_PLUSY, TPlace::After, PR_PLUSX},
    {PR_FONTHOVERBORDER, TPlace::After, PR_HOVERCOLOR},
    {PR_FONTHOVERBORDERCOLOR, TPlace::After, PR_FONTHOVERBORDER},
    {PR_FONTHOVERSHADOW, TPlace::After, PR_FONTHOVERBORDERCOLOR},
    {PR_FONTHOVERSHADOWCOLOR, TPlace::After, PR_FONTHOVERSHADOW},
    {PR_FONTCHANGEABLED, TPlace::After, PR_DELAY},
    {PR_REPEATPOS, TPlace::After, PR_REPEAT},
    {PR_FLOATANGLE, TPlace::Before, PR_ANGLE},  // the integer angle wins over its float view
    {PR_CARETHEIGHT, TPlace::After, PR_CARETY},
    {PR_CAPMASKLEVEL, TPlace::After, PR_CAPTUREMASK},
    {PR_IMEMODE, TPlace::After, PR_READONLY},
};

template <std::size_t N>
bool Contains(const TPropertyId (&ids)[N], TPropertyId id) {
  for (TPropertyId x : ids)
    if (x == id) return true;
  return false;
}

bool IsMoved(TPropertyId id) {
  for (const TMove& m : kMoves)
    if (m.Moved == id) return true;
  return false;
}

std::array<TCreationStep, kCreationStepCount> BuildCreationWalk() {
  std::array<TPropertyId, kPropertyCount> order{};
  int count = 0;
  for (TPropertyId id : kLeadingIds) order[count++] = id;
  // The middle: every other id ascending, leaving out the moved ones, which go in next.
  const int middleStart = count;
  for (int i = 0; i < kPropertyCount; ++i) {
    const auto id = static_cast<TPropertyId>(i);
    if (!Contains(kLeadingIds, id) && !Contains(kTrailingIds, id) && !IsMoved(id))
      order[count++] = id;
  }
  for (const TMove& m : kMoves) {
    int at = middleStart;
    while (at < count && order[at] != m.Anchor) ++at;
    assert(at < count);  // every anchor is placed before it is used
    if (m.Place == TPlace::After) ++at;
    for (int j = count; j > at; --j) order[j] = order[j - 1];
    order[at] = m.Moved;
    ++count;
  }
  for (TPropertyId id : kTrailingIds) order[count++] = id;
  assert(count == kPropertyCount);

  std::array<TCreationStep, kCreationStepCount> walk{};
  for (int i = 0; i < kPropertyCount; ++i)
    walk[i] = {IsSkippedAtCreation(order[i]) ? TCreationAction::Skip : TCreationAction::Apply,
               order[i]};
  walk[kPropertyCount] = {TCreationAction::Invalidate, PR_NAME};
  return walk;
}

}  // namespace

bool IsOnProperty(TPropertyId id) {
  return std::strncmp(PropertyTable[id].Name, "PR_ON", 5) == 0;
}

long double ZoomToFloat(std::int32_t zoom) {
  return zoom / kZoomUnit;
}

// Scripts may write NaN, an infinity or 1e30 here; FloatToInt gives 0 for those where a cast
// would be undefined.
std::int32_t FloatToZoom(long double value) {
  return FloatToInt(value * kZoomUnit);
}

long double AngleToFloat(std::int32_t angle) {
  return angle * kTurn / kAngleUnitsPerTurn;
}

// Same guard as FloatToZoom.
std::int32_t FloatToAngle(long double value) {
  return FloatToInt(value / kTurn * kAngleUnitsPerTurn);
}

long double ResolveBaseNumber(TPropertyId id, std::int32_t sourceValue) {
  const TCatalogueEntry& e = PropertyCatalogue[id];
  switch (e.BaseRule) {
    case TBaseRule::Constant:
      return e.BaseNumber;
    case TBaseRule::SameAs:
      return sourceValue;
    case TBaseRule::ZoomView:
      return ZoomToFloat(sourceValue);
    case TBaseRule::AngleView:
      return AngleToFloat(sourceValue);
  }
  return e.BaseNumber;
}

std::span<const TCreationStep> CreationWalk() {
  static const std::array<TCreationStep, kCreationStepCount> walk = BuildCreationWalk();
  return walk;
}

}  // namespace orvi
