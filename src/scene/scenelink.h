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

  // The queries of the system variables. The defaults answer as an empty scene: no mouse, no
  // keys, no focus, no dither, sound on.
  // The active layer's mouse position and per-frame flags (the two clicks may be written).
  virtual std::int32_t MouseX() const { return 0; }
  virtual std::int32_t MouseY() const { return 0; }
  virtual bool GetLeftClick() const { return false; }
  virtual void SetLeftClick(bool) {}
  virtual bool GetRightClick() const { return false; }
  virtual void SetRightClick(bool) {}
  // A button held while no object holds the mouse capture.
  virtual bool IsLeftPushed() const { return false; }
  virtual bool IsRightPushed() const { return false; }
  virtual bool WheelDown() const { return false; }
  virtual bool WheelUp() const { return false; }
  // Key `code` (0..255, callers keep it there) held; pressed since the last frame; its repeat
  // fired this frame.
  virtual bool IsKeyDown(std::int32_t) const { return false; }
  virtual bool IsKeyClicked(std::int32_t) const { return false; }
  virtual bool IsKeyRepeated(std::int32_t) const { return false; }
  // The control holding the keyboard focus, or null; the control of that name (the scene's
  // control lookup), or null.
  virtual TEventSender* FocusSender() const { return nullptr; }
  virtual TEventSender* FindControlSender(const std::string&) const { return nullptr; }
  // Moves the focus to a control FindControlSender gave (posting the focus-out and focus-in
  // events).
  virtual void FocusSenderSet(TEventSender*) {}
  // The three property tests of such a control: PAUSED, VISIBLE, HANDLEKEY.
  virtual bool IsPaused(const TEventSender&) const { return false; }
  virtual bool IsVisible(const TEventSender&) const { return false; }
  virtual bool HandlesKeys(const TEventSender&) const { return false; }
  // The picture cache's dither flag; setting it reloads the cached pictures.
  virtual bool GetCGDither() const { return false; }
  virtual void SetCGDither(bool) {}
  // The sound-on flag; setting it passes a change to every sound manager.
  virtual bool GetSoundOn() const { return true; }
  virtual void SetSoundOn(bool) {}
};

// The scene root while one exists (owned by whoever made it), else null.
extern TSceneLink* Bases;

}  // namespace orvi
