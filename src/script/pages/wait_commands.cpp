// The commands that span frames by waiting: Wait, and DoEvent, which lets queued events run.

#include "core/records.h"
#include "host/hostglobals.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"

namespace orvi {

namespace {

constexpr std::size_t kCondition = 0;
constexpr std::size_t kTime = 1;
constexpr std::size_t kHoldsEvents = 2;
constexpr const char kStateTag[] = "orvi100";
constexpr std::int32_t kStateVersionHolds = 100;

// The expression's integer, 0 when it has none or leaves no result.
std::int32_t IntOf(TOrviParser* expression) {
  if (expression == nullptr) return 0;
  expression->Execute();
  return expression->Result ? expression->Result->GetInt() : 0;
}

}  // namespace

void TComWait::Enter(TCallMan*) {
  m_remaining = IntOf(ExpressionAt(*this, kTime));
  m_firstFrame = 1;
  m_holdsEvents = Holds(ExpressionAt(*this, kHoldsEvents)) ? 1 : 0;
}

void TComWait::Execute(TCallMan* calls, TPage*&, std::int32_t& pc) {
  // Unlike a block's condition, one that leaves no result keeps the wait going: only a result
  // that is false ends it.
  if (TOrviParser* condition = ExpressionAt(*this, kCondition)) {
    condition->Execute();
    if (condition->Result && !condition->Result->GetFlag()) {
      ++pc;
      return;
    }
  }
  if (m_remaining == 0) {
    calls->Continue = 0;  // no time: waits until something outside moves the interpreter
    return;
  }
  if (m_firstFrame > 0) {
    --m_firstFrame;  // the frame of the entry does not count
    calls->Continue = 0;
    return;
  }
  m_remaining -= FrameElapsed;
  if (m_remaining > 0) {
    calls->Continue = 0;
    return;
  }
  ++pc;
}

void TComWait::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(kStateTag, 7);
  WriteStreamInt(*stream, static_cast<std::int32_t>(m_remaining));
  WriteStreamInt(*stream, m_firstFrame);
  WriteStreamByte(*stream, m_holdsEvents);
}

void TComWait::LoadState(TStream& stream) {
  const std::int32_t version = ReadStateVersion(stream);
  m_remaining = ReadStreamInt(stream);
  m_firstFrame = ReadStreamInt(stream);
  m_holdsEvents = version >= kStateVersionHolds ? ReadStreamByte(stream) : 0;
}

void TComDoEvent::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
}

}  // namespace orvi
