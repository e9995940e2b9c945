#pragma once

// A wait command for the interpreter's suites, in place of the real one (opcode 7): it waits a
// number of frames (its time expression, read when it is entered), allows events, and holds them
// while its third expression was true at entry. Its count, limit and hold are its runtime state.
// Each LoadState and Abort is logged ("load 2/5", "abort 1/3").

#include <memory>
#include <string>
#include <vector>

#include "script/pages/command_classes.h"

namespace orvi::test {

std::vector<std::string>& TestWaitLog();

class TTestWait : public TComWait {
 public:
  using TComWait::TComWait;
  bool HasBehaviour() const override { return true; }
  bool AllowsEvents() const override { return true; }
  bool BlocksEvents() const override { return m_holds; }
  void Enter(TCallMan* calls) override;
  void Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) override;
  void SaveState(std::unique_ptr<TMemoryStream>& stream) override;
  void LoadState(TStream& stream) override;
  void Abort() override;

 private:
  std::int32_t Value(std::size_t field);
  std::int32_t m_count = 0, m_limit = 0;
  bool m_holds = false;
};

// Installs the test wait for opcode 7 while it lives, and clears the log.
class TTestWaitInstalled {
 public:
  TTestWaitInstalled();
  ~TTestWaitInstalled();
  TTestWaitInstalled(const TTestWaitInstalled&) = delete;
  TTestWaitInstalled& operator=(const TTestWaitInstalled&) = delete;

 private:
  TCommandMaker m_previous;
};

}  // namespace orvi::test
