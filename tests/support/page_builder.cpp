/*
 * Builds the bytes of a compiled page, so tests can feed a loader pages with known contents. A
 * table gives the body layout of each opcode; BodyKinds resolves it for a page version, Sample
 * fills such a body with values derived from a seed, and Bytes writes the header, the property
 * sets and then the commands. The property sets matter twice: Sample reads them to decide how many
 * property expressions a command gets, and Bytes stores them. Hence Version and the sets must be
 * settled before Sample is called.
 */
#include "support/page_builder.h"

#include <map>

namespace orvi::test {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& b, const std::string& s) {
  Put32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// The bodies as the command families store them: kinds, and the first version of a field marked
// by a number after it ("E107" is an expression from version 107 on).
const std::map<int, std::string>& Bodies() {
  static const std::map<int, std::string> bodies = {
      {0, "E"},
      {1, "E"},
      {3, "S"},
      {4, "S I E"},
      {5, "S I S E L"},
      {6, "E"},
      {7, "E E E107"},
      {13, "E E E E L E E E E101 E107 E117"},
      {14, "E"},
      {15, "S B E B"},
      {16, "S"},
      {17, "E E S"},
      {18, "E E E"},
      {19, "E"},
      {20, "D E E E E107"},
      {21, "E E E E107"},
      {26, "E"},
      {27, "S"},
      {28, "E"},
      {29, "E E E E E111"},
      {31, "E I"},
      {32, "E"},
      {33, "E I"},
      {34, "E I"},
      {35, "E I"},
      {38, "E S I105 E"},
      {39, "E"},
      {40, "S I B"},
      {41, "S I B"},
      {55, "E"},
      {57, "E E E E E E E108"},
      {58, "E E111"},
      {59, "P E L"},
      {60, "P E L"},
  };
  return bodies;
}

// These opcodes carry property expressions and have no entry in the table above, so BodyKinds
// gives them no further fields.
bool IsCreator(int op) {
  for (int c :
       {8, 9, 10, 11, 12, 23, 24, 25, 30, 36, 37, 42, 43, 44, 48, 49, 50, 51, 52, 53, 54, 56}) {
    if (c == op) return true;
  }
  return false;
}

}  // namespace

// One operation with opcode 1, target "____arg" and a single integer operand, 25 bytes in all
// whatever the value.
std::vector<std::uint8_t> ValueExpression(std::int32_t value) {
  return TExprWriter().Op(1, "____arg", {TExprOperand::I(value)}).Bytes();
}

// Marks a property as present for the opcode, one bit per id with the lowest bit first: id 10 sets
// bit 2 of byte 1. The set grows to 22 bytes on first use, which holds ids 0 to 175.
void TPageBuilder::AddProperty(std::uint8_t opcode, int id) {
  std::vector<std::uint8_t>& set = Sets[opcode];
  if (set.size() < 22) set.resize(22, 0);
  set[static_cast<std::size_t>(id / 8)] |= static_cast<std::uint8_t>(1 << (id % 8));
}

// Returns the field letters that exist in the given version, and reports through properties
// whether property expressions come before them. "E E E107" gives "EE" for version 106 and "EEE"
// for 107; "P E L" gives "EL" with properties true. An opcode without an entry gives an empty
// string.
std::string TPageBuilder::BodyKinds(std::uint8_t opcode, std::int32_t version, bool& properties) {
  properties = IsCreator(opcode);
  const auto it = Bodies().find(opcode);
  if (it == Bodies().end()) return std::string();
  std::string kinds;
  std::size_t i = 0;
  const std::string& text = it->second;
  while (i < text.size()) {
    const char kind = text[i++];
    // A letter without a number keeps 0 here and so passes the version test for every version from
    // 0 up.
    std::int32_t from = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      from = from * 10 + (text[i++] - '0');
    while (i < text.size() && text[i] == ' ') ++i;
    if (kind == 'P') {
      properties = true;
      continue;
    }
    if (version >= from) kinds += kind;
  }
  return kinds;
}

TPageCommand TPageBuilder::Sample(std::uint8_t opcode, int seed) const {
  TPageCommand c;
  c.Opcode = opcode;
  c.Indent = seed % 5;
  c.Skip = static_cast<std::uint8_t>(seed % 2);
  c.Continue = static_cast<std::uint8_t>((seed / 2) % 2);
  c.Line = 1000 + seed;
  bool properties = false;
  const std::string kinds = BodyKinds(opcode, Version, properties);
  if (properties) {
    const std::vector<std::uint8_t>& set = Sets[opcode];
    // Walks the ids upward so that the expressions stand in the order of the set bits. The value
    // names its origin: seed 2 and id 10 give 2010.
    for (int id = 0; id < 171; ++id) {
      if (static_cast<std::size_t>(id / 8) < set.size() &&
          (set[static_cast<std::size_t>(id / 8)] >> (id % 8) & 1)) {
        c.Properties.push_back(ValueExpression(seed * 1000 + id));
      }
    }
  }
  int k = 0;
  for (char kind : kinds) {
    TPageField f;
    f.Kind = kind;
    // Each field gets its own number, so swapped fields show up: with seed 3 the second field is
    // 301.
    const int v = seed * 100 + k++;
    switch (kind) {
      case 'E':
        f.Bytes = ValueExpression(v);
        break;
      case 'S':
        f.Text = "表示" + std::to_string(v);
        break;
      case 'I':
        // Negative, so that a reader which loses the sign is noticed.
        f.Int = -v;
        break;
      case 'B':
        f.Int = v % 256;
        break;
      case 'D':
        f.Bytes = {static_cast<std::uint8_t>(v), 0x83, 0x5C, 0};
        break;
      // The remaining letter is L, filled with two expressions with consecutive values.
      default:
        f.List = {ValueExpression(v), ValueExpression(v + 1)};
        break;
    }
    c.Fields.push_back(std::move(f));
  }
  return c;
}

// Writes what the members hold without checking commands against the layout table, so a command
// edited by hand goes out as it is. SetCount must not exceed the number of entries in Sets.
std::vector<std::uint8_t> TPageBuilder::Bytes() const {
  std::vector<std::uint8_t> b;
  Put32(b, static_cast<std::uint32_t>(Version));
  b.push_back(ReturnKind);
  Put32(b, static_cast<std::uint32_t>(SetCount));
  Put32(b, static_cast<std::uint32_t>(SetSize));
  for (std::int32_t i = 0; i < SetCount; ++i) {
    const std::vector<std::uint8_t>& set = Sets[static_cast<std::size_t>(i)];
    for (std::int32_t k = 0; k < SetSize; ++k) {
      // A set shorter than 22 bytes is filled up with zeros, meaning no property; positions from
      // 22 on get 0xEE whatever the set holds. With SetSize 24 each set ends in two 0xEE bytes,
      // and with a SetSize below 22 it is cut short.
      b.push_back(static_cast<std::size_t>(k) < set.size() && k < 22
                      ? set[static_cast<std::size_t>(k)]
                      : (k < 22 ? 0 : 0xEE));
    }
  }
  Put32(b, static_cast<std::uint32_t>(Commands.size()));
  for (const TPageCommand& c : Commands) {
    b.push_back(c.Opcode);
    Put32(b, static_cast<std::uint32_t>(c.Indent));
    b.push_back(c.Skip);
    b.push_back(c.Continue);
    Put32(b, static_cast<std::uint32_t>(c.Line));
    // No count precedes the expressions, so their number has to agree with the bits of the
    // opcode's set for a reader to find the fields behind them.
    for (const auto& e : c.Properties) b.insert(b.end(), e.begin(), e.end());
    for (const TPageField& f : c.Fields) {
      // The kind itself is not written; a reader has to know the layout from the opcode and the
      // version.
      switch (f.Kind) {
        case 'E':
          b.insert(b.end(), f.Bytes.begin(), f.Bytes.end());
          break;
        case 'S':
          PutText(b, f.Text);
          break;
        case 'I':
          Put32(b, static_cast<std::uint32_t>(f.Int));
          break;
        case 'B':
          b.push_back(static_cast<std::uint8_t>(f.Int));
          break;
        case 'D':
          Put32(b, static_cast<std::uint32_t>(f.Bytes.size()));
          b.insert(b.end(), f.Bytes.begin(), f.Bytes.end());
          break;
        default:
          Put32(b, static_cast<std::uint32_t>(f.List.size()));
          for (const auto& e : f.List) b.insert(b.end(), e.begin(), e.end());
          break;
      }
    }
  }
  return b;
}

}  // namespace orvi::test
