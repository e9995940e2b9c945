// Runs a page made of arbitrary bytes for two frames, with an event posted between them: a
// hostile page may stop the game, but never crashes or holds a frame without end.

#include <cstdint>

#include "core/errors.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/params/vartable.h"

namespace {

class TQueueOnly : public orvi::TSceneLink {
 public:
  orvi::TTimerList& GetEvents() override { return Events; }
  int IndexOfObject(const orvi::TEventSender*) const override { return -1; }
  orvi::TEventSender* FindObject(const std::string&) const override { return nullptr; }
  orvi::TTimerList Events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ResetHostGlobals();
  orvi::InitVrFiles();
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  TQueueOnly scene;
  orvi::Bases = &scene;
  try {
    orvi::VrFileMan->AddArchive("");
    orvi::TMemoryStream page;
    page.Write(data, static_cast<std::int64_t>(size));
    page.SetPosition(0);
    orvi::VrFileMan->GetArchive(0).AddMemoryEntry("main.qsb").Content->LoadFromStream(page);
    orvi::TCallMan calls;
    calls.StartPage("main.qsb");
    calls.Run();
    scene.Events.Post(nullptr, "main.qsb:a", nullptr, 0);
    ++orvi::GameClock;
    calls.Run();
    orvi::TMemoryStream save;
    calls.SaveToStream(save);
  } catch (const orvi::EOrviError&) {
  }
  orvi::Bases = nullptr;
  orvi::ParamMan.reset();
  orvi::FreeVrFiles();
  return 0;
}
