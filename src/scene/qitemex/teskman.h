#pragma once

// The picture cache: every picture file that scene objects show, decoded once into surfaces of
// the display's class and depth (one per frame, with an optional 8-bit mask and a transparent
// colour) and shared by every object that shows it. An item lives from the first Acquire of its
// key to the last Release of its users; the cache holds no reference of its own. The one cache
// is TeskMan (scene/picturecache_link.h), made and freed by the scene set-up. Main thread only.
//
// Keys: the file name, then "?m" for a picture with a mask, then "?t" for a trimmed one, so a
// file has up to four items. Keys compare as the hash collection's names do (letter case aside).
// Every picture is read as a layered image file, of either generation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/rects.h"
#include "scene/picturecache_link.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;
class TTeskCollection;
class TTeskFrame;
class TTeskFrameList;

// An object (or film track) that holds a picture; compared by address only.
using TTeskUser = const void*;

// Whether a reload remakes the frame surfaces (after the display device was lost) or refills the
// ones there are (a change of the dither flag).
enum class TTeskReload { Refill, Recreate };

// One decoded frame.
class TTeskItemFrame {
 public:
  // Takes the frame's surface, which the cache has made by the display's class rule.
  explicit TTeskItemFrame(std::unique_ptr<TCustomDIBX> surface);
  ~TTeskItemFrame();
  TTeskItemFrame(const TTeskItemFrame&) = delete;
  TTeskItemFrame& operator=(const TTeskItemFrame&) = delete;

  // The frame's pixels, with the surface's own TransColor as the key of its draws. Never null.
  std::unique_ptr<TCustomDIBX> Surface;
  // The 8-bit alpha of the frame, or null: made when the frame has an alpha plane or the picture
  // was asked for with a mask.
  std::unique_ptr<TDIBX> Mask;
  // The frame's transparent colour as the file stores it (-1 = none).
  std::int32_t TransColor = 0;
  // Milliseconds, 1 or more for a decoded frame (a stored 0 becomes 1).
  std::int32_t Delay = 0;
  // The top-left corner of a trimmed frame within the whole picture; 0, 0 untrimmed.
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;

  // Makes an empty 8-bit mask when there is none.
  void EnsureMask();
  // Draws srcRect of the frame at (x, y) on target at object alpha (0..254 blends, 255 copies,
  // 256 and above adds at level alpha - 256), through the mask when there is one, else keyed by
  // the surface's TransColor when it is not -1. Never raises.
  void DrawCell(TCustomDIBX& target, std::int32_t x, std::int32_t y, const TRect& srcRect,
                bool mirrorH, bool flipV, std::int32_t alpha) const;
  // Fills destRect with copies of srcRect, the first cell starting (offsetX, offsetY) into the
  // source rectangle; offsets wrap into 0..cell size - 1, negative ones too. With mirrorH (flipV)
  // the cells are laid from the right (bottom) edge and each is drawn mirrored (flipped). An empty
  // source or destination rectangle draws nothing; cells outside the target are not visited, so
  // a huge rectangle costs no more than the target's area.
  void DrawTiled(TCustomDIBX& target, const TRect& destRect, const TRect& srcRect,
                 std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                 std::int32_t alpha) const;
};

// One cached picture, named by its key.
class TTeskItem : public THashCollectionItem {
 public:
  TTeskItem();
  ~TTeskItem() override;
  const char* ClassName() const override { return "TTeskItem"; }

  // Names the item by its key and loads the picture (the frames it had are freed first). A file
  // the project does not have gives one invisible 8 x 8 frame and width and height 0; a file that
  // cannot be decoded raises the reader's error (EOrviError) with the frames made so far.
  void SetName(const std::string& value) override;

  // Every holder of the picture, each once; not owned.
  std::vector<TTeskUser> Users;
  // The sum of the frame delays (held at the int32 maximum).
  std::int32_t TotalDelay = 0;
  // Width and height of frame 0 before trimming; 0 when the file was missing.
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  std::int32_t FrameCount() const { return static_cast<std::int32_t>(m_frames.size()); }
  // Frame 0 .. FrameCount() - 1.
  TTeskItemFrame& Frame(std::int32_t index) const { return *m_frames.at(index); }

  // Takes the owner out of the users (nothing when it is not one); the last user's release frees
  // the item at once, taking it out of its collection: nothing of the item may be used after it.
  void Release(TTeskUser owner);
  // Decodes the file again into the frames there are: with Refill, a frame the file gives a key
  // and no alpha plane keeps its pixels; with Recreate, every surface is made anew first. A file
  // the file manager no longer has changes nothing. When the file now holds a different number of
  // frames, the first of both counts are updated and the rest kept. Delays and sizes stay; a
  // decoding error raises and leaves the item as it was.
  void Reload(TTeskReload mode);
  // Frees the device resources of every frame surface; their sizes stay.
  void ReleaseSurfaces();

 private:
  friend class TTeskCollection;
  TTeskCollection& Cache() const;
  std::vector<std::unique_ptr<TTeskItemFrame>> m_frames;
};

class TTeskCollection : public THashCollectionOf<TTeskItem>, public TPictureCacheLink {
 public:
  TTeskCollection();
  ~TTeskCollection() override;

  // The item of the file's key, decoded now when there is none, with the owner among its users.
  // A picture that cannot be decoded raises the reader's error and leaves no item (the next
  // Acquire tries again) and no user.
  TTeskItem& Acquire(TTeskUser owner, const std::string& fileName, bool withMask, bool trimmed);
  // Leaves every item in place: an item goes only with its last user.
  void Unload(const std::string& fileName);

  // "@CGDither": a new value reloads every item (Refill) for the new target depth.
  bool GetDither() const override { return m_dither; }
  void SetDither(bool value) override;
  // The status record: the dither byte; a status of version 100 or below holds none. Loading
  // stores the flag without reloading.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  // Around a change of the display device: every item's surfaces release their device memory,
  // then are remade and refilled.
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override { RestoreSurfaces(TTeskReload::Recreate); }
  void RestoreSurfaces(TTeskReload mode);

  // Makes each frame surface; the display's class rule (MakeLayerSurface) by default. Tests put
  // device surfaces in its place.
  std::function<std::unique_ptr<TCustomDIBX>()> SurfaceMaker;
  // The layered images decoded since the cache was made, for tests and diagnostics.
  std::int64_t DecodeCount() const { return m_decodes; }

 private:
  friend class TTeskItem;
  // A new frame surface, 1 x 1 at the display's depth.
  std::unique_ptr<TCustomDIBX> NewSurface() const;
  // Reads the file from the file manager into the list, and with a mask turns every frame's key
  // into alpha. Raises the file manager's or the reader's error.
  void Decode(const std::string& fileName, bool withMask, TTeskFrameList& list);

  bool m_dither = false;
  std::int64_t m_decodes = 0;
};

}  // namespace orvi
