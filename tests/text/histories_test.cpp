// The message histories over page files of the page builder (their "TextIns" carrying the
// writer's message streams), shown in a window double that rebuilds its pages through the
// window content's own rebuild, and the histories' save form.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "scene/basepanel.h"
#include "scene/meswindow_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/scenekinds.h"
#include "script/params/values.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/page_builder.h"
#include "support/run_statement.h"
#include "support/script_world.h"
#include "support/script_writer.h"
#include "support/temp_dir.h"
#include "support/word_writer.h"
#include "text/histories/histories.h"
#include "text/histories/mesdata.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TBytes = std::vector<std::uint8_t>;

// The text goes through the shared message builder; var names a variable whose VAR glyph stands
// before the text, as in Message("e", "$v").
TBytes Message(const std::string& text, const std::string& var = {}, bool hist = false) {
  return test::PlainMessage(text, var, hist);
}
TBytes PageOf(const std::vector<TBytes>& messages) {
  return test::TextInsPage(messages);
}

// A message window that keeps what the history gives it in a content of its own and rebuilds
// its pages from it as a real window does.
class TRebuildingWindow : public TOrviControl, public TMessageWindowLink {
 public:
  // Pages are released first, while Word and Data, which they were built from, still exist.
  ~TRebuildingWindow() override { Pages.clear(); }
  void SetSourceMode(std::int32_t mode) override { SourceMode = mode; }
  void SetMessageKey(const std::string&) override {}
  void SetCommandIndex(std::int32_t) override {}
  void SetPacked(bool packed) override { Packed = packed; }
  void SetFirstRow(std::int32_t offset) override { FirstRow = offset; }
  void ClearRows() override { Data.Rows.Clear(); }
  void AddRow(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
              std::int32_t last, std::int32_t height, const std::string& varText) override {
    Data.Rows.Add(pageName, commandIndex, first, last, height, varText);
  }
  // The old pages are dropped before Data builds new ones into the same vector. Data is told to
  // build from its rows when the source mode is 2, and the packed flag and first-row offset must
  // already be set, because they are read here and not when they arrive.
  void RebuildPages(bool) override {
    Pages.clear();
    Data.Rebuild(Word, Pages, SourceMode == 2, Packed, FirstRow);
  }
  std::int32_t GetCompoType() const override { return QT_MES; }
  // An unnamed control answers with Name, so the fixture's window is "mes" without any scene. This
  // is the name a commit must give to match a recorded message; once SetName is used, the
  // control's own name wins.
  std::string LinkName() const override { return GetName().empty() ? Name : GetName(); }
  std::int32_t LinkWidth() const override { return Width; }
  std::int32_t LinkHeight() const override { return Height; }
  void ClearEntries() override { Data.ClearEntries(); }
  void AddEntry(const std::string& pageName, std::int32_t commandIndex, std::int32_t width,
                std::int32_t height, std::int32_t pageIndex) override {
    Data.AddEntry(pageName, commandIndex, TPoint{width, height}, pageIndex);
  }
  // Each call is kept rather than the last value, so that a test can check the order in which the
  // history sets the index.
  void SetIndex(std::int32_t v) override { Indices.push_back(v); }
  void SetOffsetY(std::int32_t v) override { OffsetY = v; }

  // The characters of the window's document, in order.
  std::string Text() const {
    std::string text;
    for (const auto& g : Word.Glyphs) {
      // Glyphs that are not characters, such as line breaks, are passed over: "c" BR "d" reads as
      // "cd".
      if (dynamic_cast<const TWdChar*>(g.get()) != nullptr) text += g->GetText();
    }
    return text;
  }

  std::string Name = "mes";
  std::int32_t Width = 320;
  std::int32_t Height = 240;
  // Starts at a value other than the 2 a history sets, so that the change shows; OffsetY starts at
  // 99 for the same reason.
  std::int32_t SourceMode = 1;
  bool Packed = true;
  std::int32_t FirstRow = 0;
  std::int32_t OffsetY = 99;
  std::vector<std::int32_t> Indices;
  TOrviNewMesData Data;
  TZuWord Word;
  std::vector<std::unique_ptr<TWdPage>> Pages;
};

// Page files lie in the script world's directory, and one manager takes messages from one window.
// Recording leaves a message pending in the named and the unnamed formats alike; committing under
// the window's name turns it into a row or an entry. A new manager already has its unnamed format,
// so tests look it up without adding it.
class HistoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // msg.qsb: 0 "ab", 1 a comment, 2 "c" BR "d", 3 VAR $v then "e".
    Write("msg.qsb", PageOf({Message("ab"), {}, Message("c\nd"), Message("e", "$v")}));
    Write("other.qsb", PageOf({Message("xy")}));
  }
  void Write(const std::string& utf8Name, const TBytes& bytes) {
    // Writing a name again replaces the file, which lets a test change a page on disk after it was
    // loaded.
    test::WriteFileBytes((world.Dir.Path() / utf8Name).string(), bytes);
  }
  // The named format set up for new-style rows: 10-pixel font, wrap 200, screen page 100,
  // spacing 4.
  TOrviHistoryFormat& NewStyle(const std::string& name = "log") {
    // With these settings a one-line message is 10 + 4 = 14 pixels high and a two-line one 28; the
    // heights and extents expected below rest on that.
    TOrviHistoryFormat& f = manager.FindOrAddFormat(name);
    f.FontSize = 10;
    f.WrapWidth = 200;
    f.PageHeight = 100;
    f.LineSpacing = 4;
    return f;
  }
  // Records and commits in one step, always with page index 0. The default range, first 0 and last
  // -1, takes the message whole: for "ab" the stored last position becomes 1.
  void See(const std::string& page, std::int32_t command, const std::string& var = {},
           std::int32_t first = 0, std::int32_t last = -1) {
    manager.RecordMessage(window, page, var, 0, first, last, command);
    manager.CommitMessage(window.Name);
  }

  // Declared first, so it is built before the manager and the window and destroyed after them.
  test::TScriptWorld world;
  TOrviHistoryFormatManager manager;
  TRebuildingWindow window;
};

TEST_F(HistoriesTest, CommitCases) {
  // rows and entries are the counts expected in the named format after the commit; pending tells
  // whether the message must still be waiting there.
  struct TCase {
    const char* name;
    const char* page;
    std::int32_t command;
    const char* committer;
    bool zeroSettings;
    std::int32_t rows;
    std::int32_t entries;
    bool pending;
  };
  // A commit that finds no page file drops the pending message, while a wrong window name or an
  // unusable command leaves it waiting. With the six layout settings at 0 even a named format
  // stores an old-style entry instead of a laid-out row.
  const TCase cases[] = {
      {"another window's name", "msg.qsb", 0, "other", false, 0, 0, true},
      {"page file gone", "gone.qsb", 0, "mes", false, 0, 0, false},
      {"page not loaded yet", "msg.qsb", 0, "mes", false, 1, 0, false},
      {"command -1", "msg.qsb", -1, "mes", false, 0, 0, true},
      {"command past the end", "msg.qsb", 4, "mes", false, 0, 0, true},
      {"not a TextIns", "msg.qsb", 1, "mes", false, 0, 0, true},
      {"all six settings 0, named", "msg.qsb", 0, "mes", true, 0, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a reset manager, so the format is fetched again below instead of being
    // kept across turns of the loop.
    manager.Reset();
    TOrviHistoryFormat& f = NewStyle();
    if (c.zeroSettings) f.ResetSettings();
    manager.RecordMessage(window, c.page, "", 0, 0, -1, c.command);
    manager.CommitMessage(c.committer);
    EXPECT_EQ(f.History.Rows.Count(), c.rows);
    EXPECT_EQ(f.History.OldEntries.Count(), c.entries);
    EXPECT_EQ(f.History.PendingPageName.empty(), !c.pending);
    if (c.pending) {
      // The next record replaces what stayed pending.
      manager.RecordMessage(window, "msg.qsb", "", 0, 0, -1, 2);
      manager.CommitMessage("mes");
      // One row, with command 2: the message left pending was overwritten, not queued in front of
      // the new one.
      ASSERT_EQ(f.History.Rows.Count(), 1);
      EXPECT_EQ(f.History.Rows.Items(0).CommandIndices, std::vector<std::int32_t>{2});
    }
  }
}

TEST_F(HistoriesTest, ThePageTheInterpreterHoldsIsUsedByAnyCaseOfItsName) {
  TOrviHistoryFormat& f = NewStyle();
  // Starting the page makes the interpreter load and hold it, with "ab" as command 0.
  world.Calls->StartPage("msg.qsb");
  // The file changes on disk; the interpreter's page is still the one it loaded.
  Write("msg.qsb", PageOf({Message("abcdef")}));
  manager.RecordMessage(window, "MSG.QSB", "", 0, 0, -1, 0);
  manager.CommitMessage("mes");
  ASSERT_EQ(f.History.Rows.Count(), 1);
  // Last position 1 belongs to the two characters of "ab"; the changed file's "abcdef" would have
  // given 5.
  EXPECT_EQ(f.History.Rows.Items(0).Lasts[0], 1);
  // Once the interpreter lets it go, the page is loaded again.
  world.NewInterpreter();
  manager.RecordMessage(window, "msg.qsb", "", 0, 0, -1, 0);
  manager.CommitMessage("mes");
  // Both rows share one screen page, as 14 + 14 = 28 stays within the height of 100, so the new
  // row is at index 1 of the same item.
  ASSERT_EQ(f.History.Rows.Items(0).Count(), 2);
  EXPECT_EQ(f.History.Rows.Items(0).Lasts[1], 5);
}

TEST_F(HistoriesTest, UnnamedFormatRecordsOldEntriesWithTheWindowSize) {
  window.Width = 300;
  window.Height = 90;
  manager.RecordMessage(window, "msg.qsb", "", 2, 0, -1, 0);
  manager.CommitMessage("mes");
  TOrviNewHistory& h = manager.FindFormat("")->History;
  ASSERT_EQ(h.OldEntries.Count(), 1);
  EXPECT_EQ(h.OldEntries.Items(0).PageName, "msg.qsb");
  EXPECT_EQ(h.OldEntries.Items(0).PageIndex, 2);
  EXPECT_EQ(h.OldEntries.Items(0).Point.X, 300);
  EXPECT_EQ(h.OldEntries.Items(0).Point.Y, 90);
  // The unnamed format's extent counts entries, so one message gives 1 whatever the window's
  // height of 90.
  EXPECT_EQ(h.GetExtent(), 1);
}

TEST_F(HistoriesTest, MaximumCountRemovesTheOldest) {
  // New style: a screen page of 50 holds one 14-pixel row and not a second... set it to 14.
  TOrviHistoryFormat& f = NewStyle();
  // At 14 each row fills a screen page by itself, so the limit, which counts screen pages in a
  // new-style history, here counts messages too.
  f.PageHeight = 14;
  f.History.MaxCount = 3;
  TOrviHistoryFormat& old = *manager.FindFormat("");
  // The limit belongs to each history separately and has to be set on both.
  old.History.MaxCount = 3;
  // The pages recorded are msg, other, msg, other. With a limit of 3 the first one goes, which
  // leaves "other.qsb" as the oldest.
  for (int i = 0; i < 4; ++i) See(i % 2 == 0 ? "msg.qsb" : "other.qsb", 0);
  ASSERT_EQ(f.History.Count(), 3);
  EXPECT_EQ(f.History.Rows.Items(0).PageNames[0], "other.qsb");
  EXPECT_EQ(f.History.GetExtent(), 3 * 14);
  ASSERT_EQ(old.History.Count(), 3);
  EXPECT_EQ(old.History.GetExtent(), 3);
  EXPECT_EQ(old.History.OldEntries.ResolvedName(0), "other.qsb");
}

TEST_F(HistoriesTest, NamesStoredOnceAndPassedOn) {
  TOrviHistoryFormat& f = NewStyle();
  See("msg.qsb", 0);
  See("MSG.qsb", 2);
  See("other.qsb", 0);
  // The heights 14 + 28 + 14 = 56 fit the page height of 100, so the three names land in one
  // screen page, where the sharing of names can be seen.
  ASSERT_EQ(f.History.Rows.Count(), 1);
  const TOrviHistData& screen = f.History.Rows.Items(0);
  // A name equal to the one in force before it, apart from case, is stored empty. ResolvedName
  // gives back the earlier spelling, "msg.qsb", and not the "MSG.qsb" that was recorded.
  EXPECT_EQ(screen.PageNames, (std::vector<std::string>{"msg.qsb", "", "other.qsb"}));
  EXPECT_EQ(screen.ResolvedName(1), "msg.qsb");

  THistoryOldDataList& old = manager.FindFormat("")->History.OldEntries;
  ASSERT_EQ(old.Count(), 3);
  EXPECT_EQ(old.Items(1).PageName, "");
  // The entry deleted holds the name its follower relies on, so the deletion must hand it on;
  // otherwise the new first entry would have nothing before it to resolve from.
  old.Delete(0);
  EXPECT_EQ(old.Items(0).PageName, "msg.qsb");
}

TEST_F(HistoriesTest, NamesFoldAsciiButNeverATrailByte) {
  // ゴ is 83 53 and ピ is 83 73: their trail bytes differ as ASCII 'S' and 's' do.
  struct TCase {
    const char* second;
    // How many of the two entries hold a name of their own: 1 when the second shares the first's,
    // 2 when it differs.
    std::int32_t named;
  };
  const TCase cases[] = {{"a.qsb", 1}, {"A.QSB", 1}, {"x.qsb", 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.second);
    THistoryOldDataList list;
    list.Add("a.qsb", 0, 0, TPoint{});
    list.Add(c.second, 0, 0, TPoint{});
    EXPECT_EQ((list.Items(1).PageName.empty() ? 1 : 2), c.named);
  }
  THistoryOldDataList kana;
  kana.Add("ゴ.qsb", 0, 0, TPoint{});
  kana.Add("ピ.qsb", 0, 0, TPoint{});
  // Were the trail bytes folded like letters, the two names would compare equal and the second
  // would be stored empty, resolving to the wrong page.
  EXPECT_EQ(kana.Items(1).PageName, "ピ.qsb");
}

// The list is treated as one column of pixels across its screen pages: the rows cover 0 to 30, 30
// to 60 and 60 to 90. The range asked for is y up to, but not including, y + length.
TEST(HistDataList, GetRowsInRange) {
  TOrviHistDataList list;
  TOrviHistData& p = list.Add();
  p.Add("a", 0, 0, -1, 30, "");
  p.Add("", 1, 0, -1, 30, "");
  list.Add();  // an empty screen page is skipped
  list.Add().Add("b", 2, 0, -1, 30, "");
  struct TCase {
    std::int32_t y;
    std::int32_t length;
    std::vector<std::int32_t> commands;
    std::int32_t offset;
  };
  // From 45 the first row touched starts at 30, so the offset is 30 - 45 = -15. A length of 10
  // ends at 55 inside that row, while 30 reaches 75 and takes in the row at 60. The range 0 to 60
  // stops short of that row, and one starting at 90 finds nothing and gives offset 0.
  const TCase cases[] = {
      {0, 60, {0, 1}, 0},      {45, 10, {1}, -15}, {45, 30, {1, 2}, -15},
      {0, 1000, {0, 1, 2}, 0}, {90, 10, {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.y);
    TOrviHistData target;
    // The old row and the offset of 7 must both be replaced, even when no row lies in the range.
    target.Add("stale", 9, 0, 0, 1, "");
    std::int32_t offset = 7;
    list.GetRowsInRange(c.y, c.length, offset, target);
    EXPECT_EQ(target.CommandIndices, c.commands);
    EXPECT_EQ(offset, c.offset);
    // Rows come out with their names resolved: row 1 is stored without a name, yet from y 45 it is
    // the first one copied and must carry "a" itself.
    for (const std::string& name : target.PageNames) EXPECT_FALSE(name.empty());
  }
}

TEST_F(HistoriesTest, ScreenPagesFilledWhileThePageHeightHolds) {
  TOrviHistoryFormat& f = NewStyle();
  f.PageHeight = 30;  // two 14-pixel rows fit, a third does not
  See("msg.qsb", 0);
  See("msg.qsb", 0);
  See("msg.qsb", 0);
  // The third row would bring the first screen page to 28 + 14 = 42, over 30, so it opens a second
  // one.
  ASSERT_EQ(f.History.Rows.Count(), 2);
  EXPECT_EQ(f.History.Rows.Items(0).Heights, (std::vector<std::int32_t>{14, 14}));
  EXPECT_EQ(f.History.Rows.Items(0).TotalHeight, 28);
  EXPECT_EQ(f.History.Rows.Items(1).Heights, std::vector<std::int32_t>{14});
  // "ab": its first and last counted glyphs at positions 0 and 1.
  EXPECT_EQ(f.History.Rows.Items(0).Firsts[0], 0);
  EXPECT_EQ(f.History.Rows.Items(0).Lasts[0], 1);
}

TEST_F(HistoriesTest, VariableCharactersHoldNoPosition) {
  TOrviHistoryFormat& f = NewStyle();
  See("msg.qsb", 3, "$v=xyz");
  ASSERT_EQ(f.History.Rows.Count(), 1);
  const TOrviHistData& screen = f.History.Rows.Items(0);
  ASSERT_EQ(screen.Count(), 1);
  // The variable's text is kept with the row, so the message can later be shown with the value it
  // had when recorded.
  EXPECT_EQ(screen.VarTexts[0], "$v=xyz");
  // The VAR glyph holds position 0 and "e" position 1; the three characters of its value none.
  EXPECT_EQ(screen.Firsts[0], 0);
  EXPECT_EQ(screen.Lasts[0], 1);
  // The expansion is gone again: the word holds the message's own glyphs.
  EXPECT_EQ(f.History.Word->GetCount(), 2);
}

TEST_F(HistoriesTest, ShowInMessageNewStyle) {
  NewStyle();
  See("msg.qsb", 0);
  See("other.qsb", 0);
  THistoryLink* h = manager.Find("log");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetExtent(), 28);
  // The rows cover 0 to 14 and 14 to 28. The range 20 to 28 touches the second alone, whose top
  // lies at 14 - 20 = -6 from the window's top.
  h->ShowInMessage(20, 8, window);
  EXPECT_EQ(window.SourceMode, 2);
  EXPECT_EQ(window.FirstRow, -6);
  ASSERT_EQ(window.Data.Rows.Count(), 1);
  EXPECT_EQ(window.Data.Rows.PageNames[0], "other.qsb");
  EXPECT_EQ(window.Text(), "xy");
  // The index is set to -1 first and to 0 afterwards.
  EXPECT_EQ(window.Indices, (std::vector<std::int32_t>{-1, 0}));
}

TEST_F(HistoriesTest, ShowInMessageOldStyle) {
  See("msg.qsb", 0);
  See("msg.qsb", 2);
  See("other.qsb", 0);
  THistoryLink* h = manager.Find("");
  ASSERT_NE(h, nullptr);
  // For old-style entries the two numbers count messages, not pixels: start at entry 1 and take 2,
  // which gives "cd" and "xy".
  h->ShowInMessage(1, 2, window);
  EXPECT_EQ(window.SourceMode, 2);
  EXPECT_EQ(window.OffsetY, 0);
  // Entry 1 is stored without a name because it repeats entry 0's page; the window is still given
  // "msg.qsb", since entry 0 is not passed to it.
  EXPECT_EQ(window.Data.PageNames, (std::vector<std::string>{"msg.qsb", "other.qsb"}));
  EXPECT_EQ(window.Data.CommandIndices, (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(window.Text(), "cdxy");
  EXPECT_EQ(window.Indices, (std::vector<std::int32_t>{-1, 0}));
}

TEST_F(HistoriesTest, PendingAtSaveCommitsAfterLoad) {
  NewStyle();
  // Recorded without a commit, so the save has to carry the pending message, the window's name and
  // the format's settings.
  manager.RecordMessage(window, "msg.qsb", "", 0, 0, -1, 2);
  TMemoryStream saved;
  manager.SaveToStream(saved);
  TOrviHistoryFormatManager loaded;
  saved.SetPosition(0);
  loaded.LoadFromStream(saved, 144);
  EXPECT_EQ(loaded.FindFormat("log")->History.PendingPageName, "msg.qsb");
  // The loaded manager has never met the window; the saved name "mes" is enough for the commit.
  // That a row results, and not an old-style entry, shows the layout settings came back too.
  loaded.CommitMessage("mes");
  ASSERT_EQ(loaded.FindFormat("log")->History.Rows.Count(), 1);
  EXPECT_EQ(loaded.FindFormat("log")->History.Rows.Items(0).CommandIndices,
            std::vector<std::int32_t>{2});
}

// Rewinds the stream and leaves it at its end, so a check of the position after loading has to
// come before this call.
TBytes BytesOf(TMemoryStream& s) {
  TBytes b(static_cast<std::size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!b.empty()) s.Read(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}

TEST_F(HistoriesTest, SaveRoundTripIsByteIdentical) {
  NewStyle().History.MaxCount = 5;
  See("msg.qsb", 0);
  See("msg.qsb", 3, "$v=1");
  See("other.qsb", 0);
  // A message left pending, with its own variable text and page index 1, puts the pending fields
  // into the comparison as well.
  manager.RecordMessage(window, "msg.qsb", "$v=2", 1, 0, -1, 3);
  TMemoryStream first;
  manager.SaveToStream(first);
  TOrviHistoryFormatManager loaded;
  first.SetPosition(0);
  loaded.LoadFromStream(first, 144);
  EXPECT_EQ(first.GetPosition(), first.GetSize());
  TMemoryStream second;
  loaded.SaveToStream(second);
  EXPECT_EQ(BytesOf(second), BytesOf(first));
}

// A one-history record of an old save, as that save's version wrote it.
TMemoryStream OldHistory(std::int32_t version) {
  TMemoryStream s;
  if (version < 113) {
    StreamWriteStr(s, "dropped");
    // Two entries, the second with an empty name that resolves to "msg.qsb".
    StreamWriteInt(s, 2);
    StreamWriteStr(s, "msg.qsb");
    StreamWriteStr(s, "");
    StreamWriteInt(s, 0);
    StreamWriteInt(s, 2);
    StreamWriteInt(s, 5);
    StreamWriteInt(s, 6);
    StreamWriteInt(s, 100);
    StreamWriteInt(s, 50);
    StreamWriteInt(s, 200);
    StreamWriteInt(s, 60);
  } else {
    StreamWriteInt(s, 1);
    StreamWriteStr(s, "msg.qsb");
    StreamWriteInt(s, 0);
    StreamWriteInt(s, 5);
    StreamWriteInt(s, 100);
    StreamWriteInt(s, 50);
  }
  StreamWriteStr(s, "pend.qsb");
  StreamWriteInt(s, 7);
  StreamWriteInt(s, 8);
  StreamWriteInt(s, 9);
  StreamWriteInt(s, 10);
  StreamWriteStr(s, "mes");
  if (version > 112) {
    StreamWriteInt(s, 3);
    // Font size, border, shadow, wrap width, page height and line spacing, in that order.
    for (std::int32_t v : {10, 1, 2, 200, 100, 4}) StreamWriteInt(s, v);
    StreamWriteInt(s, 0);
    StreamWriteInt(s, -1);
    // Two screen pages follow, each as its row count, its rows and its total height.
    StreamWriteInt(s, 2);
    StreamWriteInt(s, 0);  // an empty screen page: dropped
    StreamWriteInt(s, 0);
    StreamWriteInt(s, 1);
    StreamWriteStr(s, "msg.qsb");
    StreamWriteInt(s, 2);
    StreamWriteInt(s, 0);
    StreamWriteInt(s, -1);
    StreamWriteInt(s, 24);
    if (version > 123) StreamWriteStr(s, "$v=1");
    StreamWriteInt(s, 24);
  }
  if (version > 123) StreamWriteStr(s, "$v=2");
  return s;
}

TEST(HistoriesSaveForm, OldSavesByVersion) {
  // 112 is the last version with the column form, 120 has rows without variable texts, and 124 and
  // 134 have them.
  for (std::int32_t version : {112, 120, 124, 134}) {
    SCOPED_TRACE(version);
    TMemoryStream s = OldHistory(version);
    TOrviHistoryFormatManager manager;
    manager.FindOrAddFormat("gone");
    s.SetPosition(0);
    manager.LoadFromStream(s, version);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    // Loading replaces what the manager held: "gone" is dropped, and the single history of an old
    // save becomes the unnamed format.
    ASSERT_EQ(manager.Count(), 1);
    const TOrviNewHistory& h = manager.Items(0).History;
    EXPECT_EQ(manager.Items(0).Name, "");
    EXPECT_EQ(h.PendingPageName, "pend.qsb");
    EXPECT_EQ(h.RecordingWindow, "mes");
    if (version < 113) {
      ASSERT_EQ(h.OldEntries.Count(), 2);
      EXPECT_EQ(h.OldEntries.Items(1).CommandIndex, 2);
      EXPECT_EQ(h.OldEntries.Items(1).PageIndex, 6);
      EXPECT_EQ(h.OldEntries.Items(1).Point.X, 200);
      EXPECT_EQ(h.OldEntries.Items(1).Point.Y, 60);
      EXPECT_EQ(h.OldEntries.ResolvedName(1), "msg.qsb");
      EXPECT_EQ(h.Rows.Count(), 0);
    } else {
      ASSERT_EQ(h.OldEntries.Count(), 1);
      EXPECT_EQ(h.OldEntries.Items(0).Point.Y, 50);
      EXPECT_EQ(h.MaxCount, 3);
      EXPECT_EQ(h.Word->WrapWidth, 200);
      EXPECT_EQ(h.PendingLast, -1);
      ASSERT_EQ(h.Rows.Count(), 1);
      EXPECT_EQ(h.Rows.Items(0).VarTexts[0], version > 123 ? "$v=1" : "");
      EXPECT_EQ(h.PendingVarText, version > 123 ? "$v=2" : "");
    }
  }
}

TEST(HistoriesSaveForm, DamagedRecordsRaiseStreamReadError) {
  struct TCase {
    const char* name;
    std::int32_t version;
    // The integers the stream starts with; the last one in each case is a count or a length far
    // beyond the data behind it. In "old block n" the leading 0 is an empty leading string, so
    // that the count after it is reached.
    std::vector<std::int32_t> ints;
  };
  const TCase cases[] = {
      {"format count", 144, {0x7FFFFFFF}},    {"format name", 144, {1, 0x7FFFFFF0}},
      {"old entry count", 134, {0x10000000}}, {"old block n", 112, {0, 0x10000000}},
      {"leading string", 112, {0x7FFFFF00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    for (std::int32_t v : c.ints) StreamWriteInt(s, v);
    // 32 bytes of zeros follow, so the stream does not simply end at the bad number.
    for (int i = 0; i < 8; ++i) StreamWriteInt(s, 0);
    s.SetPosition(0);
    TOrviHistoryFormatManager manager;
    manager.FindOrAddFormat("kept");
    EXPECT_EQ(test::ErrorOf([&] { manager.LoadFromStream(s, c.version); }), "Stream read error");
    // The failed load must leave the formats already there, whereas a successful one replaces
    // them.
    EXPECT_NE(manager.FindFormat("kept"), nullptr);
  }
}

TEST(HistoriesScene, MadeWithTheSceneAndTakingTheSettingsOfOldSaves) {
  TBasePanel panel;
  panel.CreateScene();
  auto* manager = dynamic_cast<TOrviHistoryFormatManager*>(TextHistoryFormats);
  ASSERT_NE(manager, nullptr);
  // What a save of version 134 keeps with its variables.
  ASSERT_TRUE(OldHistorySettingsHandler());
  THistoryLayoutSettings settings;
  // Six different values, so that two settings exchanged on the way into the unnamed format would
  // show.
  settings.Values = {18, 2, 3, 300, 40, 5};
  OldHistorySettingsHandler()(settings);
  const TOrviHistoryFormat& f = *manager->FindFormat("");
  EXPECT_EQ((std::array<std::int32_t, 6>{f.FontSize, f.BorderWidth, f.ShadowOffset, f.WrapWidth,
                                         f.PageHeight, f.LineSpacing}),
            settings.Values);
  // Clears both the global manager and the handler; manager and f are not used from here on.
  FreeSceneGlobals();
  EXPECT_EQ(TextHistoryFormats, nullptr);
  EXPECT_FALSE(OldHistorySettingsHandler());
}

// A box whose font values a "FormatHist" copies: the layout of the new-style format above.
class TLayoutBox : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return QT_BOX; }
  std::int32_t GetFontHeight() const override { return 10; }
  std::int32_t GetLineSpace() const override { return 4; }
};

TEST(HistoriesScript, FormatCallAndClearPagesOverTheRealManager) {
  test::TScriptWorld world(false);
  test::WriteFileBytes((world.Dir.Path() / "msg.qsb").string(),
                       PageOf({Message("ab"), {}, Message("c\nd")}));
  // The library's kinds first, so that the test's own window and box take their places.
  RegisterSceneKinds();
  // RegisterKind returns the maker it replaces. Both old makers are kept and put back at the end,
  // so that other tests in the process get the library's own kinds.
  const TKindMaker oldMes =
      RegisterKind(QT_MES, [](TOrviBaseList& s) { return NewObject<TRebuildingWindow>(s); });
  const TKindMaker oldBox =
      RegisterKind(QT_BOX, [](TOrviBaseList& s) { return NewObject<TLayoutBox>(s); });
  {
    TOrviBaseList scene;
    // The statements reach the scene and the histories through these globals, so both are pointed
    // at the local objects before any script runs.
    Bases = &scene;
    TOrviHistoryFormatManager manager;
    TextHistoryFormats = &manager;
    auto* window = dynamic_cast<TRebuildingWindow*>(scene.CreateByType(QT_MES));
    ASSERT_NE(window, nullptr);
    window->SetName("mes");
    window->SetParent(scene.GetActiveLayer());
    auto* box = dynamic_cast<TLayoutBox*>(scene.CreateByType(QT_BOX));
    ASSERT_NE(box, nullptr);
    box->SetName("box");
    // The box's size becomes the format's layout: width 200 the wrap width, height 100 the page
    // height. Its font height of 10 and line space of 4 give rows of 14 pixels.
    box->SetWidth(200);
    box->SetHeight(100);
    box->SetParent(scene.GetActiveLayer());

    // Writes a page holding one statement, starts it and runs a single frame, which is enough for
    // the statement to take effect.
    const auto run = [&](const std::string& name, std::uint8_t opcode,
                         std::vector<test::TPageField> fields) {
      test::TScriptWriter page(name);
      page.Raw(opcode, std::move(fields));
      world.Write(page);
      world.Calls->StartPage(name);
      world.Frames(1);
    };
    run("f.qsb", 58, {test::ExprField("\"box\""), test::ExprField("\"log\"")});
    // Nothing has added "log" before this point: the statement itself creates the format from the
    // box.
    TOrviHistoryFormat* log = manager.FindFormat("log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->WrapWidth, 200);
    EXPECT_EQ(log->PageHeight, 100);

    manager.RecordMessage(*window, "msg.qsb", "", 0, 0, -1, 0);
    manager.CommitMessage("mes");
    manager.RecordMessage(*window, "msg.qsb", "", 0, 0, -1, 2);
    manager.CommitMessage("mes");
    ASSERT_EQ(log->History.GetExtent(), 14 + 28);

    // Rows of 14 and 28: from 20, the second row first, 6 above the window's top.
    run("c.qsb", 29,
        {test::ExprField("\"mes\""), test::ExprField("20"), test::ExprField("10"),
         test::ExprField("TRUE"), test::ExprField("\"log\"")});
    EXPECT_EQ(window->SourceMode, 2);
    EXPECT_EQ(window->Data.Rows.CommandIndices, std::vector<std::int32_t>{2});
    EXPECT_EQ(window->FirstRow, -6);
    EXPECT_EQ(window->Text(), "cd");

    // The counts the script reads: the rows' height by name, the unnamed format's entries.
    ParamMan->AddNamedVariable(PT_INT, "r");
    // Runs one assignment to r, expecting no script error, and returns what r then holds.
    const auto value = [&](const std::string& statement) {
      EXPECT_EQ(test::RunStatementError(statement), "");
      return world.Int("r");
    };
    EXPECT_EQ(value("r = GetHistoryCount(\"log\")"), 42);
    // The unnamed format was given the same two messages, and its count is in entries, not in
    // pixels.
    EXPECT_EQ(value("r = @HistoryCount"), 2);
    EXPECT_EQ(value("r = SetHistoryMaxCount(\"log\", 4)"), 1);
    EXPECT_EQ(log->History.MaxCount, 4);

    run("x.qsb", 22, {});
    // Both histories are emptied, but the format "log" itself remains, so the pointer to it is
    // still used here.
    EXPECT_EQ(log->History.GetExtent(), 0);
    EXPECT_EQ(manager.FindFormat("")->History.GetExtent(), 0);
    // The globals are cleared before the scene and the manager they point to go out of scope at
    // the end of this block.
    TextHistoryFormats = nullptr;
    Bases = nullptr;
  }
  RegisterKind(QT_MES, oldMes);
  RegisterKind(QT_BOX, oldBox);
}

}  // namespace
}  // namespace orvi
