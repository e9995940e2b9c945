#pragma once

// A game on disk for the project's tests: a game folder given on the command line (so "save.dat"
// lands in it), the file manager with its in-memory archive 0, the variable table, the status
// stand-ins, and every host call recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "platform/discs.h"
#include "script/dbs/dbtables.h"
#include "script/pages/commands.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "support/page_builder.h"
#include "support/settings_writer.h"
#include "support/status_stand_ins.h"
#include "support/temp_dir.h"

namespace orvi::test {

struct TShownBox {
  std::string Text, Caption;
  TMessageIcon Icon;
  TMessageButtons Buttons;
  bool operator==(const TShownBox&) const = default;
};

class ProjectFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The project started with the game folder as its parameter.
  TProject& MakeProject();
  void WriteSettings(const TSettingsWriter& settings);
  void WritePage(const std::string& name, const TPageBuilder& page);
  void WriteGameFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
  std::string SavePath() const { return m_game + "/save.dat"; }

  TTempDir m_dir;
  std::string m_game;
  std::unique_ptr<TProject> m_project;
  std::unique_ptr<TMemoryReadMarks> m_marks;
  std::unique_ptr<TMemoryPictureCache> m_cache;
  std::vector<TShownBox> m_boxes;
  std::vector<TMessageResult> m_answers;  // answered in turn; NotShown once they run out
  std::vector<std::string> m_log;
  std::vector<std::string> m_titles;
  int m_closeRequests = 0;
};

// A page command that records its text when it runs (in place of the comment command).
std::vector<std::string>& RecordedRuns();
void InstallRecorder();
void RemoveRecorder();
TPageCommand RecordCommand(const std::string& text, std::int32_t line);
TPageCommand PlainCommand(std::uint8_t opcode, std::int32_t line);

}  // namespace orvi::test
