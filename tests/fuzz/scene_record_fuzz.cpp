// Reads a scene's save record from arbitrary bytes into a test scene; the first two bytes pick
// the save version (100 to 150) from their low 15 bits, and the top bit of the second makes
// type id 8 the real animated picture (over a picture cache holding "a.tsk", two keyed frames)
// instead of the test picture, and type ids 15 and 26 the real timer and property motion; type
// id 9 is the label, rendered by the glyph renderer over the test rasteriser (which, as the font
// layer does, refuses cells above 1024 pixels), and type id 13 the message window, whose pages a
// loaded scene builds again as a game load does (RestoreMessageWindows; its text commands find
// no page files here). What loads is saved, read back into a fresh scene as version 144 and saved
// again, and saved once more after that scene's windows have been restored: the three saves must
// be the same bytes. A load that fails must leave a scene that still ticks, paints and frees.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fontnames.h"
#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/tesk/frame_list.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/label.h"
#include "scene/qitemex/mes.h"
#include "scene/qitemex/propmotion.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitemex/timer.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "script/params/vartable.h"
#include "support/fake_font_rasterizer.h"
#include "support/scene_fixture.h"
#include "text/fontpixels/fontpixels.h"

namespace {

// Small scenes: each input builds two of them.
constexpr std::int32_t kSceneSize = 8;

orvi::TMemoryStream SaveOf(const orvi::TOrviBaseList& scene) {
  orvi::TMemoryStream saved;
  scene.SaveToStream(saved);
  return saved;
}

// The test scene, with the animated picture for type id 8 when asked.
class TPictureScene : public orvi::test::TTestScene {
 public:
  TPictureScene(bool images) : TTestScene(kSceneSize, kSceneSize), m_images(images) {}
  orvi::TOrviObject* CreateByType(std::int32_t typeId) override {
    if (m_images && (typeId & 0x7F) == orvi::QT_IMAGES)
      return orvi::NewObject<orvi::TOrviImages>(*this);
    if ((typeId & 0x7F) == orvi::QT_LABEL) return orvi::NewObject<orvi::TOrviLabel>(*this);
    if ((typeId & 0x7F) == orvi::QT_MES) return orvi::NewObject<orvi::TOrviMes>(*this);
    if (m_images && (typeId & 0x7F) == orvi::QT_TIMER)
      return orvi::NewObject<orvi::TOrviTimer>(*this);
    if (m_images && (typeId & 0x7F) == orvi::QT_PROPMOTION)
      return orvi::NewObject<orvi::TOrviPropMotion>(*this);
    return TTestScene::CreateByType(typeId);
  }

 private:
  bool m_images;
};

// "a.tsk": two 4 x 3 frames of 100 and 40 ms, keyed, in the game's one archive; and the cache.
void InstallPictures() {
  using namespace orvi;
  InitVrFiles();
  VrFileMan->AddArchive("");
  TTeskFrameList list;
  for (std::int32_t f = 0; f < 2; ++f) {
    TTeskFrame& frame = list.AddFrame();
    frame.Delay = f == 0 ? 100 : 40;
    frame.Composite.SetSize(4, 3, 24);
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 4; ++x)
        frame.Composite.SetPixel(x, y, x == 0 ? 0x00FF00u : 0x102030u * (x + y + f + 1));
    frame.TransColor = 0x00FF00;
    frame.TransRGB = 0x00FF00;
  }
  TMemoryStream file;
  list.SaveToStream(file, 0, 70);
  file.SetPosition(0);
  VrFileMan->GetArchive(0).AddMemoryEntry("a.tsk").Content->LoadFromStream(file);
  static TTeskCollection cache;
  TeskMan = &cache;
}

// The installed default face, drawn by the test rasteriser up to the font layer's largest cell.
class TFuzzCatalog : public orvi::platform::TFontCatalog {
 public:
  std::vector<orvi::platform::TFontFace> Faces() const override {
    return {{orvi::kDefaultGlyphFace, true, true, orvi::SHIFTJIS_CHARSET}};
  }
  bool JapaneseSystem() const override { return true; }
};

class TFuzzRasterizer : public orvi::test::TFakeFontRasterizer {
 public:
  std::optional<orvi::platform::TFontSelection> SelectFont(const std::string& face,
                                                           std::int32_t cellHeight,
                                                           std::uint8_t flags) override {
    if (cellHeight == 0 || cellHeight < -1024 || cellHeight > 1024) return std::nullopt;
    return TFakeFontRasterizer::SelectFont(face, cellHeight, flags);
  }
};

void InstallGlyphs() {
  static TFuzzCatalog catalog;
  static TFuzzRasterizer rasterizer;
  orvi::FontPixelMan = std::make_unique<orvi::TFontPixelManager>(catalog, rasterizer);
}

// The scene is the global one while it ticks, so that property motions find their targets.
void Paint(orvi::TOrviBaseList& scene) {
  orvi::Bases = &scene;
  scene.Tick();
  orvi::Bases = nullptr;
  scene.GetLayer(0)->Draw();
  scene.GetLayer(1)->Draw();
}

// What a game load does once the scene is read: the message windows build their pages again.
void Restore(orvi::TOrviBaseList& scene) {
  orvi::Bases = &scene;
  scene.RestoreMessageWindows();
  orvi::Bases = nullptr;
}

bool Same(orvi::TMemoryStream& a, orvi::TMemoryStream& b) {
  return a.GetSize() == b.GetSize() &&
         std::memcmp(a.Memory(), b.Memory(), static_cast<std::size_t>(a.GetSize())) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const bool installed = [] {
    InstallPictures();
    InstallGlyphs();
    // A window's variables are expanded against the variable table, as in the player.
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    return true;
  }();
  (void)installed;
  const std::int32_t version = 100 + (data[0] | (data[1] & 0x7F) << 8) % 51;
  const bool images = (data[1] & 0x80) != 0;
  orvi::TMemoryStream in;
  in.Write(data + 2, static_cast<std::int64_t>(size - 2));
  in.SetPosition(0);

  TPictureScene scene(images);
  try {
    scene.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    if (scene.GetWidth() != kSceneSize || scene.GetHeight() != kSceneSize ||
        scene.GetObjectCount() != 0)
      __builtin_trap();
    Paint(scene);
    return 0;
  }
  Restore(scene);
  orvi::TMemoryStream saved = SaveOf(scene);
  Paint(scene);

  // What the writer wrote always reads back, in the form of the newest version.
  TPictureScene fresh(images);
  saved.SetPosition(0);
  fresh.LoadFromStream(saved, 144);
  orvi::TMemoryStream again = SaveOf(fresh);
  if (!Same(again, saved)) __builtin_trap();
  Restore(fresh);
  orvi::TMemoryStream restored = SaveOf(fresh);
  if (!Same(restored, saved)) __builtin_trap();
  return 0;
}
