// After a game load the scene walks its registry and lets every message window rebuild what its
// record does not hold; other objects are left alone.

#include <gtest/gtest.h>

#include <vector>

#include "scene/qitems/objecttypes.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

class TTestWindow : public TTestComponent {
 public:
  std::int32_t GetCompoType() const override { return QT_MES; }
  void RestoreAfterLoad() override {
    ++Restores;
    if (MakesOne) NewObject<TTestWindow>(*GetScene());  // registered behind the walk
  }
  int Restores = 0;
  bool MakesOne = false;
};

TEST(GameSaveSceneWalk, EveryMessageWindowRestoresOnce) {
  TTestScene scene;
  auto* first = NewObject<TTestWindow>(scene);
  NewObject<TTestComponent>(scene);  // no message window: left alone
  auto* second = NewObject<TTestWindow>(scene);
  second->MakesOne = true;
  TSceneLink& link = scene;
  link.RestoreMessageWindows();
  EXPECT_EQ(first->Restores, 1);
  EXPECT_EQ(second->Restores, 1);
  // The window made during the walk is registered after the others and restored by the walk too.
  auto* made = dynamic_cast<TTestWindow*>(scene.GetObject(scene.GetObjectCount() - 1));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, second);
  EXPECT_EQ(made->Restores, 1);
}

}  // namespace
}  // namespace orvi::test
