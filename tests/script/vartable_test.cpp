// The variable table: scoping, declarations, element binding, saves of every version, the
// variable stack.

#include "script/params/vartable.h"

#include <gtest/gtest.h>

#include "core/records.h"
#include "support/error_of.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;

// Stand-ins with the names the table must treat specially.
class TStandInSystem : public TSystemVariables {
 public:
  std::string Name(int id) const override {
    if (id == 0) return "@MouseX";
    if (id == 1) return "@Temp";
    if (id == 2) return "@Result";
    return "@S" + std::to_string(id);
  }
  std::unique_ptr<TParamSystem> MakeValue(int id) const override {
    struct TValue : TParamSystem {
      using TParamSystem::TParamSystem;
      std::int32_t GetInt() const override { return 321; }
      std::int32_t GetIntAt(std::int32_t) const override { return 321; }
    };
    return std::make_unique<TValue>(id);
  }
};

TParamInt IntValue(std::int32_t n) {
  TParamInt v;
  v.SetInt(n);
  return v;
}

TEST(VarsScopes, Table) {
  TStandInSystem system;
  TParamCollection t(system);
  EXPECT_EQ(t.Count(), kSystemVariableCount);
  EXPECT_EQ(t.FindVariableItem("@mousex")->Value->GetInt(), 321);

  const TParamInt one = IntValue(1), two = IntValue(2), three = IntValue(3);
  t.Declare("x", PT_INT, vsGlobal, &one);
  t.CurrentLevel = 1;
  t.Declare("x", PT_INT, vsLocal, &two);   // a local x at level 1 beside the global one
  t.Declare("a", PT_INT, vsAuto, &three);  // deleted when level 1 returns
  t.Declare("l", PT_INT, vsLocal, &three);
  struct Case {
    int level;
    const char* name;
    int expected;  // 0: not found
  };
  const Case cases[] = {{1, "x", 2}, {0, "x", 1}, {2, "x", 1}, {1, "a", 3},
                        {2, "a", 3}, {2, "l", 0}, {1, "L", 3}, {0, "l", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " at level " << c.level);
    t.CurrentLevel = c.level;
    TParamCollectionItem* item = t.FindVariableItem(c.name);
    if (c.expected == 0) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Value->GetInt(), c.expected);
    }
  }
  t.DeleteLevel(1);
  t.CurrentLevel = 1;
  EXPECT_EQ(t.FindVariableItem("x")->Value->GetInt(), 1);
  EXPECT_EQ(t.FindVariableItem("a"), nullptr);
  EXPECT_EQ(t.FindVariableItem("l"), nullptr);

  // The earliest-named non-local wins; a declaration finds the most recently named.
  t.CurrentLevel = 0;
  t.AddNamedVariable(PT_INT, "dup").Value->SetInt(10);
  t.AddNamedVariable(PT_INT, "dup").Value->SetInt(20);
  EXPECT_EQ(t.FindVariableItem("dup")->Value->GetInt(), 10);
  EXPECT_EQ(t.FindScoped("dup", false)->Value->GetInt(), 20);

  // A persistent variable is left alone by a declaration; a found array becomes a plain value of
  // its own kind.
  t.Declare("s", PT_INT, vsStatus, &one);
  t.Declare("s", PT_INT, vsStatus, &three);
  EXPECT_EQ(t.FindVariableItem("s")->Value->GetInt(), 1);
  TParamCollectionItem& arr = t.AddNamedVariable(PT_INT, "arr");
  arr.Value->SetDims({2, 2});
  TParamStr five;
  five.SetStr("5");
  t.Declare("arr", PT_STR, vsGlobal, &five);
  EXPECT_EQ(arr.Value->GetKind(), PT_INT);
  EXPECT_EQ(arr.Value->GetCount(), 1);
  EXPECT_EQ(arr.Value->GetInt(), 5);

  EXPECT_EQ(ErrorOf([&] { t.Declare("", PT_INT, vsGlobal, nullptr); }), "変数名がありません");
  const int before = t.Count();
  EXPECT_EQ(ErrorOf([&] { t.Declare("1x", PT_INT, vsGlobal, nullptr); }),
            "\"1x\"：変数名が不正です");
  EXPECT_EQ(ErrorOf([&] { t.Declare("a b", PT_INT, vsGlobal, nullptr); }),
            "\"a b\"：変数名が不正です");
  EXPECT_EQ(t.Count(), before);  // no unnamed item is left behind

  t.Reset();
  EXPECT_EQ(t.Count(), kSystemVariableCount + 1);  // the persistent s stays
  EXPECT_EQ(DefaultTextWait, 50);
  t.DeleteVariable("@Temp");  // system items are never deleted
  EXPECT_NE(t.FindVariableItem("@Temp"), nullptr);
}

TEST(VarsElements, BindElementAndCopy) {
  TParamCollection t;
  TParamCollectionItem& arr = t.AddNamedVariable(PT_INT, "arr");
  arr.Value->SetDims({2, 3});
  for (int i = 0; i < 6; ++i) arr.Value->SetIntAt(i, i * 10);
  TParamCollectionItem& ref = t.AddVariable(PT_NONE);
  struct Case {
    std::vector<std::int32_t> indexes;
    int element;  // -1: the excess message, -2: the index-count message
  };
  const Case cases[] = {{{1, 2}, 5},  {{0, 5}, 5}, {{0, 0}, 0},
                        {{2, 0}, -1}, {{1}, -2},   {{0, 1, 2}, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexes.size());
    const std::string error =
        ErrorOf([&] { TParamCollectionItem::BindElement(ref, "arr", c.indexes); });
    if (c.element >= 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ref.Value->GetInt(), c.element * 10);
    } else {
      std::string head = "arr[";
      for (std::size_t k = 0; k < c.indexes.size(); ++k)
        head += (k ? "," : "") + std::to_string(c.indexes[k]);
      EXPECT_EQ(error,
                head + "]\r\n" + (c.element == -1 ? "要素数を超えています" : "添え字が不正です"));
    }
  }
  EXPECT_EQ(ErrorOf([&] { TParamCollectionItem::BindElement(ref, "none", {0}); }),
            "\"none\" 変数がありません");

  auto copy = t.CopyValue("ARR");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetIntAt(5), 50);
  EXPECT_EQ(copy->Dims(), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(t.CopyValue("none"), nullptr);
  t.AddNamedVariable(PT_NONE, "r");
  EXPECT_EQ(ErrorOf([&] { t.CopyValue("r"); }), "r:不正な変数です");

  // A variable deleted while a reference is bound to it stays alive until the reference lets go.
  TParamCollectionItem::BindElement(ref, "arr", {1, 1});
  t.DeleteVariable("arr");
  EXPECT_EQ(t.FindVariableItem("arr"), nullptr);
  EXPECT_EQ(ref.Value->GetInt(), 40);  // no dangling read
  static_cast<TParamVar&>(*ref.Value).Unbind();
  t.DeleteItem(ref);
}

TEST(VarsSaves, RoundTripAndVersions) {
  TStandInSystem system;
  TParamCollection t(system);
  t.AddNamedVariable(PT_INT, "i").Value->SetInt(-7);
  t.AddNamedVariable(PT_FLOAT, "f").Value->SetFloat(2.5L);
  t.AddNamedVariable(PT_BOOL, "b").Value->SetFlag(true);
  TParamCollectionItem& s = t.AddNamedVariable(PT_STR, "s");
  s.Value->SetDims({2});
  s.Value->SetStrAt(1, "表示");
  t.AddNamedVariable(PT_INT, "keep").Persistent = 1;
  t.SelStr = "sel";
  t.SelIndex = 3;
  t.TempName = "tmp";
  DefaultTextWait = 33;
  DefaultCursorFile = "arrow.cur";
  t.PushVars({"i", "missing", "@MouseX"});
  t.PushVars({"s"});
  TMemoryStream save;
  t.SaveVariables(save);

  TParamCollection u(system);
  u.AddNamedVariable(PT_INT, "stale");
  save.SetPosition(0);
  u.LoadVariables(save, 139);
  EXPECT_EQ(save.GetPosition(), save.GetSize());
  EXPECT_EQ(u.FindVariableItem("stale"), nullptr);
  EXPECT_EQ(u.FindVariableItem("keep"), nullptr);  // persistent items are not in a game save
  EXPECT_EQ(u.FindVariableItem("i")->Value->GetInt(), -7);
  EXPECT_EQ(u.FindVariableItem("f")->Value->GetFloat(), 2.5L);
  EXPECT_TRUE(u.FindVariableItem("b")->Value->GetFlag());
  EXPECT_EQ(u.FindVariableItem("s")->Value->GetStrAt(1), "表示");
  EXPECT_EQ(u.FindVariableItem("s")->Value->Dims(), std::vector<std::int32_t>{2});
  // Order is kept: the user variables follow the system items in their own order, though the
  // section stores them from the last to the first.
  EXPECT_EQ(u.Items(kSystemVariableCount).Name(), "i");
  EXPECT_EQ(u.Items(kSystemVariableCount + 3).Name(), "s");
  EXPECT_EQ(u.SelStr, "sel");
  EXPECT_EQ(u.TempName, "tmp");
  EXPECT_EQ(DefaultTextWait, 33);
  EXPECT_EQ(DefaultCursorFile, "arrow.cur");
  ASSERT_EQ(u.VariableStack.size(), 2u);
  // Pop in the right order; the pushed system variable keeps its own value.
  u.FindVariableItem("s")->Value->SetStr("changed");
  u.PopVars();
  EXPECT_EQ(u.FindVariableItem("s")->Value->GetStrAt(1), "表示");
  u.DeleteVariable("i");
  u.PopVars();
  EXPECT_EQ(u.FindVariableItem("i")->Value->GetInt(), -7);
  EXPECT_EQ(u.FindVariableItem("@MouseX")->Value->GetInt(), 321);
  EXPECT_EQ(u.Count(), kSystemVariableCount + 4);
  u.PopVars();  // an empty stack: nothing

  TMemoryStream globals;
  t.SaveGlobals(globals);
  globals.SetPosition(0);
  u.LoadGlobals(globals, 103);
  EXPECT_NE(u.FindVariableItem("keep"), nullptr);
}

// A hand-made game-save variable section of a version.
TMemoryStream Section(std::int32_t version) {
  TMemoryStream s;
  WriteStreamInt(s, 1);
  WriteStreamByte(s, PT_INT);
  WriteStreamString(s, "v");
  WriteStreamInt(s, 0);  // dims
  WriteStreamInt(s, 1);  // count
  WriteStreamInt(s, 42);
  WriteStreamByte(s, 0);
  WriteStreamByte(s, 0);
  WriteStreamInt(s, -1);
  WriteStreamByte(s, 0);
  WriteStreamInt(s, 70);
  WriteStreamString(s, "c.cur");
  if (version >= 103) {
    WriteStreamString(s, "selected");
    WriteStreamInt(s, 9);
  }
  if (version >= 113 && version <= 134) {
    for (int i = 1; i <= 6; ++i) WriteStreamInt(s, i * 11);
  }
  if (version >= 121) WriteStreamString(s, "tempname");
  if (version >= 139) WriteStreamInt(s, 0);
  s.SetPosition(0);
  return s;
}

TEST(VarsSaves, HandMadeVersions) {
  for (std::int32_t version : {102, 113, 121, 134, 139}) {
    SCOPED_TRACE(version);
    TParamCollection t;
    t.SelStr = "before";
    t.TempName = "old";
    THistoryLayoutSettings seen;
    bool handed = false;
    OldHistorySettingsHandler() = [&](const THistoryLayoutSettings& h) {
      seen = h;
      handed = true;
    };
    TMemoryStream s = Section(version);
    t.LoadVariables(s, version);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(t.FindVariableItem("v")->Value->GetInt(), 42);
    EXPECT_EQ(DefaultTextWait, 70);
    EXPECT_EQ(t.SelStr, version >= 103 ? "selected" : "before");
    EXPECT_EQ(t.TempName, version >= 121 ? "tempname" : "old");
    EXPECT_EQ(handed, version >= 113 && version <= 134);
    if (handed) {
      EXPECT_EQ(seen.Values[5], 66);
    }
    OldHistorySettingsHandler() = nullptr;
  }
  // A kind outside 0..4 and counts beyond the bytes are damaged data.
  TMemoryStream bad = Section(139);
  bad.Memory()[4] = 9;
  TParamCollection t;
  EXPECT_EQ(ErrorOf([&] { t.LoadVariables(bad, 139); }), "damaged data");
  TMemoryStream huge;
  WriteStreamInt(huge, 0x7FFFFFFF);
  huge.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { t.LoadVariables(huge, 139); }), "damaged data");
  DefaultTextWait = 50;
  DefaultCursorFile.clear();
}

}  // namespace
