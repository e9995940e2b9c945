// The XML subset: exact bytes of the conversions and the writer, the reader's pins, random trees
// through the writer and back, and libxml2's xmllint as an outside judge of what we write.

#include "core/zuxmls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "support/cp932_oracle.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TMemoryStream;
using orvi::TZuXml;
using orvi::TZuXmlElement;
using orvi::TZuXmlTag;
using orvi::TZuXmlTagKind;
using orvi::TZuXmlTags;

// Tests a reader and writer for a Shift-JIS XML subset, from single conversions up to whole
// documents. Tables of cases pin the encoder, the decoder, the tokenizer, the tag parser, the
// reader and the writer. Trees then go through Written, which saves to a memory stream, and Read,
// which loads the bytes into a new element, and Dump turns both trees into strings for the
// comparison. The last test hands written files to xmllint and compares the names, attributes and
// leaf texts it finds. String literals are compared as Shift-JIS bytes, so many characters are
// there for their second byte.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n";

// Takes the base type, yet a TZuXml passed in comes out with the declaration and a plain element
// without it. The tests count on that difference.
std::string Written(const TZuXmlElement& e) {
  TMemoryStream s;
  e.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()),
                     static_cast<std::size_t>(s.GetSize()));
}

// The rewind matters because loading starts at the stream's current position, not at its first
// byte.
void Read(TZuXmlElement& e, const std::string& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  e.LoadFromStream(s);
}

// The name does not count: an element with just a name gives true, and so does a parent whose
// whole subtree is like that. This holds for "<p>" with one empty child too, so its tree and the
// copy read back both prune to "".
bool WritesNothing(const TZuXmlElement& e) {
  if (e.AttrCount() != 0 || !e.Text.empty()) return false;
  for (const auto& c : e.Children()) {
    if (!WritesNothing(*c)) return false;
  }
  return true;
}

// name[attr=value ...]"text"{child child}; with `prune`, the elements the writer leaves out
// (nothing to write, below them neither) are left out too.
std::string Dump(const TZuXmlElement& e, bool prune = false) {
  if (prune && WritesNothing(e)) return "";
  std::string out = e.Name;
  if (e.AttrCount() > 0) {
    out += '[';
    for (int i = 0; i < e.AttrCount(); ++i) {
      if (i > 0) out += ' ';
      out += e.GetAttr(i)->Name + "=" + e.GetAttr(i)->Value;
    }
    out += ']';
  }
  if (!e.Text.empty()) out += "\"" + e.Text + "\"";
  // Children are joined apart from the rest, so that a skipped child leaves no stray blank and no
  // empty braces.
  std::string children;
  for (const auto& c : e.Children()) {
    if (prune && WritesNothing(*c)) continue;
    if (!children.empty()) children += ' ';
    children += Dump(*c, prune);
  }
  // Without prune, a lone child with no name and no content dumps as "", and the child count still
  // shows it as "{}".
  if (!children.empty() || (!prune && e.ChildCount() > 0)) out += "{" + children + "}";
  return out;
}

// The tags stay open on purpose of the cases using it: Nested(2) is "<e><e>t", which the reader
// takes as truncated input and accepts up to its depth limit.
std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<e>";
  return s + "t";
}

// ---- Conversions.

TEST(XmlEncode, EscapesAndRoundTrips) {
  struct Case {
    std::string text, encoded;
  };
  // Bytes pair up from the left. A lead byte followed by a valid trail byte is copied with it, and
  // a lead byte left alone becomes a decimal reference, 0x81 as 129 and 0xFC as 252. In "\x81\""
  // the quote is no trail byte, so both bytes are encoded. Each row is checked in both directions.
  const Case cases[] = {
      {"a&b", "a&amp;b"},
      {"<\">'", "&lt;&quot;&gt;'"},
      {"\t", "&#9;"},
      {"\x01\x1f\r\n", "&#1;&#31;&#13;&#10;"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // 0 is copied
      {"ソ表能", "ソ表能"},                              // trail bytes 0x5C are no backslash here
      {"ァポ＝ｱ\x7f\xff", "ァポ＝ｱ\x7f\xff"},
      {"a\x81", "a&#129;"},                // a lead byte at the end would swallow the quote
      {"\x81\"", "&#129;&quot;"},          // so would one before a quote
      {"\xfc\t", "&#252;&#9;"},            // or before a control byte
      {"\x81\x81\x81", "\x81\x81&#129;"},  // 0x81 is a trail byte first, then a lone lead
      {"&amp;", "&amp;amp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(orvi::XmlEncode(c.text), c.encoded);
    EXPECT_EQ(orvi::XmlDecode(c.encoded), c.text);
  }
}

TEST(XmlDecode, ReferencesThenEntities) {
  struct Case {
    std::string encoded, text;
  };
  // Two passes explain the results: "&#38;lt;" first becomes "&lt;" and then "<", while "&amp;lt;"
  // meets just the entity pass and stops at "&lt;". A code above 255 gives two bytes, high byte
  // first: 33440 is 0x82A0. Codes 0 and 65536 lie outside the range and stay as text. Entity names
  // must be in lower case.
  const Case cases[] = {
      {"&amp;lt;", "&lt;"},      // one level only
      {"&#33440;", "\x82\xa0"},  // a Shift-JIS code, not U+82A0
      {"&#256;", std::string("\x01\0", 2)},
      {"&#65;&#x42;&#$43;&#X44;&#0x45;&# 70;", "ABCDEF"},
      {"&#0;&#65536;&#-1;&#65 ;&#;&#65", "&#0;&#65536;&#-1;&#65 ;&#;&#65"},
      {"&#&#65;", "&#A"},  // an unreadable "&#" is kept and the scan goes on
      {"&#38;lt;", "<"},   // references come first
      {"&lt;&gt;&quot;&amp;", "<>\"&"},
      {"&GT;&Amp;&apos;", "&GT;&Amp;&apos;"},
      {"\x81&#65;", "\x81&#65;"},  // "&" is the trail byte here
      {"ソ&#33440;&#9;", "ソ\x82\xa0\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(orvi::XmlDecode(c.encoded), c.text);
  }
}

TEST(XmlStrToInt, PlatformForms) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // Leading blanks are accepted and trailing ones are not. Hex may use all 32 bits, so $FFFFFFFF
  // wraps to -1, while decimal 2147483648 is refused as too large.
  const Case cases[] = {
      {"123", true, 123},       {"-5", true, -5},
      {"+7", true, 7},          {"  42", true, 42},
      {"42 ", false, 0},        {"$1F", true, 31},
      {"x1f", true, 31},        {"0X10", true, 16},
      {"-$10", true, -16},      {"$FFFFFFFF", true, -1},
      {"$100000000", false, 0}, {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {"", false, 0},           {"-", false, 0},
      {"$", false, 0},          {"1.0", false, 0},
      {"１", false, 0},         {"000000000000000000001", true, 1},
      {"0x", false, 0},         {"12a", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t v = 0;
    EXPECT_EQ(orvi::XmlTryStrToInt(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
    // No row has the value -99, so getting it back proves that the default was used.
    EXPECT_EQ(orvi::XmlStrToIntDef(c.text, -99), c.ok ? c.value : -99);
  }
}

// ---- Tokenizer.

std::string Tokens(const std::string& text) {
  // Prints each token as its kind number and raw bytes: 0 for "<?...>", 1 for other tags, 2 for
  // text.
  TZuXmlTags tags;
  tags.Parse(text);
  std::string out;
  for (int i = 0; i < tags.Count(); ++i) {
    out += std::to_string(static_cast<int>(tags[i].Kind())) + "(" + tags[i].Data + ")";
  }
  return out;
}

TEST(XmlTags, SplitsLinesIntoTokens) {
  struct Case {
    std::string text, tokens;
  };
  // A line's last tag is followed by a text token even when nothing is left, so "<a><b>" ends in
  // "2()", but two adjacent tags have no empty text between them. In "<a><" the rest is an
  // unfinished tag, which gives no token at all. CR, LF and CRLF each end a line, and what
  // precedes the first "<" is dropped on every line anew.
  const Case cases[] = {
      {"<a>x</a>", "1(<a>)2(x)1(</a>)2()"},
      {"lead<a>", "1(<a>)2()"},  // bytes before the first "<" are no token
      {"<a>\r\nx<b>y", "1(<a>)2()1(<b>)2(y)"},
      {"<a\r\nb>c", ""},                       // a tag must end on its line
      {"<a b=\">\">t", "1(<a b=\">\">)2(t)"},  // ">" inside quotes
      {"<?xml?>\r\n<a>\n<b>\r<c>", "0(<?xml?>)2()1(<a>)2()1(<b>)2()1(<c>)2()"},
      {"<a><b>", "1(<a>)1(<b>)2()"},
      {"<a><", "1(<a>)"},
      {"x>y<a>", "1(<a>)2()"},
      {"\x81<a>", ""},  // 0x81 0x3C is one character: no "<"
      {"<a>ソ<b>", "1(<a>)2(ソ)1(<b>)2()"},
      {"<a x=\"\x83\">\"><b>", "1(<a x=\"\x83\">\">)1(<b>)2()"},  // the quote is 0x83's trail
      {"", ""},
      {"\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

// "</a>" and "<a/>" both print as "1/|a|": Closes() is true for either form and does not tell them
// apart.
std::string TagFields(const TZuXmlTag& tag) {
  std::string out = std::to_string(static_cast<int>(tag.Kind())) + (tag.Closes() ? "/" : "") + "|" +
                    tag.Name + "|";
  for (const auto& a : tag.Attributes) out += a.Name + "=" + a.Value + ";";
  return out;
}

TEST(XmlTag, NamesAttributesAndClosing) {
  struct Case {
    std::string data, fields;
  };
  // An attribute's name is all the text up to "=", trimmed at its ends, so "b c" keeps its inner
  // blank. Its value is the next quoted string, whatever stands before the quote: `b= c="2"`
  // yields b=2. Quoted text with no "=" before it is dropped together with its name, as x"y"
  // shows.
  const Case cases[] = {
      {"<a>", "1|a|"},
      {"</a>", "1/|a|"},
      {"<a/>", "1/|a|"},
      {"<a />", "1/|a|"},
      {"</a b=\"1\">", "1/|a|b=1;"},
      {"<a b=\"1\" c=\"ソ\">", "1|a|b=1;c=ソ;"},
      {"<ソ 表=\"能\">", "1|ソ|表=能;"},
      {"<a b=\"x/\">", "1|a|b=x/;"},
      {"<a b=\"&amp;\">", "1|a|b=&amp;;"},  // raw until the element decodes it
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>", "0|?xml|version=1.0;encoding=Shift_JIS;"},
      {"<a b=>", "1|a|b=;"},
      {"<a b= c=\"2\">", "1|a|b=2;"},
      {"<a  b c\t= \"1\">", "1|a|b c=1;"},
      {"< b=\"1\">", "1||b=1;"},
      {"<a\tb>", "1|a\tb|"},
      {"<\tz\t/>", "1/|z|"},
      {"<a\x81/>", "1|a\x81/|"},      // the "/" is a trail byte: not an empty-element tag
      {"<a\x81\t\t>", "1|a\x81\t|"},  // trimming keeps a trail byte with its lead
      {"<\t?x y=\"1\">", "1|x|y=1;"},
      {"<a\"b\">", "1|a|"},  // a quote ends the name
      {"<a x\"y\" b=\"2\">", "1|a|b=2;"},
      {"abc", "2||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(TagFields(TZuXmlTag(c.data)), c.fields);
  }
}

// ---- Reader.

TEST(XmlReader, Pins) {
  struct Case {
    const char* what;
    std::string input;
    std::string error;  // "" when it reads
    std::string dump;
  };
  // A closing tag ends the open element when the names match, and "<a/>" counts as closing, so
  // inside "a" it ends "a" and the following "<c/>" is lost. A closing tag with another name
  // becomes a child instead. Names compare without ASCII case, but ア (0x83 0x41) and ヂ (0x83 0x61)
  // differ just in a trail byte that looks like a letter and must stay distinct.
  const Case cases[] = {
      {"a tree", kDecl + "<a x=\"1\">t\r\n  <b y=\"&#9;\" />\r\n  <c>ソ</c>\r\n</a>\r\n", "",
       "a[x=1]\"t\"{b[y=\t] c\"ソ\"}"},
      {"capitals", "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?><a x=\"1\"/>", "", "a[x=1]"},
      {"hyphen", "<?xml version=\"1.0\" encoding=\"shift-jis\"?>\n<a>t</a>", "", "a\"t\""},
      {"version 1.1", "<?xml version=\"1.1\" encoding=\"Shift_JIS\"?><a/>", "未対応のXML形式です",
       ""},
      {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "未対応の文字セットです", ""},
      {"no declaration", "<a x=\"1\"/>", "未対応のファイル形式です", ""},
      {"no encoding", "<?xml version=\"1.0\"?><a/>", "未対応のファイル形式です", ""},
      {"nothing", "", "未対応のファイル形式です", ""},
      {"declaration only", kDecl + "text\r\n", "", ""},
      {"text before the first tag of a line", kDecl + "<a>\r\nx<b c=\"1\" />y\r\n</a>", "",
       "a\"y\"{b[c=1]}"},
      {"one level of entities", kDecl + "<a>&amp;lt;</a>", "", "a\"&lt;\""},
      {"a Shift-JIS reference", kDecl + "<a v=\"&#33440;\"/>", "", "a[v=\x82\xa0]"},
      {"text before the top element", kDecl + "<?pi?>junk<a/>", "", "a"},
      {"stray tokens become text", kDecl + "<a>x<?pi?>y</a>", "", "a\"x<?pi?>y\""},
      {"a foreign end tag", kDecl + "<a></b x=\"1\"></a>", "", "a{b[x=1]}"},
      {"an empty-element tag of the own name", kDecl + "<a><b>t</b><a x=\"1\"/><c/></a>", "",
       "a{b\"t\"}"},
      {"end tags compare without case", kDecl + "<Ab>t</aB>", "", "Ab\"t\""},
      {"a trail byte is not folded", kDecl + "<ア>t</ヂ></ア>", "", "ア\"t\"{ヂ}"},
      {"truncated", kDecl + "<a><b x=\"1\">", "", "a{b[x=1]}"},
      {"a lead byte hides the end tag", kDecl + "<a>\x81</a>", "", "a\"\x81</a>\""},
      {"256 levels", kDecl + Nested(256), "", ""},
      {"257 levels", kDecl + Nested(257), "damaged data", ""},
      {"100000 levels", kDecl + Nested(100000), "damaged data", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZuXml xml;
    EXPECT_EQ(orvi::test::ErrorOf([&] { Read(xml, c.input); }), c.error);
    // The deep inputs are recognised by "<e>" and not dumped; NestsToTheLimit looks at the tree of
    // the deepest accepted one.
    if (c.error.empty() && c.input.find("<e>") == std::string::npos) {
      EXPECT_EQ(Dump(xml), c.dump);
    }
    // A refused load leaves no children behind, even when the error comes from the nesting depth
    // and not from the declaration.
    if (!c.error.empty()) {
      EXPECT_EQ(xml.ChildCount(), 0);
    }
  }
}

TEST(XmlReader, NestsToTheLimit) {
  TZuXml xml;
  Read(xml, kDecl + Nested(256));
  // The first "<e>" becomes xml itself at depth 0, so 256 levels end at depth 255.
  const TZuXmlElement* e = &xml;
  while (e->ChildCount() > 0) e = e->GetChild(0);
  EXPECT_EQ(e->Depth(), 255);
  EXPECT_EQ(e->Text, "t");
  EXPECT_EQ(e->Document(), &xml);
}

TEST(XmlReader, PlainElementFromThePosition) {
  TMemoryStream s;
  const std::string bytes = "skip<?xml version=\"9\"?>\r\n<a x=\"1\">t</a>";
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Four bytes cover "skip", so loading begins at the "<?xml".
  s.SetPosition(4);
  TZuXmlElement e;
  // Loading replaces what the element held: this attribute must be missing from the dump.
  e.AddAttr("old", "gone");
  e.LoadFromStream(s);  // a plain element checks no declaration
  EXPECT_EQ(Dump(e), "a[x=1]\"t\"");
}

// ---- Writer.

TEST(XmlWriter, ExactBytes) {
  struct Case {
    const char* what;
    std::function<void(TZuXml&)> build;
    std::string bytes;
  };
  // The form depends on the content. Attributes alone give "<a ... />", text without children
  // stays on one line, and children go on lines of their own, indented by two blanks per level. A
  // child with nothing to write is left out, while the top element keeps its tags if it has
  // children at all.
  const Case cases[] = {
      {"a name only", [](TZuXml& x) { x.Name = "a"; }, kDecl},
      {"attributes only", [](TZuXml& x) { x.Name = "a", x.AddAttr("x", "1"); },
       kDecl + "<a x=\"1\" />\r\n"},
      {"a leaf", [](TZuXml& x) { x.Name = "表", x.Text = "<ソ>"; },
       kDecl + "<表>&lt;ソ&gt;</表>\r\n"},
      {"a tab", [](TZuXml& x) { x.Name = "a", x.AddAttr("v", "\t"); },
       kDecl + "<a v=\"&#9;\" />\r\n"},
      {"numbers and flags",
       [](TZuXml& x) {
         x.Name = "a";
         x.AddAttrInt("n", -12);
         x.AddAttrBool("t", true);
         x.AddAttrBool("f", false);
       },
       kDecl + "<a n=\"-12\" t=\"1\" f=\"0\" />\r\n"},
      {"a parent",
       [](TZuXml& x) {
         x.Name = "p";
         x.AddAttr("k", "\"v\"");
         x.Text = "txt";
         // This child has no content, so the expected bytes do not mention it.
         x.AddChild("empty");
         x.AddChild("c").AddAttr("x", "1");
         x.AddChild("d").AddChildText("e", "f");
       },
       kDecl +
           "<p k=\"&quot;v&quot;\">txt\r\n  <c x=\"1\" />\r\n  <d>\r\n    <e>f</e>\r\n  </d>\r\n"
           "</p>\r\n"},
      {"a parent of empty children", [](TZuXml& x) { x.Name = "p", x.AddChild("c"); },
       kDecl + "<p>\r\n</p>\r\n"},
      // Read back, "<a x="1" />" would end its parent.
      {"a child of the parent's name",
       [](TZuXml& x) {
         x.Name = "a";
         // "A" matches its parent "a" when case is ignored, so it is written with a separate end
         // tag. The "a" below "b" may use the short form, because just the direct parent's name
         // counts.
         x.AddChild("A").AddAttr("x", "1");
         x.AddChild("b").AddChild("a").AddAttr("y", "2");
       },
       kDecl + "<a>\r\n  <A x=\"1\"></A>\r\n  <b>\r\n    <a y=\"2\" />\r\n  </b>\r\n</a>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZuXml xml;
    c.build(xml);
    const std::string bytes = Written(xml);
    EXPECT_EQ(bytes, c.bytes);
    TZuXml back;
    Read(back, bytes);
    // Both sides are pruned because xml still holds the empty elements that the writer left out,
    // and back does not.
    EXPECT_EQ(Dump(back, true), Dump(xml, true));
  }
}

TEST(XmlWriter, ElementAtItsDepth) {
  TZuXmlElement root;
  root.Name = "r";
  TZuXmlElement& g = root.AddChild("c").AddChild("g");
  g.AddAttr("x", "1");
  // The indent comes from the depth in the tree, not from where the writing starts: g is at depth
  // 2 and gets four blanks even when saved alone.
  EXPECT_EQ(Written(g), "    <g x=\"1\" />\r\n");  // a plain element: no declaration
  EXPECT_EQ(Written(root), "<r>\r\n  <c>\r\n    <g x=\"1\" />\r\n  </c>\r\n</r>\r\n");
}

TEST(XmlWriter, DeepTreeWritesAndFrees) {
  // Deeper than the reader takes: the writer and the freeing must not recurse.
  TZuXml xml;
  xml.Name = "e";
  TZuXmlElement* e = &xml;
  // With xml itself this makes 301 levels, above the reader's 256.
  for (int i = 0; i < 300; ++i) e = &e->AddChild("e");
  // The text at the bottom gives every level above it something to write. Without it the chain
  // would count as empty and the output would not be deep enough to raise the error.
  e->Text = "t";
  TZuXml back;
  EXPECT_EQ(orvi::test::ErrorOf([&] { Read(back, Written(xml)); }), "damaged data");
  // Continues from the deepest element, so Clear has to free a chain of more than 200000 levels.
  for (int i = 0; i < 200000; ++i) e = &e->AddChild("e");
  xml.Clear();
  EXPECT_EQ(xml.ChildCount(), 0);
  EXPECT_EQ(xml.Name, "");
  // Clear freed the element e pointed to, so e must start again at the top.
  e = &xml;
  // This second deep chain is left for the destructor, which must free it without recursion just
  // as Clear does.
  for (int i = 0; i < 200000; ++i) e = &e->AddChild("e");
}

// ---- The element's routines.

TEST(XmlElement, Lookups) {
  TZuXml xml;
  xml.Name = "top";
  xml.AddAttr("Num", "12");
  // Adding a name that differs just in case keeps both attributes. Lookups ignore case and return
  // the first match, hence 12 and not 13.
  xml.AddAttr("num", "13");
  xml.AddAttr("hex", "$10");
  xml.AddAttr("bad", "1x");
  xml.AddAttr("on", "1");
  // Just "1" reads as true. "true" gives false even with a default of true, since the default is
  // for a missing attribute.
  xml.AddAttr("yes", "true");
  xml.AddChildText("Width", " 640");
  xml.AddChildText("ア", "1");
  TZuXmlElement& item = xml.AddChild("item");
  struct Case {
    const char* what;
    std::function<std::string()> get;
    std::string expected;
  };
  // A bool is promoted to int by to_string, so comparisons come out as "1" or "0".
  auto str = [](auto v) { return std::to_string(v); };
  // The calls run in table order, and some change the tree. The "outside" row needs exactly three
  // children, at indexes 0 to 2, so it has to come before the last row, which adds a fourth.
  const Case cases[] = {
      {"attr, any case, first", [&] { return xml.GetAttrStr("NUM", "d"); }, "12"},
      {"attr missing", [&] { return xml.GetAttrStr("none", "d"); }, "d"},
      {"attr int", [&] { return str(xml.GetAttrInt("num", -1)); }, "12"},
      {"attr hex", [&] { return str(xml.GetAttrInt("hex", -1)); }, "16"},
      {"attr no int", [&] { return str(xml.GetAttrInt("bad", -1)); }, "-1"},
      {"attr bool", [&] { return str(xml.GetAttrBool("on", false)); }, "1"},
      {"attr bool only 1", [&] { return str(xml.GetAttrBool("yes", true)); }, "0"},
      {"attr bool missing", [&] { return str(xml.GetAttrBool("none", true)); }, "1"},
      {"child int", [&] { return str(xml.GetChildInt("width", 0)); }, "640"},
      {"child text", [&] { return xml.GetChildText("WIDTH", "d"); }, " 640"},
      {"child bool", [&] { return str(xml.GetChildBool("ア", false)); }, "1"},
      {"no fold of a trail", [&] { return str(xml.IndexOfChild("ヂ")); }, "-1"},
      {"child missing", [&] { return xml.GetChildText("none", "d"); }, "d"},
      {"index", [&] { return str(xml.IndexOfChild("ITEM")); }, "2"},
      {"find", [&] { return str(xml.FindChild("item") == &item); }, "1"},
      {"find missing", [&] { return str(xml.FindChild("none") == nullptr); }, "1"},
      {"outside", [&] { return str(xml.GetChild(3) == nullptr && xml.GetAttr(-1) == nullptr); },
       "1"},
      {"depth", [&] { return str(item.AddChild("x").Depth()); }, "2"},
      {"tree", [&] { return str(item.Parent() == &xml && item.Document() == &xml); }, "1"},
      {"name", [&] { return str(item.NameIs("Item")); }, "1"},
      {"child's document", [&] { return str(xml.AddChild("s").Document() == &xml); }, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.get(), c.expected);
  }

  // From here on a missing child raises an error that names it, even where the caller passes a
  // default. A child that exists is still returned as before.
  xml.Strict = true;
  EXPECT_EQ(orvi::test::ErrorOf([&] { xml.FindChild("none"); }), "<none>がありません");
  EXPECT_EQ(orvi::test::ErrorOf([&] { xml.GetChildText("表", ""); }), "<表>がありません");
  EXPECT_EQ(orvi::test::ErrorOf([&] { xml.GetChildInt("x", 0); }), "<x>がありません");
  EXPECT_EQ(orvi::test::ErrorOf([&] { xml.GetChildBool("x", false); }), "<x>がありません");
  EXPECT_EQ(xml.GetChildInt("width", 0), 640);
}

TEST(XmlElement, Progress) {
  TZuXml xml;
  xml.Name = "a";
  for (const char* n : {"b", "c", "d"}) xml.AddChild(n).AddAttr("x", "1");
  std::vector<std::string> calls;
  // A sender other than the top element would put "?" in front of the entry and fail the
  // comparison.
  xml.OnProgress = [&](const TZuXmlElement& sender, int index, int total) {
    calls.push_back((&sender == &xml ? "" : "?") + std::to_string(index) + "/" +
                    std::to_string(total));
  };
  const std::string bytes = Written(xml);
  // The total is the last index, not the count: three children report 0 to 2 of 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"0/2", "1/2", "2/2"}));

  // Reading: each of the 6 lines and the end, then each token after the declaration
  // up to the top element's end tag (12 tokens: 6 lines, each a tag and an empty text).
  calls.clear();
  Read(xml, bytes);
  EXPECT_EQ(calls, (std::vector<std::string>{"0/5", "1/5", "2/5", "3/5", "4/5", "5/5", "5/5",
                                             "1/11", "2/11", "3/11", "4/11", "5/11", "6/11", "7/11",
                                             "8/11", "9/11", "10/11"}));
}

// ---- Round trips.

std::string Pick(std::mt19937& rng, const std::vector<std::string>& pool, int maxFragments) {
  std::string s;
  // Gives 1 to maxFragments pieces, so the result is not empty as long as the pool's strings are
  // not. maxFragments must be above 0, or the modulo divides by zero.
  const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxFragments));
  for (int i = 0; i < n; ++i) s += pool[rng() % pool.size()];
  return s;
}

// Several of these characters have a trail byte equal to an ASCII one: ソ, 表, 能 and 十 end in 0x5C,
// ア in 0x41. With "a" and "A" both present, names that differ just in case turn up as well.
const std::vector<std::string> kNameFragments = {"a",  "A",  "ソ", "表", "能", "ア",
                                                 "ァ", "ポ", "ｱ",  "十", "b"};
// Pieces are joined at random, so a lone 0x81 may land before a quote, a "<" or a byte that
// completes it. Pieces such as "&#9;" are plain text here and must come back as those four
// characters, not as a tab.
const std::vector<std::string> kValueFragments = {
    "&",  "<",  ">",     "\"",   "\t",       "'",    "ソ",   "表",
    "能", "ア", "ァ",    "ポ",   "＝",       "ｱ",    "a",    " ",
    "\r", "\n", "&amp;", "&#9;", "&#33440;", "\x81", "\x01", std::string(1, '\0'),
    "/",  "=",  "?",     "\\",   "]]>",      "\xfc"};

void Grow(std::mt19937& rng, TZuXmlElement& e, int depth) {
  // Attribute names may repeat within one element. Name and value are both drawn inside one call,
  // and C++ leaves the order of arguments open, so the trees may differ between compilers; each is
  // compared just with its own copy.
  const int attrs = static_cast<int>(rng() % 3);
  for (int i = 0; i < attrs; ++i)
    e.AddAttr(Pick(rng, kNameFragments, 3), Pick(rng, kValueFragments, 6));
  if (rng() % 2 == 0) e.Text = Pick(rng, kValueFragments, 6);
  // Stops below depth 5, far from the reader's limit, with up to three children per element.
  const int children = depth < 5 ? static_cast<int>(rng() % 4) : 0;
  for (int i = 0; i < children; ++i) {
    // Often the parent's name, in either case, to meet the reader's closing rule.
    const std::string name = rng() % 3 == 0 ? e.Name : Pick(rng, kNameFragments, 2);
    Grow(rng, e.AddChild(name), depth + 1);
  }
}

TEST(XmlRoundTrip, RandomTrees) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    TZuXml xml;
    xml.Name = Pick(rng, kNameFragments, 3);
    Grow(rng, xml, 0);
    TZuXml back;
    Read(back, Written(xml));
    ASSERT_EQ(Dump(back, true), Dump(xml, true));

    // The same trip for a plain element, which is written and read without a declaration.
    TZuXmlElement plain;
    plain.Name = xml.Name;
    Grow(rng, plain, 0);
    TZuXmlElement plainBack;
    Read(plainBack, Written(plain));
    ASSERT_EQ(Dump(plainBack, true), Dump(plain, true));
  }
}

// ---- libxml2 as the judge.

std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // A status of -1 marks a pipe that did not open. Otherwise status holds what pclose returns, a
  // wait status and not a bare exit code, so callers compare it with 0.
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  // Reads to the end before pclose, since output still in the pipe would be lost once it is
  // closed.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

// Values that XML 1.0 can hold: no control bytes but tab, CR and LF, no lone lead bytes.
const std::vector<std::string> kXmlValueFragments = {
    "&", "<", ">", "\"", "\t", "'",     "ソ",   "表",  "能", "ア", "ァ", "ポ", "＝",
    "ｱ", "a", " ", "\r", "\n", "&amp;", "&#9;", "]]>", "\\", "ー", "　", "漢"};
// Names that are XML names: they start with a letter or a Japanese character.
const std::vector<std::string> kXmlNameStarts = {"a",  "B",  "ソ", "表", "能", "ア",
                                                 "ァ", "ポ", "ｱ",  "十", "漢"};
// A digit or "-" may not start an XML name, so these pieces are used just after a starting one.
const std::vector<std::string> kXmlNameFragments = {"a", "ソ", "ー", "1", "-", "_", "表", "ポ"};

// attrs is a flat list of name and value in turn, so a reader of it steps by two. leafTexts has
// one entry for each element without children, empty texts included.
struct TExpected {
  std::vector<std::string> names, attrs, leafTexts;
};

// The name is recorded before the children are grown, which puts the lists in document order, the
// order in which XPath numbers the nodes.
void GrowXml(std::mt19937& rng, TZuXmlElement& e, int depth, TExpected& expected) {
  expected.names.push_back(e.Name);
  const int attrs = 1 + static_cast<int>(rng() % 3);  // never empty, so nothing is left out
  for (int i = 0; i < attrs; ++i) {
    // XML forbids two attributes of one name in an element; the index at the end rules that out.
    const std::string name = Pick(rng, kXmlNameStarts, 1) + std::to_string(i);  // unique
    const std::string value = rng() % 5 == 0 ? "" : Pick(rng, kXmlValueFragments, 6);
    e.AddAttr(name, value);
    expected.attrs.push_back(name);
    expected.attrs.push_back(value);
  }
  const int children = depth < 4 ? static_cast<int>(rng() % 4) : 0;
  // Text goes to leaves alone, because XPath's string() of a parent would also include its
  // children's text and the writer's line breaks and indents.
  if (children == 0) {
    if (rng() % 2 == 0) e.Text = Pick(rng, kXmlValueFragments, 6);
    expected.leafTexts.push_back(e.Text);
  }
  for (int i = 0; i < children; ++i) {
    GrowXml(rng, e.AddChild(Pick(rng, kXmlNameStarts, 1) + Pick(rng, kXmlNameFragments, 2)),
            depth + 1, expected);
  }
}

TEST(XmlOracle, XmllintReadsWhatWeWrite) {
  int status = std::system("xmllint --version >/dev/null 2>&1");
  if (status != 0) GTEST_SKIP() << "xmllint is not installed";
  orvi::test::TTempDir dir;
  const std::string file = dir.File("doc.xml");
  std::mt19937 rng(7031);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    TZuXml xml;
    xml.Name = Pick(rng, kXmlNameStarts, 1);
    TExpected expected;
    // The root's name goes into the list inside GrowXml.
    GrowXml(rng, xml, 0, expected);
    const std::string bytes = Written(xml);
    orvi::test::WriteFileBytes(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    RunCommand("xmllint --noout " + file + " 2>&1", status);
    // The message runs the command again to show its complaints. The streamed part is evaluated
    // just when the check fails.
    ASSERT_EQ(status, 0) << RunCommand("xmllint --noout " + file + " 2>&1", status);

    // One query for everything, fields apart by "|" (which no name or value here holds).
    std::vector<std::string> want;
    std::string query = "concat(''";
    auto add = [&](const std::string& expr, const std::string& value) {
      // Each field is preceded by its separator, so the output begins with "|" and the parsing
      // below can start right after it.
      query += ",'|'," + expr;
      want.push_back(value);
    };
    for (std::size_t i = 0; i < expected.names.size(); ++i) {
      // XPath counts from 1. The parentheses number the nodes across the whole document; without
      // them the index would count within each parent.
      add("name((//*)[" + std::to_string(i + 1) + "])", expected.names[i]);
    }
    for (std::size_t i = 0; i < expected.attrs.size(); i += 2) {
      // Pairs map to positions: i = 0 gives 1, i = 2 gives 2. This relies on xmllint keeping the
      // attributes in the order they were written.
      const std::string at = "(//@*)[" + std::to_string(i / 2 + 1) + "]";
      add("name(" + at + ")", expected.attrs[i]);
      add("string(" + at + ")", expected.attrs[i + 1]);
    }
    for (std::size_t i = 0; i < expected.leafTexts.size(); ++i) {
      add("string((//*[not(*)])[" + std::to_string(i + 1) + "])", expected.leafTexts[i]);
    }
    query += ")";
    std::string out = RunCommand("xmllint --xpath \"" + query + "\" " + file, status);
    ASSERT_EQ(status, 0) << query;
    // Removes just the one line feed that xmllint adds, since the last leaf text may itself end in
    // one.
    if (!out.empty() && out.back() == '\n') out.pop_back();

    std::vector<std::string> got;
    std::size_t start = out.find('|');  // the leading '' field
    ASSERT_NE(start, std::string::npos);
    // The loop ends at the field with no "|" after it, which takes all the remaining output, even
    // if that is empty.
    for (++start;;) {
      const std::size_t bar = out.find('|', start);
      const std::string utf8 = out.substr(start, bar == std::string::npos ? bar : bar - start);
      // xmllint prints UTF-8 whatever the file's encoding, so each field is turned back into
      // Shift-JIS bytes before it is compared.
      const auto cp932 = orvi::test::Utf8ToCp932(utf8);
      ASSERT_TRUE(cp932.has_value()) << utf8;
      got.push_back(*cp932);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    ASSERT_EQ(got, want);
  }
}

}  // namespace
