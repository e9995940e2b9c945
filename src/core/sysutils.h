#pragma once

// Small conversions and helpers that many units share.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {

// The integer a text spells, or `fallback`: optional leading spaces, an optional sign, then
// decimal digits, or hexadecimal ones after "$" or "0x"; nothing else may follow. Values outside
// int32 give the fallback.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// The platform's integer conversion: optional leading spaces, an optional sign, then decimal
// digits, or hexadecimal ones after "$", "0x", "x" or "X" (up to all 32 bits, so "$FFFFFFFF" is
// -1); nothing else may follow. Decimal values outside int32 are refused. TryStrToInt leaves
// `value` unchanged and answers false for any other text; StrToInt raises
// "'%s' is not a valid integer value" (the text) for it.
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToInt(std::string_view text);

// The folder part of a path, up to and including its last separator ("\", "/" or ":"); trail
// bytes are stepped over. "" when there is none.
std::string ExtractFilePath(std::string_view path);

// The trace routine the host labels its start-up and shutdown steps with. It does nothing.
inline void TraceLog(std::string_view /*label*/, std::int32_t /*value*/) {}

}  // namespace orvi
