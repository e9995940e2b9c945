// Where "save.dat" goes, with the writability probe replaced where CI's root user would pass it.

#include "core/savepath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/charset.h"
#include "platform/files.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TSaveFolderCalls;
namespace fs = std::filesystem;

// Checks where orvi::GetSaveDataPath puts save.dat: beside the game when its folder takes new
// files, otherwise in a folder named after the title inside the data folder. Calls supplies both
// answers that choice rests on, so a test can declare the game folder read-only without touching
// permissions. Its lambdas capture by value and stay valid after the arguments are gone. The first
// test runs on the function's defaults; the last joins the real probe to a substitute data folder.
TSaveFolderCalls Calls(bool gameFolderWritable, const std::string& dataFolder) {
  return {[gameFolderWritable](const std::string&) { return gameFolderWritable; },
          [dataFolder]() -> std::optional<std::string> { return dataFolder; }};
}

TEST(UtilSaveFolder, WritableGameFolder) {
  orvi::test::TTempDir dir;
  const std::string game = dir.File("game") + "/";
  fs::create_directory(game);
  EXPECT_EQ(orvi::GetSaveDataPath(game + "game.exe", "タイトル"), game + "save.dat");
  // The probe leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(game));
}

TEST(UtilSaveFolder, ReadOnlyGameFolderUsesTheDataFolderAndCopiesOnce) {
  orvi::test::TTempDir dir;
  const std::string game = dir.File("game") + "/";
  const std::string data = dir.File("data");
  fs::create_directory(game);
  orvi::test::WriteFileBytes(game + "save.dat", {1, 2, 3});

  const std::string path = orvi::GetSaveDataPath(game + "game.exe", "My Game", Calls(false, data));
  EXPECT_EQ(path, data + "/My Game/save.dat");
  EXPECT_EQ(orvi::test::ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));

  // Once there, the data folder's save is never overwritten by the old one.
  orvi::test::WriteFileBytes(path, {9});
  // The game folder still holds {1, 2, 3}, so a second copy would show up below as those bytes in
  // place of the 9.
  EXPECT_EQ(orvi::GetSaveDataPath(game + "game.exe", "My Game", Calls(false, data)), path);
  EXPECT_EQ(orvi::test::ReadFileBytes(path), (std::vector<std::uint8_t>{9}));
}

TEST(UtilSaveFolder, TitlesStayInsideTheDataFolder) {
  orvi::test::TTempDir dir;
  const std::string data = dir.File("data");
  struct Case {
    std::string title, folder;
  };
  // Replacement is one underscore per forbidden character: the eight after the c give eight
  // underscores. An empty title, "." and ".." come out as a single underscore, since none of them
  // can name a folder of its own.
  const Case cases[] = {
      {"..", "_"},
      {".", "_"},
      {"", "_"},
      {"a/b", "a_b"},
      {"a\\b:c*?\"<>|,;", "a_b_c________"},
      {"ソ表", "ソ表"},  // the 0x5C trail bytes stay
      {std::string("x\0y", 3), "x_y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(orvi::SafeFolderTitle(c.title), c.folder);
    const std::string path =
        orvi::GetSaveDataPath(dir.File("game.exe"), c.title, Calls(false, data));
    // Titles are CP932 bytes but the returned path is UTF-8, so the folder name is converted
    // before the comparison.
    EXPECT_EQ(path, data + "/" + orvi::platform::Cp932ToUtf8(c.folder) + "/save.dat");
    const fs::path host = path;
    // Two steps up from save.dat must land on the data folder; a ".." left in the path would
    // resolve above it and fail here.
    EXPECT_EQ(fs::weakly_canonical(host).parent_path().parent_path(), fs::weakly_canonical(data));
  }
}

TEST(UtilSaveFolder, RealProbeAndMissingDataFolder) {
  // No one, root included, can create files in /proc.
  EXPECT_FALSE(orvi::platform::CanCreateFilesIn("/proc"));
  orvi::test::TTempDir dir;
  EXPECT_TRUE(orvi::platform::CanCreateFilesIn(dir.Path().string()));
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  const TSaveFolderCalls platformProbe{
      TSaveFolderCalls::Platform().CanCreateFilesIn,
      [d = dir.File("data")]() -> std::optional<std::string> { return d; }};
  EXPECT_EQ(orvi::GetSaveDataPath("/proc/game.exe", "t", platformProbe),
            dir.File("data") + "/t/save.dat");

  // With neither folder available there is no path to return, so the call has to raise an error.
  const TSaveFolderCalls noData{[](const std::string&) { return false; },
                                []() -> std::optional<std::string> { return std::nullopt; }};
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::GetSaveDataPath("/x/game.exe", "t", noData); }),
            "データファイルを作成することができません");
  // A data folder that cannot be made.
  EXPECT_EQ(orvi::test::ErrorOf(
                [&] { orvi::GetSaveDataPath("/x/game.exe", "t", Calls(false, "/proc/none")); }),
            "データファイルを作成することができません");
  EXPECT_THROW(orvi::GetSpecialFolder(orvi::CSIDL_PROGRAM_FILES), orvi::EOrviError);
}

}  // namespace
