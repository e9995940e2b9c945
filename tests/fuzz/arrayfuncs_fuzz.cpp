// Calls one of the built-in array and variable functions with arguments made from arbitrary
// bytes, through the evaluator, over a table holding an integer array "a", a float array "f", a
// flag array "g", a text array "s" and a reference variable "r" bound to nothing.
//
// Bytes: per array variable a shape byte (one or two dimensions of 1 to 8) and its elements'
// bytes, a function byte (one of the family's ids), an extra-argument byte, then per argument a
// kind byte and its payload: an integer (one byte picking a value near a limit, or four bytes), a
// float (one byte picking a value near a limit, or ten bytes), a text (a length byte, then its
// bytes), a flag, or one of the variables.
//
// What must hold: the expression saves to the bytes it was loaded from (a literal destination is
// never changed), every temporary goes with the run, and no array holds more elements than its
// dimensions multiply to, nor more than an array may hold.

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"

namespace {

constexpr std::uint8_t kArrayFunctions[] = {4,  21, 22, 23, 28,  29,  30,  31,  50,  66,
                                            67, 68, 70, 84, 130, 155, 156, 157, 164, 165};
constexpr const char* kNames[] = {"a", "f", "g", "s", "r"};

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  std::int32_t Int() {
    static constexpr std::int32_t kNear[] = {
        0, 1, -1, 2, 3, 4, 5, 8, 9, -2, -4, 16777216, 99, -9, 65, INT32_MAX, INT32_MIN, 4097};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    return static_cast<std::int32_t>(Word());
  }
  long double Float() {
    static constexpr long double kNear[] = {0,
                                            0.5L,
                                            -1,
                                            1,
                                            1e400L,
                                            std::numeric_limits<long double>::infinity(),
                                            std::numeric_limits<long double>::quiet_NaN()};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    long double x = 0;
    std::uint8_t b[10];
    for (auto& byte : b) byte = Byte();
    std::memcpy(&x, b, sizeof b);
    return x;
  }
  std::string Text() {
    const std::size_t n = Byte() % 32;
    std::string s;
    for (std::size_t i = 0; i < n && m_at < m_size; ++i) s += static_cast<char>(m_data[m_at++]);
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// Gives an array variable a shape and elements from the input.
void Shape(TInput& in, orvi::TCustomParam& v) {
  const std::uint8_t shape = in.Byte();
  const std::int32_t first = 1 + (shape & 7);
  const std::int32_t second = 1 + (shape >> 3 & 7);
  if (shape & 0x40)
    v.SetDims({first, second});
  else
    v.SetDims({first});
  for (std::int32_t i = 0; i < v.GetCount(); ++i) {
    switch (v.GetKind()) {
      case orvi::PT_INT:
        v.SetIntAt(i, in.Int());
        break;
      case orvi::PT_FLOAT:
        v.SetFloatAt(i, in.Float());
        break;
      case orvi::PT_BOOL:
        v.SetFlagAt(i, in.Byte() & 1);
        break;
      default:
        v.SetStrAt(i, in.Text());
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvi::test::TExprOperand;
  TInput in(data, size);

  // One table for every input (making its system variables is most of a run's time): the run
  // leaves no temporary behind, and the variables are set anew here.
  static const std::array<orvi::TCustomParam*, 4> arrays = [] {
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    orvi::ParamMan->AddNamedVariable(orvi::PT_NONE, "r");
    return std::array<orvi::TCustomParam*, 4>{
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "a").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_FLOAT, "f").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_BOOL, "g").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "s").Value.get()};
  }();
  for (orvi::TCustomParam* v : arrays) Shape(in, *v);
  orvi::ParamMan->VariableStack.clear();
  orvi::ParamMan->TempName.clear();

  const std::uint8_t id = kArrayFunctions[in.Byte() % sizeof kArrayFunctions];
  const orvi::TSysFuncInfo& info = orvi::SysFuncTable[id];
  int count = info.MinArgs + in.Byte() % 3;
  if (info.MaxArgs >= 0 && count > info.MaxArgs) count = info.MaxArgs;
  std::vector<TExprOperand> args;
  for (int i = 0; i < count; ++i) {
    switch (in.Byte() % 6) {
      case 0:
        args.push_back(TExprOperand::I(in.Int()));
        break;
      case 1:
        args.push_back(TExprOperand::F(in.Float()));
        break;
      case 2:
        args.push_back(TExprOperand::S(in.Text()));
        break;
      case 3:
        args.push_back(TExprOperand::B(in.Byte() & 1));
        break;
      default:
        args.push_back(TExprOperand::V(kNames[in.Byte() % 5]));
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
  Check(saved.GetSize() == static_cast<std::int64_t>(bytes.size()) &&
        std::memcmp(saved.Memory(), bytes.data(), bytes.size()) == 0);
  Check(orvi::ParamMan->Count() == orvi::kSystemVariableCount + 5);
  // UniqueArray and TrimArray shrink an array and leave its dimension list as it was (stale until
  // the next SetDims), so the count may fall below the product, never rise above it.
  for (const orvi::TCustomParam* v : arrays) {
    std::int64_t product = 1;
    for (std::int32_t d : v->Dims()) product *= d;
    Check(v->GetCount() <= product && product <= orvi::kMaxParamElements);
  }
  return 0;
}
