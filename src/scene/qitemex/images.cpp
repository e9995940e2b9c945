#include "scene/qitemex/images.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "host/hostglobals.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvimotion.h"
#include "script/params/parser.h"
#include "script/params/values.h"

namespace orvi {

// The animation engine and the animated picture object.

namespace {

enum class TSourceKind { Frames, Film, None };

// By the extension after the last dot, in any letter case (a dot is never a trail byte).
TSourceKind SourceKindOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return TSourceKind::None;
  const std::string_view ext = std::string_view(name).substr(dot);
  if (AnsiSameText(ext, ".tsk")) return TSourceKind::Frames;
  if (AnsiSameText(ext, ".qmt")) return TSourceKind::Film;
  return TSourceKind::None;
}

}  // namespace

TOrviCustomImages::TOrviCustomImages() : m_wait(std::make_unique<TOrviParser>()) {}

TOrviCustomImages::~TOrviCustomImages() = default;

TOrviImageData* TOrviCustomImages::CurrentFrame() const {
  const TOrviImageList* frames = GetFrames();
  return frames != nullptr ? frames->GetFrame(m_index) : nullptr;
}

std::int32_t TOrviCustomImages::GetIndex() const {
  if (const TOrviMotion* motion = GetMotion()) return motion->GetTick();
  return m_index;
}

void TOrviCustomImages::SetIndex(std::int32_t value) {
  if (value == m_index) return;
  if (TOrviMotion* motion = GetMotion()) {
    motion->SetElapsed(FilmTicksToMs(value));
    return;
  }
  if (CurrentFrame() == nullptr) {
    m_timeLeft = 0;
  } else {
    Invalidate();
  }
  m_index = value;
  TOrviImageData* frame = CurrentFrame();
  // An index past the frames keeps the surface the object had.
  if (frame == nullptr) return;
  frame->SetTint(m_brightness);
  SetSurfaceOverride(frame->GetSurface());
  SetMaskSurface(frame->GetMask());
  m_timeLeft = SatAdd(m_timeLeft, frame->GetDelay());
  const std::int32_t count = GetFrames()->Count();
  if (value == count - 1 && count > 1) {
    // A run that fails ends silently and leaves no result, adding nothing; only a result that
    // is a reference raises, and that too adds nothing rather than stopping the scene's tick.
    try {
      m_wait->Execute();
      if (m_wait->Result != nullptr) m_timeLeft = SatAdd(m_timeLeft, m_wait->Result->GetInt());
    } catch (const EOrviError&) {
    }
  }
  if (SizeFollowsPicture()) {
    const std::int32_t oldWidth = GetWidth();
    const std::int32_t oldHeight = GetHeight();
    UpdateWidth();
    UpdateHeight();
    const std::int32_t newWidth = GetWidth();
    const std::int32_t newHeight = GetHeight();
    if (newWidth != oldWidth || newHeight != oldHeight) {
      StoreWidth(oldWidth);
      StoreHeight(oldHeight);
      Invalidate();
      StoreWidth(newWidth);
      StoreHeight(newHeight);
      Invalidate();
    }
  }
}

std::int32_t TOrviCustomImages::GetCount() const {
  if (const TOrviMotion* motion = GetMotion()) return motion->FrameCount();
  const TOrviImageList* frames = GetFrames();
  return frames != nullptr ? frames->Count() : 0;
}

void TOrviCustomImages::SetBrightness(std::int32_t value) {
  if (value == m_brightness) return;
  m_brightness = value;
  TOrviImageData* frame = CurrentFrame();
  if (frame == nullptr) return;
  frame->SetTint(value);
  SetSurfaceOverride(frame->GetSurface());
  Invalidate();
}

bool TOrviCustomImages::GetPlaying() const {
  if (const TOrviMotion* motion = GetMotion()) {
    return !motion->IsFinished() && !GetPaused() && !GetAniPaused();
  }
  const std::int32_t count = GetCount();
  if (!GetRepeat() && m_index >= count - 1 && m_timeLeft < 1) return false;
  return !GetPaused() && !GetAniPaused();
}

bool TOrviCustomImages::Tick() {
  const bool finished = TOrviCustomImage::Tick();
  if (GetMotion() != nullptr || CurrentFrame() == nullptr || !GetVisible() || m_paused ||
      GetAniPaused())
    return finished;
  if (m_timeLeft > 0) m_timeLeft = SatSub(m_timeLeft, FrameElapsed);
  while (m_timeLeft < 1) {
    const TOrviImageList* frames = GetFrames();
    const std::int32_t count = frames != nullptr ? frames->Count() : 0;
    if (m_index >= 0 && m_index < count - 1) {
      // Two frames carry no overrun: each shows at least its whole delay.
      if (count <= 2) m_timeLeft = 0;
      SetIndex(m_index + 1);
      // A handler may have cleared the frames or moved the index off them.
      if (CurrentFrame() == nullptr) break;
      continue;
    }
    // The last frame (every branch ends the pass, so a single frame never spins).
    if (!GetRepeat()) LastFrameReached();
    if (GetRepeat()) {
      m_timeLeft = 0;
      SetIndex(0);
    } else if (GetAutoScrap()) {
      return true;
    } else {
      // The time left is not reset, so the object stays here and comes back every tick. Posting
      // only while no play-end event of the object is queued or running keeps the queue from
      // growing by one entry a frame; the handler still runs again after each run.
      const std::string handler = GetOnPlayEnd();
      if (!handler.empty() && !GetEventsOff() && !HasQueuedEvent(kEventPlayEnd)) {
        PostEvent(handler, kEventPlayEnd);
      }
    }
    break;
  }
  return finished;
}

void TOrviCustomImages::SaveToStream(TStream& stream) const {
  TOrviCustomImage::SaveToStream(stream);
  WriteStreamInt(stream, m_timeLeft);
  WriteStreamInt(stream, GetIndex());
  WriteStreamInt(stream, m_brightness);
  WriteStreamByte(stream, m_paused ? 1 : 0);
  m_wait->SaveToStream(stream);
}

void TOrviCustomImages::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviCustomImage::LoadFromStream(stream, version);
  m_timeLeft = ReadStreamInt(stream);
  m_index = ReadStreamInt(stream);
  m_brightness = ReadStreamInt(stream);
  m_paused = ReadStreamByte(stream) != 0;
  m_wait->LoadFromStream(stream);
}

void TOrviCustomImages::ReleaseSurfaces() {
  TOrviCustomImage::ReleaseSurfaces();  // drops the surface override
}

void TOrviCustomImages::RestoreSurfaces() {
  if (const TOrviImageData* frame = CurrentFrame()) SetSurfaceOverride(frame->GetSurface());
  TOrviCustomImage::RestoreSurfaces();
}

TOrviImages::TOrviImages() {
  for (std::int32_t i = 0; i < GetStateCount(); ++i) {
    m_lists.push_back(std::make_unique<TOrviImageList>());
  }
}

TOrviImages::~TOrviImages() {
  // The frames go before the picture base's destructor repaints: it must not read them.
  SetSurfaceOverride(nullptr);
  SetMaskSurface(nullptr);
}

std::int32_t TOrviImages::GetCompoType() const {
  return QT_IMAGES;
}

TOrviImageList* TOrviImages::FrameList(std::int32_t state) const {
  if (state < 0 || static_cast<std::size_t>(state) >= m_lists.size()) return nullptr;
  return m_lists[static_cast<std::size_t>(state)].get();
}

TOrviImageList* TOrviImages::GetFrames() const {
  return FrameList(GetState());
}

void TOrviImages::SetSource(const std::string& value) {
  if (value == m_source) return;
  m_source = value;
  if (GetState() == 0) {
    SetIndex(-1);
    SetSurfaceOverride(nullptr);
    SetMaskSurface(nullptr);
  }
  TOrviImageList& list = *m_lists[0];
  list.Clear();
  FreeMotion();
  switch (SourceKindOf(value)) {
    case TSourceKind::Frames:
      list.Load(this, value, false);
      break;
    case TSourceKind::Film:
      // Raises until a film player is installed; the object is then left without a picture.
      LoadMotion(value);
      if (TOrviMotion* motion = GetMotion()) {
        motion->Step();
        motion->Rewind();
      }
      break;
    case TSourceKind::None:
      SetWidth(0);
      SetHeight(0);
      break;
  }
  if (GetState() == 0 && list.Count() > 0) SetIndex(0);
}

void TOrviImages::SetRepeat(bool value) {
  if (value == m_repeat) return;
  m_repeat = value;
  if (!value) return;
  TOrviMotion* motion = GetMotion();
  if (CurrentFrame() != nullptr || motion != nullptr) {
    if (motion != nullptr && motion->IsFinished()) motion->Rewind();
  } else {
    SetIndex(0);
  }
}

void TOrviImages::SaveToStream(TStream& stream) const {
  TOrviCustomImages::SaveToStream(stream);
  WriteStreamByte(stream, m_repeat ? 1 : 0);
  WriteStreamByte(stream, m_autoScrap ? 1 : 0);
  WriteStreamString(stream, m_source);
  WriteStreamString(stream, m_onPlayEnd);
  WriteStreamString(stream, m_onIdle);
}

void TOrviImages::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviCustomImages::LoadFromStream(stream, version);
  const std::int32_t index = StoredIndex();
  const std::int32_t timeLeft = GetTimeLeft();
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  m_repeat = ReadStreamByte(stream) != 0;
  m_autoScrap = ReadStreamByte(stream) != 0;
  SetSource(ReadStreamString(stream));
  m_onPlayEnd = ReadStreamString(stream);
  if (version >= kImagesIdleVersion) m_onIdle = ReadStreamString(stream);
  SetIndex(index);
  // Reloading the source and showing the frame add up delays from the frame's start; the saved
  // time left is what was left of it, so the picture resumes in the middle of its frame.
  StoreTimeLeft(timeLeft);
  // The size is the saved one too: recomputed here, a size fitted to a parent picture would
  // follow the parent's saved size, which the parent's own source then changes (its record ends
  // after its children's), so a saved game would not load back as it was saved.
  StoreWidth(width);
  StoreHeight(height);
}

void TOrviImages::ReleaseSurfaces() {
  TOrviCustomImages::ReleaseSurfaces();
  for (auto& list : m_lists) list->ReleaseSurfaces();
}

void TOrviImages::RestoreSurfaces() {
  for (auto& list : m_lists) list->RestoreSurfaces();
  TOrviCustomImages::RestoreSurfaces();
}

}  // namespace orvi
