// The single-instance guard's names and why a guard cannot be had.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/instance.h"
#include "support/temp_dir.h"

namespace orvi {
namespace {

TEST(EntryGuard, NamesOfFoldersAndParameters) {
  struct TCase {
    const char* Path;
    const char* Name;
  };
  static const TCase kCases[] = {
      {"D:\\Game\\", "D:-GAME-"},
      {"d:\\game", "D:-GAME-"},  // case variants of one folder share the guard
      {"/config", "-CONFIG-"},
      {"/CONFIG/", "-CONFIG-"},
      {"/home/ann/Games/Mori/", "-HOME-ANN-GAMES-MORI-"},
      {"/d3d", "-D3D-"},
      {"", "-"},
      // A host path is UTF-8: its bytes stay, whatever a Shift-JIS reading of them would be.
      {"/g/\xC3\xA9", "-G-\xC3\xA9-"},  // "é"
      {"/g/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
       "-G-\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0-"},  // "ゲーム"
      // Bytes that would lead a double-byte character in CP932 do not shield a following "\".
      {"\x81\\x", "\x81-X-"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(SingleInstanceName(c.Path), c.Name);
  }
}

class EntryGuardFolders : public testing::Test {
 protected:
  void SetUp() override {
    Save("XDG_RUNTIME_DIR", m_runtime);
    Save("TMPDIR", m_tmp);
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", m_runtime);
    Restore("TMPDIR", m_tmp);
  }
  static void Save(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    value = v != nullptr ? std::string(1, '=') + v : "";
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str() + 1, 1);
    }
  }
  test::TTempDir m_dir;
  std::string m_runtime, m_tmp;
};

TEST_F(EntryGuardFolders, HeldIsToldFromUnavailable) {
  setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
  TInstanceLockFailure why = TInstanceLockFailure::Held;
  TSingleInstanceHandle first = CreateSingleInstanceMutex("D:-GAME-", &why);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(why, TInstanceLockFailure::None);
  EXPECT_EQ(CreateSingleInstanceMutex(SingleInstanceName("d:\\game"), &why), nullptr);
  EXPECT_EQ(why, TInstanceLockFailure::Held);

  // No private runtime folder: the fallback under TMPDIR is a file here, so no lock file can be
  // made (this holds for root as well, whom folder modes do not stop).
  unsetenv("XDG_RUNTIME_DIR");
  const std::string tmp = m_dir.File("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  test::WriteFileBytes(tmp + "/orviplay-" + std::to_string(getuid()), {'x'});
  setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_EQ(CreateSingleInstanceMutex("D:-OTHER-", &why), nullptr);
  EXPECT_EQ(why, TInstanceLockFailure::Unavailable);

  // A runtime folder that takes no file.
  setenv("XDG_RUNTIME_DIR", "/proc", 1);
  EXPECT_EQ(CreateSingleInstanceMutex("D:-OTHER-", &why), nullptr);
  EXPECT_EQ(why, TInstanceLockFailure::Unavailable);
}

}  // namespace
}  // namespace orvi
