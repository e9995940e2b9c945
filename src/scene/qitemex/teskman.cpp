#include "scene/qitemex/teskman.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "core/records.h"
#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/picture_name.h"
#include "graphics/tesk/texture_sink.h"
#include "scene/qitems/layer_surface.h"
#include "script/interp/archivefiles.h"
#include "script/project/project.h"

namespace orvi {

namespace {

// The readers' options of the cache: every frame, composites only, no conversion.
constexpr TTeskLoadOptions kCacheLoad{};

// A list for the picture's decoding: the project's identification code, and with the dither flag
// the display's depth as the target of a dithered conversion.
std::unique_ptr<TTeskFrameList> NewFrameList(bool dither) {
  auto list = std::make_unique<TTeskFrameList>(Project != nullptr ? Project->IdentCode : 0);
  if (dither) list->TargetBitCount = DisplayDepth();
  return list;
}

// The frame's pixels into its surface (or the surface's texture on the GPU back end), then its
// alpha plane into the mask. A surface that takes no texture is filled as a memory surface.
void CopyPixels(TTeskFrame& source, TTeskItemFrame& frame, bool withMask) {
  auto* sink =
      GraphicsSettings.UseD3D ? dynamic_cast<TTeskTextureSink*>(frame.Surface.get()) : nullptr;
  if (sink != nullptr) {
    source.CopyToTexture(*sink);
  } else {
    source.CopyToSurface(*frame.Surface);
    frame.Surface->TransColor =
        source.TransRGB < 0
            ? -1
            : static_cast<std::int32_t>(frame.Surface->ColorToPixel(source.TransRGB));
  }
  if (source.HasAlpha() || withMask) {
    frame.EnsureMask();
    if (source.HasAlpha()) source.CopyAlphaToSurface(*frame.Mask);
  }
}

}  // namespace

// ---- TTeskItemFrame

TTeskItemFrame::TTeskItemFrame(std::unique_ptr<TCustomDIBX> surface) : Surface(std::move(surface)) {
  assert(Surface != nullptr);
}

TTeskItemFrame::~TTeskItemFrame() = default;

void TTeskItemFrame::EnsureMask() {
  if (Mask == nullptr) Mask = std::make_unique<TDIBX>();
}

// ---- TTeskItem

TTeskItem::TTeskItem() = default;
TTeskItem::~TTeskItem() = default;

TTeskCollection& TTeskItem::Cache() const {
  assert(Collection() != nullptr);
  return static_cast<TTeskCollection&>(*Collection());
}

void TTeskItem::SetName(const std::string& value) {
  THashCollectionItem::SetName(value);
  m_frames.clear();
  TotalDelay = 0;
  Width = 0;
  Height = 0;
  TTeskCollection& cache = Cache();
  const TTeskPictureName name = SplitPictureName(value);
  const std::unique_ptr<TTeskFrameList> list = NewFrameList(cache.m_dither);

  if (!ArchiveFileExists(name.FileName)) {
    // A missing picture is no error: one frame of pixel value 0 keyed on 0, which draws nothing.
    auto& frame = *m_frames.emplace_back(std::make_unique<TTeskItemFrame>(cache.NewSurface()));
    frame.Surface->SetSize(8, 8, DisplayDepth());
    frame.Surface->Fill(0);
    frame.Surface->TransColor = 0;
    if (name.Mask) frame.EnsureMask();
    return;
  }

  cache.Decode(name.FileName, name.Mask, *list);
  if (list->Count() == 0) return;
  Width = list->GetFrame(0).Width();
  Height = list->GetFrame(0).Height();
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    TTeskFrame& source = list->GetFrame(i);
    auto& frame = *m_frames.emplace_back(std::make_unique<TTeskItemFrame>(cache.NewSurface()));
    if (name.Trim) {
      const TRect kept = source.Trim();
      frame.OffsetX = kept.Left;
      frame.OffsetY = kept.Top;
    }
    CopyPixels(source, frame, name.Mask);
    frame.TransColor = source.TransColor;
    frame.Delay = source.Delay == 0 ? 1 : source.Delay;
    total += frame.Delay;
  }
  // Held at the int32 range: a file's delays may add up past it.
  TotalDelay = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void TTeskItem::Release(TTeskUser owner) {
  const auto it = std::find(Users.begin(), Users.end(), owner);
  if (it == Users.end()) return;
  Users.erase(it);
  if (Users.empty()) Collection()->Remove(*this);  // frees this item
}

void TTeskItem::Reload(TTeskReload mode) {
  TTeskCollection& cache = Cache();
  const TTeskPictureName name = SplitPictureName(Name());
  const std::unique_ptr<TTeskFrameList> list = NewFrameList(cache.m_dither);
  if (VrFileMan == nullptr || !VrFileMan->Exists(name.FileName)) return;
  // The whole file is decoded before any frame changes, so an error leaves the item as it was.
  cache.Decode(name.FileName, name.Mask, *list);
  const std::int32_t count = std::min(list->Count(), FrameCount());
  for (std::int32_t i = 0; i < count; ++i) {
    TTeskFrame& source = list->GetFrame(i);
    TTeskItemFrame& frame = *m_frames[i];
    const bool keyed = source.TransColor >= 0;
    // A colour-keyed picture without alpha looks the same whatever the conversion: keep it.
    if (mode == TTeskReload::Refill && keyed && !source.HasAlpha()) continue;
    frame.OffsetX = 0;
    frame.OffsetY = 0;
    if (name.Trim) {
      const TRect kept = source.Trim();
      if (keyed || source.HasAlpha()) {
        frame.OffsetX = kept.Left;
        frame.OffsetY = kept.Top;
      }
    }
    if (mode == TTeskReload::Recreate) frame.Surface = cache.NewSurface();
    CopyPixels(source, frame, name.Mask);
  }
}

void TTeskItem::ReleaseSurfaces() {
  for (auto& frame : m_frames) frame->Surface->FreeDeviceResources();
}

// ---- TTeskCollection

TTeskCollection::TTeskCollection() = default;
TTeskCollection::~TTeskCollection() = default;

std::unique_ptr<TCustomDIBX> TTeskCollection::NewSurface() const {
  std::unique_ptr<TCustomDIBX> surface = SurfaceMaker ? SurfaceMaker() : MakeLayerSurface();
  assert(surface != nullptr);
  surface->SetSize(1, 1, DisplayDepth());
  return surface;
}

void TTeskCollection::Decode(const std::string& fileName, bool withMask, TTeskFrameList& list) {
  ++m_decodes;
  TMemoryStream stream;
  VrFileMan->LoadFile(stream, fileName);
  list.LoadFromStream(stream, kCacheLoad);
  if (withMask) list.TransColorToAlpha(TTeskFrame::lyDrop);
}

TTeskItem& TTeskCollection::Acquire(TTeskUser owner, const std::string& fileName, bool withMask,
                                    bool trimmed) {
  std::string key = fileName;
  if (withMask) key += "?m";
  if (trimmed) key += "?t";
  TTeskItem* item = Find(key);
  if (item == nullptr) {
    TTeskItem& added = Add();
    try {
      added.SetName(key);
    } catch (...) {
      // A half-decoded picture would have no user, so nothing would ever free it, and the next
      // Acquire would hand it out: it goes, and the next Acquire decodes again.
      Remove(added);
      throw;
    }
    item = &added;
  }
  if (std::find(item->Users.begin(), item->Users.end(), owner) == item->Users.end()) {
    item->Users.push_back(owner);
  }
  return *item;
}

void TTeskCollection::Unload(const std::string& /*fileName*/) {}

void TTeskCollection::SetDither(bool value) {
  if (value == m_dither) return;
  m_dither = value;
  for (int i = 0; i < Count(); ++i) Items(i).Reload(TTeskReload::Refill);
}

void TTeskCollection::SaveToStream(TStream& stream) const {
  WriteStreamByte(stream, m_dither ? 1 : 0);
}

void TTeskCollection::LoadFromStream(TStream& stream, std::int32_t version) {
  if (version > 100) m_dither = ReadStreamByte(stream) != 0;
}

void TTeskCollection::ReleaseSurfaces() {
  for (int i = 0; i < Count(); ++i) Items(i).ReleaseSurfaces();
}

void TTeskCollection::RestoreSurfaces(TTeskReload mode) {
  for (int i = 0; i < Count(); ++i) Items(i).Reload(mode);
}

}  // namespace orvi
