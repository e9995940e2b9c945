// Takes arbitrary bytes as a game's picture file through the picture cache's Acquire, as scene
// objects do: the file manager's load, both generations of the layered image reader, the mask
// and trim keys, the copies into frame surfaces (or textures) and masks; then draws every frame
// as a cell and tiled, reloads the item as a dither change and a device restore do, and releases
// it, which must leave the cache empty.
//
// The first byte picks the key and the modes: bit 0 with a mask ("?m"), bit 1 trimmed ("?t"),
// bit 2 the dither flag, bit 3 the GPU back end (frames go to a texture sink), bits 4 and 5 the
// tiling's mirror and flip. The rest is the file. The decoded bytes of one load are capped at
// 1 MiB (a reader setting) so that every input stays fast; run with -rss_limit_mb=2048.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/errors.h"
#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/texture_sink.h"
#include "scene/qitemex/teskman.h"

namespace {

// A memory surface that also takes textures, as a device surface does; it keeps nothing.
class TSinkSurface : public orvi::TDIBX, public orvi::TTeskTextureSink {
 public:
  void TexLoadFromMemory(const orvi::TDIBInfo&, const std::uint8_t*, const orvi::TDIBInfo*,
                         const std::uint8_t*, std::int32_t) override {}
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override { return TDIBX::Lock(x, y); }
  void Unlock() override { TDIBX::Unlock(); }
};

constexpr const char* kName = "x.tsk";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvi;
  if (size < 1) return 0;
  static const bool installed = [] {
    InitVrFiles();
    VrFileMan->AddArchive("");
    return true;
  }();
  (void)installed;
  TeskReadSettings().DecodedLimit = std::int64_t{1} << 20;
  TeskReadSettings().HeaderLimit = std::int64_t{1} << 20;
  const std::uint8_t flags = data[0];
  const bool withMask = (flags & 1) != 0, trimmed = (flags & 2) != 0;
  const bool mirrorH = (flags & 16) != 0, flipV = (flags & 32) != 0;
  GraphicsSettings.UseD3D = (flags & 8) != 0;

  TVrFileCollection& archive = VrFileMan->GetArchive(0);
  archive.DeleteEntry(kName);
  TMemoryStream file;
  file.Write(data + 1, static_cast<std::int64_t>(size - 1));
  file.SetPosition(0);
  archive.AddMemoryEntry(kName).Content->LoadFromStream(file);

  TTeskCollection cache;
  cache.SurfaceMaker = [] { return std::make_unique<TSinkSurface>(); };
  TMemoryStream status;
  status.Write(&flags, 1);
  status.SetPosition(0);
  cache.LoadFromStream(status, 101);  // bit 2: the dither flag
  int owner = 0;
  TTeskItem* acquired = nullptr;
  try {
    TTeskItem& item = cache.Acquire(&owner, kName, withMask, trimmed);
    acquired = &item;
    TDIBX target;
    target.SetSize(24, 16, 32);
    for (std::int32_t i = 0; i < item.FrameCount(); ++i) {
      const TTeskItemFrame& frame = item.Frame(i);
      if (frame.Delay == 0) __builtin_trap();
      const TRect all = frame.Surface->GetBoundsRect();
      for (std::int32_t alpha : {128, 255, 300}) {
        frame.DrawCell(target, -3, 2, all, mirrorH, flipV, alpha);
      }
      frame.DrawTiled(target, Rect(-5, -7, 30, 20), Rect(1, 1, 6, 4), -13, 9, mirrorH, flipV, 200);
    }
    cache.SetDither(!cache.GetDither());
    cache.ReleaseSurfaces();
    cache.RestoreSurfaces();
    if (cache.Count() != 1) __builtin_trap();
  } catch (const EOrviError&) {
    // A reload's error leaves the item as it was, still held.
  }
  if (acquired != nullptr) acquired->Release(&owner);
  // A failed load leaves no item; a released one is gone.
  if (cache.Count() != 0) __builtin_trap();
  GraphicsSettings.UseD3D = false;
  return 0;
}
