/*
 * Sets the stop flag before calling the host's optional close hook; pc stays put.
 */
#include "host/hostglobals.h"
#include "script/pages/command_classes.h"
#include "script/pages/page.h"

namespace orvi {

void TComTerminate::Execute(TCallMan*, TPage*&, std::int32_t&) {
  StopFlag = 1;
  if (ScriptHost().CloseMainWindow) ScriptHost().CloseMainWindow();
}

}  // namespace orvi
