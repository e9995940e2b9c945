#pragma once

#include <stdexcept>
#include <string>

namespace orvi {

// An error raised by the system. `what()` holds the message as the user sees it: Shift-JIS (CP932)
// bytes, exactly as the original raises it ("%s:ファイルがありません" and the like). Conversion to
// UTF-8 happens only where the message leaves the system (a dialog, a log line on the terminal).
class EOrviError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for stored data whose own counts or sizes cannot be right (a block size of 0, a
// nesting deeper than any real file has): ours, where the original has none.
inline constexpr const char* kDamagedData = "damaged data";

// The message of an index outside a list, shared by every list of the core library.
[[noreturn]] void RaiseListIndexError(long long index);

}  // namespace orvi
