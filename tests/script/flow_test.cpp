// The control-flow and variable commands, run by the interpreter over pages from the script
// writer; and a small conformance suite of scripts that compute known values.

#include <gtest/gtest.h>

#include "host/hostglobals.h"
#include "script/params/vartable.h"
#include "support/script_world.h"
#include "support/test_commands.h"

namespace {

using namespace orvi;
using orvi::test::TestWaitLog;
using orvi::test::TScriptWorld;
using orvi::test::TScriptWriter;

class FlowTest : public testing::Test {
 protected:
  static void Vars(std::initializer_list<const char*> names) {
    for (const char* n : names) ParamMan->AddNamedVariable(PT_INT, n);
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }

 private:
  orvi::test::TTestWaitInstalled m_wait;
};

TEST_F(FlowTest, IfElseifElseChains) {
  struct Case {
    const char *c1, *c2, *c3;
    std::int32_t out;
  };
  const Case cases[] = {
      {"1 == 1", "1 == 1", "1 == 1", 1},  // the first branch only
      {"1 == 0", "1 == 1", "1 == 1", 2},  // the first Elseif that holds
      {"1 == 0", "1 == 0", "1 == 1", 3}, {"1 == 0", "1 == 0", "1 == 0", 4},  // the Else
      {"z = 1", "", "1 == 1", 3},  // an assignment and an empty condition are false
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c1 << " / " << c.c2 << " / " << c.c3);
    TScriptWorld w;
    TScriptWriter p("main.qsb");
    p.If(c.c1).At(1).Calc("out = out * 10 + 1").At(0);
    p.Elseif(c.c2).At(1).Calc("out = out * 10 + 2").Calc("deep = 1").At(0);
    p.Elseif(c.c3).At(1).Calc("out = out * 10 + 3").At(0);
    p.Else().At(1).Calc("out = out * 10 + 4").At(0);
    p.Continuing(false).Calc("after = 1");
    w.Write(p);
    Vars({"out", "after", "deep", "z"});
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    EXPECT_EQ(w.Int("out"), c.out);
    EXPECT_EQ(w.Int("after"), 1);
    EXPECT_EQ(w.Int("deep"), c.out == 2 ? 1 : 0);
    EXPECT_EQ(w.Int("z"), std::string(c.c1) == "z = 1" ? 1 : 0);  // the condition did run
  }
}

TEST_F(FlowTest, NestedBlocksAndAPlainCommandAfterAFalseIf) {
  struct Case {
    std::int32_t a, b;
    std::int32_t out;
  };
  // if a { if b {1} else {2}; 3 } elseif TRUE { if b {4} }; 5
  const Case cases[] = {{1, 1, 135}, {1, 0, 235}, {0, 1, 45}, {0, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << c.b);
    TScriptWorld w;
    TScriptWriter p("main.qsb");
    p.If("a").At(1).If("b").At(2).Calc("out = out * 10 + 1").At(1);
    p.Else().At(2).Calc("out = out * 10 + 2").At(1).Calc("out = out * 10 + 3").At(0);
    p.Elseif("TRUE").At(1).If("b").At(2).Calc("out = out * 10 + 4").At(0);
    p.Calc("out = out * 10 + 5");
    w.Write(p);
    Vars({"out", "a", "b"});
    ParamMan->FindVariableItem("a")->Value->SetInt(c.a);
    ParamMan->FindVariableItem("b")->Value->SetInt(c.b);
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    EXPECT_EQ(w.Int("out"), c.out);
  }
  // A false If followed by a command of its own indent goes on at that command.
  TScriptWorld w;
  TScriptWriter p("main.qsb");
  p.If("FALSE").Calc("next = 1").At(1).Calc("inner = 1");
  w.Write(p);
  Vars({"next", "inner"});
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("next"), 1);
  EXPECT_EQ(w.Int("inner"), 1);
}

// Two loops, one inside the other, as the compiler lays them out: WhileInit, While (exit index),
// the body, WhileLoop (the While's index). Break and Continue carry their targets.
TScriptWriter NestedLoops(const std::string& innerBreak, std::int32_t breakTarget,
                          const std::string& innerContinue, std::int32_t continueTarget) {
  TScriptWriter p("main.qsb");
  p.WhileInit("i = 0");                          // 0
  p.While("i < 3", 12);                          // 1
  p.At(1).Calc("i = i + 1").WhileInit("j = 0");  // 2, 3
  p.While("j < 4", 10);                          // 4
  p.At(2).Calc("j = j + 1");                     // 5
  p.Break(innerBreak, breakTarget);              // 6
  p.Continue(innerContinue, continueTarget);     // 7
  p.Calc("trail = trail * 10 + j");              // 8
  p.At(1).WhileLoop("", 4);                      // 9
  p.Calc("outer = outer * 10 + i");              // 10
  p.At(0).WhileLoop("", 1);                      // 11
  p.Continuing(false).Calc("done = 1");          // 12
  return p;
}

TEST_F(FlowTest, BreakAndContinueGoToTheirTargets) {
  struct Case {
    const char* what;
    std::string brk;
    std::int32_t brkTarget;
    std::string cont;
    std::int32_t contTarget;
    long long trail;
    std::int32_t outer, done;
  };
  const Case cases[] = {
      {"plain", "FALSE", 10, "FALSE", 9, 123412341234, 123, 1},
      {"inner break", "j == 3", 10, "FALSE", 9, 121212, 123, 1},
      {"break out of both", "j == 3", 12, "FALSE", 9, 12, 0, 1},
      {"inner continue", "FALSE", 10, "j == 2", 9, 134134134, 123, 1},
      {"continue the outer loop", "FALSE", 10, "j == 2", 11, 111, 0, 1},
      {"break ends the page", "j == 2", -1, "FALSE", 9, 1, 0, 0},
      {"continue ends the page", "FALSE", 10, "j == 3", -1, 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptWorld w;
    w.Write(NestedLoops(c.brk, c.brkTarget, c.cont, c.contTarget));
    ParamMan->AddNamedVariable(PT_FLOAT, "trail");  // past the int32 range
    Vars({"i", "j", "outer", "done"});
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    EXPECT_EQ(static_cast<long long>(ParamMan->FindVariableItem("trail")->Value->GetFloat()),
              c.trail);
    EXPECT_EQ(w.Int("outer"), c.outer);
    EXPECT_EQ(w.Int("done"), c.done);
    EXPECT_FALSE(StopFlag);
  }
}

TEST_F(FlowTest, WhileLoopKeepsTheFrameGoing) {
  // A loop of a hundred rounds runs within one frame: the loop's own commands continue.
  TScriptWorld w;
  TScriptWriter p("main.qsb");
  p.WhileInit("k = 0").While("k < 100", 4).At(1).Calc("k = k + 1").At(0).WhileLoop("", 1);
  p.Continuing(false).Calc("done = 1");
  w.Write(p);
  Vars({"k", "done"});
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("k"), 100);
  EXPECT_EQ(w.Int("done"), 1);
}

TEST_F(FlowTest, CallArgumentsResultsAndMissingPages) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Call("nothere.qsb", 0, "r", {"1"});              // passed over: no page
  main.Jump("nothere.qsb", 0);                          // likewise
  main.Call("f.qsb", 1, "r", {"1", "z = 5", "1 + 2"});  // the middle leaves no value
  main.Continuing(false).Calc("back = 1");
  w.Write(main);
  TScriptWriter f("f.qsb");
  f.ReturnKind() = PT_FLOAT;
  f.Calc("skipped = 1").Continuing(false).Wait("1").Continuing(true).Exit();
  w.Write(f);
  Vars({"r", "back", "skipped", "z"});
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Calls->CurrentPage()->Name, "f.qsb");
  EXPECT_EQ(w.Calls->Stack.Count(), 1);  // only the call that found its page
  EXPECT_EQ(w.Calls->GetArgCount(), 2);
  EXPECT_EQ(w.Calls->GetArg(0), "1");
  EXPECT_EQ(w.Calls->GetArg(1), "3");
  EXPECT_EQ(w.Int("z"), 5);
  EXPECT_EQ(w.Int("skipped"), 0);  // started at the target index
  ASSERT_NE(w.Calls->GetReturnValue(), nullptr);
  EXPECT_EQ(w.Calls->GetReturnValue()->GetKind(), PT_FLOAT);
  w.Calls->GetReturnValue()->SetFloat(2.75L);
  w.Frames(1);
  EXPECT_EQ(w.Int("back"), 1);
  EXPECT_EQ(w.Int("r"), 2);  // the float result truncated into the integer variable
  EXPECT_EQ(w.Calls->GetArgCount(), 0);
  EXPECT_FALSE(StopFlag);
}

TEST_F(FlowTest, PCResetOnTheMainLineAndInAHandler) {
  // On the main line there is no handler: the jump is immediate.
  {
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.PCReset("next.qsb", 1, false).Calc("wrong = 1");
    w.Write(main);
    TScriptWriter next("next.qsb");
    next.Calc("wrong = 1").Continuing(false).Calc("there = 1");
    w.Write(next);
    Vars({"wrong", "there"});
    w.Calls->StartPage("main.qsb");
    w.Frames(1);
    EXPECT_EQ(w.Int("there"), 1);
    EXPECT_EQ(w.Int("wrong"), 0);
  }
  // In a handler: the handler finishes, then the main line continues at the new place and the
  // interrupted wait is not resumed.
  {
    TScriptWorld w;
    TScriptWriter main("main.qsb");
    main.Continuing(false).Wait("50").Continuing(true).Calc("wrong = 1");
    w.Write(main);
    TScriptWriter h("h.qsb");
    h.PCReset("next.qsb", 0, false).Calc("handler = 1").Exit();
    w.Write(h);
    TScriptWriter next("next.qsb");
    next.Continuing(false).Calc("there = handler");
    w.Write(next);
    Vars({"wrong", "there", "handler"});
    w.Scene.Add("btn");
    w.Calls->StartPage("main.qsb");
    w.Frames(2);
    w.Scene.Post("btn", "h.qsb");
    w.Scene.Post("btn", "h.qsb");  // still pending when the reset comes: it stays
    w.Frames(1);
    EXPECT_EQ(w.Int("there"), 1);
    EXPECT_EQ(w.Int("wrong"), 0);
    EXPECT_TRUE(TestWaitLog().empty());
    EXPECT_EQ(w.Calls->CurrentPage()->Name, "next.qsb");
  }
}

// A handler nested in another redirects the main line that the outer one interrupted; the outer
// handler resumes its wait and ends, and only then does the main line go on at the new place.
TEST_F(FlowTest, PCResetInANestedHandler) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Wait("50").Continuing(true).Calc("wrong = 1");
  w.Write(main);
  TScriptWriter a("a.qsb");
  a.Continuing(false).Wait("2").Continuing(true).Calc("afterA = 1").Exit();
  w.Write(a);
  TScriptWriter b("b.qsb");
  b.PCReset("next.qsb", 0, false).Calc("inB = 1").Exit();
  w.Write(b);
  TScriptWriter next("next.qsb");
  next.Continuing(false).Calc("there = afterA + inB");
  w.Write(next);
  Vars({"wrong", "there", "afterA", "inB"});
  w.Scene.Add("btn");
  w.Calls->StartPage("main.qsb");
  w.Frames(2);
  w.Scene.Post("btn", "a.qsb");
  w.Frames(1);
  ASSERT_EQ(w.Calls->Stack.Count(), 1);
  EXPECT_EQ(w.Calls->Stack.FirstHandlerFrame(), -1);
  w.Scene.Post("btn", "b.qsb");
  w.Frames(4);
  EXPECT_EQ(w.Int("there"), 2);
  EXPECT_EQ(w.Int("wrong"), 0);
  // The outer handler's wait resumed; the main line's never did.
  EXPECT_EQ(TestWaitLog(), std::vector<std::string>{"load 1/2"});
  EXPECT_EQ(w.Calls->Stack.Count(), 0);
  EXPECT_EQ(w.Calls->CurrentPage()->Name, "next.qsb");
}

TEST_F(FlowTest, PCResetWithTheWholeResetFlag) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Continuing(false).Wait("50");
  w.Write(main);
  TScriptWriter h("h.qsb");
  h.Calc("n = 1").PCReset("next.qsb", 1, true).Calc("wrong = 1");
  w.Write(h);
  TScriptWriter next("next.qsb");
  next.Calc("wrong = 1").Continuing(false).Calc("there = 1");
  w.Write(next);
  Vars({"wrong", "there", "n"});
  w.Scene.Add("btn");
  w.Calls->StartPage("main.qsb");
  w.Frames(3);
  w.Scene.Post("btn", "h.qsb");
  w.Scene.Post("btn", "missing.qsb");
  w.Frames(1);
  // The interrupted main-line wait was aborted; everything starts afresh on the new page.
  EXPECT_EQ(TestWaitLog(), std::vector<std::string>{"abort 3/50"});
  EXPECT_EQ(w.Int("there"), 1);
  EXPECT_EQ(w.Int("wrong"), 0);
  EXPECT_EQ(w.Calls->Stack.Count(), 0);
  EXPECT_EQ(w.Calls->State, 0);
  EXPECT_EQ(w.Scene.Events.Count(), 0);
  EXPECT_EQ(w.Calls->GetSenderName(), "");
}

TEST_F(FlowTest, SkippedCommandsNeverRun) {
  TScriptWorld w;
  TScriptWriter p("main.qsb");
  p.Calc("a = 1").Comment("a = 2").Ifdef().Ifndef().Endif();
  p.Skipping(true).Calc("a = 3").Skipping(false);  // a stored skip flag
  p.Continuing(false).Calc("b = a");
  w.Write(p);
  TScriptWriter q("q.qsb");
  q.Continuing(false).Calc("c = 1").Continuing(true).Comment("c = 2").Calc("d = 1");
  w.Write(q);
  Vars({"a", "b", "c", "d"});
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("b"), 1);
  EXPECT_EQ(Joined(w.Trace),
            "main.qsb(1) main.qsb(2) main.qsb(3) main.qsb(4) main.qsb(5) "
            "main.qsb(6) main.qsb(7)");
  // A skipped command leaves the continue flag as the command before left it: after one that
  // ends the frame, the skip ends the next frame too.
  w.Calls->StartPage("q.qsb");
  w.Frames(2);
  EXPECT_EQ(w.Int("c"), 1);
  EXPECT_EQ(w.Int("d"), 0);
  w.Frames(1);
  EXPECT_EQ(w.Int("d"), 1);
}

TEST_F(FlowTest, VariableCommands) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.VarNew("g", PT_STR, "\"x\" + \"y\"", vsGlobal);
  main.VarNew("kept", PT_INT, "5", vsStatus);
  main.Call("f.qsb", 0, "", {});
  main.VarDel("g").VarDel("@LPush").VarDel("").VarDel("nosuch");
  main.Continuing(false).Calc("after = 1");
  w.Write(main);
  TScriptWriter f("f.qsb");
  f.VarNew("auto", PT_INT, "7", vsAuto).VarNew("loc", PT_INT, "8", vsLocal);
  f.Calc("seen = auto * 10 + loc").VarNew("kept", PT_INT, "9", vsStatus);
  // The initial value is computed once the variable is made: a new local reads itself, not the
  // global of its name.
  f.VarNew("shadow", PT_INT, "shadow + 1", vsLocal).Calc("inner = shadow").Exit();
  w.Write(f);
  Vars({"seen", "after", "inner"});
  ParamMan->AddNamedVariable(PT_INT, "shadow").Value->SetInt(5);
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("seen"), 78);
  EXPECT_FALSE(w.Has("auto"));  // gone with the call that declared them
  EXPECT_FALSE(w.Has("loc"));
  EXPECT_FALSE(w.Has("g"));
  EXPECT_TRUE(w.Has("@LPush"));  // a system variable is never deleted
  EXPECT_EQ(w.Int("kept"), 5);   // a persistent variable is declared once
  EXPECT_EQ(w.Int("inner"), 1);
  EXPECT_EQ(w.Int("shadow"), 5);
  EXPECT_EQ(w.Int("after"), 1);
  EXPECT_FALSE(StopFlag);

  // A declaration without a name stops the game.
  TScriptWorld bad;
  TScriptWriter p("main.qsb");
  p.VarNew("", PT_INT, "1", vsGlobal).Calc("never = 1");
  bad.Write(p);
  ParamMan->AddNamedVariable(PT_INT, "never");
  std::vector<std::string> log;
  ScriptHost().Log = [&](const std::string& line) { log.push_back(line); };
  bad.Calls->StartPage("main.qsb");
  bad.Frames(1);
  ScriptHost() = {};
  EXPECT_TRUE(StopFlag && FatalFlag);
  EXPECT_EQ(bad.Int("never"), 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("変数名がありません"), std::string::npos);
}

// The conformance suite: scripts that compute something known.
TEST_F(FlowTest, SuiteFactorialByRecursion) {
  TScriptWorld w;
  TScriptWriter main("main.qsb");
  main.Calc("arg = 10").Call("fact.qsb", 0, "", {}).Continuing(false).Calc("result = ret");
  w.Write(main);
  TScriptWriter fact("fact.qsb");
  fact.VarNew("m", PT_INT, "arg", vsLocal);  // each call level has its own m
  fact.If("m <= 1").At(1).Calc("ret = 1").Exit().At(0);
  fact.Calc("arg = m - 1").Call("fact.qsb", 0, "", {}).Calc("ret = ret * m");
  w.Write(fact);
  Vars({"arg", "ret", "result"});
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("result"), 3628800);
  EXPECT_EQ(w.Calls->Stack.Count(), 0);
  EXPECT_FALSE(w.Has("m"));
}

TEST_F(FlowTest, SuiteSumOfAnArrayAndAStringBuiltInALoop) {
  TScriptWorld w;
  TScriptWriter q("main.qsb");
  q.WhileInit("k = 0").While("k < 10", 5);                      // 0, 1
  q.At(1).Calc("a[k] = k * k").Calc("k = k + 1");               // 2, 3
  q.At(0).WhileLoop("", 1);                                     // 4
  q.WhileInit("k = 0").While("k < 10", 10);                     // 5, 6
  q.At(1).Calc("sum = sum + a[k]").Calc("k = k + 1");           // 7, 8
  q.At(0).WhileLoop("", 6);                                     // 9
  q.WhileInit("k = 0").While("k < 4", 18);                      // 10, 11
  q.At(1).If("k % 2 == 0").At(2).Calc("s = s ++ \"a\"").At(1);  // 12, 13
  q.Else().At(2).Calc("s = s ++ \"b\"").At(1);                  // 14, 15
  q.Calc("k = k + 1");                                          // 16
  q.At(0).WhileLoop("", 11);                                    // 17
  q.Continuing(false).Calc("done = 1");                         // 18
  w.Write(q);
  Vars({"k", "sum", "done"});
  ParamMan->AddNamedVariable(PT_INT, "a").Value->SetDims({10});
  ParamMan->AddNamedVariable(PT_STR, "s");
  w.Calls->StartPage("main.qsb");
  w.Frames(1);
  EXPECT_EQ(w.Int("sum"), 285);
  EXPECT_EQ(w.Str("s"), "abab");
  EXPECT_EQ(w.Int("done"), 1);
  EXPECT_FALSE(StopFlag);
}

}  // namespace
