// Reads a scene's save record from arbitrary bytes into a test scene; the first two bytes pick
// the save version (100 to 150). What loads is saved, read back into a fresh scene as version 144
// and saved again: the two saves must be the same bytes. A load that fails must leave a scene
// that still ticks, paints and frees.

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "scene/qitems/orvibase.h"
#include "support/scene_fixture.h"

namespace {

// Small scenes: each input builds two of them.
constexpr std::int32_t kSceneSize = 8;

orvi::TMemoryStream SaveOf(const orvi::TOrviBaseList& scene) {
  orvi::TMemoryStream saved;
  scene.SaveToStream(saved);
  return saved;
}

void Paint(orvi::TOrviBaseList& scene) {
  scene.Tick();
  scene.GetLayer(0)->Draw();
  scene.GetLayer(1)->Draw();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t version = 100 + (data[0] | data[1] << 8) % 51;
  orvi::TMemoryStream in;
  in.Write(data + 2, static_cast<std::int64_t>(size - 2));
  in.SetPosition(0);

  orvi::test::TTestScene scene(kSceneSize, kSceneSize);
  try {
    scene.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    if (scene.GetWidth() != kSceneSize || scene.GetHeight() != kSceneSize ||
        scene.GetObjectCount() != 0)
      __builtin_trap();
    Paint(scene);
    return 0;
  }
  orvi::TMemoryStream saved = SaveOf(scene);
  Paint(scene);

  // What the writer wrote always reads back, in the form of the newest version.
  orvi::test::TTestScene fresh(kSceneSize, kSceneSize);
  saved.SetPosition(0);
  fresh.LoadFromStream(saved, 144);
  orvi::TMemoryStream again = SaveOf(fresh);
  if (again.GetSize() != saved.GetSize() ||
      std::memcmp(again.Memory(), saved.Memory(), static_cast<std::size_t>(saved.GetSize())) != 0)
    __builtin_trap();
  return 0;
}
