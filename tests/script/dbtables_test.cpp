/*
 * Exercises the script database tables from the bottom up: field lists, typed access to packed
 * records, navigation, tab-separated loading, filtering, sorting, the manager that owns tables by
 * name and scope, and the binary stream form. Most tests run a list of cases against a fresh table
 * or manager, with SCOPED_TRACE naming the failing row. Records are flat byte blocks, so some
 * tests touch raw bytes and depend on exact field offsets. The stream tests compare against byte
 * strings built by hand, which pin the layout independently of the writer. Small builders at the
 * top and before some groups supply value arrays, streams and filled tables.
 */
#include "script/dbs/dbtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

#include "core/errors.h"
#include "support/error_of.h"

namespace orvi {
namespace {

// ---- helpers

struct FieldDef {
  const char* Name;
  std::int32_t Type;
  std::int32_t Size;
};

// ASSERT_GE inside a helper returns from the helper only, so a refused field is reported but the
// calling test goes on with a shorter field list. Read the first failure before the ones that
// follow it.
void AddFields(TDBCustomTable& t, std::initializer_list<FieldDef> fields) {
  for (const FieldDef& f : fields) ASSERT_GE(t.Fields.AddField(f.Name, f.Type, f.Size), 0);
}

TParamStr Strs(std::vector<std::string> items) {
  TParamStr p;
  p.Items() = std::move(items);
  return p;
}
TParamInt Ints(std::vector<std::int32_t> items) {
  TParamInt p;
  p.Items() = std::move(items);
  return p;
}
// Holds one byte per flag, so bool variables can be listed next to literal 0 and 1, as the sort
// test does.
TParamFlag Flags(std::vector<std::uint8_t> items) {
  TParamFlag p;
  p.Items() = std::move(items);
  return p;
}

std::string Bytes(const TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()),
                     static_cast<std::size_t>(const_cast<TMemoryStream&>(s).GetSize()));
}

// The rewind matters: writing leaves the position behind the last byte, and a load from there
// would find nothing to read.
TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

// Little-endian pieces of a hand-built stream.
std::string I32(std::int32_t v) {
  std::string s(4, '\0');
  // Shifting the unsigned form keeps the low-to-high byte order well defined for negative values.
  // For example -2 becomes FFFFFFFE and yields the bytes FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
  return s;
}
std::string B(std::uint8_t v) {
  return std::string(1, static_cast<char>(v));
}
// A string in the stream is its 32-bit byte count followed by the bytes, without a terminator.
// S("save") is therefore 4 + 4 = 8 bytes, which the test that swaps the active name relies on.
std::string S(const std::string& text) {
  return I32(static_cast<std::int32_t>(text.size())) + text;
}
// 1.0 and -2.5 in the 10-byte x87 form.
const std::string kExtOne("\0\0\0\0\0\0\0\x80\xFF\x3F", 10);
// The explicit length of 10 is needed because the literal starts with zero bytes; without it the
// string would end at the first one and be empty.
const std::string kExtMinus2p5("\0\0\0\0\0\0\0\xA0\x00\xC0", 10);

// Reads one column top to bottom as text, so a test can compare a whole column of any type with
// one list of strings. It goes by record index and leaves the current record alone.
std::vector<std::string> TableStrs(TDBCustomTable& t, int field) {
  std::vector<std::string> out;
  for (std::int32_t r = 0; r < t.RecordCount(); ++r) {
    std::string s;
    EXPECT_TRUE(t.GetStr(r, field, s));
    out.push_back(s);
  }
  return out;
}

// ---- field list

TEST(TablesFieldList, AddFieldRefusalsAndSizes) {
  TDBTable t;
  ASSERT_EQ(t.Fields.AddField("score", ftInt, 0), 0);
  const struct {
    const char* Name;
    std::int32_t Type;
    std::int32_t Size;
    int Index;           // expected result
    std::int32_t Bytes;  // the bytes the new field takes
  } cases[] = {
      {"Score", ftInt, 0, -1, 0},  // a name differing only in case exists
      {"x5", 5, 10, -1, 0},
      {"x0", 0, 10, -1, 0},
      {"xneg", -1, 10, -1, 0},
      {"tneg", ftStr, -1, -1, 0},
      {"tbig", ftStr, kMaxDBTextSize + 1, -1, 0},
      {"i", ftInt, 99, 1, 4},  // the size is ignored for the other types
      {"f", ftFloat, -7, 2, 10},
      {"b", ftBool, 3, 3, 1},
      {"t10", ftStr, 10, 4, 11},
      {"t0", ftStr, 0, 5, 1},
      {"tmax", ftStr, kMaxDBTextSize, 6, kMaxDBTextSize + 1},
  };
  // Starts at 4 for the "score" integer added above. Accepted fields then grow it by their bytes:
  // 4, 8 after "i", 18 after "f", 19 after "b", 30 after "t10". A refused field has Bytes 0, so
  // the same check proves that a refusal leaves the record size alone.
  std::int32_t recordSize = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new field goes at the end of the record, so its offset must equal the record size from
    // before the call.
    const int offset = t.Fields.RecordSize();
    EXPECT_EQ(t.Fields.AddField(c.Name, c.Type, c.Size), c.Index);
    recordSize += c.Bytes;
    EXPECT_EQ(t.Fields.RecordSize(), recordSize);
    if (c.Index >= 0) {
      // Items().Size is the number of bytes taken, not the declared size. A text field adds one
      // byte for its terminator, so a declared 10 gives 11 and a declared 0 still takes 1.
      EXPECT_EQ(t.Fields.Items(c.Index).Size, c.Bytes);
      EXPECT_EQ(t.Fields.FieldOffset(c.Index), offset);
    }
  }
  EXPECT_EQ(t.Fields.IndexOf("SCORE"), 0);
  EXPECT_EQ(t.Fields.IndexOf("T10"), 4);
  EXPECT_EQ(t.Fields.IndexOf("none"), -1);
}

TEST(TablesFieldList, AddFieldWidensRecordsKeepingValues) {
  TDBTable t;
  AddFields(t, {{"a", ftInt, 0}});
  t.Append();
  t.SetInt(0, 0, -123456);
  // Adding a field after records exist has to rebuild them: the record grows from 4 to 4 + 5 + 1 =
  // 10 bytes, the old integer stays in front and the new bytes must be zero so that the text reads
  // as empty.
  AddFields(t, {{"s", ftStr, 5}});
  ASSERT_EQ(t.Fields.RecordSize(), 10);
  std::int32_t a = 0;
  // Starts non-empty so that a getter which leaves its output untouched would be noticed.
  std::string s = "x";
  EXPECT_TRUE(t.GetInt(0, 0, a));
  EXPECT_EQ(a, -123456);
  EXPECT_TRUE(t.GetStr(0, 1, s));
  EXPECT_EQ(s, "");
  for (int i = 4; i < 10; ++i) EXPECT_EQ(t.RecordAt(0)[i], 0);
}

TEST(TablesFieldList, CopyFromAndSameAs) {
  TDBTable a;
  AddFields(a, {{"n", ftInt, 0}, {"x", ftFloat, 0}, {"b", ftBool, 0}, {"t", ftStr, 7}});
  TDBFieldList copy;
  // The copy must carry the byte sizes over as they are. Treating 8 as a declared text size again
  // would add a second terminator byte and give 9.
  copy.CopyFrom(a.Fields);
  EXPECT_TRUE(copy.SameAs(a.Fields));
  EXPECT_EQ(copy.RecordSize(), a.Fields.RecordSize());
  EXPECT_EQ(copy.Items(3).Size, 8);

  TDBFieldList caseDiffers;
  caseDiffers.AddField("N", ftInt, 0);
  caseDiffers.AddField("x", ftFloat, 0);
  caseDiffers.AddField("b", ftBool, 0);
  caseDiffers.AddField("t", ftStr, 7);
  EXPECT_FALSE(caseDiffers.SameAs(a.Fields));  // names compare byte for byte
  TDBFieldList sizeDiffers;
  sizeDiffers.CopyFrom(a.Fields);
  // Clear drops the fields and takes the record size back to 0, and an empty list does not count
  // as the same as a filled one.
  sizeDiffers.Clear();
  EXPECT_EQ(sizeDiffers.RecordSize(), 0);
  EXPECT_FALSE(sizeDiffers.SameAs(a.Fields));
}

// ---- typed access

TEST(TablesConvert, TextFieldKeepsDeclaredSizeBytes) {
  TDBTable t;
  AddFields(t, {{"t", ftStr, 10}});
  EXPECT_EQ(t.Fields.RecordSize(), 11);
  t.Append();
  // Fifteen characters go into a field declared as 10. The call still succeeds, the first ten
  // bytes stay, and the eleventh byte of the record remains the zero terminator.
  EXPECT_TRUE(t.SetStr(0, 0, "abcdefghijklmno"));
  std::string s;
  t.GetStr(0, 0, s);
  EXPECT_EQ(s, "abcdefghij");
  EXPECT_EQ(t.RecordAt(0)[10], 0);
  // Cut byte-wise: a double-byte character across the end loses its trail byte.
  t.SetStr(0, 0, "123456789\x82\xA0");
  t.GetStr(0, 0, s);
  EXPECT_EQ(s, "123456789\x82");
}

// One table with a field of every type; record 0 is set by `set`, then read back four ways.
struct ReadCase {
  const char* Name;
  int Field;  // 0 int, 1 float, 2 bool, 3 text
  // Writes the starting value into record 0. One case sets the raw flag byte instead, because
  // SetBool takes a bool and so can't express a stored 2.
  std::function<void(TDBTable&)> Set;
  std::int32_t AsInt;
  long double AsFloat;
  bool AsBool;
  const char* AsStr;
};

// The layout is int at 0, float at 4, bool at 14 and text at 15 with 21 bytes, 36 in total. Other
// tests use byte 14 and the size 36 directly, so changing the order or the text size here breaks
// them. The appended record is record 0.
void AllTypes(TDBTable& t) {
  t.Fields.AddField("i", ftInt, 0);
  t.Fields.AddField("f", ftFloat, 0);
  t.Fields.AddField("b", ftBool, 0);
  t.Fields.AddField("t", ftStr, 20);
  t.Append();
}

// Covers the conversions on reading. Floats round to the nearest integer with halves going to
// even, so 2.5 reads as 2 and 3.5 as 4. Text is true only when it is exactly "TRUE", so "42" is
// the integer 42 but a false flag. Text that is no whole integer, such as "1.25", reads as integer
// 0, and "$10" is hexadecimal 16 as an integer but 0 as a float.
TEST(TablesConvert, ReadEveryTypeAsEveryType) {
  const ReadCase cases[] = {
      {"int -7", 0, [](TDBTable& t) { t.SetInt(0, 0, -7); }, -7, -7, true, "-7"},
      {"int 0", 0, [](TDBTable& t) { t.SetInt(0, 0, 0); }, 0, 0, false, "0"},
      {"float 2.5", 1, [](TDBTable& t) { t.SetFloat(0, 1, 2.5L); }, 2, 2.5L, true, "2.5"},
      {"float 3.5", 1, [](TDBTable& t) { t.SetFloat(0, 1, 3.5L); }, 4, 3.5L, true, "3.5"},
      {"float -2.5", 1, [](TDBTable& t) { t.SetFloat(0, 1, -2.5L); }, -2, -2.5L, true, "-2.5"},
      {"float 0", 1, [](TDBTable& t) { t.SetFloat(0, 1, 0); }, 0, 0, false, "0"},
      {"float 1/3", 1, [](TDBTable& t) { t.SetFloat(0, 1, 1.0L / 3); }, 0, 1.0L / 3, true,
       "0.333333333333333"},
      {"bool true", 2, [](TDBTable& t) { t.SetBool(0, 2, true); }, 1, 1, true, "TRUE"},
      {"bool false", 2, [](TDBTable& t) { t.SetBool(0, 2, false); }, 0, 0, false, "FALSE"},
      {"bool byte 2", 2, [](TDBTable& t) { t.RecordAt(0)[14] = 2; }, 1, 1, true, "TRUE"},
      {"text 42", 3, [](TDBTable& t) { t.SetStr(0, 3, "42"); }, 42, 42, false, "42"},
      {"text 1.25", 3, [](TDBTable& t) { t.SetStr(0, 3, "1.25"); }, 0, 1.25L, false, "1.25"},
      {"text TRUE", 3, [](TDBTable& t) { t.SetStr(0, 3, "TRUE"); }, 0, 0, true, "TRUE"},
      {"text true", 3, [](TDBTable& t) { t.SetStr(0, 3, "true"); }, 0, 0, false, "true"},
      {"text $10", 3, [](TDBTable& t) { t.SetStr(0, 3, "$10"); }, 16, 0, false, "$10"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDBTable t;
    AllTypes(t);
    c.Set(t);
    // The outputs start at values no case expects, and the flag at the opposite of the expected
    // one, so a getter that returns true without storing a result fails.
    std::int32_t i = -99;
    long double f = -99;
    bool b = !c.AsBool;
    std::string s;
    EXPECT_TRUE(t.GetInt(0, c.Field, i));
    EXPECT_TRUE(t.GetFloat(0, c.Field, f));
    EXPECT_TRUE(t.GetBool(0, c.Field, b));
    EXPECT_TRUE(t.GetStr(0, c.Field, s));
    EXPECT_EQ(i, c.AsInt);
    EXPECT_EQ(f, c.AsFloat);
    EXPECT_EQ(b, c.AsBool);
    EXPECT_EQ(s, c.AsStr);
  }
}

// Covers the conversions on writing, where the value is converted to the field's type before it is
// stored. A float 0.25 leaves 0 in the integer field but TRUE in the flag field, since the flag
// tests for non-zero before any rounding. Writing "12" to the flag field gives FALSE, as only
// "TRUE" counts.
TEST(TablesConvert, WriteEveryTypeIntoEveryType) {
  // What each write leaves, read back as text from the int, float, bool and text fields.
  const struct {
    const char* Name;
    std::function<void(TDBTable&, int)> Write;
    const char* Int;
    const char* Float;
    const char* Bool;
    const char* Text;
  } cases[] = {
      {"int 5", [](TDBTable& t, int f) { t.SetInt(0, f, 5); }, "5", "5", "TRUE", "5"},
      {"int -3", [](TDBTable& t, int f) { t.SetInt(0, f, -3); }, "-3", "-3", "TRUE", "-3"},
      {"int 0", [](TDBTable& t, int f) { t.SetInt(0, f, 0); }, "0", "0", "FALSE", "0"},
      {"float 2.5", [](TDBTable& t, int f) { t.SetFloat(0, f, 2.5L); }, "2", "2.5", "TRUE", "2.5"},
      {"float 3.5", [](TDBTable& t, int f) { t.SetFloat(0, f, 3.5L); }, "4", "3.5", "TRUE", "3.5"},
      {"float -2.5", [](TDBTable& t, int f) { t.SetFloat(0, f, -2.5L); }, "-2", "-2.5", "TRUE",
       "-2.5"},
      {"float 0.25", [](TDBTable& t, int f) { t.SetFloat(0, f, 0.25L); }, "0", "0.25", "TRUE",
       "0.25"},
      {"float NaN",
       [](TDBTable& t, int f) { t.SetFloat(0, f, std::numeric_limits<long double>::quiet_NaN()); },
       "0", "NAN", "TRUE", "NAN"},
      {"float 1e30", [](TDBTable& t, int f) { t.SetFloat(0, f, 1e30L); }, "0", "1E30", "TRUE",
       "1E30"},
      {"bool true", [](TDBTable& t, int f) { t.SetBool(0, f, true); }, "1", "1", "TRUE", "TRUE"},
      {"bool false", [](TDBTable& t, int f) { t.SetBool(0, f, false); }, "0", "0", "FALSE",
       "FALSE"},
      {"text 12", [](TDBTable& t, int f) { t.SetStr(0, f, "12"); }, "12", "12", "FALSE", "12"},
      {"text 1.5", [](TDBTable& t, int f) { t.SetStr(0, f, "1.5"); }, "0", "1.5", "FALSE", "1.5"},
      {"text TRUE", [](TDBTable& t, int f) { t.SetStr(0, f, "TRUE"); }, "0", "0", "TRUE", "TRUE"},
      {"text true", [](TDBTable& t, int f) { t.SetStr(0, f, "true"); }, "0", "0", "FALSE", "true"},
      {"text abc", [](TDBTable& t, int f) { t.SetStr(0, f, "abc"); }, "0", "0", "FALSE", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDBTable t;
    AllTypes(t);
    // Writes the same value to all four fields first and reads them back afterwards, so a write
    // that spills into a neighbouring field shows up as well.
    for (int f = 0; f < 4; ++f) c.Write(t, f);
    const char* expected[] = {c.Int, c.Float, c.Bool, c.Text};
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE(f);
      std::string s;
      t.GetStr(0, f, s);
      // "NAN" is a marker, not expected text. The float field is checked by value, because NaN
      // equals nothing, not even itself; for the text field the wording of a stored NaN is left
      // open.
      if (std::string(expected[f]) == "NAN") {
        long double x = 0;
        t.GetFloat(0, f, x);
        EXPECT_TRUE(std::isnan(x) || f == 3);
      } else {
        EXPECT_EQ(s, expected[f]);
      }
    }
  }
}

TEST(TablesConvert, OutOfRangeIndexesChangeNothing) {
  TDBTable t;
  AllTypes(t);
  t.SetInt(0, 0, 9);
  // A byte copy of the whole record catches a write to any field, not just to the one that is
  // checked by value. The size assertion below confirms that 36 covers the record exactly.
  const std::string before(reinterpret_cast<char*>(t.RecordAt(0)), 36);
  ASSERT_EQ(t.Fields.RecordSize(), 36);
  std::int32_t i = 77;
  // The table has record 0 and fields 0 to 3, so each pair steps just outside one bound while the
  // other index stays valid.
  const struct {
    std::int32_t Rec;
    int Field;
  } cases[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rec << "," << c.Field);
    EXPECT_FALSE(t.SetInt(c.Rec, c.Field, 1));
    EXPECT_FALSE(t.SetStr(c.Rec, c.Field, "1"));
    EXPECT_FALSE(t.GetInt(c.Rec, c.Field, i));
    EXPECT_EQ(i, 77);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.RecordAt(0)), 36), before);
  TDBCustomTable* base = &t;
  // Access by name works on the current record, so it must fail when there is none. Once record 0
  // is current, the field name matches regardless of case, while an unknown name still fails.
  t.SetRecNo(-1);
  EXPECT_FALSE(base->SetIntByName("i", 3));  // no current record
  t.SetRecNo(0);
  EXPECT_TRUE(base->SetIntByName("I", 3));
  EXPECT_FALSE(base->SetIntByName("missing", 3));
  EXPECT_TRUE(base->GetIntByName("i", i));
  EXPECT_EQ(i, 3);
}

// The value is rounded to a 64-bit integer first, then cut to its low 32 bits. For 3e9 that gives
// 3000000000 - 4294967296 = -1294967296. Values outside the 64-bit range, infinities and NaN give
// 0. Rounding has to come first: 2147483647.5 goes to the even 2147483648, whose low 32 bits are
// the smallest 32-bit integer.
TEST(TablesConvert, FloatToIntegerRoundsToEvenAndKeepsTheLow32Bits) {
  TDBTable t;
  t.Fields.AddField("i", ftInt, 0);
  t.Fields.AddField("f", ftFloat, 0);
  t.Append();
  const long double inf = std::numeric_limits<long double>::infinity();
  const struct {
    long double X;
    std::int32_t Expected;
  } cases[] = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {3.5L, 4},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {2.4999L, 2},
      {-7.6L, -8},
      {2147483646.5L, 2147483646},
      {2147483647.5L, -2147483648},  // 2147483648: its low 32 bits
      {-2147483648.5L, -2147483648},
      {-2147483649.5L, 2147483646},  // -2147483650
      {3e9L, -1294967296},
      {-3e9L, 1294967296},
      {4294967298.4L, 2},
      {9223372036854774784.0L, -1024},  // 2^63 - 1024, the largest below 2^63 here
      {9223372036854775808.0L, 0},      // 2^63 and beyond: no integer
      {-9223372036854775808.0L, 0},     // -2^63: its low 32 bits are 0
      {1e300L, 0},
      {inf, 0},
      {-inf, 0},
      {std::numeric_limits<long double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.X));
    std::int32_t got = 0;
    // Both routes must agree: a stored float read as an integer, and a float written straight into
    // an integer field.
    t.SetFloat(0, 1, c.X);
    t.GetInt(0, 1, got);
    EXPECT_EQ(got, c.Expected);
    t.SetFloat(0, 0, c.X);
    t.GetInt(0, 0, got);
    EXPECT_EQ(got, c.Expected);
  }
  // Every half between -2000.5 and 2000.5 goes to its even neighbour.
  for (std::int32_t k = -2001; k <= 2000; ++k) {
    SCOPED_TRACE(k);
    std::int32_t got = 0;
    t.SetFloat(0, 1, k + 0.5L);
    t.GetInt(0, 1, got);
    // k + 0.5 lies between k and k + 1, and the even one of the two wins: 2.5 goes to 2, 3.5 to 4.
    // For negative odd k the remainder is -1, which is also not 0, so -2001 + 0.5 correctly
    // expects -2000.
    EXPECT_EQ(got, k % 2 == 0 ? k : k + 1);
  }
}

// ---- navigation

void Numbered(TDBTable& t, int n) {
  // Record i holds the value i, so a test can tell which records are left after a deletion. The
  // last appended record stays current, and callers that need another one must set it.
  t.Fields.AddField("n", ftInt, 0);
  for (int i = 0; i < n; ++i) {
    t.Append();
    t.SetInt(i, 0, i);
  }
}

// Pins both the result and the position after each step. A negative number given to SetRecNo means
// no current record and succeeds, while a number at or past the count is refused and changes
// nothing. A refused Next or Prior stays where it was.
TEST(TablesNavigation, Cases) {
  const struct {
    const char* Name;
    int Records;
    std::int32_t Start;  // SetRecNo before the step
    std::function<bool(TDBTable&)> Step;
    bool Result;
    std::int32_t RecNo;
    int Count;
  } cases[] = {
      {"SetRecNo(-5)", 3, 1, [](TDBTable& t) { return t.SetRecNo(-5); }, true, -1, 3},
      {"SetRecNo(count)", 3, 1, [](TDBTable& t) { return t.SetRecNo(3); }, false, 1, 3},
      {"SetRecNo(2)", 3, 0, [](TDBTable& t) { return t.SetRecNo(2); }, true, 2, 3},
      {"SetRecNo(-1) empty", 0, -1, [](TDBTable& t) { return t.SetRecNo(-1); }, true, -1, 0},
      {"First empty", 0, -1, [](TDBTable& t) { return t.First(); }, false, -1, 0},
      {"Last empty", 0, -1, [](TDBTable& t) { return t.Last(); }, false, -1, 0},
      {"First", 3, 2, [](TDBTable& t) { return t.First(); }, true, 0, 3},
      {"Last", 3, 0, [](TDBTable& t) { return t.Last(); }, true, 2, 3},
      {"Next none", 3, -1, [](TDBTable& t) { return t.Next(); }, false, -1, 3},
      {"Next at last", 3, 2, [](TDBTable& t) { return t.Next(); }, false, 2, 3},
      {"Next", 3, 0, [](TDBTable& t) { return t.Next(); }, true, 1, 3},
      {"Prior none", 3, -1, [](TDBTable& t) { return t.Prior(); }, false, -1, 3},
      {"Prior at 0", 3, 0, [](TDBTable& t) { return t.Prior(); }, false, 0, 3},
      {"Prior", 3, 2, [](TDBTable& t) { return t.Prior(); }, true, 1, 3},
      {"Delete only", 1, 0, [](TDBTable& t) { return t.DeleteCurrent(); }, false, -1, 0},
      {"Delete last of three", 3, 2, [](TDBTable& t) { return t.DeleteCurrent(); }, false, 1, 2},
      {"Delete middle", 3, 1, [](TDBTable& t) { return t.DeleteCurrent(); }, false, 1, 2},
      {"Delete none", 3, -1, [](TDBTable& t) { return t.DeleteCurrent(); }, false, -1, 3},
      {"Append", 2, -1, [](TDBTable& t) { return t.Append(); }, true, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDBTable t;
    Numbered(t, c.Records);
    t.SetRecNo(c.Start);
    // DeleteCurrent returns false in all of its cases, even when a record is removed, so the count
    // is what tells. Its position stays at the same index unless that was the last one: deleting 2
    // of three leaves 1 current, and deleting 1 also leaves 1, now the former record 2.
    EXPECT_EQ(c.Step(t), c.Result);
    EXPECT_EQ(t.GetRecNo(), c.RecNo);
    EXPECT_EQ(t.RecordCount(), c.Count);
    EXPECT_EQ(t.CurrentRecord() == nullptr, c.RecNo < 0);
  }
  TDBTable t;
  Numbered(t, 3);
  t.SetRecNo(1);
  t.DeleteCurrent();
  EXPECT_EQ(TableStrs(t, 0), (std::vector<std::string>{"0", "2"}));
  // ClearRecords keeps the field list and leaves no current record; Clear below drops the fields
  // as well.
  t.ClearRecords();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.GetRecNo(), -1);
  EXPECT_EQ(t.Fields.Count(), 1);
  t.Append();
  t.Clear();
  EXPECT_EQ(t.Fields.Count(), 0);
  EXPECT_EQ(t.RecordCount(), 0);
}

// ---- table files

TEST(TablesTsv, HeaderCells) {
  // A header cell is a name, an optional type word and an optional size. The type word is
  // case-sensitive, so "INT" gives a text field like a missing type does. Text defaults to 80
  // characters, hence the 81 bytes, and also when the size isn't a number. A size out of range or
  // a repeated name leaves out just that field, but an empty name fails the whole load.
  const struct {
    const char* Header;
    bool Result;
    std::vector<FieldDef> Fields;  // Size: the bytes taken
  } cases[] = {
      {"name", true, {{"name", ftStr, 81}}},
      {"hp int", true, {{"hp", ftInt, 4}}},
      {"hp INT", true, {{"hp", ftStr, 81}}},
      {"x float\tok bool", true, {{"x", ftFloat, 10}, {"ok", ftBool, 1}}},
      {"s str 12", true, {{"s", ftStr, 13}}},
      {"s text abc", true, {{"s", ftStr, 81}}},
      {"s text 0", true, {{"s", ftStr, 1}}},
      {"n int 5000000", true, {{"n", ftInt, 4}}},
      {"a\tA int\tb", true, {{"a", ftStr, 81}, {"b", ftStr, 81}}},  // duplicate left out
      {"a\tbig s 2000000\tneg s -1\tc", true, {{"a", ftStr, 81}, {"c", ftStr, 81}}},  // sizes
      {"a\t\tb", false, {}},
      {"a\t int", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Header);
    TDBTable t;
    // The data line may hold more cells than the header has fields; it must still give exactly one
    // record. After a failed header there are neither fields nor records.
    EXPECT_EQ(t.LoadTsv({c.Header, "1\t2\t3"}), c.Result);
    ASSERT_EQ(t.Fields.Count(), static_cast<int>(c.Fields.size()));
    for (std::size_t i = 0; i < c.Fields.size(); ++i) {
      EXPECT_EQ(t.Fields.Items(static_cast<int>(i)).Name, c.Fields[i].Name);
      EXPECT_EQ(t.Fields.Items(static_cast<int>(i)).Type, c.Fields[i].Type);
      EXPECT_EQ(t.Fields.Items(static_cast<int>(i)).Size, c.Fields[i].Size);
    }
    EXPECT_EQ(t.RecordCount(), c.Result ? 1 : 0);
  }
  TDBTable t;
  EXPECT_FALSE(t.LoadTsv({}));
}

TEST(TablesTsv, DataLines) {
  TDBTable t;
  // An existing field and record, so that the load has something to replace; neither may survive
  // it.
  t.Fields.AddField("old", ftInt, 0);
  t.Append();
  // Of the five data lines the empty one is skipped, which leaves four records with the last one
  // current. The surplus cell "extra" is dropped and cells missing at the end of a line stay zero
  // or empty. The escapes turn into a quote and a CR LF pair. In the last line the backslash byte
  // is the second half of a double-byte character and must not start an escape.
  ASSERT_TRUE(t.LoadTsv(
      {"name\thp int\tok bool", "a\t5\tTRUE\textra", "", "b", "q\\\"x\\n\t7", "\x83\x5C\t3"}));
  EXPECT_EQ(t.Fields.Count(), 3);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(t.GetRecNo(), 3);
  EXPECT_EQ(TableStrs(t, 0), (std::vector<std::string>{"a", "b", "q\"x\r\n", "\x83\x5C"}));
  EXPECT_EQ(TableStrs(t, 1), (std::vector<std::string>{"5", "0", "7", "3"}));
  EXPECT_EQ(TableStrs(t, 2), (std::vector<std::string>{"TRUE", "FALSE", "FALSE", "FALSE"}));

  TDBTable none;
  // A header without data lines is a valid table with no records, and so no current one.
  EXPECT_TRUE(none.LoadTsv({"a"}));
  EXPECT_EQ(none.GetRecNo(), -1);
}

TEST(TablesTsv, Lines) {
  // CR LF, a lone LF and a lone CR each end one line, and a terminator at the very end adds no
  // empty line after it. A zero byte ends the whole text: in the last case "b" is the last line
  // and "c" and "d" are not seen.
  const struct {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DBTsvLines(c.Text), c.Lines);
  }
}

// ---- filter

TEST(TablesFilter, Cases) {
  // Keys are pairs of field name and value, and a record must match all of them. Without names or
  // without values there are no keys and all records pass, whereas an unknown field name matches
  // none. With more names than values the surplus names are ignored, so "s" in the last case has
  // no effect.
  TDBTable t;
  ASSERT_TRUE(t.LoadTsv({"s\tn int\tx float\tb bool", "abc\t1\t1.5\tTRUE", "abcd\t2\t2\tFALSE",
                         "ABC\t1\t1.5\tTRUE", "\t3\t0\tFALSE"}));
  using P = std::shared_ptr<TCustomParam>;
  auto str = [](std::vector<std::string> v) -> P { return std::make_shared<TParamStr>(Strs(v)); };
  const P sKey = str({"s"});
  const P nKey = str({"N"});
  const P xKey = str({"x"});
  const P bKey = str({"b"});
  const struct {
    const char* Name;
    P Names;
    P Values;
    bool IgnoreCase;
    bool Partial;
    std::vector<std::int32_t> Expected;
  } cases[] = {
      {"no names", nullptr, str({"abc"}), false, false, {0, 1, 2, 3}},
      {"no values", sKey, nullptr, false, false, {0, 1, 2, 3}},
      {"text exact", sKey, str({"abc"}), false, false, {0}},
      {"text ignore case", sKey, str({"abc"}), true, false, {0, 2}},
      {"xabcx not partial", sKey, str({"xabcx"}), false, false, {}},
      {"xabcx partial", sKey, str({"xabcx"}), false, true, {0}},
      {"XABCX partial ignore case", sKey, str({"XABCX"}), true, true, {0, 2}},
      {"int", nKey, std::make_shared<TParamInt>(Ints({1})), false, false, {0, 2}},
      {"float 0", xKey, std::make_shared<TParamFloat>(), false, false, {3}},
      {"flag", bKey, std::make_shared<TParamFlag>(Flags({1})), false, false, {0, 2}},
      {"missing field", str({"zz"}), std::make_shared<TParamInt>(Ints({1})), false, false, {}},
      {"two keys of three names",
       str({"n", "b", "s"}),
       std::make_shared<TParamInt>(Ints({1, 1})),
       false,
       false,
       {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::int32_t> list;
    // A partial match looks for the field's text inside the key value, not the other way round:
    // "xabcx" finds the record "abc" but not "abcd". The record with the empty text is not matched
    // either, though an empty string is contained in any other.
    t.Filter(list, c.Names.get(), c.Values.get(), c.IgnoreCase, c.Partial);
    EXPECT_EQ(list, c.Expected);
  }
}

// Ignoring case, tables fold the full-width Latin, Greek and Cyrillic letters as ASCII ones, in
// filter keys, field names and table names alike, by the same equality a value array's search
// uses; kana never fold.
TEST(TablesFilter, FullWidthLettersFoldIgnoringCase) {
  const std::vector<std::string> texts = {"Ａ", "ａ", "ＡＢ", "Ｃ", "Ω", "ω", "Я", "я", "ア", "ヂ"};
  TDBManager m;
  ASSERT_EQ(m.CreateTable("Ｉｔｅｍｓ", 0), 0);
  TDBCustomTable& t = *m.ActiveTable();
  ASSERT_EQ(t.Fields.AddField("ｎａｍｅ", ftStr, 8), 0);
  // Names must be unique after folding, and these two fold to the same one.
  EXPECT_EQ(t.Fields.AddField("ＮＡＭＥ", ftInt, 0), -1);  // the same name
  for (const std::string& s : texts) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetStrByName("ｎａｍｅ", s));
  }
  const TParamStr key = Strs({"ＮａＭｅ"});
  const struct {
    const char* Value;
    bool IgnoreCase, Partial;
    std::vector<std::int32_t> Expected;
  } cases[] = {
      {"ａ", true, false, {0, 1}},
      {"Ａ", true, false, {0, 1}},
      {"ａ", false, false, {1}},
      {"ａｂ", true, false, {2}},
      {"ω", true, false, {4, 5}},
      {"Я", true, false, {6, 7}},
      {"ヂ", true, false, {9}},  // 83 61 is no lower-case 83 41
      {"ｘａｂｘ", true, true, {0, 1, 2}},
      {"ｘａｂｘ", false, true, {1}},
      {"яω", true, true, {4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value << " " << c.IgnoreCase << c.Partial);
    std::vector<std::int32_t> list;
    const TParamStr value = Strs({c.Value});
    // Partial matching folds before it searches: "ｘａｂｘ" ignoring case contains Ａ, ａ and ＡＢ, which
    // are records 0 to 2, but with case only ａ, record 1.
    t.Filter(list, &key, &value, c.IgnoreCase, c.Partial);
    EXPECT_EQ(list, c.Expected);
    if (!c.Partial) {
      const TParamStr all = Strs(texts);
      // Checks the filter against a value array's search, which must return the index of the
      // filter's first match, or -1 when there is none. IndexOfStr takes its case argument the
      // other way round, hence the negation.
      EXPECT_EQ(all.IndexOfStr(c.Value, !c.IgnoreCase, false),
                c.Expected.empty() ? -1 : c.Expected.front());
    }
  }
  EXPECT_EQ(m.IndexOf("ｉＴＥＭＳ"), 0);
  EXPECT_TRUE(m.SetActive("ＩＴＥＭＳ"));
  const TParamStr lower = Strs({"ａｂ"});
  EXPECT_EQ(m.DirectGetStr("ｉｔｅｍｓ", &key, &lower, true, false, "ＮＡＭＥ", "none"), "ＡＢ");
  EXPECT_EQ(m.DirectGetStr("ｉｔｅｍｓ", &key, &lower, false, false, "ＮＡＭＥ", "none"), "none");
}

// ---- sort

std::vector<std::int32_t> IdsOf(TDBTable& t) {
  // Expects the record's id in field 0, and so shows the order of the records after a sort.
  std::vector<std::int32_t> ids;
  for (std::int32_t r = 0; r < t.RecordCount(); ++r) {
    std::int32_t id = 0;
    t.GetInt(r, 0, id);
    ids.push_back(id);
  }
  return ids;
}

TEST(TablesSort, MultiKeyAgainstStableSort) {
  // The seed is fixed, so a failing round can be repeated. Adding, removing or reordering rng
  // calls changes all the data that follows.
  std::mt19937 rng(77);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TDBTable t;
    AddFields(
        t,
        {{"id", ftInt, 0}, {"a", ftInt, 0}, {"x", ftFloat, 0}, {"b", ftBool, 0}, {"s", ftStr, 4}});
    // Mirrors a table record in plain values, so that the standard library can sort the same data
    // and give the expected order.
    struct Row {
      std::int32_t Id, A;
      long double X;
      bool Bit;
      std::string S;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 60; ++i) {
      // Keys a, x, b repeat; id in the last key keeps every record's key list unique.
      Row r{i, static_cast<std::int32_t>(rng() % 4) - 2, static_cast<long double>(rng() % 3) / 2,
            rng() % 2 == 1, std::string(1, static_cast<char>('a' + rng() % 3))};
      rows.push_back(r);
      t.Append();
      t.SetInt(i, 0, r.Id);
      t.SetInt(i, 1, r.A);
      t.SetFloat(i, 2, r.X);
      t.SetBool(i, 3, r.Bit);
      t.SetStr(i, 4, r.S);
    }
    const bool da = rng() % 2, dx = rng() % 2, db = rng() % 2, ds = rng() % 2, did = rng() % 2;
    t.SetRecNo(5);
    // The order of the names sets their priority, with b first and id last. The unknown name is
    // skipped together with the flag at its position; if flags were counted over known names only,
    // a, x and id would get their neighbours' directions.
    const TParamStr names = Strs({"b", "S", "nosuch", "a", "x", "id"});
    t.Sort(&names, nullptr);  // no flags: no keys, the order stays
    EXPECT_EQ(IdsOf(t)[0], 0);
    const TParamFlag flags = Flags({db, ds, 1, da, dx, did});
    t.Sort(&names, &flags);
    // A sort keeps the current record's number, not the record: 5 stays current even when another
    // record now sits there.
    EXPECT_EQ(t.GetRecNo(), 5);
    // The comparison walks the keys in the order of the names above and decides at the first
    // difference. It must stay in step with both that list and the flags.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& p, const Row& q) {
      if (p.Bit != q.Bit) return p.Bit < q.Bit;  // flags ascending whatever the flag
      if (p.S != q.S) return p.S < q.S;          // text ascending whatever the flag
      if (p.A != q.A) return da ? p.A > q.A : p.A < q.A;
      if (p.X != q.X) return dx ? p.X > q.X : p.X < q.X;
      return did ? p.Id > q.Id : p.Id < q.Id;
    });
    std::vector<std::int32_t> expected;
    for (const Row& r : rows) expected.push_back(r.Id);
    EXPECT_EQ(IdsOf(t), expected);
  }
}

TEST(TablesSort, DescendingPerKeyType) {
  // Pairs the expected order for both directions. Only integer and float keys follow the flag.
  // Text is compared by unsigned bytes, so "B" (42 hex) comes before "a" and "b", and the
  // double-byte text starting with 82 comes last, giving ids 1, 3, 0, 2.
  const struct {
    const char* Header;
    std::vector<std::string> Lines;
    std::vector<std::int32_t> Ascending, Descending;
  } cases[] = {
      {"id int\tk int", {"0\t5", "1\t-3", "2\t9"}, {1, 0, 2}, {2, 0, 1}},
      {"id int\tk float", {"0\t0.5", "1\t-1E10", "2\t3"}, {1, 0, 2}, {2, 0, 1}},
      {"id int\tk bool", {"0\tTRUE", "1\tFALSE"}, {1, 0}, {1, 0}},
      {"id int\tk", {"0\tb", "1\tB", "2\t\x82\xA0", "3\ta"}, {1, 3, 0, 2}, {1, 3, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Header);
    for (const bool desc : {false, true}) {
      TDBTable t;
      std::vector<std::string> lines = {c.Header};
      lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
      ASSERT_TRUE(t.LoadTsv(lines));
      const TParamStr names = Strs({"k"});
      const TParamFlag flags = Flags({desc});
      t.Sort(&names, &flags);
      EXPECT_EQ(IdsOf(t), desc ? c.Descending : c.Ascending);
    }
  }
}

TEST(TablesSort, NanKeysGoLast) {
  for (const bool desc : {false, true}) {
    SCOPED_TRACE(desc);
    TDBTable t;
    AddFields(t, {{"id", ftInt, 0}, {"x", ftFloat, 0}});
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Seven of the fourteen values are NaN, spread between the numbers, so the sorted result has
    // to split exactly in the middle. In descending order they still go last, which means that
    // direction is not the ascending order reversed.
    const long double xs[] = {nan, 2, nan, -1, 5, nan, 0, nan, 3, nan, nan, 1, 4, nan};
    for (int i = 0; i < 14; ++i) {
      t.Append();
      t.SetInt(i, 0, i);
      t.SetFloat(i, 1, xs[i]);
    }
    const TParamStr names = Strs({"x"});
    const TParamFlag flags = Flags({desc});
    t.Sort(&names, &flags);
    std::vector<long double> got;
    for (int r = 0; r < 14; ++r) {
      long double x = 0;
      t.GetFloat(r, 1, x);
      got.push_back(x);
    }
    for (int r = 0; r < 7; ++r) EXPECT_FALSE(std::isnan(got[static_cast<std::size_t>(r)]));
    for (int r = 7; r < 14; ++r) EXPECT_TRUE(std::isnan(got[static_cast<std::size_t>(r)]));
    // Only the first seven are checked for order, since each comparison with NaN is false and
    // would say nothing about the rest.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.begin() + 7,
                               [&](long double a, long double b) { return desc ? a > b : a < b; }));
  }
}

// ---- manager

TEST(TablesManager, CreateActivateDelete) {
  // The global manager is only looked at here; the tests fill local ones. A test in the same
  // program that leaves tables in it would make these two checks depend on the run order.
  EXPECT_EQ(DBMan.Count(), 0);
  EXPECT_EQ(DBMan.ActiveTable(), nullptr);
  TDBManager m;
  EXPECT_EQ(m.CreateTable("", 0), -1);
  EXPECT_EQ(m.CreateTable("Items", 0), 0);
  m.ActiveTable()->Fields.AddField("n", ftInt, 0);
  m.ActiveTable()->Append();
  EXPECT_EQ(m.CreateTable("Status", 1), 1);
  m.ActiveTable()->Fields.AddField("n", ftInt, 0);
  m.ActiveTable()->Append();
  EXPECT_EQ(m.ActiveIndex(), 1);
  // An existing name: active again; cleared only for scope 0, its own scope kept.
  EXPECT_EQ(m.CreateTable("STATUS", 1), 1);
  EXPECT_EQ(m.Items(1).RecordCount(), 1);
  // Creating an existing table with scope 0 empties it, fields included, but does not move it to
  // scope 0. With scope 1 above, its record was kept.
  EXPECT_EQ(m.CreateTable("status", 0), 1);
  EXPECT_EQ(m.Items(1).RecordCount(), 0);
  EXPECT_EQ(m.Items(1).Fields.Count(), 0);
  EXPECT_EQ(m.Items(1).Scope, 1);
  EXPECT_TRUE(m.SetActive("items"));
  EXPECT_FALSE(m.SetActive("nothing"));
  EXPECT_EQ(m.ActiveIndex(), 0);
  EXPECT_EQ(m.CreateTable("Third", 0), 2);
  EXPECT_TRUE(m.SetActive("Third"));
  // DeleteTable returns false even though the table is removed, so the count is checked. The
  // active table follows its contents, not its index: "Third" moves from 2 to 1 and stays active.
  // Deleting the active table itself, below, leaves none active.
  EXPECT_FALSE(m.DeleteTable("items"));
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.ActiveTable()->Name, "Third");
  EXPECT_FALSE(m.DeleteTable("nothing"));
  EXPECT_EQ(m.ActiveTable()->Name, "Third");
  EXPECT_FALSE(m.DeleteTable("third"));
  EXPECT_EQ(m.ActiveTable(), nullptr);
  m.CreateTable("Save", 0);
  // Removes the tables of scope 0 and keeps "Status", whose scope is 1. The active table "Save"
  // was among those removed, so none is active afterwards.
  m.DeleteSaveTables();
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Items(0).Name, "Status");
  EXPECT_EQ(m.ActiveIndex(), -1);
  m.Clear();
  EXPECT_EQ(m.Count(), 0);
}

// Leaves "items" active with three records: sword, shield and bow. The manager tests use these
// record numbers, field positions and values.
void WithItems(TDBManager& m) {
  m.CreateTable("items", 0);
  m.ActiveTable()->LoadTsv({"name\tn int\tx float\tok bool", "sword\t3\t1.5\tTRUE",
                            "shield\t4\t2.5\tFALSE", "bow\t5\t-1\tTRUE"});
}

TEST(TablesManager, CopyRecords) {
  TDBManager m;
  WithItems(m);
  m.CreateTable("dest", 0);
  m.ActiveTable()->LoadTsv({"other int", "1"});
  m.SetActive("items");
  const struct {
    const char* Name;
    const char* Dest;
    bool Result;
  } refused[] = {{"missing", "nothing", false}, {"itself", "ITEMS", false}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(m.CopyRecords(c.Dest, {0}), c.Result);
    EXPECT_EQ(m.Items(0).RecordCount(), 3);
    EXPECT_EQ(m.Items(1).RecordCount(), 1);
  }
  // Copies from the active table into the named one, whose fields and records are replaced. The
  // list sets the order, a repeated number copies the record again, and 7 and -1 are skipped
  // without failing the call.
  EXPECT_TRUE(m.CopyRecords("dest", {2, 0, 2, 7, -1}));
  TDBCustomTable& d = m.Items(1);
  EXPECT_TRUE(d.Fields.SameAs(m.Items(0).Fields));
  EXPECT_EQ(TableStrs(d, 0), (std::vector<std::string>{"bow", "sword", "bow"}));
  EXPECT_EQ(TableStrs(d, 2), (std::vector<std::string>{"-1", "1.5", "-1"}));
  TDBManager none;
  none.CreateTable("a", 0);
  none.CreateTable("b", 0);
  none.DeleteTable("b");
  none.CreateTable("b", 0);
  none.DeleteTable("b");  // nothing active now
  none.CreateTable("b", 0);
  // Deleting the active table leaves none active, yet the remaining tables stay and can be made
  // active by name.
  EXPECT_TRUE(none.SetActive("a"));
}

TEST(TablesManager, AppendRecords) {
  TDBManager m;
  WithItems(m);
  // Works in the opposite direction to CopyRecords: the named table is the source and the active
  // one receives. Here they are the same table, so the numbers must be checked against the
  // original three records. By the time 5 is reached the table has six, and a live count would
  // copy a seventh.
  EXPECT_TRUE(m.AppendRecords("items", {2, 0, 2, 5}));
  EXPECT_EQ(TableStrs(m.Items(0), 0),
            (std::vector<std::string>{"sword", "shield", "bow", "bow", "sword", "bow"}));
  EXPECT_EQ(m.Items(0).GetRecNo(), 5);
  m.CreateTable("other", 0);
  m.ActiveTable()->LoadTsv({"Name\tn int\tx float\tok bool", "axe\t1\t0\tTRUE"});
  EXPECT_FALSE(m.AppendRecords("items", {0}));  // field names differ in case
  // Loading again replaces the fields, and now their names match byte for byte, so the append is
  // allowed. Record 1 of "items", the shield, is added behind "axe".
  m.ActiveTable()->LoadTsv({"name\tn int\tx float\tok bool", "axe\t1\t0\tTRUE"});
  EXPECT_TRUE(m.AppendRecords("items", {1}));
  EXPECT_EQ(TableStrs(*m.ActiveTable(), 0), (std::vector<std::string>{"axe", "shield"}));
  EXPECT_FALSE(m.AppendRecords("nothing", {0}));
  TDBManager empty;
  EXPECT_FALSE(empty.AppendRecords("x", {0}));
  EXPECT_FALSE(empty.CopyRecords("x", {0}));
}

TEST(TablesManager, LocateAndDirect) {
  TDBManager m;
  WithItems(m);
  // The lookups below must not move the current record; the last check of this test expects it to
  // be 1 still.
  m.ActiveTable()->SetRecNo(1);
  const TParamStr keys = Strs({"name"});
  const TParamStr bow = Strs({"BOW"});
  const TParamStr nobody = Strs({"axe"});
  TDBCustomTable* t = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  // On success the three outputs point at the table, the first matching record and the field: bow
  // is record 2 and x is field 2. Table names match regardless of case, while the flag decides it
  // for the key value, so "BOW" fails in the next search.
  EXPECT_TRUE(m.LocateIn("ITEMS", &keys, &bow, true, false, "x", t, rec, field));
  EXPECT_EQ(t, &m.Items(0));
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(field, 2);
  EXPECT_FALSE(m.LocateIn("items", &keys, &bow, false, false, "x", t, rec, field));
  EXPECT_FALSE(m.LocateIn("items", &keys, &bow, true, false, "nofield", t, rec, field));
  EXPECT_FALSE(m.LocateIn("notable", &keys, &bow, true, false, "x", t, rec, field));
  EXPECT_EQ(m.DirectGetInt("items", &keys, &bow, true, false, "n", -9), 5);
  EXPECT_EQ(m.DirectGetInt("items", &keys, &nobody, true, false, "n", -9), -9);
  EXPECT_EQ(m.DirectGetFloat("items", &keys, &bow, true, false, "x", 7), -1);
  EXPECT_EQ(m.DirectGetBool("items", &keys, &bow, true, false, "ok", false), true);
  // Without keys all records match and the first one is used, which is the sword.
  EXPECT_EQ(m.DirectGetStr("items", nullptr, nullptr, true, false, "name", "d"), "sword");
  EXPECT_EQ(m.DirectGetStr("items", &keys, &nobody, true, false, "name", "d"), "d");
  EXPECT_TRUE(m.DirectSetInt("items", &keys, &bow, true, false, "n", 50));
  // The integer field converts on writing, and 50.5 rounds to the even 50. The column therefore
  // still reads 50 below.
  EXPECT_TRUE(m.DirectSetFloat("items", &keys, &bow, true, false, "n", 50.5L));
  EXPECT_TRUE(m.DirectSetBool("items", &keys, &bow, true, false, "ok", false));
  // Has to come after the other writes: it changes the very field the key searches, so "BOW" finds
  // nothing any more.
  EXPECT_TRUE(m.DirectSetStr("items", &keys, &bow, true, false, "name", "crossbow"));
  EXPECT_FALSE(m.DirectSetStr("items", &keys, &bow, true, false, "name", "x"));  // renamed
  EXPECT_EQ(TableStrs(m.Items(0), 1), (std::vector<std::string>{"3", "4", "50"}));
  EXPECT_EQ(TableStrs(m.Items(0), 3), (std::vector<std::string>{"TRUE", "FALSE", "FALSE"}));
  EXPECT_EQ(m.Items(0).GetRecNo(), 1);
}

// ---- stream form

// Scope 0: tables "Save" (int n, float x, bool b, text t of 3; two records, current 1) and
// "Empty" (no fields, one record of no bytes, current -1); the active table's name at the end.
std::string Scope0Bytes(const std::string& active = "save") {
  // A record is stored as its raw bytes: 4 for n, 10 for x, 1 for b and 4 for t, 19 in all. The
  // explicit length keeps the zero bytes that fill up the text field.
  const std::string rec0 = I32(7) + kExtOne + B(1) + std::string("ab\0\0", 4);
  const std::string rec1 = I32(-2) + kExtMinus2p5 + B(0) + std::string("xyz\0", 4);
  // Version and table count come first. Each table then has a kind byte, name, scope and field
  // count, for each field its byte size, name and type, then the record count, the records and the
  // current index. "Empty" has a record count of 1 but no record bytes after it, since its record
  // size is 0.
  return I32(100) + I32(2) +                                                          //
         B(0) + S("Save") + B(0) + I32(4) +                                           //
         I32(4) + S("n") + B(1) + I32(10) + S("x") + B(2) + I32(1) + S("b") + B(3) +  //
         I32(4) + S("t") + B(4) +                                                     //
         I32(2) + rec0 + rec1 + I32(1) +                                              //
         B(0) + S("Empty") + B(0) + I32(0) + I32(1) + I32(-1) +                       //
         S(active);
}

// Scope 1: one table "Stat" (int hp; no records).
std::string Scope1Bytes() {
  // A scope 1 stream ends after the last table's current index; unlike scope 0 it stores no active
  // table name.
  return I32(100) + I32(1) + B(0) + S("Stat") + B(1) + I32(1) + I32(4) + S("hp") + B(1) + I32(0) +
         I32(-1);
}

TEST(TablesStream, ReadsHandBuiltStreamsOfBothScopes) {
  TDBManager m;
  TMemoryStream s0 = StreamOf(Scope0Bytes());
  m.LoadFromStream(s0, 0);
  // The whole stream must be consumed, which shows that the reader and the hand-built layout agree
  // on where the data ends.
  EXPECT_EQ(s0.GetPosition(), s0.GetSize());
  TMemoryStream s1 = StreamOf(Scope1Bytes());
  m.LoadFromStream(s1, 1);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.ActiveTable()->Name, "Stat");  // the last table read for scope 1
  TDBCustomTable& t = m.Items(0);
  EXPECT_EQ(t.Name, "Save");
  EXPECT_EQ(t.Fields.RecordSize(), 19);
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.GetRecNo(), 1);
  EXPECT_EQ(TableStrs(t, 0), (std::vector<std::string>{"7", "-2"}));
  EXPECT_EQ(TableStrs(t, 1), (std::vector<std::string>{"1", "-2.5"}));
  EXPECT_EQ(TableStrs(t, 2), (std::vector<std::string>{"TRUE", "FALSE"}));
  EXPECT_EQ(TableStrs(t, 3), (std::vector<std::string>{"ab", "xyz"}));
  EXPECT_EQ(m.Items(1).RecordCount(), 1);
  EXPECT_EQ(m.Items(1).GetRecNo(), -1);
  EXPECT_EQ(m.Items(2).Scope, 1);

  // Loading scope 0 a second time replaces "Save" and "Empty" instead of adding to them, and the
  // stored name takes the active state back from "Stat".
  TMemoryStream s0again = StreamOf(Scope0Bytes());
  m.LoadFromStream(s0again, 0);
  EXPECT_EQ(m.ActiveTable()->Name, "Save");  // the stored active name, case-insensitively

  TMemoryStream out0, out1;
  m.SaveToStream(out0, 0);
  m.SaveToStream(out1, 1);
  EXPECT_EQ(Bytes(out0), Scope0Bytes("Save"));  // the active table's own name
  EXPECT_EQ(Bytes(out1), Scope1Bytes());
}

TEST(TablesStream, EachScopeReplacesOnlyItsOwnTables) {
  TDBManager m;
  m.CreateTable("game", 0);
  m.CreateTable("stat", 1);
  TMemoryStream s1 = StreamOf(Scope1Bytes());
  m.LoadFromStream(s1, 1);
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Items(0).Name, "game");
  EXPECT_EQ(m.Items(1).Name, "Stat");
  EXPECT_EQ(m.Items(1).Fields.Count(), 1);

  // Only "game" is removed this time. "Stat" of scope 1 survives and moves to the front, and the
  // tables read are added behind it, so "Save" is active at index 1.
  TMemoryStream s0 = StreamOf(Scope0Bytes());
  m.LoadFromStream(s0, 0);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.Items(0).Name, "Stat");
  EXPECT_EQ(m.Items(1).Name, "Save");
  EXPECT_EQ(m.ActiveIndex(), 1);

  // A stored active name that no table has leaves none active.
  std::string bytes = Scope0Bytes();
  // The last 8 bytes are the active name, 4 for its length and 4 for "save", so the replacement
  // has the same size.
  bytes.replace(bytes.size() - 8, 8, S("gone"));
  TMemoryStream gone = StreamOf(bytes);
  m.LoadFromStream(gone, 0);
  EXPECT_EQ(m.ActiveIndex(), -1);
  EXPECT_EQ(m.Count(), 3);
}

// A table takes the scope of the section it is read from, whatever scope byte it stores: a game
// save that carried a status table keeps it as a game-save table, still active, and writes it
// back into the game save, never into the status.
TEST(TablesStream, ATableTakesTheScopeOfItsSection) {
  // The version, the table count, the kind byte, the name's length and its four letters come
  // before it: 4 + 4 + 1 + 4 + 4 = 17. Both "Save" and "Stat" have four letters, which is why one
  // offset serves both streams.
  constexpr std::size_t kScopeByte = 17;  // of the first table, in both hand-built streams
  const struct {
    const char* Name;
    std::string Good;  // what the writer makes of the section
    std::uint8_t Section;
    std::uint8_t StoredScope;
  } cases[] = {
      {"status table in a game save", Scope0Bytes("Save"), 0, 1},
      {"game-save table in the status", Scope1Bytes(), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.Good[kScopeByte], static_cast<char>(c.Section));
    std::string bytes = c.Good;
    bytes[kScopeByte] = static_cast<char>(c.StoredScope);
    TDBManager m;
    TMemoryStream in = StreamOf(bytes);
    m.LoadFromStream(in, c.Section);
    ASSERT_GE(m.Count(), 1);
    EXPECT_EQ(m.Items(0).Scope, c.Section);
    ASSERT_NE(m.ActiveTable(), nullptr);
    EXPECT_EQ(m.ActiveTable()->Name, c.Section == 0 ? "Save" : "Stat");
    TMemoryStream same, other;
    m.SaveToStream(same, c.Section);
    m.SaveToStream(other, c.StoredScope);
    // Writing the section again must give the stream with the correct scope byte, not the altered
    // one that was read.
    EXPECT_EQ(Bytes(same), c.Good);
    // The other section holds no table (a game save still names the active one, of any scope).
    EXPECT_EQ(Bytes(other), I32(100) + I32(0) + (c.StoredScope == 0 ? S("Stat") : std::string()));
  }
}

TEST(TablesStream, TruncatedStreamsRaiseAndChangeNothing) {
  const std::string bytes = Scope0Bytes();
  // Cuts the stream at each possible length, down to nothing. The table that was there before must
  // survive with its active state, so a load has to read everything to the end before it replaces
  // the tables of its scope.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    TDBManager m;
    m.CreateTable("keep", 0);
    TMemoryStream s = StreamOf(bytes.substr(0, n));
    EXPECT_EQ(test::ErrorOf([&] { m.LoadFromStream(s, 0); }), kDamagedData);
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Items(0).Name, "keep");
    EXPECT_EQ(m.ActiveIndex(), 0);
  }
}

TEST(TablesStream, AlteredCountsTypesAndSizesRaise) {
  const std::string good = Scope0Bytes();
  // Offsets into Scope0Bytes: version 0, N 4, kind 8, name 9, scope 17, F 18, field 0 at 22
  // (size 22, name 26, type 31), field 1 at 32 (size 32, type 41), field 2 at 42 (size 42,
  // type 51), field 3 at 52 (size 52, type 61), R at 62, records 66..103, index 104.
  const struct {
    const char* Name;
    std::size_t Offset;
    std::string Bytes;
  } cases[] = {
      {"N negative", 4, I32(-1)},
      {"N huge", 4, I32(0x7FFFFFFF)},
      {"scope 2", 17, B(2)},
      {"F negative", 18, I32(-1)},
      {"F beyond the bytes", 18, I32(1000)},
      {"type 0", 31, B(0)},
      {"type 5", 31, B(5)},
      {"int size 5", 22, I32(5)},
      {"float size 4", 32, I32(4)},
      {"bool size 0", 42, I32(0)},
      {"text size 0", 52, I32(0)},
      {"text size negative", 52, I32(-4)},
      {"text size over the cap", 52, I32(kMaxDBTextSize + 2)},
      {"text size beyond the records", 52, I32(kMaxDBTextSize + 1)},
      {"int field typed float", 31, B(2)},
      {"R negative", 62, I32(-1)},
      {"R beyond the bytes", 62, I32(3)},
      {"R huge", 62, I32(0x7FFFFFFF)},
      {"current 2", 104, I32(2)},
      {"current -2", 104, I32(-2)},
      {"name count beyond", 9, I32(0x7FFFFFF0)},
  };
  // Guards the offsets below: if the hand-built stream changes its layout, these checks fail
  // instead of the cases quietly altering other bytes.
  ASSERT_EQ(good.substr(104, 4), I32(1));
  ASSERT_EQ(good.substr(62, 4), I32(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = good;
    // The replacement has the length of what it overwrites, so all the bytes behind it stay in
    // place and only the one value is wrong.
    bytes.replace(c.Offset, c.Bytes.size(), c.Bytes);
    TDBManager m;
    TMemoryStream s = StreamOf(bytes);
    EXPECT_EQ(test::ErrorOf([&] { m.LoadFromStream(s, 0); }), kDamagedData);
    EXPECT_EQ(m.Count(), 0);
  }
  // A damaged text field without a terminator reads to the field's end only.
  std::string bytes = good;
  // The first record starts at 66 and its text field lies 4 + 10 + 1 = 15 bytes into it. All four
  // bytes are filled, so no zero ends the text, and the reader must stop at the field size instead
  // of running into the next record.
  bytes.replace(66 + 15, 4, "abcd");
  TDBManager m;
  TMemoryStream s = StreamOf(bytes);
  m.LoadFromStream(s, 0);
  EXPECT_EQ(TableStrs(m.Items(0), 3)[0], "abcd");
  // A flag byte other than 0 and 1 reads as true.
  bytes = good;
  // Offset 14 in the record is the flag, behind the integer and the float. Loading into the same
  // manager is fine, as the scope 0 tables of the previous load are replaced.
  bytes[66 + 14] = 7;
  TMemoryStream s7 = StreamOf(bytes);
  m.LoadFromStream(s7, 0);
  EXPECT_EQ(TableStrs(m.Items(0), 2)[0], "TRUE");
}

TEST(TablesStream, RoundTripOfEveryTypeAndTableFile) {
  TDBManager m;
  WithItems(m);
  m.CreateTable("stat", 1);
  m.ActiveTable()->LoadTsv({"a\tb int", "\x83\x5C\x83\x41\t1"});
  // Creating "stat" made it active. Without this step the game save would carry its name as the
  // active one instead of "items".
  m.SetActive("items");
  TMemoryStream save0, save1;
  m.SaveToStream(save0, 0);
  m.SaveToStream(save1, 1);
  TDBManager back;
  save0.SetPosition(0);
  save1.SetPosition(0);
  // The order matters: a scope 1 load makes its last table active, so the game save has to come
  // second for its stored name to win. The other way round "stat" would end up active and the game
  // save written again would differ in its last bytes.
  back.LoadFromStream(save1, 1);
  back.LoadFromStream(save0, 0);
  EXPECT_EQ(back.ActiveTable()->Name, "items");
  TMemoryStream again0, again1;
  back.SaveToStream(again0, 0);
  back.SaveToStream(again1, 1);
  EXPECT_EQ(Bytes(again0), Bytes(save0));
  EXPECT_EQ(Bytes(again1), Bytes(save1));
}

}  // namespace
}  // namespace orvi
