// The commands that stop and start sounds and videos: MovieStop and MediaPlay. They reach the
// media objects through the scene-object catalogue (play mode, source, delay, Play), which the
// sound, video and CD kinds override; the base object answers QP_STOP and ignores the rest.

#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/vrfiles/filemanager.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orviobject.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"

namespace orvi {

namespace {

// MovieStop: object name, fade time, wait for the end, holds events.
constexpr std::size_t kObjectName = 0;
constexpr std::size_t kFadeTime = 1;
constexpr std::size_t kWaitForEnd = 2;
constexpr std::size_t kHoldsEvents = 3;

constexpr const char kStateTag[] = "orvi100";
constexpr std::int32_t kStateVersionHolds = 100;
// A source of this prefix is a CD track, which no file manager holds.
constexpr const char kCdPrefix[] = "CD_";

// The expression's text, "" when it has none or leaves no result.
std::string TextOf(TOrviParser* expression) {
  if (expression == nullptr) return std::string();
  expression->Execute();
  return expression->Result ? expression->Result->GetStr() : std::string();
}

// The expression's integer, 0 when it has none or leaves no result.
std::int32_t IntOf(TOrviParser* expression) {
  if (expression == nullptr) return 0;
  expression->Execute();
  return expression->Result ? expression->Result->GetInt() : 0;
}

TOrviBaseList* Scene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

// The object the scene finds by that name; the empty name is none here (the scene's lookup
// would give the active layer).
TOrviObject* FindNamedObject(const std::string& name) {
  TOrviBaseList* scene = Scene();
  return name.empty() || scene == nullptr ? nullptr : scene->FindObject(name);
}

// Whether a fading stop has something to fade: a CD track, or a file the file manager has.
bool SourceIsThere(const std::string& source) {
  if (source.compare(0, sizeof kCdPrefix - 1, kCdPrefix) == 0) return true;
  return VrFileMan != nullptr && VrFileMan->Exists(source);
}

}  // namespace

void TComMovieStop::Enter(TCallMan*) {
  m_holdsEvents = Holds(ExpressionAt(*this, kHoldsEvents)) ? 1 : 0;
  m_waiting = 0;
  m_target.Reset();
  TOrviObject* target = FindNamedObject(TextOf(ExpressionAt(*this, kObjectName)));
  if (target == nullptr) return;
  const std::int32_t fade = IntOf(ExpressionAt(*this, kFadeTime));
  if (fade <= 0) {
    // Stopped and released at once: the deferred delete frees it in the next scene tick (a
    // layer, which is not registered, stays).
    target->SetPlayMode(QP_STOP);
    target->Release();
  } else if (SourceIsThere(target->GetSource())) {
    const std::int32_t mode = target->GetPlayMode();
    if (mode == QP_PLAY || mode == QP_PLAYFADE) {
      // The object fades out over the time and frees itself at its end.
      target->SetDelay(fade);
      target->SetPlayMode(QP_STOPFADE);
      m_target = target;
    }
  }
  if (TOrviParser* wait = ExpressionAt(*this, kWaitForEnd)) {
    wait->Execute();
    if (wait->Result) m_waiting = wait->Result->GetFlag() ? 1 : 0;
  }
}

TOrviObject* TComMovieStop::LiveTarget() const {
  TOrviObject* target = m_target.Get();
  const TOrviBaseList* scene = Scene();
  if (target == nullptr || scene == nullptr || scene->IndexOfObject(target) < 0) return nullptr;
  return target;
}

void TComMovieStop::Execute(TCallMan* calls, TPage*&, std::int32_t& pc) {
  if (m_waiting != 0 && LiveTarget() != nullptr) {
    calls->Continue = 0;
    return;
  }
  ++pc;
}

void TComMovieStop::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(kStateTag, 7);
  const TOrviObject* target = LiveTarget();
  WriteStreamString(*stream, target != nullptr ? target->GetName() : std::string());
  WriteStreamByte(*stream, m_waiting);
  WriteStreamByte(*stream, m_holdsEvents);
}

void TComMovieStop::LoadState(TStream& stream) {
  const std::int32_t version = ReadStateVersion(stream);
  const std::string name = ReadStreamString(stream);
  m_waiting = ReadStreamByte(stream);
  m_holdsEvents = version >= kStateVersionHolds ? ReadStreamByte(stream) : 0;
  m_target = FindNamedObject(name);
}

void TComMediaPlay::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (TOrviObject* object = FindNamedObject(TextOf(ExpressionAt(*this, 0)))) object->Play();
}

}  // namespace orvi
