/*
 * Selects installed faces from the platform catalogue by successive filters, and copies one face's
 * traits into a logical-font record; both skip faces that are not TrueType.
 */
#include "core/fontnames.h"

#include <algorithm>
#include <cstring>

#include "core/jstrm.h"

namespace orvi {

void EnumFontNames(const platform::TFontCatalog& catalog, std::vector<std::string>& list,
                   const TFontListOptions& options) {
  list.clear();
  const bool japanese = catalog.JapaneseSystem();
  for (const platform::TFontFace& face : catalog.Faces()) {
    if (!face.TrueType) continue;
    if (!options.WithVertical && !face.Name.empty() && face.Name[0] == '@') continue;
    // On other systems the character set is not looked at, so it excludes no face.
    if (japanese && face.CharSet != SHIFTJIS_CHARSET) continue;
    if (options.FixedPitchOnly && !face.FixedPitch) continue;
    list.push_back(face.Name);
  }
  if (options.Sorted) {
    // Stable, so names that compare equal keep their catalogue order.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
      return AnsiCompareText(a, b) < 0;
    });
  }
}

TLogFont FindFontLogFont(const platform::TFontCatalog& catalog, const std::string& face) {
  TLogFont font;
  for (const platform::TFontFace& f : catalog.Faces()) {
    if (!f.TrueType || f.Name != face) continue;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = f.CharSet;
    font.lfPitchAndFamily = f.FixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
    // Cut to the record's 31 bytes at a character boundary.
    std::size_t n = 0;
    // The strict comparison keeps one byte for the terminating zero already in the record: at n =
    // 30 a two-byte character would reach 32, so the name ends at 30 bytes.
    while (n < f.Name.size() && n + CharByteLength(f.Name, n) < sizeof font.lfFaceName)
      n += CharByteLength(f.Name, n);
    std::memcpy(font.lfFaceName, f.Name.data(), n);
    break;
  }
  return font;
}

int StringListIndexOf(const std::vector<std::string>& list, const std::string& text) {
  const auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace orvi
