// The scrambler's values of one game, given in a text file beside it: the file's form, its errors,
// and an archive written with other values that reads only once they are in force.

#include "core/scramble_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "platform/files.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TScrambleSettings;
using Bytes = std::vector<std::uint8_t>;

Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Puts the defaults back whatever a test left in force.
struct TDefaultsAfter {
  ~TDefaultsAfter() { orvi::ScrambleSettings() = TScrambleSettings(); }
};

TEST(ScrambleSettingsFile, FormsThatRead) {
  struct TCase {
    const char* Name;
    std::string Text;
    TScrambleSettings Expected;
  };
  const TCase cases[] = {
      {"the defaults as written",
       "RandomMultiplier = 1664525\nArchiveIncrement = 1013904223\nHeaderSeedMask = 0x5A3C\n",
       TScrambleSettings{}},
      {"any order and case, hexadecimal, no final newline",
       "headerseedmask=65535\nARCHIVEINCREMENT=0xFFFFFFFF\nrandommultiplier=0X0019660D",
       TScrambleSettings{0x19660D, -1, 0xFFFF}},
      {"comments, blank lines, tabs, CR LF and a byte order mark",
       "\xEF\xBB\xBF; values of one game\r\n\r\n# another comment\r\n\tRandomMultiplier\t=\t69069 "
       "\r\n  ArchiveIncrement = -2147483648\r\nHeaderSeedMask = 0\r\n",
       TScrambleSettings{69069, -2147483647 - 1, 0}},
      {"the largest values",
       "RandomMultiplier=4294967295\nArchiveIncrement=2147483647\n"
       "HeaderSeedMask=0xffff\n",
       TScrambleSettings{0xFFFFFFFFu, 2147483647, 0xFFFF}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(orvi::ParseScrambleSettings(c.Text), c.Expected);
    // What the writer makes of them reads back as the same values.
    EXPECT_EQ(orvi::ParseScrambleSettings(orvi::FormatScrambleSettings(c.Expected)), c.Expected);
  }
  EXPECT_EQ(orvi::FormatScrambleSettings(TScrambleSettings{}),
            "RandomMultiplier = 1664525\nArchiveIncrement = 1013904223\nHeaderSeedMask = 0x5A3C\n");
}

TEST(ScrambleSettingsFile, MalformedTextSaysWhatAndWhere) {
  const std::string good = "RandomMultiplier = 1\nArchiveIncrement = 2\nHeaderSeedMask = 3\n";
  struct TCase {
    std::string Text;
    const char* Error;
  };
  const TCase cases[] = {
      {"", "RandomMultiplier is missing"},
      {"; nothing but a comment\n", "RandomMultiplier is missing"},
      {"RandomMultiplier = 1\nHeaderSeedMask = 3\n", "ArchiveIncrement is missing"},
      {good + "HeaderSeedMask = 3\n", "line 4: HeaderSeedMask is given twice"},
      {"RandomMultiplier 1\n", "line 1: not of the form Key = value"},
      {"\n\nSeed = 7\n", "line 3: unknown setting \"Seed\""},
      {"Random Multiplier = 7\n", "line 1: unknown setting \"Random Multiplier\""},
      {"\x83\x5C = 7\n", "line 1: unknown setting"},
      {" = 7\n", "line 1: unknown setting \"\""},
      {"[scramble]\n" + good, "line 1: not of the form Key = value"},
      {"HeaderSeedMask = 65536\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
      {"RandomMultiplier = -1\n",
       "line 1: RandomMultiplier must be a number from 0 to 4294967295 "
       "(decimal, or hexadecimal after 0x)"},
      {"ArchiveIncrement = 4294967296\n",
       "line 1: ArchiveIncrement must be a number from "
       "-2147483648 to 4294967295 (decimal, or hexadecimal "
       "after 0x)"},
      {"ArchiveIncrement = -2147483649\n",
       "line 1: ArchiveIncrement must be a number from "
       "-2147483648 to 4294967295 (decimal, or hexadecimal "
       "after 0x)"},
      {"HeaderSeedMask = 99999999999999999999999\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
      {"HeaderSeedMask = 0x\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
      {"HeaderSeedMask = -0x1\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
      {"HeaderSeedMask = 12 ; mask\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
      {"HeaderSeedMask =\n",
       "line 1: HeaderSeedMask must be a number from 0 to 65535 (decimal, or hexadecimal after "
       "0x)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::ParseScrambleSettings(c.Text); }), c.Error);
  }
}

// An archive and its saved game written by a player with other values: read with the defaults
// they are no archive at all; with the values from the file beside the game, every member reads.
TEST(ScrambleSettingsFile, AGameWithOtherValues) {
  TDefaultsAfter restore;
  orvi::test::TTempDir dir;
  const TScrambleSettings theirs{22695477, 12345, 0x1234};
  const std::vector<orvi::test::TFixtureMember> members = {
      {"start.qsb", B(std::string(3000, 's')), 0},
      {"bg\\title.png", B("stored title"), 1},
      {"text.txt", B(std::string(2000, 't') + "end"), 3},
  };
  orvi::ScrambleSettings() = theirs;
  const Bytes archive = orvi::test::BuildArchive(102, members);
  orvi::ScrambleSettings() = TScrambleSettings();
  const std::string game = dir.File("game.dat");
  orvi::test::WriteFileBytes(game, archive);

  // No file: the defaults, which make nothing of this index.
  EXPECT_EQ(orvi::ReadScrambleSettingsFile(dir.Path().string()), std::nullopt);
  orvi::UseGameScrambleSettings(dir.Path().string());
  {
    orvi::TVrFileCollection c;
    bool unreadable = false;
    try {
      c.Open(game);
      unreadable = c.FindEntry("start.qsb") == nullptr;
    } catch (const orvi::EOrviError&) {
      unreadable = true;
    }
    EXPECT_TRUE(unreadable);
  }

  // The file, in any letter case, puts their values in force.
  orvi::test::WriteFileBytes(dir.File("Scramble.INI"), B(orvi::FormatScrambleSettings(theirs)));
  EXPECT_EQ(orvi::ReadScrambleSettingsFile(dir.Path().string()), theirs);
  orvi::UseGameScrambleSettings(dir.Path().string());
  EXPECT_EQ(orvi::ScrambleSettings(), theirs);
  orvi::TVrFileCollection c;
  c.Open(game);
  for (const auto& m : members) {
    SCOPED_TRACE(m.Name);
    orvi::TMemoryStream s;
    c.LoadEntry(s, m.Name);
    EXPECT_EQ(Bytes(s.Memory(), s.Memory() + s.GetSize()), m.Plain);
  }

  // A malformed file names itself and its fault, and leaves the defaults in force.
  const std::string path = dir.File("Scramble.INI");
  orvi::test::WriteFileBytes(path, B("RandomMultiplier = 1\nArchiveIncrement = x\n"));
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::UseGameScrambleSettings(dir.Path().string()); }),
            orvi::platform::HostPathText(path) +
                ":line 2: ArchiveIncrement must be a number from -2147483648 to 4294967295 "
                "(decimal, or hexadecimal after 0x)");
  EXPECT_EQ(orvi::ScrambleSettings(), TScrambleSettings());
  // So does one too large to be a settings file.
  orvi::test::WriteFileBytes(path, Bytes(orvi::kScrambleSettingsFileLimit + 1, ' '));
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::ReadScrambleSettingsFile(dir.Path().string()); }),
            orvi::platform::HostPathText(path) + ":larger than 65536 bytes");
  // One that cannot be read is an error, not a missing file.
  orvi::test::WriteFileBytes(path, B(orvi::FormatScrambleSettings(theirs)));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (::geteuid() != 0) {
    EXPECT_NE(orvi::test::ErrorOf([&] { orvi::ReadScrambleSettingsFile(dir.Path().string()); }),
              "");
  }
}

}  // namespace
