#pragma once

// Making a transition from its kind number (1..38), and the table of the kinds' default
// parameters.

#include <cstdint>
#include <memory>

#include "graphics/wipe.h"

namespace orvi {

// The two default parameters (P0, P1) of a kind.
struct TWipeDefaults {
  std::int32_t P0 = 0;
  std::int32_t P1 = 0;
  bool operator==(const TWipeDefaults&) const = default;
};

// The kinds are numbered 1 to this; 0 means no transition.
constexpr std::int32_t kWipeKindCount = 38;

// A kind's constructor, as the kind table holds it.
using TWipeFactory = std::unique_ptr<TCustomWipe> (*)(TCustomDIBX* target, TCustomDIBX* fromSurface,
                                                      TCustomDIBX* toSurface);

template <typename TKind>
std::unique_ptr<TCustomWipe> MakeWipe(TCustomDIBX* target, TCustomDIBX* fromSurface,
                                      TCustomDIBX* toSurface) {
  return std::make_unique<TKind>(target, fromSurface, toSurface);
}

// The transition of a kind over the three surfaces (borrowed), with the kind's default pair
// applied through its own SetParam (ApplyWipeDefaults). Null for a kind outside 1..38 and for a
// kind whose class cannot draw yet; the driver then flips without a transition.
std::unique_ptr<TCustomWipe> CreateWipe(std::uint8_t kind, TCustomDIBX* target,
                                        TCustomDIBX* fromSurface, TCustomDIBX* toSurface);

// SetParam (0, P0) and then SetParam (1, P1) with the kind's default pair, so that the class's
// clamps apply to the defaults too.
void ApplyWipeDefaults(TCustomWipe& wipe, std::int32_t kind);

// The writable defaults table, one pair per kind 0..38 (pair 0 is never used). Reading a kind
// outside that range gives (0, 0); writing one changes nothing.
TWipeDefaults GetWipeDefaults(std::int32_t kind);
void SetWipeDefaults(std::int32_t kind, const TWipeDefaults& pair);
// Project start-up: the zoom point of kind 30 becomes the centre of the project's screen,
// (width div 2, height div 2).
void SetZoominCentre(std::int32_t screenWidth, std::int32_t screenHeight);

// Replaces the constructor CreateWipe uses for a kind (null: the kind creates nothing) and
// returns the previous one; for tests and benchmarks. A kind outside 1..38 changes nothing and
// gives null.
TWipeFactory SetWipeFactory(std::int32_t kind, TWipeFactory factory);

}  // namespace orvi
