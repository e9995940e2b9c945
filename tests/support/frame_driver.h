#pragma once

// Steps frames the way the host's frame loop does, in its order: the game clock advances by the
// frame's milliseconds and FrameElapsed takes them (at most kMaxFrameElapsed); then the scene's
// input pass, one interpreter run, and (unless the interpreter set StopFlag, which ends the frame)
// the scene tick, the project's pending load and save requests, the frame counter + 1, the paint
// and the present. A step left unset is skipped, so a run without a scene is the clock, the
// interpreter, the requests and the counter. A failed game save raises out of Step, as it
// raises to the host's frame step.

#include <cstdint>
#include <functional>
#include <utility>

namespace orvi {
class TProject;
}

namespace orvi::test {

struct TFrameSteps {
  std::function<void()> Input;
  std::function<void()> Interpreter;
  std::function<void()> SceneTick;
  std::function<void()> Paint;
  std::function<void()> Present;
};

class FrameDriver {
 public:
  // The project's Tick is the interpreter run and its ProcessRequests the requests; no scene
  // steps.
  explicit FrameDriver(TProject& project);
  explicit FrameDriver(TFrameSteps steps) : m_steps(std::move(steps)) {}
  // One frame of `milliseconds`.
  void Step(std::int32_t milliseconds = 16);
  // `count` frames.
  void Run(int count, std::int32_t milliseconds = 16);

 private:
  TFrameSteps m_steps;
  // The project's requests, after the scene tick; unset without a project.
  std::function<void()> m_requests;
};

}  // namespace orvi::test
