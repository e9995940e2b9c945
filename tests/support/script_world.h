#pragma once

// A small world in which pages run: a game folder with the file manager over it, a variable
// table, a scene that has only an event queue and named objects, and the interpreter's trace.

#include <memory>
#include <string>
#include <vector>

#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "support/script_writer.h"
#include "support/temp_dir.h"

namespace orvi::test {

class TFakeObject : public TEventSender {
 public:
  explicit TFakeObject(std::string name) : Name(std::move(name)) {}
  std::string SenderName() const override { return Name; }
  std::string Name;
};

class TFakeScene : public TSceneLink {
 public:
  TTimerList& GetEvents() override { return Events; }
  int IndexOfObject(const TEventSender* object) const override;
  TEventSender* FindObject(const std::string& name) const override;
  // Its record: int32 count, the object names, then the event queue.
  void SaveToStream(TStream& stream) const override;
  // Replaces the objects with those of the record (the queue's senders found among them).
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void RestoreMessageWindows() override { ++Restores; }

  TFakeObject& Add(const std::string& name);
  void Free(const std::string& name);
  // Posts the handler with the named sender (null for "") and the arguments.
  void Post(const std::string& sender, const std::string& handler,
            const std::vector<std::string>& arguments = {});

  TTimerList Events;
  std::vector<std::unique_ptr<TFakeObject>> Objects;
  int Restores = 0;
};

class TScriptWorld {
 public:
  // Fresh host flags, a new variable table and file manager; the scene is installed unless
  // `withScene` is false.
  explicit TScriptWorld(bool withScene = true);
  ~TScriptWorld();
  TScriptWorld(const TScriptWorld&) = delete;
  TScriptWorld& operator=(const TScriptWorld&) = delete;

  void Write(const TScriptWriter& page) { page.WriteTo(Dir.Path().string()); }
  // Runs frames: the clock advances 16 ms and the frame counter by one before each.
  void Frames(int count = 1);
  // A fresh interpreter in place of the old (the variables stay).
  void NewInterpreter();

  std::int32_t Int(const std::string& name) const;
  std::string Str(const std::string& name) const;
  bool Has(const std::string& name) const;

  TTempDir Dir;
  TFakeScene Scene;
  std::unique_ptr<TCallMan> Calls;
  // "page(line)" for each traced command, "<Event>page(line)" for each dispatched handler.
  std::vector<std::string> Trace;
};

}  // namespace orvi::test
