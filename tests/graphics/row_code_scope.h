#pragma once

// Runs a test's draws in one coding of the row routines and restores the coding in use after.

#include <gtest/gtest.h>

#include <memory>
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

// A suite run once in each coding (the parameter), skipped where the processor lacks it.
class TRowCodeTest : public testing::TestWithParam<TRowCode> {
 protected:
  void SetUp() override {
    m_scope = std::make_unique<TRowCodeScope>(GetParam());
    if (!m_scope->Active()) GTEST_SKIP() << "the processor lacks this coding";
  }

 private:
  std::unique_ptr<TRowCodeScope> m_scope;
};

}  // namespace orvi::test
