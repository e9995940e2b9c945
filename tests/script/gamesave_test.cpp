// Game saves: the GameSave and GameLoad requests, the game-save entries of "save.dat" and their
// captions, the restore of a game (as if it had never stopped), the resume page, the refusals and
// the failures that must leave "save.dat" as it was. The scene and the histories are the test
// stand-ins (object names and the queue; formats with their entries).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/vrfiles/archive.h"
#include "platform/files.h"
#include "project_fixture.h"
#include "script/pages/command_classes.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/frame_driver.h"
#include "support/history_stand_in.h"
#include "support/script_world.h"
#include "support/script_writer.h"
#include "text/historyformats_link.h"

namespace orvi::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes StreamBytes(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

class GameSaveTest : public ProjectFixture {
 public:
  void Write(const TScriptWriter& page) { WriteGameFile(page.Name, page.Bytes()); }

 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    Bases = &m_scene;
    m_histories = std::make_unique<TMemoryHistoryFormats>();
    OrviLogWrite = [this](const std::string& line) {
      m_trace.push_back(line.size() > 11 ? line.substr(11) : line);  // without the clock
    };
  }
  void TearDown() override {
    Project = nullptr;
    ProjectFixture::TearDown();
    Bases = nullptr;
    m_histories.reset();
  }

  TProject& StartGame(TSettingsWriter settings = {}) {
    WriteSettings(settings);
    TProject& p = MakeProject();
    Project = &p;
    p.Create();
    EXPECT_EQ(StopFlag, 0);
    return p;
  }

  // A fresh engine on the same game folder: the old project shut down, new variables, tables,
  // scene and histories, a new project started.
  TProject& Restart(TSettingsWriter settings = {}) {
    Project = nullptr;
    m_project.reset();
    ResetHostGlobals();
    OrviLogWrite = [this](const std::string& line) {
      m_trace.push_back(line.size() > 11 ? line.substr(11) : line);
    };
    ParamMan = std::make_unique<TParamCollection>();
    DBMan.Clear();
    m_scene.Objects.clear();
    m_scene.Events.Clear();
    m_scene.Restores = 0;
    m_histories = std::make_unique<TMemoryHistoryFormats>();
    return StartGame(settings);
  }

  std::vector<std::string> EntryNames() {
    TVrFileCollection save;
    save.Open(SavePath());
    std::vector<std::string> names;
    for (int i = 0; i < save.Count(); ++i) {
      const std::string name = save.GetFile(i).Name();
      if (save.FindEntry(name) != nullptr) names.push_back(name);  // not the index's end mark
    }
    return names;
  }

  Bytes Entry(const std::string& name) {
    TVrFileCollection save;
    save.Open(SavePath());
    TMemoryStream data;
    save.LoadEntry(data, name);
    return StreamBytes(data);
  }

  std::int32_t Int(const std::string& name) {
    const TParamCollectionItem* item = ParamMan->FindVariableItem(name);
    return item ? item->Value->GetInt() : -999;
  }

  TFakeScene m_scene;
  std::unique_ptr<TMemoryHistoryFormats> m_histories;
  std::vector<std::string> m_trace;
};

// Reads the head of a game-save entry from its bytes as the format table gives it, with no code
// of the reader: int32 version, caption, resume page, int32 resume index (little-endian; strings
// an int32 length and the bytes).
struct TEntryHead {
  std::int32_t Version = 0;
  std::string Caption, ResumePage;
  std::int32_t ResumeIndex = 0;
  std::size_t Size = 0;  // bytes of the head
};

TEntryHead ParseEntryHead(const Bytes& b) {
  std::size_t at = 0;
  const auto int32 = [&] {
    if (at + 4 > b.size()) throw std::runtime_error("short entry");
    const std::uint32_t v =
        b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
    at += 4;
    return static_cast<std::int32_t>(v);
  };
  const auto text = [&] {
    const std::int32_t n = int32();
    if (n < 0 || at + static_cast<std::size_t>(n) > b.size()) throw std::runtime_error("bad text");
    std::string s(b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at) + n);
    at += static_cast<std::size_t>(n);
    return s;
  };
  TEntryHead h;
  h.Version = int32();
  h.Caption = text();
  h.ResumePage = text();
  h.ResumeIndex = int32();
  h.Size = at;
  return h;
}

// ---------------------------------------------------------------------------------------------
// The equivalence game: a loop on the start page that calls a page with a return variable,
// waits and yields to events; the called page declares a scoped variable and waits; a button's
// handler waits too. One table of each scope is made through the table manager.

constexpr int kFrames = 70;

void WriteEquivalenceGame(GameSaveTest& t) {
  TScriptWriter start("start.qsb");
  for (const char* name : {"i", "acc", "hits", "r", "done"})
    start.VarNew(name, PT_INT, "0", vsGlobal);
  start.Calc("i = i + 1");               // 5
  start.Call("sub.qsb", 0, "r", {"i"});  // 6
  start.Wait("48");                      // 7
  start.Raw(46, {});                     // 8 DoEvent
  start.Jump("start.qsb", 5, "i < 5");   // 9
  start.Calc("done = 1").Exit();         // 10, 11
  t.Write(start);
  TScriptWriter sub("sub.qsb");
  sub.ReturnKind() = PT_INT;
  sub.VarNew("t", PT_INT, "i * 2", vsAuto);
  sub.Calc("acc = acc * 3 + t");
  sub.Wait("40");
  sub.Calc("@Result = t + r").Exit();
  t.Write(sub);
  TScriptWriter h("h.qsb");
  h.Calc("hits = hits * 10 + i").Wait("20").Calc("hits = hits + 1").Exit();
  t.Write(h);
}

void MakeTables() {
  DBMan.CreateTable("G", 0);
  ASSERT_TRUE(DBMan.ActiveTable()->LoadTsv({"a\tn int", "x\t1", "y\t2"}));
  DBMan.CreateTable("S", 1);
  ASSERT_TRUE(DBMan.ActiveTable()->LoadTsv({"s", "kept"}));
  DBMan.SetActive("G");
}

void PostAt(TFakeScene& scene, int frame) {
  if (frame == 5 || frame == 20 || frame == 21) scene.Post("btn", "h.qsb");
}

std::string Variables() {
  std::string out;
  for (int i = 0; i < ParamMan->Count(); ++i) {
    const TParamCollectionItem& item = ParamMan->Items(i);
    if (!item.IsSystem()) out += item.Name() + "=" + item.Value->GetStr() + ";";
  }
  return out;
}

Bytes Section(const std::function<void(TMemoryStream&)>& write) {
  TMemoryStream s;
  write(s);
  return StreamBytes(s);
}

struct TOutcome {
  std::string Variables;
  Bytes GameTables, StatusTables, Interpreter;
};

TOutcome Outcome(TProject& p) {
  return {Variables(), Section([](TMemoryStream& s) { DBMan.SaveToStream(s, 0); }),
          Section([](TMemoryStream& s) { DBMan.SaveToStream(s, 1); }),
          Section([&](TMemoryStream& s) { p.CallMan->SaveToStream(s); })};
}

TEST_F(GameSaveTest, ALoadedGameGoesOnAsIfItHadNeverStopped) {
  WriteEquivalenceGame(*this);
  MakeTables();
  m_scene.Add("btn");
  TOutcome expected;
  std::vector<std::string> expectedTrace;
  {
    TProject& p = StartGame();
    FrameDriver driver(p);
    for (int f = 0; f < kFrames; ++f) {
      PostAt(m_scene, f);
      driver.Step();
    }
    EXPECT_EQ(Int("done"), 1);
    EXPECT_EQ(Int("i"), 5);
    EXPECT_NE(Int("hits"), 0);
    expected = Outcome(p);
    expectedTrace = m_trace;
  }
  int duringWait = 0, insideCall = 0;
  for (int k = 1; k < kFrames; ++k) {
    SCOPED_TRACE(testing::Message() << "saved after frame " << k);
    std::remove(SavePath().c_str());
    m_trace.clear();
    TProject* p = &Restart();
    MakeTables();
    m_scene.Add("btn");
    {
      FrameDriver driver(*p);
      for (int f = 0; f < k; ++f) {
        PostAt(m_scene, f);
        if (f == k - 1) {
          p->SaveSlot = 4;
          p->SaveCaption = "k";
        }
        driver.Step();
      }
    }
    ASSERT_EQ(StopFlag, 0);
    const TCommand* at = p->CallMan->CurrentPage()->Commands.GetCommand(p->CallMan->Pc);
    duringWait += dynamic_cast<const TComWait*>(at) != nullptr ? 1 : 0;
    insideCall += p->CallMan->CurrentPage()->Name == "sub.qsb" ? 1 : 0;
    std::vector<std::string> trace = m_trace;

    // Nothing of the first engine survives but the game folder.
    m_trace.clear();
    p = &Restart();
    EXPECT_EQ(DBMan.IndexOf("G"), -1);  // the game tables come from the save alone
    EXPECT_TRUE(m_scene.Objects.empty());
    p->LoadSlot = 4;
    EXPECT_TRUE(p->ProcessRequests());
    EXPECT_EQ(p->LoadSlot, -1);
    ASSERT_EQ(StopFlag, 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_scene.Restores, 1);
    {
      FrameDriver driver(*p);
      for (int f = k; f < kFrames; ++f) {
        PostAt(m_scene, f);
        driver.Step();
      }
    }
    // A fresh interpreter traces the command it resumes at once more.
    std::size_t from = 0;
    if (!trace.empty() && !m_trace.empty() && m_trace[0] == trace.back()) from = 1;
    trace.insert(trace.end(), m_trace.begin() + static_cast<std::ptrdiff_t>(from), m_trace.end());
    const TOutcome got = Outcome(*p);
    EXPECT_EQ(got.Variables, expected.Variables);
    EXPECT_EQ(got.GameTables, expected.GameTables);
    EXPECT_EQ(got.StatusTables, expected.StatusTables);
    EXPECT_EQ(got.Interpreter, expected.Interpreter);
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_EQ(StopFlag, 0);
  }
  // The saves covered both hard places.
  EXPECT_GT(duringWait, 10);
  EXPECT_GT(insideCall, 5);
}

// ---------------------------------------------------------------------------------------------

// A game that stands on an endless wait of the start page after setting a variable, with a
// resume page that logs its three steps.
void WriteWaitingGame(GameSaveTest& t) {
  TScriptWriter start("start.qsb");
  start.VarNew("log", PT_INT, "0", vsGlobal);
  start.Raw(7, {ExprField("go == 0"), ExprField("0"), ExprField("FALSE")});
  start.Calc("log = log * 10 + 9").Exit();
  t.Write(start);
  TScriptWriter resume("resume.qsb");
  resume.Calc("log = log * 10 + 1").Calc("log = log * 10 + 2").Calc("log = log * 10 + 3").Exit();
  t.Write(resume);
}

TEST_F(GameSaveTest, EntryLayoutAndSlots) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  FrameDriver(p).Run(2);
  m_histories->Formats["log"].Entries = {"one"};
  p.SaveGame(0, "resume.qsb", 7, "first");
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"GAMESAVEDATA0", "STATUSSAVEDATA"}));
  const Bytes entry = Entry("GAMESAVEDATA0");
  const TEntryHead head = ParseEntryHead(entry);
  EXPECT_EQ(head.Version, 144);
  EXPECT_EQ(head.Caption, "first");
  EXPECT_EQ(head.ResumePage, "resume.qsb");
  EXPECT_EQ(head.ResumeIndex, 7);
  // Then the records, in the order of the table.
  Bytes records = Section([](TMemoryStream& s) { Bases->SaveToStream(s); });
  for (const Bytes& part : {Section([](TMemoryStream& s) { TextHistoryFormats->SaveToStream(s); }),
                            Section([&](TMemoryStream& s) { p.CallMan->SaveToStream(s); }),
                            Section([](TMemoryStream& s) { ParamMan->SaveVariables(s); }),
                            Section([](TMemoryStream& s) { DBMan.SaveToStream(s, 0); })})
    records.insert(records.end(), part.begin(), part.end());
  EXPECT_EQ(Bytes(entry.begin() + static_cast<std::ptrdiff_t>(head.Size), entry.end()), records);
  EXPECT_EQ(p.GetSlotCaption(0), "first");

  // Again to the same slot: one entry, the new caption.
  p.SaveGame(0, "", 0, "second");
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"GAMESAVEDATA0", "STATUSSAVEDATA"}));
  EXPECT_EQ(ParseEntryHead(Entry("GAMESAVEDATA0")).Caption, "second");
  using Captions = std::vector<std::pair<std::string, std::int32_t>>;
  EXPECT_EQ(p.SlotCaptions, (Captions{{"second", 0}}));
  p.SaveGame(12, "", 0, "twelve");
  p.LoadSlotCaptions();
  EXPECT_EQ(p.SlotCaptions, (Captions{{"second", 0}, {"twelve", 12}}));

  // An empty caption writes nothing.
  const Bytes before = ReadFileBytes(SavePath());
  p.SaveGame(3, "", 0, "");
  TZuBigMemoryStream target;
  EXPECT_FALSE(p.WriteGameSave(target, 3, "", 0, ""));
  EXPECT_EQ(target.GetSize(), 0);
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  EXPECT_EQ(p.GetSlotCaption(3), "");
}

TEST_F(GameSaveTest, AnEmptyCaptionOnAFreshGameMakesNoFile) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  p.SaveGame(1, "", 0, "");
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
}

TEST_F(GameSaveTest, TheCommandsRecordTheirRequests) {
  TScriptWriter start("start.qsb");
  start.VarNew("n", PT_INT, "0", vsGlobal);
  start.Raw(38, {ExprField("2"), TextField("resume.qsb"), IntField(1), ExprField("\"cap!\"")});
  start.Calc("n = 1");
  start.Raw(38, {ExprField("x = 1"), TextField(""), IntField(0), ExprField("\"none\"")});
  start.Calc("n = 2");
  start.Raw(39, {ExprField("2")});
  start.Calc("n = 3");
  Write(start);
  TScriptWriter resume("resume.qsb");
  resume.Calc("n = n + 10").Calc("n = n + 100").Exit();
  Write(resume);
  TProject& p = StartGame();
  FrameDriver driver(p);
  driver.Step();  // GameSave ends the frame; the save follows the tick
  EXPECT_EQ(Int("n"), 0);
  EXPECT_EQ(p.SaveSlot, -1);
  const TEntryHead head = ParseEntryHead(Entry("GAMESAVEDATA2"));
  EXPECT_EQ(head.Caption, "cap!");
  EXPECT_EQ(head.ResumePage, "resume.qsb");
  EXPECT_EQ(head.ResumeIndex, 1);
  driver.Step();  // a slot expression without a result is slot 0
  EXPECT_EQ(Int("n"), 1);
  EXPECT_EQ(ParseEntryHead(Entry("GAMESAVEDATA0")).Caption, "none");
  driver.Step();  // GameLoad: slot 2 is restored after the tick
  EXPECT_EQ(p.LoadSlot, -1);
  EXPECT_EQ(Int("n"), 0);
  EXPECT_EQ(p.CallMan->CurrentPage()->Name, "resume.qsb");
  EXPECT_EQ(p.CallMan->Pc, 1);
  driver.Step();  // the resume page from its index 1, then back where the save was made
  EXPECT_EQ(Int("n"), 100);
  EXPECT_EQ(p.CallMan->CurrentPage()->Name, "start.qsb");
  EXPECT_EQ(p.CallMan->Pc, 2);
  driver.Step();
  EXPECT_EQ(Int("n"), 1);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GameSaveTest, AResumePageRunsAsIfCalledThenReturns) {
  struct Case {
    std::int32_t index;
    std::int32_t log;  // once the wait has been let go
  };
  for (const Case c : {Case{0, 1239}, Case{2, 39}, Case{-4, 1239}}) {
    SCOPED_TRACE(c.index);
    WriteWaitingGame(*this);
    m_trace.clear();
    TProject* p = &Restart();
    ParamMan->AddNamedVariable(PT_INT, "go");
    FrameDriver(*p).Run(2);
    ASSERT_EQ(Int("log"), 0);
    p->SaveGame(1, "resume.qsb", c.index, "r");
    p = &Restart();
    ParamMan->AddNamedVariable(PT_INT, "go");
    p->LoadGame(1);
    ASSERT_EQ(StopFlag, 0);
    EXPECT_EQ(p->CallMan->CurrentPage()->Name, "resume.qsb");
    EXPECT_EQ(p->CallMan->Stack.Count(), 1);
    EXPECT_EQ(p->CallMan->Entered, 0);  // the page's first command is entered when it runs
    EXPECT_EQ(p->CallMan->Stack.Frame(0).Entered, 1);  // the wait it returns to stays entered
    FrameDriver driver(*p);
    driver.Run(3);
    // Back on the saved wait, which still holds.
    EXPECT_EQ(Int("log"), c.log / 10);
    EXPECT_EQ(p->CallMan->CurrentPage()->Name, "start.qsb");
    ParamMan->FindVariableItem("go")->Value->SetInt(1);
    driver.Step();
    EXPECT_EQ(Int("log"), c.log);
    Project = nullptr;
    m_project.reset();
    std::remove(SavePath().c_str());
  }
}

TEST_F(GameSaveTest, AnEmptyResumePageGoesOnWhereTheInterpreterStood) {
  WriteWaitingGame(*this);
  TProject* p = &StartGame();
  ParamMan->AddNamedVariable(PT_INT, "go");
  FrameDriver(*p).Run(2);
  p->SaveGame(1, "", 0, "r");
  p = &Restart();
  ParamMan->AddNamedVariable(PT_INT, "go");
  p->LoadGame(1);
  EXPECT_EQ(p->CallMan->CurrentPage()->Name, "start.qsb");
  EXPECT_EQ(p->CallMan->Stack.Count(), 0);
  ParamMan->FindVariableItem("go")->Value->SetInt(1);
  FrameDriver(*p).Step();
  EXPECT_EQ(Int("log"), 9);
}

TEST_F(GameSaveTest, ALoadRequestRunsBeforeASaveRequest) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  FrameDriver(p).Run(2);
  ParamMan->FindVariableItem("log")->Value->SetInt(7);
  p.SaveGame(1, "", 0, "one");
  ParamMan->FindVariableItem("log")->Value->SetInt(8);
  p.LoadSlot = 1;
  p.SaveSlot = 2;
  p.SaveCaption = "two";
  EXPECT_TRUE(p.ProcessRequests());
  EXPECT_EQ(p.LoadSlot, -1);
  EXPECT_EQ(p.SaveSlot, -1);
  EXPECT_FALSE(p.ProcessRequests());  // nothing pending
  ParamMan->FindVariableItem("log")->Value->SetInt(0);
  p.LoadGame(2);
  EXPECT_EQ(Int("log"), 7);  // slot 2 holds the game as slot 1 restored it
  EXPECT_EQ(p.GetSlotCaption(2), "two");
}

// A page of no return kind gives its call a value of no kind, which must not make the save
// unreadable.
TEST_F(GameSaveTest, ASaveInsideACallOfAPageThatReturnsNothingLoads) {
  TScriptWriter start("start.qsb");
  start.VarNew("r", PT_INT, "5", vsGlobal).VarNew("after", PT_INT, "0", vsGlobal);
  start.Call("none.qsb", 0, "r", {});
  start.Calc("after = r + 1").Exit();
  Write(start);
  TScriptWriter none("none.qsb");
  none.ReturnKind() = PT_NONE;
  none.Wait("32").Exit();
  Write(none);
  TProject* p = &StartGame();
  FrameDriver(*p).Run(2);
  ASSERT_EQ(p->CallMan->CurrentPage()->Name, "none.qsb");
  p->SaveGame(1, "", 0, "in the call");
  p = &Restart();
  p->LoadGame(1);
  ASSERT_EQ(StopFlag, 0) << (m_log.empty() ? "" : m_log.back());
  FrameDriver(*p).Run(3);
  EXPECT_EQ(Int("after"), 6);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GameSaveTest, MissingSavesLoadNothingAndShowNothing) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  FrameDriver(p).Run(2);
  ParamMan->FindVariableItem("log")->Value->SetInt(5);
  p.LoadGame(1);  // no "save.dat" at all
  p.SaveGame(2, "", 0, "two");
  p.LoadGame(1);  // no entry of that slot
  EXPECT_EQ(Int("log"), 5);
  EXPECT_EQ(StopFlag, 0);
  EXPECT_EQ(FatalFlag, 0);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(m_scene.Restores, 0);
}

// Every entry that cannot be restored ends in the box and both stop flags.
TEST_F(GameSaveTest, UnusableSavesStopTheGameWithTheBox) {
  WriteWaitingGame(*this);
  TProject* p = &StartGame();
  FrameDriver(*p).Run(2);
  p->SaveGame(1, "", 0, "good");
  const Bytes good = Entry("GAMESAVEDATA1");
  const auto withVersion = [&](std::int32_t v) {
    Bytes b = good;
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  Bytes cut = good;
  cut.resize(good.size() - 3);
  struct Case {
    const char* name;
    Bytes entry;
    bool links = true;  // the scene and the histories are there
  };
  const Case cases[] = {
      {"version 106", withVersion(106)},
      {"version 145", withVersion(145)},
      {"version -1", withVersion(-1)},
      {"cut short", cut},
      {"empty", {}},
      {"no scene or histories", good, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(SavePath(), BuildArchive(102, {{"GAMESAVEDATA1", c.entry, 1}}));
    p = &Restart();
    m_boxes.clear();
    if (!c.links) {
      Bases = nullptr;
      m_histories.reset();
    }
    p->LoadSlot = 1;
    p->ProcessRequests();
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], (TShownBox{"このセーブデータは使用できません\r\n終了してください", "警告",
                                     TMessageIcon::Warning, TMessageButtons::Ok}));
    Bases = &m_scene;
  }
  // A "save.dat" whose index is damaged is an unusable save too.
  WriteFileBytes(SavePath(), Bytes(40, 0xEE));
  m_boxes.clear();
  p->LoadGame(1);
  EXPECT_EQ(FatalFlag, 1);
  EXPECT_EQ(m_boxes.size(), 1u);
}

// Below 135 the histories were one record, of the default format, read after a reset.
TEST_F(GameSaveTest, OlderSavesReadTheDefaultHistoryAlone) {
  WriteWaitingGame(*this);
  TProject* p = &StartGame();
  FrameDriver(*p).Run(2);
  // An entry of version 112 written by hand from our records: no format list, an interpreter
  // section without the event level (of an interpreter with no page, so nothing follows it), no
  // tables. The variables' newer fields at the end are not read.
  TMemoryStream e;
  WriteStreamInt(e, 112);
  WriteStreamString(e, "old");
  WriteStreamString(e, "");
  WriteStreamInt(e, 0);
  Bases->SaveToStream(e);
  TMemoryHistory old;
  old.MaxCount = 7;
  old.Entries = {"a", "b"};
  old.SaveToStream(e);
  Bytes interpreter = Section([](TMemoryStream& s) { TCallMan().SaveToStream(s); });
  interpreter.resize(interpreter.size() - 4);
  e.Write(interpreter.data(), static_cast<std::int64_t>(interpreter.size()));
  ParamMan->SaveVariables(e);
  WriteFileBytes(SavePath(), BuildArchive(102, {{"GAMESAVEDATA1", StreamBytes(e), 1}}));
  p = &Restart();
  m_histories->Formats["other"].Entries = {"gone"};
  DBMan.CreateTable("G", 0);
  p->LoadGame(1);
  ASSERT_EQ(StopFlag, 0) << (m_log.empty() ? "" : m_log.back());
  EXPECT_EQ(m_histories->Resets, 1);
  ASSERT_EQ(m_histories->Formats.size(), 1u);
  EXPECT_EQ(m_histories->Formats[""].Entries, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(m_histories->Find("")->GetMaxCount(), 7);
  // No tables were saved before 123: the game's own stay.
  EXPECT_NE(DBMan.IndexOf("G"), -1);
}

// ---------------------------------------------------------------------------------------------
// Saves that cannot be made leave "save.dat" and the slot list as they were.

TEST_F(GameSaveTest, ASaveWithoutSceneHistoriesOrInterpreterRaisesAndWritesNothing) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  FrameDriver(p).Run(2);
  p.SaveGame(1, "", 0, "kept");
  const Bytes before = ReadFileBytes(SavePath());
  struct Case {
    const char* missing;
    std::function<void()> remove;
  };
  const Case cases[] = {
      {"scene", [] { Bases = nullptr; }},
      {"histories", [this] { m_histories.reset(); }},
      {"interpreter", [&p] { p.CallMan.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    c.remove();
    const std::string error = ErrorOf([&] { p.SaveGame(1, "", 0, "new"); });
    EXPECT_NE(error.find(c.missing), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(SavePath()), before);
    EXPECT_EQ(p.GetSlotCaption(1), "kept");
    Bases = &m_scene;
    if (!m_histories) m_histories = std::make_unique<TMemoryHistoryFormats>();
  }
}

TEST_F(GameSaveTest, AFailedWriteRaisesAndLeavesTheFileAsItWas) {
  WriteWaitingGame(*this);
  WriteSettings({});
  TProjectStart start;
  start.Params = {m_game};
  start.ProgramFile = (m_dir.Path() / "bin" / "orviplay").string();
  bool fail = false;
  start.SaveWrite = [&fail](const std::string& path, const void* data, std::size_t size,
                            std::string* error) {
    if (!fail) return platform::AtomicWriteFile(path, data, size, error);
    *error = "No space left on device";
    return false;
  };
  m_project = std::make_unique<TProject>(start);
  TProject& p = *m_project;
  p.Create();
  FrameDriver driver(p);
  driver.Run(2);
  p.SaveGame(1, "", 0, "kept");
  const Bytes before = ReadFileBytes(SavePath());
  const auto captions = p.SlotCaptions;
  fail = true;
  // Through the request, as the frame step makes it: the error reaches the step, naming the
  // file and the system's reason, and the request is gone.
  p.SaveSlot = 1;
  p.SaveCaption = "lost";
  const std::string error = ErrorOf([&] { driver.Step(); });
  EXPECT_NE(error.find(SavePath()), std::string::npos) << error;
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(p.SaveSlot, -1);
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  EXPECT_EQ(p.SlotCaptions, captions);
  EXPECT_FALSE(ErrorOf([&] { p.SaveGame(5, "", 0, "new slot"); }).empty());
  EXPECT_EQ(p.GetSlotCaption(5), "");
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  fail = false;
}

// The real write, stopped by a file-size limit in a child process (a limit that holds for root
// too): the save raises, the slot list keeps its old caption, and "save.dat" is as it was.
TEST_F(GameSaveTest, AWriteStoppedByTheFileSizeLimitLeavesTheFileAsItWas) {
  WriteWaitingGame(*this);
  TProject& p = StartGame();
  FrameDriver(p).Run(2);
  p.SaveGame(1, "", 0, "kept");
  const Bytes before = ReadFileBytes(SavePath());
  // A second save needs more than the limit allows: text that does not compress.
  std::string noise(8192, ' ');
  std::uint32_t seed = 12345;
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('A' + (seed >> 16) % 26);
  }
  ParamMan->AddNamedVariable(PT_STR, "big").Value->SetStr(noise);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
    const rlimit limit{static_cast<rlim_t>(before.size() + 512),
                       static_cast<rlim_t>(before.size() + 512)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    int code = 1;  // no error raised
    try {
      p.SaveGame(1, "", 0, "lost");
    } catch (const EOrviError& e) {
      code = std::string(e.what()).find(SavePath()) != std::string::npos ? 0 : 4;
    }
    if (code == 0 && p.GetSlotCaption(1) != "kept") code = 2;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(SavePath()), before);
  // Nothing else was left in the folder by the failed write.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(m_game))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"orvi.qpb", "resume.qsb", "save.dat", "start.qsb"}));
}

TEST_F(GameSaveTest, ADamagedSaveFileIsLeftAsItIs) {
  WriteWaitingGame(*this);
  const Bytes damaged(64, 0xEE);
  WriteFileBytes(SavePath(), damaged);
  WriteSettings({});
  TProject& p = MakeProject();
  try {
    p.Create();  // the status read of a damaged file raises to the host
  } catch (const EOrviError&) {
  }
  p.CallMan = std::make_unique<TCallMan>();
  EXPECT_FALSE(ErrorOf([&] { p.SaveGame(1, "", 0, "x"); }).empty());
  EXPECT_EQ(ReadFileBytes(SavePath()), damaged);
  EXPECT_EQ(p.GetSlotCaption(1), "");
}

TEST_F(GameSaveTest, WithStatusSavingClearTheStatusOnDiskStays) {
  WriteWaitingGame(*this);
  TProject* p = &StartGame();
  p->SaveGame(1, "", 0, "a");  // with the status, which is then on disk
  const Bytes status = Entry("STATUSSAVEDATA");
  TSettingsWriter settings;
  settings.StatusSaving = 0;
  p = &Restart(settings);
  FrameDriver(*p).Run(2);
  TParamCollectionItem& keep = ParamMan->AddNamedVariable(PT_INT, "keep");
  keep.Persistent = 1;
  keep.Value->SetInt(77);  // a persistent change the status rewrite would carry
  p->SaveGame(2, "", 0, "b");
  EXPECT_EQ(EntryNames(),
            (std::vector<std::string>{"GAMESAVEDATA1", "STATUSSAVEDATA", "GAMESAVEDATA2"}));
  EXPECT_EQ(Entry("STATUSSAVEDATA"), status);
}

}  // namespace
}  // namespace orvi::test
