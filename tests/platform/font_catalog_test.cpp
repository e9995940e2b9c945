// The code table and the face catalogue of the font layer, against Debian's CP932 charmap and
// the fonts fontconfig lists.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "core/jstrm.h"
#include "font_test_env.h"
#include "platform/fonts.h"
#include "platform/sjis_unicode.h"

namespace orvi {
namespace {

// The WINDOWS-31J charmap of the locales package, read byte sequence to code point (its
// "irreversible" rows decode as well).
bool ReadCharmap(std::array<char16_t, 65536>& map) {
  // Zero stands for "no character", so codes the charmap doesn't list compare equal to zero
  // entries in the table under test.
  map.fill(0);
  gzFile f = gzopen("/usr/share/i18n/charmaps/WINDOWS-31J.gz", "rb");
  if (f == nullptr) return false;
  char line[512];
  bool inMap = false;
  int rows = 0;
  while (gzgets(f, line, sizeof line) != nullptr) {
    if (std::strncmp(line, "CHARMAP", 7) == 0) inMap = true;
    // The closing line starts with "END", so the test for "CHARMAP" above can't mistake it for the
    // opening one.
    if (std::strncmp(line, "END CHARMAP", 11) == 0) break;
    if (!inMap) continue;
    const char* p = line;
    if (std::strncmp(p, "%IRREVERSIBLE%", 14) == 0) p += 14;
    unsigned u = 0;
    unsigned b1 = 0;
    unsigned b2 = 0;
    int n = 0;
    // The two-byte form is tried first, because the one-byte pattern below would also match the
    // start of such a row. A row "<U3042> /x82/xa0" stores 0x3042 at 0x82A0. %n isn't counted in
    // sscanf's result, so a full match returns 3.
    if (std::sscanf(p, "<U%4X> /x%2x/x%2x%n", &u, &b1, &b2, &n) == 3 && n > 0) {
      map[b1 << 8 | b2] = static_cast<char16_t>(u);
      ++rows;
    } else if (std::sscanf(p, "<U%4X> /x%2x", &u, &b1) == 2) {
      map[b1] = static_cast<char16_t>(u);
      ++rows;
    }
  }
  gzclose(f);
  // A charmap cut short or laid out differently yields too few rows and is reported as unreadable,
  // so the caller skips the test instead of listing thousands of mismatches.
  return rows > 7000;
}

TEST(FontCodeTable, MatchesTheWindows31jCharmapEntryByEntry) {
  std::array<char16_t, 65536> charmap;
  if (!ReadCharmap(charmap)) GTEST_SKIP() << "the locales package's WINDOWS-31J charmap is missing";
  const std::array<char16_t, 65536>& table = platform::SjisUnicodeTable();
  int mismatches = 0;
  // Runs over unassigned codes as well, so an extra entry in the table is caught like a missing
  // one. The counter is wider than 16 bits; a 16-bit one would wrap and never reach 65536.
  for (unsigned code = 0; code < 65536; ++code) {
    if (table[code] == charmap[code]) continue;
    // Details are printed for the first 20 differences, while the count goes on to the end for the
    // check below.
    if (++mismatches <= 20) {
      ADD_FAILURE() << std::hex << "code 0x" << code << ": table U+" << unsigned{table[code]}
                    << ", charmap U+" << unsigned{charmap[code]};
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FontCodeTable, KnownCodes) {
  struct TCase {
    std::uint16_t Code;
    char16_t Unicode;
  };
  const TCase cases[] = {
      {0x82A0, u'\u3042'},                       // hiragana a
      {0x8160, u'\uFF5E'},                       // the wave dash of CP932, not U+301C
      {0x815F, u'\uFF3C'},                       // full-width reverse solidus
      {0x5C, u'\u005C'},                         // a backslash stays one, not the yen sign
      {0xA1, u'\uFF61'},                         // half-width katakana start
      {0x8740, u'\u2460'},                       // circled one, a vendor row
      {0x41, u'A'},        {0x8969, u'\u6C38'},  // ei, "eternal"
      {0x81, 0},                                 // a lead byte alone
      {0x8540, 0},                               // an unassigned row
      {0x82FF, 0},                               // an undefined trail byte
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(platform::SjisToUnicode(c.Code), c.Unicode);
  }
}

std::vector<std::string> List(const platform::TFontCatalog& catalog, bool sorted, bool fixedOnly) {
  std::vector<std::string> names;
  TFontListOptions options;
  options.Sorted = sorted;
  // Vertical faces are asked for on purpose: the check for a leading '@' in the listing test would
  // prove nothing if the options had left them out.
  options.WithVertical = true;
  options.FixedPitchOnly = fixedOnly;
  EnumFontNames(catalog, names, options);
  return names;
}

bool Has(const std::vector<std::string>& list, const std::string& name) {
  return StringListIndexOf(list, name) >= 0;
}

struct TFaceCase {
  const char* Name;  // CP932
  bool OnJapanese;   // listed on a Japanese system
  bool Fixed;
  std::uint8_t CharSet;
};

// The faces with character set 128 are the ones expected on a Japanese system; the DejaVu faces,
// with set 0, appear on other systems alone.
const TFaceCase kFaces[] = {
    {"ＭＳ ゴシック", true, true, 128}, {"ＭＳ Ｐゴシック", true, false, 128},
    {"ＭＳ 明朝", true, true, 128},     {"ＭＳ Ｐ明朝", true, false, 128},
    {"IPAゴシック", true, true, 128},   {"IPA Pゴシック", true, false, 128},
    {"IPA明朝", true, true, 128},       {"IPA P明朝", true, false, 128},
    {"DejaVu Sans", false, false, 0},   {"DejaVu Sans Mono", false, true, 0},
    {"DejaVu Serif", false, false, 0},
};

TEST(FontCatalog, ListsTheFacesThroughEnumFontNames) {
  ORVI_REQUIRE_FONTS();
  for (const bool japanese : {true, false}) {
    SCOPED_TRACE(japanese ? "Japanese system" : "other system");
    const auto layer = test::MakeFontLayer(japanese);
    const platform::TFontCatalog& catalog = layer->Catalog();
    EXPECT_EQ(catalog.JapaneseSystem(), japanese);
    const std::vector<std::string> all = List(catalog, true, false);
    const std::vector<std::string> fixed = List(catalog, true, true);
    for (const TFaceCase& c : kFaces) {
      SCOPED_TRACE(c.Name);
      // A system that isn't Japanese lists every face of the table, the Japanese ones included; a
      // Japanese one drops those whose OnJapanese is false.
      const bool listed = japanese ? c.OnJapanese : true;
      EXPECT_EQ(Has(all, c.Name), listed);
      EXPECT_EQ(Has(fixed, c.Name), listed && c.Fixed);
      // The record is there whatever the system's language: the filter is the list's.
      const TLogFont font = FindFontLogFont(catalog, c.Name);
      EXPECT_STREQ(font.lfFaceName, c.Name);
      EXPECT_EQ(font.lfCharSet, c.CharSet);
      EXPECT_EQ(font.lfPitchAndFamily, c.Fixed ? FIXED_PITCH : VARIABLE_PITCH);
      EXPECT_EQ(font.lfWeight, FW_NORMAL);
    }
    // Comparing neighbours is enough to show the whole list is in order. Equal is allowed here,
    // and exact repeats are caught below.
    for (std::size_t i = 1; i < all.size(); ++i) {
      EXPECT_LE(AnsiCompareText(all[i - 1], all[i]), 0) << all[i - 1] << " / " << all[i];
    }
    for (const std::string& name : all) {
      EXPECT_NE(name[0], '@') << "a vertical face is listed";
      EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name << " is listed twice";
    }
    // The fixed-pitch list has to be a subset of the full one.
    for (const std::string& name : fixed) EXPECT_TRUE(Has(all, name)) << name;
  }
}

TEST(FontCatalog, AnUnknownOrVerticalNameHasAZeroRecord) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  // A default-constructed record is the expected "not found" result, compared byte by byte below.
  const TLogFont none;
  // "ipaゴシック" differs from a listed face in letter case alone, so the lookup is shown to be
  // case-sensitive.
  for (const char* name : {"No Such Face", "@ＭＳ ゴシック", "ipaゴシック", ""}) {
    SCOPED_TRACE(name);
    const TLogFont font = FindFontLogFont(layer->Catalog(), name);
    EXPECT_EQ(std::memcmp(&font, &none, sizeof font), 0);
  }
}

TEST(FontCatalog, WithoutTheMinchoFolderItsNamesDropOut) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer(true, test::ConfigWithoutMincho());
  const std::vector<std::string> all = List(layer->Catalog(), false, false);
  for (const TFaceCase& c : kFaces) {
    SCOPED_TRACE(c.Name);
    // The name is searched for the two characters common to the four Mincho faces, so the Gothic
    // ones must stay listed.
    const bool mincho = std::string(c.Name).find("明朝") != std::string::npos;
    EXPECT_EQ(Has(all, c.Name), c.OnJapanese && !mincho);
  }
}

TEST(FontCatalog, AnUnreadableConfigurationGivesNoFaces) {
  // Making the layer still succeeds with a bad path; the failure shows up as an empty catalogue
  // and a refused selection.
  const auto layer = test::MakeFontLayer(true, "/nonexistent/fonts.conf");
  EXPECT_TRUE(layer->Catalog().Faces().empty());
  EXPECT_FALSE(layer->Rasterizer().SelectFont("ＭＳ ゴシック", 24, 0));
}

}  // namespace
}  // namespace orvi
