// The control's save record: a written tree reads back to the same bytes, records of older
// versions hold only the fields they had, and damaged records raise the system's error without
// leaving half-built children behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "scene/qitems/baselist.h"
#include "support/error_of.h"
#include "support/scene_fixture.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

// A control record laid out by hand, field by field, as a save of some version holds it.
struct TRecord {
  std::uint8_t TypeId = kTestControlType;  // as a child
  std::string Name = "rec";
  std::int32_t Priority = 11, Order = 12;
  std::string Tag = "tag";
  std::int32_t Left = 21, Top = 22, Width = 23, Height = 24, OffsetX = 25, OffsetY = 26;
  bool PosZoomed = true;
  std::int32_t MotionX = 31, MotionY = 32, PlusX = 33, PlusY = 34;
  std::int32_t ClipLeft = 41, ClipTop = 42, ClipWidth = 43, ClipHeight = 44;
  bool AniPaused = true, Visible = false;
  std::int32_t Color = 0x123456;
  std::int32_t Reserved[4] = {0, 0, 1, 1};
  std::uint8_t IgnoreMouse = IM_LCLICK;
  std::string Cursor = "hand.cur";
  std::string Mouse[9] = {"move", "in", "out", "ldown", "lup", "rdown", "rup", "wdown", "wup"};
  bool HandleKey = true;
  std::string Keys[5] = {"kdown", "kup", "krep", "fin", "fout"};
  std::vector<TRecord> Children;
  // When set, written as the child count instead of the number of children.
  bool CountGiven = false;
  std::int32_t Count = 0;
};

void Encode(TStream& s, const TRecord& r, std::int32_t version) {
  WriteStreamString(s, r.Name);
  WriteStreamInt(s, r.Priority);
  if (version >= 104) WriteStreamInt(s, r.Order);
  if (version >= 120) WriteStreamString(s, r.Tag);
  for (std::int32_t v : {r.Left, r.Top, r.Width, r.Height, r.OffsetX, r.OffsetY})
    WriteStreamInt(s, v);
  WriteStreamByte(s, r.PosZoomed ? 1 : 0);
  if (version >= 130) {
    for (std::int32_t v : {r.MotionX, r.MotionY, r.PlusX, r.PlusY}) WriteStreamInt(s, v);
  }
  if (version >= 104) {
    for (std::int32_t v : {r.ClipLeft, r.ClipTop, r.ClipWidth, r.ClipHeight}) WriteStreamInt(s, v);
    WriteStreamByte(s, r.AniPaused ? 1 : 0);
  }
  WriteStreamByte(s, r.Visible ? 1 : 0);
  WriteStreamInt(s, r.Color);
  for (std::int32_t v : r.Reserved) WriteStreamInt(s, v);
  WriteStreamByte(s, r.IgnoreMouse);
  WriteStreamString(s, r.Cursor);
  for (int i = 0; i < 9; ++i) {
    if (i == 1 && version < 102) continue;  // the mouse-in handler came later
    WriteStreamString(s, r.Mouse[i]);
  }
  if (version >= 118) {
    WriteStreamByte(s, r.HandleKey ? 1 : 0);
    for (const std::string& key : r.Keys) WriteStreamString(s, key);
  }
  WriteStreamInt(s, r.CountGiven ? r.Count : static_cast<std::int32_t>(r.Children.size()));
  for (const TRecord& child : r.Children) {
    WriteStreamByte(s, child.TypeId);
    Encode(s, child, version);
  }
}

TBytes EncodeBytes(const TRecord& r, std::int32_t version) {
  TMemoryStream s;
  Encode(s, r, version);
  return Contents(s);
}

TBytes Save(const TOrviControl& control) {
  TMemoryStream s;
  control.SaveToStream(s);
  return Contents(s);
}

// Reads `bytes` into a fresh control named "top" on the scene's layer; the error text, if any.
std::string LoadInto(TOrviControl& top, const TBytes& bytes, std::int32_t version,
                     std::int64_t* position = nullptr) {
  TMemoryStream s = StreamOf(bytes);
  const std::string error = ErrorOf([&] { top.LoadFromStream(s, version); });
  if (position != nullptr) *position = s.GetPosition();
  return error;
}

// Every registered object is in the layer's tree, and every child there points at its parent:
// nothing half-read is left dangling.
void ExpectTreeWhole(TTestScene& scene) {
  int nodes = 0;
  std::vector<const TOrviControl*> pending{scene.Layer};
  while (!pending.empty()) {
    const TOrviControl* node = pending.back();
    pending.pop_back();
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
      const TOrviControl* child = node->GetChild(i);
      EXPECT_EQ(child->GetParent(), node);
      EXPECT_TRUE(scene.IsRegistered(child));
      pending.push_back(child);
      ++nodes;
    }
  }
  EXPECT_EQ(nodes, scene.GetObjectCount());
}

const TOrviControl* ChildNamed(const TOrviControl& parent, const std::string& name) {
  for (std::int32_t i = 0; i < parent.GetChildCount(); ++i) {
    if (parent.GetChild(i)->GetName() == name) return parent.GetChild(i);
  }
  return nullptr;
}

// Counts its repaints and, at each sort, how many children it had.
class TWatched : public TTestControl {
 public:
  void Invalidate() override { ++Invalidations; }
  void SortChildren() override { SortedAt.push_back(GetChildCount()); }
  int Invalidations = 0;
  std::vector<std::int32_t> SortedAt;
};

// Sets every field of the control record to something other than its default.
void Fill(TOrviControl& c, std::int32_t seed) {
  c.SetPriority(seed);
  c.SetOrder(seed + 1);
  c.SetTag("tag" + std::to_string(seed));
  c.SetBounds(seed + 2, -seed - 3, seed + 4, seed + 5);
  c.SetOffsetX(seed + 6);
  c.SetOffsetY(seed + 7);
  c.SetPosZoomed(true);
  c.SetMotionX(seed + 8);
  c.SetMotionY(seed + 9);
  c.SetPlusX(-seed);
  c.SetPlusY(seed + 10);
  c.SetClipLeft(1);
  c.SetClipTop(2);
  c.SetClipWidth(seed + 11);
  c.SetClipHeight(seed + 12);
  c.SetAniPaused(true);
  c.SetVisible(seed % 2 == 0);
  c.SetColor(0x10203 * seed);
  c.SetIgnoreMouse(IM_RCLICK);
  c.SetCursor("cur\x82\xA0");
  c.SetOnMouseMove("m" + std::to_string(seed));
  c.SetOnMouseIn("i");
  c.SetOnMouseOut("o");
  c.SetOnLBtnDown("ld");
  c.SetOnLBtnUp("lu");
  c.SetOnRBtnDown("rd");
  c.SetOnRBtnUp("ru");
  c.SetOnWheelDown("wd");
  c.SetOnWheelUp("wu");
  c.SetHandleKey(1);
  c.SetOnKeyDown("kd");
  c.SetOnKeyUp("ku");
  c.SetOnKeyRepeat("kr");
  c.SetOnFocusIn("fi");
  c.SetOnFocusOut("fo");
}

// A kind the factory knows nothing of: its id 0 keeps it out of records.
class TUnsaved : public TTestControl {
 public:
  TUnsaved() { TypeId = 0; }
};

TEST(ControlRecord, AThreeLevelTreeReadsBackToTheSameBytes) {
  TTestScene first;
  TTestControl* top = first.Add("top");
  Fill(*top, 1);
  auto* picture = first.Add<TTestPicture>("picture", top);
  Fill(*picture, 2);
  TTestControl* plain = first.Add("plain", top);
  TTestControl* deep = first.Add("deep", picture);
  Fill(*deep, 3);
  first.Add("deeper", picture);
  // Not saved: a released child, a kind without a type id, a system object.
  first.Add("released", top)->Release();
  first.Add<TUnsaved>("unsaved", top);
  first.Add("\001system", plain);
  const TBytes saved = Save(*top);

  TTestScene second;
  auto* back = second.Add<TWatched>("other");
  back->Invalidations = 0;  // joining the layer repainted it
  std::int64_t position = 0;
  ASSERT_EQ(LoadInto(*back, saved, 144, &position), "");
  EXPECT_EQ(position, static_cast<std::int64_t>(saved.size()));
  EXPECT_EQ(Save(*back), saved);

  // Found by name: the drawing order, not the record, decides where each child stands.
  EXPECT_EQ(back->GetName(), "top");
  ASSERT_EQ(back->GetChildCount(), 2);
  const TOrviControl* picture2 = ChildNamed(*back, "picture");
  const TOrviControl* plain2 = ChildNamed(*back, "plain");
  ASSERT_NE(picture2, nullptr);
  ASSERT_NE(plain2, nullptr);
  EXPECT_NE(dynamic_cast<const TTestPicture*>(picture2), nullptr);  // made by its type id
  EXPECT_EQ(plain2->GetChildCount(), 0);
  ASSERT_EQ(picture2->GetChildCount(), 2);
  const TOrviControl* deep2 = ChildNamed(*picture2, "deep");
  ASSERT_NE(deep2, nullptr);
  EXPECT_NE(ChildNamed(*picture2, "deeper"), nullptr);
  EXPECT_EQ(deep2->GetRect(), deep->GetRect());
  ExpectTreeWhole(second);

  // Stored directly: the loaded control repaints nothing, and it sorts once all are in.
  EXPECT_EQ(back->Invalidations, 0);
  ASSERT_FALSE(back->SortedAt.empty());
  EXPECT_EQ(back->SortedAt.back(), 2);
  EXPECT_EQ(second.GetEvents().Count(), 0);  // no focus events either
}

TEST(ControlRecord, OlderVersionsHoldFewerFields) {
  for (const std::int32_t version : {101, 102, 103, 104, 117, 118, 119, 120, 129, 130, 144}) {
    SCOPED_TRACE(version);
    TRecord record;
    TRecord child;
    child.Name = "child";
    child.TypeId = kTestPictureType;
    record.Children.push_back(child);
    const TBytes bytes = EncodeBytes(record, version);

    TTestScene scene;
    TTestControl* c = scene.Add("top");
    std::int64_t position = 0;
    ASSERT_EQ(LoadInto(*c, bytes, version, &position), "");
    EXPECT_EQ(position, static_cast<std::int64_t>(bytes.size()));  // read exactly what is there

    EXPECT_EQ(c->GetName(), "rec");
    EXPECT_EQ(c->GetPriority(), 11);
    EXPECT_EQ(c->GetOrder(), version >= 104 ? 12 : 0);
    EXPECT_EQ(c->GetTag(), version >= 120 ? "tag" : "");
    EXPECT_EQ(c->GetRect(), Rect(21, 22, 44, 46));
    EXPECT_EQ(c->GetOffsetX(), 25);
    EXPECT_EQ(c->GetOffsetY(), 26);
    EXPECT_TRUE(c->GetPosZoomed());
    const bool motion = version >= 130;
    EXPECT_EQ(c->GetMotionX(), motion ? 31 : 0);
    EXPECT_EQ(c->GetMotionY(), motion ? 32 : 0);
    EXPECT_EQ(c->GetPlusX(), motion ? 33 : 0);
    EXPECT_EQ(c->GetPlusY(), motion ? 34 : 0);
    const bool clip = version >= 104;
    EXPECT_EQ(c->GetClipLeft(), clip ? 41 : 0);
    EXPECT_EQ(c->GetClipTop(), clip ? 42 : 0);
    EXPECT_EQ(c->GetClipWidth(), clip ? 43 : 0);
    EXPECT_EQ(c->GetClipHeight(), clip ? 44 : 0);
    EXPECT_EQ(c->GetAniPaused(), clip);
    EXPECT_FALSE(c->GetVisible());
    EXPECT_EQ(c->GetColor(), 0x123456);
    EXPECT_EQ(c->GetIgnoreMouse(), IM_LCLICK);
    EXPECT_EQ(c->GetCursor(), "hand.cur");
    EXPECT_EQ(c->GetOnMouseMove(), "move");
    EXPECT_EQ(c->GetOnMouseIn(), version >= 102 ? "in" : "");
    EXPECT_EQ(c->GetOnMouseOut(), "out");
    EXPECT_EQ(c->GetOnLBtnDown(), "ldown");
    EXPECT_EQ(c->GetOnLBtnUp(), "lup");
    EXPECT_EQ(c->GetOnRBtnDown(), "rdown");
    EXPECT_EQ(c->GetOnRBtnUp(), "rup");
    EXPECT_EQ(c->GetOnWheelDown(), "wdown");
    EXPECT_EQ(c->GetOnWheelUp(), "wup");
    const bool keys = version >= 118;
    EXPECT_EQ(c->GetHandleKey(), keys ? 1 : 0);
    EXPECT_EQ(c->GetOnKeyDown(), keys ? "kdown" : "");
    EXPECT_EQ(c->GetOnKeyUp(), keys ? "kup" : "");
    EXPECT_EQ(c->GetOnKeyRepeat(), keys ? "krep" : "");
    EXPECT_EQ(c->GetOnFocusIn(), keys ? "fin" : "");
    EXPECT_EQ(c->GetOnFocusOut(), keys ? "fout" : "");
    ASSERT_EQ(c->GetChildCount(), 1);
    EXPECT_EQ(c->GetChild(0)->GetName(), "child");
    EXPECT_NE(dynamic_cast<TTestPicture*>(c->GetChild(0)), nullptr);
    EXPECT_EQ(scene.GetEvents().Count(), 0);
  }
}

TEST(ControlRecord, TheReservedRectangleIsKeptAsStored) {
  TRecord record;
  record.Reserved[0] = -5;
  record.Reserved[3] = 9;
  const TBytes bytes = EncodeBytes(record, 144);
  TTestScene scene;
  TTestControl* c = scene.Add("c");
  ASSERT_EQ(LoadInto(*c, bytes, 144), "");
  EXPECT_EQ(Save(*c), bytes);  // our writer lays the record out as the hand encoder does
}

TEST(ControlRecord, EveryTruncationRaisesAndLeavesTheTreeWhole) {
  TTestScene first;
  TTestControl* top = first.Add("top");
  Fill(*top, 1);
  TTestControl* a = first.Add("a", top);
  Fill(*a, 2);
  first.Add("b", a);
  first.Add<TTestPicture>("c", top);
  const TBytes saved = Save(*top);
  for (std::size_t n = 0; n < saved.size(); ++n) {
    SCOPED_TRACE(n);
    TTestScene scene;
    TTestControl* c = scene.Add("x");
    const TBytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(LoadInto(*c, cut, 144), "");
    ExpectTreeWhole(scene);
  }
}

// A factory that also makes an object that is no control, for id 9.
class TMixedScene : public TTestScene {
 public:
  TOrviObject* CreateByType(std::int32_t typeId) override {
    if (typeId == 9) return NewObject<TOrviComponent>(*this);
    return TTestScene::CreateByType(typeId);
  }
};

TEST(ControlRecord, ChildrenNobodyCanMakeAreDamagedData) {
  for (const std::uint8_t id : {0, 1, 99, 9}) {
    SCOPED_TRACE(static_cast<int>(id));
    TRecord record;
    TRecord good;
    good.Name = "good";
    TRecord bad;
    bad.TypeId = id;
    record.Children = {good, bad};
    TMixedScene scene;
    TTestControl* c = scene.Add("x");
    EXPECT_EQ(LoadInto(*c, EncodeBytes(record, 144), 144), kDamagedData);
    ExpectTreeWhole(scene);
    EXPECT_EQ(scene.GetObjectCount(), 2);  // the control and the child read before
  }
}

TEST(ControlRecord, AChildCountBeyondTheBytesIsDamagedData) {
  for (const std::int32_t count : {1, 1000, 0x7FFFFFFF, -1}) {
    SCOPED_TRACE(count);
    TRecord record;
    record.CountGiven = true;
    record.Count = count;
    TTestScene scene;
    TTestControl* c = scene.Add("x");
    EXPECT_EQ(LoadInto(*c, EncodeBytes(record, 144), 144), kDamagedData);
    EXPECT_EQ(scene.GetObjectCount(), 1);
  }
  // Children of the smallest record there is fit the count check exactly, in every version.
  for (const std::int32_t version : {101, 102, 104, 118, 120, 130}) {
    SCOPED_TRACE(version);
    TRecord record;
    TRecord smallest;
    smallest.Name.clear();
    smallest.Tag.clear();
    smallest.Cursor.clear();
    for (std::string& handler : smallest.Mouse) handler.clear();
    for (std::string& handler : smallest.Keys) handler.clear();
    record.Children.assign(3, smallest);
    TTestScene scene;
    TTestControl* c = scene.Add("x");
    EXPECT_EQ(LoadInto(*c, EncodeBytes(record, version), version), "");
    EXPECT_EQ(c->GetChildCount(), 3);
  }
}

TEST(ControlRecord, NestingIsCappedAt256Levels) {
  for (const int levels : {256, 257}) {
    SCOPED_TRACE(levels);
    TTestScene first;
    TTestControl* top = first.Add("level1");
    TTestControl* last = top;
    for (int i = 2; i <= levels; ++i) last = first.Add("level" + std::to_string(i), last);
    const TBytes saved = Save(*top);

    TTestScene second;
    TTestControl* c = second.Add("x");
    const std::string error = LoadInto(*c, saved, 144);
    ExpectTreeWhole(second);
    if (levels == 256) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(second.GetObjectCount(), 256);
      EXPECT_EQ(Save(*c), saved);
    } else {
      EXPECT_EQ(error, kDamagedData);
      EXPECT_EQ(second.GetObjectCount(), 1);  // the levels read so far are freed again
    }
  }
}

}  // namespace
}  // namespace orvi::test
