// Restores a game from an arbitrary game-save entry, as a load of the player does, over a small
// game with the stand-ins of the scene (object names and the event queue) and of the message
// histories. After a load that succeeds the game runs a few frames, is saved again and the new
// entry must load: our own output always reads.
//
// The pages are those of the save tests' equivalence game, so that their saves make seeds:
// start.qsb loops (a call of sub.qsb with a return variable, a wait of 48 ms, DoEvent, a jump
// back), sub.qsb declares a scoped variable and waits 40 ms, h.qsb is a button's handler that
// waits 20 ms. The object "btn" is in the scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "script/dbs/dbtables.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "support/history_stand_in.h"
#include "support/script_world.h"
#include "support/script_writer.h"

namespace {

constexpr int kFrames = 3;

// The file manager with the pages in its in-memory archive, made once: nothing changes them.
void InstallPages() {
  static const bool installed = [] {
    using orvi::test::TScriptWriter;
    TScriptWriter start("start.qsb");
    for (const char* name : {"i", "acc", "hits", "r", "done"})
      start.VarNew(name, orvi::PT_INT, "0", orvi::vsGlobal);
    start.Calc("i = i + 1");
    start.Call("sub.qsb", 0, "r", {"i"});
    start.Wait("48");
    start.Raw(46, {});
    start.Jump("start.qsb", 5, "i < 5");
    start.Calc("done = 1").Exit();
    TScriptWriter sub("sub.qsb");
    sub.ReturnKind() = orvi::PT_INT;
    sub.VarNew("t", orvi::PT_INT, "i * 2", orvi::vsAuto);
    sub.Calc("acc = acc * 3 + t");
    sub.Wait("40");
    sub.Calc("@Result = t + r").Exit();
    TScriptWriter h("h.qsb");
    h.Calc("hits = hits * 10 + i").Wait("20").Calc("hits = hits + 1").Exit();
    orvi::InitVrFiles();
    orvi::VrFileMan->AddArchive("");
    for (const TScriptWriter* p : {&start, &sub, &h}) {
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
  using namespace orvi;
  InstallPages();
  ResetHostGlobals();
  ParamMan = std::make_unique<TParamCollection>();
  DBMan.Clear();
  test::TMemoryHistoryFormats histories;
  test::TFakeScene scene;
  scene.Add("btn");
  Bases = &scene;
  {
    TProject project;
    project.CallMan = std::make_unique<TCallMan>();
    TMemoryStream in;
    in.Write(data, static_cast<std::int64_t>(size));
    in.SetPosition(0);
    if (project.LoadGameEntry(in)) {
      if (StopFlag != 0 || FatalFlag != 0) __builtin_trap();
      for (int f = 0; f < kFrames && StopFlag == 0; ++f) {
        GameClock += 16;
        FrameElapsed = 16;
        if (f == 1) scene.Post("btn", "h.qsb");
        project.CallMan->Run();
      }
      // A step that fails stops the game, as it may with a state the bytes made; a save of a
      // game still running must read back.
      if (StopFlag == 0) {
        TMemoryStream again;
        project.WriteGameSaveEntry(again, "", 0, "x");
        again.SetPosition(0);
        if (!project.LoadGameEntry(again)) __builtin_trap();
        if (again.GetPosition() != again.GetSize()) __builtin_trap();
      }
    }
    project.CallMan.reset();
  }
  Bases = nullptr;
  DBMan.Clear();
  ParamMan.reset();
  ResetHostGlobals();
  return 0;
}
