#pragma once

// What the script engine uses of the font layer: the list of font faces (@Fonts, @FixedFonts).
// The font layer installs it; until then the lists are empty.

#include <string>
#include <vector>

namespace orvi {

class TFontListLink {
 public:
  virtual ~TFontListLink() = default;
  // The installed faces (only fixed-pitch ones when `fixedOnly`), then the pixel fonts' faces.
  virtual std::vector<std::string> GetFontList(bool fixedOnly) const = 0;
};

// The installed font list (not owned), or null.
inline TFontListLink* FontList = nullptr;

}  // namespace orvi
