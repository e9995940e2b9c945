// Times the per-frame drawing routines on full screens, beside memcpy/memset of the same bytes and
// pixman's nearest operations, so every figure reads as a ratio: bytes per second against the
// plain copy, and against a well-tuned compositor.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "screen_bench.h"

namespace {

using orvi::bench::Finish;

using orvi::TDIBX;
using orvi::TRect;

constexpr int kGlyphs = 500;
constexpr int kGlyphSize = 24;

// Screen sizes and depths each routine is timed at: width, height, bit count.
void Screens(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    b->Args({800, 600, bits});
    b->Args({1280, 720, bits});
  }
}

struct Screen {
  int w, h, bits;
  TDIBX dst, src, mask;
  TRect all;

  explicit Screen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))),
        all{0, 0, w, h} {
    dst.SetSize(w, h, bits);
    src.SetSize(w, h, bits);
    mask.SetSize(w, h, 8);
    // Stripes, so keyed draws skip some pixels and blends see varied values.
    for (int y = 0; y < h; y += 4) {
      src.FillRect(TRect{0, y, w, y + 2}, bits == 32 ? 0x00336699u : 0x3333u);
      src.FillRect(TRect{0, y + 2, w, y + 4}, 0);
    }
    dst.FillRect(all, bits == 32 ? 0x00808080u : 0x7BEFu);
    mask.Fill(128);
    src.TransColor = 0;
  }
  std::int64_t Bytes() const { return std::int64_t{w} * h * (bits / 8); }
};

void BM_Memcpy(benchmark::State& state) {
  orvi::bench::MemcpyScreen<Screen>(state);
}

void BM_Memset(benchmark::State& state) {
  Screen s(state);
  std::vector<std::uint8_t> a(s.Bytes());
  for (auto _ : state) {
    std::memset(a.data(), 0x5A, a.size());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

void BM_Draw(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.Draw(0, 0, s.src, s.all, false, false, false);
  Finish(state, s.Bytes());
}

void BM_DrawKeyed(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.Draw(0, 0, s.src, s.all, true, false, false);
  Finish(state, s.Bytes());
}

void BM_DrawAlpha128(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawAlpha(0, 0, s.src, s.all, false, false, false, 128);
  Finish(state, s.Bytes());
}

void BM_DrawMasked(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawMasked(0, 0, s.src, s.all, false, false, s.mask);
  Finish(state, s.Bytes());
}

void BM_DrawAdd128(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.DrawAdd(0, 0, s.src, s.all, false, false, false, 128);
  Finish(state, s.Bytes());
}

void BM_FillRect(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.FillRect(s.all, 0x1234);
  Finish(state, s.Bytes());
}

void BM_FillRectAlpha128(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) s.dst.FillRectAlpha(s.all, 0x1234, 128);
  Finish(state, s.Bytes());
}

// A page of message text: 500 glyph masks of 24x24 spread over the screen.
void BM_DrawColorMaskedGlyphs(benchmark::State& state) {
  Screen s(state);
  TDIBX glyph;
  glyph.SetSize(kGlyphSize, kGlyphSize, 8);
  glyph.Fill(200);
  const TRect box{0, 0, kGlyphSize, kGlyphSize};
  for (auto _ : state) {
    for (int i = 0; i < kGlyphs; ++i) {
      const int x = (i * 37) % (s.w - kGlyphSize);
      const int y = (i * 53) % (s.h - kGlyphSize);
      s.dst.DrawColorMasked(x, y, glyph, box, false, false, 0xFFFF, 255);
    }
  }
  Finish(state, std::int64_t{kGlyphs} * kGlyphSize * kGlyphSize * (s.bits / 8));
}

// pixman over buffers of the same size and depth.
struct PixmanScreen {
  int w, h;
  std::vector<std::uint32_t> dstBits, srcBits;
  std::vector<std::uint8_t> maskBits;
  pixman_image_t* dst = nullptr;
  pixman_image_t* src = nullptr;
  pixman_image_t* solid = nullptr;
  pixman_image_t* a8 = nullptr;

  explicit PixmanScreen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))), h(static_cast<int>(state.range(1))) {
    const bool wide = state.range(2) == 32;
    const pixman_format_code_t format = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
    const int stride = wide ? w * 4 : ((w * 2 + 3) & ~3);
    dstBits.assign(static_cast<std::size_t>(stride / 4) * h, 0x80808080u);
    srcBits.assign(static_cast<std::size_t>(stride / 4) * h, 0x80336699u);
    const int maskStride = (w + 3) & ~3;
    maskBits.assign(static_cast<std::size_t>(maskStride) * h, 128);
    dst = pixman_image_create_bits(format, w, h, dstBits.data(), stride);
    src = pixman_image_create_bits(format, w, h, srcBits.data(), stride);
    a8 = pixman_image_create_bits(PIXMAN_a8, w, h,
                                  reinterpret_cast<std::uint32_t*>(maskBits.data()), maskStride);
    const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
    solid = pixman_image_create_solid_fill(&half);
  }
  ~PixmanScreen() {
    for (auto* image : {dst, src, solid, a8}) pixman_image_unref(image);
  }
  std::int64_t Bytes(const benchmark::State& state) const {
    return std::int64_t{w} * h * (state.range(2) / 8);
  }
  void Composite(pixman_op_t op, pixman_image_t* mask) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
  }
};

void BM_PixmanSrc(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_SRC, nullptr);
  Finish(state, p.Bytes(state));
}

void BM_PixmanOverSolidMask(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_OVER, p.solid);
  Finish(state, p.Bytes(state));
}

void BM_PixmanOverA8Mask(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_OVER, p.a8);
  Finish(state, p.Bytes(state));
}

void BM_PixmanAdd(benchmark::State& state) {
  PixmanScreen p(state);
  for (auto _ : state) p.Composite(PIXMAN_OP_ADD, nullptr);
  Finish(state, p.Bytes(state));
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(Screens);
BENCHMARK(BM_Memset)->Apply(Screens);
BENCHMARK(BM_Draw)->Apply(Screens);
BENCHMARK(BM_DrawKeyed)->Apply(Screens);
BENCHMARK(BM_DrawAlpha128)->Apply(Screens);
BENCHMARK(BM_DrawMasked)->Apply(Screens);
BENCHMARK(BM_DrawAdd128)->Apply(Screens);
BENCHMARK(BM_FillRect)->Apply(Screens);
BENCHMARK(BM_FillRectAlpha128)->Apply(Screens);
BENCHMARK(BM_DrawColorMaskedGlyphs)->Apply(Screens);
BENCHMARK(BM_PixmanSrc)->Apply(Screens);
BENCHMARK(BM_PixmanOverSolidMask)->Apply(Screens);
BENCHMARK(BM_PixmanOverA8Mask)->Apply(Screens);
BENCHMARK(BM_PixmanAdd)->Apply(Screens);

namespace {

// The console table, then every routine's time as a multiple of memcpy's and of its nearest
// peer's over the same bytes (bytes per second of the peer over the routine's): below 1 is faster.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the runs.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) m_rates[run.run_name.str()] = rate->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // Each routine and the peer it reads against.
    static const std::pair<const char*, const char*> kPeers[] = {
        {"BM_Draw", "BM_PixmanSrc"},
        {"BM_DrawKeyed", "BM_PixmanSrc"},
        {"BM_DrawAlpha128", "BM_PixmanOverSolidMask"},
        {"BM_DrawMasked", "BM_PixmanOverA8Mask"},
        {"BM_DrawAdd128", "BM_PixmanAdd"},
        {"BM_FillRect", "BM_Memset"},
        {"BM_FillRectAlpha128", "BM_PixmanOverSolidMask"},
        {"BM_DrawColorMaskedGlyphs", "BM_PixmanOverA8Mask"},
    };
    std::ostream& out = GetOutputStream();
    out << "\ntime as a multiple of memcpy's and of the peer's, same bytes\n";
    for (const auto& [name, rate] : m_rates) {
      const std::string::size_type slash = name.find('/');
      if (slash == std::string::npos) continue;
      const std::string routine = name.substr(0, slash), screen = name.substr(slash);
      for (const auto& [mine, peer] : kPeers) {
        if (routine != mine) continue;
        const auto memcpyRate = m_rates.find("BM_Memcpy" + screen);
        const auto peerRate = m_rates.find(peer + screen);
        out << std::left << std::setw(40) << name << std::right << std::fixed
            << std::setprecision(2);
        if (memcpyRate != m_rates.end())
          out << std::setw(8) << memcpyRate->second / rate << " memcpy";
        if (peerRate != m_rates.end()) {
          out << std::setw(8) << peerRate->second / rate << " " << std::string(peer).substr(3);
        }
        out << "\n";
      }
    }
  }

 private:
  std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
