/*
 * Sets up the global state that script pages need and takes it down again. TScriptWorld installs
 * the variable table, file manager, optional fake scene, trace hook and interpreter, then Frames
 * advances the clock and runs the interpreter. TFakeScene keeps named objects beside an event
 * queue and can save and reload both. Because these are globals, only one world can be in use at a
 * time.
 */
#include "support/script_world.h"

#include <algorithm>
#include <stdexcept>

#include "core/records.h"
#include "core/streamcounts.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "script/params/sysvars.h"
#include "script/params/vartable.h"

namespace orvi::test {

int TFakeScene::IndexOfObject(const TEventSender* object) const {
  for (std::size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i].get() == object) return static_cast<int>(i);
  return -1;
}

TEventSender* TFakeScene::FindObject(const std::string& name) const {
  for (const auto& o : Objects)
    if (o->Name == name) return o.get();
  return nullptr;
}

void TFakeScene::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, static_cast<std::int32_t>(Objects.size()));
  for (const auto& o : Objects) WriteStreamString(stream, o->Name);
  Events.SaveToStream(stream);
}

// The queue is emptied before its possible senders are destroyed, and the objects are rebuilt
// before the queue is read, since its senders are looked up among them by name. The queue's own
// FindObject is swapped out for that lookup and put back afterwards.
void TFakeScene::LoadFromStream(TStream& stream, std::int32_t version) {
  Events.Clear();
  Objects.clear();
  const std::int32_t count = ReadListCount(stream, 4);
  for (std::int32_t i = 0; i < count; ++i) Add(ReadStreamString(stream));
  const auto find = std::move(Events.FindObject);
  Events.FindObject = [this](const std::string& n) { return FindObject(n); };
  Events.LoadFromStream(stream, version);
  Events.FindObject = find;
}

TFakeObject& TFakeScene::Add(const std::string& name) {
  Objects.push_back(std::make_unique<TFakeObject>(name));
  return *Objects.back();
}

void TFakeScene::Free(const std::string& name) {
  std::erase_if(Objects, [&](const auto& o) { return o->Name == name; });
}

void TFakeScene::Post(const std::string& sender, const std::string& handler,
                      const std::vector<std::string>& arguments) {
  TArrayString args;
  for (const std::string& a : arguments) args.Add(a);
  // An unknown sender name also posts null, just as an empty one does.
  Events.Post(sender.empty() ? nullptr : FindObject(sender), handler, &args, 0);
}

// The reset comes first, as it would otherwise undo the globals installed below.
TScriptWorld::TScriptWorld(bool withScene) {
  ResetHostGlobals();
  ParamMan = std::make_unique<TParamCollection>();
  InitVrFiles();
  VrFileMan->SetGameFolder(Dir.Path().string());
  if (withScene) Bases = &Scene;
  OrviLogWrite = [this](const std::string& line) {
    // "%.8x : " leads every line.
    Trace.push_back(line.size() > 11 ? line.substr(11) : line);
  };
  Calls = std::make_unique<TCallMan>();
  SystemCallManOverride() = Calls.get();
}

// Takes things down in reverse: the interpreter goes while the scene, files and variables it may
// use still exist.
TScriptWorld::~TScriptWorld() {
  SystemCallManOverride() = nullptr;
  Calls.reset();
  Bases = nullptr;
  FreeVrFiles();
  ParamMan.reset();
  ResetHostGlobals();
}

void TScriptWorld::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    GameClock += 16;
    FrameElapsed = 16;
    ++UpdateCount;
    Calls->Run();
  }
}

// Assigning destroys the old interpreter, so the override has to be pointed at the new one before
// anything runs.
void TScriptWorld::NewInterpreter() {
  Calls = std::make_unique<TCallMan>();
  SystemCallManOverride() = Calls.get();
}

// A missing variable throws, so a test cannot mistake it for one holding 0; Has asks without
// throwing.
std::int32_t TScriptWorld::Int(const std::string& name) const {
  const TParamCollectionItem* item = ParamMan->FindVariableItem(name);
  if (item == nullptr) throw std::runtime_error("no variable " + name);
  return item->Value->GetInt();
}

std::string TScriptWorld::Str(const std::string& name) const {
  const TParamCollectionItem* item = ParamMan->FindVariableItem(name);
  if (item == nullptr) throw std::runtime_error("no variable " + name);
  return item->Value->GetStr();
}

bool TScriptWorld::Has(const std::string& name) const {
  return ParamMan->FindVariableItem(name) != nullptr;
}

}  // namespace orvi::test
