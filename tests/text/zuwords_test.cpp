// The message document's styles, glyphs and glyph list: the style sharing under every setter,
// copy and deletion (a property test over random documents), the character measures, the glyph
// kinds, character positions, copies, plain text, and freeing pages and glyphs in either order.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/font_rasterizer.h"
#include "platform/fonts.h"
#include "scene/qitemex/images.h"
#include "script/params/parser.h"
#include "support/fake_font_rasterizer.h"
#include "support/list_font_catalog.h"
#include "text/fontpixels/fontpixels.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

constexpr const char* kGothic = "ＭＳ ゴシック";
constexpr const char* kMincho = "ＭＳ 明朝";
constexpr std::uint16_t kKanji = 0x8abf;  // 漢

// Finds the style by class; the casts also take classes derived from these two, and null marks a
// glyph that carries no style, such as a line break. Callers check for null before they use the
// model.
TDecorate* StyleOf(TWdGlyph* g) {
  if (auto* ch = dynamic_cast<TWdChar*>(g)) return ch->Style;
  if (auto* var = dynamic_cast<TWdOpeVar*>(g)) return var->Style;
  return nullptr;
}

// The document owns the new glyph. The returned pointer is borrowed and ends with DeleteGlyph or
// Clear.
template <class T>
T* Add(TZuWord& doc) {
  return static_cast<T*>(doc.AddGlyph(std::make_unique<T>(doc)));
}

// A new character starts at alpha 0, so the default of 255 makes these characters shown; plain
// text would otherwise stop at the first of them.
TWdChar* AddChar(TZuWord& doc, std::uint16_t code, std::int32_t alpha = 255) {
  TWdChar* ch = Add<TWdChar>(doc);
  ch->Code = code;
  ch->Alpha = alpha;
  return ch;
}

// The values a fresh character or variable holds, checked against real glyphs in
// KindsCountsAndBaseAnswers. Flags, NoBreak, Face and Ruby keep what TDecorateValues gives them.
// Border and shadow are 0 and not -1, because -1 asks for the document's default width.
TDecorateValues Initial() {
  TDecorateValues v;
  v.Color = v.BorderColor = v.ShadowColor = -1;
  v.Size = 0;
  v.BorderWidth = v.ShadowOffset = 0;
  return v;
}

// Every style's count is its holders' number, no two styles are equal, and each glyph's style
// holds the values the model says it was given.
void ExpectStylesSound(TZuWord& doc, const std::map<TWdGlyph*, TDecorateValues>& model) {
  std::map<const TDecorate*, int> holders;
  for (std::int32_t i = 0; i < doc.GetCount(); ++i) {
    TWdGlyph* g = doc.GetGlyph(i);
    TDecorate* style = StyleOf(g);
    if (style == nullptr) continue;
    // This has to come first and be fatal: a style that was released too early, or belongs to the
    // other document, is caught by its address before Values reads it.
    ASSERT_GE(doc.Styles.IndexOf(style), 0) << "glyph " << i << " holds a style of another list";
    ++holders[style];
    const auto it = model.find(g);
    ASSERT_NE(it, model.end());
    EXPECT_TRUE(style->Values() == it->second) << "glyph " << i;
  }
  for (std::int32_t i = 0; i < doc.Styles.Count(); ++i) {
    const TDecorate* s = doc.Styles.Items(i);
    // The map yields 0 for a style that no glyph holds, so a count left over from a deleted or
    // restyled glyph fails here.
    EXPECT_EQ(s->RefCount, holders[s]) << "style " << i;
    for (std::int32_t j = i + 1; j < doc.Styles.Count(); ++j) {
      EXPECT_FALSE(doc.Styles.Items(j)->Equals(s->Values())) << "styles " << i << ", " << j;
    }
  }
}

// Two documents are driven by random steps while a map per document records what each styled glyph
// was given, and both must agree with their maps. Two are needed because a copied glyph has to
// take a style from the target's list and not keep the source's.
TEST(ZuWordStyles, RandomSettersCopiesAndDeletionsKeepStylesShared) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    // The standard fixes mt19937's output, and taking a remainder instead of using a distribution
    // keeps the steps the same with any library, so a failing seed can be run again.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TZuWord docs[2];
    std::map<TWdGlyph*, TDecorateValues> models[2];
    auto addRandom = [&](int d) {
      TZuWord& doc = docs[d];
      const int kind = pick(6);
      std::unique_ptr<TWdGlyph> g;
      switch (kind) {
        case 0:
        case 1:
          g = std::make_unique<TWdChar>(doc);
          break;
        case 2:
          g = std::make_unique<TWdVarChar>(doc);
          break;
        case 3:
          g = std::make_unique<TWdOpeVar>(doc);
          break;
        case 4:
          g = std::make_unique<TWdOpeHistChar>(doc);
          break;
        default:
          g = std::make_unique<TWdOpeReturn>(doc);
          break;
      }
      TWdGlyph* added = g.get();
      doc.InsertGlyph(pick(doc.GetCount() + 1), std::move(g));
      if (StyleOf(added) != nullptr) models[d][added] = Initial();
    };
    // "a" and "A" differ in case alone, so a comparison that ignores case would merge two styles
    // and fail the check.
    const std::string faces[] = {"", "a", "A", kMincho};
    for (int step = 0; step < 400; ++step) {
      const int d = pick(2);
      TZuWord& doc = docs[d];
      const int action = pick(10);
      // An empty document gets a glyph, which keeps pick(0), a remainder by zero, out of the
      // branches below. Otherwise actions 0, 1 and 2 add, delete and copy, and the other seven go
      // to the setters.
      if (action == 0 || doc.GetCount() == 0) {
        addRandom(d);
      } else if (action == 1) {
        const int i = pick(doc.GetCount());
        // The entry goes while the pointer still names the glyph; a later glyph may be allocated
        // at the same address and must not find old values.
        models[d].erase(doc.GetGlyph(i));
        doc.DeleteGlyph(i);
      } else if (action == 2) {
        const TZuWord& src = docs[1 - d];
        const int first = src.GetCount() == 0 ? 0 : pick(src.GetCount());
        // The range runs one step past the list on either side. With 5 glyphs last is -1 to 5, and
        // both -1 and 5 mean up to glyph 4.
        const int last = pick(src.GetCount() + 2) - 1;
        const int before = doc.GetCount();
        doc.AppendCopies(src, first, last);
        // The model's own reading of the rule: a last outside the list means the final glyph, and
        // an end before first copies nothing, for example first 3 and last 1. An empty source
        // gives end -1 and a count of 0.
        const int end = last < 0 || last >= src.GetCount() ? src.GetCount() - 1 : last;
        for (int k = 0; before + k < doc.GetCount(); ++k) {
          TWdGlyph* copy = doc.GetGlyph(before + k);
          if (StyleOf(copy) != nullptr) models[d][copy] = models[1 - d].at(src.GetGlyph(first + k));
        }
        ASSERT_EQ(doc.GetCount() - before, end < first ? 0 : end - first + 1);
      } else {
        TWdGlyph* g = doc.GetGlyph(pick(doc.GetCount()));
        if (StyleOf(g) == nullptr) continue;
        TDecorateValues& v = models[d][g];
        // The three values -1, 0 and 1 are few enough that glyphs often meet on equal values, so
        // styles have to join as well as split. Size, flags and no-break add 1 and stay within 0
        // to 2.
        const int value = pick(3) - 1;
        switch (pick(10)) {
          case 0:
            g->SetColor(value);
            v.Color = value;
            break;
          case 1:
            g->SetBorderColor(value);
            v.BorderColor = value;
            break;
          case 2:
            g->SetShadowColor(value);
            v.ShadowColor = value;
            break;
          case 3:
            g->SetSize(value + 1);
            v.Size = value + 1;
            break;
          case 4:
            g->SetFlags(static_cast<std::uint8_t>(value + 1));
            v.Flags = static_cast<std::uint8_t>(value + 1);
            break;
          case 5: {
            const std::string& f = faces[pick(4)];
            g->SetFace(f);
            v.Face = f;
            break;
          }
          case 6:
            g->SetNoBreak(static_cast<std::uint8_t>(value + 1));
            v.NoBreak = static_cast<std::uint8_t>(value + 1);
            break;
          case 7: {
            const std::string r = value == 0 ? "" : "か";
            g->SetRuby(r);
            v.Ruby = r;
            break;
          }
          case 8:
            g->SetBorder(value);
            v.BorderWidth = value;
            break;
          default:
            g->SetShadow(value);
            v.ShadowOffset = value;
            break;
        }
      }
      // An ASSERT inside the helper only returns from the helper; this wrapper stops the test too,
      // before more steps run on a broken list. Both documents are checked since a copy must leave
      // its source as it was.
      ASSERT_NO_FATAL_FAILURE(ExpectStylesSound(docs[0], models[0]));
      ASSERT_NO_FATAL_FAILURE(ExpectStylesSound(docs[1], models[1]));
    }
    for (TZuWord& doc : docs) {
      doc.Clear();
      EXPECT_EQ(doc.Styles.Count(), 0);
    }
  }
}

// Three glyphs trace a style's life: joined when values are equal, split when one of several
// holders changes, rewritten in place for a lone holder, and freed with the last one.
TEST(ZuWordStyles, ChangeStyleSharesSplitsRejoinsAndReleases) {
  TZuWord doc;
  TWdChar* a = AddChar(doc, 'a');
  TWdChar* b = AddChar(doc, 'b');
  ASSERT_EQ(doc.Styles.Count(), 1);
  EXPECT_EQ(a->Style, b->Style);
  EXPECT_EQ(a->Style->RefCount, 2);
  TDecorate* shared = a->Style;

  b->SetColor(0x0000FF);
  EXPECT_EQ(doc.Styles.Count(), 2);
  EXPECT_EQ(a->Style, shared);
  EXPECT_EQ(a->GetColor(), -1);
  EXPECT_EQ(b->GetColor(), 0x0000FF);
  EXPECT_EQ(shared->RefCount, 1);
  EXPECT_EQ(b->Style->RefCount, 1);

  // Back to the first one's values: the two share again, and the lone style is gone.
  b->SetColor(-1);
  EXPECT_EQ(b->Style, shared);
  EXPECT_EQ(shared->RefCount, 2);
  EXPECT_EQ(doc.Styles.Count(), 1);

  // A lone holder's change rewrites its style where it stands.
  TWdChar* c = AddChar(doc, 'c');
  c->SetSize(30);
  TDecorate* own = c->Style;
  c->SetSize(40);
  EXPECT_EQ(c->Style, own);
  EXPECT_EQ(own->Size, 40);

  // Glyph c goes first and takes its own style along; a and b then leave one at a time, so shared
  // drops from 2 to 1 and is freed at 0.
  doc.DeleteGlyph(doc.IndexOf(c));
  EXPECT_EQ(doc.Styles.IndexOf(own), -1);
  doc.DeleteGlyph(0);
  EXPECT_EQ(shared->RefCount, 1);
  doc.DeleteGlyph(0);
  EXPECT_EQ(doc.Styles.Count(), 0);
}

TEST(ZuWordStyles, EqualityIsOverTheTenValuesWithExactStrings) {
  TDecorate s;
  s.SetValues(Initial());
  s.RefCount = 7;
  EXPECT_TRUE(s.Equals(Initial()));
  TDecorateValues v = Initial();
  v.Face = "a";
  s.Face = "A";
  EXPECT_FALSE(s.Equals(v));
  s.Face = "a";
  EXPECT_TRUE(s.Equals(v));
  v.Ruby = "か";
  EXPECT_FALSE(s.Equals(v));

  TZuWord doc;
  TDecorate* first = doc.Styles.AddStyle(v);
  // A stream's styles are appended without merging; FindStyle answers the first.
  doc.Styles.AppendStored(v, 3);
  EXPECT_EQ(doc.Styles.FindStyle(v), first);
  // AddStyle counts a hold each time: 1 from the first call and 2 after this one, found again
  // although an equal stored style follows it in the list.
  EXPECT_EQ(doc.Styles.AddStyle(v), first);
  EXPECT_EQ(first->RefCount, 2);
}

// Widths given per code, and the font each request named.
class TAbcRasterizer : public platform::TNullFontRasterizer {
 public:
  // The request is recorded before the lookup, so a test sees which font was asked for even when
  // the code has no widths. A Face still empty means that no request came.
  std::optional<platform::TAbcWidths> CharAbcWidths(const std::string& face, std::int32_t size,
                                                    std::uint8_t flags,
                                                    std::uint16_t code) override {
    Face = face;
    Size = size;
    Flags = flags;
    const auto it = Widths.find(code);
    if (it == Widths.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::uint16_t, platform::TAbcWidths> Widths;
  std::string Face;
  std::int32_t Size = 0;
  std::uint8_t Flags = 0;
};

using TListCatalog = test::TListFontCatalog;

// Installs a glyph renderer over the given faces for the test's length.
class ZuWordMeasure : public ::testing::Test {
 protected:
  // FontPixelMan is a global built over this fixture's catalogue and rasteriser, so TearDown has
  // to free it before those two members go. It must also be null again for the test that runs
  // without a renderer.
  void Install(std::vector<std::string> faces) {
    for (const std::string& f : faces) m_catalog.List.push_back({f, true, true, SHIFTJIS_CHARSET});
    FontPixelMan = std::make_unique<TFontPixelManager>(m_catalog, m_fake);
  }
  void TearDown() override { FontPixelMan.reset(); }

  TListCatalog m_catalog;
  test::TFakeFontRasterizer m_fake;
};

TEST_F(ZuWordMeasure, TableWithFixedWidths) {
  struct Case {
    bool nil;
    std::int32_t size, border, shadow;
    std::uint8_t flags;
    const char* ruby;
    TCharExtent expected;
  };
  // Extents are width, then height. Size 0 with border and shadow -1 takes the document's
  // defaults, as a null style does: 20 + 2 * 1 + 2 = 24, the border on both sides and the shadow
  // once. Italic adds a fifth of 20 to the width. Ruby adds half the size to the height, 20 + 10 =
  // 30, and still 1 at size 1. A border of 3 gives 20 + 6 = 26.
  const Case cases[] = {
      {true, 0, 0, 0, 0, "", {24, 24}},
      {false, 0, -1, -1, 0, "", {24, 24}},
      {false, 20, 0, 0, kStyleItalic, "", {24, 20}},
      {false, 20, 0, 0, 0, "かな", {20, 30}},
      {false, 1, 0, 0, 0, "か", {1, 2}},
      {false, 20, 3, 0, 0, "", {26, 26}},
  };
  Install({kGothic});
  TZuWord doc;
  doc.DefaultSize = 20;
  doc.DefaultBorderWidth = 1;
  doc.DefaultShadowOffset = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.size << " " << c.border << " " << c.shadow << " " << c.ruby);
    TDecorateValues v = Initial();
    v.Size = c.size;
    v.BorderWidth = c.border;
    v.ShadowOffset = c.shadow;
    v.Flags = c.flags;
    v.Ruby = c.ruby;
    TDecorate* style = c.nil ? nullptr : doc.Styles.AddStyle(v);
    EXPECT_EQ(doc.Styles.MeasureChar(style, kKanji, false), c.expected);
    // An ASCII letter is as wide as a kanji while widths are fixed.
    EXPECT_EQ(doc.Styles.MeasureChar(style, 'i', false), c.expected);
  }
}

TEST_F(ZuWordMeasure, MeasuredWidthsAndFaceFallback) {
  Install({kGothic, kMincho});
  TAbcRasterizer abc;
  abc.Widths['A'] = {1, 10, 3};
  abc.Widths['B'] = {2, 9, -4};
  abc.Widths['C'] = {-1, 8, 0};
  TZuWord doc(&abc);
  doc.FontChangeable = 0;
  TDecorateValues v = Initial();
  v.Size = 20;
  v.Face = kMincho;
  v.Flags = kStyleBold;
  TDecorate* mincho = doc.Styles.AddStyle(v);
  // The three widths add up, 1 + 10 + 3 = 14. For 'B' the negative last part is left out, 2 + 9 =
  // 11, while for 'C' the negative first part counts, -1 + 8 = 7. The height stays the size, 20.
  EXPECT_EQ(doc.Styles.MeasureChar(mincho, 'A', false), (TCharExtent{14, 20}));
  EXPECT_EQ(abc.Face, kMincho);
  EXPECT_EQ(abc.Size, 20);
  EXPECT_EQ(abc.Flags, platform::FONT_BOLD);
  EXPECT_EQ(doc.Styles.MeasureChar(mincho, 'B', false), (TCharExtent{11, 20}));
  EXPECT_EQ(doc.Styles.MeasureChar(mincho, 'C', false), (TCharExtent{7, 20}));
  // A code the face cannot measure keeps the height as its width.
  EXPECT_EQ(doc.Styles.MeasureChar(mincho, 'Z', false), (TCharExtent{20, 20}));

  v.Face = "Not Installed";
  v.Flags = kStyleItalic;
  TDecorate* missing = doc.Styles.AddStyle(v);
  // The catalogue lacks this face, so the font falls back to kGothic. The last argument asks for
  // underline, which shows in the flags but not in the width; the extra 4 is the italic's fifth of
  // 20.
  EXPECT_EQ(doc.Styles.MeasureChar(missing, 'A', true), (TCharExtent{14 + 4, 20}));
  EXPECT_EQ(doc.Styles.SelectedFace(), kGothic);
  EXPECT_EQ(abc.Face, kGothic);
  EXPECT_EQ(abc.Flags, platform::FONT_ITALIC | platform::FONT_UNDERLINE);
  EXPECT_EQ(doc.Styles.FontRecord().lfItalic, 1);
  EXPECT_EQ(doc.Styles.FontRecord().lfUnderline, 1);
  // The weight is back to normal: the bold of the style measured before must not linger in the
  // record.
  EXPECT_EQ(doc.Styles.FontRecord().lfWeight, 400);

  // An empty face is the document's default one, size 0 the default size.
  doc.DefaultFace = kMincho;
  doc.DefaultSize = 16;
  TDecorate* plain = doc.Styles.AddStyle(Initial());
  doc.Styles.MeasureChar(plain, 'A', false);
  EXPECT_EQ(abc.Face, kMincho);
  EXPECT_EQ(abc.Size, 16);
}

TEST_F(ZuWordMeasure, WithoutTheDefaultFaceThePreviousFontStays) {
  Install({kMincho});
  TAbcRasterizer abc;
  abc.Widths['A'] = {0, 5, 1};
  TZuWord doc(&abc);
  doc.FontChangeable = 0;
  TDecorateValues v = Initial();
  v.Size = 10;
  TDecorate* defaultFace = doc.Styles.AddStyle(v);
  // Nothing selected yet: as wide as high, and the rasteriser is not asked.
  EXPECT_EQ(doc.Styles.MeasureChar(defaultFace, 'A', false), (TCharExtent{10, 10}));
  EXPECT_EQ(abc.Face, "");
  v.Face = kMincho;
  v.Size = 12;
  TDecorate* mincho = doc.Styles.AddStyle(v);
  EXPECT_EQ(doc.Styles.MeasureChar(mincho, 'A', false), (TCharExtent{6, 12}));
  // Neither this face nor the default one, kGothic, is installed, so the font chosen for kMincho
  // stays in use.
  v.Face = "Elsewhere";
  TDecorate* missing = doc.Styles.AddStyle(v);
  doc.Styles.MeasureChar(missing, 'A', false);
  EXPECT_EQ(doc.Styles.SelectedFace(), kMincho);
  EXPECT_EQ(abc.Face, kMincho);
}

TEST(ZuWordMeasureNoRenderer, NoFontEverSelectedMeasuresAsWideAsHigh) {
  // A renderer left over from another test would let a font be selected and change the sizes
  // below.
  ASSERT_EQ(FontPixelMan, nullptr);
  TAbcRasterizer abc;
  abc.Widths['A'] = {0, 5, 1};
  TZuWord doc(&abc);
  doc.FontChangeable = 0;
  // A null style has the default size, 12 in a new document. The widths known for 'A' are not
  // used, because no font has been selected to measure it with.
  EXPECT_EQ(doc.Styles.MeasureChar(nullptr, 'A', false), (TCharExtent{12, 12}));
  TWdChar* ch = AddChar(doc, 'A');
  ch->SetSize(30);
  ch->Measure();
  EXPECT_EQ(ch->Width, 30);
  EXPECT_EQ(ch->Height, 30);
}

TEST(ZuWordGlyphs, CreateGlyphByKind) {
  struct Case {
    std::uint8_t kind;
    const std::type_info* type;  // null: no glyph
  };
  // The top bit is not part of the kind: 0x81 makes the same glyph as 1 and 0x89 the same as 9,
  // while 0x80 and 0x88 come down to 0 and 8, which make none. 0xFF becomes 127, which makes none
  // either.
  const Case cases[] = {
      {0, nullptr},
      {8, nullptr},
      {11, nullptr},
      {0x88, nullptr},
      {0x80, nullptr},
      {0xFF, nullptr},
      {1, &typeid(TWdChar)},
      {0x81, &typeid(TWdChar)},
      {2, &typeid(TWdOpeAlign)},
      {3, &typeid(TWdOpeReturn)},
      {4, &typeid(TWdOpeIndent)},
      {5, &typeid(TWdOpeUndent)},
      {6, &typeid(TWdOpeEvent)},
      {7, &typeid(TWdOpeVar)},
      {9, &typeid(TWdImg)},
      {0x89, &typeid(TWdImg)},
      {10, &typeid(TWdOpeHistChar)},
  };
  TZuWord doc;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::unique_ptr<TWdGlyph> g = doc.CreateGlyph(c.kind);
    if (c.type == nullptr) {
      EXPECT_EQ(g, nullptr);
      continue;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(typeid(*g), *c.type);
    EXPECT_EQ(g->GetKind(), c.kind & 0x7F);
    EXPECT_EQ(doc.GetCount(), 0);
  }
  EXPECT_EQ(doc.Styles.Count(), 0);
}

TEST(ZuWordGlyphs, KindsCountsAndBaseAnswers) {
  TZuWord doc;
  struct Case {
    std::unique_ptr<TWdGlyph> glyph;
    std::uint8_t kind;
    std::int32_t count;
  };
  // The glyphs hold styles of doc without being in its list; declared after doc, they are
  // destroyed before it. TWdVarChar and TWdVarReturn answer the same kind as TWdChar and
  // TWdOpeReturn but count for no character.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TWdGlyph>(doc), 0, 0});
  cases.push_back({std::make_unique<TWdRow>(doc), 0, 0});
  cases.push_back({std::make_unique<TWdPage>(doc), 0, 0});
  cases.push_back({std::make_unique<TWdSpace>(doc), 0, 0});
  cases.push_back({std::make_unique<TWdChar>(doc), 1, 1});
  cases.push_back({std::make_unique<TWdVarChar>(doc), 1, 0});
  cases.push_back({std::make_unique<TWdOpeAlign>(doc), 2, 1});
  cases.push_back({std::make_unique<TWdOpeReturn>(doc), 3, 1});
  cases.push_back({std::make_unique<TWdVarReturn>(doc), 3, 0});
  cases.push_back({std::make_unique<TWdOpeIndent>(doc), 4, 1});
  cases.push_back({std::make_unique<TWdOpeUndent>(doc), 5, 1});
  cases.push_back({std::make_unique<TWdOpeEvent>(doc), 6, 1});
  cases.push_back({std::make_unique<TWdOpeVar>(doc), 7, 1});
  cases.push_back({std::make_unique<TWdImg>(doc), 9, 1});
  cases.push_back({std::make_unique<TWdOpeHistChar>(doc), 10, 1});
  for (const Case& c : cases) {
    TWdGlyph& g = *c.glyph;
    SCOPED_TRACE(typeid(g).name());
    EXPECT_EQ(g.GetKind(), c.kind);
    EXPECT_EQ(g.GetCharCount(), c.count);
    EXPECT_EQ(g.GetFirstCounted(), c.count == 1 ? &g : nullptr);
    EXPECT_EQ(g.GetChild(0), nullptr);
    EXPECT_EQ(g.GetChild(-1), nullptr);
    EXPECT_EQ(g.GetPage(), dynamic_cast<TWdPage*>(&g));
    // No code yet: one zero byte, never an empty string; a composite joins its (no) children.
    const bool composite = dynamic_cast<TWdComposite*>(&g) != nullptr;
    EXPECT_EQ(g.GetText(), composite ? std::string() : std::string(1, '\0'));
  }
  // The initial style of a character and of a variable.
  EXPECT_TRUE(StyleOf(cases[4].glyph.get())->Equals(Initial()));
  EXPECT_EQ(StyleOf(cases[4].glyph.get()), StyleOf(cases[12].glyph.get()));
  EXPECT_EQ(StyleOf(cases[4].glyph.get())->RefCount, 4);  // char, var char, var, hist char
  EXPECT_EQ(cases[4].glyph->GetAlpha(), 0);
  EXPECT_EQ(cases[0].glyph->GetAlpha(), 255);
  std::string names;
  for (const char* name : AlignNameTable) names += std::string(name) + ",";
  EXPECT_EQ(names, ",LEFT,RIGHT,CENTER,TOP,BOTTOM,");
  cases.clear();
  EXPECT_EQ(doc.Styles.Count(), 0);
}

TEST(ZuWordGlyphs, OverriddenAnswers) {
  TZuWord doc;
  doc.DefaultBorderWidth = 5;
  doc.DefaultShadowOffset = 6;
  doc.WrapWidth = 321;
  TWdChar* ch = AddChar(doc, kKanji);
  EXPECT_EQ(ch->GetText(), "\x8a\xbf");
  EXPECT_EQ(ch->GetPlainText(), "\x8a\xbf");
  // For a character -1 is answered with the document's default; the variable further down gives
  // back the -1 it stores.
  ch->SetBorder(-1);
  ch->SetShadow(-1);
  EXPECT_EQ(ch->GetBorder(), 5);
  EXPECT_EQ(ch->GetShadow(), 6);
  ch->SetAlpha(300);
  EXPECT_EQ(ch->GetAlpha(), 255);
  ch->SetAlpha(-4);
  EXPECT_EQ(ch->GetAlpha(), 0);
  ch->SetAlpha(99);
  ch->Render(false);
  EXPECT_EQ(ch->GetAlpha(), 99);
  // Rendering with true puts alpha back to 0, while false leaves the 99 alone.
  ch->Render(true);
  EXPECT_EQ(ch->GetAlpha(), 0);

  TWdOpeVar* var = Add<TWdOpeVar>(doc);
  var->SetBorder(-1);
  var->SetShadow(-1);
  EXPECT_EQ(var->GetBorder(), -1);
  EXPECT_EQ(var->GetShadow(), -1);
  var->SetName("$x");
  EXPECT_EQ(var->Expression, "$x");

  TWdOpeEvent* event = Add<TWdOpeEvent>(doc);
  EXPECT_EQ(event->GetWait(), 0);
  // An event's wait is its End field, so SetWait(0) leaves the answer at 1.
  event->End = 1;
  event->SetWait(0);
  EXPECT_EQ(event->GetWait(), 1);

  TWdVarReturn* varReturn = Add<TWdVarReturn>(doc);
  varReturn->Clear = 1;
  EXPECT_EQ(varReturn->GetClear(), 0);
  EXPECT_EQ(varReturn->GetHeight(), 0);
  EXPECT_EQ(varReturn->GetPlainText(), "\r\n");

  TWdPage page(doc);
  page.Width = 5;
  EXPECT_EQ(page.GetWidth(), 321);
  EXPECT_EQ(page.GetSurfaceY(), 0);
}

TEST(ZuWordGlyphs, PreviousAndNextStopAtLineBreaks) {
  TZuWord doc;
  TWdChar* a = AddChar(doc, 'a');
  TWdOpeReturn* ret = Add<TWdOpeReturn>(doc);
  TWdChar* b = AddChar(doc, 'b');
  TWdChar* c = AddChar(doc, 'c');
  EXPECT_EQ(a->Previous(), nullptr);
  EXPECT_EQ(a->Next(), ret);
  // A break belongs to the line it ends: it is the neighbour after a, but nothing follows it, and
  // b starts afresh with nothing before.
  EXPECT_EQ(ret->Previous(), a);
  EXPECT_EQ(ret->Next(), nullptr);
  EXPECT_EQ(b->Previous(), nullptr);
  EXPECT_EQ(b->Next(), c);
  EXPECT_EQ(c->Previous(), b);
  EXPECT_EQ(c->Next(), nullptr);
}

TEST(ZuWordGlyphs, CompositeChildrenCountedAndVisible) {
  TZuWord doc;
  TWdRow row(doc);
  // AddOwned takes this plain allocation over; RemoveOwned later gives it back, which is why the
  // test deletes it itself. The other children belong to the document, and the row only refers to
  // them.
  auto* space = new TWdSpace(doc);
  row.AddOwned(space);
  TWdVarChar* varChar = Add<TWdVarChar>(doc);
  TWdChar* c1 = AddChar(doc, 'x');
  TWdOpeAlign* align = Add<TWdOpeAlign>(doc);
  TWdVarReturn* varReturn = Add<TWdVarReturn>(doc);
  for (TWdGlyph* g :
       {static_cast<TWdGlyph*>(space), static_cast<TWdGlyph*>(varChar), static_cast<TWdGlyph*>(c1),
        static_cast<TWdGlyph*>(align), static_cast<TWdGlyph*>(varReturn)}) {
    row.AddChild(g);
    g->Parent = &row;
  }
  EXPECT_EQ(row.GetFirstCounted(), c1);
  EXPECT_EQ(row.GetLastCounted(), align);
  EXPECT_TRUE(row.HasVisible());
  EXPECT_EQ(row.IndexOfChild(align), 3);
  EXPECT_EQ(row.GetFirstChild(), space);
  EXPECT_EQ(row.GetLastChild(), varReturn);
  EXPECT_EQ(row.GetChild(5), nullptr);
  // Index 9 is out of range and does nothing. The next two calls both use 1 because removing
  // varChar moves c1 into its place; space, align and varReturn are left, none of them visible.
  row.DeleteChild(9);
  row.DeleteChild(1);
  row.DeleteChild(1);
  EXPECT_EQ(row.GetChildCount(), 3);
  EXPECT_FALSE(row.HasVisible());
  EXPECT_EQ(row.IndexOfChild(c1), -1);
  EXPECT_EQ(c1->Parent, nullptr);
  EXPECT_EQ(align->Parent, &row);
  row.RemoveOwned(space);
  EXPECT_TRUE(row.Owned.empty());
  delete space;  // left the row's children as it went
  EXPECT_EQ(row.GetChildCount(), 2);
}

TEST(ZuWordGlyphs, PlainTextStopsAtTheFirstHiddenGlyph) {
  TZuWord doc;
  struct Case {
    std::vector<std::pair<char, int>> glyphs;  // code ('\n' a line break), alpha
    std::string expected;
  };
  // Alpha 1 is enough to be shown. In the second case A, B and the break are taken, C with alpha 0
  // ends the text, and D is not reached though it is opaque.
  const Case cases[] = {
      {{{'A', 0}, {'B', 255}, {'C', 255}}, ""},
      {{{'A', 255}, {'B', 1}, {'\n', 255}, {'C', 0}, {'D', 255}}, "AB\r\n"},
      {{{'A', 255}, {'\n', 255}, {'B', 255}}, "A\r\nB"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    doc.Clear();
    TWdRow row(doc);
    for (const auto& [code, alpha] : c.glyphs) {
      TWdGlyph* g = code == '\n' ? static_cast<TWdGlyph*>(Add<TWdOpeReturn>(doc))
                                 : AddChar(doc, static_cast<std::uint8_t>(code), alpha);
      row.AddChild(g);
    }
    EXPECT_EQ(row.GetPlainText(), c.expected);
  }
}

// A row lists the document's glyphs as children, and they point back through Parent. Whichever
// side goes first has to clear the other side's pointers.
TEST(ZuWordGlyphs, FreeingPagesAndGlyphsInEitherOrder) {
  for (const bool pageFirst : {true, false}) {
    SCOPED_TRACE(pageFirst);
    TZuWord doc;
    doc.XOrigin = 10;
    doc.YOrigin = 20;
    auto page = std::make_unique<TWdPage>(doc);
    auto* row = new TWdRow(doc);
    page->AddOwned(row);
    page->AddChild(row);
    row->Parent = page.get();
    row->Y = 5;
    std::vector<TWdChar*> chars;
    for (int i = 0; i < 3; ++i) {
      TWdChar* ch = AddChar(doc, static_cast<std::uint16_t>('a' + i));
      ch->X = 3 + 8 * i;
      ch->Y = 1;
      ch->Width = 8;
      ch->Height = 9;
      row->AddChild(ch);
      ch->Parent = row;
      chars.push_back(ch);
    }
    EXPECT_EQ(chars[0]->GetPage(), page.get());
    chars[0]->Invalidate();
    ASSERT_EQ(doc.DirtyRects.size(), 1u);
    // Left is 10 + 3 = 13 and top 20 + 5 + 1 = 26, adding origin, row and character; the width 8
    // and height 9 give 21 and 35.
    EXPECT_EQ(doc.DirtyRects[0], Rect(13, 26, 21, 35));
    doc.Paging = 0;
    page->ScrollOffset = 4;
    // Without paging the scroll offset is taken off: 20 + 5 + 1 - 4 = 22. The surface position
    // leaves out origin and scroll: 3 + 8 = 11 and 5 + 1 = 6.
    EXPECT_EQ(chars[1]->GetScreenY(), 22);
    EXPECT_EQ(chars[1]->GetSurfaceX(), 11);
    EXPECT_EQ(chars[1]->GetSurfaceY(), 6);
    if (pageFirst) {
      page.reset();
      for (TWdChar* ch : chars) {
        EXPECT_EQ(ch->Parent, nullptr);
        EXPECT_EQ(ch->GetPage(), nullptr);
        // With no page the origin is not added, so the screen position is the bare X. Invalidate
        // has to cope with the missing page as well.
        EXPECT_EQ(ch->GetScreenX(), ch->X);
        ch->Invalidate();
      }
      doc.Clear();
    } else {
      doc.DeleteGlyph(1);
      EXPECT_EQ(row->GetChildCount(), 2);
      EXPECT_EQ(row->GetText(), "ac");
      doc.Clear();
      EXPECT_EQ(row->GetChildCount(), 0);
      EXPECT_EQ(page->GetText(), "");
      page.reset();
    }
    EXPECT_EQ(doc.Styles.Count(), 0);
  }
}

TEST(ZuWordDocument, InitialValues) {
  TZuWord doc;
  EXPECT_EQ(doc.DefaultSize, 12);
  EXPECT_EQ(doc.DefaultFace, kGothic);
  EXPECT_EQ(doc.DefaultColor, 0);
  EXPECT_EQ(doc.PageHeight, 0);
  EXPECT_EQ(doc.WrapWidth, 0);
  EXPECT_EQ(doc.LineSpacing, 0);
  EXPECT_EQ(doc.Paging, 1);
  EXPECT_EQ(doc.LinkColor, 0xFF0000);
  EXPECT_EQ(doc.HoverColor, 0x8000);
  EXPECT_EQ(doc.FadeTime, 1);
  EXPECT_EQ(doc.DefaultBorderColor, 0x808080);
  EXPECT_EQ(doc.Alpha, 255);
  EXPECT_EQ(doc.Paused, 0);
  EXPECT_EQ(doc.Speed, 0);
  EXPECT_EQ(doc.EventsOn, 0);
  EXPECT_EQ(doc.AntiAliasLevel, 3);
  EXPECT_EQ(doc.DefaultShadowColor, 0);
  EXPECT_EQ(doc.DefaultBorderWidth, 0);
  EXPECT_EQ(doc.DefaultShadowOffset, 0);
  EXPECT_EQ(doc.FontChangeable, 1);
  EXPECT_EQ(doc.StyleBase, 0);
  EXPECT_NE(doc.Surface, nullptr);
  EXPECT_NE(doc.MaskSurface, nullptr);
  EXPECT_EQ(doc.Target, nullptr);
  doc.SetFadeTime(40);
  EXPECT_EQ(doc.FadeTime, 40);
}

TEST(ZuWordDocument, GlyphListOutOfRangeDoesNothing) {
  TZuWord doc;
  AddChar(doc, 'a');
  // A position may be at most the count, so 5 and -1 are refused. The call has taken ownership by
  // then, so the refused glyphs are destroyed and the shared style is back to one holder.
  doc.InsertGlyph(5, std::make_unique<TWdChar>(doc));
  doc.InsertGlyph(-1, std::make_unique<TWdChar>(doc));
  EXPECT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(doc.Styles.Items(0)->RefCount, 1);
  doc.InsertGlyph(1, std::make_unique<TWdOpeReturn>(doc));
  doc.InsertGlyph(0, std::make_unique<TWdOpeAlign>(doc));
  EXPECT_EQ(doc.GetGlyph(0)->GetKind(), WK_ALIGN);
  EXPECT_EQ(doc.GetGlyph(2)->GetKind(), WK_RETURN);
  doc.DeleteGlyph(3);
  doc.DeleteGlyph(-1);
  EXPECT_EQ(doc.GetCount(), 3);
  EXPECT_EQ(doc.GetGlyph(3), nullptr);
  EXPECT_EQ(doc.GetGlyph(-1), nullptr);
  EXPECT_EQ(doc.IndexOf(nullptr), -1);
  doc.StyleBase = 4;
  doc.VarValues.push_back("$a=1");
  // This stored style claims 9 holders that do not exist; Clear has to drop it whatever its count.
  doc.Styles.AppendStored(Initial(), 9);
  doc.Clear();
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.Styles.Count(), 0);
  EXPECT_EQ(doc.StyleBase, 0);
  EXPECT_TRUE(doc.VarValues.empty());
}

TEST(ZuWordDocument, CharacterPositions) {
  TZuWord doc;
  EXPECT_EQ(doc.CharPosToGlyph(0), -1);
  AddChar(doc, 'a');
  Add<TWdVarChar>(doc);
  Add<TWdVarChar>(doc);
  AddChar(doc, 'b');
  Add<TWdOpeReturn>(doc);
  Add<TWdVarReturn>(doc);
  AddChar(doc, 'c');
  // A position p leads to the first glyph that has p counted characters before it. Position 1 is
  // therefore glyph 1, the uncounted TWdVarChar, and not 'b' at 3; position 3 is glyph 5. Four
  // characters are counted in all, so 4 lies past the last and gives -1.
  const std::int32_t expected[] = {0, 1, 4, 5, -1, -1};
  for (std::int32_t p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(doc.CharPosToGlyph(p), expected[p]);
    if (expected[p] >= 0) {
      EXPECT_EQ(doc.GlyphToCharPos(doc.GetGlyph(expected[p])), p);
    }
  }
  EXPECT_EQ(doc.CharPosToGlyph(-3), 0);
  // Glyphs 1 to 3 share position 1, so going to a position and back need not return the same
  // glyph: glyph 3 would lead to glyph 1.
  EXPECT_EQ(doc.GlyphToCharPos(doc.GetGlyph(3)), 1);
  EXPECT_EQ(doc.GlyphToCharPos(doc.GetGlyph(6)), 3);
  TWdChar stranger(doc);
  // A glyph outside the list, like null, gets the position after the last character, the total of
  // 4.
  EXPECT_EQ(doc.GlyphToCharPos(&stranger), 4);
  EXPECT_EQ(doc.GlyphToCharPos(nullptr), 4);
}

TEST(ZuWordDocument, AppendCopiesByClass) {
  TZuWord source;
  TWdChar* ch = AddChar(source, kKanji, 128);
  ch->SetColor(5);
  ch->SetRuby("かな");
  ch->Link = "link";
  ch->Hover = 1;
  ch->Wait = 7;
  ch->X = 1;
  ch->Y = 2;
  ch->Width = 3;
  ch->Height = 4;
  ch->RenderedRect = Rect(1, 2, 3, 4);
  TWdVarChar* varChar = Add<TWdVarChar>(source);
  varChar->Code = 'v';
  varChar->SetSize(18);
  TWdVarReturn* varReturn = Add<TWdVarReturn>(source);
  varReturn->Clear = 1;
  TWdImg* img = Add<TWdImg>(source);
  img->Source = "pic";
  img->VerticalAlign = AL_BOTTOM;
  // An empty list: the release and restore of a loaded one are the picture glyph tests'.
  img->Pictures = std::make_unique<TOrviImageList>();
  TWdOpeReturn* ret = Add<TWdOpeReturn>(source);
  ret->Clear = 1;
  TWdOpeAlign* align = Add<TWdOpeAlign>(source);
  align->Align = AL_CENTER;
  TWdOpeEvent* event = Add<TWdOpeEvent>(source);
  event->Name = "ev";
  event->End = 1;
  TWdOpeVar* named = Add<TWdOpeVar>(source);
  named->Expression = "$a";
  named->Compiled = std::make_unique<TOrviParser>();
  named->SetFlags(kStyleBold);
  named->Link = "l2";
  named->Wait = 3;
  TWdOpeHistChar* compiled = Add<TWdOpeHistChar>(source);
  compiled->Compiled = std::make_unique<TOrviParser>();

  EXPECT_TRUE(source.GetGlyph(3)->IsAnimated());

  TZuWord target;
  AddChar(target, 'z')->SetColor(5);
  target.AppendCopies(source, 0, -1);
  ASSERT_EQ(target.GetCount(), 1 + source.GetCount());
  // TWdVarChar is copied as TWdChar and TWdVarReturn as TWdOpeReturn, so glyphs that were not
  // counted in the source are counted in the target.
  const std::type_info* types[] = {
      &typeid(TWdChar),     &typeid(TWdChar),      &typeid(TWdOpeReturn),
      &typeid(TWdImg),      &typeid(TWdOpeReturn), &typeid(TWdOpeAlign),
      &typeid(TWdOpeEvent), &typeid(TWdOpeVar),    &typeid(TWdOpeHistChar)};
  for (int i = 0; i < source.GetCount(); ++i) {
    EXPECT_EQ(typeid(*target.GetGlyph(1 + i)), *types[i]) << i;
  }
  auto* c = static_cast<TWdChar*>(target.GetGlyph(1));
  EXPECT_EQ(c->Code, kKanji);
  EXPECT_EQ(c->Link, "link");
  EXPECT_EQ(c->Hover, 1);
  EXPECT_EQ(c->Alpha, 128);
  EXPECT_EQ(c->Wait, 7);
  EXPECT_EQ(c->RenderedRect, Rect(1, 2, 3, 4));
  EXPECT_EQ(Rect(c->X, c->Y, c->Width, c->Height), Rect(1, 2, 3, 4));
  EXPECT_EQ(target.Styles.IndexOf(c->Style), 1);
  EXPECT_EQ(source.Styles.IndexOf(c->Style), -1);
  EXPECT_TRUE(c->Style->Equals(ch->Style->Values()));
  EXPECT_EQ(static_cast<TWdChar*>(target.GetGlyph(2))->GetSize(), 18);
  EXPECT_EQ(target.GetGlyph(2)->GetCharCount(), 1);
  EXPECT_EQ(target.GetGlyph(3)->GetClear(), 0);
  auto* i = static_cast<TWdImg*>(target.GetGlyph(4));
  EXPECT_EQ(i->Source, "pic");
  EXPECT_EQ(i->VerticalAlign, AL_BOTTOM);
  // The source name travels but the picture list does not, so the copy is not animated as its
  // original is.
  EXPECT_EQ(i->Pictures, nullptr);
  EXPECT_FALSE(i->IsAnimated());
  EXPECT_EQ(target.GetGlyph(5)->GetClear(), 1);
  EXPECT_EQ(target.GetGlyph(6)->GetAlign(), AL_CENTER);
  EXPECT_EQ(target.GetGlyph(7)->GetName(), "ev");
  EXPECT_EQ(target.GetGlyph(7)->GetWait(), 1);
  auto* v = static_cast<TWdOpeVar*>(target.GetGlyph(8));
  EXPECT_EQ(v->Expression, "$a");
  EXPECT_EQ(v->Compiled, nullptr);  // the text is compiled again when expanded
  EXPECT_EQ(v->Link, "l2");
  EXPECT_EQ(v->Wait, 3);
  EXPECT_EQ(v->GetFlags(), kStyleBold);
  EXPECT_GE(target.Styles.IndexOf(v->Style), 0);
  // This glyph was given no expression text to compile again, so its copy needs a compiled form.
  EXPECT_NE(static_cast<TWdOpeVar*>(target.GetGlyph(9))->Compiled, nullptr);

  struct Range {
    std::int32_t first, last, count;
  };
  for (const Range r :
       {Range{0, 100, 9}, Range{2, 4, 3}, Range{4, 3, 0}, Range{8, 8, 1}, Range{8, -5, 1}}) {
    SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
    TZuWord part;
    part.AppendCopies(source, r.first, r.last);
    EXPECT_EQ(part.GetCount(), r.count);
  }
  source.Clear();
  target.DeleteGlyph(1);
  // Left: the first glyph's, the variable character's, the bold variable's, the initial one.
  EXPECT_EQ(target.Styles.Count(), 4);
}

TEST(ZuWordDocument, EventsAndDirtyRectangles) {
  TZuWord doc;
  doc.DoEvent("nobody");
  std::vector<std::string> seen;
  doc.OnEvent = [&](TZuWord& d, const std::string& name) {
    EXPECT_EQ(&d, &doc);
    seen.push_back(name);
  };
  doc.DoEvent("one");
  EXPECT_EQ(seen, std::vector<std::string>{"one"});
  // The first rectangle has no width and the second has its right edge left of its left edge; both
  // are empty, and only the third is kept.
  doc.AddDirtyRect(Rect(0, 0, 0, 5));
  doc.AddDirtyRect(Rect(4, 4, 2, 9));
  doc.AddDirtyRect(Rect(1, 2, 3, 4));
  ASSERT_EQ(doc.DirtyRects.size(), 1u);
  doc.ClearDirtyRects();
  EXPECT_TRUE(doc.DirtyRects.empty());
  TWdChar* ch = AddChar(doc, 'a');
  ch->X = 2;
  ch->Width = 0;
  ch->Height = 4;
  ch->Invalidate();
  EXPECT_TRUE(doc.DirtyRects.empty());
}

}  // namespace
}  // namespace orvi
