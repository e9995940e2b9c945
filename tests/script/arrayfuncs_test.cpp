// The built-in functions on arrays and variables, run through the compiler and the evaluator over
// a real variable table: the documented cases, std::vector's insert and erase and the library's
// sorts as oracles, NaNs in a numeric sort, literal destinations, the variable stack, and the
// removal of a call level from a running page three calls deep.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"
#include "support/run_statement.h"
#include "support/script_world.h"
#include "support/script_writer.h"
#include "support/test_bytes.h"

namespace {

using namespace orvi;
using orvi::test::TExprOperand;
using orvi::test::TExprWriter;
using O = TExprOperand;

std::unique_ptr<TOrviParser> RunText(const std::string& text) {
  return orvi::test::RunStatement(text);
}

// The elements of a value as texts.
std::vector<std::string> Elements(const TCustomParam& v) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < v.GetCount(); ++i) out.push_back(v.GetStrAt(i));
  return out;
}

// A variable of that kind, one-dimensional, holding the texts converted to its kind.
TCustomParam& Array(const std::string& name, std::uint8_t kind,
                    const std::vector<std::string>& elements) {
  TParamCollectionItem* item = ParamMan->FindVariableItem(name);
  if (item == nullptr || item->Value->GetKind() != kind) {
    if (item != nullptr) ParamMan->DeleteItem(*item);
    item = &ParamMan->AddNamedVariable(kind, name);
  }
  TCustomParam& v = *item->Value;
  v.SetDims({static_cast<std::int32_t>(elements.size())});
  for (std::size_t i = 0; i < elements.size(); ++i)
    v.SetStrAt(static_cast<std::int32_t>(i), elements[i]);
  return v;
}

class BuiltinsArray : public testing::Test {
 public:
  void SetUp() override { ParamMan = std::make_unique<TParamCollection>(); }
  void TearDown() override { ParamMan.reset(); }
  TCustomParam& Get(const std::string& name) { return *ParamMan->FindVariableItem(name)->Value; }
};

using Texts = std::vector<std::string>;

// The documented cases: `a` (and `b`) are set up, the statement runs, and the result, the error
// and what `a` then holds are checked.
TEST_F(BuiltinsArray, DocumentedCases) {
  struct Case {
    const char* statement;
    std::uint8_t aKind;
    Texts a;
    std::string result;  // the result's text
    Texts aAfter;
    std::string error = "";
    std::uint8_t bKind = PT_INT;
    Texts b = {"0"};
  };
  const Texts four = {"1", "2", "3", "4"};
  const Case cases[] = {
      // Existing elements keep their positions.
      {"SetArray(a, 2, 3)", PT_INT, {"7"}, "0", {"7", "0", "0", "0", "0", "0"}},
      {"SetArray(a, 2, 0)", PT_INT, {"7"}, "0", {"7"}, "配列の要素数[2,0]が不正です"},
      {"FillMem(a, \"12\")", PT_INT, {"1", "2", "3"}, "0", {"12", "12", "12"}},
      {"FillMem(a, 5)", PT_STR, {"x", "y"}, "0", {"5", "5"}},
      {"FillMem(a, 1)", PT_BOOL, {"FALSE", "FALSE"}, "0", {"TRUE", "TRUE"}},
      {"FillMem(a, 2.5)", PT_FLOAT, {"0", "0"}, "0", {"2.5", "2.5"}},
      {"CopyMem(a, b)", PT_INT, {"1"}, "", {"1"}, "CopyMem:変数の型があいません", PT_STR, {"x"}},
      {"CopyMem(a, b)", PT_INT, {"1"}, "0", {"8", "9"}, "", PT_INT, {"8", "9"}},
      {"GetArraySize(5)", PT_INT, {"1"}, "", {"1"}, "GetArraySize:変数が見つかりません"},
      {"SetArray(5, 2)", PT_INT, {"1"}, "", {"1"}, "SetArray:変数が見つかりません"},
      {"FillMem(5, 2)", PT_INT, {"1"}, "", {"1"}, "FillMem:変数が見つかりません"},
      {"CopyArray(a, b)", PT_STR, {"x"}, "TRUE", {"8", "9", "10"}, "", PT_INT, {"8", "9", "10"}},
      {"InsertArray(a, 1, b)",
       PT_INT,
       {"1", "2", "3"},
       "5",
       {"1", "8", "9", "2", "3"},
       "",
       PT_INT,
       {"8", "9"}},
      {"InsertArray(a, -4, b)",
       PT_INT,
       {"1", "2", "3"},
       "5",
       {"8", "9", "1", "2", "3"},
       "",
       PT_INT,
       {"8", "9"}},
      {"InsertArray(a, 99, b)",
       PT_INT,
       {"1", "2", "3"},
       "5",
       {"1", "2", "3", "8", "9"},
       "",
       PT_INT,
       {"8", "9"}},
      {"AddArray(a, b)",
       PT_STR,
       {"x"},
       "3",
       {"x", "TRUE", "FALSE"},
       "",
       PT_BOOL,
       {"TRUE", "FALSE"}},
      {"DeleteArray(a, 1, 2)", PT_INT, four, "2", {"1", "4"}},
      {"DeleteArray(a, 1, 9)", PT_INT, four, "1", {"1"}},
      {"DeleteArray(a, 99, 1)", PT_INT, four, "3", {"1", "2", "3"}},
      {"DeleteArray(a, -3, 1)", PT_INT, four, "3", {"2", "3", "4"}},
      // Deleting every element: the dimension error, and the old count stays.
      {"DeleteArray(a, 0, 4)", PT_INT, four, "", four, "配列の要素数[0]が不正です"},
      // A negative count is kept: the moves shift elements up until one falls outside.
      {"DeleteArray(a, 2, -1)", PT_INT, four, "", {"1", "2", "2", "2"}, "[4]:配列の添字が不正です"},
      {"DeleteArray(a, 0, -2147483648)", PT_INT, four, "", four,
       "[-2147483648]:配列の添字が不正です"},
      {"UniqueArray(a)", PT_INT, {"3", "1", "3", "1"}, "2", {"3", "1"}},
      {"TrimArray(a)", PT_STR, {"", "a", "", "b"}, "2", {"a", "b"}},
      {"TrimArray(a, 2)", PT_INT, {"2", "1", "2"}, "1", {"1"}},
      {"ArrayToString(a, \"-\")", PT_INT, {"1", "2"}, "1-2", {"1", "2"}},
      {"ArrayToString(a)", PT_STR, {"x", "y"}, "x\r\ny", {"x", "y"}},
      {"StringToArray(\"a,,b\", a, \",\")", PT_STR, {"q"}, "0", {"a", "", "b"}},
      {"StringToArray(\"a,\", a, \",\")", PT_STR, {"q", "r"}, "0", {"a"}},
      // No parts: the empty text, set through the reference, goes into the element it reads.
      {"StringToArray(\"\", a, \",\")", PT_STR, {"q", "r"}, "0", {"", "r"}},
      {"StringToArray(\"\", a, \",\")", PT_STR, {"q"}, "0", {""}},
      {"StringToArray(\",a\", a, \",\")", PT_STR, {"q"}, "0", {"", "a"}},
      {"StringToArray(\"a;b,c\", a, \",;\")", PT_STR, {"q"}, "0", {"a", "b", "c"}},
      {"StringToArray(\"abc\", a, \"\")", PT_STR, {"q"}, "0", {"abc"}},
      // "表" is 0x95 0x5C: its trail byte is a backslash and cuts nothing.
      {"StringToArray(\"表\\\\x\", a, \"\\\\\")", PT_STR, {"q"}, "0", {"表", "x"}},
      {"StringToArray(\"1,2\", a, \",\")", PT_INT, {"0"}, "0", {"1", "2"}},
      {"SortStr(a)", PT_INT, {"10", "9", "100"}, "0", {"10", "100", "9"}},
      {"SortStr(a, FALSE, TRUE)", PT_INT, {"10", "9", "100"}, "0", {"9", "10", "100"}},
      {"SortStr(a, TRUE)", PT_STR, {"b", "c", "a"}, "0", {"c", "b", "a"}},
      {"SortStr(a, TRUE, TRUE)", PT_FLOAT, {"1.5", "-2", "3"}, "0", {"3", "1.5", "-2"}},
      {"IndexOfStr(a, \"B\")", PT_STR, {"a", "b"}, "-1", {"a", "b"}},
      {"IndexOfStr(a, \"B\", FALSE)", PT_STR, {"a", "b"}, "1", {"a", "b"}},
      {"IndexOfStr(a, \"b\")", PT_STR, {"a", "b"}, "1", {"a", "b"}},
      {"IndexOfStr(a, \"x\", TRUE, TRUE)", PT_STR, {"a", "axe"}, "1", {"a", "axe"}},
      {"IndexOfStr(a, \"x\")", PT_STR, {"a", "axe"}, "-1", {"a", "axe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Array("a", c.aKind, c.a);
    Array("b", c.bKind, c.b);
    const auto p = RunText(c.statement);
    EXPECT_EQ(p->LastError, c.error);
    if (c.error.empty()) {
      ASSERT_NE(p->Result, nullptr);
      EXPECT_EQ(p->Result->GetStr(), c.result);
    }
    EXPECT_EQ(Elements(Get("a")), c.aAfter);
  }
}

// The sizes of each dimension, counted from the last; a plain value and a 2 x 2 array in the
// splicing functions, which work on one dimension only.
TEST_F(BuiltinsArray, DimensionsAndTheOneDimensionGuard) {
  Array("a", PT_INT, {"0"});
  ASSERT_EQ(RunText("SetArray(a, 2, 3)")->LastError, "");
  struct Case {
    const char* statement;
    std::string result;
  };
  const Case sizes[] = {{"GetArraySize(a)", "6"},
                        {"GetArraySize(a, 0)", "3"},
                        {"GetArraySize(a, 1)", "2"},
                        {"GetArraySize(a, 2)", "1"},
                        {"GetArraySize(a, -1)", "1"},
                        {"GetArraySize(a, -2147483648)", "1"},
                        {"GetArraySize(a, 2147483647)", "1"}};
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.statement);
    const auto p = RunText(c.statement);
    EXPECT_EQ(p->LastError, "");
    EXPECT_EQ(p->Result->GetStr(), c.result);
  }
  Array("p", PT_INT, {"4"});
  Get("p").ClearDims();
  EXPECT_EQ(RunText("GetArraySize(p, 0)")->Result->GetInt(), 1);
  EXPECT_EQ(RunText("GetArraySize(p)")->Result->GetInt(), 1);

  // A 2 x 2 array: the splicers return its count and change nothing, as do Unique and Trim.
  Array("b", PT_INT, {"5", "6"});
  const Case guarded[] = {{"AddArray(m, b)", "4"},       {"AddArray(b, m)", "2"},
                          {"InsertArray(m, 0, b)", "4"}, {"InsertArray(b, 0, m)", "2"},
                          {"DeleteArray(m, 0, 1)", "4"}, {"UniqueArray(m)", "4"},
                          {"TrimArray(m, 0)", "4"}};
  for (const Case& c : guarded) {
    SCOPED_TRACE(c.statement);
    TCustomParam& m = Array("m", PT_INT, {"0", "0", "0", "0"});
    m.SetDims({2, 2});
    const auto p = RunText(c.statement);
    EXPECT_EQ(p->LastError, "");
    EXPECT_EQ(p->Result->GetStr(), c.result);
    EXPECT_EQ(Elements(Get("m")), Texts(4, "0"));
    EXPECT_EQ(Get("m").GetDimCount(), 2);
    EXPECT_EQ(Elements(Get("b")), (Texts{"5", "6"}));
  }

  // CopyArray gives dest the source's dimensions; CopyMem copies them with the elements.
  TCustomParam& m = Array("m", PT_INT, {"1", "2", "3", "4", "5", "6"});
  m.SetDims({3, 2});
  Array("d", PT_STR, {"x"});
  EXPECT_EQ(RunText("CopyArray(d, m)")->LastError, "");
  EXPECT_EQ(Get("d").Dims(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(Elements(Get("d")), (Texts{"1", "2", "3", "4", "5", "6"}));
  Array("e", PT_INT, {"0"});
  EXPECT_EQ(RunText("CopyMem(e, m)")->LastError, "");
  EXPECT_EQ(Get("e").Dims(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(Elements(Get("e")), (Texts{"1", "2", "3", "4", "5", "6"}));
  // A copy onto itself keeps its shape (a plain value gets the list [1], as any plain source).
  EXPECT_EQ(RunText("CopyMem(m, m)")->LastError, "");
  EXPECT_EQ(Get("m").Dims(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(Elements(Get("m")), (Texts{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(RunText("CopyArray(m, m)")->LastError, "");
  EXPECT_EQ(Get("m").Dims(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(Elements(Get("m")), (Texts{"1", "2", "3", "4", "5", "6"}));
}

// StringToArray's lines: CR LF, LF and CR each break, and a break at the very end adds no line.
TEST_F(BuiltinsArray, StringToArrayLines) {
  struct Case {
    std::string text;
    Texts lines;
  };
  const Case cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\nx", {"", "x"}},
      {"", {"", "old"}},  // no lines: the element the reference reads gets the empty text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    TCustomParam& s = Array("s", PT_STR, {c.text});
    s.ClearDims();
    Array("a", PT_STR, {"old", "old"});
    // The default and an explicit CR LF alike.
    Array("crlf", PT_STR, {"\r\n"}).ClearDims();
    for (const char* statement : {"StringToArray(s, a)", "StringToArray(s, a, crlf)"}) {
      SCOPED_TRACE(statement);
      EXPECT_EQ(RunText(statement)->LastError, "");
      EXPECT_EQ(Elements(Get("a")), c.lines);
      Array("a", PT_STR, {"old", "old"});
    }
  }
}

// A random element text that reads back the same through every kind.
std::string RandomElement(std::mt19937& rng, std::uint8_t kind) {
  switch (kind) {
    case PT_INT:
      return std::to_string(static_cast<std::int32_t>(rng()));
    case PT_FLOAT:
      return std::to_string(static_cast<int>(rng() % 2001) - 1000) + (rng() % 2 ? ".5" : "");
    case PT_BOOL:
      return rng() % 2 ? "TRUE" : "FALSE";
    default: {
      std::string s;
      for (std::uint32_t n = rng() % 4; n > 0; --n) s += static_cast<char>('a' + rng() % 26);
      return s;
    }
  }
}

Texts RandomElements(std::mt19937& rng, std::uint8_t kind, std::size_t n) {
  Texts out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(RandomElement(rng, kind));
  return out;
}

// InsertArray, DeleteArray and AddArray against std::vector's insert and erase, on random arrays
// of every kind and of sizes 1 to 40, with positions and counts on both sides of the ends.
TEST_F(BuiltinsArray, SplicingAgainstVector) {
  std::mt19937 rng(56);
  for (std::uint8_t kind = PT_INT; kind <= PT_STR; ++kind) {
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " round " << round);
      const auto n = static_cast<std::int64_t>(1 + rng() % 40);
      const Texts a = RandomElements(rng, kind, static_cast<std::size_t>(n));
      const Texts b = RandomElements(rng, kind, 1 + rng() % 10);
      const auto nb = static_cast<std::int64_t>(b.size());
      const std::int64_t position = static_cast<std::int64_t>(rng() % (n + 12)) - 6;

      Array("a", kind, a);
      Array("b", kind, b);
      auto p = RunText("AddArray(a, b)");
      Texts expected = a;
      expected.insert(expected.end(), b.begin(), b.end());
      EXPECT_EQ(p->LastError, "");
      EXPECT_EQ(p->Result->GetInt(), n + nb);
      EXPECT_EQ(Elements(Get("a")), expected);

      Array("a", kind, a);
      p = RunText("InsertArray(a, " + std::to_string(position) + ", b)");
      expected = a;
      expected.insert(expected.begin() + std::clamp<std::int64_t>(position, 0, n), b.begin(),
                      b.end());
      EXPECT_EQ(p->LastError, "");
      EXPECT_EQ(p->Result->GetInt(), n + nb);
      EXPECT_EQ(Elements(Get("a")), expected);

      Array("a", kind, a);
      const auto count = static_cast<std::int64_t>(rng() % (n + 4));
      p = RunText("DeleteArray(a, " + std::to_string(position) + ", " + std::to_string(count) +
                  ")");
      const std::int64_t at = std::clamp<std::int64_t>(position, 0, n - 1);
      const std::int64_t gone = std::min(count, n - at);
      expected = a;
      expected.erase(expected.begin() + at, expected.begin() + at + gone);
      if (expected.empty()) {
        EXPECT_EQ(p->LastError, "配列の要素数[0]が不正です");
        EXPECT_EQ(Elements(Get("a")), a);
      } else {
        EXPECT_EQ(p->LastError, "");
        EXPECT_EQ(p->Result->GetInt(), n - gone);
        EXPECT_EQ(Elements(Get("a")), expected);
      }
    }
  }
}

// Numeric SortStr against std::sort of the same distinct values, text SortStr against
// std::stable_sort with the value's own comparison, in both directions (distinct elements, so
// that the unstable sort has one answer).
TEST_F(BuiltinsArray, SortsAgainstTheLibrarySorts) {
  std::mt19937 rng(156);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t n = 1 + rng() % 200;
    const bool descending = round % 2 != 0;
    std::set<long double> distinct;
    while (distinct.size() < n)
      distinct.insert(static_cast<long double>(static_cast<std::int32_t>(rng())) / 8);
    std::vector<long double> numbers(distinct.begin(), distinct.end());
    std::shuffle(numbers.begin(), numbers.end(), rng);
    TCustomParam& f = Array("f", PT_FLOAT, Texts(n, "0"));
    for (std::size_t i = 0; i < n; ++i) f.SetFloatAt(static_cast<std::int32_t>(i), numbers[i]);
    EXPECT_EQ(RunText(descending ? "SortStr(f, TRUE, TRUE)" : "SortStr(f, FALSE, TRUE)")->LastError,
              "");
    if (descending)
      std::sort(numbers.begin(), numbers.end(), std::greater<long double>());
    else
      std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_EQ(Get("f").GetFloatAt(static_cast<std::int32_t>(i)), numbers[i]) << i;

    std::set<std::string> texts;
    while (texts.size() < n) {
      std::string s;
      // Any bytes, CP932 lead and trail bytes and bytes above 0x7F among them.
      for (std::uint32_t k = rng() % 6; k > 0; --k) s += static_cast<char>(1 + rng() % 255);
      texts.insert(s);
    }
    Texts list(texts.begin(), texts.end());
    std::shuffle(list.begin(), list.end(), rng);
    Array("t", PT_STR, list);
    EXPECT_EQ(RunText(descending ? "SortStr(t, TRUE)" : "SortStr(t)")->LastError, "");
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
      return StringSortCompare(list, i, j, descending) < 0;
    });
    Texts expected;
    for (std::size_t i : order) expected.push_back(list[i]);
    EXPECT_EQ(Elements(Get("t")), expected);
  }
}

// NaNs among the numbers sort without harm (the sanitizer build shows no read outside the array)
// and land last, or first when descending.
TEST_F(BuiltinsArray, NaNsSortToTheEnd) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  std::mt19937 rng(7);
  for (const std::size_t n : {5u, 40u, 3000u}) {
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << (descending ? " descending" : " ascending"));
      std::vector<long double> numbers;
      for (std::size_t i = 0; i < n; ++i)
        numbers.push_back(i % 3 == 1 ? nan : static_cast<long double>(rng() % 1000));
      std::shuffle(numbers.begin(), numbers.end(), rng);
      TCustomParam& f = Array("f", PT_FLOAT, Texts(n, "0"));
      for (std::size_t i = 0; i < n; ++i) f.SetFloatAt(static_cast<std::int32_t>(i), numbers[i]);
      ASSERT_EQ(
          RunText(descending ? "SortStr(f, TRUE, TRUE)" : "SortStr(f, FALSE, TRUE)")->LastError,
          "");
      std::vector<long double> sorted;
      for (std::size_t i = 0; i < n; ++i) sorted.push_back(f.GetFloatAt(static_cast<int>(i)));
      const auto nans = static_cast<std::size_t>(std::count_if(
          numbers.begin(), numbers.end(), [](long double x) { return std::isnan(x); }));
      const auto firstNumber = sorted.begin() + static_cast<long>(descending ? nans : 0);
      const auto numbersEnd = firstNumber + static_cast<long>(n - nans);
      EXPECT_TRUE(
          std::all_of(firstNumber, numbersEnd, [](long double x) { return !std::isnan(x); }));
      EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                    sorted.begin(), sorted.end(), [](long double x) { return std::isnan(x); })),
                nans);
      if (descending)
        EXPECT_TRUE(std::is_sorted(firstNumber, numbersEnd, std::greater<long double>()));
      else
        EXPECT_TRUE(std::is_sorted(firstNumber, numbersEnd));
    }
  }
}

// A function that changes its argument, given a literal, changes a scratch copy: the expression,
// run twice, saves to the very bytes it was loaded from, and AddArray's result does not grow.
TEST_F(BuiltinsArray, LiteralDestinationsStayAsCompiled) {
  Array("a", PT_INT, {"1", "2"});
  const auto compiled = [](const std::string& text) {
    TBuildOrviParser compiler;
    compiler.Compile(text);
    TMemoryStream s;
    compiler.SaveToStream(s);
    return orvi::test::Contents(s);
  };
  const auto direct = [](std::uint8_t id, const std::vector<O>& args) {
    return TExprWriter().Op(ocFunc, "____0", args, id).Op(ocTo, "____arg", {O::V("____0")}).Bytes();
  };
  struct Case {
    const char* what;
    orvi::test::TBytes bytes;
    std::string result;
  };
  const Case cases[] = {
      {"compiled AddArray (\"x\", a)", compiled("AddArray (\"x\", a)"), "3"},
      {"compiled AddArray (7, a)", compiled("AddArray (7, a)"), "3"},
      {"AddArray of a literal operand", direct(66, {O::S("x"), O::V("a")}), "3"},
      {"InsertArray into a literal", direct(67, {O::I(5), O::I(0), O::V("a")}), "3"},
      {"DeleteArray of a literal", direct(68, {O::S("x"), O::I(0), O::I(0)}), "1"},
      {"CopyArray into a literal", direct(70, {O::F(2.5L), O::V("a")}), "TRUE"},
      {"SortStr of a literal", direct(31, {O::S("x"), O::B(true)}), "0"},
      {"UniqueArray of a literal", direct(164, {O::S("x")}), "1"},
      {"TrimArray of a literal", direct(165, {O::I(0)}), "0"},
      {"StringToArray into a literal", direct(29, {O::S("p,q"), O::S("x"), O::S(",")}), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream loaded = orvi::test::StreamOf(c.bytes);
    TOrviParser p;
    p.LoadFromStream(loaded);
    for (int run = 0; run < 2; ++run) {
      p.Execute();
      EXPECT_EQ(p.LastError, "");
      ASSERT_NE(p.Result, nullptr);
      EXPECT_EQ(p.Result->GetStr(), c.result) << run;
    }
    TMemoryStream saved;
    p.SaveToStream(saved);
    EXPECT_EQ(orvi::test::Contents(saved), c.bytes);
    EXPECT_EQ(Elements(Get("a")), (Texts{"1", "2"}));
  }
}

// Existence, kinds, @Temp's target and the variable stack.
TEST_F(BuiltinsArray, VariablesAndTheirStack) {
  Array("i", PT_INT, {"1", "2", "3"});
  Array("x", PT_FLOAT, {"1"});
  Array("b", PT_BOOL, {"TRUE"});
  Array("s", PT_STR, {"x"}).ClearDims();
  ParamMan->AddNamedVariable(PT_NONE, "r");  // a reference variable bound to nothing
  struct Case {
    const char* statement;
    std::string result;
  };
  const Case cases[] = {
      {"VarExists(\"i\")", "TRUE"},
      {"VarExists(\"nope\")", "FALSE"},
      {"VarExists(\"@MouseX\")", "TRUE"},
      {"GetVarType(i)", "1"},
      {"GetVarType(x)", "2"},
      {"GetVarType(b)", "3"},
      {"GetVarType(s)", "4"},
      {"GetVarType(r)", "0"},
      {"GetVarType(2.5)", "2"},
      {"AssignTemp(\"\")", "FALSE"},
      {"AssignTemp(\"nope\")", "FALSE"},
      {"AssignTemp(\"i\")", "TRUE"},
      // @Temp standing for itself would forward without end: refused, i stays its target.
      {"AssignTemp(\"@Temp\")", "FALSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const auto p = RunText(c.statement);
    EXPECT_EQ(p->LastError, "");
    ASSERT_NE(p->Result, nullptr);
    EXPECT_EQ(p->Result->GetStr(), c.result);
  }
  EXPECT_EQ(ParamMan->TempName, "i");
  EXPECT_EQ(Get("@Temp").GetIntAt(2), 3);

  // Both pushed variables come back with kind and dimensions; a system variable among them is
  // never replaced.
  const int items = ParamMan->Count();
  EXPECT_EQ(RunText("PushVar(\"i\", \"s\", \"@MouseX\", \"nope\")")->Result->GetStr(), "TRUE");
  Get("i").SetDims({2, 2});
  Get("i").FillInt(9);
  ParamMan->DeleteVariable("s");
  Array("s", PT_INT, {"5", "6"});
  EXPECT_EQ(RunText("PopVar()")->Result->GetStr(), "TRUE");
  EXPECT_EQ(Elements(Get("i")), (Texts{"1", "2", "3"}));
  EXPECT_EQ(Get("i").Dims(), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(Get("s").GetKind(), PT_STR);
  EXPECT_EQ(Get("s").GetDimCount(), 1);
  EXPECT_TRUE(Get("s").Dims().empty());
  EXPECT_EQ(Get("s").GetStr(), "x");
  EXPECT_NE(Get("@MouseX").AsSystem(), nullptr);
  EXPECT_EQ(ParamMan->Count(), items);
  EXPECT_FALSE(ParamMan->FindVariableItem("nope"));
  // An empty stack pops nothing.
  EXPECT_EQ(RunText("PopVar()")->Result->GetStr(), "TRUE");
  EXPECT_EQ(Elements(Get("i")), (Texts{"1", "2", "3"}));
}

// DeleteStack from a page three calls deep: the deleted level's variables go, the running page's
// own scoped variable is still found, and the page returns past the deleted frame.
TEST(BuiltinsArrayStack, DeleteStackFromThreeFramesDeep) {
  orvi::test::TScriptWorld w;
  for (const char* name : {"mainAfter", "fAfter", "gAfter", "bad", "ok", "seen", "depth", "neg"})
    ParamMan->AddNamedVariable(PT_INT, name).Value->SetInt(-7);
  orvi::test::TScriptWriter main("main.qsb");
  main.Call("f.qsb", 0, "", {});
  main.Calc("mainAfter = 1");
  w.Write(main);
  orvi::test::TScriptWriter f("f.qsb");
  f.VarNew("fv", PT_INT, "1", vsLocal);
  f.Call("g.qsb", 0, "", {});
  f.Calc("fAfter = 1");
  w.Write(f);
  orvi::test::TScriptWriter g("g.qsb");
  g.VarNew("gv", PT_INT, "2", vsAuto);
  g.Call("h.qsb", 0, "", {});
  g.Calc("gAfter = gv");
  w.Write(g);
  orvi::test::TScriptWriter h("h.qsb");
  h.VarNew("hv", PT_INT, "5", vsLocal);
  h.Calc("bad = DeleteStack(@StackCount)");
  h.Calc("neg = DeleteStack(-1)");
  h.Calc("ok = DeleteStack(1)");
  h.Calc("seen = hv + 1");
  h.Calc("depth = @StackCount");
  w.Write(h);

  w.Calls->StartPage("main.qsb");
  w.Frames(3);
  EXPECT_EQ(w.Int("bad"), 0);
  EXPECT_EQ(w.Int("neg"), 0);
  EXPECT_EQ(w.Int("ok"), 1);
  EXPECT_EQ(w.Int("seen"), 6);
  EXPECT_EQ(w.Int("depth"), 2);
  EXPECT_EQ(w.Int("gAfter"), 2);   // g's variable, one level lower, still found by g
  EXPECT_EQ(w.Int("fAfter"), -7);  // f's frame went: its rest never runs
  EXPECT_EQ(w.Int("mainAfter"), 1);
  EXPECT_EQ(w.Calls->Stack.Count(), 0);
  EXPECT_EQ(ParamMan->CurrentLevel, 0);
  for (int i = 0; i < ParamMan->Count(); ++i) EXPECT_NE(ParamMan->Items(i).Name(), "fv");
}

}  // namespace
