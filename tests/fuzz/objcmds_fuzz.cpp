// Runs a page of the commands that change made objects (GetProp, SetProp, ObjDel, SaveCabinet,
// LoadCabinet, PropMotion, Reset), made from arbitrary bytes, for two frames over a real scene
// root installed as Bases: boxes "a" and "b" on the active layer, "c" (holding "d") and "e" on the
// back layer, a cabinet "cab" holding "in" on layer 0.
//
// Bytes: a command-count byte (1..8), then per command a command byte and its operands: a name
// (one byte picking one of the names below, or a length byte and its bytes), a property id (one
// byte picking an id near a limit or an ordinary one, or four bytes), an invert byte and up to
// three listed names for a cabinet, and for Reset a target a few commands ahead (never behind
// itself, so a page cannot reset itself for a whole frame). A byte of 0xFF before a command
// switches the active layer between the frames.
//
// What must hold: the layers keep no parent, every control's parent chain ends at a layer or
// nowhere within as many steps as there are objects, and the scene paints, saves, frees its
// released objects and itself cleanly (AddressSanitizer watches the rest).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "scene/propmotion_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/scenekinds.h"
#include "script/interp/callman.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "support/script_writer.h"

namespace {

using orvi::test::ByteField;
using orvi::test::ExprField;
using orvi::test::IntField;
using orvi::test::ListField;
using orvi::test::TextField;
using orvi::test::TScriptWriter;

const char* const kNames[] = {"",  "\001", "\001BASE0", "\001BASE1", "a",   "b",  "c",
                              "d", "e",    "cab",       "in",        "box", "m1", "main.qsb"};

class TBox : public orvi::TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return orvi::QT_BOX; }
};

// Takes every field; it never runs, so nothing it holds is looked at.
class TMotion : public orvi::TOrviComponent, public orvi::TPropMotionLink {
 public:
  std::int32_t GetCompoType() const override { return orvi::QT_PROPMOTION; }
  void SetTargetName(const std::string& v) override { Target = v; }
  void SetPropertyId(std::uint8_t v) override { Id = v; }
  void SetEndValue(long double v) override { End = v; }
  void SetDuration(std::int32_t v) override { Duration = v; }
  void SetMotionType(std::uint8_t v) override { Type = v; }
  std::string Target;
  std::uint8_t Id = 255, Type = 0;
  long double End = 0;
  std::int32_t Duration = 0;
};

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  bool Peek(std::uint8_t value) {
    if (m_at >= m_size || m_data[m_at] != value) return false;
    ++m_at;
    return true;
  }
  // An expression giving a name, or none at all.
  std::string Name() {
    const std::uint8_t pick = Byte();
    if (pick == 0xFE) return "";
    if (pick < sizeof kNames / sizeof kNames[0]) return Quoted(kNames[pick]);
    const std::size_t n = Byte() % 8;
    std::string s;
    for (std::size_t i = 0; i < n && m_at < m_size; ++i) {
      const char c = static_cast<char>(m_data[m_at++]);
      // Only what a string literal holds as it is.
      if (c >= 'a' && c <= 'z') s += c;
    }
    return Quoted(s);
  }
  std::string Id() {
    static constexpr std::int32_t kNear[] = {orvi::PR_NAME,
                                             orvi::PR_LEFT,
                                             orvi::PR_WIDTH,
                                             orvi::PR_ALPHA,
                                             orvi::PR_PAUSED,
                                             1,
                                             2,
                                             44,
                                             140,
                                             151,
                                             170,
                                             171,
                                             255,
                                             256,
                                             300,
                                             -1,
                                             INT32_MAX,
                                             INT32_MIN};
    const std::uint8_t pick = Byte();
    if (pick == 0xFE) return "";
    if (pick < sizeof kNear / sizeof kNear[0]) return Number(kNear[pick]);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return Number(static_cast<std::int32_t>(v));
  }
  // A value of one of the four kinds, or none.
  std::string Value() {
    switch (Byte() % 6) {
      case 0:
        return "";
      case 1:
        return Name();
      case 2:
        return (Byte() & 1) != 0 ? "TRUE" : "FALSE";
      case 3:
        return Number(static_cast<std::int8_t>(Byte())) + ".25";
      default:
        return Number(static_cast<std::int8_t>(Byte()));
    }
  }

 private:
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
  // A negative literal as a subtraction, which every compiler of expressions reads.
  static std::string Number(std::int64_t v) {
    return v < 0 ? "(0 - " + std::to_string(-v) + ")" : std::to_string(v);
  }
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// Writes the page; the index of each command is its position, as nothing else is written.
void WritePage(TInput& in, TScriptWriter& page, bool& switchLayer) {
  const int count = 1 + in.Byte() % 8;
  for (int i = 0; i < count; ++i) {
    if (in.Peek(0xFF)) switchLayer = true;
    switch (in.Byte() % 7) {
      case 0: {
        const std::string object = in.Name();
        const std::string id = in.Id();
        page.Raw(17, {ExprField(object), ExprField(id), TextField((in.Byte() & 1) ? "s" : "z")});
        break;
      }
      case 1: {
        const std::string object = in.Name();
        const std::string id = in.Id();
        page.Raw(18, {ExprField(object), ExprField(id), ExprField(in.Value())});
        break;
      }
      case 2:
        page.Raw(19, {ExprField(in.Name())});
        break;
      case 3:
      case 4: {
        const std::uint8_t opcode = (in.Byte() & 1) != 0 ? 59 : 60;
        const std::string name = in.Name();
        const std::string invert = in.Value();
        std::vector<std::string> names;
        for (int n = in.Byte() % 4; n > 0; --n) names.push_back(in.Name());
        page.Creator(opcode, {{orvi::PR_NAME, name}}, {ExprField(invert), ListField(names)});
        break;
      }
      case 5: {
        std::vector<orvi::test::TPageField> fields;
        fields.push_back(ExprField(in.Name()));
        fields.push_back(ExprField(in.Name()));
        fields.push_back(ExprField(in.Id()));
        for (int f = 0; f < 4; ++f) fields.push_back(ExprField(in.Value()));
        page.Raw(57, std::move(fields));
        break;
      }
      default:
        page.Raw(41, {TextField("main.qsb"), IntField(i + 1 + in.Byte() % 3), ByteField(0)});
        break;
    }
  }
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

std::unique_ptr<orvi::TOrviBaseList> MakeScene() {
  auto scene = std::make_unique<orvi::TOrviBaseList>();
  scene->SetWidth(32);
  scene->SetHeight(24);
  const auto box = [&](const char* name, orvi::TOrviObject* parent) {
    orvi::TOrviObject* o = scene->CreateByType(orvi::QT_BOX);
    o->SetName(name);
    o->SetParent(parent);
    return o;
  };
  box("a", scene->GetActiveLayer());
  box("b", scene->GetActiveLayer());
  box("d", box("c", scene->GetBackLayer()));
  box("e", scene->GetBackLayer());
  orvi::TOrviObject* cabinet = scene->CreateByType(orvi::QT_CABINET);
  cabinet->SetName("cab");
  cabinet->SetParent(scene->GetLayer(0));
  box("in", cabinet);
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool kinds = [] {
    orvi::RegisterSceneKinds();
    orvi::RegisterKind(orvi::QT_BOX,
                       [](orvi::TOrviBaseList& s) { return orvi::NewObject<TBox>(s); });
    orvi::RegisterKind(orvi::QT_PROPMOTION,
                       [](orvi::TOrviBaseList& s) { return orvi::NewObject<TMotion>(s); });
    return true;
  }();
  (void)kinds;
  TInput in(data, size);
  TScriptWriter page("main.qsb");
  bool switchLayer = false;
  WritePage(in, page, switchLayer);
  const std::vector<std::uint8_t> bytes = page.Bytes();

  orvi::ResetHostGlobals();
  orvi::InitVrFiles();
  // One table for every input (making its system variables is most of a run's time); Reset
  // deletes the plain variable, so it is made again when it has gone.
  if (!orvi::ParamMan) orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  if (orvi::ParamMan->FindVariableItem("s") == nullptr)
    orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "s");
  auto scene = MakeScene();
  orvi::Bases = scene.get();
  try {
    orvi::VrFileMan->AddArchive("");
    orvi::TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    orvi::VrFileMan->GetArchive(0).AddMemoryEntry("main.qsb").Content->LoadFromStream(stream);
    orvi::TCallMan calls;
    calls.StartPage("main.qsb");
    for (int frame = 0; frame < 2; ++frame) {
      calls.Run();
      if (!TreeIsSound(*scene)) __builtin_trap();
      scene->Tick();
      if (!TreeIsSound(*scene)) __builtin_trap();
      if (switchLayer) scene->SetActiveIndex(scene->GetActiveIndex() ^ 1);
      ++orvi::GameClock;
    }
    scene->Draw();
    orvi::TMemoryStream saved;
    scene->SaveToStream(saved);
  } catch (const orvi::EOrviError&) {
  }
  orvi::Bases = nullptr;
  scene.reset();
  orvi::ParamMan->Reset();
  orvi::FreeVrFiles();
  return 0;
}
