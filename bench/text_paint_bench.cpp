// A message page's paint during its fade: 400 characters at alpha 128 painted from the work
// surfaces into a 1280 x 720 x 32 target each frame, plain (through the mask alone) and with a
// border and shadow (through the colour surface), beside memcpy of the page's area. The page is
// rendered once in the set-up, over the test rasteriser; the rasterisations it counts must not
// grow while the page fades, and a run whose count grows ends with an error.

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "graphics/dibx_memory.h"
#include "rate_reporter.h"
#include "support/fake_font_rasterizer.h"
#include "support/list_font_catalog.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/zuword.h"

namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 720;
// 400 characters of 24 pixels; an outlined one takes 24 + 2 x 2 + 2 = 30 a side, 40 to a row in
// ten rows. The page area, 1200 x 300, holds both kinds, so both compare with one memcpy.
constexpr std::int32_t kChars = 400, kPerRow = 40, kCell = 30;
constexpr std::int32_t kPageWidth = kPerRow * kCell;
constexpr std::int32_t kPageHeight = kChars / kPerRow * kCell;
constexpr std::int64_t kPageBytes = std::int64_t{kPageWidth} * kPageHeight * 4;

// The markup of 400 distinct kanji, optionally bordered and shadowed.
std::string PageMarkup(bool outlined) {
  std::string text = outlined ? "<FONT SIZE=24 BORDER=2 SHADOW=2>" : "<FONT SIZE=24>";
  int made = 0;
  for (int code = 0x889F; made < kChars; ++code) {
    const int trail = code & 0xFF;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) continue;
    text += static_cast<char>(code >> 8);
    text += static_cast<char>(trail);
    ++made;
  }
  return text;
}

// Argument: 0 plain characters, 1 with border 2 and shadow 2.
void BM_PageFadePaint(benchmark::State& state) {
  const bool outlined = state.range(0) != 0;
  orvi::test::TListFontCatalog catalog({{"ＭＳ ゴシック", true, true, orvi::SHIFTJIS_CHARSET}});
  orvi::test::TFakeFontRasterizer rasterizer;
  orvi::FontPixelMan = std::make_unique<orvi::TFontPixelManager>(catalog, rasterizer);
  {
    orvi::TZuWord doc;
    doc.WrapWidth = kPageWidth;
    doc.PageHeight = kPageHeight;
    doc.SetMarkup({PageMarkup(outlined)});
    std::vector<std::unique_ptr<orvi::TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    orvi::TDIBX target;
    target.SetSize(kWidth, kHeight, 32);
    target.Fill(target.ColorToPixel(0x403020));
    doc.Target = &target;
    doc.XOrigin = 40;
    doc.YOrigin = 240;
    doc.ClipRect = target.GetBoundsRect();
    pages[0]->Render(true);
    for (orvi::TWdGlyph* row : pages[0]->Children) {
      for (std::int32_t i = 0; i < row->GetChildCount(); ++i) row->GetChild(i)->SetAlpha(128);
    }
    const int rendered = rasterizer.Rasterisations;
    for (auto _ : state) {
      pages[0]->Paint();
      benchmark::DoNotOptimize(target.Lock(0, 0));
      target.Unlock();
    }
    if (pages.size() != 1) state.SkipWithError("the characters do not fit one page");
    state.counters["rasterisations"] = rendered;
    state.counters["during_fade"] = rasterizer.Rasterisations - rendered;
    if (rasterizer.Rasterisations != rendered) state.SkipWithError("the fade rasterised glyphs");
  }
  orvi::FontPixelMan.reset();
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_PageFadePaint)->ArgNames({"border"})->Arg(0)->Arg(1);

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kPageBytes, 1), to(kPageBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_Memcpy);

class TPaintReporter : public orvi::bench::TRateReporter {
 public:
  TPaintReporter() : TRateReporter("bytes_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    const std::optional<double> copy = Rate("BM_Memcpy");
    if (!copy) return;
    out << "\npaint time as a multiple of memcpy of the 1200 x 300 x 32 page\n";
    for (const std::string& name : Order()) {
      if (name.rfind("BM_PageFadePaint", 0) != 0) continue;
      const std::optional<double> rate = Rate(name);
      if (!rate) continue;
      out << std::left << std::setw(40) << name << std::right << std::fixed << std::setprecision(2)
          << std::setw(8) << *copy / *rate << "\n";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TPaintReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
