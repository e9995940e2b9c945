// Calls the scene-object built-in functions with arguments made from arbitrary bytes, through the
// evaluator, over a test scene installed as Bases: a control with a child, a preview menu, a
// message window and an edit control on the back layer, a timer-like component, and a cabinet
// holding a control.
//
// Bytes: a call-count byte (1..4), then per call a function byte (one of the family's ids), then
// per argument (as many as the function's smallest count, plus one optional argument when the
// next byte is odd) a kind byte and its payload: a name (one byte picking one of the scene's
// names, a layer's or "ALL", or a length byte and its bytes), an integer (one byte picking a value
// near a limit or a property id, or four bytes), a flag, a float (eight bytes), or one of the
// variables "v" (text), "n" (integer) and "a" (text array).
//
// What must hold: the expression saves to the bytes it was loaded from, every temporary goes with
// the run, the layers keep no parent, every control's parent chain ends at a layer or nowhere
// within as many steps as there are objects, and the scene frees its released objects and itself
// cleanly (AddressSanitizer watches the rest).

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "scene/scenelink.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"
#include "support/scene_fixture.h"
#include "support/scene_link_doubles.h"

namespace {

constexpr std::uint8_t kSceneFunctions[] = {2,   3,   19,  24,  25,  32,  33,  34,  35,
                                            36,  47,  69,  131, 132, 140, 141, 145, 146,
                                            147, 154, 161, 162, 163, 166, 167};

const char* const kNames[] = {"",    "\001", "\001BASE0", "\001BASE1", "ALL", "a",     "b", "pm",
                              "mes", "edit", "t",         "cab",       "in",  "start", "x", "all"};

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::int32_t Int() {
    static constexpr std::int32_t kNear[] = {0,    1,  -1,  2,   3,   12,        25,       27,
                                             50,   92, 147, 170, 171, 255,       256,      300,
                                             0x82, 17, 23,  95,  1,   INT32_MAX, INT32_MIN};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  std::string Text() {
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNames / sizeof kNames[0]) return kNames[pick];
    const std::size_t n = Byte() % 16;
    std::string s;
    for (std::size_t i = 0; i < n && m_at < m_size; ++i) s += static_cast<char>(m_data[m_at++]);
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

orvi::test::TExprOperand Operand(TInput& in) {
  using orvi::test::TExprOperand;
  switch (in.Byte() % 8) {
    case 0:
    case 1:
      return TExprOperand::S(in.Text());
    case 2:
    case 3:
      return TExprOperand::I(in.Int());
    case 4:
      return TExprOperand::B(in.Byte() & 1);
    case 5: {
      double x;
      std::uint8_t b[sizeof x];
      for (auto& byte : b) byte = in.Byte();
      std::memcpy(&x, b, sizeof x);
      return TExprOperand::F(x);
    }
    case 6:
      return TExprOperand::V((in.Byte() & 1) != 0 ? "v" : "a");
    default:
      return TExprOperand::V("n");
  }
}

// The scene of every input, made anew so that no input sees another's objects.
std::unique_ptr<orvi::test::TTestScene> MakeScene() {
  using namespace orvi;
  using namespace orvi::test;
  auto scene = std::make_unique<TTestScene>(32, 24);
  auto* a = scene->Add("a");
  scene->Add("b", a);
  auto* menu = scene->Add<TTestPrevMenu>("pm");
  menu->Items = {"start", "load", ""};
  menu->Text = "start\r\nLoad\n\rend";
  scene->Add<TTestMessageWindow>("mes", scene->BackLayer);
  scene->Add<TTestEdit>("edit", scene->BackLayer);
  NewObject<TTestComponent>(*scene)->SetName("t");
  auto* cabinet = scene->Add("cab");
  cabinet->TypeId = kTestCabinetType;
  scene->Add("in", cabinet);
  return scene;
}

bool TreeIsSound(const orvi::TOrviBaseList& scene) {
  for (int layer = 0; layer < 2; ++layer) {
    if (scene.GetLayer(layer)->GetParent() != nullptr) return false;
  }
  const std::int32_t count = scene.GetObjectCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const orvi::TOrviObject* o = scene.GetObject(i);
    for (std::int32_t steps = 0; o != nullptr; ++steps) {
      if (steps > count + 2) return false;
      o = o->GetParent();
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvi::test::TExprOperand;
  TInput in(data, size);

  // One table for every input (making its system variables is most of a run's time): the run
  // leaves no temporary behind, and the variables are set anew here.
  static const std::array<orvi::TCustomParam*, 3> variables = [] {
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    return std::array<orvi::TCustomParam*, 3>{
        orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "v").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "n").Value.get(),
        orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "a").Value.get()};
  }();
  variables[0]->SetStr("a");
  variables[1]->SetInt(0);
  variables[2]->SetDims({2, 2});

  auto scene = MakeScene();
  orvi::Bases = scene.get();
  orvi::test::TExprWriter writer;
  const int calls = 1 + in.Byte() % 4;
  for (int call = 0; call < calls; ++call) {
    const std::uint8_t id = kSceneFunctions[in.Byte() % sizeof kSceneFunctions];
    const orvi::TSysFuncInfo& info = orvi::SysFuncTable[id];
    int count = info.MinArgs;
    if (count < info.MaxArgs && (in.Byte() & 1) != 0) ++count;
    std::vector<TExprOperand> args;
    for (int i = 0; i < count; ++i) args.push_back(Operand(in));
    writer.Op(orvi::ocFunc, "____" + std::to_string(call), args, id);
  }
  const auto bytes = writer.Bytes();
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
  if (orvi::ParamMan->Count() != orvi::kSystemVariableCount + 3) __builtin_trap();
  if (!TreeIsSound(*scene)) __builtin_trap();
  scene->Tick();  // frees what DeleteObject and the name clashes released
  if (!TreeIsSound(*scene)) __builtin_trap();
  orvi::Bases = nullptr;
  scene.reset();
  return 0;
}
