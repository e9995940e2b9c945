#pragma once

// The property motion (QT_PROPMOTION): an object outside the layer trees that moves one numeric
// property of another object from its value when the motion starts to an end value over a
// duration, linearly or along a quarter sine wave, and is freed when it has written the end value.
//
// The target is looked up by name in the global scene on the first tick (and again after a game
// load) and then held by a reference that reads as none once the target is freed, so a new object
// built later under the same name, or at the same address, is never animated by mistake. Values
// are computed in long double and written through the property bridge, which converts them to the
// property's type (an integer property truncates, a float one takes the value as it is). Main
// thread only.

#include <cstdint>
#include <string>

#include "scene/propmotion_link.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orviobject.h"
#include "script/params/vartable.h"

namespace orvi {

// Motion types: linear, accelerating (a sine's last quarter), decelerating (its first quarter).
// Any other value moves linearly.
constexpr std::uint8_t MT_NORMAL = 0;
constexpr std::uint8_t MT_INC = 1;
constexpr std::uint8_t MT_DEC = 2;

// The property id of a motion that animates nothing: it ends on its first tick without writing.
constexpr std::uint8_t kNoMotionProperty = 255;
// The save version from which the motion's record holds its paused byte.
constexpr std::int32_t kPropMotionPausedVersion = 126;

class TOrviPropMotion : public TOrviComponent, public TPropMotionLink {
 public:
  TOrviPropMotion();

  std::int32_t GetCompoType() const override;
  bool GetPaused() const override { return m_paused; }
  // A paused motion keeps its elapsed time; the scene does not tick it.
  void SetPaused(bool value) override { m_paused = value; }
  bool GetPlaying() const override { return !m_paused; }

  // TPropMotionLink
  void SetTargetName(const std::string& name) override { m_targetName = name; }
  void SetPropertyId(std::uint8_t id) override { m_propertyId = id; }
  void SetEndValue(long double value) override { m_endValue = value; }
  void SetDuration(std::int32_t duration) override { m_duration = duration; }
  void SetMotionType(std::uint8_t type) override { m_motionType = type; }

  // One frame: finds the target on the first tick (reading its start value), writes the value
  // for the elapsed time, then advances by FrameElapsed. True (finished) when the target is not
  // found or is gone, when the property id is not a property (171 or more), when the property
  // bridge refuses the read or the write (the appear positions), and on the tick that writes the
  // end value.
  bool Tick() override;
  // The target's current name while it lives in the global scene; before the target was found,
  // the name the motion was given. A motion whose target is gone saves property id 255, so that
  // the loaded motion ends on its first tick without writing.
  void SaveToStream(TStream& stream) const override;
  // The paused byte from version 126. The target is looked up afresh on the first tick, which
  // reads a fresh start value.
  void LoadFromStream(TStream& stream, std::int32_t version) override;

  const std::string& GetTargetName() const { return m_targetName; }
  std::uint8_t GetPropertyId() const { return m_propertyId; }
  long double GetEndValue() const { return m_endValue; }
  std::int32_t GetMotionDuration() const { return m_duration; }
  std::uint8_t GetMotionType() const { return m_motionType; }
  std::int32_t GetElapsed() const { return m_elapsed; }
  long double GetStartValue() const { return m_startValue; }
  // The target once found and while it lives, else null.
  TOrviObject* GetTarget() const { return m_target.Get(); }

 private:
  // Whether a target was found (it may be gone since).
  bool TargetFound() const { return m_target.Sender().IsSet(); }
  // The found target, when it still lives and is registered in the global scene.
  TOrviObject* LiveTarget() const;
  long double ValueAt() const;

  long double m_endValue = 0;
  std::int32_t m_duration = 0;
  std::string m_targetName;
  TObjectRef<TOrviObject> m_target;
  std::uint8_t m_propertyId = kNoMotionProperty;
  std::uint8_t m_motionType = MT_NORMAL;
  std::int32_t m_elapsed = 0;
  long double m_startValue = 0;
  bool m_paused = false;
  // Passes each value to the property bridge, and receives the start value from it.
  TParamCollectionItem m_value;
};

}  // namespace orvi
