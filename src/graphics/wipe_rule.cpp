#include "graphics/wipe_rule.h"

#include <algorithm>

#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx_memory.h"
#include "graphics/picture_filters.h"
#include "graphics/tesk/frame_list.h"

namespace orvi {

namespace {

bool SourceHas(const std::string& name) {
  if (name.empty()) return false;
  if (RuleImages() != nullptr) return RuleImages()->RuleFileExists(name);
  return VrFileMan != nullptr && VrFileMan->Exists(name);
}

void SourceLoad(TStream& target, const std::string& name) {
  if (RuleImages() != nullptr) {
    RuleImages()->LoadRuleFile(target, name);
  } else {
    VrFileMan->LoadFile(target, name);
  }
  target.Seek(0, soFromBeginning);
}

std::int32_t SourceIdentCode() {
  return RuleImages() != nullptr ? RuleImages()->RuleIdentCode() : 0;
}

}  // namespace

TRuleImageSource*& RuleImages() {
  static TRuleImageSource* source = nullptr;
  return source;
}

void LoadRuleImage(const std::string& fileName, bool reverse, std::int32_t width,
                   std::int32_t height, std::vector<std::int32_t>& rule) {
  if (width <= 0 || height <= 0) {
    rule.clear();
    return;
  }
  // The grey levels land in an 8-bit surface whose colour table is the grey ramp, so that each
  // pixel's index is its grey; what the image does not cover stays white.
  TDIBX grey;
  grey.SetSize(width, height, 8);
  grey.Image.ColorTable = GreyRamp();
  grey.Image.FillRect(grey.Image.GetBounds(), 255);
  if (SourceHas(fileName)) {
    TMemoryStream bytes;
    SourceLoad(bytes, fileName);
    TTeskFrameList frames(SourceIdentCode());
    frames.LoadFromStream(bytes, {.FirstFrameOnly = true, .KeepLayers = false, .Convert = false});
    TDIBSurface& picture = frames.GetFrame(0).Composite;
    if (reverse) NegativePicture(picture);
    const std::int32_t tileW = picture.GetWidth(), tileH = picture.GetHeight();
    if (tileW > 0 && tileH > 0) {
      // The nearest-index conversion is the one rule that maps each colour to its nearest grey.
      for (std::int32_t y = 0; y < height; y += tileH) {
        for (std::int32_t x = 0; x < width; x += tileW) grey.Image.DrawConverted(x, y, picture, -1);
      }
    }
  }
  std::vector<std::int32_t> values(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = grey.Image.GetScanLine(y);
    std::int32_t* out = values.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<std::int32_t>(row[x]) - 255;
  }
  rule.swap(values);
}

}  // namespace orvi
