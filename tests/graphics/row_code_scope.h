#pragma once

// Runs a test's draws in one coding of the row routines and restores the coding in use after.

#include <string>
#include <vector>

#include "graphics/dibx_rows.h"

namespace orvi::test {

class TRowCodeScope {
 public:
  // False from Active when the processor lacks the coding; nothing is changed then.
  explicit TRowCodeScope(TRowCode code) : m_saved(GetRowCode()), m_active(SetRowCode(code)) {}
  TRowCodeScope(const TRowCodeScope&) = delete;
  TRowCodeScope& operator=(const TRowCodeScope&) = delete;
  ~TRowCodeScope() { SetRowCode(m_saved); }
  bool Active() const { return m_active; }

 private:
  TRowCode m_saved;
  bool m_active;
};

inline constexpr TRowCode kRowCodes[] = {rcPortable, rcSSE2, rcAVX2};

inline std::string RowCodeName(TRowCode code) {
  switch (code) {
    case rcPortable:
      return "portable";
    case rcSSE2:
      return "sse2";
    case rcAVX2:
      return "avx2";
  }
  return "unknown";
}

}  // namespace orvi::test
