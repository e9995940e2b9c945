// The text, history and menu-close commands over a real scene root installed as Bases, whose
// factory makes a recording message window (type id 13) and a box whose font and size values
// are fixed, with the in-memory history stand-in: what each command sets and in which order,
// the waiting of TextIns and its runtime state.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/scenekinds.h"
#include "scene/readmarks_link.h"
#include "script/pages/command_classes.h"
#include "script/params/vartable.h"
#include "support/history_stand_in.h"
#include "support/scene_link_doubles.h"
#include "support/script_world.h"

namespace {

using namespace orvi;
using orvi::test::ExprField;
using orvi::test::TMemoryHistoryFormats;
using orvi::test::TPageField;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;
using orvi::test::TTestMessageWindow;
using Log = std::vector<std::string>;

// A box (type id 2) with fixed font values, recording its play mode.
class TFontBox : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return QT_BOX; }
  // The six values FormatHist copies all differ (18, 2, 3 and 5 here, 300 and 40 set in its test),
  // so a value stored under the wrong setting shows in the log.
  std::int32_t GetFontHeight() const override { return 18; }
  std::int32_t GetFontBorder() const override { return 2; }
  std::int32_t GetFontShadow() const override { return 3; }
  std::int32_t GetLineSpace() const override { return 5; }
  // Only records the mode and does not call the base, so the test sees the request itself and no
  // animation takes part.
  void SetPlayMode(std::int32_t mode) override { PlayModes.push_back(mode); }
  std::vector<std::int32_t> PlayModes;
};

// Counts Clear and ignores the rest. It is installed through the raw pointer TextRead, so that
// pointer has to be reset before the object goes out of scope.
class TCountingReadMarks : public TReadMarksLink {
 public:
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&, std::int32_t) override {}
  void Clear() override { ++Clears; }
  bool IsRead(const std::string&, std::int32_t, std::int32_t) const override { return false; }
  void SetPending(const std::string&, const std::string&, std::int32_t, std::int32_t) override {}
  void CommitPending(const std::string&) override {}
  int Clears = 0;
};

// A field of kind 'D' carries raw bytes, where ExprField takes the text of an expression.
TPageField DataField(std::vector<std::uint8_t> bytes) {
  return TPageField{'D', std::move(bytes), {}, 0, {}};
}

// The tests need this only to be non-empty: with empty data TextIns leaves the window alone and
// advances.
const std::vector<std::uint8_t> kMessage = {0x82, 0xA0, 0x0D, 0x0A};

// Every test starts with a fresh world, scene and variables. The table-driven tests also call
// TearDown and SetUp before each case, so both must stay repeatable: whatever SetUp fills,
// TearDown has to bring back to its starting state. The framework's own TearDown then cleans up
// after the last case.
class TextCommands : public testing::Test {
 public:
  void SetUp() override {
    World = std::make_unique<TScriptWorld>(false);
    // The library's kinds first, so that the recording window and the box take their places.
    RegisterSceneKinds();
    // RegisterKind hands back the maker it replaces, which is kept here with its type id so that
    // TearDown can put it back.
    m_saved.emplace_back(QT_MES, RegisterKind(QT_MES, [](TOrviBaseList& s) {
                           return NewObject<TTestMessageWindow>(s);
                         }));
    m_saved.emplace_back(
        QT_BOX, RegisterKind(QT_BOX, [](TOrviBaseList& s) { return NewObject<TFontBox>(s); }));
    Scene = std::make_unique<TOrviBaseList>();
    Scene->SetWidth(640);
    Scene->SetHeight(480);
    // Bases does not own the scene; the unique_ptr does, so TearDown has to clear this pointer as
    // well.
    Bases = Scene.get();
    // The pages assign these two. A "done" that is still 0 means that the command under test has
    // not let its page go on.
    for (const char* name : {"done", "n"}) ParamMan->AddNamedVariable(PT_INT, name);
  }
  void TearDown() override {
    // The calls go first, while the scene their commands work on still exists. Bases is cleared
    // before the scene is destroyed, so it never points at a dead root.
    World->Calls.reset();
    Bases = nullptr;
    Scene.reset();
    World.reset();
    for (auto& [type, maker] : m_saved) RegisterKind(type, maker);
    m_saved.clear();
    // The next case's first page is then named "t.qsb" again, the name the expected logs contain.
    m_runs = 0;
  }

  // Goes through the scene's factory, so T must be the class that the maker registered for this
  // type builds; for another class the cast gives null.
  template <class T>
  T* Make(std::int32_t type, const std::string& name) {
    auto* object = dynamic_cast<T*>(Scene->CreateByType(type));
    EXPECT_NE(object, nullptr) << type;
    // Commands find their object by this name, so it must be set before the page runs.
    object->SetName(name);
    object->SetParent(Scene->GetActiveLayer());
    return object;
  }
  TTestMessageWindow* Window(const std::string& name = "mes", std::int32_t pages = 2) {
    auto* w = Make<TTestMessageWindow>(QT_MES, name);
    // The page count the window is to have once TextIns has rebuilt it; 0 stands for a text that
    // gives nothing to show or to wait for.
    w->PagesAfterRebuild = pages;
    return w;
  }

  // A page "t.qsb": n = 1, the command, then done = 1 (in the frame the command ends, since
  // it continues).
  // A page run again later in the same test is a page of another name ("t1.qsb", ...).
  void RunPage(std::uint8_t opcode, std::vector<TPageField> fields) {
    const std::string name = m_runs == 0 ? "t.qsb" : "t" + std::to_string(m_runs) + ".qsb";
    ++m_runs;
    TScriptWriter page(name);
    // The command under test sits at index 1, between the two calculations. TextIns() and the
    // state test, which sets Pc to 1, depend on that position.
    page.Calc("n = 1").Raw(opcode, std::move(fields)).Calc("done = 1");
    World->Write(page);
    World->Calls->StartPage(name);
  }
  // The fields must keep this order: data, window, record, wait, holds. All but the data are
  // expressions, so a window name needs quotes of its own inside the string ("\"mes\""), and an
  // empty string is an expression without a result.
  void RunTextIns(std::vector<std::uint8_t> data, const std::string& window,
                  const std::string& record, const std::string& wait,
                  const std::string& holds = "FALSE") {
    RunPage(20, {DataField(std::move(data)), ExprField(window), ExprField(record), ExprField(wait),
                 ExprField(holds)});
  }
  // Valid only after RunTextIns, while that page is the current one. The cast is to a reference,
  // so a command of another class throws instead of giving null.
  TComTextIns& TextIns() {
    return dynamic_cast<TComTextIns&>(*World->Calls->CurrentPage()->Commands.GetCommand(1));
  }
  std::int32_t Done() const { return World->Int("done"); }

  std::unique_ptr<TScriptWorld> World;
  std::unique_ptr<TOrviBaseList> Scene;

 private:
  std::vector<std::pair<std::int32_t, TKindMaker>> m_saved;
  int m_runs = 0;
};

TEST_F(TextCommands, EveryOneHasItsBehaviour) {
  TPage page;
  // In this file's tests 20 is TextIns, 22 ClrHist, 26 MenuClose, 28 TextClr, 29 CallHist, 47
  // ClrRead and 58 FormatHist.
  for (const std::uint8_t opcode : {20, 22, 26, 28, 29, 47, 58}) {
    SCOPED_TRACE(static_cast<int>(opcode));
    EXPECT_TRUE(CreateCommand(page.Commands, opcode)->HasBehaviour());
  }
}

TEST_F(TextCommands, TextInsWithoutDataOrWindowOnlyAdvances) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::string window;
  };
  const Case cases[] = {
      {"empty message data", {}, "\"mes\""},
      {"a box", kMessage, "\"box\""},
      {"no such name", kMessage, "\"nobody\""},
      // The scene's lookup gives the active layer for the empty name: still no message window.
      {"the empty name", kMessage, "\"\""},
      {"no result", kMessage, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // The window exists in every case, also where it is not the one named, so its empty log shows
    // that the command did not fall back on it.
    TTestMessageWindow* w = Window();
    Make<TFontBox>(QT_BOX, "box");
    RunTextIns(c.data, c.window, "TRUE", "TRUE");
    World->Frames(1);
    EXPECT_EQ(Done(), 1);  // never waits
    EXPECT_EQ(w->Log, Log{});
    // The wait field is TRUE, yet the flag stays false: a command that gives up early does not
    // take over its wait setting. With data and a window it does, even when there are no pages.
    EXPECT_FALSE(TextIns().AllowsEvents());
  }
}

TEST_F(TextCommands, TextInsFillsTheWindowInOrder) {
  struct Case {
    std::string record;
    std::int32_t pages;
    Log log;
  };
  // The row is the same in all cases; recording only adds the second mode, the key and the command
  // number ahead of "clear rows".
  const std::string row = "row t.qsb 1 0 -1 0 []";
  const Case cases[] = {
      {"FALSE",
       2,
       {"mode 0", "first row 0", "clear rows", row, "packed 0", "rebuild 0", "index 0"}},
      {"", 2, {"mode 0", "first row 0", "clear rows", row, "packed 0", "rebuild 0", "index 0"}},
      {"TRUE",
       2,
       {"mode 0", "first row 0", "mode 1", "key t.qsb", "command 1", "clear rows", row, "packed 0",
        "rebuild 0", "index 0"}},
      // No pages after the rebuild: no page is shown.
      {"TRUE",
       0,
       {"mode 0", "first row 0", "mode 1", "key t.qsb", "command 1", "clear rows", row, "packed 0",
        "rebuild 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record + " " + std::to_string(c.pages));
    TearDown();
    SetUp();
    TTestMessageWindow* w = Window("mes", c.pages);
    RunTextIns(kMessage, "\"mes\"", c.record, "FALSE");
    World->Frames(1);
    // The whole log is compared, so an extra, missing or reordered call fails too.
    EXPECT_EQ(w->Log, c.log);
    EXPECT_EQ(Done(), 1);
  }
}

TEST_F(TextCommands, TextInsWaitsWhileTheWindowHasPages) {
  struct Case {
    std::string wait;
    std::int32_t pages;
    bool waits;
  };
  const Case cases[] = {
      {"TRUE", 2, true},
      {"TRUE", 0, false},  // no pages: nothing to wait for
      {"FALSE", 2, false},
      {"", 2, false},  // no result is no wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait + " " + std::to_string(c.pages));
    TearDown();
    SetUp();
    TTestMessageWindow* w = Window("mes", c.pages);
    RunTextIns(kMessage, "\"mes\"", "FALSE", c.wait);
    // Several frames, so that a wait must last and not merely delay the page by one frame.
    World->Frames(3);
    EXPECT_EQ(Done(), c.waits ? 0 : 1);
    // This follows the wait field and not whether the command is really waiting: with "TRUE" and 0
    // pages it is true although the page has already ended.
    EXPECT_EQ(TextIns().AllowsEvents(), c.wait == "TRUE");
    // The count is set behind the command's back; it has to look at the window again in each frame
    // to advance in the next one.
    w->Count = 0;  // the reader has gone through the pages
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
  }
}

TEST_F(TextCommands, EventsRunWhileTextInsWaitsUnlessItHoldsThem) {
  for (const bool holds : {false, true}) {
    SCOPED_TRACE(holds);
    TearDown();
    SetUp();
    TScriptWriter h("h.qsb");
    // Adding 10 makes the runs countable: n is 1 from the page, 11 after one run of the event, and
    // would be 21 after two.
    h.Calc("n = n + 10").Exit();
    World->Write(h);
    TTestMessageWindow* w = Window();
    RunTextIns(kMessage, "\"mes\"", "FALSE", "TRUE", holds ? "TRUE" : "FALSE");
    // The command must already be waiting when the event is posted, otherwise the test would not
    // show what the wait does to it.
    World->Frames(2);
    EXPECT_EQ(TextIns().BlocksEvents(), holds);
    Scene->GetEvents().Post(w, "h.qsb", nullptr, 0);
    World->Frames(3);
    EXPECT_EQ(World->Int("n"), holds ? 1 : 11);
    EXPECT_EQ(Scene->GetEvents().Count(), holds ? 1 : 0);  // a held event stays queued
    // Running the event's page does not end the wait; only the window's page count does.
    EXPECT_EQ(Done(), 0);
    w->Count = 0;
    World->Frames(3);
    EXPECT_EQ(Done(), 1);
    EXPECT_EQ(World->Int("n"), 11);  // and runs once the wait is over
  }
}

TEST_F(TextCommands, AWindowFreedWhileTextInsWaitsLetsItAdvance) {
  TTestMessageWindow* w = Window();
  RunTextIns(kMessage, "\"mes\"", "FALSE", "TRUE");
  World->Frames(3);
  EXPECT_EQ(Done(), 0);
  // From here on w is dangling. The waiting command must likewise notice that its window is gone,
  // and treat that as the end of the wait.
  w->DetachAndFree();
  World->Frames(1);
  EXPECT_EQ(Done(), 1);
}

// Copies the whole stream from its start, wherever its position stands.
std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST_F(TextCommands, TextInsStateFindsItsWindowByName) {
  TTestMessageWindow* w = Window();
  RunTextIns(kMessage, "\"mes\"", "FALSE", "TRUE", "TRUE");
  World->Frames(1);
  std::unique_ptr<TMemoryStream> state;
  TextIns().SaveState(state);
  ASSERT_TRUE(state);
  // Sixteen bytes: the seven of the tag, the name's length 3 as four bytes with the lowest first,
  // the three of the name, then the wait flag and the holds flag.
  const std::vector<std::uint8_t> expected = {'o', 'r', 'v', 'i', '1', '0', '0', 3,
                                              0,   0,   0,   'm', 'e', 's', 1,   1};
  EXPECT_EQ(Bytes(*state), expected);

  struct Case {
    const char* what;
    std::string tag;
    bool holdsByte;
    bool window;  // a message window bears the name when the state is read
    bool holds;   // expected
    bool waits;
  };
  // The tag decides whether a holds byte is read: from "orvi100" on it is there, while an older
  // tag or none means that it is missing and holds is false. Untagged state begins directly with
  // the name's length, so looking for a tag must not use up those bytes.
  const Case cases[] = {
      {"round trip", "orvi100", true, true, true, true},
      {"later tag", "orvi101", true, true, true, true},
      {"untagged, no holds byte", "", false, true, false, true},
      {"older tag", "orvi099", false, true, false, true},
      {"the name now a box's", "orvi100", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous bearer of the name has to go first, so that the lookup by name can only find
    // the object made for this case.
    if (w != nullptr) w->DetachAndFree();
    w = nullptr;
    if (c.window) {
      w = Window();
      // This window has not been through a rebuild, so it gets its pages by hand; with none, the
      // restored wait would end at once.
      w->Count = 2;
    } else {
      // The name is found but is not a message window's, so both flags are restored and yet there
      // is nothing to wait for.
      Make<TFontBox>(QT_BOX, "mes");
    }
    TMemoryStream s;
    s.Write(c.tag.data(), static_cast<std::int64_t>(c.tag.size()));
    WriteStreamString(s, "mes");
    WriteStreamByte(s, 1);
    if (c.holdsByte) WriteStreamByte(s, 1);
    // A marker: reading it back after LoadState proves that exactly the state's own bytes were
    // taken, with and without the holds byte.
    WriteStreamByte(s, 0xEE);  // what follows the state
    s.SetPosition(0);
    TextIns().LoadState(s);
    EXPECT_EQ(ReadStreamByte(s), 0xEE);
    EXPECT_EQ(TextIns().BlocksEvents(), c.holds);
    EXPECT_TRUE(TextIns().AllowsEvents());
    World->Frames(1);
    EXPECT_EQ(Done(), c.waits ? 0 : 1);
    if (w != nullptr) w->Count = 0;
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
    if (!c.window) Scene->FindObject("mes")->DetachAndFree();
    // The page has ended by now, so "done" must be 0 again before the next case can tell waiting
    // from advancing.
    ParamMan->FindVariableItem("done")->Value->SetInt(0);
    World->Calls->Pc = 1;  // back on the entered command for the next case
    World->Calls->Entered = 1;
  }
}

TEST_F(TextCommands, CallHistCutsTheStretchToTheHistory) {
  struct Case {
    std::string first, count, packed, format;
    Log history;  // of the default format
    Log window;
  };
  // There are 12 entries, numbered from 0. From row 10 a count of 5 is cut to the 2 rows left;
  // from row 12 nothing is left. A negative first row becomes 0 without shortening the count, so
  // -5 with 3 shows rows 0 to 2. The packed flag reaches the window only when there are rows to
  // show.
  const Case cases[] = {
      {"10", "5", "TRUE", "", {"show 10 2"}, {"packed 1"}},
      {"12", "5", "TRUE", "", {}, {}},
      {"11", "1", "", "\"\"", {"show 11 1"}, {"packed 0"}},
      // The sum passes the int32 range: still nothing past the end.
      {"2147483647", "10", "TRUE", "", {}, {}},
      {"-5", "3", "FALSE", "", {"show 0 3"}, {"packed 0"}},
      {std::to_string(INT_MIN), "2", "TRUE", "", {"show 0 2"}, {"packed 1"}},
      {"4", "", "TRUE", "", {"show 4 1"}, {"packed 1"}},  // no count: one row
      {"4", "0", "TRUE", "", {}, {}},
      {"4", "-3", "TRUE", "", {}, {}},
      {"", "3", "TRUE", "", {}, {}},            // no first row: nothing
      {"0", "3", "TRUE", "\"other\"", {}, {}},  // no such format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.count + " " + c.format);
    TearDown();
    SetUp();
    TMemoryHistoryFormats formats;
    formats.Formats[""].Entries.assign(12, "entry");
    TTestMessageWindow* w = Window();
    RunPage(29, {ExprField("\"mes\""), ExprField(c.first), ExprField(c.count), ExprField(c.packed),
                 ExprField(c.format)});
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
    EXPECT_EQ(formats.Formats[""].Log, c.history);
    EXPECT_EQ(w->Log, c.window);
    if (!c.history.empty()) {
      EXPECT_EQ(formats.Formats[""].ShownIn, static_cast<TMessageWindowLink*>(w));
    }
  }
}

TEST_F(TextCommands, CallHistOnNoWindowOrNoManagerOnlyAdvances) {
  Make<TFontBox>(QT_BOX, "box");
  TTestMessageWindow* w = Window();
  {
    TMemoryHistoryFormats formats;
    formats.Formats[""].Entries.assign(12, "entry");
    RunPage(29, {ExprField("\"box\""), ExprField("1"), ExprField("1"), ExprField("TRUE"),
                 ExprField("")});
    World->Frames(1);
    EXPECT_EQ(formats.Formats[""].Log, Log{});
  }
  // The first run has set this to 1; without the reset the check after the second run would pass
  // even if the command hung.
  ParamMan->FindVariableItem("done")->Value->SetInt(0);
  RunPage(29,
          {ExprField("\"mes\""), ExprField("1"), ExprField("1"), ExprField("TRUE"), ExprField("")});
  World->Frames(1);
  EXPECT_EQ(Done(), 1);
  EXPECT_EQ(w->Log, Log{});
}

TEST_F(TextCommands, FormatHistCopiesTheObjectsSixValuesOrResets) {
  struct Case {
    std::string object, format;
    std::string formatName;
    Log log;
  };
  const Log copied = {"font height 18", "font border 2", "font shadow 3",
                      "width 300",      "height 40",     "line space 5"};
  // An object that is not found, or an empty or missing name, resets the format's settings instead
  // of leaving them as they were. The empty name must not copy from the active layer, which the
  // scene's lookup would give for it.
  const Case cases[] = {
      {"\"box\"", "\"log\"", "log", copied},
      {"\"box\"", "", "", copied},  // no result: the default format
      {"\"\"", "\"new\"", "new", {"reset settings"}},
      {"", "\"new\"", "new", {"reset settings"}},
      {"\"nobody\"", "\"log\"", "log", {"reset settings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + " " + c.format);
    TearDown();
    SetUp();
    TMemoryHistoryFormats formats;
    // Naming the key is enough to create this format, so "log" is there beforehand while "new" has
    // to be made by the command.
    formats.Formats["log"];
    auto* box = Make<TFontBox>(QT_BOX, "box");
    box->SetWidth(300);
    box->SetHeight(40);
    RunPage(58, {ExprField(c.object), ExprField(c.format)});
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
    // Must come before the next check, whose operator[] would itself create a missing format.
    ASSERT_EQ(formats.Formats.count(c.formatName), 1u);  // made when missing
    EXPECT_EQ(formats.Formats[c.formatName].Log, c.log);
  }
}

TEST_F(TextCommands, TextClrEmptiesAMessageWindowOnly) {
  struct Case {
    std::string name;
    Log log;
  };
  const Case cases[] = {
      {"\"mes\"", {"mode 0", "text "}},  // the source mode before the text
      {"\"box\"", {}},
      {"\"nobody\"", {}},
      {"\"\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TTestMessageWindow* w = Window();
    // Set directly and so not logged; the expected "text " entry is the command storing the empty
    // text.
    w->Text = "old";
    Make<TFontBox>(QT_BOX, "box");
    RunPage(28, {ExprField(c.name)});
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
    EXPECT_EQ(w->Log, c.log);
  }
}

TEST_F(TextCommands, MenuCloseClosesTheNamedObjectWithItsAnimation) {
  struct Case {
    std::string name;
    std::vector<std::int32_t> box;
  };
  // One entry in the list means that the play mode was set exactly once, and an unknown or empty
  // name leaves the box untouched.
  const Case cases[] = {
      {"\"box\"", {QP_STOPFADE}},
      {"\"nobody\"", {}},
      {"\"\"", {}},  // never the active layer the empty name would find
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto* box = Make<TFontBox>(QT_BOX, "box");
    RunPage(26, {ExprField(c.name)});
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
    EXPECT_EQ(box->PlayModes, c.box);
  }
}

TEST_F(TextCommands, ClrHistAndClrReadClearWhatIsInstalled) {
  TMemoryHistoryFormats formats;
  formats.Formats[""].Entries.assign(3, "entry");
  formats.Formats["log"].Entries.assign(2, "entry");
  RunPage(22, {});
  World->Frames(1);
  EXPECT_EQ(Done(), 1);
  // One clear covers both formats, and no reset means that ClrHist empties the entries but keeps
  // the formats' settings.
  EXPECT_EQ(formats.Clears, 1);
  EXPECT_EQ(formats.Resets, 0);

  TCountingReadMarks marks;
  TextRead = &marks;
  ParamMan->FindVariableItem("done")->Value->SetInt(0);
  RunPage(47, {});
  World->Frames(1);
  // Cleared before marks is destroyed; the next test also requires that nothing is left installed.
  TextRead = nullptr;
  EXPECT_EQ(Done(), 1);
  EXPECT_EQ(marks.Clears, 1);
}

TEST_F(TextCommands, HistoryAndReadMarkCommandsWithNothingInstalledOnlyAdvance) {
  // Preconditions: a link left behind by another test would make the cases below prove nothing.
  ASSERT_EQ(TextHistoryFormats, nullptr);
  ASSERT_EQ(TextRead, nullptr);
  TTestMessageWindow* w = Window();
  const std::pair<std::uint8_t, std::vector<TPageField>> commands[] = {
      {22, {}},
      {47, {}},
      {58, {ExprField("\"mes\""), ExprField("")}},
      {29,
       {ExprField("\"mes\""), ExprField("0"), ExprField("1"), ExprField("TRUE"), ExprField("")}},
  };
  for (const auto& [opcode, fields] : commands) {
    SCOPED_TRACE(static_cast<int>(opcode));
    // All four commands run in one world, so the flag is reset for each; RunPage gives every run a
    // page name of its own.
    ParamMan->FindVariableItem("done")->Value->SetInt(0);
    std::vector<TPageField> copy = fields;
    RunPage(opcode, std::move(copy));
    World->Frames(1);
    EXPECT_EQ(Done(), 1);
  }
  EXPECT_EQ(w->Log, Log{});
}

}  // namespace
