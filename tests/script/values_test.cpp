// Script values: shapes, conversions, text forms, array operations, references and the stream
// form.

#include "script/params/values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>

#include "core/jstrm.h"
#include "core/records.h"
#include "script/params/valuetext.h"
#include "support/cp932_oracle.h"
#include "support/error_of.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;

TEST(ValuesShape, NewValuesAndDims) {
  for (std::uint8_t kind : {PT_INT, PT_FLOAT, PT_BOOL, PT_STR}) {
    SCOPED_TRACE(int(kind));
    auto v = MakeParamOfKind(kind);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetKind(), kind);
    EXPECT_EQ(v->GetCount(), 1);
    EXPECT_EQ(v->GetDimCount(), 1);
    EXPECT_EQ(v->GetDimSize(0), 1);
    // Asking for a dimension past the last one reads as size 1 instead of failing.
    EXPECT_EQ(v->GetDimSize(5), 1);
  }
  EXPECT_EQ(MakeParamOfKind(0x84)->GetKind(), PT_STR);  // bit 7 ignored
  // A number that stands for no kind gives null, so callers must check the result. PT_NONE is
  // different: it gives an object whose kind reads 0.
  EXPECT_EQ(MakeParamOfKind(5), nullptr);
  EXPECT_EQ(MakeParamOfKind(PT_NONE)->GetKind(), 0);  // an unbound reference

  TParamInt v;
  v.SetInt(7);
  // Reshaping keeps what is already stored by flat index and fills the rest with zero: 2 x 3 makes
  // six elements, and the 7 stays at index 0.
  v.SetDims({2, 3});
  EXPECT_EQ(v.Items(), (std::vector<std::int32_t>{7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v.GetDimCount(), 2);
  EXPECT_EQ(v.GetDimSize(1), 3);
  // A plain write to a value that has dimensions drops the array: the six elements become one, and
  // the shape goes back to a single dimension.
  v.SetInt(9);
  EXPECT_EQ(v.Items(), std::vector<std::int32_t>{9});
  EXPECT_EQ(v.GetDimCount(), 1);
  v.SetCount(4);  // no dimensions, several elements: a scalar write touches element 0 only
  v.SetInt(5);
  EXPECT_EQ(v.Items(), (std::vector<std::int32_t>{5, 0, 0, 0}));

  // A size of zero is refused, and the message lists the sizes as they were passed.
  EXPECT_EQ(ErrorOf([&] { v.SetDims({3, 0}); }), "配列の要素数[3,0]が不正です");
  // The product is 4295032832, which is 65536 once cut to 32 bits. A check done in 32 bits would
  // let this shape through, so the element count has to be worked out in a wider type.
  EXPECT_EQ(ErrorOf([&] { v.SetDims({65536, 65537}); }), "配列の要素数[65536,65537]が不正です");
  // 4096 x 4097 is 16781312, just 4096 elements over the cap of 16777216.
  EXPECT_EQ(ErrorOf([&] {
              v.SetDims({4096, 4097});
            }),
            "配列の要素数[4096,4097]が不正です");  // past 16 Mi
  EXPECT_EQ(v.GetCount(), 4);                      // a failed SetDims changes nothing
  // Four elements make 0 to 3 the valid indexes. The message quotes the index that failed, for
  // reads and writes alike.
  EXPECT_EQ(ErrorOf([&] { v.GetIntAt(4); }), "[4]:配列の添字が不正です");
  EXPECT_EQ(ErrorOf([&] { v.SetIntAt(-1, 0); }), "[-1]:配列の添字が不正です");
  // Unlike a zero dimension, a count of zero is accepted and leaves an empty value, so even a
  // plain read then fails as index 0.
  v.SetCount(0);
  EXPECT_EQ(ErrorOf([&] { v.GetInt(); }), "[0]:配列の添字が不正です");  // no element 0 to read
}

TEST(ValuesText, TextToInteger) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Leading spaces are skipped, but a trailing space or a leading tab spoils the number. A sign
  // comes before the hex prefix, which may be $, x or 0x, so "-$10" is -16. Hex is held to the
  // signed range as well: "$FFFFFFFF" is refused and does not wrap to -1.
  const Case cases[] = {{" 12", 12},       {"12 ", 0},
                        {"+5", 5},         {"-$10", -16},
                        {"0X1f", 31},      {"x1F", 31},
                        {"$1F", 31},       {"0x10", 16},
                        {"2147483648", 0}, {"-2147483648", INT32_MIN},
                        {"$FFFFFFFF", 0},  {"$7FFFFFFF", INT32_MAX},
                        {"1.5", 0},        {"", 0},
                        {"-", 0},          {"$", 0},
                        {"0x", 0},         {"1e3", 0},
                        {"\t1", 0},        {"00012", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TParamStr s;
    s.SetStr(c.text);
    EXPECT_EQ(s.GetInt(), c.value);
    // TextToInt tells a failure apart by returning an empty optional, while GetInt turns the same
    // failure into 0. The fallback makes the two comparable.
    EXPECT_EQ(TextToInt(c.text).value_or(0), c.value);
  }
}

TEST(ValuesText, TextToFloatForms) {
  struct Case {
    const char* text;
    bool ok;
    long double value;
  };
  // Spaces are accepted on both sides here, unlike for integers. There must be a digit in the
  // mantissa and another after an "e", and the infinity, NaN and hex float forms that the C
  // library's strtold accepts are refused.
  const Case cases[] = {{"1.5", true, 1.5L},   {" -2.5 ", true, -2.5L}, {"+3", true, 3},
                        {".5", true, 0.5L},    {"5.", true, 5},         {"1e3", true, 1000},
                        {"1E-2", true, 0.01L}, {"2.5e+2", true, 250},   {"inf", false, 0},
                        {"nan", false, 0},     {"INF", false, 0},       {"0x1p3", false, 0},
                        {"1e", false, 0},      {"", false, 0},          {".", false, 0},
                        {"1,5", false, 0},     {"1.5x", false, 0},      {"- 1", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = TextToFloat(c.text);
    EXPECT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      // The comparison is exact on purpose. 0.01 has no finite binary form, so "1E-2" passes only
      // if it rounds to the same value as the literal.
      EXPECT_EQ(*v, c.value);
    }
  }
  // Correctly rounded: 0.1 is the nearest 80-bit value to a tenth.
  EXPECT_EQ(*TextToFloat("0.1"), 0.1L);
  // Numbers out of range still count as parsed: too large gives infinity and too small gives zero,
  // not an empty optional.
  EXPECT_EQ(*TextToFloat("1e5000"), HUGE_VALL);
  EXPECT_EQ(*TextToFloat("1e-5000"), 0.0L);
}

TEST(ValuesText, FloatToTextAndToInteger) {
  struct Case {
    long double value;
    const char* text;
  };
  // Text carries at most 15 significant digits and changes to the E form from 1E15 upwards and
  // below 0.00001. Rounding has to come before the form is chosen: 999999999999999.6 rounds up to
  // sixteen digits and so must print as 1E15. Negative zero loses its sign.
  const Case cases[] = {{0.5L, "0.5"},
                        {1e20L, "1E20"},
                        {1e15L, "1E15"},
                        {123456789012345.0L, "123456789012345"},
                        {0.00001L, "0.00001"},
                        {0.000001L, "1E-6"},
                        {1.0L / 3, "0.333333333333333"},
                        {2.0L / 3, "0.666666666666667"},
                        {-2.5L, "-2.5"},
                        {0.0L, "0"},
                        {-0.0L, "0"},
                        {100.0L, "100"},
                        {1.5e-7L, "1.5E-7"},
                        {999999999999999.4L, "999999999999999"},
                        {999999999999999.6L, "1E15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToText(c.value), c.text);
  }
  struct IntCase {
    long double value;
    std::int32_t expected;
  };
  // Fractions are cut toward zero, so -2.99 gives -2. In C++ a cast of NaN, infinity or a number
  // beyond the integer type is undefined, so these inputs need a defined result, which is 0.
  const IntCase ints[] = {{2.99L, 2},
                          {-2.99L, -2},
                          {4294967296.0L + 5, 5},  // the low 32 bits of the 64-bit result
                          {-1.0L, -1},
                          {std::numeric_limits<long double>::quiet_NaN(), 0},
                          {std::numeric_limits<long double>::infinity(), 0},
                          {-std::numeric_limits<long double>::infinity(), 0},
                          {1e30L, 0}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(FloatToInt(c.value), c.expected);
    TParamFloat f;
    f.SetFloat(c.value);
    EXPECT_EQ(f.GetInt(), c.expected);
  }
}

TEST(ValuesText, FlagsAndStoringAcrossKinds) {
  struct Case {
    const char* text;
    bool flag, flagAt;
  };
  // "2" separates the two reads: GetFlag also takes text that reads as a nonzero number, while
  // GetFlagAt accepts just the exact word "TRUE".
  const Case cases[] = {{"TRUE", true, true},    {"true", false, false}, {"2", true, false},
                        {"FALSE", false, false}, {"0", false, false},    {"abc", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TParamStr s;
    s.SetStr(c.text);
    EXPECT_EQ(s.GetFlag(), c.flag);
    EXPECT_EQ(s.GetFlagAt(0), c.flagAt);
    TParamFlag f;
    f.SetStr(c.text);  // storing text into a flag: only "TRUE"
    EXPECT_EQ(f.GetFlag(), std::string(c.text) == "TRUE");
  }
  TParamFlag f;
  // A flag keeps only truth, not the number stored: after 5 it reads back as 1.0.
  f.SetInt(5);
  EXPECT_EQ(f.GetStr(), "TRUE");
  EXPECT_EQ(f.GetFloat(), 1.0L);
  TParamInt i;
  i.SetFloat(-7.9L);
  EXPECT_EQ(i.GetInt(), -7);
  // The text form is not kept: "$10" is parsed to 16 on storing and comes back in decimal.
  i.SetStr("$10");
  EXPECT_EQ(i.GetStr(), "16");
  TParamStr s;
  s.SetFloat(0.25L);
  EXPECT_EQ(s.GetStr(), "0.25");
  s.SetFlag(false);
  EXPECT_EQ(s.GetStr(), "FALSE");
  TParamFloat x;
  x.SetStr(" 1.5e1 ");
  EXPECT_EQ(x.GetFloat(), 15.0L);
}

TEST(ValuesArrays, UniqueRemoveIndexOf) {
  TParamStr s;
  s.SetCount(3);
  s.SetStrAt(0, "a");
  s.SetStrAt(1, "A");
  s.SetStrAt(2, "a");
  // The first of each group of equals survives and the order is kept. Case counts, so "a" and "A"
  // both stay.
  s.Unique();
  EXPECT_EQ(s.Items(), (std::vector<std::string>{"a", "A"}));

  TParamFlag f;
  f.Items() = {1, 1, 0, 1};
  TParamFlag copy;
  // The copy is taken before Unique shrinks f, so it still holds all four flags for the removal
  // below.
  copy.AssignFrom(f);
  f.Unique();
  EXPECT_EQ(f.Items(), (std::vector<std::uint8_t>{1, 0}));
  TParamFlag no;
  no.SetFlag(false);
  // Every element equal to the given value goes, not just the first, and the others close up.
  copy.RemoveValue(&no);
  EXPECT_EQ(copy.Items(), (std::vector<std::uint8_t>{1, 1, 1}));

  TParamFloat fl;
  fl.Items() = {1.5L, 2, 1.5L};
  fl.RemoveValue(nullptr);  // removes 0.0: nothing here
  EXPECT_EQ(fl.GetCount(), 3);
  TParamInt one;
  one.SetFloat(1.9L);
  fl.Unique();
  EXPECT_EQ(fl.Items(), (std::vector<long double>{1.5L, 2}));

  struct Case {
    std::vector<std::string> items;
    std::string text;
    bool caseSensitive, partial;
    int expected;
  };
  // Without partial, the whole element must match, so "bc" skips "abcd" and finds "BC" at index 1.
  // An empty search text finds nothing, even as a partial match. Partial search must step by whole
  // characters, since the second byte of a two-byte character can equal an ASCII one.
  const Case cases[] = {
      {{"abcd", "bc"}, "BC", false, true, 0},
      {{"abcd", "BC"}, "bc", true, false, -1},
      {{"abcd", "BC"}, "bc", false, false, 1},
      {{"x", "y"}, "", false, true, -1},
      {{"ＡＢＣ"}, "ａｂｃ", false, false, 0},  // full-width letters fold
      {{"ア"}, "ヂ", false, false, -1},         // 83 41 and 83 61: kana keep their trail bytes
      {{"ア"}, "ヂ", false, true, -1},
      {{"表b"}, "\\", true, true, -1},  // a trail 5C is not a backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TParamStr v;
    v.SetCount(static_cast<std::int32_t>(c.items.size()));
    for (std::size_t k = 0; k < c.items.size(); ++k)
      v.SetStrAt(static_cast<std::int32_t>(k), c.items[k]);
    EXPECT_EQ(v.IndexOfStr(c.text, c.caseSensitive, c.partial), c.expected);
  }
}

TEST(ValuesArrays, ScriptLowerCaseAgainstUnicode) {
  // The full-width Latin, Greek and Cyrillic capitals fold as Unicode's own lower case does, and
  // their small letters back as its upper case does.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // Both directions share one loop, each pairing a script function with the C library function
  // that serves as its reference. The library functions follow LC_CTYPE, hence the UTF-8 locale
  // set above.
  const struct {
    const char* Name;
    std::string (*Ours)(std::string_view);
    wint_t (*Unicode)(wint_t);
  } directions[] = {{"lower", ScriptLowerCase, [](wint_t c) { return std::towlower(c); }},
                    {"upper", ScriptUpperCase, [](wint_t c) { return std::towupper(c); }}};
  for (const auto& d : directions) {
    SCOPED_TRACE(d.Name);
    int folded = 0;
    // These lead bytes also cover kana and symbols, so the sweep checks what must stay unchanged
    // as well as what must fold.
    for (int lead : {0x82, 0x83, 0x84}) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
        const auto u = orvi::test::Cp932ToUtf32(c);
        // Pairs that are not assigned, or that do not decode to exactly one code point, have
        // nothing to compare with.
        if (!u || u->size() != 1) continue;
        const auto mapped = static_cast<char32_t>(d.Unicode(static_cast<wint_t>((*u)[0])));
        const std::string ours = d.Ours(c);
        // A character without a counterpart in this direction must come back byte for byte.
        if (mapped == (*u)[0]) {
          EXPECT_EQ(ours, c) << std::hex << lead << " " << trail;
          continue;
        }
        const auto back = orvi::test::Cp932ToUtf32(ours);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ((*back)[0], mapped) << std::hex << lead << " " << trail;
        EXPECT_TRUE(ScriptSameText(ours, c));
        ++folded;
      }
    }
    // 26 Latin, 24 Greek and 33 Cyrillic letters make 83 per direction. The total keeps the loop
    // from passing when it folded too few letters.
    EXPECT_EQ(folded, 26 + 24 + 33);
  }
  // Single bytes: ASCII letters only; a trail byte that looks like a letter stays.
  EXPECT_EQ(ScriptUpperCase("a\x83\x61z\xB1"), "A\x83\x61Z\xB1");
  EXPECT_FALSE(ScriptSameText("\x83\x41", "\x83\x61"));  // ア and ヂ
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_CTYPE, "C");
}

TEST(ValuesArrays, CopyAndAssign) {
  TParamInt plain;
  plain.SetInt(3);
  TParamInt array;
  array.SetDims({4});
  // The copy takes over the source's shape too: four elements shrink to one. Both sides must be of
  // the same kind; AssignConverted below is the way to cross kinds.
  array.CopyValues(plain);
  EXPECT_EQ(array.GetCount(), 1);
  EXPECT_EQ(array.Dims(), std::vector<std::int32_t>{1});
  TParamStr other;
  EXPECT_EQ(ErrorOf([&] { array.CopyValues(other); }), "CopyMem:変数の型があいません");

  TParamStr source;
  source.SetDims({2, 2});
  source.SetStrAt(3, "12");
  TParamInt target;
  // The shape comes from the source, and each element is converted at its own index, so the text
  // "12" at 3 arrives as the integer 12.
  AssignConverted(target, source);
  EXPECT_EQ(target.Dims(), (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(target.GetIntAt(3), 12);
  TParamFloat fromPlain;
  AssignConverted(fromPlain, plain);
  EXPECT_EQ(fromPlain.Dims(), std::vector<std::int32_t>{1});
  EXPECT_EQ(fromPlain.GetFloatAt(0), 3.0L);
  // An unbound reference (what a page of no return kind hands back) has no dimensions at all:
  // nothing is copied and the target keeps its shape and elements.
  TParamVar unbound;
  ASSERT_EQ(unbound.GetDimCount(), 0);
  AssignConverted(target, unbound);
  EXPECT_EQ(target.Dims(), (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(target.GetIntAt(3), 12);

  std::vector<std::string> list = {"b", "a", "B"};
  // The arguments are two positions in the list, and a negative result puts the first one earlier:
  // "a" at 1 before "b" at 0. The last argument reverses the order.
  EXPECT_LT(StringSortCompare(list, 1, 0, false), 0);
  EXPECT_GT(StringSortCompare(list, 1, 0, true), 0);
  EXPECT_LT(StringSortCompare(list, 2, 0, false), 0);  // case-sensitive: "B" before "b"
}

// A variable table of one variable, for the references.
struct TOneVariable : TParamVariable, TParamLookup {
  std::string Name = "arr";
  TParamInt Value;
  const std::string& VariableName() const override { return Name; }
  TCustomParam& VariableValue() override { return Value; }
  // Names match without regard to case, so "ARR" finds "arr". Null means no such variable, which
  // BindReference turns into an error.
  TParamVariable* FindVariable(std::string_view name) override {
    return AnsiSameText(name, Name) ? this : nullptr;
  }
};

TEST(ValuesReference, BoundAndUnbound) {
  TOneVariable table;
  // References find their variable through this shared pointer, so it must be set before any bind
  // or load.
  ParamLookup() = &table;
  table.Value.SetDims({2, 3});
  // Each element holds 10 plus its index, so a value read shows which element it came from.
  for (int i = 0; i < 6; ++i) table.Value.SetIntAt(i, 10 + i);
  TParamVar ref;
  EXPECT_EQ(ref.GetInt(), 0);
  EXPECT_EQ(ref.GetKind(), 0);
  EXPECT_EQ(ref.GetCount(), 0);
  EXPECT_EQ(ref.IndexOfStr("10", true, false), -1);
  ref.SetInt(5);  // does nothing while unbound
  ref.VariableName = "ARR";
  ref.ElementIndex = 4;
  ref.BindReference();
  // A plain read goes to ElementIndex, here 4, while GetIntAt uses the index it is given and
  // ignores ElementIndex.
  EXPECT_EQ(ref.GetInt(), 14);
  EXPECT_EQ(ref.GetIntAt(1), 11);
  EXPECT_EQ(ref.GetKind(), PT_INT);
  EXPECT_EQ(ref.GetCount(), 6);
  ref.SetInt(99);  // element 4, and the shape stays
  EXPECT_EQ(table.Value.GetIntAt(4), 99);
  EXPECT_EQ(table.Value.GetDimCount(), 2);

  TParamVar missing;
  missing.VariableName = "none";
  EXPECT_EQ(ErrorOf([&] { missing.BindReference(); }), "\"none\" 変数がありません");

  TMemoryStream s;
  ref.SaveToStream(s);
  s.SetPosition(0);
  TParamVar back;
  // Loading restores the name and the index and binds again by itself, with no call to
  // BindReference. The lookup must therefore still be in place.
  back.LoadFromStream(s);
  EXPECT_EQ(back.VariableName, "ARR");
  EXPECT_EQ(back.ElementIndex, 4);
  EXPECT_EQ(back.Bound(), &table);
  EXPECT_EQ(back.GetInt(), 99);
  // The table is a local variable, so the shared pointer must be cleared before it goes out of
  // scope.
  ParamLookup() = nullptr;
}

// The x87 80-bit form written bit by bit: sign, 15-bit exponent, 64-bit mantissa with its
// explicit integer bit.
std::vector<std::uint8_t> Encode80(bool negative, int biasedExponent, std::uint64_t mantissa) {
  std::vector<std::uint8_t> b;
  // Bytes go out lowest first, mantissa before the sign and exponent. 1.0 has exponent 0x3FFF and
  // only the top mantissa bit set, giving seven 00 bytes, then 80 FF 3F.
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(mantissa >> (8 * i)));
  const unsigned top = (negative ? 0x8000u : 0u) | static_cast<unsigned>(biasedExponent);
  b.push_back(static_cast<std::uint8_t>(top));
  b.push_back(static_cast<std::uint8_t>(top >> 8));
  return b;
}

TEST(ValuesStream, RoundTripsAndTenByteFloats) {
  struct Case {
    long double value;
    std::vector<std::uint8_t> bytes;
  };
  // The edges of the format: both zeros, the smallest denormal, the largest finite number, and a
  // third, whose endless mantissa is rounded up in its last digit from A to B.
  const Case cases[] = {
      {0.0L, Encode80(false, 0, 0)},
      {-0.0L, Encode80(true, 0, 0)},
      {std::numeric_limits<long double>::denorm_min(), Encode80(false, 0, 1)},
      {std::numeric_limits<long double>::max(), Encode80(false, 0x7FFE, ~std::uint64_t{0})},
      {1.0L / 3, Encode80(false, 0x3FFD, 0xAAAAAAAAAAAAAAABull)},
      {1.0L, Encode80(false, 0x3FFF, 0x8000000000000000ull)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    TParamFloat f;
    f.SetFloat(c.value);
    TMemoryStream s;
    f.SaveToStream(s);
    // D = 0, N = 1, then the ten bytes.
    ASSERT_EQ(s.GetSize(), 18);
    EXPECT_EQ(std::vector<std::uint8_t>(s.Memory() + 8, s.Memory() + 18), c.bytes);
    s.SetPosition(0);
    TParamFloat back;
    back.LoadFromStream(s);
    // Only ten bytes carry the value; what follows them in a long double is padding with no set
    // content. Comparing bytes also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::memcmp(&back.Items()[0], &f.Items()[0], 10), 0);
  }

  TParamStr str;
  str.SetDims({2, 2});
  str.SetStrAt(2, "表示");
  TParamInt ints;
  ints.SetDims({3});
  ints.SetIntAt(1, -5);
  TParamFlag flags;
  flags.Items() = {1, 0, 1};
  for (TCustomParam* v : std::initializer_list<TCustomParam*>{&str, &ints, &flags}) {
    TMemoryStream s;
    v->SaveToStream(s);
    s.SetPosition(0);
    auto back = MakeParamOfKind(v->GetKind());
    back->LoadFromStream(s);
    EXPECT_EQ(back->Dims(), v->Dims());
    EXPECT_EQ(back->GetCount(), v->GetCount());
    for (int i = 0; i < v->GetCount(); ++i) EXPECT_EQ(back->GetStrAt(i), v->GetStrAt(i));
    // Loading must use up exactly what saving wrote, or whatever came next in a stream would be
    // read from the wrong place.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
  }
  // Counts beyond the bytes left, or beyond the cap, are refused before anything is allocated.
  for (std::int32_t n : {-1, 1000, 0x7FFFFFFF}) {
    TMemoryStream s;
    WriteStreamInt(s, 0);
    // Only one integer follows the count, so 1000 elements would need 4000 bytes where four are
    // left.
    WriteStreamInt(s, n);
    WriteStreamInt(s, 1);
    s.SetPosition(0);
    TParamInt bad;
    EXPECT_EQ(ErrorOf([&] { bad.LoadFromStream(s); }), "damaged data");
  }
  TMemoryStream dims;
  // With D = 2 the two sizes follow. Their product overflows 32 bits, and loading reports damaged
  // data where SetDims would list the sizes.
  WriteStreamInt(dims, 2);
  WriteStreamInt(dims, 65536);
  WriteStreamInt(dims, 65537);
  WriteStreamInt(dims, 0);
  dims.SetPosition(0);
  TParamInt badDims;
  EXPECT_EQ(ErrorOf([&] { badDims.LoadFromStream(dims); }), "damaged data");
}

}  // namespace
