/*
 * Posts a handler once per elapsed period, driven by Tick. The setters for handler, delay and
 * pause go through Restart, which drops pending events and begins a new period at GameClock.
 */
#include "scene/qitemex/timer.h"

#include "core/records.h"
#include "host/hostglobals.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"

namespace orvi {

std::int32_t TOrviTimer::GetCompoType() const {
  return QT_TIMER;
}

void TOrviTimer::Restart() {
  if (TOrviBaseList* scene = GetScene()) scene->GetEvents().RemoveObjectEvents(this);
  m_lastTime = GameClock;
}

void TOrviTimer::SetOnNotify(const std::string& value) {
  m_handler = value;
  Restart();
}

void TOrviTimer::SetDelay(std::int32_t value) {
  m_delay = value;
  Restart();
}

void TOrviTimer::SetPaused(bool value) {
  if (value == m_paused) return;
  m_paused = value;
  Restart();
}

bool TOrviTimer::Tick() {
  // Once fired, an auto-scrap timer only waits for its event to finish; delay and pause no longer
  // matter.
  if (m_fired && m_autoScrap) return !HasQueuedEvent(kEventNotify);
  if (m_delay < 0 || m_paused) return false;
  if (m_delay != 0 && SubWrap(GameClock, m_lastTime) < m_delay) return false;
  // This moves on even when nothing is posted, which is how periods get skipped. With delay 100,
  // last time 1000 and clock 1250, successive ticks set 1100 and 1200, then 50 is too short.
  m_lastTime = AddWrap(m_lastTime, m_delay);
  if (!m_handler.empty() && !HasQueuedEvent(kEventNotify)) {
    PostEvent(m_handler, kEventNotify);
    m_fired = true;
  }
  return false;
}

void TOrviTimer::SaveToStream(TStream& stream) const {
  TOrviComponent::SaveToStream(stream);
  WriteStreamString(stream, m_handler);
  WriteStreamInt(stream, m_delay);
  WriteStreamByte(stream, m_paused ? 1 : 0);
  WriteStreamByte(stream, m_autoScrap ? 1 : 0);
  WriteStreamByte(stream, m_fired ? 1 : 0);
}

void TOrviTimer::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviComponent::LoadFromStream(stream, version);
  // Reads must keep the order in which SaveToStream writes.
  m_handler = ReadStreamString(stream);
  m_delay = ReadStreamInt(stream);
  m_paused = ReadStreamByte(stream) != 0;
  if (version >= kTimerFiredVersion) {
    m_autoScrap = ReadStreamByte(stream) != 0;
    m_fired = ReadStreamByte(stream) != 0;
  }
  m_lastTime = GameClock;
}

}  // namespace orvi
