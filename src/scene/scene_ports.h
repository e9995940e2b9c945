#pragma once

// What the scene root asks of parts of the program that come later than it: the media managers
// (the sound switch) and the scene panel (where the pointer is). Each is installed by its owner;
// without one the request goes nowhere.

#include "core/rects.h"

namespace orvi {

// Takes @SoundON to every media manager that exists.
class TSoundOnSink {
 public:
  virtual ~TSoundOnSink() = default;
  virtual void SetSoundOn(bool on) = 0;
};

// The scene panel's pointer, in its client coordinates.
class TPointerQuery {
 public:
  virtual ~TPointerQuery() = default;
  virtual TPoint GetPointerPos() const = 0;
};

// The installed ports (not owned), or null.
extern TSoundOnSink* SoundOnSink;
extern TPointerQuery* PointerQuery;

}  // namespace orvi
