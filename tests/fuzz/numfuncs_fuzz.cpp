// Calls one of the built-in number and date functions with arguments made from arbitrary bytes,
// through the evaluator, over a table holding integer variables "a", "b" and "c", a float "f"
// and a text "s".
//
// Bytes: four bytes of the generator's seed, a function byte (one of the family's ids), then per
// argument a kind byte and its payload: an integer (one byte picking a value near a limit, or
// four bytes), a float (one byte picking a value near a limit, or ten bytes of an 80-bit float),
// a text (a length byte, then its bytes), a flag, or one of the variables.
//
// What must hold: the expression saves to the bytes it was loaded from, a float result is a
// number, Random stays below its bound, the parts a decoder writes are within their ranges, an
// encoded date or time decodes to its parts, and every temporary goes with the run.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/rands.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"

namespace {

constexpr std::uint8_t kNumberFunctions[] = {26, 37, 38, 39, 40, 41, 42,  43,  44,  45,
                                             46, 48, 49, 51, 52, 53, 54,  55,  56,  57,
                                             58, 59, 60, 61, 62, 63, 126, 127, 128, 129};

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
        0, 1, -1, 2, 12, 24, 29, 59, 60, 1899, 1900, 2000, 9999, 10000, INT32_MAX, INT32_MIN};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    return static_cast<std::int32_t>(Word());
  }
  long double Float() {
    static constexpr long double kNear[] = {0,
                                            0.5L,
                                            -1,
                                            1,
                                            1.5L,
                                            36526.75L,
                                            -693593,
                                            -693594,
                                            2958465.999999L,
                                            0x1p63L,
                                            -0x1p63L,
                                            0x1p53L,
                                            1e30L,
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

// Runs one statement; the parser keeps its result.
std::unique_ptr<orvi::TOrviParser> RunCall(std::uint8_t id,
                                           const std::vector<orvi::test::TExprOperand>& args,
                                           std::vector<std::uint8_t>* bytesOut = nullptr) {
  using orvi::test::TExprOperand;
  const auto bytes = orvi::test::TExprWriter()
                         .Op(orvi::ocFunc, "____0", args, id)
                         .Op(orvi::ocTo, "____arg", {TExprOperand::V("____0")})
                         .Bytes();
  orvi::TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  auto parser = std::make_unique<orvi::TOrviParser>();
  parser->LoadFromStream(s);
  parser->Execute();
  orvi::TMemoryStream saved;
  parser->SaveToStream(saved);
  if (saved.GetSize() != static_cast<std::int64_t>(bytes.size()) ||
      std::memcmp(saved.Memory(), bytes.data(), bytes.size()) != 0)
    __builtin_trap();
  if (bytesOut) *bytesOut = bytes;
  return parser;
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvi::test::TExprOperand;
  TInput in(data, size);
  orvi::RandomSeed = in.Word();
  const std::uint8_t id = kNumberFunctions[in.Byte() % sizeof kNumberFunctions];
  const orvi::TSysFuncInfo& info = orvi::SysFuncTable[id];

  // One table for every input (making its system variables is most of a run's time): the run
  // leaves no temporary behind, and the variables are set anew here.
  static const std::array<orvi::TCustomParam*, 5> variables = [] {
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    return std::array<orvi::TCustomParam*, 5>{
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "a").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "b").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "c").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_FLOAT, "f").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "s").Value.get()};
  }();
  for (int i = 0; i < 3; ++i) variables[i]->SetInt(-7);
  variables[3]->SetFloat(in.Float());
  variables[4]->SetStr(in.Text());

  std::vector<TExprOperand> args;
  for (int i = 0; i < info.MinArgs; ++i) {
    switch (in.Byte() % 5) {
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
      default: {
        static const char* const kNames[] = {"a", "b", "c", "f", "s"};
        args.push_back(TExprOperand::V(kNames[in.Byte() % 5]));
        break;
      }
    }
  }
  const std::uint32_t seed = orvi::RandomSeed;
  const std::uint32_t bound =
      args.empty() ? 0 : static_cast<std::uint32_t>(args[0].Kind == 1 ? args[0].Int : 0);
  const auto parser = RunCall(id, args);
  Check(orvi::ParamMan->Count() == orvi::kSystemVariableCount + 5);
  const orvi::TCustomParam* result = parser->Result.get();
  if (result == nullptr) return 0;
  if (result->GetKind() == orvi::PT_FLOAT) Check(std::isfinite(result->GetFloat()));

  const auto r = result->GetInt();
  switch (id) {
    case 26:  // Random: one step of the generator, below its bound
      Check(orvi::RandomSeed == seed * 134775813u + 1u);
      if (args[0].Kind == 1 && bound > 0) Check(static_cast<std::uint32_t>(r) < bound);
      break;
    case 53:  // DecodeDate: into the variables named among arguments 2 to 4
    case 54:
      Check(r == 0);
      for (int i = 0; i < 3; ++i) {
        const std::int32_t v = variables[i]->GetInt();
        if (v == -7) continue;
        Check(v >= 0 && v <= (id == 54 ? 59 : INT32_MAX));
      }
      break;
    case 56:
      Check(r >= 0 && r <= 12);
      break;
    case 57:
      Check(r >= 0 && r <= 31);
      break;
    case 58:
      Check(r >= 0 && r <= 23);
      break;
    case 59:
    case 60:
      Check(r >= 0 && r <= 59);
      break;
    case 61:
      Check(r >= 1 && r <= 7);
      break;
    case 51:    // EncodeDate: decodes to the parts it was given
    case 52: {  // EncodeTime
      const long double x = result->GetFloat();
      const std::uint8_t parts[2][3] = {{55, 56, 57}, {58, 59, 60}};
      for (const TExprOperand& a : args) {
        if (a.Kind != 1) return 0;  // only integer literals are known here
      }
      for (int i = 0; i < 3; ++i) {
        const auto back = RunCall(parts[id - 51][i], {TExprOperand::F(x)});
        Check(back->Result && back->Result->GetInt() == args[i].Int);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}
