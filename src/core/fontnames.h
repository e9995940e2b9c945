#pragma once

// The installed font faces as the settings dialog and the message text ask for them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace orvi {

// The logical-font record of a face (the fields and sizes of the Windows LOGFONT).
struct TLogFont {
  std::int32_t lfHeight = 0;
  std::int32_t lfWidth = 0;
  std::int32_t lfEscapement = 0;
  std::int32_t lfOrientation = 0;
  std::int32_t lfWeight = 0;
  std::uint8_t lfItalic = 0;
  std::uint8_t lfUnderline = 0;
  std::uint8_t lfStrikeOut = 0;
  std::uint8_t lfCharSet = 0;
  std::uint8_t lfOutPrecision = 0;
  std::uint8_t lfClipPrecision = 0;
  std::uint8_t lfQuality = 0;
  std::uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

constexpr std::uint8_t SHIFTJIS_CHARSET = 128;
constexpr std::uint8_t FIXED_PITCH = 1;
constexpr std::uint8_t VARIABLE_PITCH = 2;
constexpr std::int32_t FW_NORMAL = 400;

struct TFontListOptions {
  bool Sorted = false;
  bool WithVertical = false;  // faces whose names begin with "@"
  bool FixedPitchOnly = false;
};

// Fills `list` with the names of the outline faces of `catalog`: vertical faces only when asked;
// on a Japanese system only faces with the Shift-JIS character set; sorted as the system compares
// names when asked.
void EnumFontNames(const platform::TFontCatalog& catalog, std::vector<std::string>& list,
                   const TFontListOptions& options);

// The record of the first outline face named exactly `face`; all zeros when there is none.
TLogFont FindFontLogFont(const platform::TFontCatalog& catalog, const std::string& face);

// The index of the first item equal to `text` (case-sensitive), or -1.
int StringListIndexOf(const std::vector<std::string>& list, const std::string& text);

}  // namespace orvi
