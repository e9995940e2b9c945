#pragma once

// Reading a command's stored body fields, for the commands' behaviour: a field the body lacks
// reads as empty (no expression, "", 0).

#include <cstddef>
#include <string>

#include "script/pages/commands.h"

namespace orvi {

inline TOrviParser* ExpressionAt(TCommand& command, std::size_t field) {
  return field < command.Fields.size() ? command.Fields[field].Expression.get() : nullptr;
}

// A condition holds when its expression leaves a value whose flag is true; one that leaves none
// (empty, or an assignment) is false.
inline bool Holds(TOrviParser* expression) {
  if (expression == nullptr) return false;
  expression->Execute();
  return expression->Result && expression->Result->GetFlag();
}

inline bool ConditionHolds(TCommand& command, std::size_t field = 0) {
  return Holds(ExpressionAt(command, field));
}

inline void RunStatement(TCommand& command) {
  if (TOrviParser* e = ExpressionAt(command, 0)) e->Execute();
}

inline const std::string& TextAt(const TCommand& command, std::size_t field) {
  static const std::string empty;
  return field < command.Fields.size() ? command.Fields[field].Text : empty;
}

inline std::int32_t IntAt(const TCommand& command, std::size_t field) {
  return field < command.Fields.size() ? command.Fields[field].Int : 0;
}

}  // namespace orvi
