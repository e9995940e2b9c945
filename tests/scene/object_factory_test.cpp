// The type ids and their vocabulary, the factory, and the lookups by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "support/cp932_oracle.h"
#include "support/error_of.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

// A real factory entry for the duration of a test, put back afterwards.
class TScopedKind {
 public:
  TScopedKind(std::int32_t id, TKindMaker maker) : m_id(id), m_saved(RegisterKind(id, maker)) {}
  ~TScopedKind() { RegisterKind(m_id, m_saved); }

 private:
  std::int32_t m_id;
  TKindMaker m_saved;
};

struct TBoxKind : TTestControl {
  TBoxKind() { TypeId = QT_BOX; }
};
struct TButtonKind : TTestControl {
  TButtonKind() { TypeId = QT_BUTTON; }
};

TEST(ObjectFactory, BuildsByMaskedIdAndRefusesTheIdsWithoutKinds) {
  TOrviBaseList scene;
  TScopedKind box(QT_BOX, [](TOrviBaseList& s) { return NewObject<TBoxKind>(s); });
  TOrviObject* made = scene.CreateByType(0x82);  // the high bit is ignored
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCompoType(), QT_BOX);
  EXPECT_EQ(made->GetName(), "object0");
  EXPECT_EQ(scene.IndexOfObject(made), 0);
  for (std::int32_t id : {0, 1, 10, 28, 100, 127, 0x80, 0x81, 0x8A}) {
    EXPECT_EQ(scene.CreateByType(id), nullptr) << id;
  }
  // A kind that is not built here raises, naming it, instead of answering a null that a save
  // reader would take for a missing kind.
  EXPECT_EQ(ErrorOf([&] { scene.CreateByType(QT_MES); }),
            "objects of the kind QT_MES cannot be made yet");
}

TEST(ObjectFactory, DisplayNamesAreTheCp932Text) {
  // u8 literals stay UTF-8 whatever the literals' charset, so iconv gets the text as written.
  const char8_t* const utf8[] = {u8"なし",
                                 u8"オーディオ",
                                 u8"矩形サーフェス",
                                 u8"ボタン",
                                 u8"シネマサーフェス",
                                 u8"エディット",
                                 u8"炎サーフェス",
                                 u8"HTTP",
                                 u8"画像サーフェス",
                                 u8"キャプション",
                                 u8"マップ",
                                 u8"メモ",
                                 u8"メニュー",
                                 u8"メッセージボックス",
                                 u8"パーティクルサーフェス",
                                 u8"タイマー",
                                 u8"ムービー",
                                 u8"サウンド",
                                 u8"選択画像",
                                 u8"ウェーブサーフェス",
                                 u8"タイルサーフェス",
                                 u8"スライダー",
                                 u8"スクロールバー",
                                 u8"ゲージ",
                                 u8"画像キャプション",
                                 u8"プレビューメニュー",
                                 u8"プロパティモーション",
                                 u8"キャビネット"};
  static_assert(sizeof(utf8) / sizeof(utf8[0]) == kObjectTypeCount);
  for (std::int32_t id = 0; id < kObjectTypeCount; ++id) {
    const auto cp932 = Utf8ToCp932(reinterpret_cast<const char*>(utf8[id]));
    ASSERT_TRUE(cp932.has_value()) << id;
    EXPECT_EQ(std::string(ObjectTypeNames[kObjectTypeCount + id]), *cp932) << id;
  }
  EXPECT_STREQ(ObjectTypeNames[QT_NONE], "QT_NONE");
  EXPECT_STREQ(ObjectTypeNames[QT_MAPIMG], "QT_MAPIMG");
  EXPECT_STREQ(ObjectTypeNames[QT_CABINET], "QT_CABINET");
}

TEST(SceneLookup, LayerNamesAndReleasedObjects) {
  TTestScene scene;
  scene.SetActiveIndex(1);
  EXPECT_EQ(scene.FindObject("\001BASE0"), scene.GetLayer(1));  // the active one
  EXPECT_EQ(scene.FindObject(""), scene.GetLayer(1));
  EXPECT_EQ(scene.FindObject("\001"), scene.GetLayer(0));
  EXPECT_EQ(scene.FindObject("\001BASE1"), scene.GetLayer(0));
  EXPECT_EQ(scene.FindControl("\001BASE0"), scene.GetLayer(0));  // absolute
  EXPECT_EQ(scene.FindControl("\001BASE1"), scene.GetLayer(1));
  EXPECT_EQ(scene.FindControl(""), scene.GetLayer(1));
  EXPECT_EQ(scene.FindControl("\001"), scene.GetLayer(0));
  EXPECT_EQ(scene.GetObjectCount(), 0);  // the layers are never registered
  EXPECT_EQ(scene.GetLayer(0)->GetName(), "\001BASE0");
  EXPECT_EQ(scene.GetLayer(1)->GetName(), "\001BASE1");

  TTestControl* b = scene.Add("b");
  EXPECT_EQ(scene.FindObject("b"), b);
  EXPECT_EQ(scene.FindControl("b"), b);
  b->Release();
  EXPECT_EQ(scene.FindObject("b"), nullptr);  // from the release on, before the tick frees it
  EXPECT_EQ(scene.IndexOfObject(b), 0);
}

TEST(SceneLookup, ListingByKindStopsAtOtherKinds) {
  TTestScene scene;
  auto* b1 = scene.Add<TButtonKind>("b1");
  scene.Add<TButtonKind>("b2", b1);  // a button in a button
  auto* box = scene.Add<TBoxKind>("box");
  scene.Add<TButtonKind>("b3", box);  // a button in a box
  std::vector<std::string> names;
  scene.ListObjectNames(names, QT_BUTTON, true, scene.Layer);
  EXPECT_EQ(names, (std::vector<std::string>{"b1", "b2"}));

  names.clear();
  scene.ListObjectNames(names, 0, false, scene.Layer);
  EXPECT_EQ(names, (std::vector<std::string>{"b1", "box"}));
  names.clear();
  scene.ListObjectNames(names, 0, true, &scene);  // every object, each once
  EXPECT_EQ(names, (std::vector<std::string>{"b1", "b2", "box", "b3"}));
  names.clear();
  scene.ListObjectNames(names, 0, true, nullptr);
  EXPECT_TRUE(names.empty());
}

TEST(SceneLookup, ALoadedEventNamesItsSenderByRegistry) {
  TTestScene scene;
  auto* saved = Bases;
  Bases = &scene;
  TTestControl* b = scene.Add("b");
  scene.GetEvents().Post(b, "click.qsb", nullptr, 37);
  TMemoryStream stream;
  scene.GetEvents().SaveToStream(stream);
  scene.GetEvents().Clear();
  stream.Seek(0, 0);
  scene.GetEvents().LoadFromStream(stream, 150);
  ASSERT_EQ(scene.GetEvents().Count(), 1);
  EXPECT_EQ(scene.GetEvents().GetItem(0)->Sender.Get(), b);
  Bases = saved;
}

}  // namespace
}  // namespace orvi::test
