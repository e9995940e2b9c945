// Reads arbitrary bytes as the spotlight, ripple and crack transitions, made through the kind
// table, and runs a sequence of their steps. The target and both images are guarded surfaces: a
// step that writes a guard byte of the target, or changes an image, stops the run; the sanitizers
// watch every other read and write. Each step must also give the frame's contract (the update
// rectangle is the target's bounds, the result is Position >= Duration), and the spotlight and
// the ripple must draw the same pixels through GetPixel and SetPixel as through their direct
// paths wherever both read the same grey table (the ripple at 15, 16 and 32 bits, the spotlight
// at 32).
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h): the
// kind, the generator's seed, the target's depth and size (up to 48 x 48), the images (mostly of
// the target's size and depth, at times not), their pixels, P0 and P1 anywhere in int32, Reverse,
// DiffOnly, Duration (ordinary, 1, 0, negative or up to 2^31 - 1) and per step its Position, in
// or out of range. Once the bytes run out every choice is 0.
//
// The seeds in corpus/wipe_pixels/ are bytes from Python's random module (seed-N: random.seed(N),
// then 200 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/rands.h"
#include "draw_fuzz_cases.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxSteps = 8;
constexpr std::int32_t kMaxSize = 48;
constexpr std::uint8_t kKinds[] = {18, 24, 29};

std::int32_t PickParam(TPick& pick, std::int32_t size) {
  static constexpr std::int32_t kEdges[] = {0, 1, 15, 16, 17, -1, kMax32, kMin32, kMax32 - 1};
  switch (pick.Below(4)) {
    case 0:
      return PickCoordinate(pick, size);
    case 1:
      return pick.From(kEdges);
    case 2:
      return static_cast<std::int32_t>(pick.Raw());
    default:
      return pick.Between(-2, 300);
  }
}

[[noreturn]] void Fail(int step, const char* what, int kind, const TCustomWipe& w) {
  std::fprintf(stderr, "kind %d step %d: %s: position %d of %d, P0 %d, P1 %d, reverse %d\n", kind,
               step, what, w.Position, w.Duration, w.Params[0], w.Params[1], w.Reverse);
  std::abort();
}

// The per-pixel twin of a spotlight or ripple, where its pixels must equal the direct path's.
TPixelAccess* AccessOf(TCustomWipe& w, std::int32_t bitCount) {
  if (auto* ripple = dynamic_cast<TWipeRipple*>(&w)) {
    return bitCount == 15 || bitCount == 16 || bitCount == 32 ? &ripple->Access : nullptr;
  }
  if (auto* spot = dynamic_cast<TWipeSpot*>(&w)) return bitCount == 32 ? &spot->Access : nullptr;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  const std::uint8_t kind = pick.From(kKinds);
  RandomSeed = pick.Raw();
  TPixelSource pixels(pick);
  TGuardedDIBX target, twin, from, to;
  target.SetSize(PickSize(pick, kMaxSize), PickSize(pick, kMaxSize), pick.From(kDrawDepths));
  FillPixels(target, pixels);
  twin.SetSize(target.GetWidth(), target.GetHeight(), target.GetBitCount());
  PickWipeImage(pick, from, target, pixels, kMaxSize);
  PickWipeImage(pick, to, target, pixels, kMaxSize);
  const bool same = pick.OneIn(8);  // one surface as both images
  TGuardedDIBX& shown = same ? from : to;
  const auto wipe = CreateWipe(kind, &target, &from, &shown);
  const auto other = CreateWipe(kind, &twin, &from, &shown);
  if (wipe == nullptr || other == nullptr) std::abort();
  TPixelAccess* access = AccessOf(*other, target.GetBitCount());
  if (access != nullptr) *access = paPerPixel;
  wipe->Duration = PickWipeDuration(pick);
  const bool reverse = pick.OneIn(2);
  const std::int32_t p0 = PickParam(pick, target.GetWidth());
  const std::int32_t p1 = PickParam(pick, target.GetHeight());
  const bool diffOnly = pick.OneIn(2);
  for (TCustomWipe* w : {wipe.get(), other.get()}) {
    w->Duration = wipe->Duration;
    w->SetReverse(reverse);
    w->SetParam(0, p0);
    w->SetParam(1, p1);
    w->DiffOnly = diffOnly;
  }
  wipe->Prepare();
  if (access != nullptr) other->Prepare();
  const std::string fromBytes = from.Storage(), toBytes = shown.Storage();
  const std::int32_t w = target.GetWidth(), h = target.GetHeight();
  for (int i = 0; i < kMaxSteps && pick.Left(); ++i) {
    // The twin starts the frame from the same pixels, for the kinds that keep some of them.
    if (access != nullptr) {
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) twin.SetPixel(x, y, target.GetPixel(x, y));
      }
    }
    wipe->Position = PickWipePosition(pick, wipe->Duration);
    const bool ended = wipe->Step();
    if (ended != (wipe->Position >= wipe->Duration)) Fail(i, "the wrong result", kind, *wipe);
    if (wipe->Params[2] != 0 || wipe->Params[3] != 0 || wipe->Params[4] != w ||
        wipe->Params[5] != h) {
      Fail(i, "the update rectangle is not the bounds", kind, *wipe);
    }
    if (target.FirstBrokenGuard() >= 0) Fail(i, "a guard byte of the target changed", kind, *wipe);
    if (from.Storage() != fromBytes || shown.Storage() != toBytes) {
      Fail(i, "an image changed", kind, *wipe);
    }
    if (access == nullptr) continue;
    other->Position = wipe->Position;
    other->Step();
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (twin.GetPixel(x, y) != target.GetPixel(x, y)) {
          Fail(i, "the per-pixel path drew another pixel", kind, *wipe);
        }
      }
    }
  }
  return 0;
}
