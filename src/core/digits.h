#pragma once

// Runs of digits in text, and whole decimal numbers: the one digit loop that every reader of
// numbers in text (script values, settings, XML, save-entry names and tags) builds its own
// prefixes and signs around.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvi {

// The value of `digits`, each byte of which must be a digit of `base` (10, or 16 with a-f in
// either case). Nothing when the run is empty, holds any other byte, or its value passes `limit`
// (checked digit by digit, so no run can wrap, however long).
std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base, std::uint64_t limit);

// A whole decimal number: an optional "+" or "-", then decimal digits, nothing else (no blanks),
// in the int32 range. False, with `value` unchanged, for any other text.
bool ParseDecimal(std::string_view text, std::int32_t& value);

}  // namespace orvi
