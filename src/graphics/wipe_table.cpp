// The kind table of the transitions: each kind's constructor and its default parameters.

#include <array>

#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"

namespace orvi {

namespace {

constexpr std::size_t kTableSize = kWipeKindCount + 1;

// A kind's row holds its class's constructor once the class draws; until then null, so that the
// kind flips without a transition instead of running one that draws nothing.
std::array<TWipeFactory, kTableSize> g_factories = {
    nullptr,                      // 0: no transition
    &MakeWipe<TWipeFade>,         // 1
    &MakeWipe<TWipeBlindH>,       // 2
    &MakeWipe<TWipeBlindV>,       // 3
    &MakeWipe<TWipeCurtainH>,     // 4
    &MakeWipe<TWipeCurtainV>,     // 5
    &MakeWipe<TWipeScrollH>,      // 6
    &MakeWipe<TWipeScrollV>,      // 7
    &MakeWipe<TWipeGrid>,         // 8
    &MakeWipe<TWipeGridH>,        // 9
    &MakeWipe<TWipeGridV>,        // 10
    &MakeWipe<TWipeDither>,       // 11
    &MakeWipe<TWipeWhite>,        // 12
    &MakeWipe<TWipeBlack>,        // 13
    &MakeWipe<TWipeFlash>,        // 14
    &MakeWipe<TWipeMosaic>,       // 15
    &MakeWipe<TWipeSudareH>,      // 16
    &MakeWipe<TWipeSudareV>,      // 17
    &MakeWipe<TWipeSpot>,         // 18
    &MakeWipe<TWipeShadow>,       // 19
    &MakeWipe<TWipeShadowWhite>,  // 20
    &MakeWipe<TWipeShadowBlack>,  // 21
    &MakeWipe<TWipeSmall>,        // 22
    &MakeWipe<TWipeBig>,          // 23
    &MakeWipe<TWipeRipple>,       // 24
    &MakeWipe<TWipeBlurWhite>,    // 25
    &MakeWipe<TWipeBlurBlack>,    // 26
    &MakeWipe<TWipeTwistH>,       // 27
    &MakeWipe<TWipeTwistV>,       // 28
    &MakeWipe<TWipeCrack>,        // 29
    &MakeWipe<TWipeZoomin>,       // 30
    &MakeWipe<TWipeClockhand>,    // 31
    &MakeWipe<TWipeRubberH>,      // 32
    &MakeWipe<TWipeRubberV>,      // 33
    &MakeWipe<TWipeFan>,          // 34
    &MakeWipe<TWipeWFan>,         // 35
    &MakeWipe<TWipeCircle>,       // 36
    &MakeWipe<TWipeBlockCoil>,    // 37
    &MakeWipe<TWipeBlockRandom>,  // 38
};

// What P0 and P1 mean is each kind's own; kinds not listed take (0, 0).
std::array<TWipeDefaults, kTableSize> g_defaults = [] {
  std::array<TWipeDefaults, kTableSize> t{};
  t[2] = t[3] = {20, 1};           // slat size, edge softness
  t[4] = t[5] = {30, 1};           // group size, edge softness
  t[8] = t[9] = t[10] = {80, 30};  // cell size, edge softness
  t[24] = {5, 0};                  // wave amplitude
  t[29] = {64, 3};                 // piece size, delay between pieces
  t[37] = t[38] = {60, 0};         // block size
  return t;
}();

bool IsTableKind(std::int32_t kind) {
  return kind >= 0 && kind < static_cast<std::int32_t>(kTableSize);
}

}  // namespace

std::unique_ptr<TCustomWipe> CreateWipe(std::uint8_t kind, TCustomDIBX* target,
                                        TCustomDIBX* fromSurface, TCustomDIBX* toSurface) {
  if (kind < 1 || kind > kWipeKindCount) return nullptr;
  const TWipeFactory factory = g_factories[kind];
  if (factory == nullptr) return nullptr;
  std::unique_ptr<TCustomWipe> wipe = factory(target, fromSurface, toSurface);
  if (wipe != nullptr) ApplyWipeDefaults(*wipe, kind);
  return wipe;
}

void ApplyWipeDefaults(TCustomWipe& wipe, std::int32_t kind) {
  const TWipeDefaults pair = GetWipeDefaults(kind);
  wipe.SetParam(0, pair.P0);
  wipe.SetParam(1, pair.P1);
}

TWipeDefaults GetWipeDefaults(std::int32_t kind) {
  return IsTableKind(kind) ? g_defaults[static_cast<std::size_t>(kind)] : TWipeDefaults{};
}

void SetWipeDefaults(std::int32_t kind, const TWipeDefaults& pair) {
  if (IsTableKind(kind)) g_defaults[static_cast<std::size_t>(kind)] = pair;
}

void SetZoominCentre(std::int32_t screenWidth, std::int32_t screenHeight) {
  SetWipeDefaults(30, {screenWidth / 2, screenHeight / 2});
}

TWipeFactory SetWipeFactory(std::int32_t kind, TWipeFactory factory) {
  if (kind < 1 || kind > kWipeKindCount) return nullptr;
  const TWipeFactory previous = g_factories[static_cast<std::size_t>(kind)];
  g_factories[static_cast<std::size_t>(kind)] = factory;
  return previous;
}

}  // namespace orvi
