// The message window in the headless scene with the real interpreter: its property table by id,
// the cases of its reveal, the story of a text command with read marks and histories told by its
// event sequence, links, EVENT glyphs, the window made by "MesNew", its drawing, and a window
// freed while a "TextIns" waits on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "mes_fixture.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/property_access.h"

namespace orvi::test {
namespace {

using MesWindow = TMesFixture;

// The arguments of every event of one tag in the log, in order ("P(ab)P(c)" gives "ab", "c").
std::vector<std::string> ArgumentsOf(const std::string& log, char tag) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at + 1 < log.size(); ++at) {
    if (log[at] != tag || log[at + 1] != '(') continue;
    const std::size_t end = log.find(')', at);
    found.push_back(log.substr(at + 2, end - at - 2));
    at = end;
  }
  return found;
}

// Whether any glyph of the page has begun to show.
bool AnyRevealed(const TWdPage& page) {
  for (const TWdGlyph* row : page.Children) {
    for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
      if (row->GetChild(i)->GetAlpha() > 0) return true;
    }
  }
  return false;
}

TEST_F(MesWindow, PropertiesByIdReachTheWordAndTheWindow) {
  TOrviMes* w = NewWindow("mes", false);
  struct TCase {
    TPropertyId id;
    TPropertyValue written;
    TPropertyValue read;
    std::function<bool()> inWord;
  };
  TZuWord& word = w->Word();
  const TCase cases[] = {
      {PR_FONTHEIGHT, 20, 20, [&] { return word.DefaultSize == 20; }},
      {PR_LINESPACE, 3, 3, [&] { return word.LineSpacing == 3; }},
      {PR_FONTBORDER, 2, 2, [&] { return word.DefaultBorderWidth == 2; }},
      {PR_FONTSHADOW, 1, 1, [&] { return word.DefaultShadowOffset == 1; }},
      {PR_FONTCOLOR, 0x123456, 0x123456, [&] { return word.DefaultColor == 0x123456; }},
      {PR_FONTLINKCOLOR, 0x11, 0x11, [&] { return word.LinkColor == 0x11; }},
      {PR_FONTHOVERCOLOR, 0x22, 0x22, [&] { return word.HoverColor == 0x22; }},
      {PR_FONTBORDERCOLOR, 0x33, 0x33, [&] { return word.DefaultBorderColor == 0x33; }},
      {PR_FONTSHADOWCOLOR, 0x44, 0x44, [&] { return word.DefaultShadowColor == 0x44; }},
      {PR_FONTNAME, std::string("x"), std::string("x"), [&] { return word.DefaultFace == "x"; }},
      {PR_ANTIALIAS, false, false, [&] { return word.AntiAliasLevel == 0; }},
      {PR_ANTIALIAS, true, true, [&] { return word.AntiAliasLevel == 3; }},
      {PR_ALPHA, 128, 128, [&] { return word.Alpha == 128; }},
      {PR_DELAY, -5, 0, [&] { return word.FadeTime == 0; }},
      {PR_DELAY, 40, 40, [&] { return word.FadeTime == 40; }},
      {PR_TEXTDELAY, 128, 128, [&] { return word.Speed == 128; }},
      {PR_TEXTPAUSED, true, true, [&] { return word.Paused == 1; }},
      {PR_TEXTPAUSED, false, false, [&] { return word.Paused == 0; }},
      {PR_PAUSED, true, true, [&] { return word.Paused == 1; }},
      {PR_PAUSED, false, false, [&] { return word.Paused == 0; }},
      {PR_CAPTURELINK, true, true, [&] { return w->GetCaptureLink(); }},
      {PR_WIDTH, 150, 150, [&] { return word.WrapWidth == 150; }},
      {PR_HEIGHT, 64, 64, [&] { return word.PageHeight == 64; }},
      {PR_ONNOTIFY, std::string("n.qsb"), std::string("n.qsb"), [&] { return word.EventsOn == 1; }},
      {PR_ONNOTIFY, std::string(), std::string(), [&] { return word.EventsOn == 0; }},
      {PR_ONPLAYING, std::string("p"), std::string("p"), [&] { return w->GetOnPlaying() == "p"; }},
      {PR_ONPLAYSTART, std::string("s"), std::string("s"), [&] { return true; }},
      {PR_ONPLAYEND, std::string("e"), std::string("e"), [&] { return true; }},
      {PR_ONLINK, std::string("l"), std::string("l"), [&] { return true; }},
      {PR_ONIDLE, std::string("i"), std::string("i"), [&] { return true; }},
      {PR_FONTCHANGEABLED, false, false, [&] { return word.FontChangeable == 0; }},
      // Ignored while fonts may not change.
      {PR_FONTNAME, std::string("y"), std::string("x"), [&] { return word.DefaultFace == "x"; }},
      // Read-only.
      {PR_COUNT, 5, 0, [&] { return w->GetCount() == 0; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    WriteProperty(*w, c.id, c.written);
    EXPECT_EQ(ReadProperty(*w, c.id), c.read);
    EXPECT_TRUE(c.inWord());
  }
  // The caret and the type id.
  word.CaretX = 7;
  word.CaretY = 9;
  word.CaretHeight = 16;
  EXPECT_EQ(ReadProperty(*w, PR_CARETX), TPropertyValue(7));
  EXPECT_EQ(ReadProperty(*w, PR_CARETY), TPropertyValue(9));
  EXPECT_EQ(ReadProperty(*w, PR_CARETHEIGHT), TPropertyValue(16));
  EXPECT_EQ(w->GetCompoType(), QT_MES);
}

// The cases of the window's reveal, each in a fresh scene.
struct TRevealCase {
  const char* what;
  std::function<void(TMesFixture&)> run;
};

class MesRevealCases : public TMesFixture, public testing::WithParamInterface<TRevealCase> {};

TEST_P(MesRevealCases, Hold) {
  GetParam().run(*this);
}

const TRevealCase kRevealCases[] = {
    {"TEXT empty leaves no pages",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       w->SetText("abc<br>def<br>ghi<br>jkl");
       EXPECT_EQ(w->GetCount(), 2);
       EXPECT_TRUE(WriteProperty(*w, PR_INDEX, 1));
       EXPECT_EQ(w->GetIndex(), 1);
       WriteProperty(*w, PR_TEXT, std::string());
       EXPECT_EQ(ReadProperty(*w, PR_INDEX), TPropertyValue(0));
       EXPECT_EQ(ReadProperty(*w, PR_COUNT), TPropertyValue(0));
       EXPECT_EQ(ReadProperty(*w, PR_TEXT), TPropertyValue(std::string()));
       EXPECT_EQ(w->GetPlayMode(), QP_STOP);
       EXPECT_FALSE(w->GetPlaying());
     }},
    {"the reveal waits for the announcement's handler",
     [](TMesFixture& f) {
       // The main line waits with events held back: the announcement stays queued.
       TScriptWriter hold("hold.qsb");
       hold.Wait("200", "TRUE").Calc("done = 1");
       f.H.World.Write(hold);
       TOrviMes* w = f.NewWindow();
       f.Start("hold.qsb");
       f.H.Frame();
       w->SetText("ab");
       TWdPage& page = *w->ShownPage();
       int frames = 0;
       while (f.H.World.Int("done") == 0 && frames < 100) {
         f.H.Frame();
         ++frames;
         ASSERT_FALSE(AnyRevealed(page)) << frames;
       }
       // The frame that ends the wait takes the event; the reveal follows.
       ASSERT_EQ(f.H.World.Int("done"), 1);
       EXPECT_EQ(f.Log(), "S(0)");
       EXPECT_TRUE(f.FramesUntil([&] { return AnyRevealed(page); }, 3));
     }},
    {"the announcement costs the reveal one tick",
     [](TMesFixture& f) {
       // The announcement adds one skipped tick before the page's own first steps, so the
       // first glyph shows no earlier than the second tick after it.
       std::vector<int> firstTicks;
       for (const bool handler : {false, true}) {
         SCOPED_TRACE(handler);
         TOrviMes* w = f.NewWindow(handler ? "with" : "without", handler);
         w->SetText("ab");
         EXPECT_EQ(w->StartSkip(), handler ? 1 : 0);
         TWdPage& page = *w->ShownPage();
         int ticks = 0;
         while (!AnyRevealed(page) && ticks < 10) {
           f.H.Frame();
           ++ticks;
         }
         firstTicks.push_back(ticks);
         w->Release();
         f.H.Frame();
       }
       EXPECT_GE(firstTicks[1], 2);
       EXPECT_EQ(firstTicks[1], firstTicks[0] + 1);
     }},
    {"a page revealed to its end ends once",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       w->SetText("ab");
       ASSERT_TRUE(f.FramesUntil([&] { return !w->GetPlaying(); }));
       f.H.Frames(20);
       EXPECT_EQ(f.Log(), "S(0)P(a)P(b)E()");
       EXPECT_EQ(w->GetPlayMode(), QP_STOP);
       // The same page again changes nothing.
       const std::int32_t row = w->ShownPage()->RowIndex;
       w->SetIndex(0);
       f.H.Frames(5);
       EXPECT_EQ(f.Log(), "S(0)P(a)P(b)E()");
       EXPECT_EQ(w->ShownPage()->RowIndex, row);
     }},
    {"the mouse over a link while revealing or paused lights nothing",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       w->SetText("<A HREF=\"go\">abcdefgh</A>");
       TWdPage& page = *w->ShownPage();
       // Over the first glyph: the window is at (10, 20), each glyph 16 pixels wide.
       f.H.MoveMouse(12, 24);
       f.H.Frames(3);
       ASSERT_TRUE(w->GetPlaying());
       EXPECT_EQ(page.HoverGlyph, nullptr);
       ASSERT_TRUE(f.FramesUntil([&] { return !w->GetPlaying(); }));
       w->SetPaused(true);
       f.H.MoveMouse(13, 25);
       f.H.Frame();
       EXPECT_EQ(page.HoverGlyph, nullptr);
       w->SetPaused(false);
       f.H.MoveMouse(14, 25);
       f.H.Frame();
       ASSERT_NE(page.HoverGlyph, nullptr);
       EXPECT_EQ(page.HoverGlyph->GetLink(), "go");
       EXPECT_EQ(page.GetHoverLinkText(), "abcdefgh");
       f.H.MoveMouse(300, 200);
       f.H.Frame();
       EXPECT_EQ(page.HoverGlyph, nullptr);
     }},
    {"FONTNAME while fonts may not change is ignored",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       w->SetText("ab");
       f.H.Frames(5);
       WriteProperty(*w, PR_FONTCHANGEABLED, false);
       WriteProperty(*w, PR_FONTNAME, std::string("Other"));
       EXPECT_EQ(w->GetFontName(), kMesFace);
       WriteProperty(*w, PR_FONTCHANGEABLED, true);
       WriteProperty(*w, PR_FONTNAME, std::string("Other"));
       EXPECT_EQ(w->GetFontName(), "Other");
       EXPECT_TRUE(w->ReRenderMarked());
     }},
    {"WIDTH and HEIGHT wait for the next layout",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       // Full-width characters, so that a row may break between any two.
       const std::string text = "あいうえおか";
       w->SetText(text);
       ASSERT_EQ(w->GetCount(), 1);
       ASSERT_EQ(w->ShownPage()->GetChildCount(), 1);  // 6 x 16 fits in 200
       WriteProperty(*w, PR_WIDTH, 48);
       WriteProperty(*w, PR_HEIGHT, 16);
       EXPECT_EQ(w->GetCount(), 1);
       EXPECT_EQ(w->ShownPage()->GetChildCount(), 1);
       // The next text is laid out at 3 glyphs a row and one row a page.
       w->SetText(text);
       EXPECT_EQ(w->GetCount(), 2);
       EXPECT_EQ(w->ShownPage()->GetChildCount(), 1);
       EXPECT_EQ(w->ShownPage()->GetChild(0)->GetChildCount(), 3);
     }},
    {"ONNOTIFY turns the word's events off and on",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       WriteProperty(*w, PR_ONNOTIFY, std::string());
       EXPECT_EQ(w->Word().EventsOn, 0);
       w->SetText("a<EVENT VALUE=\"x\">b");
       ASSERT_TRUE(f.FramesUntil([&] { return !w->GetPlaying(); }));
       f.H.Frames(3);
       EXPECT_EQ(ArgumentsOf(f.Log(), 'N'), std::vector<std::string>{});
       WriteProperty(*w, PR_ONNOTIFY, std::string("onnotify.qsb"));
       EXPECT_EQ(w->Word().EventsOn, 1);
       w->SetText("a<EVENT VALUE=\"x\">b");
       ASSERT_TRUE(f.FramesUntil([&] { return !w->GetPlaying(); }));
       f.H.Frames(3);
       EXPECT_EQ(ArgumentsOf(f.Log(), 'N'), std::vector<std::string>{"x"});
     }},
    {"INDEX -1 or the page count is ignored",
     [](TMesFixture& f) {
       TOrviMes* w = f.NewWindow();
       w->SetText("abc<br>def<br>ghi<br>jkl");
       f.H.Frames(3);
       const std::string log = f.Log();
       for (const std::int32_t index : {-1, 2, 1000}) {
         WriteProperty(*w, PR_INDEX, index);
         EXPECT_EQ(w->GetIndex(), 0) << index;
       }
       f.H.Frames(1);
       EXPECT_EQ(ArgumentsOf(f.Log(), 'S').size(), 1U);
       EXPECT_EQ(log.substr(0, 4), "S(0)");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, MesRevealCases, testing::ValuesIn(kRevealCases),
                         [](const testing::TestParamInfo<TRevealCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// A handler page of one command.
void WriteCommand(TSceneHarness& h, const std::string& page, std::uint8_t opcode,
                  std::vector<TPageField> fields) {
  TScriptWriter p(page);
  p.Raw(opcode, std::move(fields));
  h.World.Write(p);
}

TEST_F(MesWindow, TextInsStoryByItsEvents) {
  // A second history format: every history records the shown page.
  TOrviHistoryFormat& alt = Histories.FindOrAddFormat("alt");
  alt.FontSize = kMesFontSize;
  alt.WrapWidth = 200;
  alt.PageHeight = 400;
  THistoryLink& main = *Histories.Find("");
  THistoryLink& second = *Histories.Find("alt");

  TOrviMes* w = NewWindow();
  TOrviMes* hist = NewWindow("hist", false);
  hist->SetTop(100);
  WriteTextIns("story.qsb", "abc\ndef\nghi\njkl");
  Start("story.qsb");
  H.Frame();
  ASSERT_EQ(w->GetCount(), 2);
  EXPECT_EQ(w->SourceMode(), kMesSourceTextIns);
  EXPECT_EQ(w->MessageKey(), "story.qsb");
  EXPECT_EQ(w->CommandIndex(), 0);
  // Shown: pending in the read marks and the histories, nothing committed yet.
  EXPECT_EQ(ReadMarks.PendingKey(), "story.qsb");
  EXPECT_EQ(ReadMarks.PendingWindow(), "mes");
  EXPECT_EQ(ReadMarks.PendingPage(), 0);
  EXPECT_FALSE(ReadMarks.IsRead("story.qsb", 0, 0));

  ASSERT_TRUE(FramesUntil([&] { return Log().find("E(") != std::string::npos; }));
  const std::string page0 = w->GetText();
  EXPECT_EQ(page0, "abc\r\ndef\r\nghi\r\n");
  EXPECT_EQ(ArgumentsOf(Log(), 'S'), std::vector<std::string>{"0"});
  // What each tick revealed joins to the page's text; a line break is no character and is
  // never revealed text.
  std::string revealed;
  for (const std::string& text : ArgumentsOf(Log(), 'P')) revealed += text;
  EXPECT_EQ(revealed, "abcdefghi");
  EXPECT_EQ(Log().substr(Log().size() - 3), "E()");
  // The end of the reveal commits the read mark; the text command still waits.
  EXPECT_TRUE(ReadMarks.IsRead("story.qsb", 0, 0));
  EXPECT_EQ(ReadMarks.PendingKey(), "");
  EXPECT_EQ(H.World.Int("done"), 0);
  EXPECT_EQ(main.GetExtent(), 0);

  // Page 1: page 0 goes into every history.
  ClearLog();
  w->SetIndex(1);
  EXPECT_GT(main.GetExtent(), 0);
  EXPECT_EQ(second.GetExtent(), main.GetExtent());
  const std::int32_t extent = main.GetExtent();
  H.Frame();
  EXPECT_EQ(ArgumentsOf(Log(), 'S'), std::vector<std::string>{"0"});
  EXPECT_FALSE(ReadMarks.IsRead("story.qsb", 0, 1));
  // Page 0 again carries its mark.
  ClearLog();
  w->SetIndex(0);
  H.Frame();
  EXPECT_EQ(ArgumentsOf(Log(), 'S'), std::vector<std::string>{"1"});
  // Leaving page 1 before its end committed no mark for it.
  EXPECT_FALSE(ReadMarks.IsRead("story.qsb", 0, 1));
  EXPECT_GT(main.GetExtent(), extent);

  // CallHist shows the history's rows in the second window.
  WriteCommand(H, "callhist.qsb", kOpCallHist,
               {ExprField("\"hist\""), ExprField("0"), ExprField("1000"), ExprField("FALSE"),
                ExprField("\"\"")});
  hist->SetOnIdle("callhist.qsb");
  H.Frame();
  H.Frame();
  hist->SetOnIdle("");
  EXPECT_EQ(hist->SourceMode(), kMesSourceHistory);
  ASSERT_GE(hist->GetCount(), 1);
  EXPECT_EQ(hist->GetIndex(), 0);
  ASSERT_TRUE(FramesUntil([&] { return !hist->GetPlaying(); }));
  // Page 0, committed on leaving it, then page 1, committed on coming back to page 0: each row
  // holds exactly its page's characters. Page 0 shown again is pending, not yet a row.
  EXPECT_EQ(hist->GetText(), page0 + "jkl");

  // TextClr empties the first window and lets the waiting text command go on.
  WriteCommand(H, "clr.qsb", kOpTextClr, {ExprField("\"mes\"")});
  w->SetOnIdle("clr.qsb");
  H.Frames(2);
  EXPECT_EQ(w->GetCount(), 0);
  EXPECT_EQ(w->GetText(), "");
  EXPECT_EQ(w->SourceMode(), kMesSourceText);
  H.Frames(2);
  EXPECT_EQ(H.World.Int("done"), 1);
}

TEST_F(MesWindow, FreedWhileATextCommandWaitsLetsItGoOn) {
  TOrviMes* w = NewWindow();
  WriteTextIns("wait.qsb", "abc");
  Start("wait.qsb");
  H.Frames(20);
  ASSERT_FALSE(w->GetPlaying());
  ASSERT_EQ(w->GetCount(), 1);
  EXPECT_EQ(H.World.Int("done"), 0);  // the page is still shown
  w->Release();
  H.Frames(3);
  EXPECT_EQ(H.World.Int("done"), 1);
}

TEST_F(MesWindow, TextInsWithoutReadMarksRecordsNothing) {
  TOrviMes* w = NewWindow();
  WriteTextIns("plain.qsb", "abc", "\"mes\"", "FALSE", "FALSE");
  Start("plain.qsb");
  ASSERT_TRUE(FramesUntil([&] { return Log().find("E(") != std::string::npos; }));
  EXPECT_EQ(w->SourceMode(), kMesSourceText);
  EXPECT_EQ(ArgumentsOf(Log(), 'S'), std::vector<std::string>{"0"});
  EXPECT_EQ(ReadMarks.PendingKey(), "");
  EXPECT_FALSE(ReadMarks.IsRead("plain.qsb", 0, 0));
  EXPECT_EQ(H.World.Int("done"), 1);
  // Without a registry nothing is read and nothing recorded.
  TextRead = nullptr;
  w->SetText("");
  WriteTextIns("marked.qsb", "abc", "\"mes\"", "TRUE", "FALSE");
  Start("marked.qsb");
  ASSERT_TRUE(FramesUntil([&] { return !w->GetPlaying() && w->GetCount() == 1; }));
  H.Frames(5);
  EXPECT_EQ(ReadMarks.PendingKey(), "");
  EXPECT_EQ(ReadMarks.Count(), 0);
}

// The window at (10, 20) with "ab" linked to "a" CR LF "b" followed by "cd" unlinked, shown to
// its end.
class MesLinks : public TMesFixture {
 public:
  void SetUp() override {
    TMesFixture::SetUp();
    W = NewWindow();
    W->SetOnLBtnDown("onlbtn.qsb");
    WriteTextIns("link.qsb", "[a|b:xy]cd", "\"mes\"", "FALSE", "FALSE");
    Start("link.qsb");
    ASSERT_TRUE(FramesUntil([&] { return W->GetCount() == 1 && !W->GetPlaying(); }));
    H.Frames(3);
    ClearLog();
  }
  TOrviBase& Layer() { return *H.Scene->GetActiveLayer(); }
  TOrviMes* W = nullptr;
};

TEST_F(MesLinks, APressOnALinkPostsItsTextAndLines) {
  H.MoveMouse(12, 24);
  H.Frame();
  ASSERT_NE(W->ShownPage()->HoverGlyph, nullptr);
  // The press as the layer's dispatch gives it, twice before the handler runs: the second
  // posts no second link while the first is queued, and is the window's own press.
  Layer().SetLeftPress(true);
  W->MouseLeftDown();
  EXPECT_FALSE(Layer().GetLeftPress());  // consumed
  Layer().SetLeftPress(true);
  W->MouseLeftDown();
  H.Frames(2);
  EXPECT_EQ(Log(), "L(xy,a,b)D(2,4)");
  // Over the unlinked glyphs the press is the window's own.
  ClearLog();
  H.MoveMouse(10 + 16 * 2 + 3, 24);
  H.Frame();
  EXPECT_EQ(W->ShownPage()->HoverGlyph, nullptr);
  H.PressMouse(TMouseButton::Left);
  H.Frame();
  H.ReleaseMouse();
  H.Frames(2);
  EXPECT_EQ(ArgumentsOf(Log(), 'L'), std::vector<std::string>{});
  EXPECT_EQ(ArgumentsOf(Log(), 'D').size(), 1U);
}

TEST_F(MesLinks, APressThroughTheLayerPostsTheLinkOnce) {
  H.MoveMouse(12, 24);
  H.Frame();
  H.PressMouse(TMouseButton::Left);
  H.Frame();
  H.ReleaseMouse();
  H.Frames(2);
  EXPECT_EQ(Log(), "L(xy,a,b)");
}

TEST_F(MesLinks, CaptureLinkHitsOnlyOverALinkedGlyph) {
  const struct {
    TPoint point;
    bool capture;
    bool hit;
  } cases[] = {
      {{12, 24}, false, true},  {{12, 24}, true, true},    // "x", linked
      {{45, 24}, false, true},  {{45, 24}, true, false},   // "c", not linked
      {{150, 60}, false, true}, {{150, 60}, true, false},  // no glyph, inside the window
      {{5, 5}, false, false},   {{5, 5}, true, false},     // outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.X) + "," + std::to_string(c.point.Y) +
                 (c.capture ? " capture" : ""));
    W->SetCaptureLink(c.capture);
    EXPECT_EQ(W->HitTest(c.point, kHitHover) == W, c.hit);
  }
  // The mask still decides over a link.
  W->SetCaptureLink(true);
  W->SetIgnoreMouse(IM_ALL);
  EXPECT_EQ(W->HitTest({12, 24}, kHitLeftPress), nullptr);
}

TEST_F(MesWindow, AnEventWithALineBreakPostsOneArgumentALine) {
  NewWindow();
  WriteTextIns("event.qsb", "ab{x|y}cd", "\"mes\"", "FALSE", "FALSE");
  Start("event.qsb");
  ASSERT_TRUE(FramesUntil([&] { return Log().find("E(") != std::string::npos; }));
  EXPECT_EQ(ArgumentsOf(Log(), 'N'), std::vector<std::string>{"x,y"});
  // The event comes between the glyphs around it.
  const std::string log = Log();
  EXPECT_LT(log.find("P(b)"), log.find("N(x,y)"));
  EXPECT_LT(log.find("N(x,y)"), log.find("P(c)"));
}

TEST_F(MesWindow, MesNewMakesAWindow) {
  TScriptWriter p("new.qsb");
  p.Creator(10, {{PR_NAME, "\"made\""}, {PR_WIDTH, "120"}, {PR_TEXT, "\"abc\""}});
  p.Calc("done = 1");
  H.World.Write(p);
  Start("new.qsb");
  H.Frame();
  EXPECT_EQ(H.World.Int("done"), 1);
  auto* made = dynamic_cast<TOrviMes*>(H.Scene->FindObject("made"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 120);
  EXPECT_EQ(made->Word().WrapWidth, 120);
  EXPECT_EQ(made->GetCount(), 1);
}

TEST_F(MesWindow, DrawsInsideItsBoundsAndPutsTheClipBack) {
  TOrviMes* w = NewWindow("mes", false);
  w->SetFontColor(0xFFFFFF);
  // The word wraps wider than the window: the row reaches past the window's right edge, and
  // only the window's bounds keep its ink in.
  w->Word().WrapWidth = 26 * kMesFontSize;
  w->SetText("abcdefghijklmnopqrstuvwxyz");
  ASSERT_EQ(w->ShownPage()->GetChild(0)->GetChildCount(), 26);
  ASSERT_TRUE(FramesUntil([&] { return !w->GetPlaying(); }));
  H.Frames(2);
  TCustomDIBX& surface = *H.Scene->GetActiveLayer()->GetSurface();
  const TRect clip = surface.ClipRect;
  TDIBX whole;
  TSceneHarness::RepaintWhole(*H.Scene->GetActiveLayer(), whole);
  EXPECT_EQ(surface.ClipRect, clip);
  // Ink inside the window, none outside it.
  std::int32_t inside = 0;
  std::int32_t outside = 0;
  const std::uint32_t background = whole.GetPixel(0, 0);
  for (std::int32_t y = 0; y < whole.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < whole.GetWidth(); ++x) {
      if (whole.GetPixel(x, y) == background) continue;
      const bool in = x >= 10 && x < 210 && y >= 20 && y < 68;
      ++(in ? inside : outside);
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(MesWindow, RestoredSurfacesDrawTheSamePage) {
  TOrviMes* w = NewWindow("mes", false);
  w->SetFontColor(0xFFFFFF);
  w->SetText("abc<br>def");
  ASSERT_TRUE(FramesUntil([&] { return !w->GetPlaying(); }));
  H.Frames(2);
  TDIBX before;
  TSceneHarness::RepaintWhole(*H.Scene->GetActiveLayer(), before);
  w->ReleaseSurfaces();
  w->RestoreSurfaces();
  TDIBX after;
  TSceneHarness::RepaintWhole(*H.Scene->GetActiveLayer(), after);
  ASSERT_EQ(after.GetWidth(), before.GetWidth());
  std::int32_t differing = 0;
  for (std::int32_t y = 0; y < before.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < before.GetWidth(); ++x) {
      if (before.GetPixel(x, y) != after.GetPixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(MesWindow, PlayingUntilTheLastPageIsRevealed) {
  TOrviMes* w = NewWindow();
  w->SetText("abc<br>def<br>ghi<br>jkl");
  ASSERT_EQ(w->GetCount(), 2);
  ASSERT_TRUE(FramesUntil([&] { return Log().find("E(") != std::string::npos; }));
  // Page 0 is revealed, but it is not the last page.
  EXPECT_EQ(w->GetPlayMode(), QP_STOP);
  EXPECT_TRUE(w->GetPlaying());
  EXPECT_TRUE(std::get<bool>(ReadProperty(*w, PR_PLAYING)));
  w->SetIndex(1);
  EXPECT_EQ(w->GetPlayMode(), QP_PLAY);
  ASSERT_TRUE(FramesUntil([&] { return !w->GetPlaying(); }));
  // The end is told by the step after the last glyph has faded in.
  H.Frames(3);
  EXPECT_EQ(ArgumentsOf(Log(), 'E').size(), 2U);
  EXPECT_EQ(w->GetText(), "jkl");
}

TEST_F(MesWindow, ScrollGoesToTheShownPageAndRestartsItsTimer) {
  TOrviMes* w = NewWindow("mes", false);
  w->SetText("abc");
  H.Frames(3);
  TWdPage& page = *w->ShownPage();
  page.SkipCount = 0;
  WriteProperty(*w, PR_SCROLLY, 7);
  EXPECT_EQ(ReadProperty(*w, PR_SCROLLY), TPropertyValue(7));
  EXPECT_EQ(page.ScrollOffset, 7);
  EXPECT_EQ(page.SkipCount, 1);  // the fade time is 1: the next step is skipped
  // A new page starts unscrolled.
  w->SetText("def");
  EXPECT_EQ(w->GetScrollY(), 0);
}

TEST_F(MesWindow, ResumingTheRevealRestartsThePageTimer) {
  TOrviMes* w = NewWindow("mes", false);
  w->SetText("abcdef");
  H.Frames(3);
  TWdPage& page = *w->ShownPage();
  w->SetTextPaused(true);
  const std::int32_t row = page.RowIndex;
  const std::int32_t glyph = page.GlyphIndex;
  H.Frames(10);
  EXPECT_EQ(page.GlyphIndex, glyph);
  EXPECT_EQ(page.RowIndex, row);
  page.SkipCount = 0;
  // PAUSED still holds the word while TEXTPAUSED is let go.
  w->SetPaused(true);
  w->SetTextPaused(false);
  EXPECT_EQ(w->Word().Paused, 1);
  EXPECT_EQ(page.SkipCount, 0);
  w->SetPaused(false);
  EXPECT_EQ(w->Word().Paused, 0);
  EXPECT_EQ(page.SkipCount, 1);
}

TEST_F(MesWindow, ATickRepaintsWhatItRevealedOnlyWhenShown) {
  TOrviMes* w = NewWindow("mes", false);
  w->SetText("abcdefgh");
  H.Frames(2);
  TClipList& dirty = H.Scene->GetActiveLayer()->GetDirtyList();
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    w->SetVisible(visible);
    dirty.Clear();
    w->Tick();
    if (!visible) {
      EXPECT_EQ(dirty.Count(), 0);
      continue;
    }
    ASSERT_GT(dirty.Count(), 0);
    for (int i = 0; i < dirty.Count(); ++i) {
      const TRect& r = dirty.GetRect(i);
      // In layer coordinates, inside the window at (10, 20), 200 x 48.
      EXPECT_GE(r.Left, 10);
      EXPECT_GE(r.Top, 20);
      EXPECT_LE(r.Right, 210);
      EXPECT_LE(r.Bottom, 68);
    }
  }
}

TEST_F(MesWindow, AScriptsTextTiesTheWindowToNoPage) {
  TOrviMes* w = NewWindow("mes", false);
  WriteTextIns("marked.qsb", "abc", "\"mes\"", "TRUE", "FALSE");
  Start("marked.qsb");
  H.Frame();
  ASSERT_EQ(w->SourceMode(), kMesSourceTextIns);
  // SetProp of TEXT: the property bridge puts the window in source mode 0 before the text.
  TScriptWriter p("setprop.qsb");
  p.Raw(18, {ExprField("\"mes\""), ExprField(std::to_string(PR_TEXT)), ExprField("\"def\"")});
  H.World.Write(p);
  Start("setprop.qsb");
  H.Frame();
  EXPECT_EQ(w->SourceMode(), kMesSourceText);
  EXPECT_EQ(w->MarkupText(), "def");
  EXPECT_EQ(w->GetCount(), 1);
  ASSERT_TRUE(FramesUntil([&] { return !w->GetPlaying(); }));
  H.Frames(3);
  // The script's text earns no read mark, and its end does not mark the text command's page
  // it replaced before that page was revealed.
  EXPECT_EQ(ReadMarks.Count(), 0);
}
}  // namespace
}  // namespace orvi::test
