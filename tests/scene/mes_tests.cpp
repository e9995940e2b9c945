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

[[maybe_unused]] std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  return text;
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

}  // namespace
}  // namespace orvi::test
