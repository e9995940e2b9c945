#pragma once

// The text forms of script values: integers and floats read from text, floats written as text,
// the one conversion from float to integer that every value uses, and the one check of a float
// result that the evaluator and the built-in functions share. None of them depends on a
// locale: the decimal separator is always ".".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvi {

// Leading blanks, an optional sign, then decimal digits, or hexadecimal digits after "$", "x" or
// "0x" (either case); nothing may follow, and the value must fit in an int32.
std::optional<std::int32_t> TextToInt(std::string_view text);

// Leading and trailing blanks, an optional sign, digits with an optional ".", an optional
// exponent ("E" or "e", optional sign, digits). "inf", "nan" and hexadecimal floats are no
// numbers.
std::optional<long double> TextToFloat(std::string_view text);

// The general format with 15 significant digits: fixed notation when at most 15 digits stand
// before the point and the magnitude is at least 0.00001, else "E" notation without a plus sign
// (1E20); no trailing zeros.
std::string FloatToText(long double value);

// Truncation toward zero to the low 32 bits of the 64-bit result, as the processor's conversion
// gives it: NaN, the infinities and magnitudes beyond the 64-bit range give the "indefinite"
// integer, whose low 32 bits are 0.
std::int32_t FloatToInt(long double value);

// Float results must be numbers: the result itself when finite, else raises "Floating point
// division by zero" when `divisor` is 0, "Invalid floating point operation" for NaN and
// "Floating point overflow" for an infinity.
long double CheckedFloat(long double result, long double divisor = 1);

}  // namespace orvi
