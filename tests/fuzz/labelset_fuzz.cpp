// Reads a label list's settings record from arbitrary bytes, as a control's save record gives
// it; the first two bytes pick the record version (100 to 150), the third the target's depth.
// What loads is saved, read back at the newest version and saved again: the two saves must be
// the same bytes. Then one line is measured and drawn in those settings over the test
// rasteriser, so that sizes, borders and shadows from the record reach the line surfaces.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/fontnames.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "platform/fonts.h"
#include "support/fake_font_rasterizer.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/labels.h"

namespace {

class TFuzzCatalog : public orvi::platform::TFontCatalog {
 public:
  std::vector<orvi::platform::TFontFace> Faces() const override {
    return {{"ＭＳ ゴシック", true, true, orvi::SHIFTJIS_CHARSET},
            {"ＭＳ Ｐゴシック", true, false, orvi::SHIFTJIS_CHARSET}};
  }
  bool JapaneseSystem() const override { return true; }
};

// Lines larger than this are measured but drawn only when they are beyond the surface bounds
// (which draws nothing): a line of 16 Mi pixels would take seconds an input, all in one fill.
constexpr std::int64_t kDrawnPixels = std::int64_t{1} << 12;

std::vector<std::uint8_t> SaveOf(const orvi::TZuLabelList& list) {
  orvi::TMemoryStream saved;
  list.SaveToStream(saved);
  return {saved.Memory(), saved.Memory() + saved.GetSize()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::int32_t version = 100 + (data[0] | data[1] << 8) % 51;
  const std::int32_t bits = (data[2] & 1) != 0 ? 16 : 32;
  orvi::TMemoryStream in;
  in.Write(data + 3, static_cast<std::int64_t>(size - 3));
  in.SetPosition(0);

  orvi::TZuLabelList list;
  try {
    list.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  if (version < 109 && list.AntiAliasLevel != 0 && list.AntiAliasLevel != 3) __builtin_trap();
  const std::vector<std::uint8_t> saved = SaveOf(list);
  orvi::TZuLabelList back;
  orvi::TMemoryStream again;
  again.Write(saved.data(), static_cast<std::int64_t>(saved.size()));
  again.SetPosition(0);
  back.LoadFromStream(again, 144);
  if (SaveOf(back) != saved) __builtin_trap();

  // A renderer for this input alone, gone again whichever way the input ends.
  TFuzzCatalog catalog;
  orvi::test::TFakeFontRasterizer rasterizer;
  orvi::FontPixelMan = std::make_unique<orvi::TFontPixelManager>(catalog, rasterizer);
  struct TRendererScope {
    ~TRendererScope() { orvi::FontPixelMan.reset(); }
  } scope;
  orvi::TDIBX target;
  target.SetSize(48, 24, bits);
  list.Target = &target;
  orvi::TZuLabelDIB* line = list.AddLine();
  line->SetText("Ａa．\x82");
  try {
    list.Measure();
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  const std::int64_t area = std::int64_t{line->Width} * line->Height;
  const bool within = line->Width > 0 && line->Height > 0 && line->Width <= orvi::kMaxLabelSide &&
                      line->Height <= orvi::kMaxLabelSide && area <= orvi::kMaxLabelPixels;
  if (within && area > kDrawnPixels) return 0;
  try {
    line->Draw(-3, 2);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  // A line drawn is clean and sized to itself; one beyond the bounds stays dirty.
  if (within != (line->Dirty == 0)) __builtin_trap();
  if (within && (line->ColorSurface->GetWidth() != line->Width ||
                 line->MaskSurface->GetHeight() != line->Height))
    __builtin_trap();
  return 0;
}
