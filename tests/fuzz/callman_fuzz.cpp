// Loads the interpreter section of a game save from arbitrary bytes (before or from version 116,
// as the first byte picks) over a small game whose pages hold waits with a runtime state, saves it
// again, then runs some steps with an event dispatched between them. So the pages the bytes name
// are found, the running command reads its state from the bytes, and restored frames return into
// their pages and hand their saved states to the commands there.
//
// The pages: main.qsb (wait 3, call f.qsb with a return variable, a wait that holds events,
// exit), f.qsb (returns a text: wait 2, set @Result, exit) and h.qsb (a handler labelled "a":
// wait 1, exit). The objects "btn" and "box" are in the scene.

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/params/vartable.h"
#include "support/script_writer.h"
#include "support/test_commands.h"

namespace {

constexpr int kSteps = 24;

class TNamed : public orvi::TEventSender {
 public:
  explicit TNamed(std::string name) : m_name(std::move(name)) {}
  std::string SenderName() const override { return m_name; }

 private:
  std::string m_name;
};

class TScene : public orvi::TSceneLink {
 public:
  orvi::TTimerList& GetEvents() override { return Events; }
  int IndexOfObject(const orvi::TEventSender* object) const override {
    return object == &m_btn ? 0 : object == &m_box ? 1 : -1;
  }
  orvi::TEventSender* FindObject(const std::string& name) const override {
    if (name == "btn") return const_cast<TNamed*>(&m_btn);
    if (name == "box") return const_cast<TNamed*>(&m_box);
    return nullptr;
  }
  orvi::TEventSender* Button() { return &m_btn; }
  orvi::TTimerList Events;

 private:
  TNamed m_btn{"btn"}, m_box{"box"};
};

// The file manager with the pages in its in-memory archive, made once: nothing here changes them.
void InstallPages() {
  static const bool installed = [] {
    using orvi::test::TScriptWriter;
    TScriptWriter main("main.qsb");
    main.Continuing(false).Wait("3").Continuing(true);
    main.Call("f.qsb", 0, "r", {"\"x\"", "n + 1"});
    main.Continuing(false).Wait("2", "TRUE").Continuing(true).Exit();
    TScriptWriter f("f.qsb");
    f.ReturnKind() = orvi::PT_STR;
    f.Continuing(false).Wait("2").Continuing(true).Calc("@Result = \"back\"").Exit();
    TScriptWriter h("h.qsb");
    h.Label("a").Continuing(false).Wait("1").Continuing(true).Calc("n = n + 1").Exit();
    orvi::InitVrFiles();
    orvi::VrFileMan->AddArchive("");
    for (const TScriptWriter* p : {&main, &f, &h}) {
      const std::vector<std::uint8_t> bytes = p->Bytes();
      orvi::TMemoryStream page;
      page.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      page.SetPosition(0);
      orvi::VrFileMan->GetArchive(0).AddMemoryEntry(p->Name).Content->LoadFromStream(page);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  InstallPages();
  orvi::ResetHostGlobals();
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "r");
  orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "n");
  TScene scene;
  orvi::Bases = &scene;
  {
    orvi::test::TTestWaitInstalled wait;
    orvi::TCallMan calls;
    try {
      orvi::TMemoryStream in;
      in.Write(data + 1, static_cast<std::int64_t>(size - 1));
      in.SetPosition(0);
      calls.LoadFromStream(in, (data[0] & 1) != 0 ? 139 : 115);
      orvi::TMemoryStream out;
      calls.SaveToStream(out);
      // Steps, not frames: a handler state over an ended page would spin a frame's whole step
      // budget, which tells nothing more.
      for (int i = 0; i < kSteps; ++i) calls.StepAndReturn();
      scene.Events.Post(scene.Button(), "h.qsb:a", nullptr, 0);
      ++orvi::GameClock;
      calls.DispatchEvent(calls.EventLevel);
      for (int i = 0; i < kSteps; ++i) calls.StepAndReturn();
      orvi::TMemoryStream again;
      calls.SaveToStream(again);
    } catch (const orvi::EOrviError&) {
    }
  }
  orvi::Bases = nullptr;
  orvi::ParamMan.reset();
  return 0;
}
