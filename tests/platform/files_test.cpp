// Whole-file writes that never leave a file half written.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

// Checks the file helpers against a temporary folder by looking at what is left on disk: contents,
// mode bits and the number of directory entries. The entry counts matter as much as the contents,
// since they reveal a working file left beside the target.
TEST(PlatformFiles, AtomicWriteReplacesWholeAndKeepsPermissions) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("game.ini");
  orvi::test::WriteFileBytes(name, {'o', 'l', 'd'});
  chmod(name.c_str(), 0600);
  std::string error;
  ASSERT_TRUE(orvi::platform::AtomicWriteFile(name, "new!", 4, &error)) << error;
  EXPECT_EQ(orvi::test::ReadFileBytes(name), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  const std::string fresh = dir.File("fresh.dat");
  // A new file has no earlier mode to keep and ends up as 0644; zero bytes of data still create
  // it.
  ASSERT_TRUE(orvi::platform::AtomicWriteFile(fresh, "", 0));
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);

  // A missing parent folder is an error, and the folder is not created on the way.
  EXPECT_FALSE(orvi::platform::AtomicWriteFile(dir.File("none/x.dat"), "x", 1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(PlatformFiles, FoldersAndProbes) {
  orvi::test::TTempDir dir;
  const std::string deep = dir.File("a/b/c");
  EXPECT_TRUE(orvi::platform::ForceDirectories(deep + "/"));
  EXPECT_TRUE(orvi::platform::DirectoryExists(deep));
  EXPECT_FALSE(orvi::platform::FileExists(deep));
  EXPECT_TRUE(orvi::platform::CanCreateFilesIn(deep));
  // The probe above must leave nothing behind in the folder it tried.
  EXPECT_TRUE(std::filesystem::is_empty(deep));
  EXPECT_FALSE(orvi::platform::ForceDirectories("/proc/orviplay-none"));
}

}  // namespace
