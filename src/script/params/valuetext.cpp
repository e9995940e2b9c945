/*
 * Converts script numbers to and from text and narrows floats to integers, in free functions that
 * share no state. The two readers check the syntax and give nullopt for text that does not fit, so
 * a caller can tell bad text from zero. FloatToText rebuilds its digits from a rounded scientific
 * form. CheckedFloat reports by throwing, while FloatToInt has a result for every input.
 */
#include "script/params/valuetext.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/digits.h"
#include "core/errors.h"

namespace orvi {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int32_t> TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // The limit is 2^31, one above INT32_MAX, because the sign is not applied yet: "-2147483648" has
  // to get through here. The range test below then turns away the same digits without the minus.
  const auto digits = ParseDigits(text.substr(i), base, std::uint64_t{1} << 31);
  if (!digits) return std::nullopt;
  auto value = static_cast<std::int64_t>(*digits);
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<long double> TextToFloat(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  const std::string_view t = text.substr(begin, end - begin);
  // The syntax is checked here; the conversion itself is the library's correctly rounded one,
  // which knows no locale.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not. This also
  // ensures that t is not empty when t[0] is read below.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // from_chars takes no "+" sign.
  const std::string_view number = t[0] == '+' ? t.substr(1) : t;
  long double value = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                         std::chars_format::general);
  // For a number out of range from_chars still moves ptr past the whole text but leaves value
  // unset, so that case passes here and gets its value below.
  if (ptr != number.data() + number.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for the type: the sign's infinity or zero, as arithmetic would give.
    const bool negative = number[0] == '-';
    const std::size_t e = number.find_first_of("eE");
    // An exponent digit was required above, so number[e + 1] exists. "1e-5000" becomes 0 and
    // "-1e5000" negative infinity.
    const bool tiny = e != std::string_view::npos && number[e + 1] == '-';
    value = tiny ? 0.0L : HUGE_VALL;
    if (negative) value = -value;
  }
  return value;
}

std::string FloatToText(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Catches negative zero too, which would otherwise come out as "-0".
  if (value == 0) return "0";
  // 15 significant digits, correctly rounded: d.dddddddddddddde±x.
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string s(buffer, r.ptr);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t e = s.find('e');
  const int exponent = std::stoi(s.substr(e + 1));
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);  // 15 digits
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // The exponent belongs to the rounded digits: 999999999999999.9 has already become 1 with
  // exponent 15 and prints as "1E15".
  if (exponent < 15 && exponent >= -5) {
    if (exponent >= 0) {
      // Digits 15 with exponent 3 need two zeros and give "1500"; digits 12345 with exponent 3 are
      // split after the fourth and give "1234.5".
      if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
        out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
      } else {
        out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
              digits.substr(static_cast<std::size_t>(exponent) + 1);
      }
    } else {
      out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  }
  return negative ? "-" + out : out;
}

std::int32_t FloatToInt(long double value) {
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  // Casting a value outside the int64 range is undefined, so it must be caught first. -2^63 itself
  // still fits.
  if (std::isnan(value) || value >= kLimit || value < -kLimit)
    return 0;  // the indefinite integer's low half
  const auto whole = static_cast<std::int64_t>(std::trunc(value));
  // 4294967301.7 truncates to 2^32 + 5 and gives 5; 3000000000 gives -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

long double CheckedFloat(long double result, long double divisor) {
  if (std::isfinite(result)) return result;
  // Tested before NaN, so that 0/0 is reported as a division by zero.
  if (divisor == 0) throw EOrviError("Floating point division by zero");
  if (std::isnan(result)) throw EOrviError("Invalid floating point operation");
  throw EOrviError("Floating point overflow");
}

}  // namespace orvi
