// Narrow string literals must hold the system's own CP932 bytes, as iconv encodes the text.

#include <gtest/gtest.h>

#include <string>

#include "support/cp932_oracle.h"

namespace {

std::string FromU8(const char8_t* s) {
  return std::string(reinterpret_cast<const char*>(s));
}

TEST(Charset, JapaneseLiteralsCompileToCp932) {
  struct Case {
    std::string literal;
    std::string utf8;
  };
  // ソ and 表 end in 0x5C, the byte of a backslash: the compiler must not take it for an escape.
  const Case cases[] = {
      {"%s:ファイルがありません", FromU8(u8"%s:ファイルがありません")},
      {"構文エラー", FromU8(u8"構文エラー")},
      {"ソ表能", FromU8(u8"ソ表能")},
      {"ｶﾞｳﾞ　全角", FromU8(u8"ｶﾞｳﾞ　全角")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const auto expected = orvi::test::Utf8ToCp932(c.utf8);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(c.literal, *expected);
  }
}

TEST(Charset, KnownBytes) {
  // A fixed point that does not depend on iconv: ソ is 0x83 0x5C, 表 is 0x95 0x5C.
  EXPECT_EQ(std::string("ソ表"), std::string("\x83\x5C\x95\x5C"));
}

}  // namespace
