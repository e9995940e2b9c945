// The file manager over a real game folder, archives made by the vrarc tool, and folders that
// stand in for discs.

#include "core/vrfiles/filemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/install.h"
#include "platform/discs.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TMemoryStream;
using orvi::TVrFileManager;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

void Put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  orvi::test::WriteFileBytes(file.string(), B(text));
}

// Packs `folder` into `out` with the archive tool.
void Pack(const fs::path& folder, const fs::path& out) {
  fs::create_directories(out.parent_path());
  const std::string command =
      std::string(ORVI_VRARC) + " pack '" + out.string() + "' '" + folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

Bytes Load(TVrFileManager& m, const std::string& name) {
  TMemoryStream s;
  m.LoadFile(s, name);
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

Bytes ReadStream(orvi::TStream& s) {
  Bytes b(static_cast<std::size_t>(s.GetSize()));
  s.SetPosition(0);
  b.resize(static_cast<std::size_t>(s.Read(b.data(), static_cast<std::int64_t>(b.size()))));
  return b;
}

class FileManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    orvi::platform::SetExtraDiscRoots({});
    const fs::path root = m_dir.Path();
    Put(root / "src1" / "bg" / "title.png", "archive one title");
    Put(root / "src1" / "se" / "a.wav", std::string(5000, 'w'));
    Put(root / "src1" / "only1.txt", "first");
    Put(root / "src2" / "bg" / "title.png", "archive two title");
    Put(root / "src2" / "only1.txt", "second");
    Put(root / "src2" / "only2.txt", "two");
    Pack(root / "src1", root / "game" / "one.dat");
    Pack(root / "src2", root / "game" / "two.dat");
    Put(root / "game" / "BG" / "Title.png", "loose title");
    Put(root / "secret.txt", "outside the game folder");
    m_game = (root / "game").string();
  }
  orvi::test::TTempDir m_dir;
  std::string m_game;
};

TEST_F(FileManagerTest, LookupOrder) {
  TVrFileManager m;
  m.SetGameFolder(m_game);
  ASSERT_EQ(m.AddArchive(m_game + "/one.dat"), 0);
  ASSERT_EQ(m.AddArchive(m_game + "/two.dat"), 1);
  EXPECT_EQ(m.AddArchive(m_game + "/./one.dat"), -1);  // the same file again

  // A loose file shadows the members, for every way of reaching it.
  EXPECT_EQ(Load(m, "bg\\title.png"), B("loose title"));
  EXPECT_EQ(m.GetFilePath("bg\\title.png"), m_game + "/BG/Title.png");
  EXPECT_EQ(ReadStream(*m.OpenRange("BG/TITLE.PNG")), B("loose title"));
  EXPECT_EQ(m.Locks.Count(), 0);  // a loose file makes no copy
  // The archive added first wins.
  EXPECT_EQ(Load(m, "only1.txt"), B("first"));
  EXPECT_EQ(ReadStream(*m.OpenRange("only1.txt")), B("first"));
  EXPECT_EQ(Load(m, "only2.txt"), B("two"));
  EXPECT_TRUE(m.Exists("ONLY2.TXT"));
  EXPECT_FALSE(m.Exists(""));
  EXPECT_FALSE(m.Exists("none.txt"));
  EXPECT_EQ(orvi::test::ErrorOf([&] { Load(m, "none.txt"); }), "none.txt:ファイルがありません");
  EXPECT_EQ(orvi::test::ErrorOf([&] { m.OpenRange("none.txt"); }), "none.txt:ファイルがありません");
  // "..\" never reaches outside the game folder.
  EXPECT_FALSE(m.Exists("..\\secret.txt"));
  EXPECT_NE(orvi::test::ErrorOf([&] { Load(m, "..\\secret.txt"); }), "");

  // Temporary copies: one per member, at one path, the first named ~qv00000000.
  const std::string copy = m.GetFilePath("se\\a.wav");
  EXPECT_EQ(copy, m.TempFolder + "~qv00000000.wav");
  EXPECT_EQ(m.GetFilePath("se\\a.wav"), copy);
  EXPECT_EQ(m.Locks.Find("se\\a.wav")->UseCount, 2);
  EXPECT_EQ(orvi::test::ReadFileBytes(copy), Bytes(5000, 'w'));
  EXPECT_EQ(std::distance(fs::directory_iterator(m.TempFolder), {}), 1);
  EXPECT_EQ((fs::status(copy).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(m.GetFilePath("none.txt"), "none.txt");

  // Into a file stream: appended at its position, then rewound.
  const std::string out = m_dir.File("out.bin");
  {
    orvi::TFileStream f(out, orvi::fmCreate);
    f.WriteBuffer("head:", 5);
    m.LoadFile(f, "only2.txt");
    EXPECT_EQ(f.GetPosition(), 0);
  }
  EXPECT_EQ(orvi::test::ReadFileBytes(out), B("head:two"));

  std::vector<std::string> list;
  m.ListFolder("bg", list);
  EXPECT_EQ(list,
            (std::vector<std::string>{"bg\\title.png", "bg\\Title.png"}));  // the folder as asked
}

// The script writes into the game folder while it runs: files made and removed after their
// folders were first looked up are seen as they are now, by every kind of lookup.
TEST_F(FileManagerTest, LoadsReadThrough) {
  TVrFileManager m;
  m.SetGameFolder(m_game);
  ASSERT_EQ(m.AddArchive(m_game + "/one.dat"), 0);
  const auto listed = [&](const std::string& folder) {
    std::vector<std::string> list;
    m.ListFolder(folder, list);
    return list;
  };
  EXPECT_FALSE(m.Exists("data\\new.txt"));
  EXPECT_EQ(orvi::test::ErrorOf([&] { Load(m, "data\\new.txt"); }),
            "data\\new.txt:ファイルがありません");
  EXPECT_EQ(listed("data"), std::vector<std::string>{});

  Put(fs::path(m_game) / "data" / "new.txt", "made while running");
  EXPECT_TRUE(m.Exists("data\\new.txt"));
  EXPECT_EQ(Load(m, "DATA\\new.txt"), B("made while running"));
  EXPECT_EQ(ReadStream(*m.OpenRange("data/new.txt")), B("made while running"));
  EXPECT_EQ(m.GetFilePath("data\\new.txt"), m_game + "/data/new.txt");
  EXPECT_EQ(listed("data"), std::vector<std::string>{"data\\new.txt"});

  fs::remove(fs::path(m_game) / "data" / "new.txt");
  EXPECT_FALSE(m.Exists("data\\new.txt"));
  EXPECT_EQ(orvi::test::ErrorOf([&] { Load(m, "data\\new.txt"); }),
            "data\\new.txt:ファイルがありません");
  EXPECT_EQ(orvi::test::ErrorOf([&] { m.OpenRange("data\\new.txt"); }),
            "data\\new.txt:ファイルがありません");
  EXPECT_EQ(m.GetFilePath("data\\new.txt"), "data/new.txt");
  EXPECT_EQ(listed("data"), std::vector<std::string>{});

  // A loose file that shadowed a member goes: the member answers again.
  EXPECT_EQ(Load(m, "bg\\title.png"), B("loose title"));
  fs::remove(fs::path(m_game) / "BG" / "Title.png");
  EXPECT_TRUE(m.Exists("bg\\title.png"));
  EXPECT_EQ(Load(m, "bg\\title.png"), B("archive one title"));
  EXPECT_EQ(ReadStream(*m.OpenRange("bg\\title.png")), B("archive one title"));
}

TEST_F(FileManagerTest, TemporaryCopiesAndTheirFailures) {
  struct Case {
    std::string name, extension;
  };
  const Case cases[] = {{"a.ogg", ".ogg"},
                        {"dir\\b.Wav", ".Wav"},
                        {"a.b/../../x", ""},
                        {"a.b\\..\\x", ""},
                        {"noext", ""},
                        {"x.", ""},
                        {"x.toolongextension17", ""},
                        {"表.txt", ".txt"},
                        {"a.b c", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orvi::TempCopyExtension(c.name), c.extension);
  }

  // A member whose stored data are damaged: the copy fails and leaves nothing behind.
  auto members = std::vector<orvi::test::TFixtureMember>{{"bad.ogg", Bytes(3000, 'x'), 0},
                                                         {"a.b/../../x", B("ok"), 1}};
  Bytes archive = orvi::test::BuildArchive(102, members);
  for (std::size_t i = archive.size() - 40; i < archive.size() - 10; ++i) archive[i] ^= 0x5A;
  orvi::test::WriteFileBytes(m_game + "/bad.dat", archive);
  TVrFileManager m;
  m.SetGameFolder(m_game);
  m.AddArchive(m_game + "/bad.dat");
  EXPECT_NE(orvi::test::ErrorOf([&] { m.GetFilePath("bad.ogg"); }), "");
  EXPECT_EQ(m.Locks.Count(), 0);
  EXPECT_TRUE(fs::is_empty(m.TempFolder));
  EXPECT_NE(orvi::test::ErrorOf([&] { m.GetFilePath("bad.ogg"); }),
            "");  // asked again: fails again
  // A name with "/" in its "extension" stays inside the private folder.
  const std::string path = m.GetFilePath("a.b/../../x");
  EXPECT_EQ(fs::path(path).parent_path().string() + "/", m.TempFolder);
  EXPECT_EQ(orvi::test::ReadFileBytes(path), B("ok"));
}

TEST_F(FileManagerTest, FreeingDeletesTheCopies) {
  orvi::InitVrFiles();
  orvi::VrFileMan->SetGameFolder(m_game);
  orvi::VrFileMan->AddArchive(m_game + "/one.dat");
  const std::string copy = orvi::VrFileMan->GetFilePath("only1.txt");
  const std::string folder = orvi::VrFileMan->TempFolder;
  EXPECT_TRUE(fs::exists(copy));
  // A lock on the timed list goes when its time is up.
  auto timed = std::make_unique<orvi::TVrLockData>();
  timed->Remaining = 30;
  timed->FileName = folder + "timed";
  orvi::test::WriteFileBytes(timed->FileName, {1});
  orvi::VrFileMan->Locks.Timed.push_back(std::move(timed));
  orvi::VrFileMan->Locks.Tick(20);
  orvi::DeleteTempFiles();
  EXPECT_TRUE(fs::exists(folder + "timed"));
  orvi::VrFileMan->Locks.Tick(20);
  orvi::DeleteTempFiles();
  EXPECT_FALSE(fs::exists(folder + "timed"));
  orvi::FreeVrFiles();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(folder));
}

// A folder that stands in for disc `number` (from 0) of project `id`.
void MakeDisc(const fs::path& root, const std::string& id, std::int32_t number,
              const std::string& member) {
  Put(root / "src" / "disc.txt", member);
  Pack(root / "src", root / "game.dat");
  fs::remove_all(root / "src");
  orvi::TOrviInstallSet record;
  record.ProjectId = id;
  record.DiscNumber = number;
  ASSERT_TRUE(record.SaveToFile((root / "install.dat").string()));
}

TEST_F(FileManagerTest, FindDiscAndChangeDisc) {
  const fs::path discs = m_dir.Path() / "discs";
  MakeDisc(discs / "right", "PROJ", 1, "disc two");
  MakeDisc(discs / "wrong-project", "OTHER", 1, "not ours");
  MakeDisc(discs / "wrong-number", "PROJ", 0, "disc one");
  orvi::platform::SetExtraDiscRoots(
      {(discs / "wrong-project").string(), (discs / "wrong-number").string()});
  TVrFileManager m;
  m.ProjectId = "PROJ";
  m.DiscPromptText = "ディスク%dを入れてください (%s, 100%%)";
  m.ExitPromptText = "終了しますか";
  EXPECT_FALSE(m.FindDisc(1));
  EXPECT_EQ(m.ArchiveCount(), 0);
  EXPECT_TRUE(m.FindDisc(0));
  EXPECT_EQ(Load(m, "disc.txt"), B("disc one"));

  // OK with no disc asks again; then the disc is "inserted" and OK finds it. The archive of the
  // other disc is closed before the first prompt.
  std::vector<std::string> asked;
  int round = 0;
  bool stopped = false, closed = false;
  m.OnStop = [&] { stopped = true; };
  m.OnCloseRequest = [&] { closed = true; };
  m.OnAskDisc = [&](const std::string& text) {
    asked.push_back(text);
    EXPECT_EQ(m.ArchiveCount(), 0);
    if (++round == 2) {
      orvi::platform::SetExtraDiscRoots({(discs / "right").string()});
    }
    return true;
  };
  EXPECT_TRUE(m.ChangeDisc(2));
  EXPECT_EQ(asked, (std::vector<std::string>{"ディスク2を入れてください (%s, 100%)",
                                             "ディスク2を入れてください (%s, 100%)"}));
  EXPECT_EQ(Load(m, "disc.txt"), B("disc two"));
  EXPECT_FALSE(stopped);

  // Cancel, Cancel (back to the disc prompt), Cancel, OK: the player gives up.
  orvi::platform::SetExtraDiscRoots({});
  const std::vector<bool> answers = {false, false, false, true};
  std::size_t next = 0;
  asked.clear();
  m.OnAskDisc = [&](const std::string& text) {
    asked.push_back(text);
    return answers.at(next++);
  };
  EXPECT_FALSE(m.ChangeDisc(3));
  EXPECT_EQ(asked,
            (std::vector<std::string>{"ディスク3を入れてください (%s, 100%)", "終了しますか",
                                      "ディスク3を入れてください (%s, 100%)", "終了しますか"}));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(closed);
}

TEST(FileManagerMounts, ParserAndDiscKinds) {
  const std::string table =
      "36 35 98:0 / /mnt1 rw,noatime master:1 - ext4 /dev/sda1 rw\n"
      "40 35 11:0 / /media/cdrom ro,relatime shared:5 - iso9660 /dev/sr0 ro\n"
      "41 35 11:1 / /media/My\\040Disc\\134x ro - udf /dev/sr1 ro\n"
      "42 35 0:50 / /run/copy rw - fuse.something /dev/sr2 rw\n"
      "garbage line\n"
      "43 35 8:2 / /data rw - xfs /dev/sdb2 rw\n";
  const auto entries = orvi::platform::ParseMountInfo(table);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].FsType, "ext4");
  EXPECT_FALSE(orvi::platform::IsOpticalDisc(entries[0]));
  EXPECT_TRUE(orvi::platform::IsOpticalDisc(entries[1]));
  EXPECT_EQ(entries[1].MountPoint, "/media/cdrom");
  EXPECT_EQ(entries[2].MountPoint, "/media/My Disc\\x");
  EXPECT_TRUE(orvi::platform::IsOpticalDisc(entries[2]));
  EXPECT_TRUE(orvi::platform::IsOpticalDisc(entries[3]));  // by its sr device
  EXPECT_FALSE(orvi::platform::IsOpticalDisc(entries[4]));
  EXPECT_EQ(TVrFileManager::ExtractFolder("bg\\表\\x.png"), "bg\\表\\");
  EXPECT_EQ(TVrFileManager::ExtractFolder("x.png"), "");
  EXPECT_EQ(orvi::FormatDiscPrompt("%s%x%", 1), "%s%x%");
}

}  // namespace
