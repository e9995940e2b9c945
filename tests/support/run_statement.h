#pragma once

// Compiles a statement of the script language and runs it, as a page's expression runs.

#include <memory>
#include <string>

#include "script/params/parser.h"

namespace orvi::test {

// The parser after the run: it keeps the statement's result and the error it ended with.
std::unique_ptr<TOrviParser> RunStatement(const std::string& text);

// The error the statement ended with, or "".
inline std::string RunStatementError(const std::string& text) {
  return RunStatement(text)->LastError;
}

}  // namespace orvi::test
