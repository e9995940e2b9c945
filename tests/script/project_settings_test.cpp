// The project settings file: the fields each version stores, and the records it cannot hold.

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/streams.h"
#include "script/pages/page.h"
#include "script/project/project_setting.h"
#include "support/error_of.h"
#include "support/settings_writer.h"

namespace {

using orvi::TProjectSetting;
using orvi::test::TSettingsWriter;

// Loads a setting from raw bytes. The stream is rewound after the write so that loading starts at
// the first byte. An error raised by the load passes straight through to the caller, which is how
// the failure tests below see it.
TProjectSetting Read(const std::vector<std::uint8_t>& bytes) {
  orvi::TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  TProjectSetting setting;
  setting.LoadFromStream(s);
  return setting;
}

TEST(ProjectSettings, GatedFieldsTakeTheirDefaultsBeforeTheirVersion) {
  struct Case {
    std::int32_t version;
    bool exitPage, statusSaving, idleSleep, mediaExtensions, pause, reserved, toolbar;
  };
  // Each flag tells whether that version's file is expected to supply the field. For example
  // MediaExtensions turns true in the 109 row, so the 106 row must still yield the default list
  // and the 109 row the stored one.
  const Case cases[] = {
      {103, false, false, false, false, false, false, false},
      {104, false, true, false, false, false, false, false},
      {106, false, true, true, false, false, false, false},
      {109, false, true, true, true, false, false, false},
      {110, true, true, true, true, false, false, false},
      {113, true, true, true, true, true, false, false},
      {114, true, true, true, true, true, true, false},
      {116, true, true, true, true, true, true, true},
      {117, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TSettingsWriter w;
    w.Version = c.version;
    // The writer is given an exit page for every version, so an empty result below 110 comes from
    // the version and not from missing input.
    w.ExitPage = "exit.qsb";
    w.Variables = {{1, "n", 42, 0, 0, "", {}}};
    w.Discs = {{"BGM", 2}};
    const TProjectSetting s = Read(w.Bytes());
    EXPECT_EQ(s.Version, c.version);
    EXPECT_EQ(s.Title, "Game");
    EXPECT_EQ(s.Width, 640);
    EXPECT_EQ(s.FullHeight, 600);
    EXPECT_EQ(s.StartPage, "start.qsb");
    EXPECT_EQ(s.ExitPage, c.exitPage ? "exit.qsb" : "");
    EXPECT_EQ(s.RegKey, "Key");
    EXPECT_EQ(s.IdentCode, 1234);
    EXPECT_EQ(s.StatusSaving, c.statusSaving ? 1 : 0);
    EXPECT_EQ(s.IdleSleep, c.idleSleep ? 1 : 0);
    EXPECT_EQ(s.MediaExtensions, c.mediaExtensions ? ".wav.ogg.mp3" : ".wav.wma.ogg.mid");
    EXPECT_EQ(s.PauseInactive, c.pause ? 1 : 0);
    EXPECT_EQ(s.Reserved, c.reserved ? 1 : 0);
    // Runs opposite to the other flags: the default is 1, so reading 0 from version 116 on shows
    // that the stored byte was used.
    EXPECT_EQ(s.ToolbarVisible, c.toolbar ? 0 : 1);  // the writer stores 0
    // The fields after the gated ones are found where they are.
    EXPECT_EQ(s.DiscPrompt, "disc %d");
    EXPECT_EQ(s.ExitPrompt, "bye");
    ASSERT_EQ(s.InitialVariables.size(), 1u);
    EXPECT_EQ(s.InitialVariables[0].IntValue, 42);
    ASSERT_EQ(s.DiskList.Count(), 1);
    EXPECT_EQ(s.DiskList.Entries[0].Disc, 2);
  }
  // One above 117, the highest version in the table; the load refuses it with a message instead of
  // guessing at the layout.
  TSettingsWriter newer;
  newer.Version = 118;
  EXPECT_EQ(orvi::test::ErrorOf([&] { Read(newer.Bytes()); }),
            "このバージョンには対応していません");
}

TEST(ProjectSettings, InitialVariablesOfEveryKindAndNone) {
  std::vector<std::string> log;
  orvi::ScriptHost().Log = [&](const std::string& line) { log.push_back(line); };
  TSettingsWriter w;
  // Six records go in and four come out. Kinds 7 and 0 are dropped, so "b", the fourth record
  // written, lands at index 2, and a reader that took a value for "odd" would lose its place
  // before "b".
  w.Variables = {{1, "i", -7, 0, 0, "", {}},   {2, "f", 0, 2.5L, 0, "", {}},
                 {7, "odd", 0, 0, 0, "", {}},  // stores no value: the next record follows at once
                 {3, "b", 0, 0, 1, "", {}},    {0, "ref", 0, 0, 0, "", {}},
                 {4, "s", 0, 0, 0, "表示", {}}};
  w.Discs = {{"A", 1}, {"B\\C", 3}};
  const TProjectSetting s = Read(w.Bytes());
  ASSERT_EQ(s.InitialVariables.size(), 4u);
  EXPECT_EQ(s.InitialVariables[0].Name, "i");
  EXPECT_EQ(s.InitialVariables[0].IntValue, -7);
  EXPECT_EQ(s.InitialVariables[1].FloatValue, 2.5L);
  EXPECT_EQ(s.InitialVariables[2].Name, "b");
  EXPECT_EQ(s.InitialVariables[2].BoolValue, 1);
  EXPECT_EQ(s.InitialVariables[3].StrValue, "表示");
  EXPECT_EQ(s.DiskList.Count(), 2);
  EXPECT_EQ(log.size(), 2u);  // one line for each record left out
  // The hook holds a reference to the local log, which ends with this test.
  orvi::ScriptHost().Log = nullptr;
}

TEST(ProjectSettings, CountsAndStringsBeyondTheData) {
  TSettingsWriter w;
  w.Variables = {{1, "i", 1, 0, 0, "", {}}};
  const std::vector<std::uint8_t> good = w.Bytes();
  // Every cut of the file raises instead of reading past it.
  for (std::size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    // The prefix lengths run from 0 to one byte short of the whole file. ErrorOf gives an empty
    // string when nothing is raised, so a cut that loaded quietly would fail here.
    EXPECT_NE(orvi::test::ErrorOf(
                  [&] { Read(std::vector<std::uint8_t>(good.begin(), good.begin() + n)); }),
              "");
  }
  // A variable count far beyond the bytes left.
  TSettingsWriter none;
  std::vector<std::uint8_t> bytes = none.Bytes();
  // With no variables and no discs the file ends in two four-byte counts, which puts the variable
  // count eight bytes from the end.
  const std::size_t countAt = bytes.size() - 8;  // the variable count, then the disc count
  // Offset 3 is the high byte of the count, so 0 becomes 0x7F000000, or 2130706432: still positive
  // as a signed number, so only a check against the remaining data can catch it.
  bytes[countAt + 3] = 0x7F;
  EXPECT_EQ(orvi::test::ErrorOf([&] { Read(bytes); }), orvi::kDamagedData);
}

}  // namespace
