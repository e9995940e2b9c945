#pragma once

// The message of the system error a call raises, or "" when it raises none.

#include <string>

#include "core/errors.h"

namespace orvi::test {

template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EOrviError& e) {
    return e.what();
  }
  return "";
}

}  // namespace orvi::test
