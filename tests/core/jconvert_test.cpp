// Width and EUC-JP conversions of Shift-JIS text, checked against iconv's code tables and the
// Unicode compatibility forms of the half-width characters.

#include "core/jconvert.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/jstrm.h"
#include "support/cp932_oracle.h"

namespace {

using orvi::EucToSjis;
using orvi::HanToZen;
using orvi::IsLeadByte;
using orvi::JisToSjis;
using orvi::ZenToHan;
using orvi::test::Cp932ToUtf32;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Byte(int b) {
  return Bytes({b});
}

std::string Code(unsigned code) {
  return Bytes({static_cast<int>(code >> 8), int(code & 0xFF)});
}

// One iconv conversion, opened once for the many small texts a test converts.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // All of `in` converted; nothing on any error, an incomplete sequence at the end among them.
  std::optional<std::string> operator()(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> src(in.begin(), in.end());
    char* inPtr = src.data();
    std::size_t inLeft = src.size();
    std::string out;
    while (inLeft > 0) {
      char buffer[256];
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::string ToUtf32Le(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(c >> (8 * k) & 0xFF));
  }
  return out;
}

std::u32string FromUtf32Le(std::string_view raw) {
  std::u32string out;
  for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) {
    char32_t c = 0;
    for (int k = 3; k >= 0; --k) c = c << 8 | static_cast<unsigned char>(raw[i + k]);
    out.push_back(c);
  }
  return out;
}

// Runs `convert` on a copy of `in` in a heap block of exactly its size: a std::string keeps a NUL
// behind its bytes, so only this way does AddressSanitizer see a read past the end.
std::string OnExactBytes(std::string (*convert)(std::string_view), std::string_view in) {
  const std::vector<char> block(in.begin(), in.end());
  return convert(std::string_view(block.data(), block.size()));
}

// The single bytes that have a full-width form: printable ASCII and the half-width katakana.
std::vector<int> WidthBytes() {
  std::vector<int> bytes;
  for (int b = 0x20; b <= 0x7E; ++b) bytes.push_back(b);
  for (int b = 0xA1; b <= 0xDF; ++b) bytes.push_back(b);
  return bytes;
}

// Unicode's compatibility (NFKC) forms of the half-width katakana and signs U+FF61..U+FF9F. The
// two sound marks decompose to the combining marks U+3099 and U+309A.
constexpr char32_t kKatakanaNfkc[] =
    U"\u3002\u300C\u300D\u3001\u30FBヲァィゥェォャュョッー"
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"
    U"\u3099\u309A";
static_assert(std::size(kKatakanaNfkc) - 1 == 0xFF9F - 0xFF61 + 1);

// NFKC of a half-width base followed by the voiced (U+FF9E) or semi-voiced (U+FF9F) sign: the
// base's full-width form composed with the combining mark. The bases run ｶ..ﾄ and ﾊ..ﾎ (voiced)
// and ﾊ..ﾎ (semi-voiced).
constexpr char32_t kVoicedNfkc[] = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr char32_t kSemiVoicedNfkc[] = U"パピプペポ";

// The single bytes whose full-width form is not their compatibility form, with the code this
// system has always used. ZenToHan reads each code back as the byte.
struct WidthException {
  int han;
  unsigned zen;
  const char* why;
};
constexpr WidthException kWidthExceptions[] = {
    {' ', 0x8140, "ideographic space; U+0020 has no full-width form"},
    {'"', 0x8168, "right double quotation mark rather than U+FF02"},
    {'\'', 0x8166, "right single quotation mark rather than U+FF07"},
    {'\\', 0x818F, "full-width yen sign rather than U+FF3C"},
    {'`', 0x8165, "left single quotation mark rather than U+FF40"},
    {'~', 0x8160, "wave dash, which CP932 reads as U+FF5E"},
    {'-', 0x817C, "minus sign, which CP932 reads as U+FF0D"},
    {0xDE, 0x814A, "spacing voiced mark rather than the combining U+3099"},
    {0xDF, 0x814B, "spacing semi-voiced mark rather than the combining U+309A"},
};

TEST(SjisHanZen, SingleCharactersMatchCompatibilityForms) {
  Iconv toCp932("CP932", "UTF-32LE");
  for (int b : WidthBytes()) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    const WidthException* exception = nullptr;
    for (const WidthException& e : kWidthExceptions) {
      if (e.han == b) exception = &e;
    }
    if (exception != nullptr) {
      SCOPED_TRACE(exception->why);
      EXPECT_EQ(HanToZen(Byte(b)), Code(exception->zen));
      EXPECT_EQ(ZenToHan(Code(exception->zen)), Byte(b));
      continue;
    }
    const auto half = Cp932ToUtf32(Byte(b));
    ASSERT_TRUE(half && half->size() == 1);
    const char32_t h = (*half)[0];
    char32_t full;
    if (h >= 0x21 && h <= 0x7E) {
      full = h + 0xFEE0;  // the full-width forms block mirrors ASCII
    } else {
      ASSERT_TRUE(h >= 0xFF61 && h <= 0xFF9F);
      full = kKatakanaNfkc[h - 0xFF61];
    }
    EXPECT_EQ(Cp932ToUtf32(HanToZen(Byte(b))), std::u32string(1, full));
    const auto fullBytes = toCp932(ToUtf32Le(std::u32string(1, full)));
    ASSERT_TRUE(fullBytes);
    EXPECT_EQ(ZenToHan(*fullBytes), Byte(b));
  }
  // The left double quotation mark has no byte of its own and is read as " as well.
  EXPECT_EQ(ZenToHan("“"), "\"");
}

TEST(SjisHanZen, SoundMarksMergeOnlyWithTheirBases) {
  Iconv toCp932("CP932", "UTF-32LE");
  Iconv fromCp932("UTF-32LE", "CP932");
  // A base that takes the sign gives the composed character, and ZenToHan splits it again.
  const auto checkMerged = [&](int base, int sign, char32_t composed) {
    SCOPED_TRACE(testing::Message() << "base 0x" << std::hex << base << " sign 0x" << sign);
    const std::string han = Bytes({base, sign});
    EXPECT_EQ(FromUtf32Le(fromCp932(HanToZen(han)).value_or("")), std::u32string(1, composed));
    const auto zen = toCp932(ToUtf32Le(std::u32string(1, composed)));
    ASSERT_TRUE(zen);
    EXPECT_EQ(ZenToHan(*zen), han);
  };
  std::set<std::pair<int, int>> merging;
  for (int k = 0; k < 20; ++k) {
    const int base = k < 15 ? 0xB6 + k : 0xCA + (k - 15);  // ｶ..ﾄ, ﾊ..ﾎ
    checkMerged(base, 0xDE, kVoicedNfkc[k]);
    merging.insert({base, 0xDE});
  }
  for (int k = 0; k < 5; ++k) {
    checkMerged(0xCA + k, 0xDF, kSemiVoicedNfkc[k]);
    merging.insert({0xCA + k, 0xDF});
  }
  // After every other single byte (ｳ, ﾅ, ﾏ, a sign, a letter) the sign stays a character of its
  // own, even where Unicode composes (ｳﾞ is ヴ there).
  for (int base : WidthBytes()) {
    for (int sign : {0xDE, 0xDF}) {
      if (merging.count({base, sign}) != 0) continue;
      SCOPED_TRACE(testing::Message() << "base 0x" << std::hex << base << " sign 0x" << sign);
      EXPECT_EQ(HanToZen(Bytes({base, sign})), HanToZen(Byte(base)) + HanToZen(Byte(sign)));
    }
  }
}

TEST(SjisHanZen, Quirks) {
  struct Case {
    std::string (*convert)(std::string_view);
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {HanToZen, "voiced ｶ, unmerged ｳ", "ｶﾞｳﾞ", "ガウ゛"},
      {HanToZen, "semi-voiced ﾊ", "ﾊﾟ", "パ"},
      {HanToZen, "voiced ﾊ takes one sign only", "ﾊﾞﾟ", "バ゜"},
      {HanToZen, "a sign after a full-width base", "アﾞ", "ア゛"},
      {HanToZen, "trail bytes look like ｿ and \\", "漢ソ表", "漢ソ表"},
      {HanToZen, "mixed", "Aｱ 1", "Ａア　１"},
      {ZenToHan, "voiced", "ガ", "ｶﾞ"},
      {ZenToHan, "semi-voiced", "パ", "ﾊﾟ"},
      {ZenToHan, "spacing signs", "ウ゛ハ゜", "ｳﾞﾊﾟ"},
      {ZenToHan, "no half-width form", "漢字ひらがなヴ＼", ""},
      {ZenToHan, "single bytes are kept", "A\tｶﾞ\x7F", "A\tｶﾞ\x7F"},
      {ZenToHan, "mixed", "Ａ漢ア　１", "Aｱ 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": " << c.in);
    EXPECT_EQ(OnExactBytes(c.convert, c.in), c.out);
  }
}

TEST(SjisHanZen, BytesWithoutFullWidthFormAreDropped) {
  std::vector<int> dropped = {0x7F, 0x80, 0xA0, 0xFD, 0xFE, 0xFF};
  for (int b = 0x00; b <= 0x1F; ++b) dropped.push_back(b);  // NUL and tab among them
  for (int b : dropped) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    EXPECT_EQ(HanToZen("a" + Byte(b) + "z"), "ａｚ");
  }
}

TEST(SjisHanZen, DoubleByteCharactersAndSingleBytesPassUnchanged) {
  // HanToZen keeps every double-byte character, whatever its trail byte (ASCII, katakana, a sign);
  // ZenToHan keeps every single byte, printable or not.
  for (int lead = 0; lead <= 0xFF; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) {
      EXPECT_EQ(ZenToHan(Byte(lead)), Byte(lead)) << std::hex << lead;
      continue;
    }
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string code = Bytes({lead, trail});
      EXPECT_EQ(HanToZen(code), code) << std::hex << lead << " " << trail;
    }
  }
}

TEST(SjisHanZen, RoundTrips) {
  // Half-width to full-width and back is one-to-one for every text of printable ASCII and
  // half-width katakana; pairs cover every way a sign can follow a base.
  const std::vector<int> bytes = WidthBytes();
  for (int a : bytes) {
    EXPECT_EQ(ZenToHan(HanToZen(Byte(a))), Byte(a)) << std::hex << a;
    for (int b : bytes) {
      const std::string han = Bytes({a, b});
      EXPECT_EQ(ZenToHan(HanToZen(han)), han) << std::hex << a << " " << b;
    }
  }
  // The other way round only the characters with a half-width form survive, and each comes back
  // as itself, except “, which shares " with ” and comes back as ”.
  int withForm = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string zen = Bytes({lead, trail});
      const std::string han = ZenToHan(zen);
      if (han.empty()) continue;
      ++withForm;
      SCOPED_TRACE(testing::Message() << std::hex << lead << " " << trail);
      EXPECT_EQ(HanToZen(han), zen == "“" ? std::string("”") : zen);
    }
  }
  // 95 ASCII, 63 katakana and signs, 20 voiced, 5 semi-voiced and “.
  EXPECT_EQ(withForm, 95 + 63 + 20 + 5 + 1);
}

TEST(SjisJisToSjis, EveryRowAndCellAgreesWithIconv) {
  Iconv fromEuc("UTF-32LE", "EUC-JP");
  Iconv fromSjis("UTF-32LE", "SHIFT_JIS");
  std::set<std::string> seen;
  int compared = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      SCOPED_TRACE(testing::Message() << "row 0x" << std::hex << row << " cell 0x" << cell);
      const std::string sjis =
          JisToSjis(static_cast<unsigned char>(row), static_cast<unsigned char>(cell));
      ASSERT_EQ(sjis.size(), 2u);
      // Unassigned rows must land on well-formed codes too: a lead byte and a trail byte in
      // 0x40..0xFC other than 0x7F, never twice the same.
      const auto lead = static_cast<unsigned char>(sjis[0]);
      const auto trail = static_cast<unsigned char>(sjis[1]);
      EXPECT_TRUE(IsLeadByte(lead));
      EXPECT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F);
      EXPECT_TRUE(seen.insert(sjis).second);
      const auto expected = fromEuc(Bytes({row | 0x80, cell | 0x80}));
      const auto actual = fromSjis(sjis);
      EXPECT_EQ(actual.has_value(), expected.has_value());
      if (expected && actual) {
        ++compared;
        EXPECT_EQ(*actual, *expected);
      }
    }
  }
  EXPECT_EQ(compared, 6879);  // the characters of JIS X 0208
}

TEST(SjisJisToSjis, OutOfRangeRowAndCellStillGiveTwoBytes) {
  for (int row = 0; row <= 0xFF; ++row) {
    for (int cell = 0; cell <= 0xFF; ++cell) {
      ASSERT_EQ(JisToSjis(static_cast<unsigned char>(row), static_cast<unsigned char>(cell)).size(),
                2u)
          << std::hex << row << " " << cell;
    }
  }
}

// Every two-byte JIS X 0208 character of EUC-JP, found by letting iconv encode the whole Basic
// Multilingual Plane.
std::vector<std::string> EucJisCharacters() {
  Iconv toEuc("EUC-JP", "UTF-32LE");
  std::set<std::string> found;
  for (char32_t c = 0xA0; c <= 0xFFFD; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto euc = toEuc(ToUtf32Le(std::u32string(1, c)));
    if (euc && euc->size() == 2 && static_cast<unsigned char>((*euc)[0]) >= 0xA1) {
      found.insert(*euc);
    }
  }
  return {found.begin(), found.end()};
}

// iconv's EUC-JP to CP932, where this system writes a space for NUL.
std::string ExpectedSjis(Iconv& eucToCp932, std::string_view euc) {
  const auto converted = eucToCp932(euc);
  if (!converted) return "<iconv failed>";
  std::string out = *converted;
  for (char& ch : out) {
    if (ch == '\0') ch = ' ';  // no CP932 trail byte is 0x00, so every NUL here was a NUL
  }
  return out;
}

TEST(SjisEucToSjis, EveryJisCharacterAgreesWithIconv) {
  Iconv eucToCp932("CP932", "EUC-JP");
  const std::vector<std::string> characters = EucJisCharacters();
  ASSERT_GT(characters.size(), 6800u);
  for (const std::string& euc : characters) {
    SCOPED_TRACE(testing::Message() << std::hex << (static_cast<unsigned char>(euc[0]) + 0) << " "
                                    << (static_cast<unsigned char>(euc[1]) + 0));
    EXPECT_EQ(EucToSjis(euc), ExpectedSjis(eucToCp932, euc));
  }
}

TEST(SjisEucToSjis, RandomTextAgreesWithIconv) {
  Iconv eucToCp932("CP932", "EUC-JP");
  const std::vector<std::string> characters = EucJisCharacters();
  ASSERT_FALSE(characters.empty());
  std::mt19937 rng(20240611);
  for (int round = 0; round < 2000; ++round) {
    std::string euc;
    const int length = static_cast<int>(rng() % 16);
    for (int k = 0; k < length; ++k) {
      switch (rng() % 5) {
        case 0:
          euc.push_back(static_cast<char>(0x01 + rng() % 0x7F));  // ASCII and controls
          break;
        case 1:
          euc.push_back('\0');
          break;
        case 2:
          euc += Bytes({0x8E, static_cast<int>(0xA1 + rng() % 0x3F)});  // half-width katakana
          break;
        default:
          euc += characters[rng() % characters.size()];
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(OnExactBytes(EucToSjis, euc), ExpectedSjis(eucToCp932, euc));
  }
}

TEST(SjisEucToSjis, BytesOutsideEucJp) {
  struct Case {
    const char* why;
    std::string in, out;
  };
  const Case cases[] = {
      {"0x80 and 0xFF are copied", Bytes({'a', 0x80, 0xFF}), Bytes({'a', 0x80, 0xFF})},
      {"the byte after 0x8E is copied whatever it is", Bytes({0x8E, 'A', 0x8E, 0xFE}),
       Bytes({'A', 0xFE})},
      {"half-width katakana are not merged", Bytes({0x8E, 0xB6, 0x8E, 0xDE}), "ｶﾞ"},
      {"a second byte below 0x80 still belongs to its lead", Bytes({0xB0, 'A', 'B'}),
       Bytes({0x88, 0xBF, 'B'})},
      {"0x8F reads as a two-byte character", Bytes({0x8F, 0xB0, 0xA1, 0xB2}),
       Bytes({0x78, 0x4F, 0x81, 0x51})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(OnExactBytes(EucToSjis, c.in), c.out);
  }
}

TEST(SjisConvert, TruncatedInputIsSafe) {
  // A character cut short at the very end: HanToZen keeps a lone lead byte, ZenToHan and
  // EucToSjis drop what they cannot complete. A base at the end must not look for a sign beyond.
  struct Case {
    std::string (*convert)(std::string_view);
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {HanToZen, "HanToZen", "", ""},
      {HanToZen, "HanToZen", Byte(0x83), Byte(0x83)},
      {HanToZen, "HanToZen", Bytes({'a', 0xE0}), "ａ" + Byte(0xE0)},
      {HanToZen, "HanToZen", Bytes({0xFC}), Bytes({0xFC})},
      {HanToZen, "HanToZen", "ｶ", "カ"},
      {HanToZen, "HanToZen", "ｱﾊ", "アハ"},
      {ZenToHan, "ZenToHan", "", ""},
      {ZenToHan, "ZenToHan", Byte(0x83), ""},
      {ZenToHan, "ZenToHan", "ガ" + Byte(0x81), "ｶﾞ"},
      {ZenToHan, "ZenToHan", Bytes({'a', 0x9F}), "a"},
      {EucToSjis, "EucToSjis", "", ""},
      {EucToSjis, "EucToSjis", Byte(0x8E), ""},
      {EucToSjis, "EucToSjis", Bytes({'a', 0x8E}), "a"},
      {EucToSjis, "EucToSjis", Bytes({'a', 0xB0}), "a"},
      {EucToSjis, "EucToSjis", Bytes({0xB0, 0xA1, 0xFE}), "亜"},
      {EucToSjis, "EucToSjis", Byte(0x8F), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " of " << testing::PrintToString(c.in));
    EXPECT_EQ(OnExactBytes(c.convert, c.in), c.out);
  }
}

}  // namespace
