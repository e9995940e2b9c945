// The layer's paint: fills and children per dirty rectangle, and which surface each layer paints
// into by display mode and transition.

#include <gtest/gtest.h>

#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"
#include "scene/qitems/orvibase.h"
#include "scene/scene_display.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

std::uint32_t PixelAt(TCustomDIBX& surface, int x, int y) {
  return surface.GetPixel(x, y);
}

// The layer's paint leaves the target clipped to its last rectangle.
void Clear(TCustomDIBX& surface, std::int32_t color) {
  surface.ResetClip();
  surface.Fill(surface.ColorToPixel(color));
}

// Paints its whole bounds in its colour.
class TFilled : public TTestControl {
 public:
  void Draw() override {
    TCustomDIBX* target = GetTargetSurface();
    target->FillRect(GetBoundsRect(), target->ColorToPixel(GetColor()));
  }
};

struct LayerPaintTest : ::testing::Test {
  TTestScene Scene{64, 48};
  TOrviBase* Layer = Scene.GetActiveLayer();
  TCustomDIBX& Back = *Scene.GetSurface();
};

TEST_F(LayerPaintTest, EachDirtyRectangleIsFilledAndItsChildrenDrawn) {
  Clear(Back, 0x000000);
  Layer->SetColor(0x0000FF);  // red
  auto* child = Scene.Add<TFilled>("child");
  child->SetBounds(0, 0, 64, 48);
  child->SetColor(0x00FF00);
  child->SetVisible(false);
  Layer->GetDirtyList().Clear();
  Layer->AddDirtyRect(Rect(0, 0, 10, 10));
  Layer->Draw();
  EXPECT_EQ(PixelAt(Back, 5, 5), Back.ColorToPixel(0x0000FF));
  EXPECT_EQ(PixelAt(Back, 20, 20), Back.ColorToPixel(0x000000));  // outside every dirty rect
  EXPECT_EQ(Layer->GetDirtyList().Count(), 1);                    // the list stays

  child->SetVisible(true);
  Layer->GetDirtyList().Clear();
  Layer->AddDirtyRect(Rect(40, 30, 50, 40));
  Layer->Draw();
  EXPECT_EQ(PixelAt(Back, 45, 35), Back.ColorToPixel(0x00FF00));  // the child over the fill
  EXPECT_EQ(PixelAt(Back, 39, 35), Back.ColorToPixel(0x000000));
}

TEST_F(LayerPaintTest, ColourMinusOneFillsNothingAndTheClipNarrowsTheFill) {
  Clear(Back, 0x123456);
  Layer->SetColor(-1);
  Layer->AddDirtyRect(Rect(0, 0, 64, 48));
  Layer->Draw();
  EXPECT_EQ(PixelAt(Back, 5, 5), Back.ColorToPixel(0x123456));

  Layer->SetColor(0xFFFFFF);
  Layer->SetClipLeft(10);
  Layer->SetClipTop(10);
  Layer->SetClipWidth(5);
  Layer->SetClipHeight(5);
  Layer->Draw();
  EXPECT_EQ(PixelAt(Back, 12, 12), Back.ColorToPixel(0xFFFFFF));
  EXPECT_EQ(PixelAt(Back, 5, 5), Back.ColorToPixel(0x123456));
  EXPECT_EQ(PixelAt(Back, 15, 12), Back.ColorToPixel(0x123456));

  // A clip that misses the layer fills nothing.
  Layer->SetClipLeft(1000);
  Clear(Back, 0x123456);
  Layer->Draw();
  EXPECT_EQ(PixelAt(Back, 12, 12), Back.ColorToPixel(0x123456));
}

TEST_F(LayerPaintTest, DirtyRectanglesAreCutToTheLayer) {
  Layer->GetDirtyList().Clear();
  Layer->AddDirtyRect(Rect(-10, -10, 5, 5));
  Layer->AddDirtyRect(Rect(100, 100, 200, 200));  // outside: nothing
  EXPECT_EQ(DirtyRects(*Layer), (std::vector<TRect>{Rect(0, 0, 5, 5)}));
}

TEST_F(LayerPaintTest, WhichSurfaceEachLayerPaintsInto) {
  TOrviBase* back = Scene.GetBackLayer();
  ASSERT_NE(Layer->GetLayerSurface(), nullptr);
  EXPECT_EQ(Layer->GetTargetSurface(), &Back);
  EXPECT_EQ(back->GetTargetSurface(), back->GetLayerSurface());
  EXPECT_EQ(back->GetLayerSurface()->GetWidth(), 64);
  EXPECT_EQ(back->GetLayerSurface()->GetHeight(), 48);

  GraphicsSettings.UseD3D = true;
  EXPECT_EQ(Layer->GetTargetSurface(), &Back);
  EXPECT_EQ(back->GetTargetSurface(), &Back);
  // While RedrawAll runs a layer paints into its own surface; it makes the layer active for it.
  auto* probe = Scene.Add<TTestControl>("probe", back);
  probe->SetBounds(0, 0, 64, 48);
  back->RedrawAll();
  ASSERT_EQ(probe->DrawClips.size(), 1u);
  EXPECT_EQ(Scene.GetActiveLayer(), Layer);
  EXPECT_EQ(back->GetTargetSurface(), &Back);
  GraphicsSettings.UseD3D = false;
}

// A display of 16 bits, without a back buffer of its own.
struct TDisplay16 : TSceneDisplay {
  TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return 16; }
};

TEST_F(LayerPaintTest, TheSurfacesFollowTheSceneSizeAtTheDisplayDepth) {
  TDisplay16 display;
  SceneDisplay = &display;
  Scene.SetWidth(80);
  Scene.SetHeight(20);
  SceneDisplay = nullptr;
  for (int i = 0; i < 2; ++i) {
    TCustomDIBX* s = Scene.GetLayer(i)->GetLayerSurface();
    EXPECT_EQ(s->GetWidth(), 80);
    EXPECT_EQ(s->GetHeight(), 20);
    EXPECT_EQ(s->GetBitCount(), 16);
  }
  EXPECT_EQ(Scene.GetSurface()->GetBitCount(), 16);
  EXPECT_EQ(Scene.GetLayer(2), Scene.GetLayer(0));  // masked, never past the two
}

}  // namespace
}  // namespace orvi::test
