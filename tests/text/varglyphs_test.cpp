// The variable, history-only, event and picture glyphs: expansions whose values come from the
// real compiler and evaluator over a variable table the test sets up, their collapse (freeing
// nothing twice), the remembered values, character positions kept across an expansion, and
// pictures written as layered images into a game folder and loaded through the picture cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/streams.h"
#include "graphics/tesk/frame_list.h"
#include "host/hostglobals.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/teskman.h"
#include "script/params/parser.h"
#include "script/params/values.h"
#include "script/params/vartable.h"
#include "support/cp932_oracle.h"
#include "support/expr_writer.h"
#include "support/script_world.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "text/zuwords/zuword.h"

namespace orvi::test {
namespace {

// Builds small TZuWord documents, expands and collapses their variable glyphs or measures and
// animates their pictures, and checks the outcome glyph by glyph. The helpers append glyphs, and
// Dump turns a document into one line a glyph, so a single comparison covers class, order and
// text. Expansion reads its values from the variable table, so a test fills the table before it
// calls ExpandVars. The picture tests also write image files into the script world's folder and
// point the global TeskMan at a cache of their own, which must outlive the documents using it.
template <class T>
T* Add(TZuWord& doc) {
  // The document takes ownership and the tests keep a borrowed pointer, valid until that glyph is
  // deleted or the document goes. The cast is unchecked, so it relies on AddGlyph returning the
  // very glyph it was given.
  return static_cast<T*>(doc.AddGlyph(std::make_unique<T>(doc)));
}

TWdChar* AddChar(TZuWord& doc, char code) {
  TWdChar* ch = Add<TWdChar>(doc);
  // Going through unsigned char keeps a byte above 0x7F from turning negative where char is
  // signed.
  ch->Code = static_cast<unsigned char>(code);
  return ch;
}

template <class T = TWdOpeVar>
T* AddVar(TZuWord& doc, const std::string& expression) {
  T* var = Add<T>(doc);
  var->Expression = expression;
  return var;
}

// One line a glyph: its class and what tells it apart.
std::string DumpOf(const TWdGlyph& g) {
  const std::string text = g.GetText();
  // The order of the casts matters: a dynamic_cast to a base class succeeds for its derived
  // classes too, so the narrower class has to be asked first, or an expanded character would be
  // reported as a plain one.
  if (dynamic_cast<const TWdVarChar*>(&g)) return "var char " + text;
  if (dynamic_cast<const TWdChar*>(&g)) return "char " + text;
  if (dynamic_cast<const TWdVarReturn*>(&g)) {
    return "var break clear " + std::to_string(g.GetClear());
  }
  if (dynamic_cast<const TWdOpeReturn*>(&g)) return "break clear " + std::to_string(g.GetClear());
  if (dynamic_cast<const TWdOpeHistChar*>(&g)) return "histchar " + g.GetName();
  if (dynamic_cast<const TWdOpeVar*>(&g)) return "var " + g.GetName();
  if (dynamic_cast<const TWdOpeEvent*>(&g)) return "event " + g.GetName();
  if (dynamic_cast<const TWdImg*>(&g)) return "img " + g.GetName();
  return "glyph";
}

std::vector<std::string> Dump(const TZuWord& doc) {
  std::vector<std::string> lines;
  for (const auto& g : doc.Glyphs) lines.push_back(DumpOf(*g));
  return lines;
}

// The variable table of each test, and the file manager over a game folder of its own.
class VarGlyphs : public ::testing::Test {
 public:
  // The value is stored as raw CP932 bytes, control characters included, and it is the expansion
  // that decides what each byte becomes.
  void SetStr(const std::string& name, const std::string& value) {
    ParamMan->AddNamedVariable(PT_STR, name).Value->SetStr(value);
  }
  void SetInt(const std::string& name, std::int32_t value) {
    ParamMan->AddNamedVariable(PT_INT, name).Value->SetInt(value);
  }

  // gtest builds a new fixture object for each test, so each one starts with its own World.
  TScriptWorld World{false};
};

TEST_F(VarGlyphs, ExpansionCases) {
  // The CR in the middle must come out as a break glyph between the two characters, not as a
  // character.
  SetStr("ab", "a\rb");
  SetStr("live", "z");
  // The value is the name of another variable, but a result is not evaluated again: ゴ expands to
  // the four letters l, i, v, e and not to z.
  SetStr("ゴ", "live");
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // joined to the c it would be read as the single byte 0x1C.
  SetStr("controls",
         "a\tb\x01"
         "c\nd");
  // 0x82 opens a double-byte character whose second byte never comes. The expansion has to drop it
  // without reading past the end of the value.
  SetStr("lone", "a\x82");
  // Split for the same reason as above: the b would otherwise be taken as one more digit of \xa0.
  SetStr("kana",
         "\x82\xa0"
         "b");
  SetInt("n", 42);
  // Each row builds a fresh document, while the variables set above are shared by all rows.
  struct TCase {
    const char* what;
    std::function<void(TZuWord&)> build;
    bool history;
    int expansions;
    std::vector<std::string> dump;
  };
  const TCase cases[] = {
      {"a CR b",
       [](TZuWord& d) { AddVar(d, "ab"); },
       false,
       1,
       {"var ab", "var char a", "var break clear 0", "var char b"}},
      {"twice without a collapse",
       [](TZuWord& d) { AddVar(d, "ab"); },
       false,
       2,
       {"var ab", "var char a", "var break clear 0", "var char b", "var char a",
        "var break clear 0", "var char b"}},
      {"an integer's text, trimmed expression",
       [](TZuWord& d) { AddVar(d, "  n + 1 "); },
       false,
       1,
       {"var   n + 1 ", "var char 4", "var char 3"}},
      {"history-only, not history",
       [](TZuWord& d) { AddVar<TWdOpeHistChar>(d, "live"); },
       false,
       1,
       {"histchar live"}},
      {"history-only, history",
       [](TZuWord& d) { AddVar<TWdOpeHistChar>(d, "live"); },
       true,
       1,
       {"histchar live", "var char z"}},
      {"a plain variable in history mode",
       [](TZuWord& d) { AddVar(d, "live"); },
       true,
       1,
       {"var live", "var char z"}},
      {"remembered x 0x01 y over the live z",
       [](TZuWord& d) {
         // A remembered entry has the form name=value and wins over the table. Inside it 0x01
         // stands for the line break, unlike in a live value, where the controls row expects 0x01
         // to be skipped.
         d.VarValues = {"other=q", "live=x\x01y"};
         AddVar(d, "live");
       },
       false,
       1,
       {"var live", "var char x", "var break clear 0", "var char y"}},
      {"a remembered name in another ASCII case",
       [](TZuWord& d) {
         // Names match without regard to ASCII case, so this entry supplies r and the live z is
         // not used.
         d.VarValues = {"LIVE=r"};
         AddVar(d, "live");
       },
       false,
       1,
       {"var live", "var char r"}},
      // ゴ is 0x83 0x53 and ピ 0x83 0x73: their trail bytes are S and s.
      {"a remembered name differing in a trail byte",
       [](TZuWord& d) {
         // Folding case byte by byte would make these two names equal and give r. The comparison
         // has to treat a lead byte and its trail byte as one character, so nothing matches and
         // the live value is used.
         d.VarValues = {"ピ=r"};
         AddVar(d, "ゴ");
       },
       false,
       1,
       {"var ゴ", "var char l", "var char i", "var char v", "var char e"}},
      {"an empty remembered value",
       [](TZuWord& d) {
         // An entry with nothing after the equals sign still counts as found: the result is no
         // characters at all, not a fall back to the live z.
         d.VarValues = {"live="};
         AddVar(d, "live");
       },
       false,
       1,
       {"var live"}},
      {"a syntax error", [](TZuWord& d) { AddVar(d, "1 +"); }, false, 1, {"var 1 +"}},
      {"an unknown function",
       [](TZuWord& d) { AddVar(d, "NoSuchFunction(1)"); },
       false,
       1,
       {"var NoSuchFunction(1)"}},
      {"no result", [](TZuWord& d) { AddVar(d, "n = 1"); }, false, 1, {"var n = 1"}},
      {"an unknown variable", [](TZuWord& d) { AddVar(d, "nobody"); }, false, 1, {"var nobody"}},
      {"blank", [](TZuWord& d) { AddVar(d, "   "); }, false, 1, {"var    "}},
      {"TAB, 0x01 and LF skipped",
       [](TZuWord& d) { AddVar(d, "controls"); },
       false,
       1,
       {"var controls", "var char a", "var char b", "var char c", "var char d"}},
      {"a lone lead byte at the end",
       [](TZuWord& d) { AddVar(d, "lone"); },
       false,
       1,
       {"var lone", "var char a"}},
      {"a double-byte character",
       [](TZuWord& d) { AddVar(d, "kana"); },
       false,
       1,
       {"var kana", "var char あ", "var char b"}},
      {"inserted right after the variable",
       [](TZuWord& d) {
         // Neighbours on both sides show that the new glyphs go directly behind their variable and
         // not at the end of the document.
         AddChar(d, 'p');
         AddVar(d, "live");
         AddChar(d, 'q');
       },
       false,
       1,
       {"char p", "var live", "var char z", "char q"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    c.build(doc);
    // Expanding does not clear an earlier expansion. Two passes over "ab" leave the variable and
    // twice three glyphs, 7 in all, so a caller wanting fresh values collapses first.
    for (int i = 0; i < c.expansions; ++i) {
      // Bad expressions are part of the table: a syntax error or an unknown function must end in
      // no characters, not in an exception reaching the caller.
      EXPECT_NO_THROW(doc.ExpandVars(0, -1, c.history));
    }
    EXPECT_EQ(Dump(doc), c.dump);
  }
}

// A long value of mixed single-byte, half-width and double-byte characters (some with trail
// bytes that look like ASCII: ソ is 0x83 0x5C), split as iconv's CP932 splits it.
TEST_F(VarGlyphs, ALongValueSplitsIntoItsCharacters) {
  // The pool mixes one-byte and two-byte characters, so a splitter that loses step once gets the
  // following characters wrong as well.
  const char* const pool[] = {"a", "Z", "9", " ", "あ", "漢", "ア", "ｱ", "ソ", "表", "～", "ゴ"};
  // The seed is fixed and the standard defines the output of mt19937, so each run tests the same
  // value.
  std::mt19937 random(78);
  std::string value;
  // A piece adds one or two bytes, so the value ends at 40000 or 40001 bytes and never in the
  // middle of a character.
  while (value.size() < 40000) {
    value += pool[random() % std::size(pool)];  // CP932 bytes, as every literal here
  }
  const std::optional<std::u32string> characters = Cp932ToUtf32(value);
  ASSERT_TRUE(characters.has_value());
  SetStr("long", value);
  TZuWord doc;
  AddChar(doc, '<');
  AddVar(doc, "long");
  AddChar(doc, '>');
  doc.ExpandVars(0, -1, false);
  // The three extra glyphs are the two brackets and the variable itself. The pool holds no CR, so
  // each character of the value is exactly one glyph.
  ASSERT_EQ(doc.GetCount(), static_cast<std::int32_t>(characters->size()) + 3);
  std::string joined;
  // Glyph 0 is the opening bracket and glyph 1 the variable, so character k of the value sits at
  // glyph k + 2, and the last glyph is the closing bracket.
  for (std::int32_t i = 2; i < doc.GetCount() - 1; ++i) {
    const std::string text = doc.GetGlyph(i)->GetText();
    const std::optional<std::u32string> one = Cp932ToUtf32(text);
    // Each glyph must decode on its own to exactly one character. A pair cut in two would fail
    // here or in the comparison below, as the 0x5C of ソ is a valid character by itself.
    ASSERT_TRUE(one.has_value() && one->size() == 1) << i;
    EXPECT_EQ((*one)[0], (*characters)[static_cast<std::size_t>(i - 2)]) << i;
    joined += text;
  }
  EXPECT_EQ(joined, value);
  EXPECT_EQ(doc.GetGlyph(doc.GetCount() - 1)->GetText(), ">");
  doc.CollapseVars(0, -1);
  EXPECT_EQ(Dump(doc), (std::vector<std::string>{"char <", "var long", "char >"}));
}

TEST_F(VarGlyphs, InsertedCharactersTakeTheVariablesStyleWaitAndLink) {
  SetStr("v", "xy\rz");
  struct TCase {
    const char* what;
    std::function<void(TWdOpeVar&)> style;
  };
  const TCase cases[] = {
      // −1 means the document's default and stays so: a character never resolves it.
      {"colour and border width -1", [](TWdOpeVar& v) { v.SetBorder(-1); }},
      {"every value set",
       [](TWdOpeVar& v) {
         v.SetSize(20);
         v.SetColor(0x123456);
         v.SetBorderColor(0x0000FF);
         v.SetShadowColor(0x00FF00);
         v.SetFace("ＭＳ 明朝");
         v.SetFlags(kStyleBold | kStyleItalic);
         v.SetNoBreak(1);
         v.SetRuby("るび");
         v.SetBorder(2);
         v.SetShadow(-1);
         v.Link = "go";
         v.Wait = 250;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    // The defaults differ from -1 so that a character which resolved its width or offset while
    // being inserted would show 7 or 5 instead.
    doc.DefaultBorderWidth = 7;
    doc.DefaultShadowOffset = 5;
    TWdOpeVar* var = AddVar(doc, "v");
    c.style(*var);
    doc.ExpandVars(0, -1, false);
    ASSERT_EQ(doc.GetCount(), 5);
    // The value gives x, y, a break and z behind the variable, so the characters are glyphs 1, 2
    // and 4. Glyph 3 is the break.
    for (int i : {1, 2, 4}) {
      SCOPED_TRACE(i);
      auto* ch = dynamic_cast<TWdVarChar*>(doc.GetGlyph(i));
      ASSERT_NE(ch, nullptr);
      EXPECT_TRUE(ch->Style->Values() == var->Style->Values());
      // The one style is shared, not copied.
      EXPECT_EQ(ch->Style, var->Style);
      EXPECT_EQ(ch->Link, var->Link);
      EXPECT_EQ(ch->Wait, var->Wait);
      EXPECT_EQ(ch->Alpha, 0);
      // Inserted characters count for nothing in character positions, which is what keeps
      // positions stable across an expansion.
      EXPECT_EQ(ch->GetCharCount(), 0);
    }
    // The holders are the variable and its three characters. The break does not hold the style.
    EXPECT_EQ(var->Style->RefCount, 4);
    EXPECT_EQ(doc.Styles.Count(), 1);
  }
  TZuWord doc;
  TWdOpeVar* var = AddVar(doc, "v");
  var->SetBorder(-1);
  doc.ExpandVars(0, -1, false);
  EXPECT_EQ(doc.GetGlyph(1)->GetColor(), -1);
  EXPECT_EQ(static_cast<TWdChar*>(doc.GetGlyph(1))->Style->BorderWidth, -1);
}

TEST_F(VarGlyphs, CharacterPositionsAndTheCollapseLeaveTheDocumentAsItWas) {
  SetStr("a", "one\rtwo");
  SetStr("b", "\r\r");
  SetStr("h", "hist");
  TZuWord doc;
  AddChar(doc, 'x');
  AddVar(doc, "a");
  AddChar(doc, 'y');
  AddVar<TWdOpeHistChar>(doc, "h");
  Add<TWdOpeReturn>(doc)->Clear = 1;
  AddVar(doc, "b");
  AddVar(doc, "a");
  // Pointers and positions are recorded before anything is expanded. The original glyphs stay in
  // place in memory through the rounds below, so the pointers can be looked up again.
  std::vector<const TWdGlyph*> originals;
  std::vector<std::int32_t> positions;
  for (const auto& g : doc.Glyphs) {
    originals.push_back(g.get());
    positions.push_back(doc.GlyphToCharPos(g.get()));
  }
  const std::vector<std::string> before = Dump(doc);
  const std::int32_t styles = doc.Styles.Count();
  const std::int32_t total = doc.GlyphToCharPos(nullptr);

  // The first round leaves the history-only variable h unexpanded and the second expands it too.
  // Both must return to the same starting state, so the second round also proves that the first
  // left nothing behind.
  for (bool history : {false, true}) {
    SCOPED_TRACE(history);
    doc.ExpandVars(0, -1, history);
    EXPECT_GT(doc.GetCount(), static_cast<std::int32_t>(originals.size()));
    for (std::size_t i = 0; i < originals.size(); ++i) {
      EXPECT_EQ(doc.GlyphToCharPos(originals[i]), positions[i]) << i;
    }
    EXPECT_EQ(doc.GlyphToCharPos(nullptr), total);
    doc.CollapseVars(0, -1);
    EXPECT_EQ(Dump(doc), before);
    // An unchanged count shows that the inserted glyphs left no style of their own in the
    // document's table.
    EXPECT_EQ(doc.Styles.Count(), styles);
  }
}

TEST_F(VarGlyphs, RangesRunFromLastToFirst) {
  SetStr("a", "A");
  SetStr("b", "B");
  struct TCase {
    std::int32_t first, last;
    std::vector<std::string> dump;
  };
  // Both bounds are indices of the unexpanded document and are inclusive. A last of -1 or beyond
  // the end means the last glyph, a negative first means 0, and first above last does nothing. For
  // 0..2 a forward walk would push b from index 2 to 3 and miss it, so the walk goes backwards.
  const TCase cases[] = {
      {0, -1, {"var a", "var char A", "char -", "var b", "var char B"}},
      {0, 99, {"var a", "var char A", "char -", "var b", "var char B"}},
      {0, 2, {"var a", "var char A", "char -", "var b", "var char B"}},
      {0, 1, {"var a", "var char A", "char -", "var b"}},
      {1, 2, {"var a", "char -", "var b", "var char B"}},
      {2, 1, {"var a", "char -", "var b"}},
      {-3, 0, {"var a", "var char A", "char -", "var b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    TZuWord doc;
    AddVar(doc, "a");
    AddChar(doc, '-');
    AddVar(doc, "b");
    doc.ExpandVars(c.first, c.last, false);
    EXPECT_EQ(Dump(doc), c.dump);
    doc.CollapseVars(0, -1);
    EXPECT_EQ(Dump(doc), (std::vector<std::string>{"var a", "char -", "var b"}));
  }
}

TEST_F(VarGlyphs, CollapseAfterAGlyphWasDeletedElsewhereFreesEachOnce) {
  SetStr("v", "abc\rd");
  TZuWord doc;
  auto* var = AddVar(doc, "v");
  AddChar(doc, 'e');
  doc.ExpandVars(0, -1, false);
  // The variable, its five inserted glyphs a, b, c, break and d, and the e behind them make 7.
  ASSERT_EQ(doc.GetCount(), 7);
  doc.DeleteGlyph(2);  // the b
  // New glyphs that may take the freed glyph's address: a character, and another variable's
  // expansion.
  AddChar(doc, 'f');
  SetStr("w", "g");
  AddVar(doc, "w");
  // The range starts at the last glyph, so only w is expanded and v does not receive a second set.
  doc.ExpandVars(doc.GetCount() - 1, -1, false);
  // The collapse has to remove a, c, the break and d, pass over the deleted b, and leave alone any
  // newer glyph that may now live at b's address.
  var->CollapseVar();
  const std::vector<std::string> left = {"var v", "char e", "char f", "var w", "var char g"};
  EXPECT_EQ(Dump(doc), left);
  EXPECT_TRUE(var->Expanded.empty());
  // The two variables, the two characters and the expanded g.
  EXPECT_EQ(var->Style->RefCount, 5);
  // With the list of expanded glyphs empty, a second collapse must change nothing.
  var->CollapseVar();
  EXPECT_EQ(Dump(doc), left);
}

TEST_F(VarGlyphs, CollectVarValues) {
  SetStr("r", "x\ry");
  SetStr("c", "computed");
  TZuWord doc;
  // The name matches r in another case, so r shows the remembered text and not the x and y of the
  // table. The variable c has no entry and is computed.
  doc.VarValues = {"R=old\x01value", "other=1"};
  AddVar(doc, "r");
  AddVar(doc, "c");
  AddVar<TWdOpeHistChar>(doc, "r");
  doc.ExpandVars(0, -1, false);
  // The remembered one shows its remembered text, which is what it contributes.
  struct TCase {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  const TCase cases[] = {
      {"an empty list", {}, {"r=old\x01value"}},
      {"a name already in the list, in another case", {"R=kept"}, {"R=kept"}},
      {"other names", {"c=1"}, {"c=1", "r=old\x01value"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> list = c.before;
    // One list is passed from glyph to glyph. A glyph whose name is already there, in whatever
    // case, leaves that entry as it is, and the computed c adds nothing.
    for (const auto& g : doc.Glyphs) g->CollectVarValues(list);
    EXPECT_EQ(list, c.after);
  }
  // A page collects through its children the same way.
  TWdPage page(doc);
  for (const auto& g : doc.Glyphs) page.Children.push_back(g.get());
  std::vector<std::string> list;
  page.CollectVarValues(list);
  EXPECT_EQ(list, (std::vector<std::string>{"r=old\x01value"}));
  // The page only borrowed the document's glyphs, so it lets go of them before it is destroyed.
  page.Children.clear();

  // Not expanded: the variable contributes its name and nothing more.
  TZuWord unexpanded;
  unexpanded.VarValues = {"r=x"};
  AddVar(unexpanded, "r");
  list.clear();
  unexpanded.GetGlyph(0)->CollectVarValues(list);
  EXPECT_EQ(list, (std::vector<std::string>{"r="}));
}

// A compiled expression "____arg := name", as an old message stream carries one.
std::unique_ptr<TOrviParser> CompiledCopyOf(const std::string& name) {
  auto parser = std::make_unique<TOrviParser>();
  // The expression is written to a stream and loaded back, so the parser is filled by loading and
  // not by compiling text.
  TMemoryStream s = TExprWriter().Op(ocTo, "____arg", {TExprOperand::V(name)}).Stream();
  parser->LoadFromStream(s);
  return parser;
}

TEST_F(VarGlyphs, AnOldStreamsCompiledExpression) {
  SetStr("old", "o\rk");
  SetStr("text", "t");
  struct TCase {
    const char* what;
    std::string expression;
    bool compiled;
    std::vector<std::string> dump;
  };
  const TCase cases[] = {
      {"empty expression, compiled",
       "",
       true,
       {"var ", "var char o", "var break clear 0", "var char k"}},
      {"empty expression, none compiled", "", false, {"var "}},
      // The text wins over a compiled expression.
      {"expression and compiled", "text", true, {"var text", "var char t"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    TWdOpeVar* var = AddVar(doc, c.expression);
    // The glyph owns its parser. It holds the variable "old", so using it by mistake in the last
    // row would show o, a break and k instead of t.
    if (c.compiled) var->Compiled = CompiledCopyOf("old");
    doc.ExpandVars(0, -1, false);
    EXPECT_EQ(Dump(doc), c.dump);
    // A copy expands the same way: the compiled expression travels when there is no text.
    TZuWord copy;
    // Only glyph 0, the variable, is copied although the document is already expanded. What the
    // copy shows therefore comes from its own expansion.
    copy.AppendCopies(doc, 0, 0);
    copy.ExpandVars(0, -1, false);
    EXPECT_EQ(Dump(copy), c.dump);
  }
}

TEST(EventGlyph, WaitNameAndCopy) {
  TZuWord doc;
  auto* plain = Add<TWdOpeEvent>(doc);
  plain->SetName("go");
  plain->SetWait(9);
  auto* end = Add<TWdOpeEvent>(doc);
  end->Name = "stop";
  end->End = 1;
  // The 9 set above has no effect: an event's wait follows its End flag, 0 without it and 1 with
  // it.
  EXPECT_EQ(plain->GetWait(), 0);
  EXPECT_EQ(end->GetWait(), 1);
  EXPECT_EQ(plain->GetName(), "go");
  // An event takes up one character position although it has no width or height.
  EXPECT_EQ(end->GetCharCount(), 1);
  EXPECT_EQ(end->Width, 0);
  EXPECT_EQ(end->Height, 0);
  TZuWord copy;
  copy.AppendCopies(doc, 0, -1);
  EXPECT_EQ(copy.GetGlyph(0)->GetWait(), 0);
  EXPECT_EQ(copy.GetGlyph(1)->GetWait(), 1);
  EXPECT_EQ(copy.GetGlyph(1)->GetName(), "stop");
}

// ---- pictures ----

constexpr std::int32_t kFrameMs = 30;

// A layered image of frames of the given sizes and delays, 24 bits.
struct TFrameSpec {
  std::int32_t Width, Height, Delay;
};
TBytes TeskFile(const std::vector<TFrameSpec>& frames) {
  TTeskFrameList list;
  std::uint32_t seed = 1;
  for (const TFrameSpec& spec : frames) {
    TTeskFrame& frame = list.AddFrame();
    frame.Delay = spec.Delay;
    frame.Composite.SetSize(spec.Width, spec.Height, 24);
    for (std::int32_t y = 0; y < spec.Height; ++y) {
      for (std::int32_t x = 0; x < spec.Width; ++x) {
        // The product is formed first and then cut to 24 bits: seed 1 gives 0x010203 and seed 2
        // gives 0x020406. The seed runs on across frames, so they do not repeat each other's
        // pixels.
        frame.Composite.SetPixel(x, y, seed++ * 0x010203u & 0xFFFFFF);
      }
    }
    frame.TransColor = -1;
  }
  TMemoryStream s;
  list.SaveToStream(s, 0, 70);
  return Contents(s);
}

// The game folder of the script world, with the picture cache installed over it.
class PictureGlyphs : public VarGlyphs {
 public:
  void SetUp() override {
    // TeskMan is a global, so the previous value is kept and TearDown puts it back for whatever
    // runs next.
    m_savedCache = TeskMan;
    TeskMan = &Cache;
    FrameElapsed = kFrameMs;
  }
  void TearDown() override { TeskMan = m_savedCache; }

  void Put(const std::string& name, const TBytes& bytes) {
    WriteFileBytes(World.Dir.File(name), bytes);
  }
  static TWdImg* AddImg(TZuWord& doc, const std::string& source) {
    TWdImg* img = Add<TWdImg>(doc);
    // Setting the source loads nothing. The picture is fetched by Measure, so a test calls that
    // before it looks at Pictures.
    img->Source = source;
    return img;
  }

  TTeskCollection Cache;  // outlives the documents, which give their pictures back to it

 private:
  TTeskCollection* m_savedCache = nullptr;
};

TEST_F(PictureGlyphs, MeasureBySource) {
  Put("two.tsk", TeskFile({{7, 5, 100}, {3, 2, 100}}));
  Put("empty.tsk", {});
  Put("junk.tsk", RandomBytes(300, 7));
  struct TCase {
    const char* what;
    std::string source;
    bool cache;
    std::int32_t width, height;
    bool list;
  };
  const TCase cases[] = {
      {"frame 0's size", "two.tsk", true, 7, 5, true},
      {"any letter case", "TWO.TSK", true, 7, 5, true},
      {"a missing file", "none.tsk", true, 0, 0, false},
      {"no source", "", true, 0, 0, false},
      {"an empty file", "empty.tsk", true, 0, 0, false},
      {"a file that is no picture", "junk.tsk", true, 0, 0, false},
      {"no picture cache", "two.tsk", false, 0, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A null manager stands for running without a picture cache. Measure must then give size 0 and
    // no list even though the file exists.
    TeskMan = c.cache ? &Cache : nullptr;
    TZuWord doc;
    TWdImg* img = AddImg(doc, c.source);
    // A size left from an earlier measure goes too.
    img->Width = 50;
    img->Height = 60;
    EXPECT_NO_THROW(img->Measure());
    EXPECT_EQ(img->Width, c.width);
    EXPECT_EQ(img->Height, c.height);
    EXPECT_EQ(img->Pictures != nullptr, c.list);
    EXPECT_EQ(img->IsAnimated(), c.list);
    // A missing picture never invalidates: it is not there to paint.
    doc.ClearDirtyRects();
    // Ten steps of 30 ms pass the 100 ms delay of a frame, so a picture that was there would have
    // changed frame by now.
    for (int i = 0; i < 10; ++i) img->Animate();
    img->ReleaseSurfaces();
    img->RestoreSurfaces();
    if (!c.list) {
      EXPECT_TRUE(doc.DirtyRects.empty());
    }
    // The cache is put back before doc is destroyed at the end of this pass, because its picture
    // returns its hold to the cache.
    TeskMan = &Cache;
  }
  // A picture that went missing is dropped at the next measure; its cache entry is given back.
  TZuWord doc;
  TWdImg* img = AddImg(doc, "two.tsk");
  img->Measure();
  // The one entry belongs to this picture alone, as the documents of the loop are gone and have
  // returned theirs.
  ASSERT_EQ(Cache.Count(), 1);
  std::filesystem::remove(World.Dir.File("two.tsk"));
  img->Measure();
  EXPECT_EQ(img->Pictures, nullptr);
  EXPECT_EQ(img->Width, 0);
  EXPECT_EQ(Cache.Count(), 0);
}

TEST_F(PictureGlyphs, AnimationInvalidatesExactlyWhenTheFrameChanges) {
  Put("anim.tsk", TeskFile({{4, 3, 100}, {4, 3, 100}, {4, 3, 50}}));
  Put("still.tsk", TeskFile({{4, 3, 100}}));
  TZuWord doc;
  TWdImg* anim = AddImg(doc, "anim.tsk");
  TWdImg* still = AddImg(doc, "still.tsk");
  anim->Measure();
  still->Measure();
  anim->X = 10;
  anim->Y = 20;
  ASSERT_EQ(anim->Pictures->Count(), 3);
  // 30 ms frames: the overrun of each picture frame carries into the next, and is dropped at the
  // wrap to frame 0.
  const std::vector<std::int32_t> indices = {0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0, 1};
  std::vector<std::int32_t> seen;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    SCOPED_TRACE(i);
    doc.ClearDirtyRects();
    const std::int32_t was = anim->Pictures->Index;
    // With delays of 100, 100 and 50, the fourth step reaches 120 and moves to frame 1 with 20
    // left over. The seventh reaches 110 and moves to frame 2 with 10 left, and the ninth reaches
    // 70 and wraps to frame 0. Had the 20 left there been kept, frame 1 would come at the twelfth
    // step and not the thirteenth.
    anim->Animate();
    still->Animate();
    seen.push_back(anim->Pictures->Index);
    if (anim->Pictures->Index != was) {
      // The rectangle is the picture's place and size with right and bottom exclusive: 10 + 4 = 14
      // and 20 + 3 = 23. The single-frame picture is animated in the same document and must add
      // none of its own.
      EXPECT_EQ(doc.DirtyRects, (std::vector<TRect>{Rect(10, 20, 14, 23)}));
    } else {
      EXPECT_TRUE(doc.DirtyRects.empty());
    }
  }
  EXPECT_EQ(seen, indices);
  // Being animated here means having a picture list, even one with a single frame that keeps
  // wrapping to itself.
  EXPECT_TRUE(still->IsAnimated());
  EXPECT_EQ(still->Pictures->Index, 0);
}

TEST_F(PictureGlyphs, ACopyMeasuresAgainAndHoldsItsOwnList) {
  Put("pic.tsk", TeskFile({{6, 4, 100}, {6, 4, 100}}));
  // Held by pointer so that the source document can be destroyed in the middle of the test, while
  // its copy lives on.
  auto source = std::make_unique<TZuWord>();
  TWdImg* img = AddImg(*source, "pic.tsk");
  img->VerticalAlign = AL_TOP;
  img->Measure();
  TZuWord copies;
  copies.AppendCopies(*source, 0, -1);
  auto* copy = static_cast<TWdImg*>(copies.GetGlyph(0));
  EXPECT_EQ(copy->Pictures, nullptr);
  EXPECT_FALSE(copy->IsAnimated());
  EXPECT_EQ(copy->Width, 6);  // the size comes along, as every glyph's does
  copy->Measure();
  ASSERT_NE(copy->Pictures, nullptr);
  // Each glyph has its own list, and so its own frame index, while both lists share one cache
  // entry that names the two glyphs as its users.
  EXPECT_NE(copy->Pictures.get(), img->Pictures.get());
  ASSERT_EQ(Cache.Count(), 1);
  const TTeskItem& item = Cache.Items(0);
  EXPECT_EQ(item.Users, (std::vector<TTeskUser>{img, copy}));
  // Measuring again gives the old hold back before taking a new one.
  copy->Measure();
  EXPECT_EQ(Cache.Items(0).Users.size(), 2u);
  // Destroying the source removes only its own use. The entry must survive because the copy still
  // uses it, and img dangles from here on.
  source.reset();
  ASSERT_EQ(Cache.Count(), 1);
  EXPECT_EQ(Cache.Items(0).Users, (std::vector<TTeskUser>{copy}));
  EXPECT_EQ(copy->Pictures->GetFrame(0)->GetSurface()->GetWidth(), 6);
  EXPECT_EQ(copy->VerticalAlign, AL_TOP);
}

TEST_F(PictureGlyphs, ReleaseAndRestoreReachTheFrames) {
  Put("pic.tsk", TeskFile({{4, 3, 100}}));
  TZuWord doc;
  TWdImg* img = AddImg(doc, "pic.tsk");
  img->Measure();
  TOrviImageData* frame = img->Pictures->GetFrame(0);
  const TCustomDIBX* cached = frame->Frame().Surface.get();
  // A tinted frame shows its own copy, which a release frees and a restore makes again.
  frame->SetTint(40);
  // The tint must not be drawn into the cached surface, which other users of the same picture may
  // be showing.
  ASSERT_NE(frame->GetSurface(), cached);
  // The calls go through the document, which has to pass them on to its pictures and they to their
  // frames. After the release the frame falls back to the untinted cached surface.
  doc.ReleaseSurfaces();
  EXPECT_EQ(frame->GetSurface(), cached);
  doc.RestoreSurfaces();
  EXPECT_NE(frame->GetSurface(), cached);
}

}  // namespace
}  // namespace orvi::test
