/*
 * Turns digit text into integers, testing each digit against the limit before adding it; the
 * signed reader wraps its sign and int32 range around the same loop.
 */
#include "core/digits.h"

namespace orvi {
namespace {

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  const auto b = static_cast<std::uint64_t>(base);
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = DigitValue(c, base);
    if (d < 0) return std::nullopt;
    // value * b + d > limit, asked without overflowing.
    const auto u = static_cast<std::uint64_t>(d);
    // With limit 255 and value 25, a digit 5 passes since (255 - 5) / 10 is 25, but a 6 gives 24
    // and is refused.
    if (u > limit || value > (limit - u) / b) return std::nullopt;
    value = value * b + u;
  }
  return value;
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The limit is one past INT32_MAX so that "-2147483648" gets through; the next line refuses that
  // magnitude without a minus.
  const auto magnitude = ParseDigits(text, 10, std::uint64_t{1} << 31);
  if (!magnitude || (!negative && *magnitude > INT32_MAX)) return false;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                             : static_cast<std::int64_t>(*magnitude));
  return true;
}

}  // namespace orvi
