/*
 * Supplies tests with scenes whose controls record or paint something checkable. TTestScene sizes
 * itself, keeps pointers to its two layers and turns type ids into test kinds. During painting
 * TTestControl logs its clip and name, TTestBox fills its bounds, and both then pass on to
 * TOrviControl::Draw.
 */
#include "support/scene_fixture.h"

namespace orvi::test {

std::vector<TRect> DirtyRects(const TOrviBase& layer) {
  std::vector<TRect> rects;
  const TClipList& list = layer.GetDirtyList();
  for (int i = 0; i < list.Count(); ++i) rects.push_back(list.GetRect(i));
  return rects;
}

TDIBX& LayerTarget(const TOrviBase& layer) {
  return static_cast<TDIBX&>(*layer.GetTargetSurface());
}

// Logs before the base draws, so a parent's name precedes its children's in DrawLog. The clip is
// recorded as found, before the base can change it.
void TTestControl::Draw() {
  auto* scene = static_cast<TTestScene*>(GetScene());
  TCustomDIBX* target = GetTargetSurface();
  if (target != nullptr) DrawClips.push_back(target->GetClipRect());
  if (scene != nullptr) scene->DrawLog.push_back(GetName());
  TOrviControl::Draw();
}

void TTestPicture::SetPictureSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) {
    Picture.reset();
    return;
  }
  Picture = std::make_unique<TDIBX>();
  Picture->SetSize(width, height, 32);
}

void TTestBox::SetAlpha(std::int32_t value) {
  if (value == m_alpha) return;
  // Marked once under the old alpha and once under the new; an unchanged value returns earlier and
  // dirties nothing.
  Invalidate();
  m_alpha = value;
  Invalidate();
}

void TTestBox::Draw() {
  TCustomDIBX* target = GetTargetSurface();
  if (target == nullptr) return;
  const std::uint32_t pixel = target->ColorToPixel(GetColor());
  if (m_alpha >= 255) {
    target->FillRect(GetBoundsRect(), pixel);
  } else {
    target->FillRectAlpha(GetBoundsRect(), pixel, m_alpha);
  }
  TOrviControl::Draw();
}

TTestScene::TTestScene(std::int32_t width, std::int32_t height) {
  SetWidth(width);
  SetHeight(height);
  Layer = GetLayer(0);
  BackLayer = GetLayer(1);
}

TOrviObject* TTestScene::CreateByType(std::int32_t typeId) {
  // The mask drops the high bit, so 0x83 makes the same kind as 3. TTestBox also reports id 3 but
  // is not made here; it comes from Add with that type.
  switch (typeId & 0x7F) {
    case kTestControlType:
      return NewObject<TTestControl>(*this);
    case kTestPictureType:
      return NewObject<TTestPicture>(*this);
    case kTestComponentType:
      return NewObject<TTestComponent>(*this);
    case kTestImageType:
      return NewObject<TTestImage>(*this);
    case kTestCabinetType: {
      auto* cabinet = NewObject<TTestControl>(*this);
      cabinet->TypeId = kTestCabinetType;
      return cabinet;
    }
    default:
      return nullptr;
  }
}

}  // namespace orvi::test
