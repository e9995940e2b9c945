#pragma once

// Writes page files byte by byte: version, return kind, property sets of any count and size, and
// commands with their headers and bodies, each body from a layout table of its own (so a reader
// that misreads a layout does not agree with the builder by sharing its table).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/expr_writer.h"

namespace orvi::test {

// One body field's value as the builder writes it.
struct TPageField {
  char Kind;  // 'E' expression, 'S' string, 'I' int32, 'B' byte, 'D' data, 'L' expressions
  std::vector<std::uint8_t> Bytes;  // E: an expression stream; D: the data
  std::string Text;
  std::int32_t Int = 0;
  std::vector<std::vector<std::uint8_t>> List;  // L: expression streams
};

struct TPageCommand {
  std::uint8_t Opcode = 0;
  std::int32_t Indent = 0;
  std::uint8_t Skip = 0, Continue = 0;
  std::int32_t Line = 0;
  std::vector<std::vector<std::uint8_t>>
      Properties;  // expressions of the set's members, in id order
  std::vector<TPageField> Fields;
};

class TPageBuilder {
 public:
  std::int32_t Version = 117;
  std::uint8_t ReturnKind = 1;
  std::int32_t SetSize = 22;
  std::int32_t SetCount = 64;
  // Property sets by opcode (up to SetCount; bytes past 22 are written as 0xEE filler).
  std::vector<std::vector<std::uint8_t>> Sets = std::vector<std::vector<std::uint8_t>>(70);
  std::vector<TPageCommand> Commands;

  void AddProperty(std::uint8_t opcode, int id);
  // The field kinds of an opcode's body at the builder's page version ('E', 'S', 'I', 'B', 'D',
  // 'L'), and whether it starts with the set's property expressions.
  static std::string BodyKinds(std::uint8_t opcode, std::int32_t version, bool& properties);
  // A command with a distinct value in every field (seeded by `seed`), ready to add.
  TPageCommand Sample(std::uint8_t opcode, int seed) const;
  std::vector<std::uint8_t> Bytes() const;
};

// An expression that gives the integer `value`.
std::vector<std::uint8_t> ValueExpression(std::int32_t value);

}  // namespace orvi::test
