// The built-in functions on texts and single values, run through the compiler and the evaluator
// over a real variable table: the documented cases, the C library's printf and iconv's CP932
// decoding as oracles, trail bytes, and the refusals of unusable or overlong requests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/cp932_oracle.h"
#include "support/expr_writer.h"
#include "support/run_statement.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace {

using namespace orvi;
using orvi::test::TExprOperand;
using orvi::test::TExprWriter;
using O = TExprOperand;

class BuiltinsText : public testing::Test {
 public:
  void SetUp() override { ParamMan = std::make_unique<TParamCollection>(); }
  void TearDown() override { ParamMan.reset(); }

  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }

  // Compiles a statement and runs it; the parser keeps its result and its error.
  static std::unique_ptr<TOrviParser> RunText(const std::string& text) {
    return orvi::test::RunStatement(text);
  }

  // Calls the function of that name with the operands as written (so that any bytes, quotes
  // and backslashes included, reach it as they are); the result's text, or "error: " and the
  // error's text.
  static std::string Call(const std::string& name, const std::vector<O>& args) {
    std::uint8_t id = 0;
    EXPECT_TRUE(FindSysFuncName(name, id)) << name;
    auto p = std::make_unique<TOrviParser>();
    TMemoryStream s =
        TExprWriter().Op(ocFunc, "____0", args, id).Op(ocTo, "____arg", {O::V("____0")}).Stream();
    p->LoadFromStream(s);
    p->Execute();
    if (!p->LastError.empty()) return "error: " + p->LastError;
    return p->Result ? p->Result->GetStr() : "no result";
  }
};

// The documented cases, as statements; each result's kind is that of its temporary, and the
// variable v shows what the editing functions store back.
TEST_F(BuiltinsText, DocumentedCases) {
  TCustomParam& v = Var("v", PT_STR);
  struct Case {
    const char* statement;
    std::uint8_t kind;
    std::string result;
    std::string vBefore = "abcdef";
    std::string vAfter = "abcdef";
  };
  const Case cases[] = {
      {"Copy(\"abcdef\", 3)", PT_STR, "cdef"},
      {"Copy(\"abcdef\", 0, 2)", PT_STR, "ab"},
      {"Copy(\"abcdef\", 9)", PT_STR, ""},
      {"Copy(\"abcdef\", 2, 2147483647)", PT_STR, "bcdef"},
      {"Copy(\"abcdef\", -5, 3)", PT_STR, "abc"},
      {"Copy(\"abcdef\", 2, 0)", PT_STR, ""},
      // The editing functions write no result: their temporary keeps the empty text.
      {"Delete(v, 2, 2)", PT_STR, "", "abcdef", "adef"},
      {"Delete(v, 2)", PT_STR, "", "abcdef", "a"},
      {"Delete(v, 7)", PT_STR, "", "abcdef", "abcdef"},
      {"Delete(v, 0, 3)", PT_STR, "", "abcdef", "abcdef"},
      {"Delete(v, 6, 2147483647)", PT_STR, "", "abcdef", "abcde"},
      {"Delete(\"abcdef\", 2, 2)", PT_STR, ""},
      {"Insert(\"XY\", v, 9)", PT_STR, "", "abc", "abcXY"},
      {"Insert(\"XY\", v, -5)", PT_STR, "", "abc", "XYabc"},
      {"Insert(\"XY\", v, 3)", PT_STR, "", "abc", "abXYc"},
      {"JDelete(v, 2)", PT_STR, "", "日本語", "日"},
      {"JDelete(v, 2, 1)", PT_STR, "", "日本語", "日語"},
      {"JInsert(\"X\", v, 2)", PT_STR, "", "日本", "日X本"},
      {"IntToStr(5, 3)", PT_STR, "005"},
      {"IntToStr(-5, 3)", PT_STR, "-005"},
      {"IntToStr(-2147483648)", PT_STR, "-2147483648"},
      {"IntToStr(-2147483648, 12)", PT_STR, "-002147483648"},
      {"IntToStr(42, \"\")", PT_STR, "42"},
      {"IntToStr(0, \"0\")", PT_STR, "0"},
      {"IntToHex(255, 4)", PT_STR, "00FF"},
      {"IntToHex(-1, 2)", PT_STR, "FFFFFFFF"},
      {"IntToHex(0, 0)", PT_STR, "0"},
      {"IntToHex(171, -4)", PT_STR, "AB"},
      {"CompareStr(\"abc\", \"abd\")", PT_INT, "-1"},
      {"CompareStr(\"ab\", \"abc\")", PT_INT, "-1"},
      {"CompareStr(\"abc\", \"abc\")", PT_INT, "0"},
      {"CompareText(\"ABC\", \"abc\")", PT_INT, "0"},
      {"CompareText(\"abd\", \"ABC\")", PT_INT, "1"},
      {"CompareText(\"ab\", \"ABC\")", PT_INT, "-1"},
      {"Pos(\"\", \"abc\")", PT_INT, "0"},
      {"Pos(\"c\", \"abcc\")", PT_INT, "3"},
      {"JPos(\"語\", \"日本語\")", PT_INT, "3"},
      {"Length(\"日本a\")", PT_INT, "5"},
      {"JLength(\"日本a\")", PT_INT, "3"},
      {"JCopy(\"日本語\", 2)", PT_STR, "本語"},
      {"Trim(\"  a b \")", PT_STR, "a b"},
      {"JTrim(\"　a　\")", PT_STR, "a"},
      {"StringOfChar(\"ab\", 3)", PT_STR, "ababab"},
      {"StringOfChar(\"ab\", 0)", PT_STR, ""},
      {"StringOfChar(\"ab\", -3)", PT_STR, ""},
      {"AddDelimiter(\",\", \"\")", PT_STR, ""},
      {"AddDelimiter(\",\", \"a\")", PT_STR, "a,"},
      {"AddBackSlash(\"\")", PT_STR, "\\"},
      {"AddBackSlash(\"表\")", PT_STR, "表\\"},
      {"AddBackSlash(\"a/\")", PT_STR, "a/\\"},
      {"FixStr(\"aア\x83\")", PT_STR, "aア"},
      {"FixStr(\"aア\")", PT_STR, "aア"},
      {"FixStr(\"a\x83\")", PT_STR, "a"},
      {"FixStr(\"\x83\")", PT_STR, "\x83"},
      {"Chr(321)", PT_STR, "A"},
      {"Ord(\"\")", PT_INT, "0"},
      {"Ord(\"表\")", PT_INT, "149"},
      {"Not(TRUE)", PT_BOOL, "FALSE"},
      {"Not(0)", PT_BOOL, "TRUE"},
      {"StrToIntDef(\"x1F\", 7)", PT_INT, "31"},
      {"StrToIntDef(\"$FFFFFFFF\", 7)", PT_INT, "7"},
      {"StrToIntDef(\" -12\", 7)", PT_INT, "-12"},
      {"StrToFloatDef(\"abc\", 1.5)", PT_FLOAT, "1.5"},
      {"StrToFloatDef(\"1E99999\", 1.5)", PT_FLOAT, "1.5"},
      {"StrToFloatDef(\"2.25\", 1.5)", PT_FLOAT, "2.25"},
      {"StringReplace(\"aXbxc\", \"x\", \"-\")", PT_STR, "aXb-c"},
      {"StringReplace(\"aXbxc\", \"x\", \"-\", TRUE)", PT_STR, "aXb-c"},
      {"StringReplace(\"aXbxc\", \"x\", \"-\", FALSE, TRUE)", PT_STR, "a-bxc"},
      {"StringReplace(\"aXbxc\", \"x\", \"-\", TRUE, TRUE)", PT_STR, "a-b-c"},
      {"StringReplace(\"abc\", \"\", \"x\", TRUE)", PT_STR, "abc"},
      {"HanToZen(\"ｶﾞa\")", PT_STR, "ガａ"},
      {"ZenToHan(\"ガａ\")", PT_STR, "ｶﾞa"},
      {"UpperCase(\"aｂ\")", PT_STR, "AＢ"},
      {"LowerCase(\"AＢ\")", PT_STR, "aｂ"},
      {"ExtractFilePath(\"c:\\\\d\\\\e.txt\")", PT_STR, "c:\\d\\"},
      {"ExtractFileName(\"c:\\\\d\\\\e.txt\")", PT_STR, "e.txt"},
      {"ExtractFileExt(\"c:\\\\d\\\\e.txt\")", PT_STR, ".txt"},
      {"ChangeFileExt(\"d\\\\e.txt\", \".png\")", PT_STR, "d\\e.png"},
      {"IsPathDelimiter(\"a\\\\\", 2)", PT_BOOL, "TRUE"},
      {"IsDelimiter(\",;\", \"a;b\", 2)", PT_BOOL, "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    v.SetStr(c.vBefore);
    const auto p = RunText(c.statement);
    EXPECT_EQ(p->LastError, "");
    ASSERT_NE(p->Result, nullptr);
    EXPECT_EQ(int(p->Result->GetKind()), int(c.kind));
    EXPECT_EQ(p->Result->GetStr(), c.result);
    EXPECT_EQ(v.GetStr(), c.vAfter);
  }
}

// An editing function given a literal changes a scratch copy: the expression, run and run again,
// saves to the very bytes it was loaded from. The compiler moves a string literal into a
// temporary first, but keeps a number as a literal operand, and a page may hold either.
TEST_F(BuiltinsText, LiteralArgumentsStayAsCompiled) {
  const auto compiled = [](const std::string& text) {
    TBuildOrviParser compiler;
    compiler.Compile(text);
    TMemoryStream s;
    compiler.SaveToStream(s);
    return orvi::test::Contents(s);
  };
  const auto direct = [](std::uint8_t id, const std::vector<O>& args) {
    return TExprWriter().Op(ocFunc, "____0", args, id).Bytes();
  };
  struct Case {
    const char* what;
    orvi::test::TBytes bytes;
  };
  const Case cases[] = {
      {"compiled Delete (\"abc\", 1, 1)", compiled("Delete (\"abc\", 1, 1)")},
      {"compiled Delete (12345, 2)", compiled("Delete (12345, 2)")},
      {"compiled Insert (\"x\", 12345, 1)", compiled("Insert (\"x\", 12345, 1)")},
      {"Delete of a literal operand", direct(9, {O::S("abc"), O::I(1), O::I(1)})},
      {"JDelete of a literal operand", direct(10, {O::S("日本"), O::I(1)})},
      {"Insert into a literal operand", direct(11, {O::S("x"), O::S("abc"), O::I(1)})},
      {"JInsert into a literal operand", direct(12, {O::S("x"), O::F(2.5L), O::I(1)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream loaded = orvi::test::StreamOf(c.bytes);
    TOrviParser p;
    p.LoadFromStream(loaded);
    for (int run = 0; run < 2; ++run) {
      p.Execute();
      EXPECT_EQ(p.LastError, "");
    }
    TMemoryStream saved;
    p.SaveToStream(saved);
    EXPECT_EQ(orvi::test::Contents(saved), c.bytes);
  }

  // Through a reference to an array element the text goes back into that element alone (the
  // compiler copies an indexed argument into a temporary, a page may hand the element itself).
  TCustomParam& a = Var("a", PT_STR);
  a.SetDims({3});
  a.SetStrAt(1, "xyz");
  TMemoryStream s = TExprWriter()
                        .Op(ocDimTo, "____d_0", {O::V("a"), O::I(1)})
                        .Op(ocFunc, "____0", {O::V("____d_0"), O::I(2)}, 9)
                        .Stream();
  TOrviParser r;
  r.LoadFromStream(s);
  r.Execute();
  EXPECT_EQ(r.LastError, "");
  EXPECT_EQ(a.GetStrAt(1), "x");
  EXPECT_EQ(a.GetCount(), 3);
}

// IntToStr and IntToHex against the C library's printf, CompareStr against the first differing
// bytes.
TEST_F(BuiltinsText, NumbersAgainstPrintf) {
  std::mt19937 rng(36);
  for (int round = 0; round < 2000; ++round) {
    std::int32_t n = static_cast<std::int32_t>(rng());
    if (round % 4 == 0) n %= 1000;  // short numbers, so that the padding shows
    if (round == 1) n = 0;
    if (round == 2) n = INT32_MIN;
    const int d = 1 + static_cast<int>(rng() % 20);
    SCOPED_TRACE(testing::Message() << n << " " << d);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*d", d, n);
    ASSERT_EQ(Call("IntToStr", {O::I(n), O::I(d)}), expected);
    ASSERT_EQ(Call("IntToStr", {O::I(n), O::S(std::to_string(d))}), expected);
    std::snprintf(expected, sizeof expected, "%d", n);
    ASSERT_EQ(Call("IntToStr", {O::I(n)}), expected);
    std::snprintf(expected, sizeof expected, "%0*X", d, static_cast<unsigned>(n));
    ASSERT_EQ(Call("IntToHex", {O::I(n), O::I(d)}), expected);
  }
  for (int round = 0; round < 2000; ++round) {
    std::string a, b;
    const std::size_t common = rng() % 6;
    for (std::size_t i = 0; i < common; ++i) a += static_cast<char>(rng());
    b = a;
    for (std::size_t i = rng() % 3; i > 0; --i) a += static_cast<char>(rng());
    for (std::size_t i = rng() % 3; i > 0; --i) b += static_cast<char>(rng());
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    int expected;
    if (x != a.end() && y != b.end()) {
      expected = static_cast<unsigned char>(*x) - static_cast<unsigned char>(*y);
    } else {
      expected = static_cast<int>(a.size()) - static_cast<int>(b.size());
    }
    ASSERT_EQ(Call("CompareStr", {O::S(a), O::S(b)}), std::to_string(expected));
  }
}

// ---- The character functions against iconv's decoding: the result of each J function,
// decoded, equals the same operation on the decoded characters.

// Random characters that iconv decodes to distinct code points, many with trail bytes that look
// like ASCII ("\", "@", letters).
std::string RandomSjis(std::mt19937& rng, int count) {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> p;
    for (int lead : {0x82, 0x83, 0x88, 0x95, 0x9F, 0xE0}) {
      for (int trail = 0x40; trail <= 0xFC; trail += 5) {
        const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
        const auto decoded = orvi::test::Cp932ToUtf32(c);
        if (decoded && decoded->size() == 1) p.push_back(c);
      }
    }
    for (const char* single : {"a", "Z", "\\", " ", "@", "\xB6", "\xDE", "\x83\x5C", "\x95\x5C"})
      p.push_back(single);
    return p;
  }();
  std::string s;
  for (int i = 0; i < count; ++i) s += pool[rng() % pool.size()];
  return s;
}

std::u32string Decoded(const std::string& s) {
  const auto d = orvi::test::Cp932ToUtf32(s);
  EXPECT_TRUE(d.has_value());
  return d.value_or(U"?");
}

// The same text read through the J functions and through its decoded characters.
void CheckCharacterFunctions(const std::string& text, std::mt19937& rng, int rounds) {
  const std::u32string chars = Decoded(text);
  const auto n = static_cast<std::int32_t>(chars.size());
  ASSERT_EQ(BuiltinsText::Call("JLength", {O::S(text)}), std::to_string(n));
  // Edits of a variable, so that what JDelete and JInsert store back can be read.
  TParamCollectionItem* item = ParamMan->FindVariableItem("jv");
  TCustomParam& v = *(item ? item : &ParamMan->AddNamedVariable(PT_STR, "jv"))->Value;
  const auto edited = [&](const std::string& name, const std::vector<O>& args) {
    v.SetStr(text);
    EXPECT_EQ(BuiltinsText::Call(name, args), "");
    return Decoded(v.GetStr());
  };
  for (int round = 0; round < rounds; ++round) {
    const std::int32_t index = 1 + static_cast<std::int32_t>(rng() % (n + 2));
    const std::int32_t count = 1 + static_cast<std::int32_t>(rng() % 12);
    SCOPED_TRACE(testing::Message() << "index " << index << " count " << count);
    const std::size_t from = std::min<std::size_t>(index - 1, chars.size());
    ASSERT_EQ(Decoded(BuiltinsText::Call("JCopy", {O::S(text), O::I(index), O::I(count)})),
              chars.substr(from, count));
    ASSERT_EQ(Decoded(BuiltinsText::Call("JCopy", {O::S(text), O::I(index)})), chars.substr(from));
    std::u32string deleted = chars;
    deleted.erase(from, count);
    ASSERT_EQ(edited("JDelete", {O::V("jv"), O::I(index), O::I(count)}), deleted);
    ASSERT_EQ(edited("JDelete", {O::V("jv"), O::I(index)}), chars.substr(0, from));
    const std::string sub = RandomSjis(rng, 1 + static_cast<int>(rng() % 2));
    std::u32string inserted = chars;
    inserted.insert(from, Decoded(sub));
    ASSERT_EQ(edited("JInsert", {O::S(sub), O::V("jv"), O::I(index)}), inserted);
    // A piece of the text itself, or a random one: the first occurrence among the characters.
    const std::string wanted =
        round % 2 == 0 ? BuiltinsText::Call("JCopy", {O::S(text), O::I(index), O::I(1 + count % 3)})
                       : sub;
    const std::size_t at = wanted.empty() ? std::u32string::npos : chars.find(Decoded(wanted));
    ASSERT_EQ(BuiltinsText::Call("JPos", {O::S(wanted), O::S(text)}),
              std::to_string(at == std::u32string::npos ? 0 : at + 1));
  }
}

TEST_F(BuiltinsText, CharacterFunctionsAgainstIconv) {
  std::mt19937 rng(3602);
  for (int round = 0; round < 60; ++round) {
    const std::string text = RandomSjis(rng, static_cast<int>(rng() % 24));
    SCOPED_TRACE(round);
    CheckCharacterFunctions(text, rng, 20);
  }
}

TEST_F(BuiltinsText, CharacterFunctionsOnRealText) {
  std::string name;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vim")) {
    const auto candidate = entry.path() / "tutor" / "tutor.ja.sjis";
    if (std::filesystem::exists(candidate)) name = candidate.string();
  }
  ASSERT_FALSE(name.empty()) << "vim's Japanese tutor (package vim-runtime) is missing";
  const auto bytes = orvi::test::ReadFileBytes(name);
  const std::string text(bytes.begin(), bytes.end());
  std::mt19937 rng(3603);
  CheckCharacterFunctions(text, rng, 60);
}

// ---- Trail bytes: no case fold and no file-name function ever takes one for a character.

TEST_F(BuiltinsText, TrailBytesKeepTheirCharacters) {
  // Katakana whose trail byte is an ASCII capital: ア (83 41) to ズ (83 5A).
  for (int trail = 0x41; trail <= 0x5A; ++trail) {
    const std::string kana = std::string("a\x83") + static_cast<char>(trail) + "Z";
    SCOPED_TRACE(trail);
    EXPECT_EQ(Call("LowerCase", {O::S(kana)}), "a\x83" + std::string(1, char(trail)) + "z");
    EXPECT_EQ(Call("UpperCase", {O::S(kana)}), "A\x83" + std::string(1, char(trail)) + "Z");
  }
  // The folds agree with the case-insensitive search of a value: a double-byte character and
  // its lower and upper case are one text to it, and the folds map nothing else.
  for (int lead = 0x81; lead <= 0x84; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
      SCOPED_TRACE(testing::Message() << std::hex << lead << " " << trail);
      const std::string lower = Call("LowerCase", {O::S(c)});
      const std::string upper = Call("UpperCase", {O::S(c)});
      ASSERT_EQ(lower.size(), 2u);
      ASSERT_EQ(upper.size(), 2u);
      TParamStr item;
      item.SetStr(c);
      EXPECT_EQ(item.IndexOfStr(lower, false, false), 0);
      EXPECT_EQ(item.IndexOfStr(upper, false, false), 0);
      EXPECT_EQ(Call("CompareText", {O::S(upper), O::S(lower)}), "0");
    }
  }
  EXPECT_EQ(Call("LowerCase", {O::S("Ａ")}), "ａ");
  EXPECT_EQ(Call("UpperCase", {O::S("ａ")}), "Ａ");
  EXPECT_EQ(Call("StringReplace", {O::S("Ａｂ"), O::S("ａ"), O::S("x"), O::B(false), O::B(true)}),
            "xｂ");
  // The 41 of ア is no "A" to an ignore-case search, nor the 5C of ソ a backslash to any.
  EXPECT_EQ(Call("StringReplace", {O::S("アa"), O::S("A"), O::S("x"), O::B(true), O::B(true)}),
            "アx");
  EXPECT_EQ(Call("StringReplace", {O::S("ソ\\"), O::S("\\"), O::S("/"), O::B(true)}), "ソ/");

  struct Case {
    const char* function;
    std::vector<O> args;
    std::string expected;
  };
  const std::string hyo = "表", so = "ソ";  // 95 5C and 83 5C
  const Case cases[] = {
      {"ExtractFilePath", {O::S("d\\" + hyo)}, "d\\"},
      {"ExtractFilePath", {O::S(hyo + so)}, ""},
      {"ExtractFilePath", {O::S("a/b")}, ""},  // "/" is no delimiter of game names
      {"ExtractFilePath", {O::S("c:x")}, "c:"},
      {"ExtractFileName", {O::S("d\\" + so + ".txt")}, so + ".txt"},
      {"ExtractFileName", {O::S(hyo)}, hyo},
      {"ExtractFileName", {O::S("a\\")}, ""},
      {"ExtractFileExt", {O::S(so + ".t")}, ".t"},
      {"ExtractFileExt", {O::S("a.b\\" + hyo)}, ""},
      {"ExtractFileExt", {O::S("a.b.c")}, ".c"},
      {"ChangeFileExt", {O::S("a.b\\" + hyo), O::S(".txt")}, "a.b\\" + hyo + ".txt"},
      {"ChangeFileExt", {O::S(so + ".x"), O::S("")}, so},
      {"IsPathDelimiter", {O::S(hyo), O::I(2)}, "FALSE"},
      {"IsPathDelimiter", {O::S(hyo + "\\"), O::I(3)}, "TRUE"},
      {"IsPathDelimiter", {O::S("\\"), O::I(0)}, "FALSE"},
      {"IsPathDelimiter", {O::S("\\"), O::I(2)}, "FALSE"},
      {"IsDelimiter", {O::S("\\"), O::S(so), O::I(2)}, "FALSE"},
      {"IsDelimiter", {O::S("\x83"), O::S(so), O::I(1)}, "FALSE"},  // a lead byte is none
      {"IsDelimiter", {O::S(","), O::S("a,"), O::I(2)}, "TRUE"},
      {"IsDelimiter", {O::S(","), O::S("a,"), O::I(3)}, "FALSE"},
      {"AddBackSlash", {O::S(so)}, so + "\\"},
      {"AddBackSlash", {O::S(so + "\\")}, so + "\\"},
      {"Pos", {O::S("\\"), O::S(hyo)}, "2"},  // byte-wise, as its twin JPos is not
      {"JPos", {O::S("\\"), O::S(hyo)}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " " << c.args[0].Text);
    EXPECT_EQ(Call(c.function, c.args), c.expected);
  }
}

// ---- Refusals: nothing unusable reaches a format routine, and no text grows past the limit.

TEST_F(BuiltinsText, Refusals) {
  TCustomParam& r = Var("r", PT_STR);
  for (const char* digits : {"-3", "3abc", "3x", "%s", "*", " 3", "3 "}) {
    SCOPED_TRACE(digits);
    r.SetStr("kept");
    const auto p = RunText(std::string("r = IntToStr(5, \"") + digits + "\")");
    EXPECT_EQ(p->LastError, "IntToStr:桁数が不正です");
    EXPECT_EQ(r.GetStr(), "kept");
  }
  const std::string limit = std::to_string(kMaxFunctionText);
  const std::string past = std::to_string(kMaxFunctionText + 1);
  struct Case {
    std::string statement;
    const char* error;  // null: it runs, and its result has exactly the limit's length
  };
  const Case cases[] = {
      {"r = StringOfChar(\"x\", 2147483647)", "StringOfChar:文字列が長すぎます"},
      {"r = StringOfChar(\"x\", " + past + ")", "StringOfChar:文字列が長すぎます"},
      {"r = StringOfChar(\"ab\", " + std::to_string(kMaxFunctionText / 2 + 1) + ")",
       "StringOfChar:文字列が長すぎます"},
      {"r = StringOfChar(\"x\", " + limit + ")", nullptr},
      {"r = IntToStr(1, 1000000000)", "IntToStr:文字列が長すぎます"},
      {"r = IntToStr(1, \"99999999999999999999999\")", "IntToStr:文字列が長すぎます"},
      {"r = IntToStr(-1, " + limit + ")", "IntToStr:文字列が長すぎます"},  // the sign too
      {"r = IntToStr(1, " + limit + ")", nullptr},
      {"r = IntToHex(1, 1000000000)", "IntToHex:文字列が長すぎます"},
      {"r = IntToHex(1, " + limit + ")", nullptr},
      // One MiB of "a", each replaced by 17 bytes.
      {"r = StringReplace(r, \"a\", \"aaaaaaaaaaaaaaaaa\", TRUE)",
       "StringReplace:文字列が長すぎます"},
      {"r = StringReplace(r, \"a\", \"aaaaaaaaaaaaaaaa\", TRUE)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    r.SetStr(std::string(1024 * 1024, 'a'));
    const auto p = RunText(c.statement);
    if (c.error != nullptr) {
      EXPECT_EQ(p->LastError, c.error);
      EXPECT_EQ(r.GetStr().size(), 1024u * 1024u);  // the target kept
    } else {
      EXPECT_EQ(p->LastError, "");
      EXPECT_EQ(r.GetStr().size(), kMaxFunctionText);
    }
  }
  r.SetStr("s");
  EXPECT_EQ(RunText("r = StringReplace(r, \"\", \"x\", TRUE)")->LastError, "");
  EXPECT_EQ(r.GetStr(), "s");
}

}  // namespace
