/*
 * Counts frames in a stand-alone wait: Enter evaluates the limit and hold once, Execute counts
 * against them, and a save carries the results, so LoadState never evaluates the expressions
 * again.
 */
#include "support/test_commands.h"

#include "core/records.h"
#include "script/params/parser.h"

namespace orvi::test {

std::vector<std::string>& TestWaitLog() {
  static std::vector<std::string> log;
  return log;
}

std::int32_t TTestWait::Value(std::size_t field) {
  TOrviParser* e = Fields[field].Expression.get();
  e->Execute();
  return e->Result ? e->Result->GetInt() : 0;
}

void TTestWait::Enter(TCallMan*) {
  m_count = 0;
  m_limit = Value(1);
  m_holds = Value(2) != 0;
}

void TTestWait::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  // The count rises before the test, so a limit of 3 moves pc on at the third call, and a limit of
  // 0 or less at the first.
  if (++m_count >= m_limit) ++pc;
}

void TTestWait::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) stream = std::make_unique<TMemoryStream>();
  WriteStreamInt(*stream, m_count);
  WriteStreamInt(*stream, m_limit);
  WriteStreamByte(*stream, m_holds ? 1 : 0);
}

void TTestWait::LoadState(TStream& stream) {
  // Reads in SaveState's order: two ints, then a byte.
  m_count = ReadStreamInt(stream);
  m_limit = ReadStreamInt(stream);
  m_holds = ReadStreamByte(stream) != 0;
  TestWaitLog().push_back("load " + std::to_string(m_count) + "/" + std::to_string(m_limit));
}

void TTestWait::Abort() {
  TestWaitLog().push_back("abort " + std::to_string(m_count) + "/" + std::to_string(m_limit));
}

TTestWaitInstalled::TTestWaitInstalled() {
  TestWaitLog().clear();
  // Kept for the destructor to put back, so nested installs must end in reverse order.
  m_previous =
      SetCommandMaker(7, [](TComList& list) { return std::make_unique<TTestWait>(list); });
}

TTestWaitInstalled::~TTestWaitInstalled() {
  SetCommandMaker(7, std::move(m_previous));
}

}  // namespace orvi::test
