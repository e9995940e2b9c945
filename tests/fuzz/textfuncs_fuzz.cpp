// Calls one of the built-in text functions with arguments made from arbitrary bytes, through the
// evaluator, over a table holding a text variable "v" and an integer variable "n".
//
// Bytes: a function byte (one of the family's ids), an argument-count byte (within the
// function's range), the starting text of "v" (a length byte, then its bytes), then per argument
// a kind byte and its payload: an integer (one byte picking a value near a limit, or four bytes),
// a text (a length byte, then its bytes), a flag, a float, or "v" or "n" themselves.
//
// What must hold: the expression saves to the bytes it was loaded from (a literal argument is
// never changed), no result or variable holds a text past the functions' limit, and every
// temporary goes with the run.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"

namespace {

constexpr std::uint8_t kTextFunctions[] = {0,  1,  5,  6,  7,  8,  9,  10,  11,  12,  13,  14,
                                           15, 16, 17, 18, 20, 64, 73, 74,  75,  76,  77,  78,
                                           79, 80, 81, 82, 83, 85, 86, 133, 138, 139, 152, 153};

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::int32_t Int() {
    static constexpr std::int32_t kNear[] = {0,
                                             1,
                                             -1,
                                             2,
                                             3,
                                             9,
                                             INT32_MAX,
                                             INT32_MIN,
                                             INT32_MAX - 1,
                                             8 * 1024 * 1024,
                                             16 * 1024 * 1024,
                                             16 * 1024 * 1024 + 1};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  std::string Text() {
    const std::size_t n = Byte();
    std::string s;
    for (std::size_t i = 0; i < n && m_at < m_size; ++i) s += static_cast<char>(m_data[m_at++]);
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvi::test::TExprOperand;
  TInput in(data, size);
  const std::uint8_t id = kTextFunctions[in.Byte() % sizeof kTextFunctions];
  const orvi::TSysFuncInfo& info = orvi::SysFuncTable[id];
  const int count = info.MinArgs + in.Byte() % (info.MaxArgs - info.MinArgs + 1);

  // One table for every input (making its system variables is most of a run's time): the run
  // leaves no temporary behind, and both variables are set anew here.
  static const std::array<orvi::TCustomParam*, 2> variables = [] {
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    return std::array<orvi::TCustomParam*, 2>{
        orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "v").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "n").Value.get()};
  }();
  orvi::TCustomParam& v = *variables[0];
  v.SetStr(in.Text());
  variables[1]->SetInt(0);
  std::vector<TExprOperand> args;
  for (int i = 0; i < count; ++i) {
    switch (in.Byte() % 6) {
      case 0:
        args.push_back(TExprOperand::I(in.Int()));
        break;
      case 1:
        args.push_back(TExprOperand::S(in.Text()));
        break;
      case 2:
        args.push_back(TExprOperand::B(in.Byte() & 1));
        break;
      case 3: {
        double x;
        std::uint8_t b[sizeof x];
        for (auto& byte : b) byte = in.Byte();
        std::memcpy(&x, b, sizeof x);
        args.push_back(TExprOperand::F(x));
        break;
      }
      case 4:
        args.push_back(TExprOperand::V("v"));
        break;
      default:
        args.push_back(TExprOperand::V("n"));
        break;
    }
  }
  const auto bytes = orvi::test::TExprWriter()
                         .Op(orvi::ocFunc, "____0", args, id)
                         .Op(orvi::ocTo, "____arg", {TExprOperand::V("____0")})
                         .Bytes();
  orvi::TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  orvi::TOrviParser parser;
  parser.LoadFromStream(s);
  parser.Execute();
  orvi::TMemoryStream saved;
  parser.SaveToStream(saved);
  if (saved.GetSize() != static_cast<std::int64_t>(bytes.size()) ||
      std::memcmp(saved.Memory(), bytes.data(), bytes.size()) != 0)
    __builtin_trap();
  if (parser.Result && parser.Result->GetStr().size() > orvi::kMaxFunctionText) __builtin_trap();
  if (v.GetStr().size() > 2 * 255) __builtin_trap();  // its own text, and one text inserted
  if (orvi::ParamMan->Count() != orvi::kSystemVariableCount + 2) __builtin_trap();
  return 0;
}
