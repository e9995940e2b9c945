#include "support/scene_fixture.h"

namespace orvi::test {

void TTestLayer::Resize(std::int32_t width, std::int32_t height) {
  SetWidth(width);
  SetHeight(height);
  Surface.SetSize(width, height, 32);
}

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

TTestScene::TTestScene(std::int32_t width, std::int32_t height) {
  // The layers belong to the scene's tree but not to its registry.
  Layer = new TTestLayer();
  BackLayer = new TTestLayer();
  Layer->Create(this);
  BackLayer->Create(this);
  UnregisterObject(Layer);
  UnregisterObject(BackLayer);
  Layer->Resize(width, height);
  BackLayer->Resize(width, height);
  AttachActiveLayer(Layer);
}

TTestScene::~TTestScene() {
  AttachActiveLayer(nullptr);
  delete Layer;
  delete BackLayer;
}

TOrviObject* TTestScene::CreateByType(std::int32_t typeId) {
  switch (typeId & 0x7F) {
    case kTestControlType:
      return NewObject<TTestControl>(*this);
    case kTestPictureType:
      return NewObject<TTestPicture>(*this);
    default:
      return nullptr;
  }
}

}  // namespace orvi::test
