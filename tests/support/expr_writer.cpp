/*
 * Encodes a list of operations into the bytes of a compiled expression. Op just queues an
 * operation and returns the writer for chaining; Bytes does the whole encoding from the queue, and
 * Stream wraps its result. Integers are written as 32 bits low byte first, and each text follows
 * its own length.
 */
#include "support/expr_writer.h"

#include <cstring>

namespace orvi::test {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& b, const std::string& s) {
  Put32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

}  // namespace

TExprWriter& TExprWriter::Op(std::uint8_t opcode, const std::string& target,
                             const std::vector<TExprOperand>& operands, std::uint8_t funcId) {
  m_ops.push_back({opcode, funcId, target, operands});
  return *this;
}

std::vector<std::uint8_t> TExprWriter::Bytes() const {
  std::vector<std::uint8_t> b;
  Put32(b, static_cast<std::uint32_t>(m_ops.size()));
  for (const TOp& op : m_ops) {
    b.push_back(op.Code);
    PutText(b, op.Target);
    Put32(b, static_cast<std::uint32_t>(op.Operands.size()));
    // The function byte sits between the operand count and the first operand, and just for opcode
    // 11; with other opcodes a funcId given to Op is dropped.
    if (op.Code == 11) b.push_back(op.FuncId);
    for (const TExprOperand& o : op.Operands) {
      b.push_back(o.Kind);
      switch (o.Kind) {
        case 1:
          Put32(b, static_cast<std::uint32_t>(o.Int));
          break;
        case 2: {
          // The x87 80-bit form is the first ten bytes of a long double on this machine.
          std::uint8_t raw[sizeof(long double)];
          std::memcpy(raw, &o.Float, sizeof raw);
          b.insert(b.end(), raw, raw + 10);
          break;
        }
        case 3:
          b.push_back(o.Flag ? 1 : 0);
          break;
        default:
          PutText(b, o.Text);
          break;
      }
    }
  }
  return b;
}

orvi::TMemoryStream TExprWriter::Stream() const {
  const std::vector<std::uint8_t> b = Bytes();
  orvi::TMemoryStream s;
  s.Write(b.data(), static_cast<std::int64_t>(b.size()));
  // Writing leaves the position at the end, so without this a reader would find nothing.
  s.SetPosition(0);
  return s;
}

}  // namespace orvi::test
