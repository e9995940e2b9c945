#pragma once

// Steps frames the way the host's frame loop does: the game clock advances, the frame's
// milliseconds (at most kMaxFrameElapsed) and the frame counter are set, then the project ticks.

#include <cstdint>

namespace orvi {
class TProject;
}

namespace orvi::test {

class FrameDriver {
 public:
  explicit FrameDriver(TProject& project) : m_project(project) {}
  // One frame of `milliseconds`.
  void Step(std::int32_t milliseconds = 16);
  // `count` frames.
  void Run(int count, std::int32_t milliseconds = 16);

 private:
  TProject& m_project;
};

}  // namespace orvi::test
