// The expression compiler: the golden operation lists, the errors, literal typing, Shift-JIS text,
// and random integer expressions against a reference evaluator of the nine precedence levels.

#include "script/params/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "script/params/parser.h"
#include "script/params/vartable.h"
#include "support/error_of.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;

// An operation list as text: "code target := a, b; ..."
std::string Listing(const TBuildOrviParser& p) {
  std::string s;
  for (const TBuildOpeData& op : p.Operations) {
    if (!s.empty()) s += "; ";
    s += std::string(OpeCodeNames[op.OpeCode]) + " " + op.Target + " :=";
    for (std::size_t i = 0; i < op.Operands.size(); ++i) s += (i ? ", " : " ") + op.Operands[i];
  }
  return s;
}

std::string Compiled(const std::string& text) {
  TBuildOrviParser p;
  p.Compile(text);
  return Listing(p);
}

TEST(CompileGolden, ThePartsExamples) {
  struct Case {
    const char* text;
    const char* listing;
  };
  const Case cases[] = {
      {"1 + 2 * 3", "ocMul ____0 := 2, 3; ocPlus ____1 := 1, ____0; ocTo ____arg := ____1"},
      {"x = (1 + 2)", "ocPlus ____1 := 1, 2; ocTo x := ____1"},
      {"x = -5", "ocMinus ____0 := 0, 5; ocTo x := ____0"},
      {"-a * b", "ocMul ____0 := a, b; ocMinus ____1 := 0, ____0; ocTo ____arg := ____1"},
      {"-1 >> 28", "ocShiftR ____0 := 1, 28; ocMinus ____1 := 0, ____0; ocTo ____arg := ____1"},
      {"a[1, b + 1]",
       "ocPlus ____2 := b, 1; ocDimTo ____d_0 := a, 1, ____2; ocTo ____arg := ____d_0"},
      {"a - b - c", "ocMinus ____0 := a, b; ocMinus ____1 := ____0, c; ocTo ____arg := ____1"},
      {"a ++ b == c", "ocEqual ____0 := b, c; ocComboStr ____1 := a, ____0; ocTo ____arg := ____1"},
      {"f(a,)", "ocFunc ____0 := f, a; ocTo ____arg := ____0"},
      {"f()", "ocFunc ____0 := f; ocTo ____arg := ____0"},
      {"f(((a + b) * (c + d)))",
       // groups are taken from the last one
       "ocPlus ____3 := c, d; ocPlus ____5 := a, b; ocMul ____6 := ____5, ____3; ocFunc ____0 := "
       "f, ____6; ocTo ____arg := ____0"},
      {"x = \"a\\\"b\"", "ocTo ____0 := \"a\"b\"; ocTo x := ____0"},
      {"\"x\\ny\"", "ocTo ____0 := \"x\r\ny\"; ocTo ____arg := ____0"},
      {"", "ocTo ____arg := "},
      {"x", "ocTo ____arg := x"},
      // The temporary of a call is a name, so a "(" right after it opens another call.
      {"f(1) (2)", "ocFunc ____0 := f, 1; ocFunc ____1 := ____0, 2; ocTo ____arg := ____1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Compiled(c.text), c.listing);
  }
}

TEST(CompileErrors, Table) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {{"(a + b", "構文エラー"},
                        {"a + b)", "構文エラー"},
                        {"a[1", "構文エラー"},
                        {"a]", "構文エラー"},
                        {"x + [1]", "構文エラー"},
                        {"a[1][2]", "構文エラー"},
                        {"a[]", "配列の添え字が不正です"},
                        {"= 1", "構文エラー"},
                        {"x = y = 1", "構文エラー"},
                        {"a * / b", "構文エラー"},
                        {"* a", "構文エラー"},
                        {"a +", "構文エラー"},
                        {"f(a[1)", "構文エラー"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf([&] { TBuildOrviParser().Compile(c.text); }), c.error);
  }
  // Function names are checked when the stream is written, with their exact case and counts.
  const Case calls[] = {{"inttostr(1)", "\"inttostr\" 関数名がありません"},
                        {"Copy(\"a\")", "Copy 引数の数が不正です"},
                        {"IntToStr(1)", ""}};
  for (const Case& c : calls) {
    SCOPED_TRACE(c.text);
    TBuildOrviParser p;
    p.Compile(c.text);
    TMemoryStream s;
    EXPECT_EQ(ErrorOf([&] { p.SaveToStream(s); }), c.error);
  }
  // Deep nesting compiles without deep recursion; text past the length cap is refused.
  EXPECT_EQ(ErrorOf([] {
              TBuildOrviParser().Compile(std::string(300, '(') + "1" + std::string(300, ')'));
            }),
            "");
  EXPECT_EQ(ErrorOf([] { TBuildOrviParser().Compile("x = \"" + std::string(9000, 'a') + "\""); }),
            "構文エラー");
}

// The work of a compile, counted as the characters and tokens its passes look at, grows in
// proportion to the text for every shape that takes a pass many times: calls, groups, literals,
// indexing, nesting, signs and long operator chains, up to the length cap.
TEST(CompileWork, GrowsLinearlyWithTheText) {
  struct Shape {
    const char* name;
    const char* lead;   // once, first
    const char* head;   // repeated
    const char* tail;   // once, after the heads
    const char* close;  // repeated as often as the head, after the tail
  };
  const Shape shapes[] = {
      {"calls", "", "f(1)+", "1", ""},      {"spaced calls", "", "g  (a, b) + ", "1", ""},
      {"groups", "", "(1)-", "1", ""},      {"literals", "", "\"s\" ++ ", "1", ""},
      {"indexing", "", "a[1] * ", "1", ""}, {"nested calls", "", "f(", "1", ")"},
      {"nested groups", "", "(", "1", ")"}, {"signs", "", "1 - -", "1", ""},
      {"assignments", "", "x = ", "1", ""}, {"chained calls", "f", "(1)", "", ""},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<double> perByte;
    for (const std::size_t kilobytes : {1, 2, 4, 8}) {
      const std::size_t budget = std::min<std::size_t>(kilobytes * 1024, kMaxCompileText) - 2;
      const std::size_t unit = std::strlen(shape.head) + std::strlen(shape.close);
      const std::size_t n = (budget - std::strlen(shape.lead) - std::strlen(shape.tail)) / unit;
      std::string text = shape.lead;
      for (std::size_t i = 0; i < n; ++i) text += shape.head;
      text += shape.tail;
      for (std::size_t i = 0; i < n; ++i) text += shape.close;
      TBuildOrviParser p;
      try {
        p.Compile(text);
      } catch (const EOrviError&) {
        // "x = x = ..." is a syntax error, found after all the work.
      }
      ASSERT_GT(p.Visited, text.size());
      perByte.push_back(static_cast<double>(p.Visited) / static_cast<double>(text.size()));
    }
    // Quadratic work would double the work per byte with each doubling of the text; a temporary
    // name's digits may add a little.
    for (std::size_t i = 1; i < perByte.size(); ++i) EXPECT_LT(perByte[i], perByte[0] * 1.25);
  }
}

class CompileRun : public testing::Test {
 protected:
  void SetUp() override { ParamMan = std::make_unique<TParamCollection>(); }
  void TearDown() override { ParamMan.reset(); }
  // Compiles and runs; the parser holds the result.
  std::unique_ptr<TOrviParser> Run(const std::string& text) {
    TBuildOrviParser b;
    b.Compile(text);
    TMemoryStream s;
    b.SaveToStream(s);
    s.SetPosition(0);
    auto p = std::make_unique<TOrviParser>();
    p->LoadFromStream(s);
    p->Execute();
    return p;
  }
  // The result's text, or "<none>".
  std::string Eval(const std::string& text) {
    const auto p = Run(text);
    return p->Result ? p->Result->GetStr() : "<none>";
  }
  std::int32_t EvalInt(const std::string& text) {
    const auto p = Run(text);
    EXPECT_NE(p->Result, nullptr) << text;
    return p->Result ? p->Result->GetInt() : -999;
  }
};

TEST_F(CompileRun, LiteralTypingAndShiftJis) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {{"x10", "16"},
                        {"2147483648 + 0.5", "2147483648.5"},
                        {"TRUE", "TRUE"},
                        {"1 + 2 * 3", "7"},
                        {"\"ab\" ++ \"cd\"", "abcd"},
                        {"7 % 3", "1"},
                        {"-1 >> 28", "0"},
                        {"1 - -1", "2"},
                        {"\"表\" ++ \"ソ\"", "表ソ"},
                        {"\"ゼ[ゾ]タ^ポ|\"", "ゼ[ゾ]タ^ポ|"},
                        {"IntToStr(-1)", "-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Eval(c.text), c.result);
  }
  // "true" is a variable; names made of kana whose trail bytes look like signs stay whole.
  ParamMan->AddNamedVariable(PT_INT, "true").Value->SetInt(5);
  EXPECT_EQ(Eval("true + 1"), "6");
  ParamMan->AddNamedVariable(PT_INT, "ゼタ").Value->SetInt(3);
  ParamMan->AddNamedVariable(PT_INT, "ポゾ").Value->SetInt(4);
  EXPECT_EQ(Eval("ゼタ * ポゾ"), "12");
  ParamMan->AddNamedVariable(PT_INT, "arr表").Value->SetDims({3});
  EXPECT_TRUE(RunStatementText("arr表[2] = ゼタ + 1"));
  EXPECT_EQ(ParamMan->FindVariableItem("arr表")->Value->GetIntAt(2), 4);
  EXPECT_FALSE(RunStatementText("  "));
  EXPECT_FALSE(RunStatementText("x = ("));
  EXPECT_TRUE(RunStatementText("missing = 1"));  // errors inside the run are silent
}

// A sign that leads the whole expression binds last, after every operator (-1 >> 28 is
// -(1 >> 28)); a sign after "=" is a sign after an operator and binds first. Pinned both as the
// operations and as the values they give.
TEST_F(CompileRun, ALeadingSignBindsLast) {
  ParamMan->AddNamedVariable(PT_INT, "a").Value->SetInt(5);
  ParamMan->AddNamedVariable(PT_INT, "b").Value->SetInt(3);
  ParamMan->AddNamedVariable(PT_INT, "x").Value->SetInt(0);
  struct Case {
    const char* text;
    const char* listing;
    const char* value;  // the result, or x afterwards for an assignment
  };
  const Case cases[] = {
      {"-1 + 2", "ocPlus ____0 := 1, 2; ocMinus ____1 := 0, ____0; ocTo ____arg := ____1", "-3"},
      {"-a + b", "ocPlus ____0 := a, b; ocMinus ____1 := 0, ____0; ocTo ____arg := ____1", "-8"},
      {"x = -1 + 2", "ocMinus ____0 := 0, 1; ocPlus ____1 := ____0, 2; ocTo x := ____1", "1"},
      {"-1 >> 28", "ocShiftR ____0 := 1, 28; ocMinus ____1 := 0, ____0; ocTo ____arg := ____1",
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Compiled(c.text), c.listing);
    const std::string result = Eval(c.text);
    EXPECT_EQ(result == "<none>" ? ParamMan->FindVariableItem("x")->Value->GetStr() : result,
              c.value);
  }
}

// A reference evaluator of flat integer expressions: the nine levels, left to right within a
// level, and a leading sign applied last.
struct TRef {
  bool Failed = false;
  std::vector<bool> Flag;  // which of the values are comparison results

  static int Level(const std::string& op) {
    if (op == "*" || op == "/" || op == "%") return 1;
    if (op == "+" || op == "-") return 2;
    if (op == "<<" || op == ">>") return 3;
    if (op == "==" || op == ">=" || op == "<=" || op == ">" || op == "<" || op == "<>") return 4;
    if (op == "&") return 6;
    if (op == "^") return 7;
    return 8;  // |
  }
  std::int32_t Apply(const std::string& op, std::int32_t a, std::int32_t b) {
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    if (op == "*") return static_cast<std::int32_t>(ua * ub);
    if (op == "+") return static_cast<std::int32_t>(ua + ub);
    if (op == "-") return static_cast<std::int32_t>(ua - ub);
    if ((op == "/" || op == "%") && (b == 0 || (a == INT32_MIN && b == -1))) {
      Failed = true;
      return 0;
    }
    if (op == "/") return a / b;
    if (op == "%") return a % b;
    if (op == "<<") return static_cast<std::int32_t>(ua << (ub & 31));
    if (op == ">>") return static_cast<std::int32_t>(ua >> (ub & 31));
    if (op == "==") return a == b;
    if (op == "<>") return a != b;
    if (op == ">") return a > b;
    if (op == "<") return a < b;
    if (op == ">=") return a >= b;
    if (op == "<=") return a <= b;
    if (op == "&") return static_cast<std::int32_t>(ua & ub);
    if (op == "^") return static_cast<std::int32_t>(ua ^ ub);
    return static_cast<std::int32_t>(ua | ub);
  }
  std::int32_t Evaluate(std::vector<std::string> t, bool leadingMinus) {
    // Values stand at even positions; a flag compares with another value as a flag.
    std::vector<bool> flag(t.size(), false);
    for (int level = 1; level <= 8; ++level) {
      for (std::size_t k = 1; k + 1 < t.size();) {
        if (Level(t[k]) == level) {
          std::int32_t a = std::stoi(t[k - 1]), b = std::stoi(t[k + 1]);
          if (Level(t[k]) == 4 && flag[k - 1]) b = b != 0;
          const std::int32_t v = Apply(t[k], a, b);
          t.erase(t.begin() + static_cast<std::ptrdiff_t>(k),
                  t.begin() + static_cast<std::ptrdiff_t>(k) + 2);
          flag.erase(flag.begin() + static_cast<std::ptrdiff_t>(k),
                     flag.begin() + static_cast<std::ptrdiff_t>(k) + 2);
          t[k - 1] = std::to_string(v);
          flag[k - 1] = level == 4;
        } else {
          k += 2;
        }
      }
    }
    const std::int32_t v = std::stoi(t[0]);
    return leadingMinus ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
  }
};

TEST_F(CompileRun, RandomIntegerExpressionsAgainstAReference) {
  const char* ops[] = {
      "*", "/", "%", "+", "-", "<<", ">>", "==", ">=", "<=", ">", "<", "<>", "&", "^", "|"};
  std::mt19937 rng(99);
  int checked = 0;
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + static_cast<int>(rng() % 6);
    std::vector<std::string> tokens;
    std::string text;
    const bool leadingMinus = rng() % 4 == 0;
    if (leadingMinus) text += "-";
    for (int i = 0; i < n; ++i) {
      const std::int32_t v = static_cast<std::int32_t>(rng() % 2 ? rng() % 100 : rng());
      tokens.push_back(std::to_string(v < 0 ? -static_cast<std::int64_t>(v) : v).substr(0, 9));
      text += tokens.back();
      if (i + 1 < n) {
        tokens.push_back(ops[rng() % std::size(ops)]);
        text += " " + tokens.back() + " ";
      }
    }
    TRef ref;
    const std::int32_t expected = ref.Evaluate(tokens, leadingMinus);
    if (ref.Failed) continue;
    ASSERT_EQ(EvalInt(text), expected) << text;
    ++checked;
    // The same inside parentheses and as an assignment. (A sign right after "=" binds tightly,
    // as after any operator, so a leading sign changes meaning there: only unsigned ones here.)
    if (leadingMinus) continue;
    ParamMan->AddNamedVariable(PT_INT, "v");
    ASSERT_TRUE(RunStatementText("v = (" + text + ")"));
    ASSERT_EQ(ParamMan->FindVariableItem("v")->Value->GetInt(), expected) << text;
    ParamMan->DeleteVariable("v");
  }
  EXPECT_GT(checked, 2500);
}

}  // namespace
