#pragma once

// A film played in motion mode on one control: instead of creating objects, the film's tracks set
// the control's position, size, zoom, alpha, clip and picture. The control's tick steps it.
//
// The players of films install the maker; a control asked for a motion before then raises.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvi {

class TOrviControl;

class TOrviMotion {
 public:
  TOrviMotion() = default;
  TOrviMotion(const TOrviMotion&) = delete;
  TOrviMotion& operator=(const TOrviMotion&) = delete;
  // A control still bound gets its motion position (0, 0) and sub-order 0 back.
  virtual ~TOrviMotion();

  TOrviControl* GetControl() const { return m_control; }
  void SetControl(TOrviControl* control) { m_control = control; }

  virtual void LoadFromFile(const std::string& fileName) = 0;
  // One frame; true once, on the step that reaches the end of a film that does not repeat.
  virtual bool Step() = 0;
  // The end was reached without repeating.
  virtual bool IsFinished() const = 0;
  // What the animated pictures ask of their film. Until a film player overrides them, a motion
  // has no length, stays at tick 0 and ignores a rewind or a new elapsed time.
  // Back to the film's start: not finished, elapsed 0.
  virtual void Rewind() {}
  // The film length in ticks of 1/60 s.
  virtual std::int32_t FrameCount() const { return 0; }
  // The tick computed by the last step.
  virtual std::int32_t GetTick() const { return 0; }
  // Film time since the start, in milliseconds.
  virtual void SetElapsed(std::int32_t /*milliseconds*/) {}

 private:
  TOrviControl* m_control = nullptr;
};

using TMotionMaker = std::function<std::unique_ptr<TOrviMotion>()>;

// Installs (or, with an empty maker, removes) what MakeMotion builds.
void SetMotionMaker(TMotionMaker maker);
// A new unbound motion; raises EOrviError when no maker is installed.
std::unique_ptr<TOrviMotion> MakeMotion();

}  // namespace orvi
