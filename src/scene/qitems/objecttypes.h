#pragma once

// The type ids of the object kinds, by which scripts and saved games name them, their vocabulary,
// and the table through which each kind makes itself known to the factory.

#include <cstdint>
#include <functional>
#include <string>

namespace orvi {

class TOrviBaseList;
class TOrviObject;

constexpr std::int32_t QT_NONE = 0;
constexpr std::int32_t QT_AUDIO = 1;
constexpr std::int32_t QT_BOX = 2;
constexpr std::int32_t QT_BUTTON = 3;
constexpr std::int32_t QT_CINEMA = 4;
constexpr std::int32_t QT_EDIT = 5;
constexpr std::int32_t QT_FIRE = 6;
constexpr std::int32_t QT_HTTP = 7;
constexpr std::int32_t QT_IMAGES = 8;
constexpr std::int32_t QT_LABEL = 9;
constexpr std::int32_t QT_MAP = 10;
constexpr std::int32_t QT_MEMO = 11;
constexpr std::int32_t QT_MENU = 12;
constexpr std::int32_t QT_MES = 13;
constexpr std::int32_t QT_PARTICLE = 14;
constexpr std::int32_t QT_TIMER = 15;
constexpr std::int32_t QT_VIDEO = 16;
constexpr std::int32_t QT_SOUND = 17;
constexpr std::int32_t QT_MAPIMG = 18;
constexpr std::int32_t QT_WAVE = 19;
constexpr std::int32_t QT_TILE = 20;
constexpr std::int32_t QT_SLIDER = 21;
constexpr std::int32_t QT_SCROLLBAR = 22;
constexpr std::int32_t QT_GAUGE = 23;
constexpr std::int32_t QT_CGLABEL = 24;
constexpr std::int32_t QT_PREVMENU = 25;
constexpr std::int32_t QT_PROPMOTION = 26;
constexpr std::int32_t QT_CABINET = 27;
constexpr std::int32_t kObjectTypeCount = 28;

// The 28 names (QT_NONE .. QT_CABINET, index = type id), then the 28 display names in the same
// order, CP932.
extern const char* const ObjectTypeNames[2 * kObjectTypeCount];

// Builds an object of one kind into the scene (named and registered by its construction).
using TKindMaker = std::function<TOrviObject*(TOrviBaseList& scene)>;

// Whether the id names a kind that the factory builds: ids 0, 1, 10 and 28..127 build nothing.
bool IsBuildableType(std::int32_t typeId);
// Installs the maker of a buildable kind (an empty maker removes it); returns the one it
// replaces, so a test can put it back.
TKindMaker RegisterKind(std::int32_t typeId, TKindMaker maker);
// The maker of the id, empty when its kind has not been installed.
const TKindMaker& KindMaker(std::int32_t typeId);

}  // namespace orvi
