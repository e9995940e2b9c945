// The message stream read into a document, against byte fixtures assembled here field by field,
// the test-side writer round-tripping markup, and the text settings record.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/expr_writer.h"
#include "support/markup_dump.h"
#include "support/word_writer.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Hand assembly, one field at a time.
struct TB {
  // Each method appends to this and returns the builder, so a chain ends in .b. That copies the
  // bytes out before the temporary TB is destroyed.
  TBytes b;
  // Adds the characters with no length in front, as the "ZuWord102" signature needs; str is the
  // form that carries a count.
  TB& raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  TB& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Low byte first, whatever the host's byte order: 0x82A0 goes out as A0 82.
  TB& u16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  TB& i32(std::int32_t v) {
    // The cast to unsigned comes before the shift so that negative values split into their two's
    // complement bytes: -1 gives FF FF FF FF and -5 gives FB FF FF FF.
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // An int32 byte count, then the bytes with no terminator: "ab" becomes 02 00 00 00 61 62, and an
  // empty string is four zero bytes.
  TB& str(const std::string& s) {
    i32(static_cast<std::int32_t>(s.size()));
    return raw(s);
  }
  // Splices in bytes assembled elsewhere, with no count added, so the caller must supply any count
  // the record needs.
  TB& bytes(const TBytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// Writing leaves the position behind the last byte, so it has to be set before a load can read
// anything. A position other than 0 makes the reader start after a prefix.
TMemoryStream StreamOf(const TBytes& bytes, std::int64_t position = 0) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(position);
  return s;
}

std::string Dump(const TZuWord& doc) {
  return test::DumpGlyphs(doc, 0);
}

// The error text of loading `bytes`, "" when there is none.
std::string LoadError(TZuWord& doc, const TBytes& bytes) {
  // The document is passed in by the caller and is not cleared on an error, so a test can look at
  // what a failed load left in it. Another kind of exception is not caught here and fails the
  // test.
  TMemoryStream s = StreamOf(bytes);
  try {
    doc.LoadFromStream(s);
  } catch (const EOrviError& e) {
    return e.what();
  }
  return std::string();
}

// Takes the expected text from the function that raises the error, so the tests hold no copy of
// its wording. The index is a long long because one case needs INT_MAX + 2, which does not fit an
// int32.
std::string ListIndexText(long long index) {
  try {
    RaiseListIndexError(index);
  } catch (const EOrviError& e) {
    return e.what();
  }
  return std::string();
}

// The glyphs that hold each style, counted from the glyphs themselves.
std::map<const TDecorate*, std::int32_t> Holders(const TZuWord& doc) {
  std::map<const TDecorate*, std::int32_t> held;
  // Only characters and variables are counted; other glyphs match neither cast and add nothing.
  // The count comes from the Style pointers, so it is independent of the RefCount values it is
  // compared with.
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    if (const auto* ch = dynamic_cast<const TWdChar*>(doc.GetGlyph(i))) ++held[ch->Style];
    if (const auto* var = dynamic_cast<const TWdOpeVar*>(doc.GetGlyph(i))) ++held[var->Style];
  }
  return held;
}

// The invariant checked after loads and edits: a listed style's RefCount equals the number of
// glyphs pointing at it. A style missing from the map has no holder and must read 0.
void ExpectCountsAreHolders(const TZuWord& doc) {
  const auto held = Holders(doc);
  for (std::int32_t i = 0; i < doc.Styles.Count(); ++i) {
    const TDecorate* s = doc.Styles.Items(i);
    const auto it = held.find(s);
    EXPECT_EQ(s->RefCount, it == held.end() ? 0 : it->second) << "style " << i;
  }
}

// One compiled operation with the integer operand 42. The version 0 and 100 fixtures store it in a
// VAR record and expect the text "42" on expansion; the 101 fixture stores it in a HISTCHAR.
const TBytes kCompiled42 =
    test::TExprWriter().Op(1, "____arg", {test::TExprOperand::I(42)}).Bytes();

// ---- byte fixtures by version ----

struct TVersionCase {
  // Shown through SCOPED_TRACE, so a failure inside the shared loop names its fixture.
  const char* Name;
  TBytes Bytes;
  // The glyphs as DumpGlyphs writes them. Fields left at -1, a size of 0 and empty strings do not
  // appear, while a border or shadow of 0 does.
  const char* Dump;
  // The text a variable's compiled expression gives when expanded ("" for none compiled).
  const char* Expanded;
};

// From version 100 a style is laid out as count, colour, border colour, size, flags byte, no-break
// byte, border, face, ruby, shadow offset, shadow colour. A character is link, wait, code, style
// index. A VAR puts its style index first, and from 101 wait and link follow it before the
// expression.
std::vector<TVersionCase> VersionCases() {
  // In the version 0 fixture the style is stored with a count of 7, though just the character and
  // the VAR hold it, so the count must come out as 2. The event's string starts with the byte 1,
  // which the dump shows as the number in EVENT(go,1).
  std::vector<TVersionCase> cases;
  // Version 0: no signature; the border a single byte (5 reads as width 1), no shadow fields; a
  // VAR record with neither wait nor link and a compiled expression.
  cases.push_back({"version 0",
                   TB().i32(1)
                       .i32(7)
                       .i32(0x112233)
                       .i32(0x445566)
                       .i32(20)
                       .u8(1)
                       .u8(0)
                       .u8(5)
                       .str("ab")
                       .str("")
                       .i32(4)
                       .u8(1)
                       .str("")
                       .i32(9)
                       .u16('A')
                       .i32(0)
                       .u8(7)
                       .i32(0)
                       .bytes(kCompiled42)
                       .u8(6)
                       .str("\x01go")
                       .u8(4)
                       .b,
                   "A[size=20,color=112233,bcolor=445566,scolor=000000,face=ab,flags=1,wait=9,"
                   "border=1,shadow=0] "
                   "VAR()[size=20,color=112233,bcolor=445566,scolor=000000,face=ab,flags=1,"
                   "border=1,shadow=0] EVENT(go,1) INDENT",
                   "42"});
  // 100: the border an int32, the shadow offset and colour after the strings; VAR still
  // without wait and link.
  cases.push_back({"version 100",
                   TB().raw("ZuWord100")
                       .i32(1)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(0)
                       .u8(0)
                       .u8(1)
                       .i32(3)
                       .str("")
                       .str("ruby")
                       .i32(2)
                       .i32(0x0A0B0C)
                       .i32(3)
                       .u8(1)
                       .str("L")
                       .i32(0)
                       .u16(0x82A0)
                       .i32(0)
                       .u8(7)
                       .i32(0)
                       .bytes(kCompiled42)
                       .u8(3)
                       .u8(1)
                       .b,
                   "#82A0[scolor=0A0B0C,nobr=1,ruby=ruby,link=L,border=3,shadow=2] "
                   "VAR()[scolor=0A0B0C,nobr=1,ruby=ruby,border=3,shadow=2] BR(clear)",
                   "42"});
  // 101: VAR gains wait and link; its expression is still compiled. HISTCHAR reads the same.
  cases.push_back({"version 101",
                   TB().raw("ZuWord101")
                       .i32(1)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(0)
                       .u8(0)
                       .u8(0)
                       .i32(-1)
                       .str("")
                       .str("")
                       .i32(-1)
                       .i32(-1)
                       .i32(2)
                       .u8(10)
                       .i32(0)
                       .i32(6)
                       .str("hl")
                       .bytes(kCompiled42)
                       .u8(2)
                       .u8(3)
                       .b,
                   "HIST()[link=hl,wait=6] ALIGN(3)", ""});
  // 102: the expression as text; a picture; kind 0x81 reads a character record.
  cases.push_back({"version 102",
                   TB().raw("ZuWord102")
                       .i32(1)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(0)
                       .u8(0)
                       .u8(0)
                       .i32(-1)
                       .str("")
                       .str("")
                       .i32(-1)
                       .i32(-1)
                       .i32(4)
                       .u8(7)
                       .i32(0)
                       .i32(5)
                       .str("vl")
                       .str("$v")
                       .u8(9)
                       .str("il")
                       .i32(8)
                       .str("pic")
                       .u8(4)
                       .u8(0x81)
                       .str("")
                       .i32(0)
                       .u16('z')
                       .i32(0)
                       .u8(5)
                       .b,
                   "VAR($v)[link=vl,wait=5] IMG(pic,4)[link=il,wait=8] z UNDENT", ""});
  // Unknown kinds carry no length: each takes one glyph of the count and the next byte is read
  // as a kind (here 0x03, a line break whose clear byte is the 0x02 after it).
  cases.push_back(
      {"unknown kinds", TB().i32(0).i32(4).u8(0).u8(8).u8(0x8B).u8(3).u8(2).b, "BR(clear)", ""});
  return cases;
}

TEST(WordStreamRead, RecordsOfEachVersion) {
  // A parameter collection is in place while the documents are loaded and expanded. Each document
  // lives inside the loop body, so it is gone before the reset after the loop.
  ParamMan = std::make_unique<TParamCollection>();
  for (const TVersionCase& c : VersionCases()) {
    SCOPED_TRACE(c.Name);
    TZuWord doc;
    EXPECT_EQ(LoadError(doc, c.Bytes), "");
    EXPECT_EQ(Dump(doc), c.Dump);
    ExpectCountsAreHolders(doc);
    // Tests the first character, so "" skips the block. The two cases with a text, versions 0 and
    // 100, both have their VAR as the second glyph, which is why index 1 is fixed below.
    if (*c.Expanded != 0) {
      // The compiled expression of an old record runs when expanded.
      const auto* var = dynamic_cast<const TWdOpeVar*>(doc.GetGlyph(1));
      ASSERT_NE(var, nullptr);
      ASSERT_NE(var->Compiled, nullptr);
      // The old record holds no source text, so Expression stays empty and the dump shows VAR()
      // with nothing in the brackets.
      EXPECT_TRUE(var->Expression.empty());
      doc.ExpandVars(0, -1, false);
      std::string text;
      // The expansion is a list of glyphs, so their texts are joined before comparing with the
      // whole string.
      for (const TWdGlyph* g : var->Expanded) text += g->GetText();
      EXPECT_EQ(text, c.Expanded);
    }
  }
  ParamMan.reset();
}

TEST(WordStreamRead, AppendedStreamsResolveFromTheirStyleBase) {
  // One style of size 10 and one character naming it by index 0.
  const TBytes a = TB().raw("ZuWord102")
                       .i32(1)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(10)
                       .u8(0)
                       .u8(0)
                       .i32(-1)
                       .str("")
                       .str("")
                       .i32(-1)
                       .i32(-1)
                       .i32(1)
                       .u8(1)
                       .str("")
                       .i32(0)
                       .u16('a')
                       .i32(0)
                       .b;
  // Two styles, sizes 20 and 30, then 'b' naming index 1 and 'c' naming index 0. The indexes count
  // from this stream's own first style, not from the start of the document's list.
  const TBytes b = TB().raw("ZuWord102")
                       .i32(2)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(20)
                       .u8(0)
                       .u8(0)
                       .i32(-1)
                       .str("")
                       .str("")
                       .i32(-1)
                       .i32(-1)
                       .i32(1)
                       .i32(-1)
                       .i32(-1)
                       .i32(30)
                       .u8(0)
                       .u8(0)
                       .i32(-1)
                       .str("")
                       .str("")
                       .i32(-1)
                       .i32(-1)
                       .i32(2)
                       .u8(1)
                       .str("")
                       .i32(0)
                       .u16('b')
                       .i32(1)
                       .u8(1)
                       .str("")
                       .i32(0)
                       .u16('c')
                       .i32(0)
                       .b;
  TZuWord doc;
  TMemoryStream first = StreamOf(a);
  doc.LoadFromStream(first);
  // Must be set between the two loads. The list then holds one style, so the base is 1: 'b'
  // resolves to 1 + 1 = 2, size 30, and 'c' to 1 + 0 = 1, size 20. With the base left at 0, 'b'
  // would get size 20 and 'c' size 10.
  doc.StyleBase = doc.Styles.Count();
  TMemoryStream second = StreamOf(b);
  doc.LoadFromStream(second);
  EXPECT_EQ(Dump(doc), "a[size=10] b[size=30] c[size=20]");
  ExpectCountsAreHolders(doc);
}

TEST(WordStreamRead, ShortStreamStepsBackOnlyWhatItRead) {
  // Eight bytes after a prefix: two zero counts. Stepping back a full nine bytes would read the
  // prefix's last byte into the style count.
  const TBytes bytes = TB().raw("xyz").i32(0).i32(0).b;
  TZuWord doc;
  TMemoryStream s = StreamOf(bytes, 3);
  // The signature takes nine bytes but eight remain. Going back nine from 11 would land on 'z',
  // and 7A 00 00 00 would be read as 122 styles.
  doc.LoadFromStream(s);
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.Styles.Count(), 0);
  // The start at 3 plus two int32 counts.
  EXPECT_EQ(s.GetPosition(), 11);
}

TEST(WordStreamRead, DamagedStreams) {
  // Equal to a new glyph's own style, so that a glyph that fails keeps a style of the list.
  const TBytes style =
      TB().i32(1).i32(-1).i32(-1).i32(0).u8(0).u8(0).i32(0).str("").str("").i32(0).i32(-1).b;
  // Puts a valid signature and one good style in front, so a failure comes from the glyph part.
  // The bytes passed in must begin with the glyph count.
  auto withStyle = [&](const TBytes& glyphs) {
    return TB().raw("ZuWord102").i32(1).bytes(style).bytes(glyphs).b;
  };
  // One byte longer than the 0xA00000 limit. The bytes really are in the stream, so the limit
  // itself causes the error and not a short read.
  const std::string bigVar(0xA00001, 'x');
  struct TCase {
    const char* Name;
    TBytes Bytes;
    // Set before the load. With INT_MAX and a stored index of 2 the sum is 2147483649, and the
    // expected error text holds that number, so the addition must not wrap in 32 bits.
    std::int32_t StyleBase;
    std::string Error;
    // What is left after the error. Three glyphs announced with two bytes remaining leave none,
    // not even the INDENTs that were there. Three announced with three bytes remaining get as far
    // as BR(clear) before the stream ends.
    const char* Dump;
    // The list size after the load. In the case where the index names the glyph's own style the
    // stream brings one style and the new character adds a differing one, giving 2. Index 1 still
    // fails, although an entry ends up at that place.
    std::int32_t Styles;
  };
  const std::vector<TCase> cases = {
      {"negative style count reads nothing", TB().raw("ZuWord102").i32(-5).i32(1).u8(4).b, 0, "",
       "INDENT", 0},
      {"style count past the bytes", TB().raw("ZuWord102").i32(2).bytes(style).b, 0,
       "Stream read error", "", 0},
      {"glyph count past the bytes", withStyle(TB().i32(3).u8(4).u8(4).b), 0, "Stream read error",
       "", 1},
      {"ends inside a glyph: the glyphs before stay", TB().i32(0).i32(3).u8(8).u8(3).u8(1).b, 0,
       "Stream read error", "BR(clear)", 0},
      {"style index past the list",
       withStyle(TB().i32(2).u8(4).u8(1).str("").i32(0).u16('a').i32(1).b), 0, ListIndexText(1),
       "INDENT a[border=0,shadow=0]", 1},
      {"style index naming the glyph's own style",
       TB().raw("ZuWord102")
           .i32(1)
           .i32(1)
           .i32(7)
           .i32(-1)
           .i32(0)
           .u8(0)
           .u8(0)
           .i32(0)
           .str("")
           .str("")
           .i32(0)
           .i32(-1)
           .i32(1)
           .u8(1)
           .str("")
           .i32(0)
           .u16('a')
           .i32(1)
           .b,
       0, ListIndexText(1), "a[border=0,shadow=0]", 2},
      {"negative style index", withStyle(TB().i32(1).u8(7).i32(-1).i32(0).str("").str("").b), 0,
       ListIndexText(-1), "VAR()[border=0,shadow=0]", 1},
      {"style base plus index past int32",
       withStyle(TB().i32(1).u8(1).str("").i32(0).u16('a').i32(2).b), INT_MAX,
       ListIndexText(static_cast<long long>(INT_MAX) + 2), "a[border=0,shadow=0]", 1},
      {"string count past the bytes", withStyle(TB().i32(1).u8(6).i32(100).raw("ab").b), 0,
       "Invalid string data", "EVENT(,0)", 1},
      {"VAR text above 0xA00000", withStyle(TB().i32(1).u8(7).i32(0).i32(0).str("").str(bigVar).b),
       0, "Invalid string data", "VAR()[border=0,shadow=0]", 1},
      {"version text not a number", TB().raw("ZuWord1a2").i32(0).i32(0).b, 0,
       "'1a2' is not a valid integer value", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZuWord doc;
    doc.StyleBase = c.StyleBase;
    EXPECT_EQ(LoadError(doc, c.Bytes), c.Error);
    EXPECT_EQ(Dump(doc), c.Dump);
    EXPECT_EQ(doc.Styles.Count(), c.Styles);
    // Holds after a failed load too: the glyph being read stays in the document with its own
    // style, and that style's count must include it.
    ExpectCountsAreHolders(doc);
  }
}

// ---- reference counts ----

TEST(WordStreamRead, StyleCountsAreTheGlyphsHoldingThem) {
  test::TWordStreamWriter w;
  test::TWordStyle red;
  red.RefCount = 1;  // stored too low: three glyphs hold it
  red.Color = 0xFF0000;
  test::TWordStyle unheld;  // equal to a new character's style, held by nothing
  unheld.RefCount = 5;
  // The order fixes the indexes: red is 0, which the three characters name, and unheld is 1, which
  // nothing names.
  w.Style(red).Style(unheld);
  w.Char('a', 0).Char('b', 0).Char('c', 0);
  TZuWord doc;
  TMemoryStream s = StreamOf(w.Bytes());
  doc.LoadFromStream(s);
  ASSERT_EQ(doc.Styles.Count(), 2);
  TDecorate* shared = doc.Styles.Items(0);
  // The stored counts of 1 and 5 are replaced by the real ones, 3 and 0.
  EXPECT_EQ(shared->RefCount, 3);
  EXPECT_EQ(doc.Styles.Items(1)->RefCount, 0);

  // Deleting one holder keeps the style for the other two (a freed style would be read below).
  doc.DeleteGlyph(0);
  ASSERT_EQ(doc.Styles.Count(), 2);
  // From 3 down to 2. Had the stored 1 been kept, this one deletion would have brought it to 0
  // while two glyphs still pointed at the style.
  EXPECT_EQ(shared->RefCount, 2);
  EXPECT_EQ(Dump(doc),
            "b[color=FF0000,scolor=000000,border=0,shadow=0] "
            "c[color=FF0000,scolor=000000,border=0,shadow=0]");

  // Recolouring one leaves the other.
  doc.GetGlyph(0)->SetColor(0x00FF00);
  EXPECT_EQ(doc.GetGlyph(0)->GetColor(), 0x00FF00);
  EXPECT_EQ(doc.GetGlyph(1)->GetColor(), 0xFF0000);
  ExpectCountsAreHolders(doc);

  // The unheld style is never merged into: a new character gets a style of its own.
  TWdGlyph* added = doc.AddGlyph(doc.CreateGlyph(WK_CHAR));
  EXPECT_NE(static_cast<TWdChar*>(added)->Style, doc.Styles.Items(1));
  EXPECT_EQ(doc.Styles.Items(1)->RefCount, 0);
  ExpectCountsAreHolders(doc);
  doc.Clear();
  // Clearing empties the style list as well, including the style that no glyph held.
  EXPECT_EQ(doc.Styles.Count(), 0);
}

// ---- round trip through the writer ----

TEST(WordStreamRead, MarkupRoundTripsThroughTheWriter) {
  const std::vector<std::string> plain = {
      "<B>ab</B><FONT SIZE=20 COLOR=#FF0000 FACE=\"ＭＳ 明朝\">c<BR>d</FONT>",
      "<RUBY TEXT=かな>漢字</RUBY><NOBR>xy</NOBR><A HREF=go><WAIT VALUE=7>l</A>",
      "<CENTER>m</CENTER><INDENT>n<UNDENT><EVENT VALUE=e2><IMG SRC=p "
      "ALIGN=LEFT>"};
  // Kept apart because these carry expressions as text, a form the stream has from version 102;
  // earlier versions hold compiled expressions. That is why the loop pairs this list with 102
  // alone.
  const std::vector<std::string> withVars = {"<B><VAR NAME=$a></B><HISTCHAR NAME=$b>t<BR CLEAR>u"};
  struct TCase {
    std::int32_t Version;
    const std::vector<std::string>* Lines;
  };
  for (const TCase& c :
       {TCase{100, &plain}, TCase{101, &plain}, TCase{102, &plain}, TCase{102, &withVars}}) {
    SCOPED_TRACE(c.Version);
    TZuWord source;
    source.SetMarkup(*c.Lines);
    // Guards against a hollow pass: if the markup gave no glyphs, two empty documents would
    // compare equal.
    ASSERT_GT(source.GetCount(), 3);
    const TBytes bytes = test::TWordStreamWriter::FromDocument(source, c.Version).Bytes();
    TZuWord read;
    TMemoryStream s = StreamOf(bytes);
    read.LoadFromStream(s);
    // The reader must stop exactly at the end of what the writer produced; a field of the wrong
    // width could otherwise go unnoticed in the last record.
    EXPECT_EQ(s.GetPosition(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(Dump(read), Dump(source));
    // An ASSERT, because the loop below uses the source's indexes on both lists.
    ASSERT_EQ(read.Styles.Count(), source.Styles.Count());
    for (std::int32_t i = 0; i < source.Styles.Count(); ++i) {
      EXPECT_TRUE(read.Styles.Items(i)->Equals(source.Styles.Items(i)->Values()));
      EXPECT_EQ(read.Styles.Items(i)->RefCount, source.Styles.Items(i)->RefCount);
    }
  }
}

// ---- settings record ----

TEST(WordStreamSettings, VersionsReadTheirFields) {
  // The fields every version has, then the later ones as the version gates them.
  const TBytes common = TB().i32(1)
                            .i32(2)
                            .i32(3)
                            .str("face")
                            .i32(4)
                            .i32(5)
                            .i32(6)
                            .i32(7)
                            .i32(8)
                            .u8(0)
                            .i32(9)
                            .i32(10)
                            .i32(11)
                            .i32(12)
                            .i32(13)
                            .u8(1)
                            .i32(14)
                            .i32(15)
                            .i32(16)
                            .u8(1)
                            .b;
  struct TCase {
    std::int32_t Version;
    TBytes Extra;
    // The values expected after the load: 101 to 103 where the version leaves the field out, 21 to
    // 23 where the record supplies it.
    std::int32_t ShadowColor, BorderWidth, ShadowOffset;
    std::uint8_t FontChangeable;
  };
  // The versions sit on both sides of the gates: 110 adds the shadow colour, 111 the border width
  // and shadow offset, 141 the font-changeable byte. 140 shows that this byte is not read one
  // version too early.
  const std::vector<TCase> cases = {
      {109, {}, 101, 102, 103, 1},
      {110, TB().i32(21).b, 21, 102, 103, 1},
      {111, TB().i32(21).i32(22).i32(23).b, 21, 22, 23, 1},
      {140, TB().i32(21).i32(22).i32(23).b, 21, 22, 23, 1},
      {141, TB().i32(21).i32(22).i32(23).u8(0).b, 21, 22, 23, 0},
      {144, TB().i32(21).i32(22).i32(23).u8(0).b, 21, 22, 23, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    TZuWord doc;
    // Presets that differ from what the record holds, so a field that was skipped can be told from
    // one that was read. FontChangeable starts at 1 because the stored byte is 0.
    doc.DefaultShadowColor = 101;
    doc.DefaultBorderWidth = 102;
    doc.DefaultShadowOffset = 103;
    doc.FontChangeable = 1;
    TMemoryStream s = StreamOf(TB().bytes(common).bytes(c.Extra).b);
    // The settings record has no signature of its own; the caller passes the version that decides
    // which fields are read.
    doc.LoadSettings(s, c.Version);
    // Shows that the version took all the bytes of its record; a missed trailing field would leave
    // some unread.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(doc.XOrigin, 1);
    EXPECT_EQ(doc.YOrigin, 2);
    EXPECT_EQ(doc.DefaultSize, 3);
    EXPECT_EQ(doc.DefaultFace, "face");
    EXPECT_EQ(doc.DefaultColor, 4);
    EXPECT_EQ(doc.PageHeight, 5);
    EXPECT_EQ(doc.WrapWidth, 6);
    EXPECT_EQ(doc.AntiAliasLevel, 7);
    EXPECT_EQ(doc.LineSpacing, 8);
    EXPECT_EQ(doc.Paging, 0);
    EXPECT_EQ(doc.LinkColor, 9);
    EXPECT_EQ(doc.HoverColor, 10);
    EXPECT_EQ(doc.FadeTime, 11);
    EXPECT_EQ(doc.DefaultBorderColor, 12);
    EXPECT_EQ(doc.Alpha, 13);
    EXPECT_EQ(doc.Paused, 1);
    EXPECT_EQ(doc.CaretX, 14);
    EXPECT_EQ(doc.CaretY, 15);
    EXPECT_EQ(doc.Speed, 16);
    EXPECT_EQ(doc.EventsOn, 1);
    EXPECT_EQ(doc.DefaultShadowColor, c.ShadowColor);
    EXPECT_EQ(doc.DefaultBorderWidth, c.BorderWidth);
    EXPECT_EQ(doc.DefaultShadowOffset, c.ShadowOffset);
    EXPECT_EQ(doc.FontChangeable, c.FontChangeable);

    // The current form writes every field: the record of 144 exactly.
    if (c.Version == 144) {
      TMemoryStream out;
      doc.SaveSettings(out);
      const TBytes expected = TB().bytes(common).bytes(c.Extra).b;
      // Builds a vector from the stream's memory so that the whole record is compared, length
      // included. The fields were just loaded from these same bytes, so saving must give them back
      // unchanged.
      EXPECT_EQ(TBytes(out.Memory(), out.Memory() + out.GetSize()), expected);
    }
  }
}

TEST(WordStreamSettings, ShortRecordRaises) {
  TZuWord doc;
  // Eight bytes supply the first two fields, and the read of the third, the default size, finds
  // nothing left.
  TMemoryStream s = StreamOf(TB().i32(1).i32(2).b);
  EXPECT_EQ(test::ErrorOf([&] { doc.LoadSettings(s, 144); }), "Stream read error");
}

}  // namespace
}  // namespace orvi
