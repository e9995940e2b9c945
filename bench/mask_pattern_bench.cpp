// Times the drawing of the mask-pattern transitions' masks on full screens (one MakeMask that
// draws the mask of a new position whole every iteration: the block kinds fill every block up to
// it), beside memset of the mask's bytes; and the
// canvas's pie and ellipse as row fills beside the rule that tests every pixel of the bounding
// rectangle with an arctangent (the rule the row fills must equal), over a 1280 x 720 mask.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "canvas_reference.h"
#include "graphics/canvas.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"
#include "graphics/wipe_mask.h"

namespace {

using namespace orvi;

constexpr std::int32_t kDuration = 1000;

// kind, width, height
void Screens(benchmark::internal::Benchmark* b) {
  for (const int kind : {2, 3, 4, 5, 8, 9, 10, 11, 31, 34, 35, 36, 37, 38}) {
    b->Args({kind, 800, 600});
    b->Args({kind, 1280, 720});
  }
}

void Forget(TCustomWipe& wipe) {
  if (auto* w = dynamic_cast<TWipeMask*>(&wipe)) w->LastValue = -1;
  if (auto* w = dynamic_cast<TWipeClockhand*>(&wipe)) w->CurrentAngle = 100;
  if (auto* w = dynamic_cast<TWipeFan*>(&wipe)) w->CurrentAngle = 100;
  if (auto* w = dynamic_cast<TWipeWFan*>(&wipe)) w->CurrentAngle = 100;
  if (auto* w = dynamic_cast<TWipeCircle*>(&wipe)) w->LastRadius = -1;
  if (auto* w = dynamic_cast<TWipeBlockCoil*>(&wipe)) {
    w->LastBlock = -1;
    w->Mask.Fill(0);
  }
  if (auto* w = dynamic_cast<TWipeBlockRandom*>(&wipe)) {
    w->LastBlock = -1;
    w->Mask.Fill(0);
  }
}

void BM_MaskPatternMakeMask(benchmark::State& state) {
  const auto kind = static_cast<std::uint8_t>(state.range(0));
  const auto w = static_cast<std::int32_t>(state.range(1));
  const auto h = static_cast<std::int32_t>(state.range(2));
  TDIBX target, from, to;
  for (TDIBX* s : {&target, &from, &to}) s->SetSize(w, h, 32);
  std::unique_ptr<TCustomWipe> wipe = CreateWipe(kind, &target, &from, &to);
  auto& mask = dynamic_cast<TWipeMask&>(*wipe);
  wipe->Duration = kDuration;
  wipe->Prepare();
  std::int32_t position = 0;
  for (auto _ : state) {
    // Positions 1..999 in turn.
    position = position % (kDuration - 1) + 1;
    wipe->Position = position;
    // Forget the last drawing, so that every iteration draws the mask of its position whole.
    Forget(*wipe);
    benchmark::DoNotOptimize(mask.MakeMask());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{w} * mask.Mask.GetHeight());
}

void BM_MemsetMask(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(1) * state.range(2));
  std::vector<std::uint8_t> m(bytes);
  int v = 0;
  for (auto _ : state) {
    std::memset(m.data(), ++v & 0xFF, bytes);
    benchmark::DoNotOptimize(m.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The clock hand's disc over a 1280 x 720 mask: the square of the half diagonal about the centre,
// with a sweep of a third of a turn (second argument 1: the whole ellipse instead).
struct TShape {
  TDIB mask;
  TRect box{-94, -374, 1374, 1094};
  TPoint start{640 + 734, 360}, end{640 - 367, 360 - 636};
  TShape() { mask.SetSize(1280, 720, 8); }
};

void BM_CanvasShape(benchmark::State& state) {
  TShape s;
  TDIBCanvas canvas(s.mask);
  for (auto _ : state) {
    if (state.range(0) == 1) {
      canvas.Ellipse(s.box, 0xFFFFFF);
    } else {
      canvas.Pie(s.box, s.start, s.end, 0xFFFFFF);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 720);
}

void BM_CanvasShapePerPixel(benchmark::State& state) {
  TShape s;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      test::RefEllipse(s.mask, s.box, 255);
    } else {
      test::RefPie(s.mask, s.box, s.start, s.end, 255);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 720);
}

BENCHMARK(BM_MaskPatternMakeMask)->Apply(Screens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetMask)->Args({0, 800, 600})->Args({0, 1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasShape)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasShapePerPixel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
