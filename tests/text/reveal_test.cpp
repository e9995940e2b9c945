// The reveal of a laid-out page: tables of frame lengths against what each step reveals, fades,
// reports and passes on, worked out by hand from the reveal's rules; the caret; the hit test and
// the link highlight through glyphs that record their draws; and the reveal record, written and
// read back and hand-made with indexes, alphas and lengths no page has.
//
// Font changeable is on throughout: every character is as wide and as high as its size, so no
// font is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streams.h"
#include "host/hostglobals.h"
#include "script/params/vartable.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TPages = std::vector<std::unique_ptr<TWdPage>>;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Every draw of a recording glyph, in order: 'E' erase or 'R' render, its code and its hover byte.
std::string g_draws;

class TRecordingChar : public TWdChar {
 public:
  using TWdChar::TWdChar;
  void Erase() override { Log('E'); }
  void Render(bool reset) override {
    TWdChar::Render(reset);
    Log('R');
  }

 private:
  void Log(char op) {
    g_draws += op;
    g_draws += static_cast<char>(Code);
    g_draws += static_cast<char>('0' + Hover);
  }
};

// A picture of a fixed size that counts its animation steps; animated like every picture that
// holds a picture list.
class TTestImg : public TWdImg {
 public:
  TTestImg(TZuWord& doc, std::int32_t w, std::int32_t h) : TWdImg(doc), m_w(w), m_h(h) {}
  void Measure() override {
    Width = m_w;
    Height = m_h;
  }
  bool IsAnimated() const override { return true; }
  void Animate() override { ++Animations; }
  int Animations = 0;

 private:
  std::int32_t m_w;
  std::int32_t m_h;
};

// Puts `made` in place of glyph i, copying what the glyph it replaces holds.
void Replace(TZuWord& doc, std::int32_t i, std::unique_ptr<TWdGlyph> made) {
  made->Assign(*doc.GetGlyph(i));
  doc.Glyphs[static_cast<std::size_t>(i)] = std::move(made);
}

// The document of marked-up text as a message window makes it: the markup's glyphs, every
// variable expanded (its value remembered as its own name), then laid out by the caller. Two
// stand-ins: each picture is a 30 x 20 picture that animates (the picture list's loading is not
// this suite's business), and an event whose name starts with 0x01 ends as a message stream's
// does (end set, which makes it wait 1, and the byte gone); the markup's own END events wait 0.
// With `recording` every character is one that logs its draws.
void BuildGlyphs(TZuWord& doc, std::string_view markup, bool recording = false) {
  doc.SetMarkup({std::string(markup)});
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    TWdGlyph* g = doc.GetGlyph(i);
    if (g->GetKind() == WK_VAR) doc.VarValues.push_back(g->GetName() + "=" + g->GetName());
    if (g->GetKind() == WK_IMG) {
      Replace(doc, i, std::make_unique<TTestImg>(doc, 30, 20));
    } else if (g->GetKind() == WK_CHAR && recording) {
      Replace(doc, i, std::make_unique<TRecordingChar>(doc));
    } else if (auto* event = dynamic_cast<TWdOpeEvent*>(g);
               event != nullptr && event->Name.starts_with('\x01')) {
      event->Name.erase(0, 1);
      event->End = 1;
    }
  }
  doc.ExpandVars(0, -1, false);
}

// A document at wrap width 100 (ten characters of size 10 a row), no line spacing, speed 256,
// fading at once, events off; its reveal starts over as a message window starts a page.
struct TPageDoc {
  explicit TPageDoc(std::string_view markup, bool recording = false,
                    void (*settings)(TZuWord&) = nullptr) {
    doc.WrapWidth = 100;
    doc.DefaultSize = 10;
    doc.PageHeight = 1000;
    doc.Speed = 256;
    doc.FadeTime = 0;
    if (settings != nullptr) settings(doc);
    BuildGlyphs(doc, markup, recording);
    doc.Layout(pages, 0, -1);
    page().ResetReveal();
  }
  ~TPageDoc() { pages.clear(); }

  TWdPage& page() { return *pages.at(0); }
  TWdGlyph* Glyph(std::int32_t i) { return doc.GetGlyph(i); }
  // Glyphs revealed so far, counted over the rows up to the page's next glyph.
  std::int32_t Revealed() {
    std::int32_t n = page().GlyphIndex;
    for (std::int32_t r = 0; r < page().RowIndex; ++r) n += page().GetChild(r)->GetChildCount();
    return n;
  }

  TZuWord doc;
  TPages pages;
};

struct TStep {
  std::int32_t elapsed;
  std::int32_t revealed;
  std::string text;
  bool finished;
  // Alphas of the first glyphs; empty: not checked.
  std::vector<std::int32_t> alphas;
};

struct TRevealCase {
  const char* name;
  const char* markup;
  std::int32_t speed;
  std::int32_t fadeTime;
  std::uint8_t eventsOn;
  std::vector<TStep> steps;
};

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostGlobals();
    g_draws.clear();
    // The wait of characters outside a WAIT tag.
    DefaultTextWait = 50;
  }
  void TearDown() override {
    ResetHostGlobals();
    DefaultTextWait = 50;
  }

  static void Run(TPageDoc& d, const std::vector<TStep>& steps) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      SCOPED_TRACE(::testing::Message() << "step " << s + 1);
      const TStep& want = steps[s];
      FrameElapsed = want.elapsed;
      bool finished = false;
      std::string text = "stale";
      d.page().Advance(finished, text);
      EXPECT_EQ(d.Revealed(), want.revealed);
      EXPECT_EQ(text, want.text);
      EXPECT_EQ(finished, want.finished);
      for (std::size_t i = 0; i < want.alphas.size(); ++i) {
        EXPECT_EQ(d.Glyph(static_cast<std::int32_t>(i))->GetAlpha(), want.alphas[i])
            << "glyph " << i;
      }
    }
  }
};

TEST_F(RevealTest, FrameTables) {
  const std::vector<TRevealCase> cases = {
      // The step after RestartTimer passes no time when the document fades: nothing at all.
      {"RestartTimerSkipsWhenFading",
       "ab",
       256,
       30,
       0,
       {{16, 0, "", false, {0, 0}}, {16, 1, "a", false, {0, 0}}, {16, 1, "", false, {136, 0}}}},
      {"RestartTimerRevealsWithoutFade",
       "ab",
       256,
       0,
       0,
       {{16, 1, "a", false, {255, 0}}, {16, 1, "", false, {255, 0}}}},
      // Speed 0: every non-negative wait is 0, the page in one step; `finished` in the next.
      {"SpeedZeroWholePage",
       "abc<BR>de",
       0,
       0,
       0,
       {{16, 6, "abcde", false, {255, 255, 255, 255, 255}},
        {16, 6, "", true, {}},
        {16, 6, "", false, {}}}},
      // ... up to its first event when events are on, and on from there after it was passed.
      {"SpeedZeroUpToAnEvent",
       "ab<EVENT VALUE=x>cd",
       0,
       0,
       1,
       {{16, 3, "ab", false, {255, 255, 255, 0}}, {16, 5, "cd", false, {}}}},
      // Events off: the event glyph passes silently.
      {"EventsOffPassSilently",
       "ab<EVENT VALUE=x>cd",
       0,
       0,
       0,
       {{16, 5, "abcd", false, {}}, {16, 5, "", true, {}}}},
      // Speed 512 doubles every wait: 50 ms frames reveal every other step.
      {"Speed256Frames50",
       "abc",
       256,
       0,
       0,
       {{50, 1, "a", false, {}}, {50, 2, "b", false, {}}, {50, 3, "c", false, {}}}},
      {"Speed512Frames50",
       "abc",
       512,
       0,
       0,
       {{50, 1, "a", false, {}},
        {50, 1, "", false, {}},
        {50, 2, "b", false, {}},
        {50, 2, "", false, {}},
        {50, 3, "c", false, {}}}},
      // A negative wait is an absolute delay: 30 ms at speeds 0 and 256 (16 ms frames: -14 at
      // the second step, -2 at the third), none at a negative speed.
      {"NegativeWaitAtSpeed0",
       "<WAIT VALUE=-30>abc",
       0,
       0,
       0,
       {{16, 1, "a", false, {}},
        {16, 1, "", false, {}},
        {16, 2, "b", false, {}},
        {16, 2, "", false, {}},
        {16, 3, "c", false, {}}}},
      {"NegativeWaitAtSpeed256",
       "<WAIT VALUE=-30>abc",
       256,
       0,
       0,
       {{16, 1, "a", false, {}},
        {16, 1, "", false, {}},
        {16, 2, "b", false, {}},
        {16, 2, "", false, {}},
        {16, 3, "c", false, {}}}},
      {"NegativeWaitAtSpeedMinus1", "<WAIT VALUE=-30>abc", -1, 0, 0, {{16, 3, "abc", false, {}}}},
      // A positive wait at a negative speed scales by 0.
      {"PositiveWaitAtSpeedMinus1", "abc", -1, 0, 0, {{16, 3, "abc", false, {}}}},
      // Fade 100 at 16 ms: 4096 a step, 40 then 41s with the remainder carried (96, 92, 88...);
      // the first glyph's step passes no time; `finished` once, in the step after the last fade.
      {"FadeTime100",
       "ab",
       0,
       100,
       0,
       {{16, 0, "", false, {0, 0}},
        {16, 2, "ab", false, {0, 0}},
        {16, 2, "", false, {40, 40}},
        {16, 2, "", false, {81, 81}},
        {16, 2, "", false, {122, 122}},
        {16, 2, "", false, {163, 163}},
        {16, 2, "", false, {204, 204}},
        {16, 2, "", false, {245, 245}},
        {16, 2, "", false, {255, 255}},
        {16, 2, "", true, {255, 255}},
        {16, 2, "", false, {255, 255}}}},
      // A picture's text is "*".
      {"PictureText", "a<IMG SRC=p.png>b", 0, 0, 0, {{16, 3, "a*b", false, {255, 255, 255}}}},
      // A variable's characters reveal as characters, the variable itself says nothing.
      {"VariableText", "a<VAR NAME=xy>b", 0, 0, 0, {{16, 5, "axyb", false, {}}}},
  };
  for (const TRevealCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageDoc d(c.markup);
    d.doc.Speed = c.speed;
    d.doc.FadeTime = c.fadeTime;
    d.doc.EventsOn = c.eventsOn;
    d.page().ResetReveal();
    Run(d, c.steps);
  }
}

// 16 ms frames over waits of 50 at speed 256: the first glyph at e = 0, then the countdown carried
// from each reveal to the next (50 - 16 x 4 = -14 leaves 36, then -12, -10, ..., 0 at step 26).
TEST_F(RevealTest, Speed256Wait50RevealsAtTheHandWorkedSteps) {
  TPageDoc d("abcdefghij");
  const std::vector<int> revealSteps = {1, 5, 8, 11, 14, 17, 20, 23, 26, 30};
  std::int32_t revealed = 0;
  for (int step = 1; step <= 32; ++step) {
    SCOPED_TRACE(step);
    FrameElapsed = 16;
    bool finished = false;
    std::string text;
    d.page().Advance(finished, text);
    const bool reveals =
        std::find(revealSteps.begin(), revealSteps.end(), step) != revealSteps.end();
    if (reveals) ++revealed;
    EXPECT_EQ(d.Revealed(), revealed);
    EXPECT_EQ(text, reveals ? std::string(1, static_cast<char>('a' + revealed - 1)) : "");
    EXPECT_EQ(finished, step == 31);
  }
}

TEST_F(RevealTest, AfterResetRevealTheStepsRepeatAndFinishIsReportedAgain) {
  TPageDoc d("ab");
  d.doc.FadeTime = 100;
  d.doc.Speed = 0;
  d.page().ResetReveal();
  const std::vector<TStep> fadeIn = {
      {16, 0, "", false, {}}, {16, 2, "ab", false, {}}, {16, 2, "", false, {40, 40}},
      {16, 2, "", false, {}}, {16, 2, "", false, {}},   {16, 2, "", false, {}},
      {16, 2, "", false, {}}, {16, 2, "", false, {}},   {16, 2, "", false, {255, 255}},
      {16, 2, "", true, {}},  {16, 2, "", false, {}}};
  Run(d, fadeIn);
  d.page().ResetReveal();
  // The alphas stay until the page is rendered afresh; the reveal starts over.
  EXPECT_EQ(d.Revealed(), 0);
  EXPECT_TRUE(d.page().Fading.empty());
  Run(d, fadeIn);
}

TEST_F(RevealTest, FadesLastToFirstAndEachStepStartsWithEmptyDirtyRectangles) {
  TPageDoc d("ab");
  d.doc.FadeTime = 100;
  d.doc.Speed = 0;
  d.page().ResetReveal();
  d.doc.AddDirtyRect(Rect(0, 0, 5, 5));
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().Advance(finished, text);  // skipped
  EXPECT_TRUE(d.doc.DirtyRects.empty());
  d.page().Advance(finished, text);  // reveals, e = 0: no fade, nothing changed on screen
  EXPECT_TRUE(d.doc.DirtyRects.empty());
  d.doc.XOrigin = 3;
  d.doc.YOrigin = 4;
  d.page().Advance(finished, text);
  const std::vector<TRect> want = {Rect(13, 4, 23, 14), Rect(3, 4, 13, 14)};
  EXPECT_EQ(d.doc.DirtyRects, want);
}

TEST_F(RevealTest, PausedRevealsNothingButFadesOn) {
  TPageDoc d("abc");
  d.doc.FadeTime = 100;
  d.doc.Speed = 0;
  d.page().ResetReveal();
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().Advance(finished, text);
  // Reveal one glyph, then pause with it fading.
  d.doc.Speed = 256;
  d.page().Advance(finished, text);
  EXPECT_EQ(d.Revealed(), 1);
  d.doc.Paused = 1;
  EXPECT_TRUE(d.page().HasMore());  // still fading
  for (int i = 0; i < 10; ++i) d.page().Advance(finished, text);
  EXPECT_EQ(d.Revealed(), 1);
  EXPECT_EQ(d.Glyph(0)->GetAlpha(), 255);
  EXPECT_FALSE(d.page().HasMore());  // paged, paused, nothing fading
  d.doc.Paused = 0;
  EXPECT_TRUE(d.page().HasMore());
}

TEST_F(RevealTest, EventsBatchedAfterTheFadeAndEndEventsStop) {
  struct TEventCase {
    const char* name;
    const char* markup;
    // The step (1-based) and the names each callback got.
    std::vector<std::pair<int, std::string>> calls;
    // Glyphs revealed after each of the first steps.
    std::vector<std::int32_t> revealed;
  };
  const std::vector<TEventCase> cases = {
      // Skipped step, then a, x and y in one step; a fades 40, 81, ..., 245 and 255 at step 9,
      // x and y (no alpha of their own) leave the fading list at step 3; the batch goes out at
      // step 9; b at step 10.
      {"TwoWaitZeroEventsInOneBatch",
       "a<EVENT VALUE=x><EVENT VALUE=y>b",
       {{9, "x"}, {9, "y"}},
       {0, 3, 3, 3, 3, 3, 3, 3, 3, 4}},
      // An ending event waits: it stops the step alone. After a has faded x goes out (step 9);
      // y is collected at step 10, goes out once it has left the fading list (step 11), and b
      // follows at step 12.
      {"EndEventEndsTheStep",
       "a<EVENT VALUE=x END><EVENT VALUE=y>b",
       {{9, "x"}, {11, "y"}},
       {0, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4}},
  };
  for (const TEventCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageDoc d(c.markup);
    d.doc.FadeTime = 100;
    d.doc.Speed = 0;
    d.doc.EventsOn = 1;
    int step = 0;
    std::vector<std::pair<int, std::string>> calls;
    d.doc.OnEvent = [&](TZuWord& doc, const std::string& name) {
      EXPECT_EQ(&doc, &d.doc);
      calls.emplace_back(step, name);
    };
    d.page().ResetReveal();
    for (step = 1; step <= static_cast<int>(c.revealed.size()); ++step) {
      SCOPED_TRACE(step);
      FrameElapsed = 16;
      bool finished = false;
      std::string text;
      d.page().Advance(finished, text);
      EXPECT_EQ(d.Revealed(), c.revealed[static_cast<std::size_t>(step - 1)]);
    }
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(RevealTest, AfterAnEventStopTheCountdownIsKeptAndTheStepPassesNoTime) {
  // Waits of 100 at speed 256: a at step 1 (countdown 100), then the ending event after 100 ms,
  // whose wait of 1 leaves the countdown at 1.
  TPageDoc d("<WAIT VALUE=100>a<EVENT VALUE=x END>b</WAIT>");
  d.doc.EventsOn = 1;
  int calls = 0;
  d.doc.OnEvent = [&](TZuWord&, const std::string&) { ++calls; };
  bool finished = false;
  std::string text;
  FrameElapsed = 0;
  d.page().Advance(finished, text);
  EXPECT_EQ(d.Revealed(), 1);
  FrameElapsed = 100;
  d.page().Advance(finished, text);
  EXPECT_EQ(d.Revealed(), 2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(d.page().Countdown, 1);
  d.page().Advance(finished, text);  // e = 0 after the stop: the countdown stays 1
  EXPECT_EQ(d.page().Countdown, 1);
  EXPECT_EQ(d.Revealed(), 2);
  d.page().Advance(finished, text);
  EXPECT_EQ(d.Revealed(), 3);
}

// Width 30: three characters a row, rows at y 0, 10, 20, 30; a page 15 high shows two.
void NarrowUnpaged(TZuWord& doc) {
  doc.WrapWidth = 30;
  doc.Paging = 0;
  doc.PageHeight = 15;
  doc.Speed = 0;
}

TEST_F(RevealTest, WithoutPagingRowsBelowTheVisibleHeightWaitForAScroll) {
  TPageDoc d("あいうえおかきくけこさし", false, NarrowUnpaged);
  ASSERT_EQ(d.page().GetChildCount(), 4);
  for (std::int32_t r = 0; r < 4; ++r) ASSERT_EQ(d.page().GetChild(r)->Y, 10 * r);
  EXPECT_TRUE(d.page().HasMore());
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().Advance(finished, text);
  EXPECT_EQ(text, "あいうえおか");
  // Row 2 (y 20, bottom 30) lies below 15: nothing more until the owner scrolls.
  EXPECT_FALSE(d.page().HasMore());
  d.page().Advance(finished, text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(finished);
  // Row 1 was revealed although its bottom (20) lies below: the reveal tests a row's top, while
  // HasMore asks for its bottom.
  d.page().ScrollOffset = 15;
  d.page().RestartTimer();
  EXPECT_TRUE(d.page().HasMore());  // 20 + 10 - 15 <= 15
  d.page().Advance(finished, text);
  EXPECT_EQ(text, "きくけこさし");  // rows 2 and 3, at 5 and 15
  EXPECT_FALSE(d.page().HasMore());
  d.page().Advance(finished, text);
  EXPECT_TRUE(finished);
}

TEST_F(RevealTest, CaretAfterEachStep) {
  TPageDoc d("abc<BR>de", false, [](TZuWord& doc) {
    doc.WrapWidth = 40;
    doc.XOrigin = 5;
    doc.YOrigin = 7;
  });
  ASSERT_EQ(d.page().GetChildCount(), 2);
  const std::int32_t row1 = d.page().GetChild(1)->Y;
  // After a and b: the next glyph; after c the line break. The line break waits 0, so d comes
  // with it; after the last glyph, its right edge.
  const std::vector<std::array<std::int32_t, 3>> want = {
      {10, 0, 10}, {20, 0, 10}, {30, 0, 10}, {10, row1, 10}, {20, row1, 10}};
  FrameElapsed = 50;
  for (std::size_t s = 0; s < want.size(); ++s) {
    SCOPED_TRACE(s);
    bool finished = false;
    std::string text;
    d.page().Advance(finished, text);
    EXPECT_EQ((std::array<std::int32_t, 3>{d.doc.CaretX, d.doc.CaretY, d.doc.CaretHeight}),
              want[s]);
  }
}

TEST_F(RevealTest, CaretMovesToTheNextRowAfterARowsLastGlyph) {
  struct TCaretCase {
    const char* name;
    const char* markup;
    void (*settings)(TZuWord&);
    // Steps of 50 ms until the row's last glyph is revealed.
    int steps;
  };
  const std::vector<TCaretCase> cases = {
      // c ends a wrapped row.
      {"WrappedRow", "あいうえおか", [](TZuWord& doc) { doc.WrapWidth = 30; }, 3},
      // The line break ends the row; the visible height keeps d back after it.
      {"LineBreak", "abc<BR>de",
       [](TZuWord& doc) {
         doc.Paging = 0;
         doc.PageHeight = 5;
       },
       4},
  };
  for (const TCaretCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageDoc d(c.markup, false, c.settings);
    ASSERT_EQ(d.page().GetChildCount(), 2);
    ASSERT_EQ(d.page().GetChild(1)->Y, 10);
    FrameElapsed = 50;
    bool finished = false;
    std::string text;
    for (int i = 0; i < c.steps; ++i) d.page().Advance(finished, text);
    EXPECT_EQ(d.page().RowIndex, 1);
    EXPECT_EQ(d.page().GlyphIndex, 0);
    EXPECT_EQ((std::array<std::int32_t, 3>{d.doc.CaretX, d.doc.CaretY, d.doc.CaretHeight}),
              (std::array<std::int32_t, 3>{0, 10, 10}));
  }
}

TEST_F(RevealTest, HasMoreWithPaging) {
  TPageDoc d("ab");
  d.doc.FadeTime = 100;
  d.page().ResetReveal();
  EXPECT_TRUE(d.page().HasMore());
  d.doc.Paused = 1;
  EXPECT_FALSE(d.page().HasMore());
  d.doc.Paused = 0;
  EXPECT_FALSE(d.page().IsFinished());
  d.doc.Speed = 0;
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().Advance(finished, text);
  d.page().Advance(finished, text);
  d.doc.Paused = 1;
  EXPECT_TRUE(d.page().HasMore());  // everything revealed, still fading
  EXPECT_FALSE(d.page().IsFinished());
  for (int i = 0; i < 7; ++i) d.page().Advance(finished, text);
  EXPECT_FALSE(d.page().HasMore());
  EXPECT_TRUE(d.page().IsFinished());
}

TEST_F(RevealTest, AnimatesEveryRevealedPictureEachStep) {
  TPageDoc d("<IMG SRC=p.png>a<IMG SRC=p.png>");
  auto* first = static_cast<TTestImg*>(d.Glyph(0));
  auto* second = static_cast<TTestImg*>(d.Glyph(2));
  FrameElapsed = 50;
  bool finished = false;
  std::string text;
  d.page().Advance(finished, text);
  EXPECT_EQ(first->Animations, 1);
  EXPECT_EQ(second->Animations, 0);
  d.page().Advance(finished, text);
  d.page().Advance(finished, text);
  EXPECT_EQ(first->Animations, 3);
  EXPECT_EQ(second->Animations, 1);
  d.page().ResetReveal();
  d.doc.FadeTime = 0;
  d.page().RestartTimer();
  d.page().Animate();
  EXPECT_EQ(first->Animations, 3);  // the list went with the reset
}

// ---- hit test and links ----

TEST_F(RevealTest, HitTestSkipsFadingGlyphsAndFindsPicturesByTheirRectangle) {
  TPageDoc d("ab<IMG SRC=p.png>", false, [](TZuWord& doc) {
    doc.XOrigin = 100;
    doc.YOrigin = 50;
    doc.PageHeight = 40;
    doc.FadeTime = 100;
    doc.Speed = 0;
  });
  TWdPage& page = d.page();
  // The picture stands on the row's baseline: the row is 20 high, a and b at its bottom.
  TWdGlyph* a = d.Glyph(0);
  TWdGlyph* img = d.Glyph(2);
  ASSERT_EQ(img->X, 20);
  ASSERT_EQ(img->Y, 0);
  ASSERT_EQ(a->Y, 10);
  // Not revealed: the characters are not hit, the picture is, by its rectangle.
  EXPECT_EQ(page.HitTest(105, 65), nullptr);
  EXPECT_EQ(page.HitTest(120, 50), img);
  EXPECT_EQ(page.HitTest(149, 69), img);
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  page.Advance(finished, text);
  page.Advance(finished, text);
  page.Advance(finished, text);
  ASSERT_EQ(a->GetAlpha(), 40);
  EXPECT_EQ(page.HitTest(105, 65), nullptr);  // still fading
  for (int i = 0; i < 6; ++i) page.Advance(finished, text);
  ASSERT_EQ(a->GetAlpha(), 255);
  struct TPoint2 {
    std::int32_t x, y;
    TWdGlyph* want;
  };
  const std::vector<TPoint2> points = {
      {105, 65, a},
      {100, 60, a},
      {109, 69, a},
      {110, 60, d.Glyph(1)},
      {105, 59, nullptr},
      {99, 65, nullptr},
      {120, 50, img},
      {150, 60, nullptr},
      {100 + 100, 60, nullptr},  // outside the page's width
      {105, 90, nullptr},        // outside its height
  };
  for (const TPoint2& p : points) {
    EXPECT_EQ(page.HitTest(p.x, p.y), p.want) << p.x << "," << p.y;
  }
}

TEST_F(RevealTest, HitTestAddsTheScrollOffsetWithoutPaging) {
  TPageDoc d("あいうえおか", false, NarrowUnpaged);
  d.doc.Speed = -1;
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().ScrollOffset = 10;
  d.page().Advance(finished, text);
  ASSERT_EQ(text, "あいうえおか");
  EXPECT_EQ(d.page().HitTest(5, 5), d.Glyph(3));
  EXPECT_EQ(d.page().HitTest(25, 9), d.Glyph(5));
}

TEST_F(RevealTest, HoveringALinkHighlightsItsWholeRun) {
  TPageDoc d("x<A HREF=L>abc</A>y", true, [](TZuWord& doc) { doc.Speed = 0; });
  TWdPage& page = d.page();
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  page.Advance(finished, text);
  ASSERT_EQ(text, "xabcy");
  g_draws.clear();
  d.doc.ClearDirtyRects();

  // Over c, the run's last character: a, b and c, from a.
  page.HoverLink(35, 5);
  EXPECT_EQ(page.HoverGlyph, d.Glyph(1));
  EXPECT_EQ(g_draws,
            "Ea0Ra0Eb0Rb0Ec0Rc0Ey0"
            "Ea1Ra1Eb1Rb1Ec1Rc1Ry0");
  EXPECT_EQ(d.doc.DirtyRects.size(), 6u);
  EXPECT_EQ(page.GetHoverLinkText(), "abc");

  // The same run again: nothing drawn.
  g_draws.clear();
  page.HoverLink(15, 5);
  EXPECT_EQ(g_draws, "");

  struct THover {
    const char* name;
    std::int32_t x, y;
  };
  const std::vector<THover> clears = {{"plain text", 5, 5},
                                      {"outside the page", 500, 5},
                                      {"x below 0", -1, 5},
                                      {"y below 0", 15, -1}};
  for (const THover& h : clears) {
    SCOPED_TRACE(h.name);
    page.HoverLink(25, 5);
    ASSERT_EQ(page.HoverGlyph, d.Glyph(1));
    g_draws.clear();
    page.HoverLink(h.x, h.y);
    EXPECT_EQ(page.HoverGlyph, nullptr);
    EXPECT_EQ(g_draws,
              "Ea1Ra1Eb1Rb1Ec1Rc1Ey0"
              "Ea0Ra0Eb0Rb0Ec0Rc0Ry0");
    EXPECT_EQ(page.GetHoverLinkText(), "");
  }
}

TEST_F(RevealTest, ALinkRunStopsAtALineBreakAndAtTheDocumentsEnd) {
  TPageDoc d("<A HREF=L>ab<BR>cd</A>", true, [](TZuWord& doc) { doc.Speed = 0; });
  TWdPage& page = d.page();
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  page.Advance(finished, text);
  // Over d: the run goes back to c (the line break ends it) and forward to the end.
  page.HoverLink(15, page.GetChild(1)->Y + 5);
  EXPECT_EQ(page.HoverGlyph, d.Glyph(3));
  EXPECT_EQ(page.GetHoverLinkText(), "cd");
  g_draws.clear();
  page.HoverLink(5, 5);
  EXPECT_EQ(page.HoverGlyph, d.Glyph(0));
  // The run a, b ends at the line break, which has no link and is erased and rendered as the
  // glyph after the run (its base draws nothing).
  EXPECT_EQ(g_draws,
            "Ec1Rc1Ed1Rd1"
            "Ec0Rc0Ed0Rd0"
            "Ea0Ra0Eb0Rb0"
            "Ea1Ra1Eb1Rb1");
  EXPECT_EQ(page.GetHoverLinkText(), "ab");
}

// ---- variable values ----

class TValueGlyph : public TWdGlyph {
 public:
  TValueGlyph(TZuWord& doc, std::string line) : TWdGlyph(doc), m_line(std::move(line)) {}
  void CollectVarValues(std::vector<std::string>& list) override { list.push_back(m_line); }

 private:
  std::string m_line;
};

TEST_F(RevealTest, StoreVarValuesJoinsTheLinesOfEveryGlyph) {
  TPageDoc d("ab");
  d.page().StoreVarValues();
  EXPECT_EQ(d.page().VarValues, "");
  // Two glyphs that remember a value, laid into the first row.
  auto* row = static_cast<TWdRow*>(d.page().GetChild(0));
  auto* a = d.doc.AddGlyph(std::make_unique<TValueGlyph>(d.doc, "X=1"));
  auto* b = d.doc.AddGlyph(std::make_unique<TValueGlyph>(d.doc, std::string("Y=p\x01q")));
  row->Children.push_back(a);
  row->Children.push_back(b);
  d.page().StoreVarValues();
  EXPECT_EQ(d.page().VarValues, std::string("X=1\r\nY=p\x01q\r\n"));
  row->Children.resize(2);
}

// ---- the waits and fades near the int32 limits ----

TEST_F(RevealTest, HugeWaitsAndFadeTimesSaturate) {
  struct TWaitCase {
    const char* name;
    const char* markup;
    std::int32_t speed;
    // The countdown after the first glyph, and after the next 160 ms step.
    std::int32_t countdown;
    std::int32_t next;
  };
  const std::vector<TWaitCase> cases = {
      // 50 x 300 shr 8 = 58; -102 reveals b, which adds its 58 again.
      {"OrdinaryWait", "<WAIT VALUE=50>ab", 300, 58, -44},
      {"OrdinaryNegativeWait", "<WAIT VALUE=-70>ab", 300, 70, -20},
      {"HugeWaitHighSpeed", "<WAIT VALUE=2000000000>ab", 1 << 20, kMax, kMax - 160},
      {"HugeWaitMaxSpeed", "<WAIT VALUE=2147483647>ab", kMax, kMax, kMax - 160},
      {"MinimalWait", "<WAIT VALUE=-2147483648>ab", 0, kMax, kMax - 160},
  };
  for (const TWaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageDoc d(c.markup);
    d.doc.Speed = c.speed;
    bool finished = false;
    std::string text;
    FrameElapsed = 160;
    d.page().Advance(finished, text);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(d.page().Countdown, c.countdown);
    d.page().Advance(finished, text);
    EXPECT_EQ(d.page().Countdown, c.next);
    EXPECT_EQ(text, c.next > 0 ? "" : "b");
  }

  // A fade time near the limit: the accumulator stops at it, which makes a step of 1.
  TPageDoc d("a");
  d.doc.FadeTime = kMax;
  d.doc.Speed = 0;
  d.page().ResetReveal();
  bool finished = false;
  std::string text;
  FrameElapsed = 160;
  d.page().Advance(finished, text);
  d.page().Advance(finished, text);
  ASSERT_EQ(d.Glyph(0)->GetAlpha(), 0);
  d.page().FadeAccumulator = kMax - 100;
  d.page().Advance(finished, text);
  EXPECT_EQ(d.Glyph(0)->GetAlpha(), 1);
  EXPECT_EQ(d.page().FadeAccumulator, 0);
}

// ---- the reveal record ----

std::string Record(TWdPage& page) {
  TMemoryStream stream;
  page.SaveReveal(stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<std::size_t>(stream.GetSize()));
}

void Load(TWdPage& page, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.Seek(0, 0);
  page.LoadReveal(stream);
}

// Builds a record field by field.
struct TRecordWriter {
  TMemoryStream stream;
  TRecordWriter& Int(std::int32_t v) {
    WriteStreamInt(stream, v);
    return *this;
  }
  TRecordWriter& Byte(std::uint8_t v) {
    WriteStreamByte(stream, v);
    return *this;
  }
  TRecordWriter& Str(const std::string& s) {
    WriteStreamString(stream, s);
    return *this;
  }
  std::string Bytes() {
    return std::string(reinterpret_cast<const char*>(stream.Memory()),
                       static_cast<std::size_t>(stream.GetSize()));
  }
};

constexpr const char* kRecordMarkup = "a<VAR NAME=pq>b<EVENT VALUE=go>c<IMG SRC=p.png>";

TEST_F(RevealTest, RecordMidRevealLoadsIntoAFreshLayout) {
  TPageDoc d(kRecordMarkup);
  d.doc.FadeTime = 100;
  d.doc.EventsOn = 1;
  d.page().ResetReveal();
  bool finished = false;
  std::string text;
  FrameElapsed = 16;
  d.page().Advance(finished, text);  // skipped
  d.page().Advance(finished, text);  // a
  for (int i = 0; i < 17; ++i) d.page().Advance(finished, text);
  // 16 x 17 = 272 ms at waits of 50: a, the variable, p and q, b, then the event (pending while
  // b is fading).
  ASSERT_EQ(d.Revealed(), 6);
  ASSERT_EQ(d.page().PendingEvents, "go");
  TWdGlyph* b = d.Glyph(4);
  ASSERT_GT(b->GetAlpha(), 0);
  ASSERT_LT(b->GetAlpha(), 255);
  d.Glyph(2)->SetAlpha(77);  // p, as if drawn at another alpha: q's is not saved
  d.page().ScrollOffset = 3;

  const std::string record = Record(d.page());
  // Scroll, row, glyph, finished, "go", then a, the variable (its first glyph p), b, c and
  // the picture; p and q and the event write nothing.
  const std::string want = TRecordWriter()
                               .Int(3)
                               .Int(0)
                               .Int(6)
                               .Byte(0)
                               .Str("go")
                               .Int(255)
                               .Int(77)
                               .Int(255)
                               .Int(0)
                               .Int(0)
                               .Bytes();
  EXPECT_EQ(record, want);

  TPageDoc fresh(kRecordMarkup);
  fresh.doc.FadeTime = 100;
  fresh.doc.EventsOn = 1;
  Load(fresh.page(), record);
  EXPECT_EQ(fresh.page().ScrollOffset, 3);
  EXPECT_EQ(fresh.page().RowIndex, 0);
  EXPECT_EQ(fresh.page().GlyphIndex, 6);
  EXPECT_EQ(fresh.page().PendingEvents, "go");
  EXPECT_EQ(fresh.page().FinishedReported, 0);
  const std::vector<std::int32_t> alphas = {255, 255, 77, 77, 255, 255, 0, 0};
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(fresh.Glyph(i)->GetAlpha(), alphas[i]) << i;
  EXPECT_TRUE(fresh.page().Fading.empty());
  EXPECT_EQ(Record(fresh.page()), TRecordWriter()
                                      .Int(3)
                                      .Int(0)
                                      .Int(6)
                                      .Byte(0)
                                      .Str("go")
                                      .Int(255)
                                      .Int(77)
                                      .Int(255)
                                      .Int(0)
                                      .Int(0)
                                      .Bytes());
}

TEST_F(RevealTest, LoadRebuildsTheAnimatedListFromRevealedPictures) {
  TPageDoc d("a<IMG SRC=p.png>b<IMG SRC=p.png>");
  const std::string record =
      TRecordWriter().Int(0).Int(0).Int(3).Byte(1).Str("").Int(255).Int(9).Int(0).Int(0).Bytes();
  Load(d.page(), record);
  EXPECT_EQ(d.page().Animated, std::vector<TWdGlyph*>{d.Glyph(1)});
  EXPECT_EQ(d.page().FinishedReported, 1);
}

TEST_F(RevealTest, HandMadeRecordsAreClampedOrRefused) {
  // Two rows of three kana.
  auto narrow = [](TZuWord& doc) { doc.WrapWidth = 30; };
  struct TLoadCase {
    const char* name;
    std::string record;
    std::int32_t rowIndex;
    std::int32_t glyphIndex;
    std::vector<std::int32_t> alphas;
  };
  auto head = [](std::int32_t row, std::int32_t glyph) {
    TRecordWriter w;
    w.Int(0).Int(row).Int(glyph).Byte(0).Str("");
    return w;
  };
  const std::vector<TLoadCase> cases = {
      {"RowIndex1000",
       head(1000, 1).Int(1).Int(2).Int(3).Int(4).Int(5).Int(6).Bytes(),
       2,
       0,
       {1, 2, 3, 4, 5, 6}},
      {"RowIndexNegative",
       head(-4, 2).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Bytes(),
       0,
       2,
       {0, 0, 0, 0, 0, 0}},
      {"GlyphIndexMinus5",
       head(1, -5).Int(300).Int(-7).Int(255).Int(0).Int(kMax).Int(kMin).Bytes(),
       1,
       0,
       {255, 0, 255, 0, 255, 0}},
      {"GlyphIndexPastItsRow",
       head(0, 3).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Bytes(),
       0,
       0,
       {0, 0, 0, 0, 0, 0}},
      {"RowCountGlyphIndex",
       head(2, 0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Bytes(),
       2,
       0,
       {0, 0, 0, 0, 0, 0}},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageDoc d("あいうえおか", false, narrow);
    ASSERT_EQ(d.page().GetChildCount(), 2);
    Load(d.page(), c.record);
    EXPECT_EQ(d.page().RowIndex, c.rowIndex);
    EXPECT_EQ(d.page().GlyphIndex, c.glyphIndex);
    for (std::int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(d.Glyph(i)->GetAlpha(), c.alphas[static_cast<std::size_t>(i)]) << i;
    }
    // The page goes on from there without reading outside its rows.
    bool finished = false;
    std::string text;
    FrameElapsed = 16;
    for (int i = 0; i < 20; ++i) d.page().Advance(finished, text);
    EXPECT_TRUE(d.page().IsFinished());
  }

  struct TErrorCase {
    const char* name;
    std::string record;
    const char* message;
  };
  TRecordWriter hugePending;
  hugePending.Int(0).Int(0).Int(0).Byte(0).Int(kMax).Int(0);
  std::string shortPending = TRecordWriter().Int(0).Int(0).Int(0).Byte(0).Int(5).Bytes() + "ab";
  const std::vector<TErrorCase> errors = {
      {"PendingLengthBeyondTheRecord", hugePending.Bytes(), "Invalid string data"},
      {"PendingShorterThanItsLength", shortPending, "Invalid string data"},
      {"Empty", "", "Stream read error"},
      {"CutInTheGlyphIndex", TRecordWriter().Int(0).Int(0).Bytes() + "ab", "Stream read error"},
      {"NoFinishedByte", TRecordWriter().Int(0).Int(0).Int(0).Bytes(), "Stream read error"},
      {"CutInTheAlphas", head(0, 0).Int(255).Int(255).Bytes() + "x", "Stream read error"},
  };
  for (const TErrorCase& c : errors) {
    SCOPED_TRACE(c.name);
    TPageDoc d("あいうえおか", false, narrow);
    try {
      Load(d.page(), c.record);
      ADD_FAILURE() << "loaded";
    } catch (const EOrviError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace orvi
