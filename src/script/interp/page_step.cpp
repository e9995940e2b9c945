/*
 * Runs one step of a page: the command at pc is entered once, then executed on each step until it
 * changes page or pc.
 */
#include <exception>

#include "host/hostglobals.h"
#include "script/interp/callman.h"
#include "script/pages/page.h"

namespace orvi {

void TPage::ExecuteStep(TCallMan& calls, TPage*& page, bool& allowsEvents,
                        std::uint8_t& entered, std::int32_t& pc) {
  if (pc < 0 || pc >= Commands.Count()) {
    page = nullptr;
    return;
  }
  TPage* const startPage = page;
  const std::int32_t startPc = pc;
  try {
    TCommand* command = Commands.GetCommand(pc);
    if (OrviLogWrite && !calls.IsLastTraced(*this, command)) {
      OrviLogWrite(FormatTraceLine("%.8x : %s(%d)", GameClock, Name, command->Line));
      calls.NoteTraced(*this, command);
    }
    if (entered == 0) {
      // Skipping only advances pc; calls.Continue and allowsEvents keep the values they had.
      if (command->GetSkip()) {
        ++pc;
        return;
      }
      command->Enter(&calls);
      entered = 1;
    }
    calls.Continue = command->GetContinue() ? 1 : 0;
    allowsEvents = command->AllowsEvents();
    command->Execute(&calls, page, pc);
    // A command waiting at pc 5 leaves pc at 5, so entered stays 1 and the next step calls Execute
    // without Enter.
    if (page != startPage || pc != startPc) entered = 0;
  } catch (const std::exception& e) {
    StopFlag = 1;
    FatalFlag = 1;
    if (ScriptHost().Log) ScriptHost().Log(Name + ": " + e.what());
  }
}

}  // namespace orvi
