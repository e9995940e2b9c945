#pragma once

// The installed font faces, as the text subsystem's font layer lists them. The catalogue over
// fontconfig is in freetype_fonts.h.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi::platform {

// What the system needs to know of one installed face.
struct TFontFace {
  std::string Name;      // the face name, system text (CP932)
  bool TrueType = true;  // an outline face
  bool FixedPitch = false;
  std::uint8_t CharSet = 0;  // 128 for faces with the Shift-JIS character set
};

class TFontCatalog {
 public:
  virtual ~TFontCatalog() = default;
  // Every installed face, in the catalogue's order.
  virtual std::vector<TFontFace> Faces() const = 0;
  // True when the system's default language is Japanese.
  virtual bool JapaneseSystem() const = 0;
};

// A catalogue without faces, for hosts that have no font layer yet and for tests.
class TEmptyFontCatalog : public TFontCatalog {
 public:
  std::vector<TFontFace> Faces() const override { return {}; }
  bool JapaneseSystem() const override { return true; }
};

}  // namespace orvi::platform
