// The scene's paint of a full screen of boxes into a 1280 x 720 x 32 back buffer, with a tenth of
// the screen and with all of it to repaint, beside memcpy of the back buffer. Every run counts the
// back buffer's bytes as processed, so the table reads as "paint time in memcpys of the screen".

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "rate_reporter.h"
#include "scene/qitems/orvibase.h"
#include "support/scene_fixture.h"

namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 720;
constexpr std::int64_t kScreenBytes = std::int64_t{kWidth} * kHeight * 4;

// 200 boxes of 32..200 x 24..150 pixels spread over the screen, opaque or at alpha 128, all on
// the active layer.
void AddBoxes(orvi::test::TTestScene& scene, bool alpha) {
  std::mt19937 random(alpha ? 11 : 7);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int i = 0; i < 200; ++i) {
    auto* box = scene.Add<orvi::test::TTestBox>("box" + std::to_string(i));
    box->SetBounds(pick(-16, kWidth - 16), pick(-12, kHeight - 12), pick(32, 200), pick(24, 150));
    box->SetColor(static_cast<std::int32_t>(random() & 0xFFFFFF));
    if (alpha) box->SetAlpha(128);
  }
}

// Arguments: 0 opaque boxes, 1 boxes at alpha 128; the percentage of the screen to repaint (one
// centred rectangle of that share of the area).
void BM_ScenePaint(benchmark::State& state) {
  orvi::test::TTestScene scene(kWidth, kHeight);
  AddBoxes(scene, state.range(0) != 0);
  orvi::TOrviBase& layer = *scene.GetActiveLayer();
  layer.SetColor(0x203040);
  const bool whole = state.range(1) == 100;
  // 405 x 228 is 10.0 % of 1280 x 720.
  const orvi::TRect area =
      whole ? orvi::Rect(0, 0, kWidth, kHeight) : orvi::Rect(437, 246, 437 + 405, 246 + 228);
  for (auto _ : state) {
    layer.GetDirtyList().Clear();
    layer.AddDirtyRect(area);
    scene.Draw();
    benchmark::DoNotOptimize(scene.GetSurface());
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_ScenePaint)
    ->ArgNames({"alpha", "dirty"})
    ->Args({0, 10})
    ->Args({0, 100})
    ->Args({1, 10})
    ->Args({1, 100});

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kScreenBytes, 1), to(kScreenBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_Memcpy);

class TPaintReporter : public orvi::bench::TRateReporter {
 public:
  TPaintReporter() : TRateReporter("bytes_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    const std::optional<double> copy = Rate("BM_Memcpy");
    if (!copy) return;
    out << "\npaint time as a multiple of memcpy of the 1280 x 720 x 32 back buffer\n";
    for (const std::string& name : Order()) {
      if (name.rfind("BM_ScenePaint", 0) != 0) continue;
      out << std::left << std::setw(40) << name << std::right << std::fixed << std::setprecision(2)
          << std::setw(8) << *copy / *Rate(name) << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TPaintReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
