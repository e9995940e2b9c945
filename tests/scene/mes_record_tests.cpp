// The message window's save record and its rebuild after a game load: the record written, read
// and written again; records of older versions laid out by hand; damaged and truncated records;
// and, as the strongest oracle, a game run straight beside the same game saved at every frame
// and loaded into a fresh engine that goes on from there.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx_memory.h"
#include "host/hostglobals.h"
#include "platform/discs.h"
#include "scene/basepanel.h"
#include "scene/qitemex/mes.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/scenekinds.h"
#include "scene/readmarks_link.h"
#include "scene/scene_display.h"
#include "script/dbs/dbtables.h"
#include "script/pages/page.h"
#include "script/params/property_table.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/fake_font_rasterizer.h"
#include "support/frame_driver.h"
#include "support/list_font_catalog.h"
#include "support/scene_harness.h"
#include "support/script_world.h"
#include "support/script_writer.h"
#include "support/settings_writer.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "support/word_writer.h"
#include "text/fontpixels/fontpixels.h"
#include "text/fontpixels/fontpixels_draw.h"
#include "text/historyformats_link.h"

namespace orvi::test {
namespace {

// ---- shared helpers

const char kFace[] = "ＭＳ ゴシック";

// The glyph renderer over the test rasteriser while it lives.
class TGlyphs {
 public:
  TGlyphs() { FontPixelMan = std::make_unique<TFontPixelManager>(m_catalog, m_rasterizer); }
  ~TGlyphs() { FontPixelMan.reset(); }

 private:
  test::TListFontCatalog m_catalog{{{kFace, true, true, SHIFTJIS_CHARSET}}};
  TFakeFontRasterizer m_rasterizer;
};

TBytes RecordOf(const TOrviObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return Contents(s);
}

TBytes SceneRecord() {
  TMemoryStream s;
  Bases->SaveToStream(s);
  return Contents(s);
}

// The offset of the first byte in which two records differ, -1 when they are the same.
long FirstDifference(const TBytes& a, const TBytes& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

TPageField DataField(std::vector<std::uint8_t> bytes) {
  return TPageField{'D', std::move(bytes), {}, 0, {}};
}

// Hiragana from あ on (the even codes of the row), `count` of them.
std::vector<std::uint16_t> Kana(std::uint16_t from, int count) {
  std::vector<std::uint16_t> codes;
  for (int i = 0; i < count; ++i) codes.push_back(static_cast<std::uint16_t>(from + 2 * i));
  return codes;
}

// The compiled message of the equivalence game: two pages of two rows each at font size 12 in a
// window 60 wide and 26 high. The first page's second row holds the EVENT "note" after its first
// character; the second page ends in a linked run. Every character waits 30 ms.
std::vector<std::uint8_t> GameMessage(int extraCharacters = 0) {
  TWordStreamWriter w;
  TWordStyle style;
  style.Size = 12;
  w.Style(style);
  auto chars = [&](const std::vector<std::uint16_t>& codes, const std::string& link = {}) {
    for (const std::uint16_t c : codes) w.Char(c, 0, link, 30);
  };
  chars(Kana(0x82A0, 4 + extraCharacters));
  w.Return(0);
  chars(Kana(0x82A9, 1));
  w.Event("note");
  chars(Kana(0x82AB, 3));
  w.Return(0);
  chars(Kana(0x82B3, 4));
  w.Return(0);
  chars(Kana(0x82BD, 2));
  chars(Kana(0x82C2, 2), "go");
  return w.Bytes();
}

// ---- records of one window in a scene of its own

// A scene root with the player's kinds, installed as the global scene, over a game folder, with
// the glyph renderer.
class MesRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterSceneKinds();
    m_scene = std::make_unique<TOrviBaseList>();
    m_scene->SetWidth(96);
    m_scene->SetHeight(64);
    Bases = m_scene.get();
    ScriptHost().Log = [this](const std::string& line) { Log.push_back(line); };
  }
  void TearDown() override {
    ScriptHost().Log = nullptr;
    Bases = nullptr;
    m_fresh.reset();
    m_scene.reset();
  }

  TOrviMes& NewWindow(const std::string& name, TOrviBaseList& scene) {
    auto* w = dynamic_cast<TOrviMes*>(scene.CreateByType(QT_MES));
    EXPECT_NE(w, nullptr);
    w->SetName(name);
    w->SetParent(scene.GetActiveLayer());
    w->SetLeft(4);
    w->SetTop(6);
    w->SetWidth(60);
    w->SetHeight(26);
    w->SetDelay(100);
    return *w;
  }
  TOrviMes& NewWindow(const std::string& name = "mes") { return NewWindow(name, *m_scene); }

  // Frames of the scene alone: the clock, the tick and the paint.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      GameClock += 16;
      FrameElapsed = 16;
      m_scene->Tick();
      m_scene->Draw();
    }
  }

  // A page file holding a TextIns of `message` at command 0.
  void WriteTextInsPage(const std::string& name, const std::vector<std::uint8_t>& message) {
    TScriptWriter page(name);
    page.Raw(20, {DataField(message), ExprField("\"mes\""), ExprField("TRUE"), ExprField("FALSE"),
                  ExprField("FALSE")});
    World.Write(page);
  }
  // What TextIns does to a window, with read marks.
  void ShowTextIns(TOrviMes& w, const std::string& page) {
    w.SetSourceMode(kMesSourceTextIns);
    w.SetMessageKey(page);
    w.SetCommandIndex(0);
    w.ClearRows();
    w.AddRow(page, 0, 0, -1, 0, std::string());
    w.SetPacked(false);
    w.RebuildPages(false);
    if (w.GetCount() > 0) w.SetIndex(0);
  }

  // A fresh scene read from the record `bytes` at `version`, installed as the global scene.
  TOrviBaseList& LoadScene(const TBytes& bytes, std::int32_t version = 144) {
    m_fresh = std::make_unique<TOrviBaseList>();
    Bases = m_fresh.get();
    TMemoryStream s = StreamOf(bytes);
    m_fresh->LoadFromStream(s, version);
    return *m_fresh;
  }
  TOrviMes* Window(TOrviBaseList& scene, const std::string& name = "mes") {
    return dynamic_cast<TOrviMes*>(scene.FindControl(name));
  }

  TScriptWorld World{false};
  TGlyphs Glyphs;
  std::vector<std::string> Log;
  std::unique_ptr<TOrviBaseList> m_scene;
  std::unique_ptr<TOrviBaseList> m_fresh;
};

// The page states: each page's reveal state in order, as the record's last item holds them.
TBytes PageStates(const TOrviMes& w) {
  TMemoryStream s;
  for (const auto& page : w.Pages()) page->SaveReveal(s);
  return Contents(s);
}

// The alphas of the page's shown glyphs (characters and pictures), in order.
std::vector<std::int32_t> Alphas(const TWdPage& page) {
  std::vector<std::int32_t> out;
  for (std::int32_t r = 0; r < page.GetChildCount(); ++r) {
    const TWdGlyph* row = page.GetChild(r);
    for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
      if (const auto* real = dynamic_cast<const TWdReal*>(row->GetChild(i)))
        out.push_back(real->GetAlpha());
    }
  }
  return out;
}

TEST_F(MesRecordTest, WriteReadWriteIsByteIdenticalAndTheRestoreShowsTheSavedPage) {
  WriteTextInsPage("m.qsb", GameMessage());
  // One window of each source: markup, a text command, and one never given text; handlers and
  // flags set, the first two revealing.
  TOrviMes& text = NewWindow("text");
  text.SetOnPlayEnd("end.qsb");
  text.SetOnNotify("note.qsb");
  text.SetTextPaused(true);
  text.SetTextDelay(300);
  text.SetOnIdle("idle.qsb");
  text.SetCaptureLink(true);
  text.SetText("あいうえお\r\nかきくけこ\r\nさしすせそ\r\nたちつてと");
  TOrviMes& ins = NewWindow("mes");
  ins.SetOnPlaying("playing.qsb");
  ShowTextIns(ins, "m.qsb");
  TOrviMes& empty = NewWindow("empty");
  empty.SetOnLink("link.qsb");
  Frames(9);
  text.SetTextPaused(false);
  ins.SetIndex(1);
  Frames(5);
  ASSERT_GE(text.GetCount(), 2);
  ASSERT_EQ(ins.GetCount(), 2);
  ASSERT_FALSE(ins.ShownPage()->Fading.empty());  // a glyph still fading is saved whole

  const TBytes saved = SceneRecord();
  const TBytes insStates = PageStates(ins);
  const std::vector<std::int32_t> insAlphas = Alphas(*ins.ShownPage());

  TOrviBaseList& fresh = LoadScene(saved);
  EXPECT_EQ(FirstDifference(SceneRecord(), saved), -1);  // the kept states written as read
  fresh.RestoreMessageWindows();
  EXPECT_EQ(FirstDifference(SceneRecord(), saved), -1);  // and the rebuilt pages write them
  EXPECT_TRUE(Log.empty());

  TOrviMes* loaded = Window(fresh);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetIndex(), 1);
  EXPECT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->SourceMode(), kMesSourceTextIns);
  EXPECT_EQ(loaded->MessageKey(), "m.qsb");
  EXPECT_EQ(PageStates(*loaded), insStates);
  // The fading glyphs come back whole; the others as they were.
  const std::vector<std::int32_t> alphas = Alphas(*loaded->ShownPage());
  ASSERT_EQ(alphas.size(), insAlphas.size());
  for (std::size_t i = 0; i < alphas.size(); ++i) {
    EXPECT_EQ(alphas[i], insAlphas[i] > 0 ? 255 : 0) << i;
  }
  EXPECT_TRUE(loaded->ShownPage()->Fading.empty());
  EXPECT_FALSE(loaded->ReRenderMarked());
  // A second restore has nothing left to do.
  fresh.RestoreMessageWindows();
  EXPECT_EQ(FirstDifference(SceneRecord(), saved), -1);
}

// The rows carry the shown text command page's variable values; the rows of a history display
// keep their own.
TEST_F(MesRecordTest, TheRowsCarryTheVariableValuesOfATextCommandPageOnly) {
  struct TCase {
    std::uint8_t Mode;
    std::string Expected;
  };
  for (const TCase& c : {TCase{kMesSourceTextIns, "v=5"}, TCase{kMesSourceHistory, "a=1"},
                         TCase{kMesSourceText, "a=1"}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    TOrviMes& w = NewWindow("w" + std::to_string(c.Mode));
    w.SetText("あいう");
    w.AddRow("m.qsb", 0, 0, -1, 12, "a=1");
    w.SetSourceMode(c.Mode);
    w.ShownPage()->VarValues = "v=5";
    const TBytes record = RecordOf(w);
    EXPECT_EQ(w.MesData().Rows.VarTexts,
              std::vector<std::string>{"a=1"});  // the save changes nothing
    TOrviMes& back = NewWindow("back" + std::to_string(c.Mode));
    TMemoryStream s = StreamOf(record);
    back.LoadFromStream(s, 144);
    EXPECT_EQ(back.MesData().Rows.VarTexts, std::vector<std::string>{c.Expected});
  }
}

// ---- records of older versions, laid out by hand

void WriteControlPart(TStream& s, std::int32_t version) {
  WriteStreamString(s, "old");  // name
  WriteStreamInt(s, 5);         // priority
  if (version >= 104) WriteStreamInt(s, 0);
  if (version >= 120) WriteStreamString(s, "");
  for (std::int32_t v : {4, 6, 60, 26, 0, 0}) WriteStreamInt(s, v);
  WriteStreamByte(s, 0);  // position zoomed
  if (version >= 130) {
    for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);
  }
  if (version >= 104) {
    for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);
    WriteStreamByte(s, 0);
  }
  WriteStreamByte(s, 1);  // visible
  WriteStreamInt(s, 0);
  for (std::int32_t v : {0, 0, 1, 1}) WriteStreamInt(s, v);
  WriteStreamByte(s, 0);
  WriteStreamString(s, "");
  const int mouse = version >= 102 ? 9 : 8;
  for (int i = 0; i < mouse; ++i) WriteStreamString(s, "");
  if (version >= 118) {
    WriteStreamByte(s, 0);
    for (int i = 0; i < 5; ++i) WriteStreamString(s, "");
  }
  WriteStreamInt(s, 0);  // children
}

void WriteSettingsPart(TStream& s, std::int32_t version) {
  for (std::int32_t v : {4, 6, 14}) WriteStreamInt(s, v);  // origin, default size
  WriteStreamString(s, kFace);
  for (std::int32_t v : {0x123456, 26, 60, 3, 2}) WriteStreamInt(s, v);
  WriteStreamByte(s, 1);  // paging
  for (std::int32_t v : {0xFF, 0xFF00, 100, 0x808080, 200}) WriteStreamInt(s, v);
  WriteStreamByte(s, 0);  // paused
  for (std::int32_t v : {0, 0, 256}) WriteStreamInt(s, v);
  WriteStreamByte(s, 1);                        // events on
  if (version >= 110) WriteStreamInt(s, 0x11);  // shadow colour
  if (version > 110) {
    WriteStreamInt(s, 1);
    WriteStreamInt(s, 2);
  }
  if (version > 140) WriteStreamByte(s, 1);
}

void WriteMesDataPart(TStream& s, std::int32_t version) {
  WriteStreamInt(s, 0);  // no old-style entries
  if (version <= 112) return;
  WriteStreamInt(s, 1);
  WriteStreamString(s, "m.qsb");
  for (std::int32_t v : {3, 0, -1, 0}) WriteStreamInt(s, v);
  if (version > 123) WriteStreamString(s, "");
  WriteStreamInt(s, 0);  // total height
}

// The window's own items of a save of `version`, the gated ones written only when it has them.
TBytes OldRecord(std::int32_t version) {
  TMemoryStream s;
  WriteControlPart(s, version);
  WriteSettingsPart(s, version);
  WriteMesDataPart(s, version);
  WriteStreamByte(s, 1);                    // packed
  if (version > 112) WriteStreamInt(s, 7);  // first-row offset
  WriteStreamString(s, "あい");
  for (std::int32_t v : {1, 3, 9}) WriteStreamInt(s, v);  // page index, scroll, reserved
  for (const char* t : {"r1", "r2", "r3", "playing", "start", "end", "link", "notify"})
    WriteStreamString(s, t);
  WriteStreamByte(s, 1);
  WriteStreamByte(s, 0);
  WriteStreamInt(s, 128);
  WriteStreamByte(s, 1);  // source mode
  WriteStreamString(s, "m.qsb");
  WriteStreamInt(s, 3);
  if (version > 103) WriteStreamString(s, "idle");
  if (version >= 120) WriteStreamByte(s, 1);
  WriteStreamInt(s, 2);  // two bytes of page states
  WriteStreamByte(s, 0xAB);
  WriteStreamByte(s, 0xCD);
  return Contents(s);
}

TEST_F(MesRecordTest, OlderRecordsReadAsTheirVersionsHoldThem) {
  for (const std::int32_t version : {103, 104, 112, 113, 119, 120, 144}) {
    SCOPED_TRACE(version);
    TOrviMes& w = NewWindow("w" + std::to_string(version));
    const TBytes bytes = OldRecord(version);
    TMemoryStream s = StreamOf(bytes);
    ASSERT_EQ(ErrorOf([&] { w.LoadFromStream(s, version); }), "");
    EXPECT_EQ(s.GetPosition(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(w.GetName(), "old");
    EXPECT_EQ(w.FirstRow(), version > 112 ? 7 : 0);
    EXPECT_EQ(w.GetOnIdle(), version > 103 ? "idle" : "");
    EXPECT_EQ(w.GetCaptureLink(), version >= 120);
    // The items around the gated ones.
    EXPECT_EQ(w.MesData().Rows.Count(), version > 112 ? 1 : 0);
    EXPECT_TRUE(w.Packed());
    EXPECT_EQ(w.MarkupText(), "あい");
    EXPECT_EQ(w.GetIndex(), 1);
    EXPECT_EQ(w.GetScrollY(), 3);
    EXPECT_EQ(w.GetOnPlaying(), "playing");
    EXPECT_EQ(w.GetOnPlayStart(), "start");
    EXPECT_EQ(w.GetOnPlayEnd(), "end");
    EXPECT_EQ(w.GetOnLink(), "link");
    EXPECT_EQ(w.GetOnNotify(), "notify");
    EXPECT_TRUE(w.GetPaused());
    EXPECT_FALSE(w.GetTextPaused());
    EXPECT_EQ(w.GetTextDelay(), 128);
    EXPECT_EQ(w.SourceMode(), kMesSourceTextIns);
    EXPECT_EQ(w.MessageKey(), "m.qsb");
    EXPECT_EQ(w.CommandIndex(), 3);
    EXPECT_EQ(w.GetFontHeight(), 14);
    EXPECT_EQ(w.GetFontShadowColor(), version >= 110 ? 0x11 : 0);
    // Stored directly: no setter ran, so the word keeps the record's own settings.
    EXPECT_EQ(w.Word().Speed, 256);
    EXPECT_EQ(w.Word().EventsOn, 1);
    // Written back in the newest form: every gated item present, the states as they were read.
    const TBytes again = RecordOf(w);
    const TBytes newest = OldRecord(144);
    ASSERT_GE(again.size(), 6u);
    EXPECT_EQ(TBytes(again.end() - 6, again.end()), TBytes(newest.end() - 6, newest.end()));
  }
}

TEST_F(MesRecordTest, TruncatedAndOversizedRecordsRaiseAClearError) {
  TOrviMes& w = NewWindow();
  w.SetOnNotify("n");
  w.SetText("あいうえお\r\nかきくけこ\r\nさしすせそ");
  Frames(6);
  const TBytes whole = RecordOf(w);
  const std::vector<std::string> clear = {"Stream read error", kDamagedData, "Invalid string data"};
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TOrviMes& back = NewWindow("cut");
    TMemoryStream s = StreamOf(TBytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    const std::string error = ErrorOf([&] { back.LoadFromStream(s, 144); });
    EXPECT_NE(std::find(clear.begin(), clear.end(), error), clear.end()) << error;
    back.Release();
    m_scene->Tick();
  }
  // A count of page-state bytes beyond the record, or below zero, is damaged data.
  const std::int32_t states = static_cast<std::int32_t>(PageStates(w).size());
  const std::size_t at = whole.size() - static_cast<std::size_t>(states) - 4;
  for (const std::int32_t n : {states + 1, 0x7FFFFFFF, -1}) {
    SCOPED_TRACE(n);
    TMemoryStream s;
    s.Write(whole.data(), static_cast<std::int64_t>(at));
    WriteStreamInt(s, n);
    s.Write(whole.data() + at + 4, states);
    s.SetPosition(0);
    TOrviMes& back = NewWindow("big");
    EXPECT_EQ(ErrorOf([&] { back.LoadFromStream(s, 144); }), kDamagedData);
    back.Release();
    m_scene->Tick();
  }
}

// A page state that does not fit its page leaves that page and those after it at the start of
// their reveal, with a log line; the pages before it, and the load, go on.
TEST_F(MesRecordTest, PageStatesThatDoNotFitRestartFromThatPage) {
  TOrviMes& w = NewWindow();
  w.SetText("あいうえお\r\nかきくけこ\r\nさしすせそ\r\nたちつてと\r\nなにぬねの");
  ASSERT_EQ(w.GetCount(), 3);
  Frames(40);  // page 0 revealed to its end
  w.SetIndex(1);
  Frames(8);  // page 1 half way
  const TBytes whole = RecordOf(w);
  const TBytes states = PageStates(w);
  TMemoryStream page0;
  w.Pages()[0]->SaveReveal(page0);
  const std::size_t size0 = static_cast<std::size_t>(page0.GetSize());
  const TBytes head(whole.begin(), whole.end() - static_cast<long>(states.size()) - 4);
  ASSERT_GT(w.ShownPage()->RowIndex + w.ShownPage()->GlyphIndex, 0);

  struct TWas {
    std::int32_t RowIndex, GlyphIndex;
    std::uint8_t FinishedReported;
  };
  std::vector<TWas> was;
  for (const auto& page : w.Pages())
    was.push_back({page->RowIndex, page->GlyphIndex, page->FinishedReported});
  w.SetPaused(true);  // it stays as saved while the loaded ones run
  struct TCase {
    const char* Name;
    TBytes States;
    int FirstReset;  // 3: none
  };
  TBytes cutInside1(states.begin(), states.begin() + static_cast<long>(size0) + 20);
  TBytes longer = states;
  longer.insert(longer.end(), {1, 2, 3, 4});
  TBytes hugeEvents = states;
  hugeEvents[13] = 0xFF;  // page 0's pending-events length
  hugeEvents[14] = 0xFF;
  hugeEvents[15] = 0xFF;
  hugeEvents[16] = 0x7F;
  // Values that do not fit their page: page 1's row index past its rows, page 2's last alpha
  // 300, page 0's finished byte 2.
  TBytes rowPast = states;
  rowPast[size0 + 4] = 9;
  TBytes alpha300 = states;
  alpha300[alpha300.size() - 4] = 0x2C;
  alpha300[alpha300.size() - 3] = 0x01;
  TBytes finished2 = states;
  finished2[12] = 2;
  const TCase cases[] = {
      {"whole", states, 3},
      {"page 1's row index past its rows", rowPast, 1},
      {"page 2's alpha 300", alpha300, 2},
      {"page 0's finished byte 2", finished2, 0},
      // Parts that do not fill the states: written for other pages.
      {"cut inside page 1", cutInside1, 0},
      {"cut after page 0", TBytes(states.begin(), states.begin() + static_cast<long>(size0)), 0},
      {"bytes left over", longer, 0},
      {"none", {}, 0},
      {"events longer than the record", hugeEvents, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    TMemoryStream s;
    s.Write(head.data(), static_cast<std::int64_t>(head.size()));
    WriteStreamInt(s, static_cast<std::int32_t>(c.States.size()));
    if (!c.States.empty()) s.Write(c.States.data(), static_cast<std::int64_t>(c.States.size()));
    s.SetPosition(0);
    TOrviMes& back = NewWindow("back");
    ASSERT_EQ(ErrorOf([&] { back.LoadFromStream(s, 144); }), "");
    back.RestoreAfterLoad();
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetIndex(), 1);
    EXPECT_EQ(Log.size(), c.FirstReset < 3 ? 1u : 0u);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const TWdPage& page = *back.Pages()[static_cast<std::size_t>(i)];
      if (i >= c.FirstReset) {
        EXPECT_EQ(page.RowIndex, 0);
        EXPECT_EQ(page.GlyphIndex, 0);
        EXPECT_EQ(page.FinishedReported, 0);
        EXPECT_TRUE(page.PendingEvents.empty());
      } else {
        EXPECT_EQ(page.RowIndex, was[static_cast<std::size_t>(i)].RowIndex);
        EXPECT_EQ(page.GlyphIndex, was[static_cast<std::size_t>(i)].GlyphIndex);
        EXPECT_EQ(page.FinishedReported, was[static_cast<std::size_t>(i)].FinishedReported);
      }
    }
    // The shown page starts hidden when its state was not taken.
    const std::vector<std::int32_t> alphas = Alphas(*back.ShownPage());
    const bool hidden = std::all_of(alphas.begin(), alphas.end(), [](int a) { return a == 0; });
    EXPECT_EQ(hidden, c.FirstReset <= 1);
    // And it reveals from there.
    back.Release();
    Frames(1);
  }
}

// Content that no longer builds costs its window the pages, with a log line; the load goes on.
TEST_F(MesRecordTest, ContentThatNoLongerBuildsLeavesTheWindowEmpty) {
  TOrviMes& w = NewWindow();
  // The parser refuses a link without its target after the text is kept.
  EXPECT_NE(ErrorOf([&] { w.SetText("あ<A>い</A>"); }), "");
  ASSERT_EQ(w.MarkupText(), "あ<A>い</A>");
  TOrviBaseList& fresh = LoadScene(SceneRecord());
  fresh.RestoreMessageWindows();
  TOrviMes* loaded = Window(fresh);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetCount(), 0);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_NE(Log[0].find("\"mes\""), std::string::npos) << Log[0];
}

// A line spacing of any int32 (a script's LINESPACE, a saved game's settings) lays the text out
// without wrapping the rows' positions (the sanitizer build checks the arithmetic).
TEST_F(MesRecordTest, AnyLineSpacingLaysOut) {
  for (const std::int32_t spacing : {INT32_MAX, INT32_MIN, INT32_MAX / 3, -40}) {
    SCOPED_TRACE(spacing);
    TOrviMes& w = NewWindow("w" + std::to_string(spacing));
    w.SetHeight(100000);
    w.SetLineSpace(spacing);
    w.SetText("あ\r\nい\r\nう\r\nえ\r\nお");
    ASSERT_GE(w.GetCount(), 1);
    std::int64_t last = 0;
    for (const auto& page : w.Pages()) {
      for (std::int32_t r = 0; r < page->GetChildCount(); ++r) {
        const std::int64_t y = page->GetChild(r)->Y;
        EXPECT_LE(std::abs(y), std::int64_t{1} << 29);
        if (r > 0) {
          EXPECT_EQ(y > last, spacing > 0) << r;  // in the direction of the spacing
        }
        last = y;
      }
    }
    Frames(2);
  }
}

// A large glyph's border is drawn with the widest border whose passes stay within the work limit
// (a page of large bordered text from a save took 25 seconds to render); small glyphs keep the
// widest border there is.
TEST(MesGlyphBorder, ALargeGlyphsBorderIsNarrowedToTheWorkLimit) {
  const auto draw = [](std::int32_t side, std::int32_t width) {
    TDIBX glyph;
    glyph.SetSize(side, side, 8);
    for (std::int32_t y = 0; y < side; ++y)
      for (std::int32_t x = 0; x < side; ++x) glyph.SetPixel(x, y, (x * 7 + y * 13) % 256);
    TDIBX colour, mask;
    colour.SetSize(side + 40, side + 40, 32);
    colour.Fill(0x102030);
    mask.SetSize(side + 40, side + 40, 8);
    mask.Fill(0);
    GlyphDrawBorder(colour, mask, glyph, 20, 20, 0xC0A080, width);
    std::vector<std::uint32_t> out;
    for (const TDIBX* s : {&colour, &mask})
      for (std::int32_t y = 0; y < s->GetHeight(); ++y)
        for (std::int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(s->GetPixel(x, y));
    return out;
  };
  // 1600 pixels: the 624 offsets of a width of 12 fit 2^20 pixel passes, the 728 of 13 do not.
  EXPECT_EQ(draw(40, 16), draw(40, 12));
  EXPECT_NE(draw(40, 16), draw(40, 11));
  // 30 x 30 keeps the widest border.
  EXPECT_NE(draw(30, 16), draw(30, 15));
  EXPECT_EQ(draw(30, 20), draw(30, 16));
}

// The message window's record among the seeds of the scene-record fuzz entry point, led by the
// two bytes that pick version 144: a scene of the three windows of the round trip above, whose
// text-command window shows nothing (the fuzz entry point has no page files), one revealing
// with its states, and one without content. Rewritten with ORVI_UPDATE_GOLDENS=1.
TEST_F(MesRecordTest, SceneRecordSeedOfTheFuzzEntryPoint) {
  TOrviMes& text = NewWindow("text");
  text.SetOnPlayEnd("end.qsb");
  text.SetOnNotify("note.qsb");
  text.SetCaptureLink(true);
  text.SetText("あいうえお\r\n<A HREF=\"x\">かきく</A>けこ\r\nさしすせそ\r\nたちつてと");
  TOrviMes& rows = NewWindow("rows");
  rows.SetSourceMode(kMesSourceHistory);
  rows.AddRow("m.qsb", 2, 0, 5, 14, "a=1");
  rows.AddRow("m.qsb", 3, 0, -1, 14, "");
  rows.SetFirstRow(-3);
  NewWindow("empty").SetOnIdle("idle.qsb");
  Frames(12);
  const TBytes saved = SceneRecord();
  TBytes seed = {44, 0};
  seed.insert(seed.end(), saved.begin(), saved.end());
  const std::string file = std::string(ORVI_FUZZ_CORPUS_DIR) + "/scene_record/mes_windows_144";
  const char* update = std::getenv("ORVI_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") WriteFileBytes(file, seed);
  EXPECT_EQ(ReadFileBytes(file), seed);
}

// ---- the game save: a game run straight beside the same game saved and loaded

constexpr std::int32_t kSceneWidth = 96;
constexpr std::int32_t kSceneHeight = 64;
constexpr int kFrames = 110;
constexpr std::int32_t kSlot = 4;

// The game: a message window that announces each page, counts its events and turns to the next
// page when one has been revealed to its end; a TextIns with read marks that waits while the
// window has pages; "done" once the last page has been revealed. A second window shows markup
// given to its TEXT and announces it. The log variable keeps the order of the handlers.
void WriteGame(const std::string& folder, const std::vector<std::uint8_t>& message) {
  TScriptWriter start("start.qsb");
  for (const char* name : {"starts", "notes", "ends", "idx", "cnt", "done", "log"})
    start.VarNew(name, PT_INT, "0", vsGlobal);
  start.Creator(10, {{PR_NAME, "\"mes\""},
                     {PR_PARENT, "\"\""},
                     {PR_LEFT, "4"},
                     {PR_TOP, "6"},
                     {PR_WIDTH, "60"},
                     {PR_HEIGHT, "26"},
                     {PR_DELAY, "100"},
                     {PR_ONPLAYSTART, "\"ps.qsb\""},
                     {PR_ONNOTIFY, "\"note.qsb\""},
                     {PR_ONPLAYEND, "\"end.qsb\""}});
  // A second window shows markup of its own, announced as it is given.
  start.Creator(10, {{PR_NAME, "\"txt\""},
                     {PR_PARENT, "\"\""},
                     {PR_LEFT, "4"},
                     {PR_TOP, "36"},
                     {PR_WIDTH, "80"},
                     {PR_HEIGHT, "26"},
                     {PR_DELAY, "60"},
                     {PR_ONPLAYSTART, "\"ps2.qsb\""}});
  start.Calc("SetProp(\"txt\", 50, \"かきくけこ\")");
  start.Raw(20, {DataField(message), ExprField("\"mes\""), ExprField("TRUE"), ExprField("TRUE"),
                 ExprField("FALSE")});
  start.Calc("log = log * 10 + 9").Exit();
  start.WriteTo(folder);
  TScriptWriter ps("ps.qsb");
  ps.Calc("starts = starts + 1").Calc("log = log * 10 + 1").Exit();
  ps.WriteTo(folder);
  TScriptWriter ps2("ps2.qsb");
  ps2.Calc("log = log * 10 + 4").Exit();
  ps2.WriteTo(folder);
  TScriptWriter note("note.qsb");
  note.Calc("notes = notes + 1").Calc("log = log * 10 + 2").Exit();
  note.WriteTo(folder);
  TScriptWriter end("end.qsb");
  end.Calc("ends = ends + 1").Calc("log = log * 10 + 3");
  end.Calc("idx = GetProp(\"mes\", 44)").Calc("cnt = GetProp(\"mes\", 45)");
  end.If("idx + 1 < cnt").At(1).Calc("SetProp(\"mes\", 44, idx + 1)").At(0);
  end.Else().At(1).Calc("done = 1").At(0);
  end.Exit();
  end.WriteTo(folder);
}

std::string Variables() {
  std::string out;
  for (int i = 0; i < ParamMan->Count(); ++i) {
    const TParamCollectionItem& item = ParamMan->Items(i);
    if (!item.IsSystem()) out += item.Name() + "=" + item.Value->GetStr() + ";";
  }
  return out;
}

std::vector<std::uint32_t> Pixels(const TCustomDIBX& s) {
  std::vector<std::uint32_t> out;
  for (std::int32_t y = 0; y < s.GetHeight(); ++y)
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// One engine as the player starts it: a fresh display, the scene and its services (the read
// marks, the histories, the picture cache), a new variable table and tables, and the project
// started on the game folder (which reads the status and its read marks). Its frames run in the
// host's order: input, interpreter, scene tick, the project's requests, and the paint unless a
// load was carried out.
class TEngine {
 public:
  TEngine(const std::string& game, const std::string& program)
      : m_driver(TFrameSteps{
            [this] { Scene->UpdateInput(); },
            [this] { ProjectObject->Tick(); },
            [this] { Scene->Tick(); },
            [this] {
              if (!ProjectObject->ProcessRequests()) Scene->Draw();
            },
            nullptr,
        }) {
    ResetHostGlobals();
    ParamMan = std::make_unique<TParamCollection>();
    DBMan.Clear();
    Display.BackBuffer.SetSize(kSceneWidth, kSceneHeight, 32);
    SceneDisplay = &Display;
    m_panel.CreateScene();
    Scene = GlobalScene();
    Scene->SetWidth(kSceneWidth);
    Scene->SetHeight(kSceneHeight);
    VrFileMan->SetGameFolder(game);
    TProjectStart start;
    start.Params = {game};
    start.ProgramFile = program;
    ProjectObject = std::make_unique<TProject>(start);
    Project = ProjectObject.get();
    ProjectObject->Create();
  }
  ~TEngine() {
    Project = nullptr;
    ProjectObject.reset();
    FreeSceneGlobals();
    if (SceneDisplay == &Display) SceneDisplay = nullptr;
    ParamMan.reset();
    DBMan.Clear();
  }
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  void Frame() { m_driver.Step(16); }
  TOrviMes* Window() const { return dynamic_cast<TOrviMes*>(Scene->FindControl("mes")); }

  // What a load must bring back: the scene's record (the window's items and page states, the
  // queued events), the histories and the read marks.
  struct TState {
    TBytes Scene, Histories, ReadMarks;
    std::string Variables;
  };
  TState State() const {
    TState s;
    s.Scene = SceneRecord();
    TMemoryStream h;
    TextHistoryFormats->SaveToStream(h);
    s.Histories = Contents(h);
    TMemoryStream r;
    TextRead->SaveToStream(r);
    s.ReadMarks = Contents(r);
    s.Variables = Variables();
    return s;
  }

  THeadlessDisplay Display{32};
  TOrviBaseList* Scene = nullptr;
  std::unique_ptr<TProject> ProjectObject;

 private:
  TBasePanel m_panel;
  FrameDriver m_driver;
};

class MesGameSave : public testing::Test {
 protected:
  void SetUp() override {
    ResetHostGlobals();
    platform::SetExtraDiscRoots({});
    m_game = (m_dir.Path() / "game").string();
    m_program = (m_dir.Path() / "bin" / "orviplay").string();
    std::filesystem::create_directories(m_game);
    InitVrFiles();
    VrFileMan->AddArchive("");
    VrFileMan->SetGameFolder(m_game);
    ProjectHost().MessageBox = [this](const TMessageRequest& r) {
      m_boxes.push_back(r.Text);
      return TMessageResult::NotShown;
    };
    ScriptHost().Log = [this](const std::string& line) { m_log.push_back(line); };
    TSettingsWriter settings;
    settings.Width = kSceneWidth;
    settings.Height = kSceneHeight;
    WriteFileBytes(m_game + "/orvi.qpb", settings.Bytes());
  }
  void TearDown() override {
    ProjectHost() = TProjectHost();
    ScriptHost() = TScriptHost();
    FreeVrFiles();
    platform::SetExtraDiscRoots({});
    ResetHostGlobals();
  }

  std::unique_ptr<TEngine> Start() { return std::make_unique<TEngine>(m_game, m_program); }
  std::string SavePath() const { return m_game + "/save.dat"; }

  // Runs a fresh engine to frame k, saving in its last frame; the state after that frame.
  TEngine::TState RunAndSave(int k, TEngine::TState* before = nullptr,
                             std::function<void(TEngine&)> atSave = nullptr) {
    std::remove(SavePath().c_str());
    auto engine = Start();
    for (int f = 0; f < k; ++f) {
      if (f == k - 1) {
        engine->ProjectObject->SaveSlot = kSlot;
        engine->ProjectObject->SaveCaption = "k";
      }
      engine->Frame();
    }
    if (atSave) atSave(*engine);
    TEngine::TState state = engine->State();
    if (before != nullptr) *before = state;
    return state;
  }

  TTempDir m_dir;
  std::string m_game, m_program;
  std::vector<std::string> m_boxes, m_log;
  TGlyphs m_glyphs;
};

TEST_F(MesGameSave, ALoadedGameGoesOnAsIfItHadNeverStopped) {
  WriteGame(m_game, GameMessage());
  TEngine::TState expected;
  std::vector<std::uint32_t> expectedPixels;
  int finishedAt = -1;
  {
    auto engine = Start();
    for (int f = 0; f < kFrames; ++f) {
      engine->Frame();
      if (finishedAt < 0 && ParamMan->FindVariableItem("done")->Value->GetInt() == 1)
        finishedAt = f;
    }
    ASSERT_EQ(StopFlag, 0);
    expected = engine->State();
    expectedPixels = Pixels(engine->Display.BackBuffer);
    TOrviMes* w = engine->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetIndex(), 1);
    EXPECT_TRUE(w->ShownPage()->IsFinished());
  }
  ASSERT_GT(finishedAt, 0);
  ASSERT_LT(finishedAt, kFrames - 20);  // room for a load to come late
  EXPECT_NE(expected.Variables.find("log=412313;"), std::string::npos) << expected.Variables;

  int midReveal = 0, midFade = 0, eventPending = 0, queued = 0, secondPage = 0;
  for (int k = 1; k < finishedAt; ++k) {
    SCOPED_TRACE(testing::Message() << "saved in frame " << k);
    const TEngine::TState atSave = RunAndSave(k, nullptr, [&](TEngine& e) {
      const TOrviMes* w = e.Window();
      const TWdPage* page = w != nullptr ? w->ShownPage() : nullptr;
      if (page == nullptr) return;
      midReveal += page->RowIndex < page->GetChildCount() ? 1 : 0;
      midFade += page->Fading.empty() ? 0 : 1;
      eventPending += page->PendingEvents.empty() ? 0 : 1;
      queued += Bases->GetEvents().Count() > 0 ? 1 : 0;  // a handler still to run
      secondPage += w->GetIndex() == 1 ? 1 : 0;
    });
    ASSERT_EQ(StopFlag, 0);

    auto engine = Start();
    engine->ProjectObject->LoadSlot = kSlot;
    ASSERT_TRUE(engine->ProjectObject->ProcessRequests());
    ASSERT_EQ(StopFlag, 0);
    ASSERT_TRUE(m_boxes.empty()) << m_boxes[0];
    // The same page, revealed glyphs (a fading one whole), pending events, queue, read marks
    // and histories as the save had.
    const TEngine::TState loaded = engine->State();
    EXPECT_EQ(loaded.Scene, atSave.Scene);
    EXPECT_EQ(loaded.Histories, atSave.Histories);
    EXPECT_EQ(loaded.ReadMarks, atSave.ReadMarks);
    EXPECT_EQ(loaded.Variables, atSave.Variables);
    for (int f = k; f < kFrames; ++f) engine->Frame();
    ASSERT_EQ(StopFlag, 0);
    const TEngine::TState got = engine->State();
    EXPECT_EQ(got.Variables, expected.Variables);
    EXPECT_EQ(got.Histories, expected.Histories);
    EXPECT_EQ(got.ReadMarks, expected.ReadMarks);
    EXPECT_EQ(got.Scene, expected.Scene);
    // Both have revealed the last page to its end: the same picture.
    EXPECT_TRUE(Pixels(engine->Display.BackBuffer) == expectedPixels);
  }
  EXPECT_TRUE(m_log.empty()) << m_log[0];
  // The saves covered the hard places.
  EXPECT_GT(midReveal, 10);
  EXPECT_GT(midFade, 10);
  EXPECT_GT(eventPending, 0);
  EXPECT_GT(queued, 2);
  EXPECT_GT(secondPage, 5);
}

// A game whose message changed since the save lays it out differently: the saved page is shown
// from the start of its reveal, and the game goes on to its end.
TEST_F(MesGameSave, ASaveWhosePageChangedShowsItFromTheStart) {
  WriteGame(m_game, GameMessage());
  int k = 0;
  for (k = 1; k < kFrames; ++k) {
    bool revealing = false;
    RunAndSave(k, nullptr, [&](TEngine& e) {
      const TWdPage* page = e.Window() != nullptr ? e.Window()->ShownPage() : nullptr;
      revealing = page != nullptr && e.Window()->GetIndex() == 0 && page->RowIndex == 1 &&
                  page->Fading.empty();
    });
    if (revealing) break;
  }
  ASSERT_LT(k, kFrames);
  WriteGame(m_game, GameMessage(1));  // one more character on the first row

  auto engine = Start();
  engine->ProjectObject->LoadSlot = kSlot;
  ASSERT_TRUE(engine->ProjectObject->ProcessRequests());
  ASSERT_EQ(StopFlag, 0);
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_NE(m_log[0].find("\"mes\""), std::string::npos) << m_log[0];
  TOrviMes* w = engine->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetIndex(), 0);
  const TWdPage* page = w->ShownPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->RowIndex, 0);
  EXPECT_EQ(page->GlyphIndex, 0);
  const std::vector<std::int32_t> alphas = Alphas(*page);
  EXPECT_TRUE(std::all_of(alphas.begin(), alphas.end(), [](int a) { return a == 0; }));
  for (int f = 0; f < kFrames; ++f) engine->Frame();
  EXPECT_EQ(ParamMan->FindVariableItem("done")->Value->GetInt(), 1);
  EXPECT_EQ(w->GetIndex(), 1);
  EXPECT_TRUE(w->ShownPage()->IsFinished());
}

}  // namespace
}  // namespace orvi::test
