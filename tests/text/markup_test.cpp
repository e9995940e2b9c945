// Message markup: the tokenizer, the tag and attribute reader and the glyph builder, over a table
// of markups and the glyphs they give; and Japanese text from Debian's vim tutor (Shift-JIS,
// with its UTF-8 twin) as an oracle for the characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "script/params/vartable.h"
#include "support/cp932_oracle.h"
#include "support/error_of.h"
#include "support/markup_dump.h"
#include "text/zuwords/tag.h"
#include "text/zuwords/tagvals.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

// The markup table expects this one message for an A without HREF, with an empty HREF, and with an
// HREF that has no value. It is compared whole with the error that SetMarkup raises.
constexpr const char* kNoHref = "<A>タグにHREF値がありません";

// Sets the global text wait for one scope.
class TTextWaitScope {
 public:
  explicit TTextWaitScope(std::int32_t wait) : m_saved(DefaultTextWait) { DefaultTextWait = wait; }
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
  // Otherwise a changed wait would leak into the tests that run after it.
  ~TTextWaitScope() { DefaultTextWait = m_saved; }

 private:
  std::int32_t m_saved;
};

// The cases are filled by position, so a new field belongs at the end with a default. A case that
// sets textWait must also give error, as the WAIT case does with "" before its 80.
struct TMarkupCase {
  const char* what;
  // One string is one source line without its line end. The break lies between two elements, so
  // {"a", "b"} holds one break and {"a"} none.
  std::vector<std::string> lines;
  // The dump of the glyphs (see markup_dump.h), those built before an error included.
  std::string glyphs;
  // Empty for markup that must build without an error.
  std::string error = "";
  // Serves both as the global wait during the build and as the wait the dump is given. Glyphs that
  // have just this wait show no wait in the expected text, such as the b after </WAIT> in the case
  // with 80.
  std::int32_t textWait = 50;
};

// What one TAB gives inside PRE. The count is fixed and does not go by the column: in "a  \tb" the
// two typed spaces are followed by eight more, not by the five that would fill up to column 8.
std::string EightSpaces() {
  return "sp sp sp sp sp sp sp sp";
}

// In the expected dumps a glyph's text comes first and its brackets hold only what differs from
// the defaults. The flags add up as B=1, I=2, U=4 and S=8, so the "flags" case counts down 15, 14,
// 12, 8 as the tags close one by one. A double-byte character may appear as # and its two bytes in
// hex.
const std::vector<TMarkupCase>& MarkupCases() {
  // COLOR digits are read as one number and then the red and blue bytes change places: #FF8000
  // gives 0080FF. Fewer digits count as the low ones, so #FFF is 000FFF and becomes FF0F00. Digits
  // past the sixth are ignored, so #1234567 is 123456 and becomes 563412.
  static const std::vector<TMarkupCase> cases = {
      {"a lower-case tag acts", {"<font size=30>A</font>B"}, "A[size=30] B"},
      {"a tag outside the vocabulary is dropped", {"<BLINK>A</BLINK>"}, "A"},
      {"a quoted HREF keeps its space", {"<A HREF=\"x y\">A</A>B"}, "A[link=x y] B"},
      {"HREF is unescaped", {"<A HREF=\"a\\nb\">c"}, "c[link=a^M^Jb]"},
      {"single quotes", {"<A HREF='p q'>c"}, "c[link=p q]"},
      {"an A without HREF", {"x<A>A</A>"}, "x", kNoHref},
      {"an A with an empty HREF", {"x<B>y<A HREF=\"\">z"}, "x y[flags=1]", kNoHref},
      {"an A whose HREF has no value", {"x<A HREF>z"}, "x", kNoHref},
      {"COLOR swaps red and blue", {"<FONT COLOR=#FF8000>A"}, "A[color=0080FF]"},
      {"COLOR by name keeps the colour",
       {"<FONT COLOR=#FF8000>A<FONT COLOR=red>B"},
       "A[color=0080FF] B[color=0080FF]"},
      {"COLOR with bad digits keeps the colour",
       {"<FONT COLOR=#0000FF>A<FONT COLOR=#GG0000>B"},
       "A[color=FF0000] B[color=FF0000]"},
      {"COLOR of three digits", {"<FONT COLOR=#FFF>A"}, "A[color=FF0F00]"},
      {"COLOR of one #", {"<FONT COLOR=#>A"}, "A"},
      {"COLOR reads six digits at most", {"<FONT COLOR=#1234567>A"}, "A[color=563412]"},
      {"BCOLOR and SCOLOR",
       {"<FONT BCOLOR=#010203 SCOLOR=#0A0B0C>A"},
       "A[bcolor=030201,scolor=0C0B0A]"},
      {"BORDER without a value", {"<FONT BORDER>A"}, "A[border=1]"},
      {"a negative BORDER", {"<FONT BORDER=-3>A"}, "A[border=0]"},
      {"BORDER that is no number", {"<FONT BORDER=x SHADOW=>A"}, "A[border=1,shadow=1]"},
      {"no BORDER keeps the top",
       {"<FONT BORDER=2>A<FONT SIZE=3>B</FONT>C</FONT>D"},
       "A[border=2] B[size=3,border=2] C[border=2] D"},
      {"SHADOW as BORDER", {"<FONT SHADOW=4>A<FONT SHADOW=-1>B"}, "A[shadow=4] B[shadow=0]"},
      {"SIZE that is no number keeps the size",
       {"<FONT SIZE=9>A<FONT SIZE=big>B"},
       "A[size=9] B[size=9]"},
      {"NAME gives the face", {"<FONT NAME=\"ＭＳ 明朝\">A</FONT>B"}, "A[face=ＭＳ 明朝] B"},
      {"pops of empty stacks", {"</FONT></WAIT></DIV></A></B>A"}, "ALIGN(1) A"},
      {"two spaces become one", {"a  b"}, "a sp b"},
      {"a TAB is dropped", {"a\tb"}, "a b"},
      {"a line break is a space", {"a", "b"}, "a sp b"},
      {"no space after a space", {"a ", "b"}, "a sp b"},
      {"no space at the start", {"", "b"}, "b"},
      // The space after a break goes by the byte before it, so an empty line gives a second one.
      {"an empty line", {"a", "", "b"}, "a sp sp b"},
      {"a space opens a run", {"<B> x"}, "sp[flags=1] x[flags=1]"},
      {"PRE keeps spaces and breaks lines",
       {"<PRE>", "a  \tb", "c", "</PRE>"},
       "a sp sp " + EightSpaces() + " b BR c"},
      {"a break inside a tag in PRE is a space", {"<PRE><FONT", "SIZE=2>a</PRE>"}, "a[size=2]"},
      {"TEXTAREA keeps spaces without breaks",
       {"<TEXTAREA>", "a  b", "c</TEXTAREA>d"},
       "a sp sp b c d"},
      {"PRE inside TEXTAREA is a tag only", {"<TEXTAREA><PRE>a", "b"}, "a b"},
      {"escaped brackets are text", {"\\<B\\>"}, "< B >"},
      {"an escaped bracket ends the tag token", {"<B\\>x"}, "x[flags=1]"},
      {"other escapes", {"\\n\\\"\\%\\\\\\{\\}"}, "n \" % \\ { }"},
      {"a quoted tag is text", {"\"<B>\""}, "\" < B > \""},
      {"quote mode drops line breaks and TABs", {"\"a\tb", "c\""}, "\" a b c \""},
      {"quote mode keeps backslashes", {"\"\\n\""}, "\" \\ n \""},
      {"a comment is dropped", {"<!-- x -->y"}, "y"},
      {"comments nest", {"<!-- <!-- a --> b -->c"}, "c"},
      {"a comment over lines", {"a<!--", "x-->b"}, "a b"},
      {"an unterminated comment is text", {"<!-- x"}, "< ! - - sp x"},
      {"script and style blocks", {"<script>a<b>c</script>d<STYLE>e</style>f"}, "d f"},
      {"a stray closer", {"a-->b"}, "a - - > b"},
      {"empty brackets are text", {"<>"}, "< >"},
      {"a lone bracket", {"a>b<"}, "a > b <"},
      {"an unclosed tag is text", {"<B"}, "< B"},
      {"inner brackets drop", {"<B<I>>x"}, "x"},
      {"a tag over lines", {"<FONT", "SIZE=5>x"}, "x[size=5]"},
      {"EVENT with END", {"<EVENT VALUE=go END>"}, "EVENT(^Ago,0)"},
      {"EVENT unescapes", {"<EVENT VALUE=\"a\\\\b\"><EVENT>"}, "EVENT(a\\b,0) EVENT(,0)"},
      {"DIV outside its aligns", {"<DIV ALIGN=TOP>"}, "ALIGN(1)"},
      {"DIV and /DIV",
       {"<DIV ALIGN=center><DIV ALIGN=Right></DIV></DIV></DIV>"},
       "ALIGN(3) ALIGN(2) ALIGN(3) ALIGN(1) ALIGN(1)"},
      {"IMG outside its aligns", {"<IMG SRC=p ALIGN=LEFT>"}, "IMG(p,5)"},
      {"IMG with link and wait",
       {"<A HREF=l><WAIT VALUE=5><IMG SRC=p ALIGN=top><IMG>"},
       "IMG(p,4)[link=l,wait=5]"},
      {"BR and CLEAR", {"<BR><BR CLEAR><br clear=all><CLEAR>"}, "BR BR(clear) BR(clear) BR(clear)"},
      {"INDENT and UNDENT", {"<INDENT>a<UNDENT>"}, "INDENT a UNDENT"},
      {"VAR and HISTCHAR take the state",
       {"<B><FONT SIZE=7><VAR NAME=abc><VAR><HISTCHAR VALUE=h><HISTCHAR NAME=h>"},
       "VAR(abc)[size=7,flags=1] HIST(h)[size=7,flags=1]"},
      {"flags",
       {"<B><I><U><S>a</B>b</I>c</U>d</S>e"},
       "a[flags=15] b[flags=14] c[flags=12] d[flags=8] e"},
      {"NOBR and RUBY", {"<NOBR><RUBY VALUE=r>a</RUBY>b</NOBR>c"}, "a[nobr=1,ruby=r] b[nobr=1] c"},
      {"a bare = after COLOR ends",
       {"<FONT COLOR=#0000FF>a<FONT COLOR=>x"},
       "a[color=FF0000] x[color=FF0000]"},
      {"a bare = after a name ends", {"<B =>x"}, "x[flags=1]"},
      // A name with "=" is no tag name, with a value or without.
      {"a bare = alone ends", {"<B=>x<=>y<B=1>z"}, "x y z"},
      {"a trail byte 5C is no escape", {"ソ\\n"}, "#835C n"},
      {"a trail byte 5C before a quote", {"表\"<B>"}, "#955C \" < B >"},
      {"a backslash at the end", {"能\\"}, "#945C \\"},
      // A lead byte takes the next byte as its trail whatever it is, as every character routine.
      {"a lead byte before a bracket", {"\x81<B>x"}, "#813C B > x"},
      {"a double-byte space stays", {"a　　b"}, "a #8140 #8140 b"},
      {"WAIT and the text wait", {"<WAIT VALUE=-30>a</WAIT>b"}, "a[wait=-30] b", "", 80},
      {"WAIT that is no number keeps the wait",
       {"<WAIT VALUE=9>a<WAIT VALUE=x>b"},
       "a[wait=9] b[wait=9]"},
  };
  return cases;
}

TEST(MarkupBuild, TableOfMarkups) {
  for (const TMarkupCase& c : MarkupCases()) {
    SCOPED_TRACE(c.what);
    // Must be in place before SetMarkup, since the build reads the global wait when it starts.
    TTextWaitScope wait(c.textWait);
    TZuWord doc;
    // The error is caught as text so that the document can still be examined. An A without HREF
    // stops the build, but the glyphs before it stay and are checked below.
    const std::string error = test::ErrorOf([&] { doc.SetMarkup(c.lines); });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(test::DumpGlyphs(doc, c.textWait), c.glyphs);
  }
}

TEST(MarkupBuild, ClearsTheDocumentFirst) {
  TZuWord doc;
  doc.SetMarkup({"<FONT SIZE=3>abc"});
  // The FONT of the first markup was never closed. Its size must not reach this d, which the dump
  // would show as d[size=3].
  doc.SetMarkup({"d"});
  EXPECT_EQ(test::DumpGlyphs(doc, DefaultTextWait), "d");
  // The first markup's styles went with its glyphs.
  EXPECT_EQ(doc.Styles.Count(), 1);
}

// Five glyphs need two styles: the plain one for a, b and e, and the one with the B flag for c and
// d. After </B> the build has to find the first style again instead of making a third.
TEST(MarkupBuild, CharactersShareOneStyle) {
  TZuWord doc;
  doc.SetMarkup({"ab<B>cd</B>e"});
  ASSERT_EQ(doc.GetCount(), 5);
  EXPECT_EQ(doc.Styles.Count(), 2);
  // The cast gives null for a glyph that is not a character, so both results are asserted before
  // they are used.
  auto* a = dynamic_cast<TWdChar*>(doc.GetGlyph(0));
  auto* e = dynamic_cast<TWdChar*>(doc.GetGlyph(4));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(e, nullptr);
  // This asks for the very same style object, not merely one with equal values.
  EXPECT_EQ(a->Style, e->Style);
  // The three holders are a, b and e.
  EXPECT_EQ(a->Style->RefCount, 3);
}

struct TTokenCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> tokens;
};

// Outside quotes, a run of spaces in a tag shrinks to one and a TAB vanishes without leaving a
// space, which is why SIZE=3 and COLOR run together in the second case. Comment blocks keep their
// line break as CR LF. In PRE a break becomes a <BR> token, except the one right after the opener
// and the one right before the closer.
TEST(MarkupTokenize, TableOfTokens) {
  const std::vector<TTokenCase> cases = {
      {"text and tags", {"a<B>b</B>"}, {"a", "<B>", "b", "</B>"}},
      {"attributes stay in the tag",
       {"<FONT  SIZE=3\tCOLOR=\"a  b\">"},
       {"<FONT SIZE=3COLOR=\"a  b\">"}},
      {"blocks are single tokens", {"x<!-- a", "b -->y"}, {"x", "<!-- a\r\nb -->", "y"}},
      {"a block opener is written in capitals", {"<script>s</Script>"}, {"<SCRIPT>s</SCRIPT>"}},
      {"PRE", {"<PRE>", "a", "b", "</PRE>c"}, {"<PRE>", "a", "<BR>", "b", "</PRE>", "c"}},
      {"a BR before the closing PRE goes only there",
       {"<pre>a", "", "</pre>"},
       {"<pre>", "a", "<BR>", "</pre>"}},
      {"a closing PRE without one", {"</PRE>"}, {"</PRE>"}},
      {"escaped brackets", {"a\\<b\\>c"}, {"a<", "b>", "c"}},
      {"nested brackets", {"<a<b>c>"}, {"<a<bc>"}},
      {"no lines", {}, {}},
  };
  for (const TTokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Tokenize replaces the lines with the tokens in the same vector, so it works on a copy and
    // the case stays as written.
    std::vector<std::string> lines = c.lines;
    TZuWord::Tokenize(lines);
    EXPECT_EQ(lines, c.tokens);
  }
}

// A tag's kind is its index in MarkupTagTable plus 2, so the order of the table and the numbering
// of the kinds must change together. Case must not matter, hence three spellings of each name.
TEST(MarkupTag, KindOfEveryName) {
  for (int i = 0; i < kMarkupTagCount; ++i) {
    const std::string name = MarkupTagTable[i];
    std::string lower;
    std::string mixed;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const char c = name[k];
      // Adding 32 turns an ASCII capital into its small letter: A is 65 and a is 97.
      const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      lower += l;
      // Letters at odd positions become small, so FONT is tried as FoNt.
      mixed += k % 2 == 1 ? l : c;
    }
    for (const std::string& spelling : {name, lower, mixed}) {
      SCOPED_TRACE(spelling);
      TTag tag;
      tag.Parse("<" + spelling + " X=1>");
      EXPECT_EQ(tag.GetKind(), 2 + i);
    }
  }
  // A slash counts as part of the name, so <BR/> is not BR, and <AB> shows that a name must match
  // whole. A token that lacks either bracket, or has nothing but spaces between them, is text.
  const std::vector<std::pair<std::string, int>> others = {
      {"<BR/>", MK_OTHER},      {"<", MK_TEXT},
      {"<>", MK_TEXT},          {"< >", MK_TEXT},
      {"abc", MK_TEXT},         {"<B", MK_TEXT},
      {"B>", MK_TEXT},          {"<BLINK>", MK_OTHER},
      {"<!-- c -->", MK_OTHER}, {"<SCRIPT>x</SCRIPT>", MK_OTHER},
      {"<AB>", MK_OTHER},
  };
  for (const auto& [token, kind] : others) {
    SCOPED_TRACE(token);
    TTag tag;
    tag.Parse(token);
    EXPECT_EQ(tag.GetKind(), kind);
  }
}

// Parse puts the bracketed name in the first line and each attribute in a line of its own, with CR
// in place of the "=" between name and value. An attribute without "=" has no CR, which keeps
// CLEAR apart from COLOR= with an empty value.
TEST(MarkupTag, ParseAndAttributes) {
  struct TCase {
    const char* token;
    std::vector<std::string> lines;
  };
  // Spaces around "=" split an attribute: C = D gives C, a lone CR and D. A quote that is never
  // closed holds nothing together, so "x y breaks at the space into x and y.
  const std::vector<TCase> cases = {
      {"<FONT SIZE=3 COLOR=#FF0000>", {"<FONT>", "SIZE\r3", "COLOR\r#FF0000"}},
      {"<A HREF=\"x y\" B='p q'>", {"<A>", "HREF\rx y", "B\rp q"}},
      {"<A HREF=\"x y>", {"<A>", "HREF\rx", "y"}},
      {"<BR CLEAR>", {"<BR>", "CLEAR"}},
      {"< B  C = D>", {"<B>", "C", "\r", "D"}},
      {"<FONT COLOR=>", {"<FONT>", "COLOR\r"}},
      {"<B =>", {"<B>", "\r"}},
      {"<=x>", {"<\rx>"}},
      {"<B=x>", {"<B\rx>"}},
      {"<B X=ソ Y=表>", {"<B>", "X\rソ", "Y\r表"}},
      {"text", {"text"}},
      {"<!--x-->", {"<!--x-->"}},
      {"<!--x", {"<!--x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.token);
    TTag tag;
    tag.Parse(c.token);
    EXPECT_EQ(tag.Lines, c.lines);
  }

  TTag tag;
  tag.Parse("<IMG src=a Align=Top CLEAR Color=#00FF00 e=>");
  // Indexes count attributes only, so 0 is the line after the tag name.
  EXPECT_EQ(tag.IndexOfAttr("SRC"), 0);
  EXPECT_EQ(tag.IndexOfAttr("clear"), 2);
  EXPECT_EQ(tag.IndexOfAttr("none"), -1);
  // Lookup ignores case, but the name comes back as it was written.
  EXPECT_EQ(tag.GetAttr(0), (std::pair<std::string, std::string>{"src", "a"}));
  EXPECT_EQ(tag.GetAttr(2), (std::pair<std::string, std::string>{"CLEAR", ""}));
  EXPECT_EQ(tag.GetValue("Src", "d"), "a");
  // The default is for a missing attribute only. One that is present without a value, or with a
  // bare "=", answers with an empty string.
  EXPECT_EQ(tag.GetValue("CLEAR", "d"), "");
  EXPECT_EQ(tag.GetValue("E", "d"), "");
  EXPECT_EQ(tag.GetValue("none", "d"), "d");
  EXPECT_EQ(tag.GetColor("COLOR", 7), 0x00FF00);
  // The value "a" is no colour, so the default comes back.
  EXPECT_EQ(tag.GetColor("SRC", 7), 7);
  // The first argument has one bit for each permitted align. Top is permitted here and is
  // returned; in the next line only AL_LEFT is, so the same attribute falls back to AL_BOTTOM.
  EXPECT_EQ(tag.GetAlign(1u << AL_TOP, AL_BOTTOM), AL_TOP);
  EXPECT_EQ(tag.GetAlign(1u << AL_LEFT, AL_BOTTOM), AL_BOTTOM);
}

TEST(MarkupTag, SplitAttributeAlwaysConsumes) {
  // Bodies of control bytes, spaces, "=" and quotes: each call shortens the body or empties it.
  const std::string alphabet = std::string("= \"'a\x01", 6);
  for (int n = 1; n <= 5; ++n) {
    // The digits are a counter in base 6, each one an index into the alphabet. For n from 1 to 5
    // that makes 6 + 36 + 216 + 1296 + 7776 = 9330 bodies.
    std::vector<int> digits(static_cast<std::size_t>(n), 0);
    for (;;) {
      std::string body;
      for (int d : digits) body += alphabet[static_cast<std::size_t>(d)];
      SCOPED_TRACE(test::Visible(body));
      // SplitAttribute cuts what it has read off its argument, so body itself stays whole.
      std::string rest = body;
      for (int calls = 0; !rest.empty(); ++calls) {
        const std::size_t before = rest.size();
        SplitAttribute(rest);
        // A caller that loops until the body is empty relies on this. A call that took nothing
        // would loop forever, and the fatal assert ends the test instead.
        ASSERT_TRUE(rest.empty() || rest.size() < before);
        ASSERT_LE(calls, n);
      }
      // Adds one with carry, lowest digit first: 5,0 becomes 0,1. When the carry runs past the
      // last digit, all bodies of this length have been tried.
      std::size_t k = 0;
      while (k < digits.size() && ++digits[k] == static_cast<int>(alphabet.size())) digits[k++] = 0;
      if (k == digits.size()) break;
    }
  }
}

TEST(MarkupTagVals, EmptyStacksAnswerTheirDefaults) {
  // Only the last check needs this wait; 77 has to be set before SetMarkup runs there.
  TTextWaitScope wait(77);
  TTagValList v;
  EXPECT_EQ(v.Size.Top(), 0);
  EXPECT_EQ(v.Color.Top(), -1);
  EXPECT_EQ(v.BorderColor.Top(), -1);
  EXPECT_EQ(v.ShadowColor.Top(), -1);
  EXPECT_EQ(v.Face.Top(), "");
  EXPECT_EQ(v.Align.Top(), 1);
  EXPECT_EQ(v.BorderWidth.Top(), -1);
  EXPECT_EQ(v.ShadowOffset.Top(), -1);
  v.Size.Push(4);
  v.Size.Push(5);
  v.Size.Pop();
  EXPECT_EQ(v.Size.Top(), 4);
  v.Size.Pop();
  // One pop more than there were pushes. It must leave the stack empty, with the default on top
  // and a count of 0.
  v.Size.Pop();
  EXPECT_EQ(v.Size.Top(), 0);
  EXPECT_EQ(v.Size.Count(), 0u);
  // The build takes the global wait as its default when it starts.
  TZuWord doc;
  doc.SetMarkup({"a"});
  EXPECT_EQ(doc.GetGlyph(0)->GetWait(), 77);
}

// Binary mode keeps the bytes as they are, so a CR before the line end stays in the line. A file
// that can't be opened gives no lines, which the caller asserts against.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Runs of ASCII spaces as one.
std::string CollapseSpaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Comparing single bytes is enough for Shift-JIS too, since a trail byte is never 20.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character, and every other byte starts one. The three
  // bytes E3 82 BD of ソ count as 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The tutor's folder carries vim's version in its name ("vim90"); any version will do.
std::string TutorFolder() {
  // With an error code, opening a missing folder gives an empty range instead of an exception, and
  // the function ends with an empty string.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vim", ec)) {
    const std::filesystem::path dir = entry.path() / "tutor";
    if (std::filesystem::exists(dir / "tutor.ja.sjis", ec)) return dir.string() + "/";
  }
  return {};
}

TEST(MarkupOracle, JapaneseTutorCharacters) {
  const std::string dir = TutorFolder();
  ASSERT_FALSE(dir.empty())
      << "vim-runtime's Japanese tutor is missing (scripts/setup installs it)";
  const std::vector<std::string> sjis = ReadLines(dir + "tutor.ja.sjis");
  const std::vector<std::string> utf8 = ReadLines(dir + "tutor.ja.utf-8");
  ASSERT_FALSE(sjis.empty());
  ASSERT_FALSE(utf8.empty());
  // Lines are paired by index from here on, so both files must have the same number of them.
  ASSERT_EQ(sjis.size(), utf8.size());

  // Lines without markup, escapes, quotes or TABs, and no empty ones (two breaks in a row are
  // two spaces): their text is their characters with line breaks as spaces.
  std::vector<std::string> lines;
  std::string sjisText;
  std::string utf8Text;
  std::size_t trailBackslashes = 0;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    // The filter looks at the UTF-8 line, where a byte such as 5C can only be the character
    // itself. In the Shift-JIS line it could be half of a character, and the lines this test is
    // after would be skipped.
    if (utf8[i].empty() || utf8[i].find_first_of("<>\\\"\t\r") != std::string::npos) continue;
    // The UTF-8 twin is the oracle that the line is valid Shift-JIS of the same text.
    const auto decoded = test::Cp932ToUtf32(sjis[i]);
    ASSERT_TRUE(decoded.has_value()) << i;
    // Lines with a real backslash were skipped above, so each 5C counted here is a trail byte.
    trailBackslashes += static_cast<std::size_t>(std::count(sjis[i].begin(), sjis[i].end(), '\\'));
    lines.push_back(sjis[i]);
    sjisText += (sjisText.empty() ? "" : " ") + sjis[i];
    utf8Text += (utf8Text.empty() ? "" : " ") + utf8[i];
  }
  // Keeps the test from passing on next to no text if the filter ever drops nearly everything.
  ASSERT_GT(lines.size(), 300u);
  // Trail bytes 5C (ソ, 表, 能...) are in the text, and none of them may read as an escape.
  EXPECT_GT(trailBackslashes, 0u);

  TZuWord doc;
  doc.SetMarkup(lines);
  std::string bytes;
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) bytes += doc.GetGlyph(i)->GetText();
  // The build turns a run of spaces into one, also when a line ends in a space and the break adds
  // another.
  const std::string expected = CollapseSpaces(sjisText);
  EXPECT_EQ(bytes, expected);
  // The bytes alone would also match if a double-byte character were split over two glyphs. The
  // count rules that out, with one glyph for each character of the UTF-8 text.
  EXPECT_EQ(static_cast<std::size_t>(doc.GetCount()), Utf8Length(CollapseSpaces(utf8Text)));
}

}  // namespace
}  // namespace orvi
