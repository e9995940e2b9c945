// The screen manager's present of a 1280 x 720 x 32 back buffer: the whole frame dirty, and one
// centred rectangle of a tenth of it, into a memory picture (the copy alone) and into an SDL
// window under the dummy video driver and the software renderer (the copy, the composition and
// the present). Each run counts the bytes it copies, so the table reads as "present time in
// memcpys of the same bytes".

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dshows/screenman.h"
#include "platform/fake_display.h"
#include "platform/sdl_shell.h"
#include "rate_reporter.h"
#include "scene/basepanel.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"

namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 720;
constexpr std::int64_t kScreenBytes = std::int64_t{kWidth} * kHeight * 4;
// 405 x 228 is 10.0 % of 1280 x 720.
constexpr orvi::TRect kTenth{437, 246, 437 + 405, 246 + 228};

std::int64_t Bytes(const orvi::TRect& r) {
  return std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top) * 4;
}

// Arguments: 0 the memory picture, 1 the SDL window; the percentage of the frame dirty.
void BM_Present(benchmark::State& state) {
  std::unique_ptr<orvi::platform::TAppShell> shell;
  orvi::platform::TFakeDisplay memory;
  orvi::platform::TDisplay* display = &memory;
  if (state.range(0) == 1) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    shell = orvi::platform::CreateSdlShell(error);
    if (shell == nullptr || !shell->CreateMainWindow("bench", kWidth, kHeight, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    display = &shell->ScreenDevice();
  }
  orvi::TBasePanel panel;
  panel.SetBounds(0, 0, kWidth, kHeight);
  orvi::test::TTestScene scene(kWidth, kHeight);
  orvi::Bases = &scene;
  {
    orvi::TScreenManager screen(*display, &panel, kWidth, kHeight, 0, 0);
    if (screen.BackBuffer->GetBitCount() != 32) state.SkipWithError("not a 32-bit back buffer");
    screen.BackBuffer->Fill(0x336699);
    const orvi::TRect area = state.range(1) == 100 ? orvi::Rect(0, 0, kWidth, kHeight) : kTenth;
    orvi::TClipList& dirty = scene.GetActiveLayer()->GetDirtyList();
    for (auto _ : state) {
      dirty.AddRect(area);
      screen.Present();
    }
    state.SetBytesProcessed(state.iterations() * Bytes(area));
  }
  orvi::Bases = nullptr;
}
BENCHMARK(BM_Present)
    ->ArgNames({"sdl", "dirty"})
    ->Args({0, 100})
    ->Args({0, 10})
    ->Args({1, 100})
    ->Args({1, 10});

// memcpy of the same bytes: the whole frame, or the tenth's rows one by one.
void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kScreenBytes, 1), to(kScreenBytes);
  const bool whole = state.range(0) == 100;
  for (auto _ : state) {
    if (whole) {
      std::memcpy(to.data(), from.data(), from.size());
    } else {
      const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
      const std::size_t width = static_cast<std::size_t>(kTenth.Right - kTenth.Left) * 4;
      for (std::int32_t y = kTenth.Top; y < kTenth.Bottom; ++y) {
        std::memcpy(to.data() + y * row + kTenth.Left * 4, from.data() + y * row + kTenth.Left * 4,
                    width);
      }
    }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (whole ? kScreenBytes : Bytes(kTenth)));
}
BENCHMARK(BM_Memcpy)->ArgName("dirty")->Arg(100)->Arg(10);

class TPresentReporter : public orvi::bench::TRateReporter {
 public:
  TPresentReporter() : TRateReporter("bytes_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    out << "\npresent time as a multiple of memcpy of the same bytes (1280 x 720 x 32)\n";
    for (const std::string& name : Order()) {
      if (name.rfind("BM_Present", 0) != 0) continue;
      const bool whole = name.find("dirty:100") != std::string::npos;
      const std::optional<double> copy = Rate(whole ? "BM_Memcpy/dirty:100" : "BM_Memcpy/dirty:10");
      if (!copy) continue;
      out << std::left << std::setw(40) << name << std::right << std::fixed << std::setprecision(2)
          << std::setw(8) << *copy / *Rate(name) << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TPresentReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
