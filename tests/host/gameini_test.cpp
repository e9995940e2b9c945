// "game.ini" and the INI text it is read as.

#include <gtest/gtest.h>

#include <string>

#include "core/inifiles.h"
#include "host/view/gameini.h"
#include "support/temp_dir.h"

namespace orvi {
namespace {

// The cases show the value rounded down to a multiple of 100 and then held within 100 to 500: 250
// gives 200, 50 rounds to 0 and gives 100, 900 gives 500. Text that is not wholly an integer, such
// as "300ms" or an empty value, leaves the default of 500, while "$12C" and "0x190" are read as
// hexadecimal 300 and 400.
TEST(EntryGameIni, DelayTimeRoundsThenClamps) {
  struct TCase {
    const char* Text;
    std::int32_t Delay;
  };
  static const TCase kCases[] = {
      {"250", 200},        {"50", 100},          {"900", 500},   {"abc", 500},   {"100", 100},
      {"199", 100},        {"500", 500},         {"599", 500},   {"0", 100},     {"-250", 100},
      {"$12C", 300},       {"0x190", 400},       {" 300 ", 300}, {"300ms", 500}, {"", 500},
      {"2147483647", 500}, {"99999999999", 500},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Text);
    TGameIni ini;
    ApplyGameIni(TIniText(std::string("[Sound]\nDelayTime=") + c.Text + "\n"), ini);
    EXPECT_EQ(ini.DelayTime, c.Delay);
  }
}

// Expected lists its fields in the order DirectSound, DelayTime, UseWMP, DefaultOnly, with
// defaults of true, 500, false, false. Any nonzero integer sets a flag, so DefaultOnly=-7 turns it
// on, whereas "yes" is no integer and leaves the default.
TEST(EntryGameIni, FlagsAndDefaults) {
  struct TCase {
    const char* Text;
    TGameIni Expected;
  };
  static const TCase kCases[] = {
      {"", {}},
      {"[Sound]\n", {}},
      {"[Sound]\nDirectSound=0\n", {false, 500, false, false}},
      {"[Sound]\nDirectSound=abc\n", {true, 500, false, false}},  // not an integer: the default
      {"[sound]\r\ndirectsound = 0\r\n", {false, 500, false, false}},
      {"[Video]\nUseWMP=1\n[Font]\nDefaultOnly=-7\n", {true, 500, true, true}},
      {"[Video]\nUseWMP=yes\n", {}},
      {"UseWMP=1\n[Video]\n", {}},                                  // a key before any section
      {"[Video]\n;UseWMP=1\n", {}},                                 // a comment
      {"[Video]\nUseWMP=\"1\"\n", {true, 500, true, false}},        // quotes around the value
      {"[Video]\nUseWMP=1\nUseWMP=0\n", {true, 500, true, false}},  // the first key counts
      {"\xEF\xBB\xBF[Font]\nDefaultOnly=1", {true, 500, false, true}},
      {"[Font\nDefaultOnly=1\n", {}},  // no section opened
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Text);
    // A fresh value for each case, since keys missing from the text keep what the structure
    // already holds.
    TGameIni ini;
    ApplyGameIni(TIniText(c.Text), ini);
    EXPECT_EQ(ini, c.Expected);
  }
}

// The two files merge key by key rather than as wholes. DirectSound=0 survives from the program's
// file because the user's file lacks that key, DelayTime=450 replaces 300 and rounds to 400, and
// UseWMP goes back from 1 to 0.
TEST(EntryGameIni, UserFileOverridesTheProgramFolder) {
  test::TTempDir dir;
  const std::string program = dir.File("program.ini"), user = dir.File("user.ini");
  const auto write = [](const std::string& name, const std::string& text) {
    test::WriteFileBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  write(program, "[Sound]\nDirectSound=0\nDelayTime=300\n[Video]\nUseWMP=1\n");
  write(user, "[Sound]\nDelayTime=450\n[Video]\nUseWMP=0\n");
  EXPECT_EQ(ReadGameIniFiles(program, user), (TGameIni{false, 400, false, false}));
  EXPECT_EQ(ReadGameIniFiles(program, dir.File("missing.ini")),
            (TGameIni{false, 300, true, false}));
  EXPECT_EQ(ReadGameIniFiles(dir.File("missing.ini"), ""), TGameIni{});
  // A folder where the file should be is no file.
  EXPECT_EQ(ReadGameIniFiles(dir.Path().string(), ""), TGameIni{});
}

}  // namespace
}  // namespace orvi
