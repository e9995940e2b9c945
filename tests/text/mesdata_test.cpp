// The message-data cache over page files of the page builder (their "TextIns" carrying the
// writer's streams), the rebuild of a window's pages from rows and old-style entries, and the
// content's save form.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "support/error_of.h"
#include "support/script_world.h"
#include "support/temp_dir.h"
#include "support/word_writer.h"
#include "text/histories/mesdata.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TBytes = std::vector<std::uint8_t>;

// The position of a message in the list given to PageOf is its command index. A line feed in the
// text becomes a line break, var puts a variable in front of the text, and hist makes that a
// HISTCHAR instead of a VAR.
TBytes Message(const std::string& text, const std::string& var = {}, bool hist = false) {
  return test::PlainMessage(text, var, hist);
}
// An empty TBytes in the list stands for a command without text. It still takes up an index, so
// the messages after it keep their numbers.
TBytes PageOf(const std::vector<TBytes>& messages) {
  return test::TextInsPage(messages);
}

// Each test gets a new fixture, so DecodeCount starts at 0 and the counts expected below are
// totals for that one test. Tests that rebuild more than once clear pages themselves before each
// round.
class MesDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // msg.qsb: 0 "ab", 1 a comment, 2 "c" BR "d", 3 VAR $v then "e", 4 HISTCHAR $h then "f".
    Write(
        "msg.qsb",
        PageOf({Message("ab"), {}, Message("c\nd"), Message("e", "$v"), Message("f", "$h", true)}));
    // The spacing is part of the 14 between one row's top and the next in the expected rows. Width
    // and page height are large enough that the short test texts never wrap or spill onto a second
    // page; tests that need other limits set their own.
    word.LineSpacing = 4;
    word.WrapWidth = 200;
    word.PageHeight = 1000;
  }
  void TearDown() override {
    // The window's pages go before the word's glyphs.
    pages.clear();
  }

  // The name goes to the file system as UTF-8, while the cache is asked in system text. The two
  // spellings differ only for names outside ASCII.
  void Write(const std::string& utf8Name, const TBytes& bytes) {
    test::WriteFileBytes((world.Dir.Path() / utf8Name).string(), bytes);
  }

  // Each row of a page as (y, its characters with "|" for a line break).
  std::vector<std::pair<std::int32_t, std::string>> Rows(std::size_t page = 0) const {
    std::vector<std::pair<std::int32_t, std::string>> rows;
    // A page that was not built answers as no rows, so a comparison fails in the ordinary way
    // instead of reading past the vector.
    if (page >= pages.size()) return rows;
    for (const TWdGlyph* row : pages[page]->Children) {
      std::string text;
      for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
        const TWdGlyph* g = row->GetChild(i);
        // The break is kept as a visible mark: "c\nd" gives the rows "c|" and "d", which tells a
        // row ended by a break from one that simply ends.
        text += g->GetKind() == WK_RETURN ? std::string("|") : g->GetText();
      }
      rows.emplace_back(row->Y, text);
    }
    return rows;
  }

  // The characters of the word, in order.
  std::string Text() const {
    // Reads the word's own glyphs, not the pages, so the answer does not depend on how rows were
    // laid out. Glyphs that are not TWdChar add nothing.
    std::string text;
    for (const auto& g : word.Glyphs) {
      if (dynamic_cast<const TWdChar*>(g.get()) != nullptr) text += g->GetText();
    }
    return text;
  }

  test::TScriptWorld world;
  TOrviNewMesData data;
  TZuWord word;
  std::vector<std::unique_ptr<TWdPage>> pages;
};

using TRows = std::vector<std::pair<std::int32_t, std::string>>;

// ---- cache ----

TEST_F(MesDataTest, CacheKeepsFourPagesMostRecentFirst) {
  // Page p0 holds "a", p1 holds "b" and so on, so the first glyph of a word tells which file it
  // was decoded from.
  for (int i = 0; i < 5; ++i) {
    Write("p" + std::to_string(i) + ".qsb",
          PageOf({Message(std::string(1, static_cast<char>('a' + i)))}));
  }
  TMesDataCacheList& cache = data.Cache;
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(cache.GetWord("p" + std::to_string(i) + ".qsb", 0), nullptr);
  EXPECT_EQ(cache.DecodeCount, 4);
  // Found again in any letter case, without decoding.
  ASSERT_NE(cache.GetWord("P0.QSB", 0), nullptr);
  // The hit also moves p0 to the front: p3 p2 p1 p0 becomes p0 p3 p2 p1. That is why the next new
  // page pushes out p1 and not p0, the first one loaded.
  EXPECT_EQ(cache.DecodeCount, 4);
  // The fifth page evicts the least recently used, p1, with its word.
  ASSERT_NE(cache.GetWord("p4.qsb", 0), nullptr);
  ASSERT_EQ(cache.Count(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < cache.Count(); ++i) names.push_back(cache.Items(i).Name());
  EXPECT_EQ(names, (std::vector<std::string>{"p4.qsb", "p0.qsb", "p3.qsb", "p2.qsb"}));
  // Loading p1 again is the sixth decode, after four at the start and one for p4. It pushes out
  // p2, now the last in the list, so p0 is still held and the lookup below decodes nothing.
  TZuWord* again = cache.GetWord("p1.qsb", 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetGlyph(0)->GetCode(), 'b');
  EXPECT_EQ(cache.DecodeCount, 6);
  cache.GetWord("p0.qsb", 0);
  EXPECT_EQ(cache.DecodeCount, 6);
}

// Folding letter case byte by byte would turn 0x61 into 0x41 inside the second character and make
// both names one key. The second lookup would then answer with the first file's word.
TEST_F(MesDataTest, CacheNamesFoldNoTrailByte) {
  // ア and ヂ differ only in a trail byte that is an ASCII letter in either case (0x41, 0x61).
  Write(reinterpret_cast<const char*>(u8"ア.qsb"), PageOf({Message("x")}));
  Write(reinterpret_cast<const char*>(u8"ヂ.qsb"), PageOf({Message("y")}));
  // These two checks hold only when string literals are compiled as CP932. In another encoding the
  // names would not collide and the test would prove nothing.
  ASSERT_EQ(std::string("ア"), "\x83\x41");
  ASSERT_EQ(std::string("ヂ"), "\x83\x61");
  TZuWord* first = data.Cache.GetWord("ア.qsb", 0);
  TZuWord* second = data.Cache.GetWord("ヂ.qsb", 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetGlyph(0)->GetCode(), 'x');
  EXPECT_EQ(second->GetGlyph(0)->GetCode(), 'y');
  EXPECT_EQ(data.Cache.Count(), 2);
}

TEST_F(MesDataTest, CacheKeepsSixteenWordsAPage) {
  std::vector<TBytes> messages;
  for (int i = 0; i < 17; ++i)
    messages.push_back(Message(std::string(1, static_cast<char>('a' + i))));
  Write("many.qsb", PageOf(messages));
  TMesDataCacheList& cache = data.Cache;
  for (int i = 0; i < 17; ++i) ASSERT_NE(cache.GetWord("many.qsb", i), nullptr);
  // Word 16 pushed out word 0, the least recently used, which leaves 16 down to 1 in the list.
  EXPECT_EQ(cache.DecodeCount, 17);
  const TMesDataCache& page = cache.Items(0);
  ASSERT_EQ(page.Count(), 16);
  EXPECT_EQ(page.Items(0).CommandIndex, 16);
  EXPECT_EQ(page.Items(15).CommandIndex, 1);
  // A hit at the very end of the list: word 1 moves to the front without a decode, and the page
  // reference taken above sees the new order.
  cache.GetWord("many.qsb", 1);
  EXPECT_EQ(cache.DecodeCount, 17);
  EXPECT_EQ(page.Items(0).CommandIndex, 1);
  // The seventeenth most recent was freed: decoded again.
  TZuWord* oldest = cache.GetWord("many.qsb", 0);
  EXPECT_EQ(cache.DecodeCount, 18);
  EXPECT_EQ(oldest->GetGlyph(0)->GetCode(), 'a');
}

TEST_F(MesDataTest, CacheAnswersNullForNoTextCommand) {
  // The page has commands 0 to 4, so these are one below the range, the comment inside it, the
  // first index past the end, and one far past it.
  for (const std::int32_t index : {-1, 1, 5, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(data.Cache.GetWord("msg.qsb", index), nullptr);
  }
  EXPECT_EQ(data.Cache.DecodeCount, 0);
  EXPECT_EQ(test::ErrorOf([&] { data.Cache.GetWord("gone.qsb", 0); }),
            "gone.qsb:ファイルがありません");
  // Only msg.qsb is listed: a page stays cached even when none of its commands gave a word, while
  // the file that could not be opened left no entry.
  EXPECT_EQ(data.Cache.Count(), 1);
}

TEST_F(MesDataTest, CacheKeepsNoMessageThatFailsToDecode) {
  Write("damaged.qsb", PageOf({TBytes{1, 2}}));
  EXPECT_EQ(test::ErrorOf([&] { data.Cache.GetWord("damaged.qsb", 0); }), "Stream read error");
  // The page file itself was readable and stays. Only the message failed, so no half-built word is
  // listed and the decode is not counted.
  ASSERT_EQ(data.Cache.Count(), 1);
  EXPECT_EQ(data.Cache.Items(0).Count(), 0);
  EXPECT_EQ(data.Cache.DecodeCount, 0);
}

// ---- rebuild from rows ----

TEST_F(MesDataTest, TextInsRowRebuiltTwiceDecodesOnce) {
  // First 0 and last -1 take the whole message.
  data.Rows.Add("msg.qsb", 2, 0, -1, 0, "");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pages.clear();
    data.Rebuild(word, pages, false, false, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(), (TRows{{0, "c|"}, {14, "d"}}));
  }
  EXPECT_EQ(data.Cache.DecodeCount, 1);
}

TEST_F(MesDataTest, TextInsRowTakesItsVariableValues) {
  struct TCase {
    std::int32_t Command;
    const char* VarText;
    bool History;
    const char* Text;
  };
  // Values are looked up by name among lines parted by CR LF, so $w is passed over for $v. The
  // last case has the same value as the one before but no history flag, and HISTCHAR then puts
  // nothing in front of "f".
  const TCase cases[] = {
      {3, "$v=XY", false, "XYe"},
      {3, "$w=1\r\n$v=Z", false, "Ze"},
      {4, "$h=Q", true, "Qf"},
      {4, "$h=Q", false, "f"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    pages.clear();
    data.Rows.Clear();
    data.Rows.Add("msg.qsb", c.Command, 0, -1, 0, c.VarText);
    data.Rebuild(word, pages, c.History, false, 0);
    EXPECT_EQ(Text(), c.Text);
  }
}

TEST_F(MesDataTest, HistoryRowsStackIntoOnePage) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, std::int32_t>> Rows;
    std::int32_t Offset;
    TRows Expected;
  };
  // Each built row moves the next one down by its height of 14, starting from the offset: -5, 9,
  // 23. A skipped row takes no height, so "c" still lands at 14 after two of them. A missing file
  // instead drops all rows after it, even those that could be read.
  const std::vector<TCase> cases = {
      {"two messages", {{"msg.qsb", 0}, {"msg.qsb", 2}}, 0, {{0, "ab"}, {14, "c|"}, {28, "d"}}},
      {"a negative offset starts above the top",
       {{"msg.qsb", 0}, {"msg.qsb", 2}},
       -5,
       {{-5, "ab"}, {9, "c|"}, {23, "d"}}},
      {"a missing page file ends the rows",
       {{"msg.qsb", 0}, {"gone.qsb", 0}, {"msg.qsb", 2}},
       0,
       {{0, "ab"}}},
      {"a row of no text command is skipped",
       {{"msg.qsb", 0}, {"msg.qsb", 1}, {"msg.qsb", -1}, {"msg.qsb", 2}},
       0,
       {{0, "ab"}, {14, "c|"}, {28, "d"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    pages.clear();
    data.Rows.Clear();
    for (const auto& [name, command] : c.Rows) data.Rows.Add(name, command, 0, -1, 14, "");
    data.Rebuild(word, pages, false, false, c.Offset);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(), c.Expected);
    const auto& rows = pages[0]->Children;
    // The page owns the rows it lists, grown to the lowest one.
    EXPECT_EQ(pages[0]->Owned.size(), rows.size());
    for (const TWdGlyph* row : rows) EXPECT_EQ(row->Parent, pages[0].get());
    EXPECT_EQ(pages[0]->Height, rows.back()->Y + rows.back()->Height);
  }
}

TEST_F(MesDataTest, HistoryRowsTakeTheirCharacterRange) {
  // Rows of a longer message, each its own character range.
  Write("long.qsb", PageOf({Message("abc\ndef")}));
  // Both ends of the range are inclusive and the line break counts as a character: in "abc\ndef" 4
  // to 5 is "de" and 1 to 3 is "bc" with its break. The rows appear in the order they were added,
  // not in message order, and share one decoded word.
  data.Rows.Add("long.qsb", 0, 4, 5, 14, "");
  data.Rows.Add("long.qsb", 0, 1, 3, 14, "");
  data.Rebuild(word, pages, false, false, 0);
  EXPECT_EQ(Rows(), (TRows{{0, "de"}, {14, "bc|"}}));
  EXPECT_EQ(data.Cache.DecodeCount, 1);
}

// ---- rebuild from old-style entries ----

TEST_F(MesDataTest, OldEntriesPackedAndUnpacked) {
  struct TCase {
    bool Packed;
    TRows Expected;
  };
  // Unpacked, a built entry takes its full height of 50, so the next starts at 50. Packed, it
  // takes only its rows, so the next starts at 14. The two skipped entries take no room either
  // way.
  for (const TCase& c : {TCase{false, {{0, "ab"}, {50, "c|"}, {64, "d"}}},
                         TCase{true, {{0, "ab"}, {14, "c|"}, {28, "d"}}}}) {
    SCOPED_TRACE(c.Packed);
    pages.clear();
    data.ClearEntries();
    data.AddEntry("msg.qsb", 0, TPoint{200, 50}, 0);
    // A page its message no longer lays out to is skipped.
    data.AddEntry("msg.qsb", 0, TPoint{200, 50}, 3);
    data.AddEntry("msg.qsb", 1, TPoint{200, 50}, 0);
    data.AddEntry("msg.qsb", 2, TPoint{200, 50}, 0);
    // Values unlike the entries' 200 x 50, so that the checks at the end show the word's own size
    // was put back after the entries' sizes had been used for layout.
    word.WrapWidth = 77;
    word.PageHeight = 88;
    data.Rebuild(word, pages, false, c.Packed, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(), c.Expected);
    EXPECT_EQ(word.WrapWidth, 77);
    EXPECT_EQ(word.PageHeight, 88);
  }
}

TEST_F(MesDataTest, OldEntryOfAWholeMessage) {
  // One entry of page index -1: the whole message at the entry's size, paged by its height.
  data.AddEntry("msg.qsb", 2, TPoint{200, 12}, -1);
  word.WrapWidth = 77;
  word.PageHeight = 88;
  data.RebuildOld(word, pages, false);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Rows(0), (TRows{{0, "c|"}}));
  EXPECT_EQ(Rows(1), (TRows{{0, "d"}}));
  EXPECT_EQ(word.WrapWidth, 77);
  EXPECT_EQ(word.PageHeight, 88);
}

TEST_F(MesDataTest, OldEntriesPutTheSizeBackOnAnError) {
  // A page file that ends inside its header.
  Write("bad.qsb", TBytes{117, 0, 0, 0, 1, 64});
  // The first entry can be built, so the error comes from the second, after the layout has already
  // been at work with the entries' size.
  data.AddEntry("msg.qsb", 0, TPoint{5, 6}, 0);
  data.AddEntry("bad.qsb", 0, TPoint{5, 6}, 0);
  word.WrapWidth = 77;
  word.PageHeight = 88;
  EXPECT_NE(test::ErrorOf([&] { data.RebuildOld(word, pages, true); }), "");
  EXPECT_EQ(word.WrapWidth, 77);
  EXPECT_EQ(word.PageHeight, 88);
}

TEST_F(MesDataTest, EmptinessAndEntries) {
  // Entries and rows each make the content non-empty on their own, so both are tried with the
  // other one absent.
  EXPECT_TRUE(data.IsEmpty());
  data.AddEntry("a", 1, TPoint{2, 3}, 4);
  EXPECT_FALSE(data.IsEmpty());
  data.ClearEntries();
  EXPECT_TRUE(data.IsEmpty());
  data.Rows.Add("a", 1, 0, -1, 0, "");
  EXPECT_FALSE(data.IsEmpty());
  // No rows and no entries: nothing is built, and the word is emptied.
  data.Rows.Clear();
  // A glyph left over from earlier use, to show that a rebuild with nothing to build still clears
  // the word. One page without rows is made all the same.
  word.AddGlyph(word.CreateGlyph(WK_INDENT));
  data.Rebuild(word, pages, false, false, 0);
  EXPECT_EQ(word.GetCount(), 0);
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Rows().empty());
}

// ---- save form ----

struct TB {
  TBytes b;
  // Appends the low byte first. The value goes through an unsigned type so that negative numbers
  // are written as their two's complement bytes: -2 gives FE FF FF FF.
  TB& i32(std::int32_t v) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The length counts bytes, not characters: "一.qsb" in system text is 6, two for the first
  // character and four for the rest.
  TB& str(const std::string& s) {
    i32(static_cast<std::int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

TBytes Saved(const TOrviNewMesData& d) {
  TMemoryStream out;
  d.SaveToStream(out);
  return TBytes(out.Memory(), out.Memory() + out.GetSize());
}

TMemoryStream StreamOf(const TBytes& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, where a load would find nothing to read.
  s.SetPosition(0);
  return s;
}

TEST(MesDataSave, RoundTripAt144) {
  TOrviNewMesData d;
  // The values include an empty name, negative numbers and a text with a line end, so that none of
  // them is changed or dropped on the way through.
  d.AddEntry("一.qsb", 3, TPoint{300, 200}, 1);
  d.AddEntry("", -2, TPoint{-1, 7}, 0);
  d.Rows.Add("二.qsb", 0, 0, -1, 20, "$a=1\r\n$b=二");
  d.Rows.Add("", 5, 3, 9, 30, "");
  const TBytes bytes = Saved(d);
  // Field by field: the entry arrays block by block, then the rows.
  const TBytes expected = TB().i32(2)
                              .str("一.qsb")
                              .str("")
                              .i32(3)
                              .i32(-2)
                              .i32(1)
                              .i32(0)
                              .i32(300)
                              .i32(200)
                              .i32(-1)
                              .i32(7)
                              .i32(2)
                              .str("二.qsb")
                              .i32(0)
                              .i32(0)
                              .i32(-1)
                              .i32(20)
                              .str("$a=1\r\n$b=二")
                              .str("")
                              .i32(5)
                              .i32(3)
                              .i32(9)
                              .i32(30)
                              .str("")
                              .i32(50)
                              .b;
  // Entries are stored as one array after another, rows as one whole record after another. The
  // closing 50 is the total height of the rows, 20 + 30.
  EXPECT_EQ(bytes, expected);
  TOrviNewMesData read;
  TMemoryStream s = StreamOf(bytes);
  read.LoadFromStream(s, 144);
  // The load must stop exactly at the end of its record, because in a larger stream other data may
  // follow.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(read.PageNames, d.PageNames);
  EXPECT_EQ(read.CommandIndices, d.CommandIndices);
  EXPECT_EQ(read.PageIndices, d.PageIndices);
  EXPECT_EQ(read.Points, d.Points);
  EXPECT_EQ(read.Rows.VarTexts, d.Rows.VarTexts);
  EXPECT_EQ(Saved(read), bytes);
}

TEST(MesDataSave, OlderVersions) {
  struct TCase {
    const char* Name;
    std::int32_t Version;
    TBytes Bytes;
    std::size_t Entries;
    std::int32_t Rows;
    std::int64_t Left;  // bytes after the record that are not its own
  };
  const std::vector<TCase> cases = {
      // 112: the entries alone; what follows belongs to the next record.
      {"112", 112, TB().i32(1).str("a.qsb").i32(3).i32(-1).i32(10).i32(20).i32(99).b, 1, 0, 4},
      // 120: no entries (and no arrays), rows without their VAR text.
      {"120", 120, TB().i32(0).i32(1).str("b").i32(2).i32(0).i32(-1).i32(30).i32(30).b, 0, 1, 0},
      {"negative entry count", 120, TB().i32(-3).i32(0).i32(0).b, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOrviNewMesData d;
    // A row from before the load: it must be gone afterwards, even at version 112, whose record
    // holds no rows at all.
    d.Rows.Add("old", 1, 0, -1, 5, "x");
    TMemoryStream s = StreamOf(c.Bytes);
    d.LoadFromStream(s, c.Version);
    // For 112 the four bytes left are the 99, which a reader expecting a row count would have
    // swallowed.
    EXPECT_EQ(s.GetSize() - s.GetPosition(), c.Left);
    EXPECT_EQ(d.PageNames.size(), c.Entries);
    EXPECT_EQ(d.Points.size(), c.Entries);
    EXPECT_EQ(d.Rows.Count(), c.Rows);
  }
  TOrviNewMesData d;
  TMemoryStream s = StreamOf(TB().i32(1).str("a.qsb").i32(3).i32(-1).i32(10).i32(20).b);
  d.LoadFromStream(s, 112);
  EXPECT_EQ(d.PageNames[0], "a.qsb");
  EXPECT_EQ(d.CommandIndices[0], 3);
  EXPECT_EQ(d.PageIndices[0], -1);
  EXPECT_EQ(d.Points[0], (TPoint{10, 20}));
  // Loaded into the same object as before, so its entry must give way to an empty list. The
  // missing VAR text reads as empty, and the last number is the total height.
  TMemoryStream rows =
      StreamOf(TB().i32(0).i32(1).str("b").i32(2).i32(0).i32(-1).i32(30).i32(30).b);
  d.LoadFromStream(rows, 120);
  EXPECT_EQ(d.Rows.PageNames[0], "b");
  EXPECT_EQ(d.Rows.CommandIndices[0], 2);
  EXPECT_EQ(d.Rows.Lasts[0], -1);
  EXPECT_EQ(d.Rows.Heights[0], 30);
  EXPECT_EQ(d.Rows.VarTexts[0], "");
  EXPECT_EQ(d.Rows.TotalHeight, 30);
}

TEST(MesDataSave, DamagedCountsLeaveTheContent) {
  // The damage sits in a different place each time: in either count, in the entry arrays after a
  // good name, or inside a row after a good entry part. All end in the same error text.
  const std::vector<std::pair<const char*, TBytes>> cases = {
      {"entry count past the bytes", TB().i32(1000).str("a").b},
      {"row count past the bytes", TB().i32(0).i32(50).str("r").i32(1).b},
      {"short entry arrays", TB().i32(1).str("a.qsb").i32(3).b},
      {"short rows", TB().i32(0).i32(1).str("b").i32(2).b},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TOrviNewMesData d;
    // One entry and one row, so that a load which had already replaced either part before failing
    // would show.
    d.AddEntry("keep", 1, TPoint{2, 3}, 4);
    d.Rows.Add("row", 5, 0, -1, 6, "v");
    const TBytes before = Saved(d);
    TMemoryStream s = StreamOf(bytes);
    EXPECT_EQ(test::ErrorOf([&] { d.LoadFromStream(s, 144); }), "Stream read error");
    // Comparing the saved bytes covers each stored field at once. It holds only if a load leaves
    // the old content as it was until the whole record has been read.
    EXPECT_EQ(Saved(d), before);
  }
}

}  // namespace
}  // namespace orvi
