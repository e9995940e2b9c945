#pragma once

// What the script engine uses of the scene root: its event queue and its registry of objects.
// The scene root implements it; the engine tests that one exists before it touches the queue, so
// scripts also run with no scene at all.

#include <string>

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
};

// The scene root while one exists (owned by whoever made it), else null.
extern TSceneLink* Bases;

}  // namespace orvi
