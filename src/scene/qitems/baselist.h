#pragma once

// The scene root: the two screen layers, the back buffer, the registry of all its objects, the
// deferred-delete list, the event queue, the keyboard focus, the factory of object kinds and the
// lookups by name. The global scene is the one `Bases` refers to. A root keeps all its own state,
// so two roots (a cinema's and the global one) share nothing. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/eventqueue.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvilist.h"
#include "scene/qitems/orviobject.h"
#include "scene/scenelink.h"

namespace orvi {

class TCustomDIBX;
class TCustomWipe;
class TOrviBase;
class TOrviControl;

class TOrviBaseList : public TOrviComponent, public TSceneLink {
 public:
  // Creates the back buffer and the two layers "\001BASE0" and "\001BASE1" (named, then taken
  // out of the registry again: layers are never in it); layer 0 is active.
  TOrviBaseList();
  // Frees the back buffer, layer 0, layer 1 (with their trees), then every object still
  // registered (always the first until none is left).
  ~TOrviBaseList() override;

  // Layer 0 or 1; the index is masked with 1, so no caller reads past the two.
  TOrviBase* GetLayer(std::int32_t index) const;
  std::int32_t GetActiveIndex() const { return m_activeIndex; }
  void SetActiveIndex(std::int32_t index) { m_activeIndex = index & 1; }
  // The layer that is shown and given the mouse, and the other one.
  TOrviBase* GetActiveLayer() const { return GetLayer(m_activeIndex); }
  TOrviBase* GetBackLayer() const { return GetLayer(m_activeIndex ^ 1); }
  // The wipe kind of the running screen transition, 0 when none.
  std::int32_t GetTransitionKind() const { return m_transitionKind; }
  // Key repeat timings in milliseconds.
  static constexpr std::int32_t kKeyRepeatDelay = 300;
  static constexpr std::int32_t kKeyRepeatInterval = 50;

  // Empties the scene, keeping its size: frees the wipe, both layers with their trees and every
  // registered object; clears the queue and the deferred deletes; makes two new layers; rebuilds
  // every surface (8 x 8, then back); re-latches the mouse from the panel's pointer.
  void Reset();

  // Keyboard, from the window (codes 0..255; others are ignored and read false).
  void SetKeyDown(std::int32_t code, bool down);
  void SetKeyClicked(std::int32_t code, bool value);
  bool IsKeyDown(std::int32_t code) const override;      // @KeyPush
  bool IsKeyClicked(std::int32_t code) const override;   // @KeyClick
  bool IsKeyRepeated(std::int32_t code) const override;  // @KeyRepeat
  // The window lost the keyboard: every key and repeat forgotten.
  void ClearKeys();

  // Once per frame before the interpreter: the focus re-chosen when dirty, the keys latched, the
  // active layer's mouse dispatch, the key events of the focus control, the repeat timers.
  void UpdateInput();
  // Once per frame after the interpreter: both layers, idle events, the registry walk (objects
  // whose Tick answers true are freed at once), the deferred deletes.
  bool Tick() override;
  // Painted frames: both layers paint their dirty rectangles; during a transition the wipe
  // steps.
  void Draw() override;
  // What the present step copies during a transition (empty outside one).
  TRect GetUpdateRect() const { return m_updateRect; }
  // Percent; the present step scales dirty rectangles by it.
  std::int32_t GetDisplayScale() const { return m_displayScale; }
  void SetDisplayScale(std::int32_t value) { m_displayScale = value; }

  // The screen transition: Flip starts it with a kind, advances the position while it is below
  // the duration, and ends it with kind 0 on the other layer. The created wipe, else null.
  TCustomWipe* StartFlip(std::int32_t layerIndex, std::int32_t wipeKind, bool reverse, bool restart,
                         std::int32_t position, std::int32_t duration);
  TCustomWipe* GetWipe() const { return m_wipe.get(); }
  std::int32_t GetWipeDuration() const;  // 0 without a wipe
  void SetWipePosition(std::int32_t milliseconds);

  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // The scene's part of a game save: size, active index, both layer trees, the saved non-control
  // objects, the event queue and the focus control's name.
  void SaveToStream(TStream& stream) const override;
  // Empties the scene and reads a record of a save of `version` (107..144) into it. Raises
  // "damaged data" for another version, an active index other than 0 or 1, a size outside
  // 0..8192 or above 16 Mi pixels, an object the factory cannot make or that is a control, and
  // whatever the records raise; the scene is then left empty at the size it had before.
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  // RestoreAfterLoad of every registered message window, in registration order.
  void RestoreMessageWindows() override;

  // @CGDither: the picture cache's dither flag; a change reloads the pictures and repaints.
  bool GetCGDither() const override;
  void SetCGDither(bool value) override;
  // @SoundON: passed to the media managers when it changes.
  bool GetSoundOn() const override { return m_soundOn; }
  void SetSoundOn(bool value) override;

  // The system variables' queries of the active layer's mouse and of the focus (see TSceneLink).
  std::int32_t MouseX() const override;
  std::int32_t MouseY() const override;
  bool GetLeftClick() const override;
  void SetLeftClick(bool value) override;
  bool GetRightClick() const override;
  void SetRightClick(bool value) override;
  bool IsLeftPushed() const override;
  bool IsRightPushed() const override;
  bool WheelDown() const override;
  bool WheelUp() const override;
  TEventSender* FocusSender() const override;
  TEventSender* FindControlSender(const std::string& name) const override;
  void FocusSenderSet(TEventSender* control) override;
  bool IsPaused(const TEventSender& control) const override;
  bool IsVisible(const TEventSender& control) const override;
  bool HandlesKeys(const TEventSender& control) const override;

  // The scene size; the back buffer and both layers follow it.
  std::int32_t GetWidth() const override { return m_width; }
  std::int32_t GetHeight() const override { return m_height; }
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  // Both layers take the colour; the scene keeps none.
  void SetColor(std::int32_t color) override;
  // Where the scene is painted and presented from: for the global scene (the one Bases is) the
  // installed display's back buffer when it answers one, else (and for a cinema's scene) the
  // scene's own back buffer.
  TCustomDIBX* GetSurface() const override;

  // The controls that the layer's dispatch offers right clicks to.
  TOrviList& GetControlList() { return m_controls; }
  const TOrviList& GetControlList() const { return m_controls; }

  // The registry, in registration order.
  TOrviObject* GetObject(std::int32_t index) const override;  // null outside 0..count-1
  std::int32_t GetObjectCount() const override;

  std::int32_t RegisterObject(TOrviObject* object) override;  // appended; its index
  void UnregisterObject(TOrviObject* object) override;        // the first occurrence, if any
  bool IsQueuedForDelete(const TOrviObject* object) const override;
  void QueueDelete(TOrviObject* object) override;  // appended unless already there
  using TOrviObject::IsQueuedForDelete;
  // Removed if there, keeping the order of the others.
  void RemoveFromDeleteList(const TOrviObject* object);
  std::int32_t GetDeleteCount() const { return static_cast<std::int32_t>(m_deletes.size()); }
  TOrviObject* GetDelete(std::int32_t index) const;  // null outside 0..count-1

  // Whether the object is in the registry, at once.
  bool IsRegistered(const TOrviObject* object) const;
  // The registry index of the object, or -1. Whether a remembered object still exists is asked
  // through TObjectRef, never by its address: a new object may have taken a freed one's.
  int IndexOfObject(const TEventSender* object) const override;
  // The index of the first registered object of that name (exact bytes), queued ones included;
  // -1 when none. The empty name is no name and finds nothing: released objects and particle
  // images bear it, and a clash on it would release one of them (freeing an image its particle
  // system still draws).
  std::int32_t IndexOfName(const std::string& name) const;
  // The first registered object of that name, queued ones included; null when none or empty.
  TOrviObject* FirstOfName(const std::string& name) const;
  // prefix + 0, 1, 2, ... ("%s%d"): the first that no registered object bears.
  std::string MakeUniqueName(const std::string& prefix) const;
  // The empty name and "\001BASE0": the active layer; "\001" and "\001BASE1": the back layer;
  // else the first registered object of that name that is not queued for deletion.
  TOrviObject* FindObject(const std::string& name) const override;
  // The empty name: the active layer; "\001": the back layer; "\001BASE0" and "\001BASE1":
  // layer 0 and layer 1, whichever is active; else the first registered control of that name
  // that is not queued for deletion.
  TOrviControl* FindControl(const std::string& name) const;
  // The names for the object listing built-in: walking the registry, an object of another kind
  // than `typeFilter` (0: any) is skipped; one whose parent is `parent` (or any, when `parent` is
  // this scene) is listed, in recursive mode once, and recursive mode descends into it. Nothing
  // is listed for a null parent.
  void ListObjectNames(std::vector<std::string>& list, std::int32_t typeFilter, bool recursive,
                       const TOrviObject* parent) const;

  TTimerList& GetEvents() override { return m_events; }

  // A new object of the kind with that type id (masked with 0x7F), built into this scene (named
  // and registered); null for ids 0, 1, 10 and 28..127. The caller sets its parent and
  // properties. Raises EOrviError naming the kind when its maker is not installed.
  virtual TOrviObject* CreateByType(std::int32_t typeId);

  // The control that receives key events; none once it is freed.
  TOrviControl* GetFocusControl() const;
  // Nothing when it is already the focus. Else the old focus posts ONFOCUSOUT (149) when it is
  // still registered, named and has its events on; the new one posts ONFOCUSIN (148) likewise;
  // focus dirty := false; the new focus gets FocusWindow.
  void SetFocusControl(TOrviControl* control);
  // The next input pass re-chooses the focus.
  bool GetFocusDirty() const { return m_focusDirty; }
  void SetFocusDirty(bool value) { m_focusDirty = value; }

  // The key codes collected since the last input pass, in arrival order.
  std::vector<std::int32_t>& KeysDown() { return m_keysDown; }
  std::vector<std::int32_t>& KeysUp() { return m_keysUp; }
  std::vector<std::int32_t>& KeysRepeating() { return m_keysRepeating; }

  // Keeps the name index in step with an object's name; called by the object only.
  void NameChanged(TOrviObject* object, const std::string& oldName);

 private:
  struct TEntry {
    std::uint64_t Serial;  // registration order: later registrations have higher serials
  };
  std::int32_t m_width = 0, m_height = 0;
  std::unique_ptr<TCustomDIBX> m_backBuffer;
  std::unique_ptr<TOrviBase> m_layers[2];
  std::uint8_t m_transitionKind = 0;
  std::unique_ptr<TCustomWipe> m_wipe;
  TRect m_updateRect{};
  std::int32_t m_activeIndex = 0;
  TTimerList m_events;
  std::vector<TOrviObject*> m_objects;
  std::vector<TOrviObject*> m_deletes;
  std::int32_t m_displayScale = 100;
  // The index the tick walk visits; unregistering an entry below it moves it back by one, so no
  // object misses its tick when freeing one frees others.
  std::int32_t m_tickCursor = 0;
  TOrviList m_controls;
  std::array<bool, 256> m_keyHeld{}, m_rawKeyPressed{}, m_keyPressed{}, m_rawKeyRepeat{},
      m_keyRepeat{};
  std::array<std::int32_t, 256> m_repeatTimers{};
  bool m_soundOn = true;
  TObjectRef<TOrviControl> m_focus;
  bool m_focusDirty = false;
  bool m_keyDownFlag = false, m_keyUpFlag = false, m_keyRepeatFlag = false;
  std::vector<std::int32_t> m_keysDown, m_keysUp, m_keysRepeating;
  std::uint64_t m_nextSerial = 0;
  std::unordered_map<const TOrviObject*, TEntry> m_entries;
  // Per name, its registered bearers by serial; duplicates are allowed, as loaded records bypass
  // the clash rule. Empty names are not indexed.
  std::unordered_map<std::string, std::map<std::uint64_t, TOrviObject*>> m_names;

  std::unique_ptr<TOrviBase> MakeLayer(const char* name);
  // The focus as a loaded save restores it: no focus events, focus dirty cleared.
  void AssignFocus(TOrviControl* control);
  void AddWholeLayersToDirty();
  void IndexName(TOrviObject* object, std::uint64_t serial);
  void UnindexName(const std::string& name, std::uint64_t serial);
};

}  // namespace orvi
