#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

TEST(ControlTree, ChildrenFollowTheirParentAndAreFreedWithIt) {
  TTestScene scene;
  TTestControl* box = scene.Add("box");
  TTestControl* inner = scene.Add("inner", box);
  EXPECT_EQ(box->GetParent(), scene.Layer);
  EXPECT_EQ(inner->GetParent(), box);
  EXPECT_EQ(scene.Layer->GetChildCount(), 1);
  EXPECT_EQ(box->GetChild(0), inner);
  EXPECT_EQ(scene.GetObjectCount(), 2);  // the layers are not registered

  inner->SetParent(inner);  // refused: itself
  box->SetParent(inner);    // refused: a descendant
  EXPECT_EQ(box->GetParent(), scene.Layer);

  box->DetachAndFree();
  EXPECT_EQ(scene.GetObjectCount(), 0);
  EXPECT_EQ(scene.Layer->GetChildCount(), 0);
}

}  // namespace
}  // namespace orvi::test
