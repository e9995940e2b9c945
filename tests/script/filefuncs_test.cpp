// The built-in functions of files and save data, run as statements over a real variable table, the
// file manager (its in-memory archive 0, an archive file, the game folder on disk) and a project:
// the existence test, text files, the slot captions, copies between in-memory entries and into
// "save.dat", and the extraction of game files with its questions, its folders and its refusals
// of names and links that would reach outside the destination.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/vrfiles/archive.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project_fixture.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "support/archive_fixture.h"
#include "support/frame_driver.h"
#include "support/history_stand_in.h"
#include "support/run_statement.h"
#include "support/script_world.h"
#include "support/script_writer.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// Every regular file and link under a folder, with its bytes (a link: its target text).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      const Bytes b = ReadFileBytes(e.path().string());
      files[rel] = std::string(b.begin(), b.end());
    }
  }
  return files;
}

std::string FileText(const fs::path& p) {
  const Bytes b = ReadFileBytes(p.string());
  return std::string(b.begin(), b.end());
}

class BuiltinsFile : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    m_home = m_dir.Path() / "home";
    fs::create_directories(m_home);
    m_envHome.emplace("HOME", m_home.string());
    m_envConfig.emplace("XDG_CONFIG_HOME", (m_dir.Path() / "config").string());
    ProjectHost().Choose = [this](const platform::TChooserRequest& r) { return Dialogs.Choose(r); };
  }
  void TearDown() override {
    Project = nullptr;
    ProjectFixture::TearDown();
    Bases = nullptr;
    m_histories.reset();
    m_envConfig.reset();
    m_envHome.reset();
  }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    if (TParamCollectionItem* item = ParamMan->FindVariableItem(name)) return *item->Value;
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }
  TCustomParam& Names(const std::vector<std::string>& names) {
    TCustomParam& v = Var("names", PT_STR);
    v.SetDims({static_cast<std::int32_t>(names.size())});
    for (std::size_t i = 0; i < names.size(); ++i)
      v.SetStrAt(static_cast<std::int32_t>(i), names[i]);
    return v;
  }
  std::vector<std::string> Strings(const std::string& name) {
    TCustomParam& v = Var(name, PT_STR);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < v.GetCount(); ++i) out.push_back(v.GetStrAt(i));
    return out;
  }

  // Compiles a statement and runs it; the error it ended with, or "".
  static std::string Run(const std::string& text) { return orvi::test::RunStatementError(text); }
  // The flag result of a statement "r = ...", which must run without an error.
  bool Flag(const std::string& call) {
    TCustomParam& r = Var("r", PT_INT);
    r.SetInt(-1);
    EXPECT_EQ(Run("r = " + call), "") << call;
    EXPECT_NE(r.GetInt(), -1) << call << ": no result";
    return r.GetInt() != 0;
  }

  void AddMemory(const std::string& name, const std::string& bytes) {
    TVrFile& entry = VrFileMan->GetArchive(0).AddMemoryEntry(name);
    entry.Content->Clear();
    entry.Content->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  std::string MemoryText(const std::string& name) {
    TMemoryStream data;
    VrFileMan->LoadFile(data, name);
    return std::string(reinterpret_cast<const char*>(data.Memory()),
                       static_cast<std::size_t>(data.GetSize()));
  }

  // A game whose start page waits for ever, with the stand-ins a game save needs.
  TProject& StartGame(TProjectStart start = {}) {
    Bases = &m_scene;
    if (!m_histories) m_histories = std::make_unique<TMemoryHistoryFormats>();
    TScriptWriter page("start.qsb");
    page.Raw(7, {ExprField("1"), ExprField("0"), ExprField("FALSE")});
    WriteGameFile(page.Name, page.Bytes());
    WriteSettings({});
    VrFileMan->SetGameFolder(m_game);
    start.Params = {m_game};
    start.ProgramFile = (m_dir.Path() / "bin" / "orviplay").string();
    m_project = std::make_unique<TProject>(start);
    Project = m_project.get();
    m_project->Create();
    EXPECT_EQ(StopFlag, 0);
    m_driver = std::make_unique<FrameDriver>(*m_project);
    m_driver->Run(2);
    return *m_project;
  }
  // The old project shut down and the engine made anew on the same game folder.
  TProject& Restart(TProjectStart start = {}) {
    Project = nullptr;
    m_driver.reset();
    m_project.reset();
    FreeVrFiles();
    InitVrFiles();
    VrFileMan->AddArchive("");
    ResetHostGlobals();
    ParamMan = std::make_unique<TParamCollection>();
    DBMan.Clear();
    m_scene.Objects.clear();
    m_scene.Events.Clear();
    m_histories = std::make_unique<TMemoryHistoryFormats>();
    return StartGame(std::move(start));
  }

  platform::TScriptedDialogs Dialogs;
  fs::path m_home;
  std::optional<TScopedEnv> m_envHome, m_envConfig;
  TFakeScene m_scene;
  std::unique_ptr<TMemoryHistoryFormats> m_histories;
  std::unique_ptr<FrameDriver> m_driver;
  bool m_failWrites = false;
};

// ---- FileExists, LoadTextFile -------------------------------------------------------------

TEST_F(BuiltinsFile, FileExistsAsksTheFileManager) {
  WriteGameFile("loose.txt", B("x"));
  AddMemory("mem:there", "y");
  EXPECT_TRUE(Flag("FileExists(\"loose.txt\")"));
  EXPECT_TRUE(Flag("FileExists(\"LOOSE.TXT\")"));
  EXPECT_TRUE(Flag("FileExists(\"MEM:there\")"));
  EXPECT_FALSE(Flag("FileExists(\"missing.txt\")"));
  EXPECT_FALSE(Flag("FileExists(\"\")"));
}

TEST_F(BuiltinsFile, LoadTextFileSplitsLinesAndLeavesTheArrayOnAnEmptyFile) {
  struct TCase {
    const char* text;
    std::vector<std::string> lines;  // none: false, the array unchanged
  };
  const TCase cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"one\r\n", {"one"}},  // a break at the end adds no element
      {"one\n\n", {"one", ""}},
      {"\r\n", {""}},
      {"\r\r\n", {"", ""}},
      {"last", {"last"}},
      {"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    WriteGameFile("t.txt", B(c.text));
    Names({"keep1", "keep2", "keep3"});
    const bool stored = Flag("LoadTextFile(names, \"t.txt\")");
    EXPECT_EQ(stored, !c.lines.empty());
    const std::vector<std::string> kept = {"keep1", "keep2", "keep3"};
    EXPECT_EQ(Strings("names"), c.lines.empty() ? kept : c.lines);
  }
  // A missing file gives false as well, and the array stays.
  EXPECT_FALSE(Flag("LoadTextFile(names, \"none.txt\")"));
  EXPECT_EQ(Strings("names").size(), 3u);
  // In-memory entries are files of the file manager too.
  AddMemory("mem:lines", "x\ry");
  EXPECT_TRUE(Flag("LoadTextFile(names, \"mem:lines\")"));
  EXPECT_EQ(Strings("names"), (std::vector<std::string>{"x", "y"}));
}

// ---- GetSaveCaption, ListSaveCaption --------------------------------------------------------

TEST_F(BuiltinsFile, ListSaveCaptionWritesTheCountThenTheArrays) {
  TProject& p = StartGame();
  TCustomParam& n = Var("n", PT_INT);
  TCustomParam& caps = Var("caps", PT_STR);
  TCustomParam& slots = Var("slots", PT_INT);
  caps.SetStr("untouched");
  // No captions: the count is written, then the arrays give the dimension error.
  n.SetInt(9);
  EXPECT_EQ(Run("n = ListSaveCaption()"), "");
  EXPECT_EQ(n.GetInt(), 0);
  EXPECT_EQ(Run("n = ListSaveCaption(caps)"), "配列の要素数[0]が不正です");
  EXPECT_EQ(Run("n = ListSaveCaption(caps, slots)"), "配列の要素数[0]が不正です");
  EXPECT_EQ(caps.GetStr(), "untouched");

  p.SaveGame(3, "", 0, "三番");
  p.SaveGame(0, "", 0, "zero");
  EXPECT_EQ(Run("n = ListSaveCaption()"), "");
  EXPECT_EQ(n.GetInt(), 2);
  n.SetInt(9);
  EXPECT_EQ(Run("n = ListSaveCaption(caps)"), "");
  EXPECT_EQ(n.GetInt(), 2);
  EXPECT_EQ(Strings("caps"), (std::vector<std::string>{"三番", "zero"}));
  EXPECT_EQ(Run("n = ListSaveCaption(caps, slots)"), "");
  ASSERT_EQ(slots.GetCount(), 2);
  EXPECT_EQ(slots.GetIntAt(0), 3);
  EXPECT_EQ(slots.GetIntAt(1), 0);

  TCustomParam& s = Var("s", PT_STR);
  EXPECT_EQ(Run("s = GetSaveCaption(3)"), "");
  EXPECT_EQ(s.GetStr(), "三番");
  EXPECT_EQ(Run("s = GetSaveCaption(0)"), "");
  EXPECT_EQ(s.GetStr(), "zero");
  s.SetStr("x");
  EXPECT_EQ(Run("s = GetSaveCaption(5)"), "");
  EXPECT_EQ(s.GetStr(), "");
}

// ---- CopyFile -------------------------------------------------------------------------------

TEST_F(BuiltinsFile, CopyFileTakesOnlyInMemorySources) {
  WriteGameFile("plain.txt", B("loose"));
  AddMemory("mem:a", "alpha");
  struct TCase {
    const char* call;
    bool result;
  };
  const TCase cases[] = {
      {"CopyFile(\"plain.txt\", \"mem:b\")", false},  // a plain name
      {"CopyFile(\"mem:never\", \"mem:b\")", false},  // never written
      {"CopyFile(\"\", \"mem:b\")", false},
      {"CopyFile(\"mem:a\", \"\")", false},      // a nameless entry could never be found again
      {"CopyFile(\"MEM:A\", \"mem:b\")", true},  // the prefix and the name in any case
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Flag(c.call), c.result);
  }
  EXPECT_EQ(MemoryText("mem:b"), "alpha");
  // An existing entry is emptied and filled: a shorter copy leaves nothing of the old content.
  AddMemory("mem:long", "a much longer text");
  EXPECT_TRUE(Flag("CopyFile(\"mem:a\", \"Mem:LONG\")"));
  EXPECT_EQ(MemoryText("mem:long"), "alpha");
  // A copy onto itself keeps the content.
  EXPECT_TRUE(Flag("CopyFile(\"mem:a\", \"mem:a\")"));
  EXPECT_EQ(MemoryText("mem:a"), "alpha");
}

TEST_F(BuiltinsFile, CopyFileNeverChangesAMemberOfAnArchiveFile) {
  const std::string archive = m_game + "/data.dat";
  WriteFileBytes(archive, BuildArchive(102, {{"mem:stored", B("from the archive"), 1},
                                             {"kept.txt", B("member"), 1}}));
  ASSERT_EQ(VrFileMan->AddArchive(archive), 1);
  AddMemory("mem:a", "alpha");
  // As a destination it stays as it is; as a source it is read through the file manager.
  EXPECT_FALSE(Flag("CopyFile(\"mem:a\", \"mem:stored\")"));
  EXPECT_FALSE(Flag("CopyFile(\"mem:a\", \"kept.txt\")"));
  EXPECT_EQ(MemoryText("mem:stored"), "from the archive");
  EXPECT_EQ(MemoryText("kept.txt"), "member");
  EXPECT_TRUE(Flag("CopyFile(\"mem:stored\", \"mem:copy\")"));
  EXPECT_EQ(MemoryText("mem:copy"), "from the archive");
}

TEST_F(BuiltinsFile, CopyIntoSaveIsReadableAtOnceAndAfterARestart) {
  StartGame();
  Var("names", PT_STR);
  AddMemory("mem:a", "line 1\r\nline 2\r\n");
  EXPECT_TRUE(Flag("CopyFile(\"mem:a\", \"save:notes\")"));
  EXPECT_TRUE(Flag("LoadTextFile(names, \"save:notes\")"));
  EXPECT_EQ(Strings("names"), (std::vector<std::string>{"line 1", "line 2"}));
  // "save.dat" holds it under the same name, unscrambled.
  {
    TVrFileCollection save;
    save.Open(SavePath());
    TMemoryStream data;
    save.LoadEntry(data, "save:notes");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Memory()), data.GetSize()),
              "line 1\r\nline 2\r\n");
  }
  Restart();
  EXPECT_EQ(MemoryText("save:notes"), "line 1\r\nline 2\r\n");
  EXPECT_TRUE(Flag("FileExists(\"SAVE:NOTES\")"));
  // A "mem:" entry does not survive the restart.
  EXPECT_FALSE(Flag("FileExists(\"mem:a\")"));
}

TEST_F(BuiltinsFile, AFailedSaveUpdateGivesFalseAndLeavesSaveDat) {
  // A member of the fixture: the project writes its status at shutdown, after the test body.
  bool& fail = m_failWrites;
  TProjectStart start;
  start.SaveWrite = [&fail](const std::string& path, const void* data, std::size_t size,
                            std::string* error) {
    if (!fail) return platform::AtomicWriteFile(path, data, size, error);
    *error = "No space left on device";
    return false;
  };
  TProject& p = StartGame(start);
  p.SaveGame(1, "", 0, "kept");
  AddMemory("mem:a", "first");
  EXPECT_TRUE(Flag("CopyFile(\"mem:a\", \"save:x\")"));
  const Bytes before = ReadFileBytes(SavePath());
  fail = true;
  AddMemory("mem:b", "second");
  EXPECT_FALSE(Flag("CopyFile(\"mem:b\", \"save:x\")"));
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  // The entry in memory has changed already.
  EXPECT_EQ(MemoryText("save:x"), "second");
  fail = false;
}

TEST_F(BuiltinsFile, ASaveDatWithADamagedIndexIsLeftAlone) {
  StartGame();
  // "vf" and a version, then an index that ends in the middle of its first entry.
  const Bytes damaged = {'v', 'f', 102, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  WriteFileBytes(SavePath(), damaged);
  AddMemory("mem:a", "data");
  EXPECT_FALSE(Flag("CopyFile(\"mem:a\", \"save:x\")"));
  EXPECT_EQ(ReadFileBytes(SavePath()), damaged);
  EXPECT_EQ(MemoryText("save:x"), "data");
}

// ---- ExtractFile ----------------------------------------------------------------------------

TEST_F(BuiltinsFile, ExtractFileAnswersOverThreeExistingTargets) {
  using R = TMessageResult;
  struct TCase {
    const char* what;
    std::vector<R> answers;
    std::set<int> written;  // of the three names
    std::size_t questions;
  };
  const TCase cases[] = {
      {"Yes, No, Yes", {R::Yes, R::No, R::Yes}, {0, 2}, 3},
      {"Cancel ends only its element", {R::Cancel, R::Yes, R::No}, {1}, 3},
      {"No to all", {R::NoToAll}, {}, 1},
      {"Yes to all", {R::No, R::YesToAll}, {1, 2}, 2},
      {"no box shown counts as No", {}, {}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = m_dir.Path() / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    for (int i = 0; i < 3; ++i) {
      const std::string n = "f" + std::to_string(i) + ".txt";
      AddMemory("data\\" + n, "new " + std::to_string(i));
      WriteFileBytes((out / n).string(), B("old"));
    }
    Names({"data\\f0.txt", "\\data\\f1.txt", "data\\F2.TXT"});
    Dialogs.ChooserAnswers = {platform::ChosenPathText(out.string())};
    m_boxes.clear();
    m_answers = c.answers;
    EXPECT_EQ(Flag("ExtractFile(names)"), !c.written.empty());
    EXPECT_EQ(m_boxes.size(), c.questions);
    for (int i = 0; i < 3; ++i) {
      const std::string n = "f" + std::to_string(i) + ".txt";
      EXPECT_EQ(FileText(out / n), c.written.count(i) ? "new " + std::to_string(i) : "old") << n;
    }
    Dialogs = {};
    ProjectHost().Choose = [this](const platform::TChooserRequest& r) { return Dialogs.Choose(r); };
  }
}

TEST_F(BuiltinsFile, ExtractFileAsksWithTheButtonsForOneOrSeveralNames) {
  AddMemory("src\\a.txt", "A");
  AddMemory("src\\b.txt", "B");
  WriteGameFile("a.txt", B("old"));
  WriteGameFile("b.txt", B("old"));
  const std::string target = *platform::ChosenPathText(m_game + "/a.txt");
  const std::string question = target + "\r\n\r\n既に同名のファイルが存在します。上書きしますか？";
  Names({"src\\a.txt"});
  EXPECT_FALSE(Flag("ExtractFile(names, TRUE, \"\")"));
  EXPECT_EQ(m_boxes, (std::vector<TShownBox>{
                         {question, "確認", TMessageIcon::Information, TMessageButtons::YesNo}}));
  // A plain text is one name as well.
  m_boxes.clear();
  EXPECT_FALSE(Flag("ExtractFile(\"src\\\\a.txt\", TRUE, \"\")"));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].Buttons, TMessageButtons::YesNo);
  m_boxes.clear();
  Names({"src\\a.txt", "src\\b.txt"});
  EXPECT_FALSE(Flag("ExtractFile(names, TRUE, \"\")"));
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].Text, question);
  EXPECT_EQ(m_boxes[0].Buttons, TMessageButtons::YesNoCancelAll);
  EXPECT_EQ(m_boxes[1].Buttons, TMessageButtons::YesNoCancelAll);
  // Without the question the targets are replaced.
  m_boxes.clear();
  EXPECT_TRUE(Flag("ExtractFile(names, FALSE, \"\")"));
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(FileText(m_game + "/a.txt"), "A");
  EXPECT_EQ(FileText(m_game + "/b.txt"), "B");
}

TEST_F(BuiltinsFile, ExtractFileFolders) {
  AddMemory("pic\\one.txt", "1");
  const fs::path desktop = m_home / "Desktop";
  const fs::path documents = m_home / "Documents";
  struct TCase {
    const char* folder;
    std::optional<fs::path> written;  // the folder that gets one.txt, or nothing (false)
  };
  const fs::path game = m_game;
  const TCase cases[] = {
      {"{Temp}", std::nullopt},
      {"{Desktop", std::nullopt},  // no closing brace
      {"{Desktop}", desktop},
      {"{desktop}\\sub\\deep", desktop / "sub" / "deep"},
      {"{MYDOCUMENTS}sub", documents / "sub"},
      {"{MyDocuments}\\..\\up", documents},  // ".." keeps it in the folder itself
      {"{Desktop}c:\\x", desktop},
      {"", game},
      {"out", game / "out"},
      {"\\out2\\in", game / "out2" / "in"},
      {"x\\..\\y", game},
      {"\\..\\..", game},
      {"C:\\x", game},
      {"/etc", std::nullopt},
      {"\\\\host\\x", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.folder);
    Var("folder", PT_STR).SetStr(c.folder);
    const auto before = Tree(m_dir.Path());
    EXPECT_EQ(Flag("ExtractFile(\"pic\\\\one.txt\", TRUE, folder)"), c.written.has_value());
    auto after = Tree(m_dir.Path());
    if (c.written) {
      const fs::path file = *c.written / "one.txt";
      EXPECT_EQ(FileText(file), "1");
      after.erase(fs::relative(file, m_dir.Path()).string());
      fs::remove(file);
    }
    EXPECT_EQ(after, before);
  }
  // The chooser: cancelled, or its folder.
  EXPECT_FALSE(Flag("ExtractFile(\"pic\\\\one.txt\")"));
  ASSERT_EQ(Dialogs.Chosen.size(), 1u);
  EXPECT_EQ(Dialogs.Chosen[0].Kind, platform::TChooserKind::Folder);
  const fs::path chosen = m_dir.Path() / "chosen";
  fs::create_directories(chosen);
  Dialogs.ChooserAnswers = {platform::ChosenPathText(chosen.string())};
  EXPECT_TRUE(Flag("ExtractFile(\"pic\\\\one.txt\")"));
  EXPECT_EQ(FileText(chosen / "one.txt"), "1");
}

TEST_F(BuiltinsFile, ExtractFilePatterns) {
  AddMemory("pic\\A.TXT", "a");
  AddMemory("pic\\b.txt", "b");
  AddMemory("pic\\c.png", "c");
  AddMemory("pic\\\x83\x5C.txt", "so");  // ソ: its trail byte is that of "\"
  AddMemory("top.txt", "t");
  const std::string kSoOnDisk = "\xE3\x82\xBD.txt";  // ソ.txt in UTF-8
  struct TCase {
    std::vector<std::string> names;
    std::set<std::string> written;  // on disk, UTF-8
  };
  const TCase cases[] = {
      {{"pic\\*.txt"}, {"A.TXT", "b.txt", kSoOnDisk}},
      {{"PIC\\?.TXT"}, {"A.TXT", "b.txt", kSoOnDisk}},
      {{"pic\\*.bmp"}, {}},  // matches nothing: false
      {{"pic\\*"}, {"A.TXT", "b.txt", "c.png", kSoOnDisk}},
      {{"*.txt"}, {"top.txt"}},  // the root only
      {{"pic\\\x83\x5C.txt"}, {kSoOnDisk}},
      {{"pic\\??.txt"}, {}},
      {{"nothing.txt", "pic\\c.*"}, {"c.png"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    const fs::path out = m_dir.Path() / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    Names(c.names);
    Dialogs.ChooserAnswers = {platform::ChosenPathText(out.string())};
    EXPECT_EQ(Flag("ExtractFile(names, FALSE)"), !c.written.empty());
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(out)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, c.written);
    Dialogs = {};
    ProjectHost().Choose = [this](const platform::TChooserRequest& r) { return Dialogs.Choose(r); };
  }
}

TEST_F(BuiltinsFile, CancelAtThePatternsFirstTargetStillWritesTheNextElement) {
  AddMemory("p\\a.txt", "a");
  AddMemory("p\\b.txt", "b");
  AddMemory("src\\q.txt", "q");
  WriteGameFile("a.txt", B("old"));
  WriteGameFile("b.txt", B("old"));
  WriteGameFile("q.txt", B("old"));
  Names({"p\\*.txt", "src\\q.txt"});
  m_answers = {TMessageResult::Cancel, TMessageResult::Yes};
  EXPECT_TRUE(Flag("ExtractFile(names, TRUE, \"\")"));
  EXPECT_EQ(m_boxes.size(), 2u);  // b.txt of the first element was never asked about
  EXPECT_EQ(FileText(m_game + "/a.txt"), "old");
  EXPECT_EQ(FileText(m_game + "/b.txt"), "old");
  EXPECT_EQ(FileText(m_game + "/q.txt"), "q");
}

TEST_F(BuiltinsFile, ANameListedByAnArchiveAndTheGameFolderIsTakenOnce) {
  fs::create_directories(fs::path(m_game) / "pic");
  WriteGameFile("pic/dup.txt", B("loose"));
  AddMemory("PIC\\DUP.TXT", "member");
  const fs::path out = m_dir.Path() / "out";
  fs::create_directories(out);
  WriteFileBytes((out / "dup.txt").string(), B("old"));
  Dialogs.ChooserAnswers = {platform::ChosenPathText(out.string())};
  m_answers = {TMessageResult::Yes, TMessageResult::Yes};
  Names({"pic\\d*.txt", "pic\\x"});
  EXPECT_TRUE(Flag("ExtractFile(names)"));
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(FileText(out / "dup.txt"), "loose");  // the game folder comes first
}

// Names from the game and folders from the script that would reach outside the destination on
// this system: nothing is written outside it, and a link's target keeps its bytes.
TEST_F(BuiltinsFile, ExtractFileStaysInsideItsDestination) {
  const fs::path out = m_dir.Path() / "out";
  fs::create_directories(out);
  AddMemory("a/../../x.txt", "1");
  AddMemory("..\\y.txt", "2");
  AddMemory("z.txt", "3");
  struct TCase {
    const char* name;
    const char* file;  // what the destination gets
  };
  const TCase names[] = {{"a/../../x.txt", "x.txt"}, {"..\\y.txt", "y.txt"}, {"..\\*", "y.txt"}};
  for (const TCase& c : names) {
    SCOPED_TRACE(c.name);
    Var("n", PT_STR).SetStr(c.name);
    Dialogs.ChooserAnswers = {platform::ChosenPathText(out.string())};
    const auto before = Tree(m_dir.Path());
    EXPECT_TRUE(Flag("ExtractFile(n, FALSE)"));
    auto after = Tree(m_dir.Path());
    EXPECT_EQ(after.erase(fs::relative(out / c.file, m_dir.Path()).string()), 1u);
    EXPECT_EQ(after, before);
    fs::remove(out / c.file);
    Dialogs = {};
    ProjectHost().Choose = [this](const platform::TChooserRequest& r) { return Dialogs.Choose(r); };
  }

  // A link at the target pointing outside, and a folder of the game that is a link to outside.
  const fs::path outside = m_dir.Path() / "outside";
  fs::create_directories(outside);
  WriteFileBytes((outside / "z.txt").string(), B("precious"));
  fs::create_symlink(outside / "z.txt", fs::path(m_game) / "z.txt");
  fs::create_directory_symlink(outside, fs::path(m_game) / "linked");
  struct TLinkCase {
    const char* folder;
    bool refusedWrite;  // else the folder cannot be made: false, without an error
  };
  const TLinkCase links[] = {{"", true}, {"linked", true}, {"linked\\deeper", false}};
  for (const TLinkCase& c : links) {
    SCOPED_TRACE(c.folder);
    Var("folder", PT_STR).SetStr(c.folder);
    const auto before = Tree(m_dir.Path());
    TCustomParam& r = Var("r", PT_INT);
    r.SetInt(-1);
    const std::string error = Run("r = ExtractFile(\"z.txt\", FALSE, folder)");
    if (c.refusedWrite) {
      // The refused write ends the expression, naming the target.
      EXPECT_NE(error.find("z.txt:書き込めません"), std::string::npos) << error;
      EXPECT_EQ(r.GetInt(), -1);
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(r.GetInt(), 0);
    }
    EXPECT_EQ(Tree(m_dir.Path()), before);
    EXPECT_FALSE(fs::exists(outside / "deeper"));
  }
  EXPECT_EQ(FileText(outside / "z.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(fs::path(m_game) / "z.txt"));
}

TEST_F(BuiltinsFile, AFailedLoadEndsTheExpressionAndKeepsEarlierFiles) {
  const std::string archive = m_game + "/data.dat";
  Bytes bytes = BuildArchive(102, {{"bad.txt", B("zzzzzzzzzzzzzzzz"), 0}});
  bytes[bytes.size() - 3] ^= 0xFF;  // the zlib stream no longer inflates
  WriteFileBytes(archive, bytes);
  ASSERT_EQ(VrFileMan->AddArchive(archive), 1);
  AddMemory("good.txt", "g");
  const fs::path out = m_dir.Path() / "out";
  fs::create_directories(out);
  Names({"good.txt", "bad.txt"});
  Dialogs.ChooserAnswers = {platform::ChosenPathText(out.string())};
  TCustomParam& r = Var("r", PT_INT);
  r.SetInt(-1);
  EXPECT_NE(Run("r = ExtractFile(names, FALSE)"), "");
  EXPECT_EQ(r.GetInt(), -1);
  EXPECT_EQ(FileText(out / "good.txt"), "g");
  EXPECT_FALSE(fs::exists(out / "bad.txt"));
}

// ---- the masks against glibc's fnmatch --------------------------------------------------------

TEST_F(BuiltinsFile, MasksMatchAsFnmatchDoesOnAsciiNames) {
  std::mt19937 rng(58);
  const std::string maskChars = "aAbB.*?x";
  const std::string nameChars = "aAbBx.";
  int matched = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string mask, name;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k)
      mask += maskChars[rng() % maskChars.size()];
    for (int k = static_cast<int>(rng() % 8); k > 0; --k)
      name += nameChars[rng() % nameChars.size()];
    const bool expected = fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
    ASSERT_EQ(MatchesFileMask(mask, name), expected) << "mask " << mask << " name " << name;
    matched += expected;
  }
  EXPECT_GT(matched, 1000);  // the table is not all misses
  // A double-byte character is one character, its trail byte never a letter or a separator.
  EXPECT_TRUE(MatchesFileMask("?.txt", "\x83\x5C.txt"));
  EXPECT_FALSE(MatchesFileMask("??.txt", "\x83\x5C.txt"));
  EXPECT_FALSE(MatchesFileMask("\x83\x61", "\x83\x41"));  // ヂ and ア: no fold of a trail byte
  EXPECT_TRUE(MatchesFileMask("*.*", "a.b"));
  EXPECT_FALSE(MatchesFileMask("*.*", "ab"));
}

}  // namespace
}  // namespace orvi::test
