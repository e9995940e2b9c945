// Byte classes and case mapping of Shift-JIS text, checked against iconv's CP932 tables.

#include "core/jstrm.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/cp932_oracle.h"

namespace {

using orvi::AnsiCompareText;
using orvi::AnsiLowerCase;
using orvi::AnsiSameText;
using orvi::AnsiUpperCase;
using orvi::CharByteLength;
using orvi::IsLeadByte;
using orvi::test::Cp932ToUtf32;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Every double-byte code that iconv decodes as one character.
std::vector<std::string> ValidDoubleByteCodes() {
  std::vector<std::string> codes;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0x40; trail <= 0xFF; ++trail) {
      const std::string code = Bytes({lead, trail});
      const auto decoded = Cp932ToUtf32(code);
      if (decoded && decoded->size() == 1) codes.push_back(code);
    }
  }
  return codes;
}

TEST(SjisOracle, LeadBytesAgreeWithIconv) {
  // A byte that decodes on its own is never a lead byte; a byte that begins a valid double-byte
  // code always is.
  for (int b = 0; b <= 0xFF; ++b) {
    const auto alone = Cp932ToUtf32(Bytes({b}));
    if (alone) {
      EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b))) << std::hex << b;
    }
  }
  const std::vector<std::string> codes = ValidDoubleByteCodes();
  ASSERT_GT(codes.size(), 7000u);  // JIS X 0208 and the vendor rows
  for (const std::string& code : codes) {
    EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(code[0])))
        << std::hex << (static_cast<unsigned char>(code[0]) + 0);
  }
  // The lead ranges themselves, including rows that hold no character.
  for (int b = 0; b <= 0xFF; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), lead) << std::hex << b;
  }
}

TEST(SjisOracle, CaseMappingNeverTouchesDoubleByteCharacters) {
  for (const std::string& code : ValidDoubleByteCodes()) {
    const std::string text = "A" + code + "z";
    EXPECT_EQ(AnsiLowerCase(text), "a" + code + "z");
    EXPECT_EQ(AnsiUpperCase(text), "A" + code + "Z");
    // Trail bytes 0x41..0x5A and 0x61..0x7A look like letters; case-insensitive equality with a
    // byte-wise folded form must not hold.
    const auto trail = static_cast<unsigned char>(code[1]);
    if ((trail >= 'A' && trail <= 'Z') || (trail >= 'a' && trail <= 'z')) {
      const std::string flipped = code.substr(0, 1) + static_cast<char>(trail ^ 0x20);
      EXPECT_FALSE(AnsiSameText(code, flipped));
    }
  }
}

TEST(SjisOracle, SingleByteCaseMatchesUnicodeAscii) {
  for (int b = 0; b <= 0xFF; ++b) {
    if (IsLeadByte(static_cast<unsigned char>(b))) continue;
    const std::string s = Bytes({b});
    const auto decoded = Cp932ToUtf32(s);
    const std::string lower = AnsiLowerCase(s);
    if (decoded && (*decoded)[0] >= U'A' && (*decoded)[0] <= U'Z') {
      EXPECT_EQ(lower, Bytes({b + 0x20}));
    } else {
      EXPECT_EQ(lower, s) << std::hex << b;  // katakana, digits, signs and unassigned bytes
    }
  }
}

TEST(SjisOracle, CharacterStepsMatchIconvBoundaries) {
  // Random texts of valid characters: stepping with CharByteLength must find exactly the
  // characters iconv decodes.
  const std::vector<std::string> codes = ValidDoubleByteCodes();
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    std::vector<std::size_t> starts;
    const int length = static_cast<int>(rng() % 12);
    for (int k = 0; k < length; ++k) {
      starts.push_back(text.size());
      if (rng() % 2 == 0) {
        text += codes[rng() % codes.size()];
      } else {
        const int single[] = {'A', 'z', '\\', ' ', 0x40, 0xA1, 0xB6, 0xDF, 0x7E};
        text.push_back(static_cast<char>(single[rng() % std::size(single)]));
      }
    }
    std::vector<std::size_t> stepped;
    for (std::size_t i = 0; i < text.size(); i += CharByteLength(text, i)) stepped.push_back(i);
    const auto decoded = Cp932ToUtf32(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(stepped, starts);
    EXPECT_EQ(stepped.size(), decoded->size());
    // The codes the glyph renderer takes: one per character iconv finds, lead byte high.
    const std::vector<std::uint16_t> codes16 = orvi::CharCodes(text);
    ASSERT_EQ(codes16.size(), starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
      const bool twoBytes =
          k + 1 < starts.size() ? starts[k + 1] - starts[k] == 2 : text.size() - starts[k] == 2;
      EXPECT_EQ(codes16[k], twoBytes ? (b(starts[k]) << 8 | b(starts[k] + 1)) : b(starts[k]));
    }
  }
  // A lead byte at the end stands alone.
  EXPECT_EQ(orvi::CharCodes(Bytes({'a', 0x82, 0xA0, 0x82})),
            (std::vector<std::uint16_t>{'a', 0x82A0, 0x82}));
}

TEST(SjisCase, Mapping) {
  struct Case {
    std::string in, lower, upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"AbC\\x", "abc\\x", "ABC\\X"},
      {"ッA", "ッa", "ッA"},     // 83 62: the trail byte is a 'b' and stays one
      {"ヂ", "ヂ", "ヂ"},        // 83 61: the trail byte is an 'a'
      {"Ａａ", "Ａａ", "Ａａ"},  // full-width letters keep their case
      {"ｱｶﾞ", "ｱｶﾞ", "ｱｶﾞ"},
      {Bytes({'Q', 0x83}), Bytes({'q', 0x83}), Bytes({'Q', 0x83})},  // final lone lead byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(AnsiLowerCase(c.in), c.lower);
    EXPECT_EQ(AnsiUpperCase(c.in), c.upper);
  }
}

// Every fold on the characters that tempt a byte-wise fold: full-width Ａ and ａ, and double-byte
// characters whose trail byte lies in A..Z. Only the script fold maps Ａ; no fold ever reads a
// trail byte as a letter of its own.
TEST(SjisCase, FoldTable) {
  using orvi::ScriptLowerCase;
  struct Case {
    const char* what;
    std::string in, ansiLower, ansiUpper, scriptLower;
  };
  const Case cases[] = {
      {"full-width A", Bytes({0x82, 0x60}), Bytes({0x82, 0x60}), Bytes({0x82, 0x60}),
       Bytes({0x82, 0x81})},
      {"full-width a", Bytes({0x82, 0x81}), Bytes({0x82, 0x81}), Bytes({0x82, 0x81}),
       Bytes({0x82, 0x81})},
      {"full-width Z, z", Bytes({0x82, 0x79, 0x82, 0x9A}), Bytes({0x82, 0x79, 0x82, 0x9A}),
       Bytes({0x82, 0x79, 0x82, 0x9A}), Bytes({0x82, 0x9A, 0x82, 0x9A})},
      {"ideographic comma, trail A", Bytes({0x81, 0x41}), Bytes({0x81, 0x41}), Bytes({0x81, 0x41}),
       Bytes({0x81, 0x41})},
      {"katakana a, trail A", Bytes({0x83, 0x41}), Bytes({0x83, 0x41}), Bytes({0x83, 0x41}),
       Bytes({0x83, 0x41})},
      {"katakana se, trail Z", Bytes({0x83, 0x5A}), Bytes({0x83, 0x5A}), Bytes({0x83, 0x5A}),
       Bytes({0x83, 0x5A})},
      {"katakana di, trail a", Bytes({0x83, 0x61}), Bytes({0x83, 0x61}), Bytes({0x83, 0x61}),
       Bytes({0x83, 0x61})},
      {"kanji, trail A and Z", Bytes({0x89, 0x41, 0x89, 0x5A}), Bytes({0x89, 0x41, 0x89, 0x5A}),
       Bytes({0x89, 0x41, 0x89, 0x5A}), Bytes({0x89, 0x41, 0x89, 0x5A})},
      {"last lead rows", Bytes({0xE0, 0x41, 0xFC, 0x41}), Bytes({0xE0, 0x41, 0xFC, 0x41}),
       Bytes({0xE0, 0x41, 0xFC, 0x41}), Bytes({0xE0, 0x41, 0xFC, 0x41})},
      // The one row with trails in A..Z that the script fold maps: whole Cyrillic characters.
      {"Cyrillic Be and O", Bytes({0x84, 0x41, 0x84, 0x4F}), Bytes({0x84, 0x41, 0x84, 0x4F}),
       Bytes({0x84, 0x41, 0x84, 0x4F}), Bytes({0x84, 0x71, 0x84, 0x80})},
      {"ASCII beside them", "Q" + Bytes({0x83, 0x41}) + "b", "q" + Bytes({0x83, 0x41}) + "b",
       "Q" + Bytes({0x83, 0x41}) + "B", "q" + Bytes({0x83, 0x41}) + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnsiLowerCase(c.in), c.ansiLower);
    EXPECT_EQ(AnsiUpperCase(c.in), c.ansiUpper);
    EXPECT_EQ(ScriptLowerCase(c.in), c.scriptLower);
  }
  // The comparisons follow their folds.
  EXPECT_FALSE(AnsiSameText(Bytes({0x82, 0x60}), Bytes({0x82, 0x81})));
  EXPECT_EQ(ScriptLowerCase(Bytes({0x82, 0x60})), ScriptLowerCase(Bytes({0x82, 0x81})));
  EXPECT_FALSE(AnsiSameText(Bytes({0x83, 0x41}), Bytes({0x83, 0x61})));  // ア is not ヂ
  // Every lead byte with every trail byte in A..Z stays as it is under every fold, but for the
  // Cyrillic capitals under the script fold.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 'A'; trail <= 'Z'; ++trail) {
      const std::string code = Bytes({lead, trail});
      ASSERT_EQ(AnsiLowerCase(code), code) << std::hex << lead << " " << trail;
      ASSERT_EQ(AnsiUpperCase(code), code) << std::hex << lead << " " << trail;
      if (lead != 0x84) {
        ASSERT_EQ(ScriptLowerCase(code), code) << std::hex << lead << " " << trail;
      }
    }
  }
}

TEST(SjisCase, CompareText) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},       {"Save.DAT", "save.dat", 0},
      {"ab", "abc", -1}, {"B", "a", 1},
      {"ッ", "ヂ", 1},                    // 83 62 against 83 61: trail bytes compare as they are
      {"ッ", "ッ", 0},   {"Ａ", "A", 1},  // full-width and half-width differ
      {"Ａ", "ａ", -1},                   // so do full-width capitals and small letters
      {"表a", "表A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const int r = AnsiCompareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.sign == 0);
  }
}

}  // namespace
