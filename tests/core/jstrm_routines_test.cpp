// The character routines over random CP932 text and a real Shift-JIS file, against the same
// operations done on the text's characters (as iconv tells them apart).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/jstrm.h"
#include "support/cp932_oracle.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using Chars = std::vector<std::string>;

// Takes the half-open range [from, to) of zero-based characters. Clamping `to` lets callers ask
// past the end, and a `from` beyond the last character gives an empty string.
std::string Join(const Chars& chars, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string s;
  for (std::size_t i = from; i < std::min(to, chars.size()); ++i) s += chars[i];
  return s;
}

// The characters of a CP932 text, cut where iconv decodes one character at a time.
Chars Characters(const std::string& text) {
  Chars chars;
  for (std::size_t i = 0; i < text.size();) {
    // Two bytes form one character only if the pair decodes to exactly one code point and the
    // first byte does not decode alone. "ab" decodes to two, so it is cut after "a"; a pair that
    // fails to decode counts as length 0 and also advances by one byte.
    const std::size_t n = (i + 1 < text.size() &&
                           orvi::test::Cp932ToUtf32(text.substr(i, 2)).value_or(U"").size() == 1 &&
                           !orvi::test::Cp932ToUtf32(text.substr(i, 1)))
                              ? 2
                              : 1;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

// Random characters that iconv accepts, with many whose trail byte looks like ASCII.
Chars RandomChars(std::mt19937& rng, int count) {
  // Built once, on the first call, because decoding each candidate through the oracle is needed
  // only once.
  static const Chars pool = [] {
    Chars p;
    for (int lead : {0x81, 0x82, 0x83, 0x88, 0x95, 0x9F, 0xE0, 0xEA}) {
      // Steps of 3 from 0x40 pass over 0x5C, so the characters with a backslash as trail byte come
      // from the list below. The step does land on 0x7F, which is no trail byte; the decode check
      // drops such pairs.
      for (int trail = 0x40; trail <= 0xFC; trail += 3) {
        const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
        const auto decoded = orvi::test::Cp932ToUtf32(c);
        if (decoded && decoded->size() == 1) p.push_back(c);
      }
    }
    for (const char* single :
         {"a", "Z", "\\", " ", "@", "\xB6", "\xDE", "\x83\x5C", "\x95\x5C", "\x81\x40"}) {
      p.push_back(single);
    }
    return p;
  }();
  Chars out;
  for (int i = 0; i < count; ++i) out.push_back(pool[rng() % pool.size()]);
  return out;
}

// Each operation runs twice: by the routine on the byte string, and on a vector holding one
// character per element. The joined vector must equal the routine's result byte for byte.
TEST(SjisRoutines, AgreeWithCharacterOperations) {
  // The fixed seed, with plain remainders instead of library distributions, repeats the same texts
  // on every run.
  std::mt19937 rng(2024);
  for (int round = 0; round < 1500; ++round) {
    // Lengths run from 0 to 13, so the empty text is covered too.
    const Chars chars = RandomChars(rng, static_cast<int>(rng() % 14));
    const std::string s = Join(chars);
    const int n = static_cast<int>(chars.size());
    ASSERT_EQ(orvi::JLength(s), n);
    ASSERT_EQ(orvi::JLength(s), static_cast<int>(orvi::test::Cp932ToUtf32(s)->size()));

    // Character positions are 1-based and run up to n + 2, so some lie past the end of the text.
    const int index = 1 + static_cast<int>(rng() % (n + 2));
    const int count = 1 + static_cast<int>(rng() % 6);
    ASSERT_EQ(orvi::JCopy(s, index, count), Join(chars, static_cast<std::size_t>(index - 1),
                                                 static_cast<std::size_t>(index - 1 + count)));
    std::string deleted = s;
    orvi::JDelete(deleted, index, count);
    Chars remaining = chars;
    // With n = 3 and index = 5, begin() + 4 would lie beyond end(), so the model deletes nothing
    // there. The min below clamps the count: index 2 and count 6 erase [1, 3).
    if (index <= n) {
      remaining.erase(remaining.begin() + (index - 1),
                      remaining.begin() + std::min(n, index - 1 + count));
    }
    ASSERT_EQ(deleted, Join(remaining));
    std::string inserted = s;
    orvi::JInsert("挿", inserted, index);
    Chars more = chars;
    // Any position past the end appends: at index n + 2 the offset is clamped to n.
    more.insert(more.begin() + std::min(n, index - 1), "挿");
    ASSERT_EQ(inserted, Join(more));

    // A pattern of whole characters is found at the first character where they stand.
    if (n > 0) {
      const std::size_t from = rng() % chars.size();
      // The pattern has one to three characters and never runs past the end of the text.
      const std::size_t len = 1 + rng() % std::min<std::size_t>(3, chars.size() - from);
      const std::string sub = Join(chars, from, from + len);
      int expected = 0;
      // The text may repeat the pattern before `from`, so the expected position is the earliest
      // match, not from + 1.
      for (std::size_t k = 0; k + len <= chars.size() && expected == 0; ++k) {
        if (Join(chars, k, k + len) == sub) expected = static_cast<int>(k) + 1;
      }
      ASSERT_EQ(orvi::JPos(sub, s), expected) << s;
    }
    for (int k = 1; k <= n; ++k) {
      const std::string& c = chars[static_cast<std::size_t>(k - 1)];
      // The lead byte is the high one: 95 5C gives 0x955C. The casts keep bytes above 0x7F from
      // turning negative where char is signed.
      const int code =
          c.size() == 2 ? static_cast<unsigned char>(c[0]) * 256 + static_cast<unsigned char>(c[1])
                        : static_cast<unsigned char>(c[0]);
      ASSERT_EQ(orvi::JCharCode(s, k), code);
      ASSERT_EQ(orvi::JCodeToStr(code), c);
      // The 1-based byte position is one more than the bytes before the character: after two
      // double-byte characters, the third starts at 5.
      ASSERT_EQ(orvi::JByteIndex(s, k),
                static_cast<int>(Join(chars, 0, static_cast<std::size_t>(k - 1)).size()) + 1);
    }
    // Trail bytes, by position, against the characters' own boundaries.
    std::size_t at = 0;
    for (const std::string& c : chars) {
      ASSERT_FALSE(orvi::JIsTrailByte(s, static_cast<int>(at) + 1));
      if (c.size() == 2) {
        ASSERT_TRUE(orvi::JIsTrailByte(s, static_cast<int>(at) + 2));
      }
      at += c.size();
    }
  }
}

TEST(SjisRoutines, RealShiftJisText) {
  std::string name;
  // If several directories hold the file, the last one iterated is used.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vim")) {
    const auto candidate = entry.path() / "tutor" / "tutor.ja.sjis";
    if (std::filesystem::exists(candidate)) name = candidate.string();
  }
  ASSERT_FALSE(name.empty()) << "vim's Japanese tutor (package vim-runtime) is missing";
  const auto bytes = orvi::test::ReadFileBytes(name);
  const std::string text(bytes.begin(), bytes.end());
  const auto decoded = orvi::test::Cp932ToUtf32(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(orvi::JLength(text), static_cast<int>(decoded->size()));
  const Chars chars = Characters(text);
  EXPECT_EQ(chars.size(), decoded->size());
  // Every line's characters: copy and search agree with the characters iconv sees.
  const int n = static_cast<int>(chars.size());
  // Samples every 97th character. Near the end fewer than 40 characters may remain, and both sides
  // then stop at the end of the text.
  for (int index = 1; index < n; index += 97) {
    EXPECT_EQ(orvi::JCopy(text, index, 40), Join(chars, static_cast<std::size_t>(index - 1),
                                                 static_cast<std::size_t>(index - 1 + 40)));
  }
  const std::string word = "チュートリアル";
  const int found = orvi::JPos(word, text);
  // Zero means not found. A hit is a character position, not a byte position, so it can go
  // straight into JCopy.
  ASSERT_GT(found, 0);
  EXPECT_EQ(orvi::JCopy(text, found, orvi::JLength(word)), word);
}

TEST(SjisRoutines, Quirks) {
  const std::string abc = "日本a";  // five bytes, three characters
  EXPECT_EQ(orvi::JLength(abc), 3);
  EXPECT_EQ(orvi::JByteIndex(abc, 3), 5);
  // Positions below 1 give the first byte, and those past the end give one past the last byte,
  // here 6.
  EXPECT_EQ(orvi::JByteIndex(abc, 0), 1);
  EXPECT_EQ(orvi::JByteIndex(abc, 9), 6);
  EXPECT_EQ(orvi::JPos("b", "日b"), 2);
  EXPECT_EQ(orvi::JPos("\\", "表"), 0);  // 95 5C: the trail byte is never matched
  EXPECT_EQ(orvi::JPos("\\", "表\\"), 2);
  EXPECT_EQ(orvi::JPos("", "abc"), 0);
  EXPECT_EQ(orvi::JPos("abcd", "abc"), 0);

  struct CopyCase {
    int index, count;
    std::string expected;
  };
  // At index 1 or below, a count of zero or less still copies the first character; at index 2 a
  // count of 0 copies nothing.
  const CopyCase copies[] = {{1, 0, "日"},  {0, -3, "日"}, {2, 0, ""},
                             {2, 5, "本a"}, {4, 1, ""},    {3, 1, "a"}};
  for (const CopyCase& c : copies) {
    SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
    EXPECT_EQ(orvi::JCopy(abc, c.index, c.count), c.expected);
  }
  EXPECT_EQ(orvi::JCopy("", 1, 5), "");

  struct EditCase {
    int index, count;
    std::string deleted, inserted;  // JDelete(s, index, count); JInsert("x", s, index)
  };
  // Unlike JCopy, JDelete with index 1 and count 0 touches nothing. Index 0 acts as 1 for both
  // edits; past the end, deleting does nothing and inserting appends.
  const EditCase edits[] = {{2, 100, "日", "日x本a"},
                            {10, 1, abc, abc + "x"},
                            {0, 1, "本a", "x日本a"},
                            {1, 0, abc, "x日本a"},
                            {3, 1, "日本", "日本xa"}};
  for (const EditCase& c : edits) {
    SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
    std::string d = abc;
    orvi::JDelete(d, c.index, c.count);
    EXPECT_EQ(d, c.deleted);
    std::string i = abc;
    orvi::JInsert("x", i, c.index);
    EXPECT_EQ(i, c.inserted);
  }
  std::string empty;
  orvi::JInsert("x", empty, 5);
  EXPECT_EQ(empty, "x");

  EXPECT_EQ(orvi::JTrim("\x81\x40 a \x81\x40"), "a");
  EXPECT_EQ(orvi::JTrim("  "), "");
  EXPECT_EQ(orvi::JTrim("\x83\x40"), "\x83\x40");  // ァ: its 0x40 is no full-width space
  std::string right =
      "a\x81\x81\x40";  // ＝ (81 81), then a plain @: that 81 40 is no full-width space
  // Matching the last two bytes alone would cut the text to "a\x81", so character boundaries must
  // decide what is a space.
  orvi::JTrimRight(right);
  EXPECT_EQ(right, "a\x81\x81\x40");
  std::string left = " \x81\x40x ";
  orvi::JTrimLeft(left);
  EXPECT_EQ(left, "x ");

  // Byte positions are 1-based, so 0 and size + 1 are the nearest invalid ones.
  EXPECT_EQ(orvi::test::ErrorOf([] { orvi::JIsTrailByte("abc", 0); }), "Illegal Index");
  EXPECT_EQ(orvi::test::ErrorOf([] { orvi::JIsTrailByte("abc", 4); }), "Illegal Index");
  EXPECT_FALSE(orvi::JIsTrailByte("\x83", 1));
  EXPECT_EQ(orvi::JCharCode("", 1), 0);
  EXPECT_EQ(orvi::JCharCode(abc, 4), 0);
  EXPECT_EQ(orvi::JCharCode("a\x83", 2), 0x83);  // a final lone lead byte
  EXPECT_EQ(orvi::JLength("a\x83"), 2);
}

TEST(SjisRoutines, SplitToken) {
  struct Case {
    std::string s, delimiters, token, rest;
  };
  // The delimiters are a set of single characters, and only the first one found is consumed:
  // "a,b,c" leaves "b,c". Without a match the whole text becomes the token and the rest is empty.
  const Case cases[] = {
      {"", ",", "", ""},          {"a,b", "", "a,b", ""},
      {"a,b,c", ",", "a", "b,c"}, {"表,x", "\\,", "表", "x"},  // the 5C of 表 is no delimiter
      {"abc", ";", "abc", ""},    {",a", ",", "", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    // The token starts non-empty so that a call which fails to overwrite it, say for an empty
    // text, is noticed.
    std::string s = c.s, token = "stale";
    orvi::JSplitToken(s, c.delimiters, token);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(s, c.rest);
  }
}

}  // namespace
