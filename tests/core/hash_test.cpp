#include "core/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/jstrm.h"
#include "support/error_of.h"

namespace {

using orvi::HashName;
using orvi::THashCollection;
using orvi::THashCollectionItem;
using orvi::THashCollectionOf;

// A collection built from a list of names (one item each, named in order).
void Fill(THashCollection& c, const std::vector<std::string>& names) {
  for (const std::string& name : names) c.AddNamed(name);
}

TEST(HashName, Formula) {
  struct Case {
    std::string name;
    int bucket;
  };
  const Case cases[] = {
      {"", 0},
      {"x", 16},
      {"ab", (2 * 16 + 'a' + 'a') % 256},
      {"abc", (3 * 16 + 'b' + 'a') % 256},
      {"ABC", (3 * 16 + 'b' + 'a') % 256},
      // ア is 0x83 0x41: the second-to-last byte of "xア" is the lead byte 0x83; of "アx" it is the
      // trail byte 0x41, which is no letter and keeps its value.
      {"xア", (3 * 16 + 0x83 + 'x') % 256},
      {"アx", (3 * 16 + 0x41 + 0x83) % 256},
      {"Zアx", (4 * 16 + 0x41 + 'z') % 256},
      {"AAx", (3 * 16 + 'a' + 'a') % 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HashName(c.name), c.bucket);
    EXPECT_EQ(orvi::HashKeyOf(c.name).Bucket, c.bucket);
  }
}

// The fingerprint follows the comparison: names equal ignoring ASCII case share it, a trail byte
// keeps its case (ア and ヂ differ only there), and near names differ.
TEST(HashName, FingerprintFollowsTheComparison) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"Alpha", "aLPHA", true}, {"____0", "____1", false}, {"xア", "Xア", true},
      {"ア", "ヂ", false},      {"ab", "ba", false},       {"", "", true},
      {"\x83", "\x83", true},  // a lead byte at the end stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(orvi::AnsiSameText(c.a, c.b), c.same);
    EXPECT_EQ(orvi::HashKeyOf(c.a).Fold == orvi::HashKeyOf(c.b).Fold, c.same);
  }
}

TEST(HashCollection, IndexOfCases) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // added and named in this order
    std::string lookup;
    int expected;
  };
  const Case cases[] = {
      {"empty collection", {}, "a", -1},
      {"bucket of the name is empty", {"alpha"}, "zz", -1},
      {"same bucket, other name", {"ab"}, "ac", -1},
      {"exact name", {"alpha", "beta", "gamma"}, "beta", 1},
      {"other case", {"alpha", "Beta"}, "BETA", 1},
      {"two of one name: the one named last wins", {"x1", "dup", "x2", "DUP"}, "dup", 3},
      {"empty name", {"a", "", "b"}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint8_t mode : {THashCollection::CM_LOCALE, THashCollection::CM_JAPANESE}) {
      THashCollection collection;
      collection.CompareMode = mode;
      Fill(collection, c.names);
      EXPECT_EQ(collection.IndexOf(c.lookup), c.expected) << "mode " << int(mode);
    }
  }
}

TEST(HashCollection, FreeingTheNewestOfTwoNamesFindsTheOther) {
  THashCollection c;
  Fill(c, {"dup", "other", "dup"});
  ASSERT_EQ(c.IndexOf("dup"), 2);
  c.Delete(2);
  EXPECT_EQ(c.IndexOf("dup"), 0);
  c.Delete(0);
  EXPECT_EQ(c.IndexOf("dup"), -1);
  EXPECT_EQ(c.IndexOf("other"), 0);
}

TEST(HashCollection, FreeingInTheMiddleKeepsLaterIndexesRight) {
  THashCollection c;
  const std::vector<std::string> names = {"n0", "n1", "n2", "n3", "n4", "n5"};
  Fill(c, names);
  c.Delete(2);
  c.Remove(c.Items(0));
  const std::vector<std::string> left = {"n1", "n3", "n4", "n5"};
  ASSERT_EQ(c.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.IndexOf(left[i]), i) << left[i];
    EXPECT_EQ(c.Items(i).Index(), i);
    EXPECT_EQ(c.Items(i).Name(), left[i]);
  }
  EXPECT_EQ(c.IndexOf("n2"), -1);
  EXPECT_EQ(c.IndexOf("n0"), -1);
}

TEST(HashCollection, Renaming) {
  THashCollection c;
  Fill(c, {"Name", "other", "name"});
  THashCollectionItem& first = c.Items(0);
  ASSERT_EQ(c.IndexOf("NAME"), 2);

  // Renaming to the identical string does nothing: the item stays behind the newer "name".
  first.SetName("Name");
  EXPECT_EQ(c.IndexOf("name"), 2);

  // Renaming by case only relinks the item into the same bucket, as the newest there.
  const int bucket = first.GetBucket();
  first.SetName("NAME");
  EXPECT_EQ(first.GetBucket(), bucket);
  EXPECT_EQ(c.IndexOf("name"), 0);

  // Renaming away leaves the other one found, and the new name finds the item.
  first.SetName("elsewhere");
  EXPECT_EQ(c.IndexOf("name"), 2);
  EXPECT_EQ(c.IndexOf("ELSEWHERE"), 0);
}

TEST(HashCollection, JapaneseModeNames) {
  THashCollection c;
  c.CompareMode = THashCollection::CM_JAPANESE;
  // アイ is 83 41 83 43: both trail bytes are ASCII capitals ('A', 'C'). ヂ is 83 61, whose trail
  // is 'a': a byte-wise folding would make ア and ヂ one name.
  Fill(c, {"Data\\アイ.PNG", "ヂ", "Ａ", "a"});
  EXPECT_EQ(c.IndexOf("Data\\アイ.PNG"), 0);
  EXPECT_EQ(c.IndexOf("data\\アイ.png"), 0);
  EXPECT_EQ(c.IndexOf("ア"), -1);
  EXPECT_EQ(c.IndexOf("ヂ"), 1);
  EXPECT_EQ(c.IndexOf("Ａ"), 2);  // full-width
  EXPECT_EQ(c.IndexOf("A"), 3);   // half-width, other case
  EXPECT_EQ(c.IndexOf("ａ"), -1);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Both modes use the ASCII fold (see core/jstrm.h): full-width Ａ and ａ stay apart, a trail byte
// in A..Z never meets the letter it looks like, and HashName lowers the second-to-last byte only
// when a character starts there.
TEST(HashCollection, FoldOfEachMode) {
  struct Case {
    const char* what;
    std::string stored, looked;
    bool found;  // in either mode
  };
  const Case cases[] = {
      {"full-width A, a", Bytes({0x82, 0x60}), Bytes({0x82, 0x81}), false},
      {"full-width a, A", Bytes({0x82, 0x81}), Bytes({0x82, 0x60}), false},
      {"full-width A, half-width A", Bytes({0x82, 0x60}), "A", false},
      {"trail A against trail a", Bytes({0x83, 0x41}), Bytes({0x83, 0x61}), false},
      {"trail Z against trail z", Bytes({0x83, 0x5A}), Bytes({0x83, 0x7A}), false},
      {"trail A second to last", Bytes({0x83, 0x41}) + "B", Bytes({0x83, 0x61}) + "b", false},
      {"ASCII around trail bytes", "X" + Bytes({0x83, 0x41}) + "Y.PNG",
       "x" + Bytes({0x83, 0x41}) + "y.png", true},
      {"full-width A itself", Bytes({0x82, 0x60}), Bytes({0x82, 0x60}), true},
  };
  for (const Case& c : cases) {
    for (std::uint8_t mode : {THashCollection::CM_LOCALE, THashCollection::CM_JAPANESE}) {
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << int{mode});
      THashCollection collection;
      collection.CompareMode = mode;
      Fill(collection, {c.stored});
      EXPECT_EQ(collection.IndexOf(c.looked), c.found ? 0 : -1);
      if (c.found) {
        EXPECT_EQ(HashName(c.stored), HashName(c.looked));
      }
    }
  }
  // The second-to-last byte is a trail 0x41 here and counts as it is; in "xAB" it is a letter.
  EXPECT_EQ(HashName(Bytes({0x83, 0x41}) + "B"), (3 * 16 + 0x83 + 0x41) % 256);
  EXPECT_EQ(HashName("xAB"), (3 * 16 + 'x' + 'a') % 256);
  EXPECT_EQ(HashName(Bytes({0x82, 0x60})), (2 * 16 + 0x82 + 0x82) % 256);
}

TEST(HashCollection, ItemsOutOfRangeRaise) {
  THashCollection c;
  Fill(c, {"a"});
  EXPECT_THROW(c.Items(1), orvi::EOrviError);
  EXPECT_THROW(c.Items(-1), orvi::EOrviError);
  EXPECT_THROW(c.Delete(1), orvi::EOrviError);
  EXPECT_EQ(orvi::test::ErrorOf([&] { c.Items(7); }), "List index out of bounds (7)");
  EXPECT_EQ(orvi::test::ErrorOf([&] { c.Delete(-3); }), "List index out of bounds (-3)");
  EXPECT_EQ(c.Count(), 1);  // a refused delete frees nothing
}

// An item class of its own, as the archive directory and the variable table have.
struct TNamedValue : THashCollectionItem {
  int Value = 0;
  std::vector<std::string>* Log = nullptr;
  void SetName(const std::string& value) override {
    if (Log) Log->push_back(value);
    THashCollectionItem::SetName(value);
  }
  void Assign(const THashCollectionItem& source) override {
    THashCollectionItem::Assign(source);
    if (auto* other = dynamic_cast<const TNamedValue*>(&source)) Value = other->Value;
  }
  const char* ClassName() const override { return "TNamedValue"; }
};

TEST(HashCollection, ItemClassesAssignAndDisplayName) {
  THashCollectionOf<TNamedValue> c;
  std::vector<std::string> log;
  TNamedValue& a = c.Add();
  EXPECT_EQ(a.GetDisplayName(), "TNamedValue");
  EXPECT_EQ(a.Index(), 0);
  a.Log = &log;
  a.SetName("first");
  a.Value = 7;
  EXPECT_EQ(a.GetDisplayName(), "first");

  TNamedValue& b = c.Add();
  b.Log = &log;
  b.Assign(a);  // the name goes through the item's own SetName
  EXPECT_EQ(b.Name(), "first");
  EXPECT_EQ(b.Value, 7);
  EXPECT_EQ((std::vector<std::string>{"first", "first"}), log);
  EXPECT_EQ(c.Find("FIRST"), &b);
  EXPECT_EQ(c.Find("none"), nullptr);

  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.IndexOf("first"), -1);
  c.AddNamed("again");
  EXPECT_EQ(c.IndexOf("again"), 0);
}

}  // namespace
