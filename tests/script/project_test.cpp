// Project start-up and shutdown: settings into the project, the status entry, the initial
// variables, the failure boxes, Terminate and the exit page, and the disc rules.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/install.h"
#include "core/records.h"
#include "core/vrfiles/archive.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_rule.h"
#include "project_fixture.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/frame_driver.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Copies the whole buffer from its start, whatever the stream's current position is.
Bytes StreamBytes(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

// A game-save entry's head: the save version and the caption.
Bytes GameSaveHead(const std::string& caption) {
  TMemoryStream s;
  WriteStreamInt(s, 144);
  WriteStreamString(s, caption);
  return StreamBytes(s);
}

TPageBuilder Page(std::vector<TPageCommand> commands) {
  TPageBuilder page;
  page.Commands = std::move(commands);
  return page;
}

// Returns void because ASSERT_TRUE can only be used in a function that returns nothing. The disc
// number counts from 0 while the settings and prompts count from 1: the record written with 1 in
// the ArchiveFileExists test answers the prompt for "disc 2".
void WriteInstallRecord(const std::string& file, const std::string& id, std::int32_t disc,
                        std::uint8_t noDiscNeeded) {
  TOrviInstallSet record;
  record.ProjectId = id;
  record.SetDiscCount(2);
  record.DiscNumber = disc;
  record.NoDiscNeeded = noDiscNeeded;
  ASSERT_TRUE(record.SaveToFile(file));
}

// Its single entry, "x.txt", serves as a marker: when VrFileMan finds that name, this archive has
// been added.
const Bytes kSmallArchive = BuildArchive(102, {{"x.txt", ToBytes("x"), 1}});

// Start-up and shutdown tests that are given a game folder. The helpers write the save and the
// game files first; a test then makes the project, calls Create, and destroys the project to run
// its shutdown.
class ProjectStart : public ProjectFixture {
 protected:
  // A status entry: the tag, a persistent string "keep", the read mark "seen", the dither byte 1
  // and one status table "ST".
  Bytes StatusEntry(const std::string& tag) {
    // The entry is produced by the live managers and each one is emptied again after writing.
    // Whatever a test finds in them after Create has therefore come from the entry. The order of
    // the parts is the order in which the status is read, so it must stay globals, marks, dither,
    // tables.
    TMemoryStream s;
    // The tag is written as bare characters with no length before it, so an empty tag adds nothing
    // and the entry begins directly with the globals.
    s.Write(tag.data(), static_cast<std::int64_t>(tag.size()));
    TParamCollectionItem& keep = ParamMan->AddNamedVariable(PT_STR, "keep");
    keep.Persistent = 1;
    keep.Value->SetStr("kept");
    ParamMan->SaveGlobals(s);
    // Takes the variable out again; the reference "keep" must not be used after this.
    ParamMan->DeleteVariable("keep");
    m_marks->Marks = {"seen"};
    m_marks->SaveToStream(s);
    m_marks->Marks.clear();
    WriteStreamByte(s, 1);
    DBMan.CreateTable("ST", 1);
    DBMan.SaveToStream(s, 1);
    DBMan.Clear();
    return StreamBytes(s);
  }

  void WriteSave(const std::vector<TFixtureMember>& members) {
    WriteFileBytes(SavePath(), BuildArchive(102, members));
  }

  // A game that starts: settings, a start page that records "a".
  void WriteGame(TSettingsWriter settings = {}) {
    WriteSettings(settings);
    WritePage("start.qsb", Page({RecordCommand("a", 1)}));
  }
};

TEST_F(ProjectStart, SettingsReachTheProjectAndTheHost) {
  struct Case {
    std::int32_t width, height, p0, p1;
  };
  // Kind 30's defaults are half the screen size, with integer division cutting toward zero: 641
  // gives 320, -641 gives -320 and 3 gives 1. The odd and negative sizes would expose rounding
  // down, which would turn -641 into -321.
  for (const Case c : {Case{641, 480, 320, 240}, Case{-641, 3, -320, 1}}) {
    SCOPED_TRACE(c.width);
    TSettingsWriter settings;
    settings.Width = c.width;
    settings.Height = c.height;
    settings.Title = "題名";
    settings.Discs = {{"BGM", 2}};
    WriteGame(settings);
    TProject& p = MakeProject();
    p.Create();
    EXPECT_EQ(GetWipeDefaults(30), (TWipeDefaults{c.p0, c.p1}));
    EXPECT_EQ(p.Width, c.width);
    EXPECT_EQ(p.Title, "題名");
    EXPECT_EQ(m_titles.back(), "題名");
    EXPECT_EQ(p.MediaExtensions, ".wav.ogg.mp3");
    EXPECT_EQ(p.ToolbarVisible, 0);
    EXPECT_EQ(VrFileMan->DiscPromptText, "disc %d");
    EXPECT_EQ(VrFileMan->ExitPromptText, "bye");
    EXPECT_EQ(p.DiskList.DiscOfPath("BGM\\a.ogg"), 2);
    EXPECT_EQ(StopFlag, 0);
    // A single step is enough to run the start page, whose only command records "a".
    FrameDriver(p).Step();
    EXPECT_EQ(RecordedRuns(), std::vector<std::string>{"a"});
    m_project.reset();
    RecordedRuns().clear();
  }
}

// Create is not called here, so these values come from construction alone. The project is also the
// installed archive source for just as long as it exists: building it installs it, destroying it
// leaves null.
TEST_F(ProjectStart, DefaultsBeforeTheSettings) {
  TProject& p = MakeProject();
  EXPECT_EQ(p.Title, "情報");
  EXPECT_EQ(p.MediaExtensions, "wav.wma.ogg");
  EXPECT_EQ(p.DiscPrompt, "ディスク%dを入れてから[OK]をクリックしてください");
  EXPECT_EQ(p.ExitPrompt, "終了します");
  EXPECT_EQ(p.StatusSaving, 1);
  EXPECT_EQ(p.LoadSlot, -1);
  EXPECT_EQ(p.SaveSlot, -1);
  EXPECT_EQ(ArchiveFiles(), &p);
  m_project.reset();
  EXPECT_EQ(ArchiveFiles(), nullptr);
}

// The project serves rule images from construction on, without Create. Names match regardless of
// case, an empty name counts as not found, and the source is null again once the project is gone.
TEST_F(ProjectStart, RuleImagesComeThroughTheProject) {
  WriteGameFile("rule.tsk", {1, 2, 3});
  TProject& p = MakeProject();
  ASSERT_EQ(RuleImages(), &p);
  p.IdentCode = 4321;
  EXPECT_EQ(RuleImages()->RuleIdentCode(), 4321);
  EXPECT_TRUE(RuleImages()->RuleFileExists("RULE.TSK"));
  EXPECT_FALSE(RuleImages()->RuleFileExists("none.tsk"));
  EXPECT_FALSE(RuleImages()->RuleFileExists(""));
  TMemoryStream bytes;
  RuleImages()->LoadRuleFile(bytes, "rule.tsk");
  EXPECT_EQ(bytes.GetSize(), 3);
  m_project.reset();
  EXPECT_EQ(RuleImages(), nullptr);
}

TEST_F(ProjectStart, TheOriginalSettingsReplaceTheDiskList) {
  TSettingsWriter settings;
  settings.Discs = {{"BGM", 2}};
  WriteGame(settings);
  TSettingsWriter original;
  original.Discs = {{"BGM", 3}, {"SE", 4}};
  // The entry has to be in archive 0 before Create runs, since that is when the list is replaced.
  VrFileMan->GetArchive(0).AddMemoryEntry("/original_orvi.qpb");
  const Bytes bytes = original.Bytes();
  VrFileMan->GetArchive(0)
      .FindEntry("/original_orvi.qpb")
      ->Content->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  TProject& p = MakeProject();
  p.Create();
  // 3 rather than the 2 of the settings file shows that the list from the entry won; "SE" occurs
  // in that list alone.
  EXPECT_EQ(p.DiskList.DiscOfPath("BGM\\x"), 3);
  EXPECT_EQ(p.DiskList.DiscOfPath("SE\\x"), 4);
}

TEST_F(ProjectStart, InitialVariablesBesideTheRestoredStatus) {
  WriteSave({{"STATUSSAVEDATA", StatusEntry("Status103"), 0}});
  TSettingsWriter settings;
  // "keep" clashes on purpose with the restored variable in both kind and value: an integer 5
  // here, the string "kept" in the status. The restored one must survive unchanged, while names
  // not yet present are created.
  settings.Variables = {{1, "keep", 5, 0, 0, "", {}},
                        {7, "odd", 0, 0, 0, "", {}},
                        {1, "fresh", 7, 0, 0, "", {}},
                        {4, "name", 0, 0, 0, "表示", {}}};
  WriteGame(settings);
  MakeProject().Create();
  TParamCollectionItem* keep = ParamMan->FindVariableItem("keep");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->Value->GetKind(), PT_STR);
  EXPECT_EQ(keep->Value->GetStr(), "kept");
  TParamCollectionItem* fresh = ParamMan->FindVariableItem("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Value->GetInt(), 7);
  // Variables made from the settings are persistent, so they belong to what the status saves.
  EXPECT_EQ(fresh->Persistent, 1);
  ASSERT_NE(ParamMan->FindVariableItem("name"), nullptr);
  EXPECT_EQ(ParamMan->FindVariableItem("name")->Value->GetStr(), "表示");
  // A record of an unknown kind creates no variable and does not stop the ones after it.
  EXPECT_EQ(ParamMan->FindVariableItem("odd"), nullptr);
}

// Both failures show a warning box and set the fatal flag. A settings file that is absent
// altogether is another case: it stops without a box and without the fatal flag, as
// MissingSettingsAreLogged shows.
TEST_F(ProjectStart, StartUpFailuresShowTheirBoxes) {
  struct Case {
    const char* name;
    bool emptySettings;
    const char* text;
  };
  for (const Case c : {Case{"empty settings", true, "プロジェクトがありません"},
                       Case{"no start page", false, "スタートページがありません"}}) {
    SCOPED_TRACE(c.name);
    WriteSettings({});
    // Replaces the good settings just written with a file of zero bytes. In the other round the
    // settings stay valid and the start page is the thing that is missing.
    if (c.emptySettings) WriteGameFile("orvi.qpb", {});
    MakeProject().Create();
    EXPECT_EQ(
        m_boxes,
        (std::vector<TShownBox>{{c.text, "警告", TMessageIcon::Warning, TMessageButtons::Ok}}));
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 1);
    m_project.reset();
    m_boxes.clear();
    ResetHostGlobals();
    // The log hook is installed again after the reset of the host globals, ready for the next
    // round.
    ScriptHost().Log = [this](const std::string& line) { m_log.push_back(line); };
  }
}

TEST_F(ProjectStart, StatusVersions) {
  struct Case {
    const char* tag;
    bool marks, dither, tables;
  };
  // The bytes after the tag are the same in each round; only the version decides how far they are
  // read. 102 stops before the tables, and an untagged entry yields the variables alone.
  const Case cases[] = {{"Status103", true, true, true},
                        {"Status102", true, true, false},
                        {"", false, false, false}};  // untagged: version 0 from the first byte
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    WriteSave({{"STATUSSAVEDATA", StatusEntry(c.tag), 0}});
    WriteGame();
    m_cache->Dither = 0;
    // A mark that is not in the entry. The untagged round expects an empty list, so it proves that
    // loading clears old marks even when the version has none to read.
    m_marks->Marks = {"stale"};
    MakeProject().Create();
    ASSERT_NE(ParamMan->FindVariableItem("keep"), nullptr);
    EXPECT_EQ(ParamMan->FindVariableItem("keep")->Value->GetStr(), "kept");
    EXPECT_EQ(m_marks->Marks,
              c.marks ? std::vector<std::string>{"seen"} : std::vector<std::string>{});
    EXPECT_EQ(m_cache->Dither, c.dither ? 1 : 0);
    EXPECT_EQ(DBMan.IndexOf("ST") >= 0, c.tables);
    m_project.reset();
    // Done after the project is gone, because its shutdown still saves the variables. The name
    // must be free before the next round, where StatusEntry adds "keep" again.
    ParamMan->DeleteVariable("keep");
    DBMan.Clear();
  }
}

TEST_F(ProjectStart, StatusWrittenAtShutdownReadsBack) {
  WriteGame();
  TProject& p = MakeProject();
  p.Create();
  TParamCollectionItem& v = ParamMan->AddNamedVariable(PT_INT, "score");
  v.Persistent = 1;
  v.Value->SetInt(99);
  m_marks->Marks = {"m1", "m2"};
  m_cache->Dither = 1;
  DBMan.CreateTable("ST", 1);
  // Destroying the project is what writes the status, so the file is looked for only after this
  // line.
  m_project.reset();
  ASSERT_TRUE(fs::exists(SavePath()));
  TVrFileCollection save;
  save.Open(SavePath());
  TMemoryStream entry;
  save.LoadEntry(entry, "STATUSSAVEDATA");
  // The tag "Status103" is nine characters long; the size is asserted first so that the next line
  // cannot read past a shorter entry.
  ASSERT_GE(entry.GetSize(), 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Memory()), 9), "Status103");
  // Clears the state that was saved, so that the values checked below can only come from reading
  // the entry back.
  ParamMan->DeleteVariable("score");
  m_marks->Marks.clear();
  m_cache->Dither = 0;
  DBMan.Clear();
  EXPECT_EQ(ReadStatusEntry(entry), 103);
  ASSERT_NE(ParamMan->FindVariableItem("score"), nullptr);
  EXPECT_EQ(ParamMan->FindVariableItem("score")->Value->GetInt(), 99);
  EXPECT_EQ(m_marks->Marks, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(m_cache->Dither, 1);
  EXPECT_GE(DBMan.IndexOf("ST"), 0);
}

// With status saving off, shutdown writes nothing: no "save.dat" appears, and one that exists
// stays byte for byte as it was, though the status it holds was read and changed since.
TEST_F(ProjectStart, StatusSavingOffKeepsTheFile) {
  // The first round must not create a save file; the second must not touch the one that is there,
  // including its game-save entry.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing save.dat" : "no save.dat");
    fs::remove(SavePath());
    if (existing)
      WriteSave({{"STATUSSAVEDATA", StatusEntry("Status103"), 0},
                 {"GAMESAVEDATA1", GameSaveHead("one"), 1}});
    TSettingsWriter settings;
    settings.StatusSaving = 0;
    WriteGame(settings);
    // Taken before Create, so a write during start-up would show up as well as one at shutdown.
    const Bytes before = existing ? ReadFileBytes(SavePath()) : Bytes();
    MakeProject().Create();
    EXPECT_EQ(FatalFlag, 0);
    if (existing) {
      ASSERT_NE(ParamMan->FindVariableItem("keep"), nullptr);  // the status was read
      // Makes the live status differ from the stored one. Without this change a rewrite could
      // happen to give the same bytes and go unnoticed.
      ParamMan->FindVariableItem("keep")->Value->SetStr("changed");
    }
    m_project.reset();
    if (existing) {
      EXPECT_EQ(ReadFileBytes(SavePath()), before);
    } else {
      EXPECT_FALSE(fs::exists(SavePath()));
    }
    // The restored table and variable live in shared managers and outlast the project, so they are
    // cleared by hand for the next round.
    DBMan.Clear();
    if (ParamMan->FindVariableItem("keep")) ParamMan->DeleteVariable("keep");
  }
}

TEST_F(ProjectStart, AGameFolderThatTakesNoFilesSavesInTheUserFolder) {
  WriteSave({{"GAMESAVEDATA2", GameSaveHead("old"), 0}});
  TSettingsWriter settings;
  // The colon cannot stay in the folder name: the path expected below uses "My_Game".
  settings.Title = "My:Game";
  WriteGame(settings);
  const std::string data = (m_dir.Path() / "data").string();
  TProjectStart start;
  start.Params = {m_game};
  start.ProgramFile = (m_dir.Path() / "bin" / "orviplay").string();
  // Reports every folder as closed to new files, which sends the save to the user data folder
  // without changing real permissions.
  start.SaveFolders.CanCreateFilesIn = [](const std::string&) { return false; };
  start.SaveFolders.UserDataFolder = [data]() -> std::optional<std::string> { return data; };
  m_project = std::make_unique<TProject>(start);
  m_project->Create();
  const std::string path = data + "/My_Game/save.dat";
  EXPECT_EQ(m_project->GetSaveFileName(), path);
  // The older save of the game folder came along.
  EXPECT_EQ(m_project->GetSlotCaption(2), "old");
  // Shutdown writes to the path chosen at start-up, so the status entry is looked for there and
  // not in the game folder.
  m_project.reset();
  TVrFileCollection save;
  save.Open(path);
  EXPECT_NE(save.FindEntry("STATUSSAVEDATA"), nullptr);
}

TEST_F(ProjectStart, ScriptFilesOfTheSaveLandInArchiveZero) {
  // The prefix "save:" decides what is taken over, in upper or lower case. Such entries keep their
  // full name, prefix included, and "other.txt" stays behind.
  WriteSave({{"save:a.txt", ToBytes("hello"), 0},
             {"SAVE:B.TXT", ToBytes("upper"), 1},
             {"other.txt", ToBytes("no"), 1}});
  WriteGame();
  MakeProject().Create();
  TVrFileCollection& first = VrFileMan->GetArchive(0);
  ASSERT_NE(first.FindEntry("save:a.txt"), nullptr);
  TMemoryStream data;
  VrFileMan->LoadFile(data, "save:a.txt");
  EXPECT_EQ(StreamBytes(data), ToBytes("hello"));
  EXPECT_NE(first.FindEntry("SAVE:B.TXT"), nullptr);
  EXPECT_EQ(first.FindEntry("other.txt"), nullptr);
}

TEST_F(ProjectStart, SlotCaptions) {
  Bytes cut = GameSaveHead("damaged");
  // Six bytes cannot hold the version and the seven letters of "damaged", so reading this caption
  // fails partway.
  cut.resize(6);
  WriteSave({{"GAMESAVEDATA0", GameSaveHead("zero"), 0},
             {"GAMESAVEDATAx", GameSaveHead("x"), 0},
             {"GAMESAVEDATA12", GameSaveHead("twelve"), 1},
             {"GAMESAVEDATA-1", GameSaveHead("negative"), 0},
             {"GAMESAVEDATA5", cut, 1}});
  WriteGame();
  TProject& p = MakeProject();
  p.Create();
  using Captions = std::vector<std::pair<std::string, std::int32_t>>;
  // The slot number is what follows "GAMESAVEDATA". A suffix that is not a number, a negative one
  // and an unreadable head are each skipped without failing the start-up.
  EXPECT_EQ(p.SlotCaptions, (Captions{{"zero", 0}, {"twelve", 12}}));
  // Slot 12 exists and is renamed in place; slot 3 is new and is added. Two captions plus one make
  // the three counted below, so asking for slot 9 gives an empty text and adds nothing.
  p.SetSlotCaption(12, "new");
  p.SetSlotCaption(3, "three");
  EXPECT_EQ(p.GetSlotCaption(12), "new");
  EXPECT_EQ(p.GetSlotCaption(3), "three");
  EXPECT_EQ(p.GetSlotCaption(9), "");
  EXPECT_EQ(p.SlotCaptions.size(), 3u);
}

// Shutdown after a start-up that never read the status must leave "save.dat" as it was.
TEST_F(ProjectStart, ShutdownAfterFailedStartUpKeepsTheSave) {
  enum Kind { NoSettings, NewerSettings, DamagedStatus };
  struct Case {
    const char* name;
    Kind kind;
    const char* raised;  // null: any error
  };
  // An empty text means that Create returns normally. Missing settings are such a case: nothing is
  // raised, yet the stop flag is set as in the other two.
  const Case cases[] = {
      {"no settings", NoSettings, ""},
      {"settings of version 118", NewerSettings, "このバージョンには対応していません"},
      {"damaged status", DamagedStatus, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSave({{"STATUSSAVEDATA", StatusEntry("Status103"), 0},
               {"GAMESAVEDATA1", GameSaveHead("one"), 0}});
    // Removes the settings left by the round before, so that the first case really has none.
    fs::remove(m_game + "/orvi.qpb");
    TSettingsWriter settings;
    if (c.kind == NewerSettings) settings.Version = 118;
    if (c.kind == NoSettings)
      WritePage("start.qsb", Page({}));
    else
      WriteGame(settings);
    // Overwrites the good save with a valid tag followed by just four bytes, so the reader accepts
    // the version and then fails in the data behind it.
    if (c.kind == DamagedStatus)
      WriteSave({{"STATUSSAVEDATA", ToBytes("Status103\x7f\x7f\x7f\x7f"), 1}});
    // Read after the last write of the set-up, as the damaged case replaces the save; even those
    // damaged bytes must be left alone.
    const Bytes before = ReadFileBytes(SavePath());
    const std::string error = ErrorOf([&] { MakeProject().Create(); });
    if (c.raised != nullptr)
      EXPECT_EQ(error, c.raised);
    else
      EXPECT_NE(error, "");
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 0);
    EXPECT_TRUE(m_boxes.empty());
    m_project.reset();
    EXPECT_EQ(ReadFileBytes(SavePath()), before);
    ResetHostGlobals();
    ScriptHost().Log = [this](const std::string& line) { m_log.push_back(line); };
  }
}

TEST_F(ProjectStart, MissingSettingsAreLogged) {
  MakeProject().Create();
  EXPECT_EQ(StopFlag, 1);
  EXPECT_EQ(FatalFlag, 0);
  ASSERT_FALSE(m_log.empty());
  // Only the file name is looked for, so the wording around it may change.
  EXPECT_NE(m_log.front().find("orvi.qpb"), std::string::npos);
}

TEST_F(ProjectStart, MissingExitPageStillWritesTheStatus) {
  TSettingsWriter settings;
  settings.ExitPage = "gone.qsb";
  WriteGame(settings);
  MakeProject().Create();
  m_project.reset();
  // A missing exit page does not keep shutdown from finishing: the stop flag is set, the page's
  // name is logged and the status is still saved.
  EXPECT_EQ(StopFlag, 1);
  TVrFileCollection save;
  save.Open(SavePath());
  EXPECT_NE(save.FindEntry("STATUSSAVEDATA"), nullptr);
  bool logged = false;
  for (const std::string& line : m_log) logged |= line.find("gone.qsb") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A command that fails whenever it runs, used to bring about a fatal stop. Its opcode must match
// the number given to SetCommandMaker and to PlainCommand in the test below.
class ThrowingCommand : public TCommand {
 public:
  using TCommand::TCommand;
  std::uint8_t GetOpcode() const override { return 63; }
  const char* ClassName() const override { return "ThrowingCommand"; }
  bool HasBehaviour() const override { return true; }
  void Execute(TCallMan*, TPage*&, std::int32_t&) override { throw EOrviError("broken"); }
};

TEST_F(ProjectStart, TerminateStopsAndTheExitPageRunsUnlessFatal) {
  // Has to be registered before the page is loaded, because the maker turns opcode 63 into this
  // class.
  SetCommandMaker(63, [](TComList& l) { return std::make_unique<ThrowingCommand>(l); });
  for (const bool fatal : {false, true}) {
    SCOPED_TRACE(fatal);
    // The round without the error leaves a save behind, which would hide whether the fatal round
    // wrote one.
    fs::remove(SavePath());
    TSettingsWriter settings;
    settings.ExitPage = "exit.qsb";
    WriteSettings(settings);
    // Both rounds stop at the second command, either through the error or through command 45.
    // "after" must not be recorded, though the driver goes on for three steps.
    WritePage("start.qsb",
              Page({RecordCommand("a", 1), fatal ? PlainCommand(63, 2) : PlainCommand(45, 2),
                    RecordCommand("after", 3)}));
    WritePage("exit.qsb", Page({RecordCommand("exit", 1)}));
    TProject& p = MakeProject();
    p.Create();
    FrameDriver(p).Run(3);
    EXPECT_EQ(RecordedRuns(), std::vector<std::string>{"a"});
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, fatal ? 1 : 0);
    // Terminate asks the host to close once; a fatal error makes no such request.
    EXPECT_EQ(m_closeRequests, fatal ? 0 : 1);
    EXPECT_EQ(p.CallMan->Pc, 1);  // Terminate leaves pc where it was
    // The exit page runs inside the project's destruction, which is why "exit" is missing from the
    // runs checked before this line and present after it.
    m_project.reset();
    EXPECT_EQ(RecordedRuns(),
              fatal ? std::vector<std::string>{"a"} : (std::vector<std::string>{"a", "exit"}));
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(fs::exists(SavePath()), !fatal);
    RecordedRuns().clear();
    m_closeRequests = 0;
    ResetHostGlobals();
  }
  // Takes the maker off again so that later tests do not get the throwing command for opcode 63.
  SetCommandMaker(63, nullptr);
}

// Folders stand in for the game discs.
class ProjectDiscs : public ProjectFixture {
 protected:
  // Builds a folder that passes for a disc: an archive and an install record side by side. The
  // returned path ends in a slash because tests compare it with an archive's BaseFolder.
  std::string MakeDisc(const std::string& name, const std::string& id, std::int32_t disc) {
    const std::string root = (m_dir.Path() / name).string() + "/";
    fs::create_directories(root);
    WriteFileBytes(root + "game.dat", kSmallArchive);
    WriteInstallRecord(root + "install.dat", id, disc, 0);
    return root;
  }
};

TEST_F(ProjectDiscs, ArchiveFileExists) {
  const std::string disc2 = MakeDisc("disc2", "PROJ", 1);
  // This root holds no disc, so disc 2 stays out of reach until the prompt's callback swaps the
  // roots.
  platform::SetExtraDiscRoots({(m_dir.Path() / "elsewhere").string()});
  TSettingsWriter settings;
  settings.MediaExtensions = ".wav.wma.ogg.mid";
  // One folder for each outcome: "BGM" for a media file, "SCN" for a file that needs disc 2, and
  // "D0" for an entry with disc number 0.
  settings.Discs = {{"BGM", 2}, {"SCN", 2}, {"D0", 0}};
  WriteSettings(settings);
  WritePage("start.qsb", Page({}));
  WriteGameFile("loose.txt", ToBytes("here"));
  WriteInstallRecord(m_game + "/install.dat", "PROJ", 0, 0);  // started with the folder: its id
  TProject& p = MakeProject();
  p.Create();
  EXPECT_EQ(VrFileMan->ProjectId, "PROJ");
  std::vector<std::string> prompts;
  VrFileMan->OnAskDisc = [&](const std::string& text) {
    prompts.push_back(text);
    platform::SetExtraDiscRoots({disc2});  // the user puts the disc in
    return true;
  };
  EXPECT_FALSE(p.ArchiveFileExists(""));
  EXPECT_TRUE(p.ArchiveFileExists("loose.txt"));
  // ".OGG" is in the media list apart from its case, and such a file gets no disc prompt even
  // though "BGM" lies on disc 2. Disc 0 and a folder that is not listed end the same way.
  EXPECT_FALSE(p.ArchiveFileExists("BGM\\a.OGG"));
  EXPECT_FALSE(p.ArchiveFileExists("D0\\x.qsb"));
  EXPECT_FALSE(p.ArchiveFileExists("NONE\\x.qsb"));
  EXPECT_TRUE(prompts.empty());
  // The disc's archive holds only "x.txt", so true here means that the right disc was found, not
  // that this file was seen on it.
  EXPECT_TRUE(ArchiveFileExists("SCN\\b.qsb"));  // through the installed source
  EXPECT_EQ(prompts, std::vector<std::string>{"disc 2"});
  EXPECT_TRUE(VrFileMan->Exists("x.txt"));  // the disc's archive was added
}

// Tests of a start without a game folder, where the install record beside the program decides
// which game is meant and whether a disc is needed.
class ProjectInstall : public ProjectDiscs {
 protected:
  void SetUp() override {
    ProjectDiscs::SetUp();
    // Clears the game folder so that the installation check has to find one by itself.
    VrFileMan->SetGameFolder("");
    m_bin = (m_dir.Path() / "bin").string() + "/";
    fs::create_directories(m_bin);
  }
  // Leaves the start parameters empty, which is what sends start-up through the installation
  // check.
  TProject& MakeInstalled() {
    TProjectStart start;
    start.ProgramFile = m_bin + "orviplay";
    m_project = std::make_unique<TProject>(start);
    return *m_project;
  }
  const TShownBox kDiscBox{"ディスクを入れてください", "情報", TMessageIcon::Information,
                           TMessageButtons::OkCancel};
  const TShownBox kExitBox{"終了します", "情報", TMessageIcon::Information,
                           TMessageButtons::OkCancel};
  std::string m_bin;
};

TEST_F(ProjectInstall, NoInstallRecord) {
  EXPECT_FALSE(MakeInstalled().CheckInstallation());
  EXPECT_EQ(m_boxes, (std::vector<TShownBox>{{"インストールし直してください", "情報",
                                              TMessageIcon::Information, TMessageButtons::Ok}}));
}

TEST_F(ProjectInstall, GameDataBesideTheProgram) {
  // The last argument marks the game as needing no disc, so the archive beside the program is
  // enough and no box appears.
  WriteInstallRecord(m_bin + "install.dat", "PROJ", 0, 1);
  WriteFileBytes(m_bin + "game.dat", kSmallArchive);
  EXPECT_TRUE(MakeInstalled().CheckInstallation());
  EXPECT_EQ(VrFileMan->GameFolder, m_bin);
  EXPECT_TRUE(VrFileMan->Exists("x.txt"));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ProjectInstall, TheMatchingDiscIsFoundOnTheSecondRoot) {
  WriteInstallRecord(m_bin + "install.dat", "PROJ", 0, 0);
  const std::string other = MakeDisc("r1", "OTHER", 0);
  const std::string mine = MakeDisc("r2", "PROJ", 0);
  // The first root carries another project's id and must be passed over, although its archive has
  // the same contents.
  platform::SetExtraDiscRoots({other, mine});
  EXPECT_TRUE(MakeInstalled().CheckInstallation());
  // Archive 0 is there already, so the disc's archive becomes number 1.
  EXPECT_EQ(VrFileMan->ArchiveCount(), 2);
  EXPECT_EQ(VrFileMan->GetArchive(1).BaseFolder, mine);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ProjectInstall, DiscPromptAnswers) {
  WriteInstallRecord(m_bin + "install.dat", "PROJ", 0, 0);
  struct Case {
    const char* name;
    std::vector<TMessageResult> answers;
    std::vector<TShownBox> boxes;
  };
  using R = TMessageResult;
  // On the disc box Ok searches again and Cancel leads to the exit box; there Ok leaves and Cancel
  // goes back to searching. The second case therefore shows disc, disc, exit, disc, and stops at
  // the fourth box because its three answers are used up.
  const Case cases[] = {
      {"cancel, then exit", {R::Cancel, R::Ok}, {kDiscBox, kExitBox}},
      {"retry, cancel, keep searching, then no box",
       {R::Ok, R::Cancel, R::Cancel},
       {kDiscBox, kDiscBox, kExitBox, kDiscBox}},
      {"headless", {}, {kDiscBox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_answers = c.answers;
    MakeInstalled().Create();
    EXPECT_EQ(m_boxes, c.boxes);
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 1);
    m_project.reset();
    m_boxes.clear();
    ResetHostGlobals();
  }
  // With no message box function installed, the check returns false rather than asking.
  ProjectHost().MessageBox = nullptr;  // no host box at all
  EXPECT_FALSE(MakeInstalled().CheckInstallation());
}

// No install record is written here, so running the check would have shown its box; a start with a
// game folder does not need one.
TEST_F(ProjectInstall, AGameFolderSkipsTheCheck) {
  WriteSettings({});
  WritePage("start.qsb", Page({}));
  MakeProject().Create();
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(FatalFlag, 0);
}

}  // namespace
}  // namespace orvi::test
