#include "scene/qitemex/propmotion.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/errors.h"
#include "core/records.h"
#include "host/hostglobals.h"
#include "scene/qitems/objecttypes.h"
#include "scene/scenelink.h"
#include "script/params/property_bridge.h"
#include "script/params/values.h"

namespace orvi {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Ids from here on name no property.
constexpr std::uint8_t kFirstNonProperty = 171;

void WriteExtended(TStream& stream, long double value) {
  std::uint8_t bytes[10];
  ExtendedToBytes(value, bytes);
  stream.WriteBuffer(bytes, sizeof bytes);
}

long double ReadExtended(TStream& stream) {
  std::uint8_t bytes[10];
  stream.ReadBuffer(bytes, sizeof bytes);
  return ExtendedFromBytes(bytes);
}

// The elapsed time stays at the int32 limit instead of wrapping back below the duration.
std::int32_t AddElapsed(std::int32_t elapsed, std::int32_t frame) {
  const std::int64_t sum = std::int64_t{elapsed} + frame;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

}  // namespace

TOrviPropMotion::TOrviPropMotion() : m_value(std::make_unique<TParamFloat>()) {}

std::int32_t TOrviPropMotion::GetCompoType() const {
  return QT_PROPMOTION;
}

TOrviObject* TOrviPropMotion::LiveTarget() const {
  TOrviObject* target = m_target.Get();
  if (target == nullptr || Bases == nullptr || Bases->IndexOfObject(target) < 0) return nullptr;
  return target;
}

long double TOrviPropMotion::ValueAt() const {
  const long double e = m_elapsed;
  const long double n = m_duration;
  const long double s = m_startValue;
  const long double v = m_endValue;
  switch (m_motionType) {
    case MT_INC:
      return v - std::sin((n - e - 1) * kPi / 2 / n) * (v - s);
    case MT_DEC:
      return s + std::sin(e * kPi / 2 / n) * (v - s);
    default:
      return s + (v - s) * e / n;
  }
}

bool TOrviPropMotion::Tick() {
  if (m_paused) return false;

  TOrviObject* target = nullptr;
  if (TargetFound()) {
    target = LiveTarget();
    if (target == nullptr) return true;
  } else {
    if (Bases != nullptr) target = dynamic_cast<TOrviObject*>(Bases->FindObject(m_targetName));
    if (target == nullptr || m_propertyId >= kFirstNonProperty) return true;
    m_target = target;
    // A property the bridge refuses ends the motion here instead of stopping the scene's tick.
    try {
      GetPropByIndex(m_value, *target, m_propertyId);
    } catch (const EOrviError&) {
      return true;
    }
    m_startValue = m_value.Value->GetFloat();
  }

  bool finished = false;
  long double value = m_startValue;
  if (m_elapsed != 0) {
    if (static_cast<long double>(m_elapsed) < static_cast<long double>(m_duration) - 1) {
      value = ValueAt();
    } else {
      value = m_endValue;
      finished = true;
    }
  }
  m_value.Value->SetFloat(value);
  // The appear positions are read-only to scripts, and a setter may refuse its value: the
  // motion ends without raising out of the scene's tick.
  try {
    SetPropByIndex(*target, m_propertyId, *m_value.Value);
  } catch (const EOrviError&) {
    return true;
  }
  m_elapsed = AddElapsed(m_elapsed, FrameElapsed);
  return finished;
}

void TOrviPropMotion::SaveToStream(TStream& stream) const {
  TOrviComponent::SaveToStream(stream);
  // Before the target is found the given name is saved: an empty one would make the loaded
  // motion find the active layer. A target that is gone leaves nothing to animate, so the loaded
  // motion gets no property and ends as this one would.
  std::string name = m_targetName;
  std::uint8_t id = m_propertyId;
  if (TargetFound()) {
    if (const TOrviObject* target = LiveTarget()) {
      name = target->GetName();
    } else {
      name.clear();
      id = kNoMotionProperty;
    }
  }
  WriteStreamString(stream, name);
  WriteStreamInt(stream, id);
  WriteExtended(stream, m_endValue);
  WriteStreamInt(stream, m_duration);
  WriteStreamInt(stream, m_motionType);
  WriteExtended(stream, m_startValue);
  WriteStreamInt(stream, m_elapsed);
  WriteStreamByte(stream, m_paused ? 1 : 0);
}

void TOrviPropMotion::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviComponent::LoadFromStream(stream, version);
  m_targetName = ReadStreamString(stream);
  m_target.Reset();
  // The record holds the byte fields as int32; their low byte is the field.
  m_propertyId = static_cast<std::uint8_t>(ReadStreamInt(stream));
  m_endValue = ReadExtended(stream);
  m_duration = ReadStreamInt(stream);
  m_motionType = static_cast<std::uint8_t>(ReadStreamInt(stream));
  m_startValue = ReadExtended(stream);
  m_elapsed = ReadStreamInt(stream);
  if (version >= kPropMotionPausedVersion) m_paused = ReadStreamByte(stream) != 0;
}

}  // namespace orvi
