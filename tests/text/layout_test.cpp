// Line layout: the line-breaking sets held to iconv's code page 932 and to the classes of the
// Japanese line-composition standard, the trail bytes that must never match ASCII, hand-computed
// layouts, paging, alignment and indents, row heights around pictures, floated pictures, the
// range a layout covers, and a property test over random documents.
//
// Font changeable is on throughout: every character is as wide and as high as its size, so no
// font is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/jstrm.h"
#include "support/cp932_oracle.h"
#include "text/zuwords/layout.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TPages = std::vector<std::unique_ptr<TWdPage>>;

std::string Sjis(std::u8string_view utf8) {
  const auto cp932 =
      test::Utf8ToCp932(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  EXPECT_TRUE(cp932.has_value());
  return cp932.value_or("");
}

bool IsLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The characters of a CP932 text, one code each.
std::vector<std::uint16_t> Codes(std::string_view cp932) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const auto c = static_cast<unsigned char>(cp932[i]);
    if (IsLead(c) && i + 1 < cp932.size()) {
      codes.push_back(static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(cp932[++i])));
    } else {
      codes.push_back(c);
    }
  }
  return codes;
}

// A picture of a fixed size: the picture glyph's own loading is not this suite's business.
class TSizedImg : public TWdImg {
 public:
  TSizedImg(TZuWord& doc, std::int32_t w, std::int32_t h, std::uint8_t align)
      : TWdImg(doc), m_w(w), m_h(h) {
    VerticalAlign = align;
  }
  void Measure() override {
    Width = m_w;
    Height = m_h;
  }

 private:
  std::int32_t m_w;
  std::int32_t m_h;
};

// Builds documents glyph by glyph, as the markup parser would.
class TBuilder {
 public:
  explicit TBuilder(TZuWord& doc) : m_doc(doc) {}

  std::vector<TWdChar*> Text(std::u8string_view utf8) {
    std::vector<TWdChar*> made;
    for (const std::uint16_t code : Codes(Sjis(utf8))) {
      auto* ch = static_cast<TWdChar*>(m_doc.AddGlyph(std::make_unique<TWdChar>(m_doc)));
      ch->Code = code;
      if (!m_ruby.empty()) ch->SetRuby(m_ruby);
      if (m_noBreak) ch->SetNoBreak(1);
      made.push_back(ch);
    }
    return made;
  }
  TWdOpeReturn* Br(std::uint8_t clear = 0) {
    auto* br = static_cast<TWdOpeReturn*>(m_doc.AddGlyph(std::make_unique<TWdOpeReturn>(m_doc)));
    br->Clear = clear;
    return br;
  }
  void Div(std::uint8_t align) {
    auto* g = static_cast<TWdOpeAlign*>(m_doc.AddGlyph(std::make_unique<TWdOpeAlign>(m_doc)));
    g->Align = align;
  }
  void Indent() { m_doc.AddGlyph(std::make_unique<TWdOpeIndent>(m_doc)); }
  void Undent() { m_doc.AddGlyph(std::make_unique<TWdOpeUndent>(m_doc)); }
  TWdGlyph* Event() { return m_doc.AddGlyph(std::make_unique<TWdOpeEvent>(m_doc)); }
  TWdGlyph* Img(std::int32_t w, std::int32_t h, std::uint8_t align) {
    return m_doc.AddGlyph(std::make_unique<TSizedImg>(m_doc, w, h, align));
  }
  void Ruby(std::u8string_view utf8) { m_ruby = utf8.empty() ? std::string() : Sjis(utf8); }
  void NoBreak(bool on) { m_noBreak = on; }

 private:
  TZuWord& m_doc;
  std::string m_ruby;
  bool m_noBreak = false;
};

// A document at wrap width 100, size 20 and line spacing 4.
void Standard(TZuWord& doc) {
  doc.WrapWidth = 100;
  doc.DefaultSize = 20;
  doc.LineSpacing = 4;
  doc.PageHeight = 1000;
}

TWdRow* RowOf(const TPages& pages, std::size_t page, std::int32_t row) {
  return static_cast<TWdRow*>(pages.at(page)->GetChild(row));
}

// The characters of every row, rows split by "/" and pages by "|", in CP932.
std::string Rows(const TPages& pages) {
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += "|";
    for (std::int32_t r = 0; r < pages[p]->GetChildCount(); ++r) {
      if (r > 0) out += "/";
      const TWdGlyph* row = pages[p]->GetChild(r);
      for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
        const TWdGlyph* g = row->GetChild(i);
        if (g->GetKind() == WK_CHAR) out += g->GetText();
      }
    }
  }
  return out;
}

std::vector<std::int32_t> RowYs(const TPages& pages, std::size_t page) {
  std::vector<std::int32_t> ys;
  for (std::int32_t r = 0; r < pages.at(page)->GetChildCount(); ++r) {
    ys.push_back(pages[page]->GetChild(r)->Y);
  }
  return ys;
}

// ---- the sets ----

TEST(LayoutKinsoku, SetsAreTheCodePageCharacters) {
  // iconv's code page 932 makes the bytes; the half-width brackets and stops are one byte each.
  EXPECT_EQ(NoLineStartChars, Sjis(u8"。、｣」』)）､｡!?！？】"));
  EXPECT_EQ(NoLineStartChars.size(), 22u);
  EXPECT_EQ(JLength(NoLineStartChars), 14);
  EXPECT_EQ(NoLineEndChars, Sjis(u8"｢「『（([<【"));
  EXPECT_EQ(NoLineEndChars.size(), 12u);
  EXPECT_EQ(JLength(NoLineEndChars), 8);
  EXPECT_NE(NoLineStartChars.find('\xA3'), std::string_view::npos);
  EXPECT_NE(NoLineEndChars.find('\xA2'), std::string_view::npos);
}

// The trail bytes of 、。？！）」』】 are the letters A B H I j v x z, and those of （「『【 are
// i u w y: a byte-wise search would take the letters for the marks.
TEST(LayoutKinsoku, TrailBytesNeverMatchLetters) {
  struct TCase {
    char letter;
    bool beginTrap;  // a trail byte of NoLineStartChars; else one of NoLineEndChars
  };
  const TCase cases[] = {{'A', true},  {'B', true},  {'H', true},  {'I', true},
                         {'j', true},  {'v', true},  {'x', true},  {'z', true},
                         {'i', false}, {'u', false}, {'w', false}, {'y', false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string_view set = c.beginTrap ? NoLineStartChars : NoLineEndChars;
    bool isTrail = false;
    for (std::size_t i = 1; i < set.size(); ++i) {
      isTrail |= set[i] == c.letter && IsLead(static_cast<unsigned char>(set[i - 1]));
    }
    ASSERT_TRUE(isTrail) << "the letter is no trail byte of its set";

    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    // Five kanji fill the row exactly; the letter comes sixth (may it begin the next row?) or
    // fifth (may it end this one?).
    if (c.beginTrap) {
      b.Text(u8"漢字漢字漢");
      b.Text(std::u8string(1, static_cast<char8_t>(c.letter)));
    } else {
      b.Text(u8"漢字漢字");
      b.Text(std::u8string(1, static_cast<char8_t>(c.letter)));
      b.Text(u8"字");
    }
    const TWdGlyph& letter = *doc.GetGlyph(c.beginTrap ? 5 : 4);
    EXPECT_FALSE(IsInCharSet(letter, set));
    EXPECT_TRUE(CanBreakBefore(letter, doc.GetGlyph(c.beginTrap ? 4 : 3)));
    EXPECT_TRUE(IsLineEndAllowed(letter));
    TPages pages;
    doc.Layout(pages, 0, -1);
    const std::string letterText(1, c.letter);
    const std::string expected = c.beginTrap ? Sjis(u8"漢字漢字漢") + "/" + letterText
                                             : Sjis(u8"漢字漢字") + letterText + "/" + Sjis(u8"字");
    EXPECT_EQ(Rows(pages), expected);
  }
}

// The classes of the Japanese line-composition standard, each character between two kanji; the
// narrower sets decide which of them the layout holds to the standard.
TEST(LayoutKinsoku, LineCompositionClasses) {
  enum TRule { kNoEnd, kMayEnd, kNoBegin, kMayBegin };
  struct TCase {
    const char8_t* chars;
    TRule rule;
  };
  const TCase cases[] = {
      {u8"｢「『（([<【", kNoEnd}, {u8"‘“〔［｛〈《", kMayEnd},
      {u8"｣」』)）】", kNoBegin}, {u8"’”〕］｝〉》", kMayBegin},
      {u8"？！?!", kNoBegin},     {u8"・：；．，ーゝゞヽヾ々ぁぃっャｧｯ", kMayBegin},
  };
  for (const TCase& c : cases) {
    for (const std::uint16_t code : Codes(Sjis(c.chars))) {
      SCOPED_TRACE(testing::Message() << std::hex << code);
      TZuWord doc;
      TBuilder b(doc);
      b.Text(u8"漢");
      TWdChar* ch = b.Text(u8"字")[0];
      ch->Code = code;
      switch (c.rule) {
        case kNoEnd:
          EXPECT_FALSE(IsLineEndAllowed(*ch));
          break;
        case kMayEnd:
          EXPECT_TRUE(IsLineEndAllowed(*ch));
          break;
        case kNoBegin:
          EXPECT_FALSE(CanBreakBefore(*ch, doc.GetGlyph(0)));
          break;
        case kMayBegin:
          EXPECT_TRUE(CanBreakBefore(*ch, doc.GetGlyph(0)));
          break;
      }
      // Opening brackets may begin a line and closing ones end it, in either set.
      if (c.rule == kNoEnd || c.rule == kMayEnd) {
        EXPECT_TRUE(CanBreakBefore(*ch, doc.GetGlyph(0)));
      } else {
        EXPECT_TRUE(IsLineEndAllowed(*ch));
      }
    }
  }
}

TEST(LayoutKinsoku, BreakRulesAndRuns) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"漢");  // 0
  b.Text(u8"ab");  // 1, 2: a word of single-byte characters
  b.Text(u8" ");   // 3: a space after a non-space
  b.Text(u8" ");   // 4: a space after a space
  b.NoBreak(true);
  b.Text(u8"字字");  // 5, 6
  b.NoBreak(false);
  b.Ruby(u8"かな");
  b.Text(u8"仮名");  // 7, 8
  b.Ruby(u8"");
  b.Text(u8"（（あ");     // 9, 10, 11
  TWdGlyph* br = b.Br();  // 12
  b.Text(u8"。");         // 13
  b.Text(u8"「");         // 14
  b.Br();                 // 15
  TPages measured;
  doc.Layout(measured, 0, -1);  // measures every glyph

  struct TBreak {
    std::int32_t glyph;
    bool allowed;
  };
  const TBreak breaks[] = {{1, true},  {2, false}, {3, false},  {4, true},  {5, true},
                           {6, false}, {7, true},  {8, false},  {9, true},  {10, true},
                           {11, true}, {12, true}, {13, false}, {14, true}, {15, true}};
  for (const TBreak& t : breaks) {
    SCOPED_TRACE(t.glyph);
    EXPECT_EQ(CanBreakBefore(*doc.GetGlyph(t.glyph), doc.GetGlyph(t.glyph - 1)), t.allowed);
  }
  // No glyph before: one with no code, so a space may not follow it.
  EXPECT_FALSE(CanBreakBefore(*doc.GetGlyph(3), nullptr));
  EXPECT_TRUE(CanBreakBefore(*doc.GetGlyph(0), nullptr));
  EXPECT_TRUE(IsLineEndAllowed(*br));

  struct TRun {
    std::int32_t glyph;
    TUnbreakableRun run;
  };
  const TRun runs[] = {
      {1, {60, 3}},   // "ab" and the space after it
      {5, {40, 2}},   // the NOBR range
      {7, {40, 2}},   // the ruby group
      {9, {40, 2}},   // "（" glued to "（", which brings nothing more
      {10, {40, 2}},  // "（" glued to "あ"
      {12, {0, 1}},   // a line break is a run of its own, "。" after it notwithstanding
      {13, {20, 1}}, {14, {20, 1}},  // an opening bracket before a line break stays alone
  };
  for (const TRun& t : runs) {
    SCOPED_TRACE(t.glyph);
    EXPECT_EQ(MeasureUnbreakable(*doc.GetGlyph(t.glyph), t.glyph), t.run);
  }
  // The run stops at the range's end.
  EXPECT_EQ(MeasureUnbreakable(*doc.GetGlyph(1), 1, 1), (TUnbreakableRun{20, 1}));
  EXPECT_EQ(MeasureUnbreakable(*doc.GetGlyph(10), 10, 10), (TUnbreakableRun{20, 1}));
}

// ---- hand-computed layouts at wrap width 100, size 20, spacing 4 ----

TEST(LayoutRows, HandComputed) {
  struct TCase {
    const char* name;
    void (*build)(TBuilder&);
    const char8_t* rows;
    std::vector<std::int32_t> ys;
    std::vector<std::int32_t> widths;
  };
  const TCase cases[] = {
      {"stop never begins a row",
       [](TBuilder& b) { b.Text(u8"あいうえお。"); },
       u8"あいうえ/お。",
       {0, 24},
       {80, 40}},
      {"bracket never ends a row",
       [](TBuilder& b) { b.Text(u8"あいうえ（お"); },
       u8"あいうえ/（お",
       {0, 24},
       {80, 40}},
      {"over-long word",
       [](TBuilder& b) { b.Text(u8"ABCDEFGHIJKL"); },
       u8"ABCDEFGHIJKL",
       {0},
       {240}},
      {"ruby group",
       [](TBuilder& b) {
         b.Text(u8"あいう");
         b.Ruby(u8"るび");
         b.Text(u8"漢字列");
       },
       u8"あいう/漢字列",
       {0, 24},
       {60, 60}},
      {"NOBR range",
       [](TBuilder& b) {
         b.Text(u8"あいう");
         b.NoBreak(true);
         b.Text(u8"漢字列");
       },
       u8"あいう/漢字列",
       {0, 24},
       {60, 60}},
      {"empty line",
       [](TBuilder& b) {
         b.Text(u8"あ");
         b.Br();
         b.Br();
         b.Text(u8"い");
       },
       u8"あ//い",
       {0, 24, 48},
       {20, 0, 20}},
      {"fits exactly",
       [](TBuilder& b) { b.Text(u8"あいうえおか"); },
       u8"あいうえお/か",
       {0, 24},
       {100, 20}},
      {"a run placed on a row holding only zero-width glyphs",
       [](TBuilder& b) {
         b.Event();
         b.Text(u8"ABCDEFGHIJKL");
       },
       u8"ABCDEFGHIJKL",
       {0},
       {240}},
      {"a run placed on a row holding only its indent filler",
       [](TBuilder& b) {
         b.Text(u8"あいうえ");
         b.Indent();
         b.Text(u8"ABC");
       },
       u8"あいうえ/ABC",
       {0, 24},
       {80, 140}},
      // The line break after a row that overflows does not fit either: it takes a row of its
      // own, which leaves an empty line.
      {"line break after an over-long row",
       [](TBuilder& b) {
         b.Text(u8"ABCDEFGHIJKL");
         b.Br();
         b.Text(u8"あ");
       },
       u8"ABCDEFGHIJKL//あ",
       {0, 24, 48},
       {240, 0, 20}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    c.build(b);
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(pages), Sjis(c.rows));
    EXPECT_EQ(RowYs(pages, 0), c.ys);
    std::vector<std::int32_t> widths;
    for (std::int32_t r = 0; r < pages[0]->GetChildCount(); ++r) {
      widths.push_back(pages[0]->GetChild(r)->GetWidth());
    }
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(doc.WrapWidth, 100);
  }
}

TEST(LayoutRows, RubyRowIsTallerAndCharactersSitLeftToRight) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"あいう");
  b.Ruby(u8"るび");
  const auto ruby = b.Text(u8"漢字列");
  b.Ruby(u8"");
  b.Text(u8"え");
  TPages pages;
  doc.Layout(pages, 0, -1);
  TWdRow* second = RowOf(pages, 0, 1);
  EXPECT_EQ(second->Height, 30);  // 20 + 20 / 2 of ruby
  EXPECT_EQ(pages[0]->Height, 24 + 30);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ruby[i]->X, 20 * i);
    EXPECT_EQ(ruby[i]->Y, 0);
    EXPECT_EQ(ruby[i]->Parent, second);
  }
  // え stands on the text band's bottom: it is not as tall as the ruby characters.
  EXPECT_EQ(second->GetChild(3)->X, 60);
  EXPECT_EQ(second->GetChild(3)->Y, 10);
}

// ---- pages ----

TEST(LayoutPages, PageHeightHoldsTwoRows) {
  TZuWord doc;
  Standard(doc);
  doc.PageHeight = 50;
  TBuilder b(doc);
  b.Text(u8"一二三四五六七八九十壱弐参四伍六七八九拾百千万");  // 23 characters: 5 rows
  TPages pages;
  doc.Layout(pages, 0, -1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(Rows(pages), Sjis(u8"一二三四五/六七八九十|壱弐参四伍/六七八九拾|百千万"));
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(RowYs(pages, p),
              (p < 2 ? std::vector<std::int32_t>{0, 24} : std::vector<std::int32_t>{0}));
  }
  EXPECT_EQ(pages[0]->Height, 44);
  EXPECT_EQ(pages[2]->Height, 20);
  // Every moved glyph's parent is its new row.
  EXPECT_EQ(doc.GetGlyph(10)->Parent, RowOf(pages, 1, 0));

  // Paging off: the rows run on.
  doc.Paging = 0;
  TPages run;
  doc.Layout(run, 0, -1);
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(RowYs(run, 0), (std::vector<std::int32_t>{0, 24, 48, 72, 96}));
}

TEST(LayoutPages, TallFirstRowStaysAndClearStartsPages) {
  {
    SCOPED_TRACE("a row taller than the page");
    TZuWord doc;
    Standard(doc);
    doc.PageHeight = 50;
    TBuilder b(doc);
    b.Text(u8"あ");
    b.Img(20, 80, AL_BOTTOM);
    b.Br();
    b.Text(u8"い");
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(RowOf(pages, 0, 0)->Height, 80);
    EXPECT_EQ(Rows(pages), Sjis(u8"あ|い"));
  }
  for (const bool paging : {true, false}) {
    SCOPED_TRACE(paging);
    TZuWord doc;
    Standard(doc);
    doc.PageHeight = 1000;
    doc.Paging = paging ? 1 : 0;
    TBuilder b(doc);
    b.Text(u8"あ");
    b.Br(1);
    b.Text(u8"い");
    // A line break a variable made never clears, whatever its byte says.
    doc.AddGlyph(std::make_unique<TWdVarReturn>(doc))->SetClear(1);
    b.Text(u8"う");
    TPages pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(Rows(pages), Sjis(u8"あ|い/う"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(RowYs(pages, 1), (std::vector<std::int32_t>{0, 24}));
  }
}

TEST(LayoutPages, NewPagesAreAppendedAndArrangedOnce) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Div(AL_CENTER);
  b.Text(u8"あ");
  TPages pages;
  doc.Layout(pages, 0, -1);
  doc.Layout(pages, 0, -1);
  ASSERT_EQ(pages.size(), 2u);
  // The first page was not arranged again: its centred row keeps its start of 40.
  EXPECT_EQ(pages[0]->GetChild(0)->GetWidth(), 60);
  EXPECT_EQ(pages[1]->GetChild(0)->GetWidth(), 60);
  EXPECT_EQ(doc.GetGlyph(1)->X, 40);
}

// ---- wrap width 0 ----

TEST(LayoutRows, WrapWidthZeroBecomesTheWidestRow) {
  TZuWord doc;
  Standard(doc);
  doc.WrapWidth = 0;
  TBuilder b(doc);
  b.Text(u8"あいうえおかきくけこ");
  b.Br();
  b.Div(AL_RIGHT);
  const auto right = b.Text(u8"さしす");
  b.Br();
  b.Div(AL_CENTER);
  const auto centre = b.Text(u8"たちつ");
  TPages pages;
  doc.Layout(pages, 0, -1);
  EXPECT_EQ(Rows(pages), Sjis(u8"あいうえおかきくけこ/さしす/たちつ"));
  EXPECT_EQ(doc.WrapWidth, 200);
  EXPECT_EQ(right[0]->X, -60);
  EXPECT_EQ(centre[0]->X, -30);
  EXPECT_EQ(centre[2]->X, 10);
}

// ---- alignment and indents ----

TEST(LayoutAlign, ParagraphAlignAndIndents) {
  struct TCase {
    const char* name;
    void (*build)(TBuilder&);
    const char8_t* rows;
    // The x of the first character of each row.
    std::vector<std::int32_t> firstX;
  };
  const TCase cases[] = {
      {"BR ends a right-aligned row, the next keeps the align",
       [](TBuilder& b) {
         b.Div(AL_RIGHT);
         b.Text(u8"あ");
         b.Br();
         b.Text(u8"いう");
       },
       u8"あ/いう",
       {80, 60}},
      {"DIV at the start of a row aligns it",
       [](TBuilder& b) {
         b.Text(u8"あ");
         b.Br();
         b.Event();
         b.Div(AL_CENTER);
         b.Text(u8"いう");
       },
       u8"あ/いう",
       {0, 30}},
      {"DIV mid-row aligns the next rows",
       [](TBuilder& b) {
         b.Text(u8"あいう");
         b.Div(AL_RIGHT);
         b.Text(u8"えおかき");
       },
       u8"あいうえお/かき",
       {0, 60}},
      {"centred overflow truncates toward zero",
       [](TBuilder& b) {
         b.Div(AL_CENTER);
         // 105 wide: (100 - 105) / 2 is -2, not -3.
         for (TWdChar* ch : b.Text(u8"ABCDE")) ch->SetSize(21);
       },
       u8"ABCDE",
       {-2}},
      {"INDENT mid-row",
       [](TBuilder& b) {
         b.Text(u8"あい");
         b.Indent();
         b.Text(u8"うえおかきくけこ");
       },
       u8"あいうえお/かきく/けこ",
       {0, 40, 40}},
      {"INDENT before any glyph of a row does nothing",
       [](TBuilder& b) {
         b.Indent();
         b.Text(u8"あいうえおか");
         b.Br();
         b.Indent();
         b.Text(u8"き");
       },
       u8"あいうえお/か/き",
       {0, 0, 0}},
      {"UNDENT resets",
       [](TBuilder& b) {
         b.Text(u8"あい");
         b.Indent();
         b.Text(u8"うえおかきく");
         b.Undent();
         b.Text(u8"けこさし");
       },
       u8"あいうえお/かきく/けこさし",
       {0, 40, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    c.build(b);
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(pages), Sjis(c.rows));
    std::vector<std::int32_t> xs;
    for (std::int32_t r = 0; r < pages[0]->GetChildCount(); ++r) {
      const TWdGlyph* row = pages[0]->GetChild(r);
      for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
        if (row->GetChild(i)->GetKind() == WK_CHAR) {
          xs.push_back(row->GetChild(i)->X);
          break;
        }
      }
    }
    EXPECT_EQ(xs, c.firstX);
  }
}

TEST(LayoutAlign, IndentFillerLeadsTheRow) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"あい");
  b.Indent();
  b.Text(u8"うえおか");
  TPages pages;
  doc.Layout(pages, 0, -1);
  TWdRow* row = RowOf(pages, 0, 1);
  ASSERT_EQ(row->GetChildCount(), 2);
  const TWdGlyph* filler = row->GetChild(0);
  EXPECT_NE(dynamic_cast<const TWdSpace*>(filler), nullptr);
  EXPECT_EQ(filler->GetWidth(), 40);
  EXPECT_EQ(filler->X, 0);
  EXPECT_EQ(filler->Parent, row);
  EXPECT_EQ(row->GetWidth(), 60);
}

// ---- row heights around pictures ----

TEST(LayoutHeights, PicturesBesideTextOfTwenty) {
  struct TPic {
    std::uint8_t align;
    std::int32_t h;
    std::int32_t y;  // after Arrange
  };
  struct TCase {
    std::vector<TPic> pics;
    std::int32_t added;     // height after AddChild
    std::int32_t arranged;  // height after Arrange
    std::int32_t textY;
  };
  const TCase cases[] = {
      {{{AL_CENTER, 10, 5}}, 20, 20, 0},
      {{{AL_CENTER, 30, 0}}, 30, 30, 5},
      {{{AL_CENTER, 50, 0}}, 50, 50, 15},
      {{{AL_TOP, 10, 0}}, 20, 20, 0},
      {{{AL_TOP, 30, 0}}, 30, 30, 0},
      {{{AL_TOP, 50, 0}}, 50, 50, 0},
      {{{AL_BOTTOM, 10, 10}}, 20, 20, 0},
      {{{AL_BOTTOM, 30, 0}}, 30, 30, 10},
      {{{AL_BOTTOM, 50, 0}}, 50, 50, 30},
      {{{AL_CENTER, 30, 5}, {AL_TOP, 30, 10}, {AL_BOTTOM, 30, 0}}, 40, 40, 10},
      {{{AL_CENTER, 50, 0}, {AL_TOP, 10, 15}, {AL_BOTTOM, 30, 5}}, 50, 50, 15},
      // (31 - 20 + 1) / 2 = 6 above and below; (20 - 31) / 2 truncates to -5.
      {{{AL_CENTER, 31, 1}}, 32, 32, 6},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const TCase& c = cases[n];
    SCOPED_TRACE(n);
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    TWdChar* ch = b.Text(u8"あ")[0];
    std::vector<TWdGlyph*> pics;
    for (const TPic& p : c.pics) pics.push_back(b.Img(10, p.h, p.align));

    // The row alone, as layout fills it.
    TWdRow row(doc);
    ch->Measure();
    row.AddChild(ch);
    for (TWdGlyph* p : pics) {
      p->Measure();
      row.AddChild(p);
    }
    EXPECT_EQ(row.TextHeight, 20);
    EXPECT_EQ(row.Height, c.added);
    row.Width = 20 + 10 * static_cast<std::int32_t>(pics.size());
    row.LeftBound = 0;
    row.RightBound = 100;
    row.Arrange();
    EXPECT_EQ(row.Height, c.arranged);
    EXPECT_EQ(ch->Y, c.textY);
    for (std::size_t i = 0; i < pics.size(); ++i) {
      EXPECT_EQ(pics[i]->Y, c.pics[i].y) << "picture " << i;
      EXPECT_EQ(pics[i]->X, 20 + 10 * static_cast<std::int32_t>(i));
    }
    row.Children.clear();

    // Through the layout: the next row starts below this one.
    b.Br();
    b.Text(u8"い");
    TPages pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(RowYs(pages, 0), (std::vector<std::int32_t>{0, c.added + 4}));
    EXPECT_EQ(RowOf(pages, 0, 0)->Height, c.arranged);
    EXPECT_EQ(ch->Y, c.textY);
  }
}

TEST(LayoutHeights, ControlGlyphsAndFillerTakeTheTop) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  TWdGlyph* event = b.Event();
  b.Text(u8"あ");
  b.Img(10, 50, AL_BOTTOM);
  TWdGlyph* br = b.Br();
  TPages pages;
  doc.Layout(pages, 0, -1);
  EXPECT_EQ(event->Y, 30);  // up: the bottom picture's excess
  EXPECT_EQ(br->Y, 30);
  EXPECT_EQ(br->X, 30);
}

// ---- floated pictures ----

TEST(LayoutFloats, BandsNarrowTheRowsBesideThem) {
  for (const std::uint8_t side : {AL_LEFT, AL_RIGHT}) {
    SCOPED_TRACE(side);
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    TWdGlyph* pic = b.Img(40, 50, side);
    b.Text(u8"一二三四五六七八九十壱弐参四");  // 14 characters
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 1u);
    // Rows at 0, 24 and 48 lie in the band (0..50); the row at 72 has the whole width.
    EXPECT_EQ(Rows(pages), Sjis(u8"一二三/四五六/七八九/十壱弐参四"));
    EXPECT_EQ(RowYs(pages, 0), (std::vector<std::int32_t>{0, 24, 48, 72}));
    const std::int32_t left = side == AL_LEFT ? 40 : 0;
    for (std::int32_t r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      TWdRow* row = RowOf(pages, 0, r);
      EXPECT_EQ(row->LeftBound, left);
      EXPECT_EQ(row->RightBound, left + 60);
      const std::int32_t firstChar = r == 0 ? 1 : 0;
      EXPECT_EQ(row->GetChild(firstChar)->X, left);
    }
    EXPECT_EQ(RowOf(pages, 0, 3)->LeftBound, 0);
    EXPECT_EQ(RowOf(pages, 0, 3)->RightBound, 100);
    // The picture stays where its band is, and makes no row taller.
    EXPECT_EQ(pic->Parent, RowOf(pages, 0, 0));
    EXPECT_EQ(pic->X, side == AL_LEFT ? 0 : 60);
    EXPECT_EQ(pic->Y, 0);
    EXPECT_EQ(RowOf(pages, 0, 0)->Height, 20);
    EXPECT_EQ(RowOf(pages, 0, 0)->GetWidth(), left + 60);
    EXPECT_EQ(pages[0]->Height, 92);
  }
}

TEST(LayoutFloats, BandCountsTowardPageHeight) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Img(30, 100, AL_LEFT);
  b.Text(u8"あ");
  TPages pages;
  doc.Layout(pages, 0, -1);
  EXPECT_EQ(pages[0]->Height, 100);
}

// An opening bracket travels with what follows it, but a floated picture is not text: it still
// gets its band, and the bracket its own place in the row.
TEST(LayoutFloats, AFloatAfterAnOpeningBracketStillFloats) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"あ（");
  TWdGlyph* pic = b.Img(30, 60, AL_LEFT);
  b.Text(u8"い");
  TPages pages;
  doc.Layout(pages, 0, -1);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0]->GetChildCount(), 2);
  EXPECT_EQ(pic->X, 0);
  EXPECT_EQ(RowOf(pages, 0, 1)->LeftBound, 30);
  EXPECT_EQ(pages[0]->Height, 80);
}

TEST(LayoutFloats, RowHoldingGlyphsClosesWithoutSpacing) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"あ");
  TWdGlyph* pic = b.Img(30, 40, AL_RIGHT);
  b.Text(u8"いうえお");
  TPages pages;
  doc.Layout(pages, 0, -1);
  EXPECT_EQ(Rows(pages), Sjis(u8"あ/いうえ/お"));
  EXPECT_EQ(RowYs(pages, 0), (std::vector<std::int32_t>{0, 20, 44}));
  EXPECT_EQ(pic->Parent, RowOf(pages, 0, 1));
  EXPECT_EQ(pic->X, 70);
  // 44 lies in the band (20..60) too.
  EXPECT_EQ(RowOf(pages, 0, 2)->RightBound, 70);
}

TEST(LayoutFloats, SideBySideAndIndentAndPaging) {
  {
    SCOPED_TRACE("two left floats side by side");
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    TWdGlyph* p1 = b.Img(20, 30, AL_LEFT);
    TWdGlyph* p2 = b.Img(30, 30, AL_LEFT);
    b.Text(u8"あ");
    TPages pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(p1->X, 0);
    EXPECT_EQ(p2->X, 20);
    EXPECT_EQ(doc.GetGlyph(2)->X, 50);
    EXPECT_EQ(pages[0]->Height, 30);
  }
  {
    SCOPED_TRACE("an indent filler starts at the narrowed left bound");
    TZuWord doc;
    Standard(doc);
    TBuilder b(doc);
    b.Img(30, 100, AL_LEFT);
    b.Text(u8"あい");
    b.Indent();
    b.Text(u8"うえおか");
    TPages pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(Rows(pages), Sjis(u8"あいう/え/お/か"));
    TWdRow* second = RowOf(pages, 0, 1);
    EXPECT_EQ(second->GetChild(0)->X, 30);
    EXPECT_EQ(second->GetChild(1)->X, 70);
  }
  {
    SCOPED_TRACE("a float past the page height starts a page");
    TZuWord doc;
    Standard(doc);
    doc.PageHeight = 50;
    TBuilder b(doc);
    b.Text(u8"あ");
    b.Br();
    TWdGlyph* pic = b.Img(30, 40, AL_LEFT);
    b.Text(u8"い");
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Rows(pages), Sjis(u8"あ|い"));
    EXPECT_EQ(pic->GetPage(), pages[1].get());
    EXPECT_EQ(pages[0]->GetChildCount(), 1);
    EXPECT_EQ(doc.GetGlyph(3)->X, 30);
  }
  {
    SCOPED_TRACE("bands of the page before never narrow the next page");
    TZuWord doc;
    Standard(doc);
    doc.PageHeight = 1000;
    TBuilder b(doc);
    b.Img(30, 100, AL_LEFT);
    b.Text(u8"あ");
    b.Br(1);
    b.Text(u8"い");
    TPages pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(RowOf(pages, 1, 0)->LeftBound, 0);
    EXPECT_EQ(doc.GetGlyph(3)->X, 0);
  }
}

// ---- the range ----

TEST(LayoutRange, VariableValuesStayWhole) {
  TZuWord doc;
  Standard(doc);
  TBuilder b(doc);
  b.Text(u8"あ");                                              // 0, position 0
  auto* var = doc.AddGlyph(std::make_unique<TWdOpeVar>(doc));  // 1, position 1
  for (const std::uint16_t code : Codes(Sjis(u8"値十"))) {     // 2, 3: no position
    auto* ch = static_cast<TWdChar*>(doc.AddGlyph(std::make_unique<TWdVarChar>(doc)));
    ch->Code = code;
    static_cast<TWdOpeVar*>(var)->Expanded.push_back(ch);
  }
  b.Text(u8"いう");  // 4, 5: positions 2, 3
  struct TCase {
    std::int32_t first;
    std::int32_t last;
    std::int32_t end;
    const char8_t* rows;
  };
  const TCase cases[] = {
      {0, 1, 3, u8"あ値十"},    // last at the variable
      {0, 2, 4, u8"あ値十い"},  // last at the character right after the value
      {0, 0, 0, u8"あ"},          {0, 3, 5, u8"あ値十いう"},
      {0, 4, 5, u8"あ値十いう"},                           // past the end: the last glyph
      {0, -1, 5, u8"あ値十いう"}, {-5, 1, 3, u8"あ値十"},  // a first below 0 counts as 0
      {4, 3, 5, u8"いう"},        {5, -1, 5, u8"う"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    EXPECT_EQ(LayoutRangeEnd(doc, c.last), c.end);
    TPages pages;
    doc.Layout(pages, c.first, c.last);
    EXPECT_EQ(Rows(pages), Sjis(c.rows));
  }
  for (const std::int32_t first : {6, 100}) {
    TPages pages;
    doc.Layout(pages, first, -1);
    EXPECT_TRUE(pages.empty());
  }
  TZuWord empty;
  TPages none;
  empty.Layout(none, 0, -1);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(empty.WrapWidth, 0);
}

// ---- random documents ----

TEST(LayoutProperty, RandomDocuments) {
  const std::string pieces[] = {
      Sjis(u8"あ"), Sjis(u8"漢"), Sjis(u8"。"), Sjis(u8"、"), Sjis(u8"」"), Sjis(u8"（"),
      Sjis(u8"「"), Sjis(u8"！"), Sjis(u8"ー"), "A",          "j",          "z",
      " ",          "(",          ")",          "!",          "\xA1",       "\xA2",
  };
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TZuWord doc;
    doc.DefaultSize = 10 + pick(15);
    doc.WrapWidth = pick(5) == 0 ? 0 : 20 + pick(300);
    doc.PageHeight = pick(200);
    doc.Paging = pick(3) == 0 ? 0 : 1;
    doc.LineSpacing = pick(6);
    TBuilder b(doc);
    const int length = 1 + pick(120);
    for (int i = 0; i < length; ++i) {
      const int what = pick(40);
      if (what < 28) {
        TWdChar* ch = b.Text(u8"あ")[0];
        ch->Code = Codes(pieces[pick(static_cast<int>(std::size(pieces)))])[0];
        if (pick(8) == 0) ch->SetSize(5 + pick(30));
        if (pick(10) == 0) ch->SetNoBreak(1);
        if (pick(12) == 0) ch->SetRuby(pick(2) == 0 ? "a" : "b");
      } else if (what < 31) {
        b.Br(pick(6) == 0 ? 1 : 0);
      } else if (what < 33) {
        b.Img(pick(60), pick(60), static_cast<std::uint8_t>(1 + pick(5)));
      } else if (what < 35) {
        b.Div(static_cast<std::uint8_t>(1 + pick(3)));
      } else if (what < 36) {
        b.Indent();
      } else if (what < 37) {
        b.Undent();
      } else {
        b.Event();
      }
    }
    const std::int32_t first = pick(4) == 0 ? pick(doc.GetCount() + 2) - 1 : 0;
    const std::int32_t last = pick(3) == 0 ? pick(doc.GetCount() + 2) - 1 : -1;
    const std::int32_t wrap = doc.WrapWidth;
    TPages pages;
    doc.Layout(pages, first, last);
    const std::int32_t from = std::max(first, 0);
    const std::int32_t end = LayoutRangeEnd(doc, last);
    if (from >= doc.GetCount()) {
      EXPECT_TRUE(pages.empty());
      continue;
    }

    // Once and in order; every glyph the layout does not skip is there.
    std::vector<std::int32_t> laid;
    for (const auto& page : pages) {
      for (std::int32_t r = 0; r < page->GetChildCount(); ++r) {
        const auto* row = static_cast<const TWdRow*>(page->GetChild(r));
        ASSERT_EQ(row->Parent, page.get());
        std::vector<std::int32_t> inRow;
        for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
          const TWdGlyph* g = row->GetChild(i);
          ASSERT_EQ(g->Parent, row);
          if (dynamic_cast<const TWdSpace*>(g) != nullptr) {
            ASSERT_EQ(i, 0) << "a filler only leads a row";
            continue;
          }
          inRow.push_back(doc.IndexOf(g));
        }
        laid.insert(laid.end(), inRow.begin(), inRow.end());
        if (inRow.empty()) continue;

        // A row passes its span only with a single run of width (and runs of none before it).
        std::int32_t used = 0;
        for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
          if (!IsFloatedPicture(*row->GetChild(i))) used += row->GetChild(i)->GetWidth();
        }
        if (wrap != 0 && used > row->RightBound - row->LeftBound) {
          int runsWithWidth = 0;
          std::size_t k = 0;
          while (k < inRow.size()) {
            const TWdGlyph* g = doc.GetGlyph(inRow[k]);
            if (IsFloatedPicture(*g)) {
              ++k;
              continue;
            }
            const TUnbreakableRun run = MeasureUnbreakable(*g, inRow[k], end);
            if (run.Width > 0) ++runsWithWidth;
            k += static_cast<std::size_t>(run.Count);
          }
          EXPECT_LE(runsWithWidth, 1) << "row " << r;
        }

        // A row begins with a character that may not begin a line only where the range starts
        // or after a glyph no run takes (a line break, an align or indent glyph, a float).
        const TWdGlyph* head = doc.GetGlyph(inRow[0]);
        if (IsInCharSet(*head, NoLineStartChars) && inRow[0] > from) {
          const TWdGlyph* before = doc.GetGlyph(inRow[0] - 1);
          const std::uint8_t kind = before->GetKind();
          EXPECT_TRUE(kind == WK_RETURN || kind == WK_ALIGN || kind == WK_INDENT ||
                      kind == WK_UNDENT || IsFloatedPicture(*before))
              << "row " << r << " begins with a mark after glyph kind " << int(kind);
        }

        // With paging, every row but a page's first ends within the page.
        if (doc.Paging != 0 && r > 0) {
          EXPECT_LE(row->Y + row->Height, doc.PageHeight) << "row " << r;
        }
      }
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t i = from; i <= end; ++i) {
      const std::uint8_t kind = doc.GetGlyph(i)->GetKind();
      if (kind == WK_ALIGN || kind == WK_INDENT || kind == WK_UNDENT) {
        // Skipped, unless an opening bracket took it into its run.
        if (std::find(laid.begin(), laid.end(), i) == laid.end()) continue;
      }
      expected.push_back(i);
    }
    EXPECT_EQ(laid, expected);
    if (wrap == 0) {
      std::int32_t widest = 0;
      for (const auto& page : pages) {
        for (const TWdGlyph* row : page->Children) widest = std::max(widest, row->GetWidth());
      }
      EXPECT_EQ(doc.WrapWidth, widest);
    }
    pages.clear();
    for (std::int32_t i = 0; i < doc.GetCount(); ++i) EXPECT_EQ(doc.GetGlyph(i)->Parent, nullptr);
  }
}

}  // namespace
}  // namespace orvi
