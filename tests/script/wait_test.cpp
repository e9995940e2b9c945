// Wait and DoEvent, the commands that span frames: how long a wait lasts, what ends it, whether
// events run while it waits, its runtime state, and how DoEvent hands the frame to events.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/records.h"
#include "host/hostglobals.h"
#include "script/pages/command_classes.h"
#include "script/params/vartable.h"
#include "support/script_world.h"

namespace {

using namespace orvi;
using orvi::test::ExprField;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;

// A page "w.qsb": a Wait of the condition, time and hold, then done = 1 (in the same frame as the
// wait ends, since the wait continues when it ends).
void WriteWaitPage(TScriptWorld& w, const std::string& condition, const std::string& time,
                   const std::string& holds = "FALSE") {
  TScriptWriter page("w.qsb");
  page.Raw(7, {ExprField(condition), ExprField(time), ExprField(holds)});
  page.Calc("done = 1");
  w.Write(page);
  for (const char* name : {"done", "n", "hold"}) ParamMan->AddNamedVariable(PT_INT, name);
}

// The frame, counted from 1 (the frame of the entry), in which done became 1; 0 when it did not
// within `limit` frames.
int EndingFrame(TScriptWorld& w, int limit) {
  for (int f = 1; f <= limit; ++f) {
    w.Frames(1);
    if (w.Int("done") == 1) return f;
  }
  return 0;
}

TEST(WaitCommand, TimeRunsDownAfterTheFrameOfItsEntry) {
  struct Case {
    std::string time;
    int frame;  // of the end, the entry being frame 1
  };
  const Case cases[] = {
      {"1000", 64},  // 1000 ms at 16 ms a frame: the 63rd frame after the entry
      {"16", 2},
      {"17", 3},
      {"-5", 2},  // below 0: one frame after the entry
      // At the lower int32 limit the countdown must not wrap to a long positive time.
      {std::to_string(INT_MIN), 2},
      {std::to_string(INT_MIN + 10), 2},
      {"\"abc\"", 0},  // a time that is no number is 0: no end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    TScriptWorld w;
    WriteWaitPage(w, "", c.time);
    w.Calls->StartPage("w.qsb");
    EXPECT_EQ(EndingFrame(w, 100), c.frame);
    EXPECT_EQ(StopFlag, 0);
  }
}

TEST(WaitCommand, AConditionEndsItOnlyByAResultThatIsFalse) {
  struct Case {
    std::string condition, time;
    int frame;
  };
  const Case cases[] = {
      {"FALSE", "1000", 1},      // false at once: the wait ends in its entry frame
      {"TRUE", "0", 0},          // holds with no time: no end
      {"", "0", 0},              // no condition holds too
      {"n = 1", "0", 0},         // an assignment leaves no result: holds, unlike an If
      {"n = 1", "32", 3},        // and the time still runs down
      {"hold == 1", "1000", 5},  // the test clears hold in frame 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition + " / " + c.time);
    TScriptWorld w;
    WriteWaitPage(w, c.condition, c.time);
    w.Calls->StartPage("w.qsb");
    ParamMan->FindVariableItem("hold")->Value->SetInt(1);
    int ended = 0;
    for (int f = 1; f <= 80 && ended == 0; ++f) {
      if (f == 5) ParamMan->FindVariableItem("hold")->Value->SetInt(0);
      w.Frames(1);
      if (w.Int("done") == 1) ended = f;
    }
    EXPECT_EQ(ended, c.frame);
  }
}

TEST(WaitCommand, EventsRunDuringAnEndlessWaitUnlessItHoldsThem) {
  for (const bool holds : {false, true}) {
    SCOPED_TRACE(holds);
    TScriptWorld w;
    WriteWaitPage(w, "", "0", holds ? "TRUE" : "FALSE");
    TScriptWriter h("h.qsb");
    h.Calc("n = n + 1").Exit();
    w.Write(h);
    w.Scene.Add("btn");
    w.Calls->StartPage("w.qsb");
    for (int f = 0; f < 50; ++f) {
      if (f % 10 == 3) w.Scene.Post("btn", "h.qsb");
      w.Frames(1);
    }
    EXPECT_EQ(w.Int("n"), holds ? 0 : 5);
    EXPECT_EQ(w.Int("done"), 0);
    EXPECT_EQ(w.Calls->Pc, 0);
  }
}

// The wait of a page, entered by running one frame.
TComWait& EnteredWait(TScriptWorld& w) {
  w.Calls->StartPage("w.qsb");
  w.Frames(1);
  return dynamic_cast<TComWait&>(*w.Calls->CurrentPage()->Commands.GetCommand(0));
}

std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST(WaitCommand, StateWithAndWithoutItsTag) {
  TScriptWorld w;
  WriteWaitPage(w, "", "100", "TRUE");
  TComWait& wait = EnteredWait(w);
  w.Frames(1);  // after the entry frame, one frame of 16 ms counted
  std::unique_ptr<TMemoryStream> state;
  wait.SaveState(state);
  ASSERT_TRUE(state);
  const std::vector<std::uint8_t> expected = {'o', 'r', 'v', 'i', '1', '0', '0', 84,
                                              0,   0,   0,   0,   0,   0,   0,   1};
  EXPECT_EQ(Bytes(*state), expected);
  EXPECT_TRUE(wait.BlocksEvents());
  EXPECT_TRUE(wait.AllowsEvents());

  struct Case {
    std::string tag;
    bool holdsByte;  // the record carries the holds-events byte
  };
  for (const Case& c :
       {Case{"orvi100", true}, Case{"orvi101", true}, Case{"orvi099", false}, Case{"", false}}) {
    SCOPED_TRACE(c.tag);
    TMemoryStream s;
    s.Write(c.tag.data(), static_cast<std::int64_t>(c.tag.size()));
    WriteStreamInt(s, 40);  // remaining
    WriteStreamInt(s, 0);   // first-frame counter spent
    if (c.holdsByte) WriteStreamByte(s, 1);
    WriteStreamByte(s, 0xEE);  // what follows the state
    s.SetPosition(0);
    wait.LoadState(s);
    EXPECT_EQ(ReadStreamByte(s), 0xEE);
    EXPECT_EQ(wait.BlocksEvents(), c.holdsByte);
    // 40 ms left: the third frame ends it.
    w.Frames(2);
    EXPECT_EQ(w.Int("done"), 0);
    w.Frames(1);
    EXPECT_EQ(w.Int("done"), 1);
    ParamMan->FindVariableItem("done")->Value->SetInt(0);
    w.Calls->Pc = 0;  // back on the entered wait for the next case
    w.Calls->Entered = 1;
  }
}

TEST(DoEventCommand, EndsTheMainLinesFrame) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Calc("n = 1").Raw(46, {}).Calc("n = 2");
  w.Write(main);
  ParamMan->AddNamedVariable(PT_INT, "n");
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("n"), 1);
  EXPECT_EQ(w.Calls->Pc, 2);
  w.Frames(1);
  EXPECT_EQ(w.Int("n"), 2);
}

TEST(DoEventCommand, LetsAHandlerTakeFurtherEvents) {
  // Two events queued together: without DoEvent the first handler runs to its end before the
  // second starts; with it the second runs inside the first.
  struct Case {
    bool doEvent;
    std::int32_t log;
  };
  for (const Case c : {Case{false, 123}, Case{true, 132}}) {
    SCOPED_TRACE(c.doEvent);
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.Raw(7, {ExprField(""), ExprField("0"), ExprField("FALSE")});
    w.Write(main);
    TScriptWriter h1("h1.qsb");
    h1.Calc("log = log * 10 + 1");
    if (c.doEvent) h1.Raw(46, {});
    h1.Calc("log = log * 10 + 2").Exit();
    w.Write(h1);
    TScriptWriter h2("h2.qsb");
    h2.Calc("log = log * 10 + 3").Exit();
    w.Write(h2);
    ParamMan->AddNamedVariable(PT_INT, "log");
    w.Scene.Add("btn");
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    w.Scene.Post("btn", "h1.qsb");
    w.Scene.Post("btn", "h2.qsb");
    w.Frames(5);
    EXPECT_EQ(w.Int("log"), c.log);
    EXPECT_EQ(w.Calls->State, 0);
  }
}

}  // namespace
