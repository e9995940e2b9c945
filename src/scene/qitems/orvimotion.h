#pragma once

// A film played in motion mode on one control: instead of creating objects, the film's tracks set
// the control's position, size, zoom, alpha, clip and picture. The control's tick steps it.
//
// The players of films install the maker; a control asked for a motion before then raises.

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

 private:
  TOrviControl* m_control = nullptr;
};

using TMotionMaker = std::function<std::unique_ptr<TOrviMotion>()>;

// Installs (or, with an empty maker, removes) what MakeMotion builds.
void SetMotionMaker(TMotionMaker maker);
// A new unbound motion; raises EOrviError when no maker is installed.
std::unique_ptr<TOrviMotion> MakeMotion();

}  // namespace orvi
