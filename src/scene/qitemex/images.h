#pragma once

// The picture objects built on the picture base, and the frame storage they share:
// - TOrviImageData: one cached frame as an object uses it, with an optional brightness-tinted
//   copy;
// - TOrviImageList: the frames of one cached picture, with the frame advance several controls use;
// - TOrviCustomImages: the animation engine (current frame, time left on it, brightness, pause,
//   and a script expression whose result holds the last frame longer);
// - TOrviImages: the animated picture object (QT_IMAGES), whose source names a layered picture
//   (".tsk": its frames) or a film (".qmt": the film drives the object);
// - TOrviImage: the still picture that film tracks make, which copies its picture and keeps no
//   cache reference.
//
// Time values are milliseconds in int32; every sum and difference saturates, since a script may
// give the wait expression any int32. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitemex/teskman.h"

namespace orvi {

class TOrviObject;
class TOrviParser;

// The event id under which the play-end handler is posted.
constexpr std::uint8_t kEventPlayEnd = 43;
// The save version from which the animated picture's record holds its idle handler.
constexpr std::int32_t kImagesIdleVersion = 104;
// The length of one film tick, in milliseconds.
constexpr long double kFilmTickMs = 16.666666666666668L;

// a + b and a - b held to the int32 range.
std::int32_t SatAdd(std::int32_t a, std::int32_t b);
std::int32_t SatSub(std::int32_t a, std::int32_t b);
// Trunc(i x one film tick) in milliseconds, held to the int32 range.
std::int32_t FilmTicksToMs(std::int32_t ticks);

// One cached frame as one object shows it. The frame is borrowed from the cache item that the
// owning list holds; the tinted copy is owned.
class TOrviImageData {
 public:
  explicit TOrviImageData(TTeskItemFrame& frame) : m_frame(&frame) {}
  ~TOrviImageData();
  TOrviImageData(const TOrviImageData&) = delete;
  TOrviImageData& operator=(const TOrviImageData&) = delete;

  // The tinted copy while the tint is not 0 (and the copy exists), else the cached surface.
  TCustomDIBX* GetSurface() const;
  TDIBX* GetMask() const;
  std::int32_t GetDelay() const;
  std::int32_t GetTransColor() const;
  std::int32_t GetTint() const { return m_tint; }
  TTeskItemFrame& Frame() const { return *m_frame; }

  // Makes the copy tinted by t: t > 0 adds t to every channel with saturation, t < 0 takes |t|
  // away stopping at 0, 0 shows the cached pixels. A keyed frame keeps its key: the copy's key is
  // the cached key tinted the same way. |t| above 255 tints as 255 (the stored value stays), so
  // that the grey never spills into the next colour byte.
  void SetTint(std::int32_t value);
  // Frees the tinted copy; RestoreSurface remakes it for a tint that is not 0.
  void ReleaseSurface();
  void RestoreSurface();

  // Draws srcRect of the frame at (x, y) on the object's target surface with its alpha and
  // mirroring: nothing for alpha <= 0 or >= 512, else the picture base's mode table (through the
  // mask when the frame has one, else keyed by the transparent colour).
  void DrawAtFor(const TOrviObject& object, std::int32_t x, std::int32_t y,
                 const TRect& srcRect) const;
  // Draws the frame as the object's picture: turned and zoomed with a rotation, at the object's
  // screen position when its size is the frame's, else stretched to the object's screen
  // rectangle. Nothing for alpha < 1 or > 511.
  void DrawForObject(const TOrviObject& object) const;
  // Fills rect of target with the frame repeated from (offsetX, offsetY) at the alpha.
  void TileFill(TCustomDIBX& target, const TRect& rect, std::int32_t offsetX, std::int32_t offsetY,
                std::int32_t alpha) const;

 private:
  std::unique_ptr<TCustomDIBX> m_tinted;
  std::int32_t m_tint = 0;
  TTeskItemFrame* m_frame;
};

// The frames of one cached picture, held in the cache for the owner from Load to Clear.
class TOrviImageList {
 public:
  TOrviImageList() = default;
  ~TOrviImageList() { Clear(); }
  TOrviImageList(const TOrviImageList&) = delete;
  TOrviImageList& operator=(const TOrviImageList&) = delete;

  // Clear; then acquires the picture for the owner (not trimmed) and makes one entry per frame;
  // index 0, time left the first delay + 1. Without a cache (TeskMan) the list stays empty. A
  // picture that cannot be decoded raises the reader's error and leaves the list empty.
  void Load(TTeskUser owner, const std::string& fileName, bool withMask);
  // Frees the entries and gives the picture back to the cache for the owner.
  void Clear();

  std::int32_t Count() const { return static_cast<std::int32_t>(m_frames.size()); }
  // Null when i is out of range.
  TOrviImageData* GetFrame(std::int32_t i) const;
  // index := i cut to Count() - 1; then, when it is 0 or more, time left := its delay + 1 (a
  // negative index keeps the time left).
  void SetIndex(std::int32_t i);
  // One frame's advance by FrameElapsed; true when the frame changed. Within one pass the overrun
  // carries into the next frames (short ones may be skipped); at the wrap to 0 it is dropped.
  bool Advance();
  void ReleaseSurfaces();
  void RestoreSurfaces();

  std::int32_t Index = 0;
  std::int32_t TimeLeft = 0;

 private:
  std::vector<std::unique_ptr<TOrviImageData>> m_frames;
  TTeskItem* m_item = nullptr;
  TTeskUser m_owner = nullptr;
};

// The animation engine of the animated pictures. Index -1 is no frame.
class TOrviCustomImages : public TOrviCustomImage {
 public:
  TOrviCustomImages();
  ~TOrviCustomImages() override;

  // New virtuals.
  // The frame list of the current state; none here.
  virtual TOrviImageList* GetFrames() const { return nullptr; }
  // The last frame has run out with PR_REPEAT off; nothing here.
  virtual void LastFrameReached() {}

  // While a film drives the object, its tick; else the frame index.
  std::int32_t GetIndex() const override;
  void SetIndex(std::int32_t value) override;
  std::int32_t GetCount() const override;
  std::int32_t GetBrightness() const override { return m_brightness; }
  void SetBrightness(std::int32_t value) override;
  bool GetPaused() const override { return m_paused; }
  void SetPaused(bool value) override { m_paused = value; }
  bool GetPlaying() const override;

  // The frame step: the picture base's tick (whose result it answers, or true when the object
  // removes itself at its end), then the frame timing.
  bool Tick() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // The expression run when the last frame is shown; its result is added to the time left.
  TOrviParser& WaitExpression() const { return *m_wait; }
  std::int32_t GetTimeLeft() const { return m_timeLeft; }

 protected:
  // The frame the index names, or null.
  TOrviImageData* CurrentFrame() const;
  // The index and time left as stored, for the load of a subclass.
  std::int32_t StoredIndex() const { return m_index; }
  void StoreTimeLeft(std::int32_t value) { m_timeLeft = value; }

 private:
  std::int32_t m_timeLeft = 0;
  std::int32_t m_index = -1;
  std::int32_t m_brightness = 0;
  bool m_paused = false;
  std::unique_ptr<TOrviParser> m_wait;
};

// The animated picture object.
class TOrviImages : public TOrviCustomImages {
 public:
  TOrviImages();
  ~TOrviImages() override;

  // New virtuals: the states of the kinds that keep several frame lists (buttons).
  virtual std::int32_t GetState() const { return 0; }
  virtual void SetState(std::int32_t) {}
  virtual std::int32_t GetStateCount() const { return 1; }

  std::int32_t GetCompoType() const override;
  bool GetAutoScrap() const override { return m_autoScrap; }
  void SetAutoScrap(bool value) override { m_autoScrap = value; }
  std::string GetOnIdle() const override { return m_onIdle; }
  void SetOnIdle(const std::string& value) override { m_onIdle = value; }
  std::string GetOnPlayEnd() const override { return m_onPlayEnd; }
  void SetOnPlayEnd(const std::string& value) override { m_onPlayEnd = value; }
  std::string GetSource() const override { return m_source; }
  // A new name: ".tsk" (any letter case) loads the frames, ".qmt" plays the film on the object,
  // any other name leaves it without a picture, 0 x 0.
  void SetSource(const std::string& value) override;
  bool GetRepeat() const override { return m_repeat; }
  // Turned on: a finished film is rewound; a picture without a frame starts at frame 0; a picture
  // that stopped on its last frame loops at its next tick.
  void SetRepeat(bool value) override;

  TOrviImageList* GetFrames() const override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // The frame list of a state, or null.
  TOrviImageList* FrameList(std::int32_t state) const;

 protected:
  // One list per state; a kind with more states than one adds its own in its constructor.
  std::vector<std::unique_ptr<TOrviImageList>>& FrameLists() { return m_lists; }

 private:
  std::vector<std::unique_ptr<TOrviImageList>> m_lists;
  bool m_repeat = false;
  bool m_autoScrap = false;
  std::string m_source;
  std::string m_onPlayEnd;
  std::string m_onIdle;
};

// The still picture of film tracks: a copy of frame 0 of its source in its own surface, darkened
// by 255 - brightness.
class TOrviImage : public TOrviCustomImage {
 public:
  TOrviImage() = default;

  std::string GetSource() const override { return m_source; }
  void SetSource(const std::string& value) override;
  std::int32_t GetBrightness() const override { return m_brightness; }
  // Cut to 0..255.
  void SetBrightness(std::int32_t value) override;

  // Copies frame 0 of the source into the own surface (the picture is acquired and given back at
  // once), sizes the object by its zoom and darkens it by 255 - brightness. Without a cache
  // (TeskMan) the surface stays as it is.
  void LoadPicture();

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void RestoreSurfaces() override;

 private:
  std::string m_source;
  std::int32_t m_brightness = 255;
};

}  // namespace orvi
