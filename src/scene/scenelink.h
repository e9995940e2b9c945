#pragma once

// What the script engine uses of the scene root: its event queue, its registry of objects and
// its record in a game save. The scene root implements it; the engine tests that one exists
// before it touches the queue, so scripts also run with no scene at all.

#include <cstdint>
#include <string>

#include "core/streams.h"
#include "scene/eventqueue.h"

namespace orvi {

class TSceneLink {
 public:
  virtual ~TSceneLink() = default;
  virtual TTimerList& GetEvents() = 0;
  // The object's index among all objects of the scene, or -1: whether it still exists there.
  virtual int IndexOfObject(const TEventSender* object) const = 0;
  // The object of that name, or null (the names of the scene's lookup).
  virtual TEventSender* FindObject(const std::string& name) const = 0;

  // The scene's part of a game save. A scene that keeps no record raises (a save without it
  // could never be read back), and so does the read of one.
  virtual void SaveToStream(TStream& stream) const;
  // Replaces the scene with the record of a save of `version`.
  virtual void LoadFromStream(TStream& stream, std::int32_t version);
  // After a game load: every message window rebuilds what its record does not hold.
  virtual void RestoreMessageWindows() {}
};

// The scene root while one exists (owned by whoever made it), else null.
extern TSceneLink* Bases;

}  // namespace orvi
