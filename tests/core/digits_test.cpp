// Digit runs and whole decimal numbers in text, against the C library's own conversions.

#include "core/digits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using orvi::ParseDecimal;
using orvi::ParseDigits;

// Pins the edges of ParseDigits by hand: empty text, signs, blanks and digits outside the base are
// refused, and so is a value past the limit, even where 64-bit arithmetic would wrap.
TEST(UtilDigits, Table) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  const struct {
    const char* Text;
    int Base;
    // Inclusive: with limit 7, a zero-padded "7" is accepted and "8" is refused.
    std::uint64_t Limit;
    // Empty means refused, which keeps a failure apart from a parsed 0.
    std::optional<std::uint64_t> Expected;
  } cases[] = {
      {"", 10, kMax, std::nullopt},
      {"0", 10, kMax, 0},
      {"0012", 10, kMax, 12},
      {"18446744073709551615", 10, kMax, kMax},
      {"18446744073709551616", 10, kMax, std::nullopt},  // one past: no wrap to 0
      {"99999999999999999999999999", 10, kMax, std::nullopt},
      {"000000000000000000000000000007", 10, 7, 7},  // leading zeros never pass a limit
      {"8", 10, 7, std::nullopt},
      {"9", 10, 5, std::nullopt},  // a digit above the limit on its own
      {"1a", 10, kMax, std::nullopt},
      {"ff", 10, kMax, std::nullopt},
      {"fF", 16, kMax, 255},
      {"FFFFFFFF", 16, 0xFFFFFFFF, 0xFFFFFFFF},
      {"100000000", 16, 0xFFFFFFFF, std::nullopt},
      {"ffffffffffffffff", 16, kMax, kMax},
      {"10000000000000000", 16, kMax, std::nullopt},
      {"g", 16, kMax, std::nullopt},
      {" 1", 10, kMax, std::nullopt},
      {"1 ", 10, kMax, std::nullopt},
      {"+1", 10, kMax, std::nullopt},
      {"\x82\x4F", 10, kMax, std::nullopt},  // a full-width 0 is no digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Text << " base " << c.Base);
    EXPECT_EQ(ParseDigits(c.Text, c.Base, c.Limit), c.Expected);
  }
}

// The fixed seed makes a failing round repeatable.
TEST(UtilDigits, RandomRunsAgainstStrtoull) {
  std::mt19937_64 rng(4711);
  const char* const alphabet = "0123456789abcdefABCDEF";
  for (int round = 0; round < 20000; ++round) {
    const int base = rng() % 2 ? 10 : 16;
    // Up to 24 digits, past the 20 decimal or 16 hex digits of the largest 64-bit value, so
    // overflow occurs too. Never empty: strtoull would leave end on the terminator and pass the
    // check below with 0.
    std::string text(1 + rng() % 24, '0');
    // Base 10 draws from the first ten characters only. With no 'x' in the alphabet, strtoull
    // can't meet the "0x" prefix it accepts in base 16.
    for (char& c : text) c = alphabet[rng() % (base == 10 ? 10 : 22)];
    // The random shift spreads limits over all magnitudes; unshifted, nearly all would be too
    // large to refuse a short run.
    const std::uint64_t limit = rng() >> (rng() % 64);
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would spoil later
    // rounds.
    errno = 0;
    char* end = nullptr;
    const unsigned long long oracle = std::strtoull(text.c_str(), &end, base);
    ASSERT_EQ(*end, '\0');
    // On overflow strtoull returns the largest value, which is also a valid result; only errno
    // tells them apart.
    const bool fits = errno != ERANGE && oracle <= limit;
    const auto ours = ParseDigits(text, base, limit);
    ASSERT_EQ(ours.has_value(), fits) << text << " base " << base << " limit " << limit;
    if (fits) {
      ASSERT_EQ(*ours, oracle) << text;
    }
  }
}

// std::from_chars reads the same syntax but takes no "+": the oracle strips one first.
std::optional<std::int32_t> FromChars(const std::string& text) {
  std::string_view t = text;
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    // Without this, "+-5" would be stripped to "-5" and accepted.
    if (!t.empty() && t[0] == '-') return std::nullopt;
  }
  std::int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars succeeds on a leading number: "12x" gives 12 with ptr at the 'x', so the end must
  // be checked as well.
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

TEST(UtilDigits, DecimalAgainstFromChars) {
  std::vector<std::string> texts = {"",
                                    "+",
                                    "-",
                                    "0",
                                    "-0",
                                    "+0",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "+2147483647",
                                    "00000000000000000002147483647",
                                    "99999999999999999999",
                                    "--5",
                                    "+-5",
                                    "-+5",
                                    " 5",
                                    "5 ",
                                    "12x",
                                    "$10",
                                    "0x10"};
  std::mt19937 rng(99);
  const char* const alphabet = "0123456789+- x";
  for (int round = 0; round < 20000; ++round) {
    std::string t(rng() % 12, '0');
    // About three characters in four are sure to be digits, so many texts parse while signs,
    // blanks and 'x' still turn up.
    for (char& c : t) c = alphabet[rng() % (rng() % 4 == 0 ? 14 : 10)];
    if (rng() % 3 == 0) t.insert(0, 1, "+-"[rng() % 2]);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const auto expected = FromChars(t);
    // A marker: after a refused text, value must still be -77, so ParseDecimal may not touch its
    // output on failure.
    std::int32_t value = -77;
    ASSERT_EQ(ParseDecimal(t, value), expected.has_value()) << '"' << t << '"';
    ASSERT_EQ(value, expected.value_or(-77)) << '"' << t << '"';
  }
}

}  // namespace
