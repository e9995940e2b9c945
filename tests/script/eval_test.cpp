// The evaluator of compiled expressions, over a real variable table, with fixtures written byte by
// byte; and the built-in function table.

#include "script/params/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/records.h"
#include "script/params/property_table.h"
#include "script/params/sysfunc_table.h"
#include "script/params/sysfuncs.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/expr_writer.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;
using orvi::test::TExprOperand;
using orvi::test::TExprWriter;
using O = TExprOperand;

class EvalTest : public testing::Test {
 protected:
  void SetUp() override { ParamMan = std::make_unique<TParamCollection>(); }
  void TearDown() override { ParamMan.reset(); }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }
  TCustomParam& Get(const std::string& name) { return *ParamMan->FindVariableItem(name)->Value; }

  // Loads and runs the expression; returns the parser for its result.
  std::unique_ptr<TOrviParser> Run(const TExprWriter& w) {
    auto p = std::make_unique<TOrviParser>();
    TMemoryStream s = w.Stream();
    p->LoadFromStream(s);
    p->Execute();
    return p;
  }
};

TEST_F(EvalTest, TheTableCases) {
  TCustomParam& xs = Var("xs", PT_STR);
  TCustomParam& xi = Var("xi", PT_INT);
  TCustomParam& xf = Var("xf", PT_FLOAT);
  TCustomParam& xb = Var("xb", PT_BOOL);
  struct Case {
    const char* what;
    TExprWriter expr;
    TCustomParam* target;
    std::string expected;  // the target's GetStr afterwards
  };
  const auto e = [](std::uint8_t code, const std::string& t, std::vector<O> ops) {
    return TExprWriter().Op(code, t, ops);
  };
  std::vector<Case> cases;
  cases.push_back({"\"1\" + 2 into a string", e(ocPlus, "xs", {O::S("1"), O::I(2)}), &xs, "3"});
  cases.push_back({"\"1\" + 2 into an integer", e(ocPlus, "xi", {O::S("1"), O::I(2)}), &xi, "3"});
  cases.push_back({"ab + cd", e(ocPlus, "xs", {O::S("ab"), O::S("cd")}), &xs, "0"});
  cases.push_back({"ab ++ cd", e(ocComboStr, "xs", {O::S("ab"), O::S("cd")}), &xs, "abcd"});
  cases.push_back({"1.5 + 1", e(ocPlus, "xf", {O::F(1.5L), O::I(1)}), &xf, "2.5"});
  cases.push_back({"7 / 2", e(ocDiv, "xi", {O::I(7), O::I(2)}), &xi, "3"});
  cases.push_back({"-7 / 2", e(ocDiv, "xi", {O::I(-7), O::I(2)}), &xi, "-3"});
  cases.push_back({"-7 % 2", e(ocMod, "xi", {O::I(-7), O::I(2)}), &xi, "-1"});
  cases.push_back({"7.0 / 2", e(ocDiv, "xf", {O::F(7), O::I(2)}), &xf, "3.5"});
  cases.push_back({"0 == \"abc\"", e(ocEqual, "xb", {O::I(0), O::S("abc")}), &xb, "TRUE"});
  cases.push_back({"\"abc\" == 0", e(ocEqual, "xb", {O::S("abc"), O::I(0)}), &xb, "FALSE"});
  cases.push_back({"\"B\" > \"A\"", e(ocBig, "xb", {O::S("B"), O::S("A")}), &xb, "TRUE"});
  cases.push_back({"-1 >> 28", e(ocShiftR, "xi", {O::I(-1), O::I(28)}), &xi, "15"});
  cases.push_back({"1 << 33", e(ocShiftL, "xi", {O::I(1), O::I(33)}), &xi, "2"});
  cases.push_back(
      {"max + 1 wraps", e(ocPlus, "xi", {O::I(INT32_MAX), O::I(1)}), &xi, "-2147483648"});
  cases.push_back({"5 | 3", e(ocOr, "xi", {O::I(5), O::I(3)}), &xi, "7"});
  cases.push_back({"5 ^ 3", e(ocXor, "xi", {O::I(5), O::I(3)}), &xi, "6"});
  cases.push_back({"true to a string", e(ocTo, "xs", {O::B(true)}), &xs, "TRUE"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = Run(c.expr);
    EXPECT_EQ(c.target->GetStr(), c.expected);
    EXPECT_EQ(p->LastError, "");
    EXPECT_EQ(p->Result, nullptr);  // an assignment has no result
  }
  // Errors stop the expression and leave the target as it was.
  struct Fail {
    const char* what;
    TExprWriter expr;
    const char* error;
  };
  const Fail fails[] = {
      {"1 / 0", e(ocDiv, "xi", {O::I(1), O::I(0)}), "Division by zero"},
      {"1 % 0", e(ocMod, "xi", {O::I(1), O::I(0)}), "Division by zero"},
      {"min / -1", e(ocDiv, "xi", {O::I(INT32_MIN), O::I(-1)}), "Integer overflow"},
      {"min % -1", e(ocMod, "xi", {O::I(INT32_MIN), O::I(-1)}), "Integer overflow"},
      {"1.0 / 0", e(ocDiv, "xf", {O::F(1), O::I(0)}), "Floating point division by zero"},
      {"overflow", e(ocMul, "xf", {O::F(1e4000L), O::F(1e4000L)}), "Floating point overflow"},
      {"missing operand", e(ocPlus, "xi", {O::I(1)}), nullptr},
  };
  xi.SetInt(11);
  xf.SetFloat(1.25L);
  for (const Fail& f : fails) {
    SCOPED_TRACE(f.what);
    const auto p = Run(f.expr);
    if (f.error != nullptr) {
      EXPECT_EQ(p->LastError, f.error);
    }
    EXPECT_NE(p->LastError, "");
    EXPECT_EQ(xi.GetInt(), 11);
    EXPECT_EQ(xf.GetFloat(), 1.25L);
  }
}

// A NaN (only a stored float literal can carry one) is unordered: no ordered comparison holds, ==
// does not either, and <> does; on either side, and through a float variable too.
TEST_F(EvalTest, NaNComparesUnordered) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  TCustomParam& xb = Var("xb", PT_BOOL);
  TCustomParam& xf = Var("xf", PT_FLOAT);
  Run(TExprWriter().Op(ocTo, "xf", {O::F(nan)}));
  ASSERT_TRUE(std::isnan(xf.GetFloat()));
  const struct {
    std::uint8_t Code;
    bool Holds;
  } comparisons[] = {{ocEqual, false}, {ocNEqual, true}, {ocBig, false},
                     {ocSmall, false}, {ocEBig, false},  {ocESmall, false}};
  const struct {
    const char* Name;
    O A, B;
  } pairs[] = {
      {"NaN, 1.0", O::F(nan), O::F(1)},           {"1.0, NaN", O::F(1), O::F(nan)},
      {"NaN, NaN", O::F(nan), O::F(nan)},         {"NaN, integer 0", O::F(nan), O::I(0)},
      {"variable NaN, 0.0", O::V("xf"), O::F(0)},
  };
  for (const auto& p : pairs) {
    for (const auto& c : comparisons) {
      SCOPED_TRACE(testing::Message() << p.Name << " " << OpeCodeNames[c.Code]);
      xb.SetFlag(!c.Holds);
      const auto r = Run(TExprWriter().Op(c.Code, "xb", {p.A, p.B}));
      EXPECT_EQ(r->LastError, "");
      EXPECT_EQ(xb.GetFlag(), c.Holds);
    }
  }
  // Ordered floats keep the plain answers.
  Run(TExprWriter().Op(ocEBig, "xb", {O::F(2), O::F(2)}));
  EXPECT_TRUE(xb.GetFlag());
  Run(TExprWriter().Op(ocESmall, "xb", {O::F(1), O::F(2)}));
  EXPECT_TRUE(xb.GetFlag());
  Run(TExprWriter().Op(ocBig, "xb", {O::F(1), O::F(2)}));
  EXPECT_FALSE(xb.GetFlag());
}

TEST_F(EvalTest, ResultsArraysAndPartialRuns) {
  TCustomParam& x = Var("x", PT_INT);
  x.SetInt(42);
  // "x" alone: its value is the result.
  auto p = Run(TExprWriter().Op(ocTo, "____arg", {O::V("x")}));
  ASSERT_NE(p->Result, nullptr);
  EXPECT_EQ(p->Result->GetInt(), 42);
  EXPECT_EQ(ParamMan->FindVariableItem("____arg"), nullptr);  // temporaries go with the run

  // 1 + 2 * 3 as the compiler writes it.
  p = Run(TExprWriter()
              .Op(ocMul, "____0", {O::I(2), O::I(3)})
              .Op(ocPlus, "____1", {O::I(1), O::V("____0")})
              .Op(ocTo, "____arg", {O::V("____1")}));
  EXPECT_EQ(p->Result->GetInt(), 7);
  EXPECT_EQ(ParamMan->Count(), kSystemVariableCount + 1);

  // a = b copies element 0 and makes a plain; a[2] = 5 changes element 2 only.
  TCustomParam& a = Var("a", PT_INT);
  TCustomParam& b = Var("b", PT_INT);
  b.SetDims({3});
  b.SetIntAt(0, 9);
  a.SetDims({4});
  Run(TExprWriter().Op(ocTo, "a", {O::V("b")}));
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetInt(), 9);
  Run(TExprWriter().Op(ocDimTo, "____d_0", {O::V("b"), O::I(2)}).Op(ocTo, "____d_0", {O::I(5)}));
  EXPECT_EQ(b.GetCount(), 3);
  EXPECT_EQ(b.GetIntAt(2), 5);
  EXPECT_EQ(b.GetIntAt(0), 9);
  // Reading an element: b[2] as the result.
  p = Run(TExprWriter()
              .Op(ocDimTo, "____d_0", {O::V("b"), O::I(2)})
              .Op(ocTo, "____arg", {O::V("____d_0")}));
  EXPECT_EQ(p->Result->GetInt(), 5);
  // Indexing a literal fails.
  p = Run(TExprWriter()
              .Op(ocDimTo, "____d_0", {O::I(3), O::I(2)})
              .Op(ocTo, "____arg", {O::V("____d_0")}));
  EXPECT_EQ(p->Result, nullptr);

  // A missing variable in the second operation keeps the first's effect.
  p = Run(TExprWriter().Op(ocTo, "x", {O::I(1)}).Op(ocTo, "x", {O::V("missing")}));
  EXPECT_EQ(x.GetInt(), 1);
  EXPECT_EQ(p->LastError, "\"missing\" 変数がありません");
  // A failure in the first operation: no result.
  p = Run(TExprWriter().Op(ocTo, "____0", {O::V("missing")}).Op(ocTo, "____arg", {O::V("____0")}));
  EXPECT_EQ(p->Result, nullptr);

  // A reference-kind result raises out of the run, and the temporaries still go.
  Var("r", PT_NONE);
  TOrviParser ref;
  TMemoryStream s = TExprWriter().Op(ocTo, "____arg", {O::V("r")}).Stream();
  ref.LoadFromStream(s);
  EXPECT_EQ(ErrorOf([&] { ref.Execute(); }), "____arg:不正な変数です");
  EXPECT_EQ(ParamMan->FindVariableItem("____arg"), nullptr);
}

TEST_F(EvalTest, StreamsBadCodesAndAssign) {
  Var("x", PT_INT);
  const TExprWriter w = TExprWriter()
                            .Op(ocPlus, "____0", {O::I(-5), O::F(0.1L)})
                            .Op(ocComboStr, "____1", {O::S("表"), O::B(true)})
                            .Op(ocTo, "x", {O::V("____0")});
  TOrviParser p;
  TMemoryStream in = w.Stream();
  p.LoadFromStream(in);
  p.Execute();
  TMemoryStream out;
  p.SaveToStream(out);
  EXPECT_EQ(std::vector<std::uint8_t>(out.Memory(), out.Memory() + out.GetSize()), w.Bytes());
  TOrviParser copy;
  copy.Assign(p);
  TMemoryStream again;
  copy.SaveToStream(again);
  EXPECT_EQ(std::vector<std::uint8_t>(again.Memory(), again.Memory() + again.GetSize()), w.Bytes());

  // An unknown operand kind reads as a variable name.
  std::vector<std::uint8_t> b = TExprWriter().Op(ocTo, "x", {O::V("x")}).Bytes();
  b[b.size() - 6] = 9;  // the operand's kind byte, before the name "x" (4 + 1 bytes)
  TMemoryStream odd;
  odd.Write(b.data(), static_cast<std::int64_t>(b.size()));
  odd.SetPosition(0);
  TOrviParser q;
  q.LoadFromStream(odd);
  ASSERT_NE(dynamic_cast<TParamVar*>(q.Operations[0].Operands[0].get()), nullptr);

  // Opcode 21 and ocNone into a temporary: the 不正な式 text.
  auto r = Run(TExprWriter().Op(21, "____0", {O::I(1), O::S("z")}));
  EXPECT_EQ(r->LastError, "不正な式\r\n\r\n代入先:____0演算タイプ:oc21\r\n1\r\nz");
  r = Run(TExprWriter().Op(ocNone, "____0", {}));
  EXPECT_EQ(r->LastError, "不正な式\r\n\r\n代入先:____0演算タイプ:ocNone");
  TMemoryStream damaged;
  WriteStreamInt(damaged, 1000);
  damaged.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { q.LoadFromStream(damaged); }), "damaged data");
}

TEST_F(EvalTest, RandomIntegersAndFloats) {
  TCustomParam& xi = Var("xi", PT_INT);
  TCustomParam& xf = Var("xf", PT_FLOAT);
  std::mt19937 rng(77);
  for (int round = 0; round < 3000; ++round) {
    const auto a = static_cast<std::int32_t>(rng()), b = static_cast<std::int32_t>(rng());
    const std::uint8_t code =
        static_cast<std::uint8_t>(std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 17, 18}[rng() % 10]);
    std::int64_t expected;
    const std::int64_t A = a, B = b;
    switch (code) {
      case ocPlus:
        expected = A + B;
        break;
      case ocMinus:
        expected = A - B;
        break;
      case ocMul:
        expected = A * B;
        break;
      case ocDiv:
        expected = b == 0 || (a == INT32_MIN && b == -1) ? xi.GetInt() : A / B;
        break;
      case ocMod:
        expected = b == 0 || (a == INT32_MIN && b == -1) ? xi.GetInt() : A % B;
        break;
      case ocOr:
        expected = A | B;
        break;
      case ocAnd:
        expected = A & B;
        break;
      case ocXor:
        expected = A ^ B;
        break;
      case ocShiftL:
        expected = static_cast<std::int64_t>(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << (b & 31));
        break;
      default:
        expected = static_cast<std::uint32_t>(a) >> (b & 31);
        break;
    }
    Run(TExprWriter().Op(code, "xi", {O::I(a), O::I(b)}));
    ASSERT_EQ(xi.GetInt(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(expected & 0xFFFFFFFF)))
        << int(code) << " " << a << " " << b;
  }
  for (int round = 0; round < 1000; ++round) {
    const long double a = static_cast<long double>(static_cast<std::int32_t>(rng())) / 7.0L;
    const long double b = static_cast<long double>(static_cast<std::int32_t>(rng())) / 3.0L + 0.5L;
    Run(TExprWriter().Op(ocDiv, "xf", {O::F(a), O::F(b)}));
    ASSERT_EQ(xf.GetFloat(), a / b);
    Run(TExprWriter().Op(ocMul, "xf", {O::F(a), O::F(b)}));
    ASSERT_EQ(xf.GetFloat(), a * b);
  }
}

TEST_F(EvalTest, FunctionsTemporariesAndNesting) {
  Var("x", PT_INT);
  Var("y", PT_INT);
  // The bodies this test replaces, given back at its end.
  const std::uint8_t replaced[] = {2, 5, 6, 136};
  std::vector<TSysFuncBody> saved;
  for (std::uint8_t id : replaced) saved.push_back(TSysFuncMan::Body(id));
  // Stand-ins for two bodies: Length, and Calc running a nested expression "y = 1 + 2".
  TSysFuncMan::Register(5, [](TSysCall& c) {
    c.Target.Value->SetInt(static_cast<std::int32_t>(c.Args[0]->GetStr().size()));
  });
  TSysFuncMan::Register(136, [](TSysCall& c) {
    TOrviParser nested;
    TMemoryStream s = TExprWriter()
                          .Op(ocPlus, "____0", {O::I(1), O::I(2)})
                          .Op(ocTo, "y", {O::V("____0")})
                          .Stream();
    nested.LoadFromStream(s);
    nested.Execute();
    c.Target.Value->SetStr(c.Args[0]->GetStr().empty() ? "FALSE" : "TRUE");
  });
  // x = Length("abc") + Calc("y = 1 + 2"): the nested run must not write into the outer ____0.
  auto p = Run(TExprWriter()
                   .Op(ocFunc, "____0", {O::S("abc")}, 5)
                   .Op(ocFunc, "____1", {O::S("y = 1 + 2")}, 136)
                   .Op(ocPlus, "x", {O::V("____0"), O::V("____1")}));
  EXPECT_EQ(p->LastError, "");
  EXPECT_EQ(Get("y").GetInt(), 3);
  EXPECT_EQ(Get("x").GetInt(), 3);  // 3 + "TRUE" read as 0

  // GetProp makes a temporary of the property's kind; an id above 170 raises.
  TSysFuncMan::Register(2, [](TSysCall&) {});
  Run(TExprWriter()
          .Op(ocFunc, "____0", {O::S("obj"), O::I(PR_LEFT)}, 2)
          .Op(ocTo, "x", {O::V("____0")}));
  p = Run(TExprWriter()
              .Op(ocFunc, "____0", {O::S("obj"), O::I(PR_NAME)}, 2)
              .Op(ocTo, "____arg", {O::V("____0")}));
  EXPECT_EQ(p->Result->GetKind(), PT_STR);
  p = Run(TExprWriter()
              .Op(ocFunc, "____0", {O::S("obj"), O::I(PR_LEFT + 256)}, 2)
              .Op(ocTo, "____arg", {O::V("____0")}));
  EXPECT_EQ(p->Result->GetKind(), PT_INT);  // the low byte decides
  p = Run(TExprWriter().Op(ocFunc, "____0", {O::S("obj"), O::I(171)}, 2));
  EXPECT_EQ(p->LastError, "GetPropの引数が違います");

  // A body not built yet is a clear error; an id above 168 does nothing; reference checks.
  TSysFuncMan::Register(6, nullptr);
  p = Run(TExprWriter().Op(ocFunc, "x", {O::S("a")}, 6));
  EXPECT_EQ(p->LastError, "JLength:この関数は使えません");
  Get("x").SetInt(8);
  p = Run(TExprWriter().Op(ocFunc, "x", {}, 200));
  EXPECT_EQ(p->LastError, "");
  EXPECT_EQ(Get("x").GetInt(), 8);
  p = Run(TExprWriter().Op(ocFunc, "____0", {O::I(5)}, 4));
  EXPECT_EQ(p->LastError, "GetArraySize:変数が見つかりません");
  p = Run(TExprWriter().Op(ocFunc, "____0", {O::V("x"), O::I(1)}, 23));
  EXPECT_EQ(p->LastError, "CopyMem:変数が見つかりません");
  // A stored call may hold any argument count; one outside the table's range is refused before
  // the body reads an argument that is not there, and the target keeps its value.
  Get("x").SetInt(8);
  for (const std::vector<O>& args :
       {std::vector<O>{}, std::vector<O>{O::S("a")}, std::vector<O>(4, O::I(1))}) {
    p = Run(TExprWriter().Op(ocFunc, "x", args, 7));
    EXPECT_EQ(p->LastError, "Copy 引数の数が不正です") << args.size();
    EXPECT_EQ(Get("x").GetInt(), 8);
  }

  // Endless nesting ends in an error, not in a crashed stack.
  int depth = 0;
  TSysFuncMan::Register(136, [&](TSysCall&) {
    ++depth;
    TOrviParser nested;
    TMemoryStream s = TExprWriter().Op(ocFunc, "____0", {O::S("again")}, 136).Stream();
    nested.LoadFromStream(s);
    nested.Execute();
  });
  Run(TExprWriter().Op(ocFunc, "____0", {O::S("again")}, 136));
  EXPECT_EQ(depth, kMaxRunDepth);                          // one body call per run that was allowed
  EXPECT_EQ(ParamMan->Count(), kSystemVariableCount + 2);  // every temporary went with its run
  for (std::size_t i = 0; i < saved.size(); ++i) TSysFuncMan::Register(replaced[i], saved[i]);
}

TEST(EvalTable, FunctionsAndProperties) {
  std::set<std::string> names;
  for (const TSysFuncInfo& f : SysFuncTable) names.insert(f.Name);
  EXPECT_EQ(names.size(), 169u);
  EXPECT_STREQ(SysFuncTable[0].Name, "IntToStr");
  EXPECT_STREQ(SysFuncTable[168].Name, "Alert");
  struct Call {
    const char* name;
    int arguments;
    const char* error;
  };
  const Call calls[] = {{"Copy", 2, ""},
                        {"Copy", 3, ""},
                        {"Copy", 1, "Copy 引数の数が不正です"},
                        {"Copy", 4, "Copy 引数の数が不正です"},
                        {"DBInsert", 0, ""},
                        {"DBInsert", 12, ""},
                        {"PushVar", 0, "PushVar 引数の数が不正です"},
                        {"copy", 2, "\"copy\" 関数名がありません"}};
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { CheckSysFuncCall(c.name, c.arguments); }), c.error);
  }
  std::uint8_t id = 0;
  ASSERT_TRUE(FindSysFuncName("GetProp", id));
  EXPECT_EQ(id, 2);
  EXPECT_STREQ(PropertyTable[PR_CAPMASKLEVEL].Name, "PR_CAPMASKLEVEL");
  EXPECT_EQ(PR_CAPMASKLEVEL, 170);
  EXPECT_EQ(PropertyTable[PR_TEXT].Type, PT_STR);
  EXPECT_EQ(PropertyTable[PR_PARAM1].Type, PT_FLOAT);
  EXPECT_EQ(PropertyTable[PR_PAUSED].Type, PT_BOOL);
  EXPECT_EQ(PropertyTable[PR_LEFT].Type, PT_INT);
}

}  // namespace
