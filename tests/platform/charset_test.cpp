// Conversions at the platform edge, checked against iconv's own tables through the test oracle.

#include "platform/charset.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/cp932_oracle.h"

namespace {

using orvi::platform::Cp932ToUtf8;
using orvi::platform::Utf8ToCp932;

std::string U8(const char8_t* s) {
  return reinterpret_cast<const char*>(s);
}

TEST(PlatformCharset, RoundTripsAndReplacements) {
  const std::string text = "%s:ファイルがありません ｶﾞ ソ表";
  EXPECT_EQ(Cp932ToUtf8(text), U8(u8"%s:ファイルがありません ｶﾞ ソ表"));
  EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(text)), text);
  EXPECT_EQ(*orvi::test::Utf8ToCp932(Cp932ToUtf8(text)), text);
  // A lone lead byte and a byte CP932 leaves unassigned become U+FFFD; the rest goes on.
  EXPECT_EQ(Cp932ToUtf8("a\x80z\x83"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  // Characters CP932 lacks become '?', one per character. (Written as escapes: the test macros
  // turn their arguments into narrow literals, which must be CP932.)
  const std::string lacking = U8(u8"a\U0001F600b\u20ACc");
  EXPECT_EQ(Utf8ToCp932(lacking), "a?b?c");
  EXPECT_EQ(Utf8ToCp932("a\xFF"
                        "b"),
            "a?b");
  EXPECT_EQ(orvi::platform::Cp932ToUtf16("aソ"), u"aソ");
}

TEST(PlatformFiles, HostPaths) {
  EXPECT_EQ(orvi::platform::HostPath("data\\ソ\\表.png"), U8(u8"data/ソ/表.png"));
  EXPECT_EQ(orvi::platform::HostPath("/a/b"), "/a/b");
}

}  // namespace
