// Reads arbitrary bytes as runs of the mask-pattern transitions and as shapes on the canvas.
//
// A run: one of the fourteen mask kinds over three surfaces (sizes 0 to 100, at times a row or
// column thousands of pixels long, any depth), the parameters a script or film could give (small
// or anywhere in int32), Reverse, the duration, and a sequence of positions (growing, at times
// back or anywhere in int32), each stepped through Step or drawn directly with MakeMask. It stops
// on any sanitizer report, and on a result that breaks the kinds' contract: Step's result is
// Position >= Duration and the end leaves the target alone, a mask marked hard holds only 0 and
// 255, and the mask keeps the size Prepare gave it.
//
// A shape: an ellipse or pie with a rectangle and rays near a picture of up to 70 x 70 or
// anywhere in int32, whose pixels must equal the per-pixel rule
// (tests/graphics/canvas_reference.h).
//
// The bytes are choices of the shared test-side picker (tests/graphics/draw_fuzz_cases.h); once
// they run out every choice is 0. The seeds in corpus/wipe_mask/ are bytes from Python's random
// module (seed-N: random.seed(N), then 200 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas_reference.h"
#include "core/rands.h"
#include "draw_fuzz_cases.h"
#include "graphics/canvas.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_mask.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr std::int32_t kMaskKinds[] = {2, 3, 4, 5, 8, 9, 10, 11, 31, 34, 35, 36, 37, 38};
constexpr int kMaxSteps = 8;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "wipe_mask: %s\n", what);
  std::abort();
}

// The pixels of a small surface (none of a large one, which is not compared).
std::vector<std::uint32_t> Snapshot(const TDIBX& s) {
  std::vector<std::uint32_t> pixels;
  if (static_cast<std::int64_t>(s.GetWidth()) * s.GetHeight() > 4096) return pixels;
  for (std::int32_t y = 0; y < s.GetHeight(); ++y)
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) pixels.push_back(s.GetPixel(x, y));
  return pixels;
}

std::int32_t PickParam(TBytePick& pick) {
  if (pick.OneIn(4)) return static_cast<std::int32_t>(pick.Raw());
  return pick.Between(-4, 130);
}

std::int32_t PickSide(TBytePick& pick) {
  if (pick.OneIn(32)) return pick.Between(1000, 3000);
  if (pick.OneIn(16)) return 0;
  return pick.Between(1, 100);
}

void RunWipe(TBytePick& pick) {
  static constexpr std::int32_t kDepths[] = {32, 16, 15, 24, 8};
  const std::int32_t kind = pick.From(kMaskKinds);
  std::int32_t w = PickSide(pick), h = PickSide(pick);
  if (static_cast<std::int64_t>(w) * h > 10000) h = 1;  // a long row, not a large picture
  const std::int32_t depth = pick.From(kDepths);
  TDIBX target, from, to;
  TPixelSource pixels(pick);
  for (TDIBX* s : {&target, &from, &to}) {
    s->SetSize(w, h, depth);
    if (static_cast<std::int64_t>(w) * h <= 4096) FillPixels(*s, pixels);
  }
  MMXAvailable = !pick.OneIn(4);
  RandomSeed = pick.Raw();
  std::unique_ptr<TCustomWipe> wipe =
      CreateWipe(static_cast<std::uint8_t>(kind), &target, &from, &to);
  if (wipe == nullptr) Fail("a mask kind creates nothing");
  auto& mask = dynamic_cast<TWipeMask&>(*wipe);
  wipe->Duration = pick.OneIn(4) ? static_cast<std::int32_t>(pick.Raw()) : pick.Between(1, 2000);
  if (wipe->Duration < 1) wipe->Duration = 1;  // the driver's contract
  wipe->SetReverse(pick.OneIn(2));
  if (pick.OneIn(2)) wipe->SetParam(0, PickParam(pick));
  if (pick.OneIn(2)) wipe->SetParam(1, PickParam(pick));
  if (!pick.OneIn(16)) wipe->Prepare();
  const std::int32_t maskWidth = mask.Mask.GetWidth(), maskHeight = mask.Mask.GetHeight();
  std::int32_t position = 0;
  for (int i = 0; i < kMaxSteps && pick.Left(); ++i) {
    switch (pick.Below(4)) {
      case 0:
        position = static_cast<std::int32_t>(pick.Raw());
        break;
      case 1:
        position = Saturated(position, -pick.Between(0, 50));
        break;
      default:
        position = Saturated(position, pick.Between(0, wipe->Duration / 4 + 1));
        break;
    }
    wipe->Position = position;
    if (pick.OneIn(4)) {
      mask.MakeMask();
    } else {
      const std::vector<std::uint32_t> before = Snapshot(target);
      const bool ended = wipe->Step();
      if (ended != (position >= wipe->Duration)) Fail("Step's result is not Position >= Duration");
      if (ended && Snapshot(target) != before) Fail("the end drew");
    }
    if (mask.Mask.GetWidth() != maskWidth || mask.Mask.GetHeight() != maskHeight) {
      Fail("the mask changed its size");
    }
    if (mask.HardMask) {
      for (std::int32_t y = 0; y < maskHeight; ++y) {
        for (std::int32_t x = 0; x < maskWidth; ++x) {
          const std::uint32_t m = mask.Mask.GetPixel(x, y);
          if (m != 0 && m != 255) Fail("a hard mask holds a value between 0 and 255");
        }
      }
    }
  }
}

TRect PickShapeRect(TBytePick& pick, std::int32_t w, std::int32_t h) {
  if (pick.OneIn(8)) return PickRect(pick, w, h);
  const std::int32_t l = pick.Between(-40, w + 4), t = pick.Between(-40, h + 4);
  return TRect{l, t, Saturated(l, pick.Between(-2, 100)), Saturated(t, pick.Between(-2, 100))};
}

TPoint PickRay(TBytePick& pick, const TRect& box) {
  if (pick.OneIn(8)) {
    return TPoint{static_cast<std::int32_t>(pick.Raw()), static_cast<std::int32_t>(pick.Raw())};
  }
  const std::int64_t cx = (static_cast<std::int64_t>(box.Left) + box.Right) / 2;
  const std::int64_t cy = (static_cast<std::int64_t>(box.Top) + box.Bottom) / 2;
  return TPoint{Saturated(static_cast<std::int32_t>(std::clamp<std::int64_t>(cx, kMin32, kMax32)),
                          pick.Between(-60, 60)),
                Saturated(static_cast<std::int32_t>(std::clamp<std::int64_t>(cy, kMin32, kMax32)),
                          pick.Between(-60, 60))};
}

void RunShape(TBytePick& pick) {
  static constexpr std::int32_t kDepths[] = {8, 32, 16, 24};
  const std::int32_t w = pick.Between(1, 70), h = pick.Between(1, 70);
  const std::int32_t depth = pick.From(kDepths);
  TDIB ours, ref;
  ours.SetSize(w, h, depth);
  ref.SetSize(w, h, depth);
  const TRect box = PickShapeRect(pick, w, h);
  const bool pie = !pick.OneIn(4);
  const TPoint start = PickRay(pick, box), end = PickRay(pick, box);
  const std::int32_t colour = static_cast<std::int32_t>(pick.Raw() & 0xFFFFFF);
  TDIBCanvas canvas(ours);
  const std::uint32_t value = ref.RGB8ToPixel(colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16);
  if (pie) {
    canvas.Pie(box, start, end, colour);
    RefPie(ref, box, start, end, value);
  } else {
    canvas.Ellipse(box, colour);
    RefEllipse(ref, box, value);
  }
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (ours.GetPixel(x, y) != ref.GetPixel(x, y))
        Fail("a shape differs from the per-pixel rule");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  const bool savedMMX = MMXAvailable;
  const std::uint32_t savedSeed = RandomSeed;
  if (pick.OneIn(3)) {
    RunShape(pick);
  } else {
    RunWipe(pick);
  }
  MMXAvailable = savedMMX;
  RandomSeed = savedSeed;
  return 0;
}
