/*
 * Converts text to 32-bit integers and cuts the folder part from a path. The two integer parsers
 * step over spaces, sign and base prefix in the same way and leave the digits to ParseDigits, but
 * they differ in the prefixes they accept and in negated hexadecimal. StrToInt is TryStrToInt with
 * an exception in place of false.
 */
#include "core/sysutils.h"

#include "core/digits.h"
#include "core/errors.h"
#include "core/jstrm.h"

namespace orvi {

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const auto digits = ParseDigits(text.substr(i), base, std::uint64_t{1} << 32);
  if (!digits) return fallback;
  auto value = static_cast<std::int64_t>(*digits);
  // Negated hexadecimal goes through the signed range check: "-$80000000" gives INT32_MIN, but
  // "-$FFFFFFFF" gives the fallback, where TryStrToInt answers 1.
  if (negative) value = -value;
  // Hexadecimal spellings may give the whole 32-bit pattern ($FFFFFFFF is -1).
  if (base == 16 && !negative && value <= 0xFFFFFFFFll)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<std::int32_t>(value);
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // The decimal limit is 2^31, one above INT32_MAX, so that "-2147483648" gets through; the same
  // digits without a minus are refused below.
  const auto digits =
      ParseDigits(text.substr(i), hex ? 16 : 10, hex ? 0xFFFFFFFFu : std::uint64_t{1} << 31);
  if (!digits) return false;
  if (hex) {
    std::uint32_t bits = static_cast<std::uint32_t>(*digits);
    // Unsigned subtraction wraps, so "-$1" becomes $FFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  if (!negative && *digits > 2147483647u) return false;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*digits))
                   : static_cast<std::int32_t>(*digits);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    throw EOrviError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

std::string ExtractFilePath(std::string_view path) {
  std::size_t end = 0;
  // Stepping by whole characters keeps a trail byte equal to a separator from ending the folder.
  // "C:\data\a.txt" gives end = 8, and "C:a.txt" gives "C:".
  for (std::size_t i = 0; i < path.size(); i += CharByteLength(path, i)) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') end = i + 1;
  }
  return std::string(path.substr(0, end));
}

}  // namespace orvi
