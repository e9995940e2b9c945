// Reads arbitrary bytes as the transitions that move, stretch and zoom whole images, made through
// the kind table, and runs a sequence of their steps. The target and both images are guarded
// surfaces: a step that writes a guard byte of the target, or changes an image, stops the run;
// the sanitizers watch every other read and write. Each step must also give the frame's contract:
// the update rectangle is the target's bounds, and the result is Position >= Duration.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h): the
// kind, the target's depth and size (up to 32 x 32), the images (mostly of the target's size and
// depth, at times not), their pixels, P0 and P1 anywhere in int32, Reverse, DiffOnly, Duration
// (ordinary, 1, 0, negative or up to 2^31 - 1) and per step its Position, in or out of range, and
// MMXAvailable. Once the bytes run out every choice is 0.
//
// The seeds in corpus/wipe_slide/ are bytes from Python's random module (seed-N: random.seed(N),
// then 200 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw_fuzz_cases.h"
#include "graphics/wipe_factory.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxSteps = 8;
constexpr std::int32_t kMaxSize = 32;
constexpr std::uint8_t kKinds[] = {6, 7, 15, 16, 17, 22, 23, 27, 28, 30, 32, 33};

std::int32_t PickParam(TPick& pick, std::int32_t size) {
  return pick.OneIn(2) ? PickCoordinate(pick, size) : pick.Between(-2, 300);
}

[[noreturn]] void Fail(int step, const char* what, int kind, const TCustomWipe& w) {
  std::fprintf(stderr, "kind %d step %d: %s: position %d of %d, P0 %d, P1 %d, reverse %d\n", kind,
               step, what, w.Position, w.Duration, w.Params[0], w.Params[1], w.Reverse);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  const std::uint8_t kind = pick.From(kKinds);
  TPixelSource pixels(pick);
  TGuardedDIBX target, from, to;
  target.SetSize(PickSize(pick, kMaxSize), PickSize(pick, kMaxSize), pick.From(kDrawDepths));
  FillPixels(target, pixels);
  PickWipeImage(pick, from, target, pixels, kMaxSize);
  PickWipeImage(pick, to, target, pixels, kMaxSize);
  const bool same = pick.OneIn(8);  // one surface as both images
  TGuardedDIBX& shown = same ? from : to;
  const auto wipe = CreateWipe(kind, &target, &from, &shown);
  if (wipe == nullptr) std::abort();
  wipe->Duration = PickWipeDuration(pick);
  wipe->SetReverse(pick.OneIn(2));
  wipe->SetParam(0, PickParam(pick, target.GetWidth()));
  wipe->SetParam(1, PickParam(pick, target.GetHeight()));
  wipe->DiffOnly = pick.OneIn(2);
  wipe->Prepare();
  const std::string fromBytes = from.Storage(), toBytes = shown.Storage();
  for (int i = 0; i < kMaxSteps && pick.Left(); ++i) {
    TMMXScope mmx(!pick.OneIn(3));
    wipe->Position = PickWipePosition(pick, wipe->Duration);
    const bool ended = wipe->Step();
    if (ended != (wipe->Position >= wipe->Duration)) Fail(i, "the wrong result", kind, *wipe);
    if (wipe->Params[2] != 0 || wipe->Params[3] != 0 || wipe->Params[4] != target.GetWidth() ||
        wipe->Params[5] != target.GetHeight()) {
      Fail(i, "the update rectangle is not the bounds", kind, *wipe);
    }
    if (target.FirstBrokenGuard() >= 0) Fail(i, "a guard byte of the target changed", kind, *wipe);
    if (from.Storage() != fromBytes || shown.Storage() != toBytes) {
      Fail(i, "an image changed", kind, *wipe);
    }
  }
  return 0;
}
