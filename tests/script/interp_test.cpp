// The interpreter: its state machine, event dispatch, the page cache, returns into variables, the
// call stack and its save section. Pages come from the script writer; assertions read the trace.

#include "script/interp/callman.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/records.h"
#include "host/hostglobals.h"
#include "script/pages/command_classes.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/script_world.h"
#include "support/test_commands.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;
using orvi::test::TestWaitLog;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;

constexpr std::int32_t kSaveVersion = 139;

class InterpTest : public testing::Test {
 protected:
  // The trace of each of `count` frames, joined by spaces.
  std::vector<std::string> FrameTraces(TScriptWorld& w, int count) {
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i) {
      w.Trace.clear();
      w.Frames(1);
      std::string joined;
      for (const std::string& t : w.Trace) joined += (joined.empty() ? "" : " ") + t;
      frames.push_back(joined);
    }
    return frames;
  }

  void Var(const std::string& name, std::int32_t value) {
    ParamMan->AddNamedVariable(PT_INT, name).Value->SetInt(value);
  }

 private:
  orvi::test::TTestWaitInstalled m_wait;
};

TEST_F(InterpTest, HandlerNamesPickPageAndLabel) {
  struct Case {
    const char* handler;
    const char* firstLine;  // the dispatch line
    const char* stepLine;   // the handler's first command, as its step traces it
    std::int32_t r;
  };
  const Case cases[] = {
      {"h.qsb:lab", "<Event>h.qsb(2)", "h.qsb(2)", 2},              // the label's command
      {"h.abc:lab", "<Event>h.qsb(2)", "h.qsb(2)", 2},              // any extension becomes "qsb"
      {"h.qsb", "<Event>h.qsb(1)", "h.qsb(1)", 12},                 // no label: the first command
      {"h.qsb:nothere", "<Event>h.qsb(1)", "h.qsb(1)", 12},         // a label the page lacks
      {"sub\\h.qsb", "<Event>sub\\h.qsb(1)", "sub\\h.qsb(1)", 12},  // a folder, and no label
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.Continuing(false).Calc("x = 1");
    w.Write(main);
    TScriptWriter h("h.qsb");
    h.Calc("r = 1").Label("lab").Calc("r = r * 10 + 2").Exit();
    w.Write(h);
    std::filesystem::create_directories(w.Dir.Path() / "sub");
    h.Name = "sub/h.qsb";
    w.Write(h);
    Var("x", 0);
    Var("r", 0);
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    w.Trace.clear();
    w.Scene.Post("", c.handler);
    w.Frames(1);
    ASSERT_GE(w.Trace.size(), 2u);
    EXPECT_EQ(w.Trace[0], c.firstLine);
    EXPECT_EQ(w.Trace[1], c.stepLine);
    EXPECT_EQ(w.Int("r"), c.r);
    EXPECT_EQ(w.Scene.Events.Count(), 0);  // removed when the handler returned
    EXPECT_EQ(w.Calls->State, 0);
  }
}

TEST_F(InterpTest, BadHandlersAreDroppedAndLaterEventsRun) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Calc("x = 1");
  w.Write(main);
  TScriptWriter h("h.qsb");
  h.Calc("r = r + 1").Exit();
  w.Write(h);
  Var("x", 0);
  Var("r", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  w.Trace.clear();
  w.Scene.Post("", "");             // no handler at all
  w.Scene.Post("", "ab");           // shorter than an extension: "qsb", which is missing
  w.Scene.Post("", "missing.qsb");  // a page the game lacks
  w.Scene.Post("", "h.qsb:x.y");    // a dot after the colon: no label, and no such page
  w.Scene.Post("", "h.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("r"), 1);
  EXPECT_EQ(w.Scene.Events.Count(), 0);
  ASSERT_GE(w.Trace.size(), 5u);
  EXPECT_EQ(w.Trace[0], "<Event>:ファイルがありません");
  EXPECT_EQ(w.Trace[1], "<Event>ab:ファイルがありません");
  EXPECT_EQ(w.Trace[2], "<Event>missing.qsb:ファイルがありません");
  EXPECT_EQ(w.Trace[3], "<Event>h.qsb:x.y:ファイルがありません");
  EXPECT_EQ(w.Trace[4], "<Event>h.qsb(1)");
  EXPECT_FALSE(StopFlag);
}

TEST_F(InterpTest, WaitResumesWithItsSavedStateAfterAHandler) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Calc("w = 5");                       // 0
  main.Continuing(false).Wait("w");         // 1: five frames
  main.Continuing(true).Exit("inh");        // 2: the handler leaves here
  main.Calc("n = n + 1").Exit();            // 3, 4
  main.Label("h");                          // 5: the handler
  main.VarNew("inh", PT_INT, "1", vsAuto);  // 6: gone when the handler returns
  main.Calc("w = 3").Jump("main.qsb", 1);   // 7, 8: the same wait, three frames
  w.Write(main);
  Var("n", 0);
  Var("w", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(2);  // the main line's wait counts 1, 2
  w.Scene.Post("", "main.qsb:h");
  const std::vector<std::string> frames = FrameTraces(w, 7);
  // The dispatch line, then the handler's first command traced as every command is.
  EXPECT_EQ(frames[0],
            "<Event>main.qsb(6) main.qsb(6) main.qsb(7) main.qsb(8) main.qsb(9) main.qsb(2)");
  // The handler's wait ran three frames, then the handler left; the main line's wait went on
  // from 2 of 5 (not from the handler's 3 of 3), so it counts three frames more.
  EXPECT_EQ(TestWaitLog(), std::vector<std::string>{"load 2/5"});
  EXPECT_EQ(frames[1], "");
  EXPECT_EQ(frames[3], "main.qsb(3) main.qsb(2)");
  EXPECT_EQ(frames[4], "");
  EXPECT_EQ(frames[5], "");
  EXPECT_EQ(frames[6], "main.qsb(3) main.qsb(4) main.qsb(5)");
  EXPECT_EQ(w.Int("n"), 1);
  EXPECT_FALSE(w.Has("inh"));
  EXPECT_FALSE(StopFlag);
}

TEST_F(InterpTest, TwoEventsNestThroughStatesTwoAndThree) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Wait("100");
  w.Write(main);
  TScriptWriter a("a.qsb");
  a.Calc("trail = trail * 10 + 1").Continuing(false).Wait("2").Continuing(true);
  a.Calc("trail = trail * 10 + 3").Exit();
  w.Write(a);
  TScriptWriter b("b.qsb");
  b.Calc("trail = trail * 10 + 2").Exit();
  w.Write(b);
  Var("trail", 0);
  w.Scene.Add("first");
  w.Scene.Add("second");
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  w.Scene.Post("first", "a.qsb");
  w.Frames(1);  // a runs into its wait: state 2 at level 2
  EXPECT_EQ(w.Calls->State, 2);
  EXPECT_EQ(w.Calls->EventLevel, 2);
  EXPECT_EQ(w.Scene.Events.GetItem(0)->Level, 1);
  w.Scene.Post("second", "b.qsb");
  w.Frames(1);  // b is dispatched at level 2, runs in state 3, returns (-1): back to 2, then 1
  EXPECT_EQ(w.Int("trail"), 12);
  EXPECT_EQ(w.Scene.Events.Count(), 1);  // b's entry went with its level
  EXPECT_EQ(w.Calls->EventLevel, 2);
  EXPECT_EQ(w.Calls->GetSenderName(), "first");  // back in a's handler
  w.Frames(2);                                   // a's wait ends; a returns to the main line
  EXPECT_EQ(w.Int("trail"), 123);
  EXPECT_EQ(w.Calls->State, 0);
  EXPECT_EQ(w.Scene.Events.Count(), 0);
  EXPECT_EQ(w.Calls->Stack.Count(), 0);
}

TEST_F(InterpTest, HeldEventsWaitForTheCommandThatHoldsThem) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Wait("3", "TRUE").Continuing(true).Calc("x = 1");
  w.Write(main);
  TScriptWriter h("h.qsb");
  h.Calc("r = x + 10").Exit();
  w.Write(h);
  Var("x", 0);
  Var("r", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  w.Scene.Post("", "h.qsb");
  w.Frames(1);
  EXPECT_TRUE(w.Calls->IsBlockingEvents());
  EXPECT_EQ(w.Int("r"), 0);
  w.Frames(1);  // the wait ends the frame on its last count
  EXPECT_EQ(w.Int("r"), 0);
  w.Frames(1);  // the handler runs first, then the main line goes on
  EXPECT_EQ(w.Int("r"), 10);
  EXPECT_EQ(w.Int("x"), 1);
}

TEST_F(InterpTest, MainLineEndings) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Calc("n = n + 1").Exit("stop").Calc("after = 1");
  w.Write(main);
  TScriptWriter h("h.qsb");
  h.Calc("r = r + 1").Exit();
  w.Write(h);
  Var("n", 0);
  Var("stop", 1);
  Var("after", 0);
  Var("r", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(3);
  // The Exit that ended the page is evaluated again every frame.
  EXPECT_EQ(w.Int("n"), 1);
  EXPECT_EQ(w.Calls->Pc, 1);
  EXPECT_EQ(w.Calls->Continue, 0);
  EXPECT_EQ(w.Calls->CurrentPage()->Name, "main.qsb");
  ParamMan->FindVariableItem("stop")->Value->SetInt(0);
  w.Frames(1);
  EXPECT_EQ(w.Int("after"), 1);
  // Run off its end: later frames only dispatch events.
  w.Frames(2);
  EXPECT_EQ(w.Calls->Pc, 3);
  w.Scene.Post("", "h.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("r"), 1);
  EXPECT_EQ(w.Int("n"), 1);
}

TEST_F(InterpTest, PageCacheKeepsThirtyAndTheCurrentMostRecentFirst) {
  TScriptWorld w;
  auto name = [](int i) { return "p" + std::to_string(100 + i) + ".qsb"; };
  TScriptWriter main("main.qsb");
  main.Jump(name(0), 0);
  w.Write(main);
  for (int i = 0; i <= 30; ++i) {
    TScriptWriter p(name(i));
    if (i < 30)
      p.Jump(name(i + 1), 0);
    else
      p.Continuing(false).Calc("done = 1");
    w.Write(p);
  }
  Var("done", 0);
  // Pages fetched while the main page stays current push it back; it is never trimmed, so 30
  // stay besides it.
  w.Calls->StartPage("main.qsb");
  for (int i = 0; i <= 30; ++i) w.Calls->FetchPage(name(i), true);
  ASSERT_EQ(w.Calls->PageCount(), 31);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.Calls->GetPage(i)->Name, name(30 - i));
  EXPECT_EQ(w.Calls->GetPage(30)->Name, "main.qsb");
  // Found again, a page moves to the front; without moving nothing is trimmed.
  w.Calls->FetchPage(name(5), true);
  EXPECT_EQ(w.Calls->GetPage(0)->Name, name(5));
  EXPECT_EQ(w.Calls->GetPage(6)->Name, name(25));
  w.Calls->FetchPage("main.qsb", false);
  EXPECT_EQ(w.Calls->GetPage(30)->Name, "main.qsb");

  // Jumping through them: each page fetched becomes current, so the 30 newest stay.
  w.NewInterpreter();
  w.Calls->StartPage("main.qsb");
  const std::shared_ptr<TPage> held = w.Calls->GetPage(0);  // main, soon trimmed
  w.Frames(1);
  EXPECT_EQ(w.Int("done"), 1);
  ASSERT_EQ(w.Calls->PageCount(), 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.Calls->GetPage(i)->Name, name(30 - i));
  EXPECT_EQ(w.Calls->CurrentPage()->Name, name(30));
  // Trimmed from the cache, a page someone holds is still whole.
  EXPECT_EQ(held->Name, "main.qsb");
  EXPECT_EQ(held->Commands.Count(), 1);
}

TEST_F(InterpTest, ReturnsIntoVariables) {
  struct Case {
    const char* target;
    const char* value;
    const char* expected;  // the text of a[1] or r afterwards
  };
  const Case cases[] = {
      {"r", "42", "42"},                   // an existing variable: converted to its kind
      {"a[1]", "x\" + \"y", "x\" + \"y"},  // an element: a quote stays text
      {"a[1]", "\"; r = \"9", "\"; r = \"9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.Call("f.qsb", 0, c.target, {}).Continuing(false).Calc("back = 1");
    w.Write(main);
    TScriptWriter f("f.qsb");
    f.ReturnKind() = PT_STR;
    f.Continuing(false).Wait("1").Continuing(true).Exit();
    w.Write(f);
    Var("r", 7);
    Var("back", 0);
    ParamMan->AddNamedVariable(PT_STR, "a").Value->SetDims({3});
    ParamMan->AddNamedVariable(PT_STR, "____return").Value->SetStr("mine");
    w.Calls->StartPage("main.qsb");
    w.Frames(1);  // the callee waits
    ASSERT_NE(w.Calls->GetReturnValue(), nullptr);
    EXPECT_EQ(w.Calls->GetReturnValue()->GetKind(), PT_STR);
    w.Calls->GetReturnValue()->SetStr(c.value);
    w.Frames(1);
    EXPECT_EQ(w.Int("back"), 1);
    const std::string got = std::string(c.target) == "r"
                                ? w.Str("r")
                                : ParamMan->FindVariableItem("a")->Value->GetStrAt(1);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(w.Int("r"), std::string(c.target) == "r" ? 42 : 7);
    EXPECT_EQ(w.Str("____return"), "mine");  // a script's variable of the carrier's name
    EXPECT_FALSE(w.Has("____return\x01"));
  }
  // A name that names nothing: nothing is created, the value is dropped.
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Call("f.qsb", 0, "nosuch", {}).Continuing(false).Calc("back = 1");
  w.Write(main);
  TScriptWriter f("f.qsb");
  f.Exit();
  w.Write(f);
  Var("back", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("back"), 1);
  EXPECT_FALSE(w.Has("nosuch"));
  EXPECT_FALSE(StopFlag);
}

// A page of return kind 0 returns nothing: the named variable, plain or an array, keeps its value
// and the line after the Call runs, where copying the shapeless result used to stop the game.
TEST_F(InterpTest, ACallIntoAPageOfNoReturnKindLeavesTheVariable) {
  for (const bool array : {false, true}) {
    SCOPED_TRACE(array ? "array" : "plain");
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.Call("f.qsb", 0, "r", {}).Continuing(false).Calc("back = 1");
    w.Write(main);
    TScriptWriter f("f.qsb");
    f.ReturnKind() = PT_NONE;
    f.Calc("inside = 1").Exit();
    w.Write(f);
    Var("back", 0);
    Var("inside", 0);
    TCustomParam& r = *ParamMan->AddNamedVariable(PT_INT, "r").Value;
    if (array) {
      r.SetDims({3});
      for (std::int32_t i = 0; i < 3; ++i) r.SetIntAt(i, 10 + i);
    } else {
      r.SetInt(7);
    }
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    EXPECT_FALSE(StopFlag);
    EXPECT_FALSE(FatalFlag);
    EXPECT_EQ(w.Int("inside"), 1);
    EXPECT_EQ(w.Int("back"), 1);
    TCustomParam& after = *ParamMan->FindVariableItem("r")->Value;
    if (array) {
      EXPECT_EQ(after.Dims(), std::vector<std::int32_t>{3});
      ASSERT_EQ(after.GetCount(), 3);
      for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(after.GetIntAt(i), 10 + i);
    } else {
      EXPECT_EQ(after.Dims(), std::vector<std::int32_t>{});
      EXPECT_EQ(after.GetInt(), 7);
    }
  }
}

TEST_F(InterpTest, LoopsEndTheFrameAtTheStepBudget) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Calc("i = i + 1").Jump("main.qsb", 0);
  w.Write(main);
  Var("i", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("i"), kFrameStepBudget / 2);
  w.Frames(1);
  EXPECT_EQ(w.Int("i"), kFrameStepBudget);
  EXPECT_FALSE(StopFlag);
}

TEST_F(InterpTest, RunawayRecursionStopsWithAStackError) {
  TScriptWorld w;
  std::vector<std::string> log;
  ScriptHost().Log = [&](const std::string& line) { log.push_back(line); };
  TScriptWriter main("main.qsb");
  main.Call("main.qsb", 0, "", {});
  w.Write(main);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  ScriptHost() = {};
  EXPECT_TRUE(StopFlag && FatalFlag);
  EXPECT_EQ(w.Calls->Stack.Count(), kMaxCallDepth);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("スタックエラー"), std::string::npos);
  EXPECT_EQ(ErrorOf([] { TStackList().Pop(); }), "スタックエラー");
}

TEST_F(InterpTest, ALoadFailureOutsideAStepStopsTheGame) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Calc("x = 1");
  w.Write(main);
  orvi::test::WriteFileBytes(w.Dir.File("bad.qsb"), {0x75, 0, 0, 0, 1, 0xFF, 0xFF});
  Var("x", 0);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  w.Scene.Post("", "bad.qsb");
  w.Frames(1);
  EXPECT_TRUE(StopFlag && FatalFlag);
  w.Frames(1);  // stopped: nothing runs
}

TEST_F(InterpTest, SenderNamesAndWeakSenders) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Calc("x = 1");
  w.Write(main);
  TScriptWriter h("h.qsb");
  h.Continuing(false).Wait("3").Continuing(true).Exit();
  w.Write(h);
  Var("x", 0);
  w.Scene.Add("button");
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Calls->GetSenderName(), "");
  w.Scene.Post("button", "h.qsb", {"a", "b"});
  w.Frames(1);
  EXPECT_EQ(w.Calls->GetSenderName(), "button");
  EXPECT_EQ(w.Calls->GetArgCount(), 2);
  EXPECT_EQ(w.Calls->GetArg(1), "b");
  EXPECT_EQ(w.Calls->GetArg(2), "");
  EXPECT_EQ(w.Calls->GetArg(-1), "");
  w.Scene.Free("button");
  EXPECT_EQ(w.Calls->GetSenderName(), "");  // gone, and never read again
  w.Frames(3);
  EXPECT_EQ(w.Calls->State, 0);  // still returned to the main line
  EXPECT_EQ(w.Calls->GetArgCount(), 0);
}

// Every user variable as "name=text", in table order.
std::string DumpVariables() {
  std::string out;
  for (int i = 0; i < ParamMan->Count(); ++i) {
    const TParamCollectionItem& item = ParamMan->Items(i);
    if (item.IsSystem()) continue;
    out += item.Name() + "=" + item.Value->GetStr() + ";";
  }
  return out;
}

// A game that loops, calls a page that declares a scoped variable and waits, and takes two
// events from a button, whose handler waits too.
void WriteSaveGame(TScriptWorld& w) {
  TScriptWriter main("main.qsb");
  main.Calc("i = 0");                                 // 0
  main.Call("sub.qsb", 0, "r", {"i", "7"});           // 1
  main.Calc("i = i + 1");                             // 2
  main.Continuing(false).Wait("2").Continuing(true);  // 3
  main.Jump("main.qsb", 1, "i < 6");                  // 4
  main.Calc("done = 1").Exit();                       // 5, 6
  w.Write(main);
  TScriptWriter sub("sub.qsb");
  sub.VarNew("t", PT_INT, "i * 2", vsAuto);
  sub.Calc("acc = acc * 3 + t");
  sub.Continuing(false).Wait("2").Continuing(true).Exit();
  sub.ReturnKind() = PT_INT;
  w.Write(sub);
  TScriptWriter h("h.qsb");
  h.Calc("hits = hits * 10 + i").Continuing(false).Wait("3").Continuing(true).Exit();
  w.Write(h);
  for (const char* name : {"i", "acc", "hits", "done", "r"})
    ParamMan->AddNamedVariable(PT_INT, name);
  w.Scene.Add("btn");
  w.Scene.Events.FindObject = [&w](const std::string& n) { return w.Scene.FindObject(n); };
}

void PostAt(TScriptWorld& w, int frame) {
  if (frame == 3 || frame == 9 || frame == 10) w.Scene.Post("btn", "h.qsb", {"x"});
}

TEST_F(InterpTest, SaveAndRestoreMidGameGoesOnAsIfUninterrupted) {
  constexpr int kFrames = 40;
  std::string expectedVars;
  std::vector<std::string> expectedTrace;
  {
    TScriptWorld w;
    WriteSaveGame(w);
    w.Calls->StartPage("main.qsb");
    for (int f = 0; f < kFrames; ++f) {
      PostAt(w, f);
      w.Frames(1);
    }
    expectedVars = DumpVariables();
    expectedTrace = w.Trace;
    EXPECT_EQ(w.Int("done"), 1);
    // Three handler runs, the third nested in the second's wait, all while i was 1.
    EXPECT_EQ(expectedVars, "i=6;acc=358;hits=111;done=1;r=0;");
    EXPECT_FALSE(StopFlag);
  }
  for (int k = 1; k < kFrames; ++k) {
    SCOPED_TRACE(testing::Message() << "saved after frame " << k);
    TScriptWorld w;
    WriteSaveGame(w);
    w.Calls->StartPage("main.qsb");
    for (int f = 0; f < k; ++f) {
      PostAt(w, f);
      w.Frames(1);
    }
    TMemoryStream save;
    ParamMan->SaveVariables(save);
    w.Scene.Events.SaveToStream(save);
    w.Calls->SaveToStream(save);
    std::vector<std::string> trace = w.Trace;

    w.Calls.reset();
    w.Scene.Events.Clear();
    ParamMan = std::make_unique<TParamCollection>();
    save.SetPosition(0);
    ParamMan->LoadVariables(save, kSaveVersion);
    w.Scene.Events.LoadFromStream(save, kSaveVersion);
    w.NewInterpreter();
    w.Trace.clear();
    w.Calls->LoadFromStream(save, kSaveVersion);
    EXPECT_EQ(save.GetPosition(), save.GetSize());
    for (int f = k; f < kFrames; ++f) {
      PostAt(w, f);
      w.Frames(1);
    }
    // A fresh interpreter traces the command it resumes at once more.
    std::size_t from = 0;
    if (!trace.empty() && !w.Trace.empty() && w.Trace[0] == trace.back()) from = 1;
    trace.insert(trace.end(), w.Trace.begin() + static_cast<std::ptrdiff_t>(from), w.Trace.end());
    EXPECT_EQ(DumpVariables(), expectedVars);
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_FALSE(StopFlag);
  }
}

TEST_F(InterpTest, SaveSectionLayoutAndOlderVersions) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Call("f.qsb", 0, "a[1]", {"\"p\""}).Continuing(false).Calc("back = 1");
  w.Write(main);
  TScriptWriter f("f.qsb");
  f.ReturnKind() = PT_STR;
  f.Continuing(false).Wait("2").Continuing(true).Exit();
  w.Write(f);
  ParamMan->AddNamedVariable(PT_STR, "a").Value->SetDims({3});
  ParamMan->AddNamedVariable(PT_INT, "back");
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  w.Calls->GetReturnValue()->SetStr("v");
  TMemoryStream save;
  w.Calls->SaveToStream(save);

  save.SetPosition(0);
  EXPECT_EQ(ReadStreamString(save), "f.qsb");
  EXPECT_EQ(ReadStreamInt(save), 0);   // pc
  EXPECT_EQ(ReadStreamByte(save), 0);  // continue: the wait's
  EXPECT_EQ(ReadStreamByte(save), 1);  // entered
  EXPECT_EQ(ReadStreamInt(save), 0);   // state
  EXPECT_EQ(ReadStreamString(save), "");
  TArrayString args;
  args.LoadFromStream(save);
  EXPECT_EQ(args.Items, std::vector<std::string>{"p"});
  TStack spare;
  spare.LoadFromStream(save, [](const std::string&) { return nullptr; });
  EXPECT_EQ(spare.PageName, "");
  EXPECT_EQ(ReadStreamInt(save), 1);  // frames
  EXPECT_EQ(ReadStreamString(save), "main.qsb");
  EXPECT_EQ(ReadStreamInt(save), 1);   // pc past the call
  EXPECT_EQ(ReadStreamByte(save), 0);  // entered
  EXPECT_EQ(ReadStreamByte(save), 1);  // continue of the caller
  EXPECT_EQ(ReadStreamString(save), "a[1]");
  args.LoadFromStream(save);
  EXPECT_EQ(args.Count(), 0);
  EXPECT_EQ(ReadStreamString(save), "");
  EXPECT_EQ(ReadStreamInt(save), 0);  // no saved state
  EXPECT_EQ(ReadStreamByte(save), PT_STR);
  TParamStr value;
  value.LoadFromStream(save);
  EXPECT_EQ(value.GetStr(), "v");
  EXPECT_EQ(ReadStreamInt(save), 2);                  // event level
  EXPECT_EQ(save.GetSize() - save.GetPosition(), 9);  // the wait's own state

  // Restored, the frame still names its return variable, and the return lands there.
  w.NewInterpreter();
  save.SetPosition(0);
  w.Calls->LoadFromStream(save, kSaveVersion);
  EXPECT_EQ(TestWaitLog(), std::vector<std::string>{"load 1/2"});
  ASSERT_EQ(w.Calls->Stack.Count(), 1);
  EXPECT_EQ(w.Calls->Stack.Frame(0).ReturnName, "a[1]");
  w.Frames(2);
  EXPECT_EQ(ParamMan->FindVariableItem("a")->Value->GetStrAt(1), "v");
  EXPECT_EQ(w.Int("back"), 1);

  // Before version 116 there is no event level: it is 2, and the command state follows.
  std::vector<std::uint8_t> bytes(save.Memory(), save.Memory() + save.GetSize());
  bytes.erase(bytes.end() - 13, bytes.end() - 9);
  TMemoryStream old;
  old.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  old.SetPosition(0);
  w.NewInterpreter();
  w.Calls->EventLevel = 7;
  w.Calls->LoadFromStream(old, 115);
  EXPECT_EQ(w.Calls->EventLevel, 2);
  EXPECT_EQ(old.GetPosition(), old.GetSize());

  // Cut short anywhere, or with a state no interpreter has, a save raises; nothing crashes.
  for (std::size_t cut = 0; cut + 9 < bytes.size(); ++cut) {
    TMemoryStream part;
    part.Write(save.Memory(), static_cast<std::int64_t>(cut));
    part.SetPosition(0);
    w.NewInterpreter();
    EXPECT_ANY_THROW(w.Calls->LoadFromStream(part, kSaveVersion)) << cut;
  }
  std::vector<std::uint8_t> badState(save.Memory(), save.Memory() + save.GetSize());
  badState[4 + 5 + 4 + 1 + 1] = 9;
  TMemoryStream bad;
  bad.Write(badState.data(), static_cast<std::int64_t>(badState.size()));
  bad.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { w.Calls->LoadFromStream(bad, kSaveVersion); }), kDamagedData);
  std::vector<std::uint8_t> badLevel(save.Memory(), save.Memory() + save.GetSize());
  for (std::size_t i = badLevel.size() - 13; i < badLevel.size() - 9; ++i) badLevel[i] = 0xFF;
  badLevel[badLevel.size() - 10] = 0x7F;  // the event level: 2^31 - 1
  TMemoryStream deep;
  deep.Write(badLevel.data(), static_cast<std::int64_t>(badLevel.size()));
  deep.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { w.Calls->LoadFromStream(deep, kSaveVersion); }), kDamagedData);
}

// The stack knows its lowest handler frame through every push, pop, clear and load, so that a
// PCReset finds the main line a handler interrupted without walking the frames.
TEST(InterpStack, KnowsItsLowestHandlerFrame) {
  orvi::test::TFakeObject btn("btn");
  TStackList s;
  EXPECT_EQ(s.FirstHandlerFrame(), -1);
  const TSenderRef none;
  const TSenderRef sent(&btn);
  struct Step {
    bool push;  // else pop
    bool withSender;
    int expected;
  };
  const Step steps[] = {{true, false, -1},  {true, false, -1},  {true, true, 2},
                        {true, true, 2},    {true, false, 2},   {false, false, 2},
                        {false, false, 2},  {false, false, -1}, {true, true, 2},
                        {false, false, -1}, {false, false, -1}, {true, true, 1}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].push)
      s.Push(steps[i].withSender ? sent : none);
    else
      s.Pop();
    EXPECT_EQ(s.FirstHandlerFrame(), steps[i].expected);
  }
  s.Clear();
  EXPECT_EQ(s.FirstHandlerFrame(), -1);

  // Read back, frames bottom first: none, btn, none, btn.
  for (const bool withSender : {false, true, false, true}) s.Push(withSender ? sent : none);
  TMemoryStream stream;
  s.SaveToStream(stream, [](const TSenderRef& r) { return r.IsSet() ? "btn" : ""; });
  stream.SetPosition(0);
  TStackList back;
  back.LoadFromStream(stream, [&](const std::string& name) -> TEventSender* {
    return name == "btn" ? &btn : nullptr;
  });
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.FirstHandlerFrame(), 1);
  EXPECT_EQ(back.Frame(1).Sender().Get(), &btn);
  EXPECT_FALSE(back.Frame(2).Sender().IsSet());
}

TEST(InterpTrace, LineFormats) {
  EXPECT_EQ(FormatTraceLine("%.8x : %s(%d)", 0x1234, "main.qsb", 17), "00001234 : main.qsb(17)");
  EXPECT_EQ(FormatTraceLine("%.8x : <Event>%s(%d)", -1, "h.qsb", 0), "ffffffff : <Event>h.qsb(0)");
}

}  // namespace
