#pragma once

// The main window's unit run in the test's own process: a private runtime folder, the unit
// started and stopped around each test, a null shell that outlives the run (RunPlayer frees the
// shell it was given, so it gets a stand-in that forwards to the test's), the scripted dialogs,
// and the start-up's notes in a text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/view/view.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "support/temp_dir.h"

namespace orvi::test {

class HostFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The start of a player with these parameters (the runtime folder's guard, the test's own
  // program file, "save.dat" in the game folder).
  TPlayerStart Start(std::vector<std::string> params);
  // A game folder `name` under the test folder with a settings file of `version` (none for 0)
  // and an empty start page.
  std::string MakeGame(const std::string& name, std::int32_t version = 117,
                       std::int32_t width = 640, std::int32_t height = 480, bool toolbar = false);

  TTempDir m_dir;
  platform::TNullShell m_shell;
  platform::TScriptedDialogs m_dialogs;
  std::ostringstream m_err;

 private:
  std::string m_runtime;
};

}  // namespace orvi::test
