#pragma once

// Writes compiled expressions byte by byte, for fixtures of the evaluator and of pages.

#include <cstdint>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi::test {

struct TExprOperand {
  std::uint8_t Kind = 0;  // 1 int, 2 float, 3 flag, 4 string, anything else: a variable name
  std::int32_t Int = 0;
  long double Float = 0;
  bool Flag = false;
  std::string Text;  // the string, or the variable name

  static TExprOperand I(std::int32_t v) { return {1, v, 0, false, {}}; }
  static TExprOperand F(long double v) { return {2, 0, v, false, {}}; }
  static TExprOperand B(bool v) { return {3, 0, 0, v, {}}; }
  static TExprOperand S(std::string v) { return {4, 0, 0, false, std::move(v)}; }
  static TExprOperand V(std::string name) { return {0, 0, 0, false, std::move(name)}; }
};

class TExprWriter {
 public:
  TExprWriter& Op(std::uint8_t opcode, const std::string& target,
                  const std::vector<TExprOperand>& operands, std::uint8_t funcId = 0);
  std::vector<std::uint8_t> Bytes() const;
  // The expression as a stream positioned at its start.
  orvi::TMemoryStream Stream() const;

 private:
  struct TOp {
    std::uint8_t Code, FuncId;
    std::string Target;
    std::vector<TExprOperand> Operands;
  };
  std::vector<TOp> m_ops;
};

}  // namespace orvi::test
