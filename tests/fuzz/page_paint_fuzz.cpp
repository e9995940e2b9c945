// Lays message markup out from arbitrary bytes and renders and paints every page over the test
// rasteriser, so that the sizes, rubies, borders, shadows and pictures a game's text may ask for
// reach the work surfaces and the paint's clipping. The first seven bytes pick the display depth,
// paging, wrap width, page height, the document's alpha and the scroll; the rest is the markup
// (lines split at LF). Nothing may raise but the A tag's error.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/fontnames.h"
#include "graphics/dibx_memory.h"
#include "platform/fonts.h"
#include "scene/scene_display.h"
#include "support/fake_font_rasterizer.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/paint.h"
#include "text/zuwords/zuword.h"

namespace {

class TFuzzCatalog : public orvi::platform::TFontCatalog {
 public:
  std::vector<orvi::platform::TFontFace> Faces() const override {
    return {{"ＭＳ ゴシック", true, true, orvi::SHIFTJIS_CHARSET}};
  }
  bool JapaneseSystem() const override { return true; }
};

class TFuzzDisplay : public orvi::TSceneDisplay {
 public:
  orvi::TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return Depth; }
  std::int32_t Depth = 32;
};

// Pages whose work surfaces pass this are laid out but not rendered: a fill of 16 Mi pixels
// would take most of a second an input, and the sizes themselves are checked by the tests.
constexpr std::int64_t kRenderedPixels = std::int64_t{1} << 16;

constexpr std::int32_t kDocumentAlphas[8] = {255, 0, 128, 254, 256, 384, 511, 9000000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  static TFuzzCatalog catalog;
  static orvi::test::TFakeFontRasterizer rasterizer;
  static TFuzzDisplay display;
  orvi::SceneDisplay = &display;
  display.Depth = (data[0] & 3) == 0 ? 16 : (data[0] & 3) == 1 ? 15 : 32;
  orvi::FontPixelMan = std::make_unique<orvi::TFontPixelManager>(catalog, rasterizer);

  const std::string_view text(reinterpret_cast<const char*>(data + 7), size - 7);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    lines.emplace_back(text.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  {
    orvi::TZuWord doc;
    doc.Paging = data[0] >> 7;
    doc.WrapWidth = data[1] | (data[2] & 1) << 8;
    doc.PageHeight = data[3] | (data[4] & 1) << 8;
    // The size of characters without their own, from the input too.
    doc.DefaultSize = 8 + (data[4] >> 1 & 15);
    doc.Alpha = kDocumentAlphas[data[5] & 7];
    doc.DefaultBorderWidth = (data[5] >> 3) & 3;
    doc.DefaultShadowOffset = (data[5] >> 5) & 3;
    doc.XOrigin = (data[6] & 15) - 4;
    doc.YOrigin = (data[6] >> 4) - 4;
    try {
      doc.SetMarkup(lines);
    } catch (const orvi::EOrviError& e) {
      if (std::string(e.what()) != "<A>タグにHREF値がありません") std::abort();
    }
    std::vector<std::unique_ptr<orvi::TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    orvi::TDIBX target;
    target.SetSize(96, 64, display.Depth);
    doc.Target = &target;
    doc.ClipRect = orvi::Rect(0, 0, 96, 64);
    std::int32_t step = 0;
    for (const auto& page : pages) {
      const orvi::TWorkSurfaceSize surface =
          orvi::WorkSurfaceSize(doc.WrapWidth, page->Height, doc.PageHeight);
      if (std::int64_t{surface.Width} * surface.Height > kRenderedPixels) continue;
      page->ScrollOffset = (data[6] & 1) != 0 ? page->Height / 2 : 0;
      page->Render(true);
      for (orvi::TWdGlyph* row : page->Children) {
        for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
          orvi::TWdGlyph* g = row->GetChild(i);
          g->SetAlpha(++step % 3 == 0 ? 255 : step % 3 == 1 ? 0 : 128);
          if (step % 5 == 0 && !g->GetLink().empty()) {
            g->SetHover(1);
            g->Erase();
            g->Render(false);
          }
        }
      }
      page->Paint();
    }
  }
  orvi::FontPixelMan.reset();
  return 0;
}
