#pragma once

// Conversion between the system's Shift-JIS (CP932) text and the UTF-8 and UTF-16 of the world
// outside: file names on disk, the window title, fonts, dialogs, PE resource names.

#include <optional>
#include <string>
#include <string_view>

namespace orvi::platform {

// CP932 to UTF-8. A byte sequence that is not CP932 becomes U+FFFD and the conversion goes on.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932. A character that CP932 lacks, or an invalid UTF-8 sequence, becomes '?'.
std::string Utf8ToCp932(std::string_view utf8);

// The same conversions, nothing when any character has no exact counterpart (a byte sequence that
// is not CP932, a character that CP932 lacks, invalid UTF-8): for text that must reach the other
// side unchanged or not at all, such as a path or an address.
std::optional<std::string> Cp932ToUtf8Exact(std::string_view cp932);
std::optional<std::string> Utf8ToCp932Exact(std::string_view utf8);

// CP932 to UTF-16, with the same replacement as Cp932ToUtf8.
std::u16string Cp932ToUtf16(std::string_view cp932);

}  // namespace orvi::platform
