// Reads a control's save record, with its tree of children, from arbitrary bytes into a control on
// a test scene's layer; the first two bytes pick the save version (100 to 150). What loads is
// saved, read back into a fresh scene and saved again: the two saves must be the same bytes.

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "support/scene_fixture.h"

namespace {

// Small layers: the scenes are built three times an input.
constexpr std::int32_t kSceneSize = 8;

orvi::TMemoryStream SaveOf(const orvi::TOrviControl& control) {
  orvi::TMemoryStream saved;
  control.SaveToStream(saved);
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t version = 100 + (data[0] | data[1] << 8) % 51;
  orvi::TMemoryStream in;
  in.Write(data + 2, static_cast<std::int64_t>(size - 2));
  in.SetPosition(0);

  orvi::test::TTestScene scene(kSceneSize, kSceneSize);
  orvi::test::TTestControl* control = scene.Add("fuzz");
  try {
    control->LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  orvi::TMemoryStream saved = SaveOf(*control);

  // What the writer wrote always reads back, in the form of the newest version.
  orvi::test::TTestScene fresh(kSceneSize, kSceneSize);
  orvi::test::TTestControl* back = fresh.Add("back");
  saved.SetPosition(0);
  back->LoadFromStream(saved, 144);
  orvi::TMemoryStream again = SaveOf(*back);
  if (again.GetSize() != saved.GetSize() ||
      std::memcmp(again.Memory(), saved.Memory(), static_cast<std::size_t>(saved.GetSize())) != 0)
    __builtin_trap();
  return 0;
}
