#pragma once

// One frame of a layered image: its layers and the composite picture they are composed into as
// the file is read, with the operations the picture cache, the transitions and the menus use to
// take the frame out: an alpha plane from the transparent colour, trimming to the opaque area and
// copies into drawing surfaces, pictures and textures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "graphics/dibsfc.h"
#include "graphics/tesk/layer.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;
class TTeskFrameList;
class TTeskTextureSink;

class TTeskFrame {
 public:
  // An empty frame of the list, which may be null for a frame outside any list; the list does
  // not take it: TTeskFrameList::AddFrame makes the frames a list owns.
  explicit TTeskFrame(TTeskFrameList* owner);
  TTeskFrame(const TTeskFrame&) = delete;
  TTeskFrame& operator=(const TTeskFrame&) = delete;
  ~TTeskFrame();

  // The display time as stored.
  std::int32_t Delay = 100;
  // The frame's picture, with an optional 8-bit alpha plane of its size.
  TDIBSurface Composite;
  // The raw pixel value of Composite that is transparent (a palette index up to 8 bits), -1 for
  // none. 0 in a new frame, not -1: TransColorToAlpha and CopyToTexture then key pixel value 0,
  // while Trim keys only when TransRGB names a colour.
  std::int32_t TransColor = 0;
  // TransColor's Windows colour (red in the low byte), -1 for none.
  std::int32_t TransRGB = -1;
  // Borrowed: the list that owns the frame, or null.
  TTeskFrameList* Owner = nullptr;
  std::string Name;
  // The frame's rectangle lists; CopyToSurface hands them on and Trim clips them.
  std::vector<TRect> FrameRectsA;
  std::vector<TRect> FrameRectsB;
  // As stored; nothing acts on it.
  std::uint8_t Disposal = 0;

  // The layers, owned, in file order.
  std::int32_t Count() const { return static_cast<std::int32_t>(m_layers.size()); }
  // Raises the list index error for an index outside 0..Count - 1.
  TTeskLayer& GetLayer(std::int32_t index) const;
  // Appends a new empty layer of this frame and returns it.
  TTeskLayer& AddLayer();
  // Frees every layer. The composite stays.
  void Clear();

  // Of the first layer's surface when the frame has layers, else of the composite; the bit count
  // is 15 for a 5-5-5 picture.
  std::int32_t Width() const;
  std::int32_t Height() const;
  std::int32_t BitCount() const;
  // Whether the composite has an alpha plane.
  bool HasAlpha() const { return Composite.AlphaPlane() != nullptr; }

  // Composes the layer at position `index` of the frame (counting invisible layers) into the
  // composite, which the reader has sized and filled with the list's background colour first.
  // The layers are composed in order; an invisible one changes nothing. Of the visible ones:
  //   1. the first one with an alpha plane and AlphaOn gives the composite a copy of its plane;
  //   2. then one draw at (0, 0) of the whole layer:
  //      a. with a plane, AlphaOn and index > 0: through its plane (DrawAlphaPlane at 255);
  //      b. else, with no key (or as the first visible layer of a list with NotFillBG) and Alpha
  //         255 or more: an opaque copy;
  //      c. else a translucent draw at level Alpha with the layer's key.
  // A layer plane that does not fit the composite raises kAlphaSizeError in step 1.
  void Compose(std::int32_t index, const TTeskLayer& layer);

  // Gives the composite an alpha plane when it has none: 255 everywhere, and 0 where the pixel
  // equals TransColor when that is 0 or more. A plane it has stays as it is. With keepLayers,
  // every layer's TransColorToAlpha follows, with the frame's TransColor.
  enum TLayers { lyDrop, lyKeep };
  void TransColorToAlpha(TLayers keepLayers);

  // Crops the composite, with its plane, to the bounding box of its opaque pixels: those of alpha
  // above 0 when there is a plane, else those that differ from TransColor when TransRGB names a
  // colour (otherwise nothing is trimmed). A frame with no opaque pixel keeps its top-left pixel.
  // Returns the rectangle kept, in the frame's coordinates ((0, 0, Width, Height) when nothing was
  // cut); the frame rectangles are intersected with it and moved to its origin, and those that
  // fall outside it are removed.
  TRect Trim();

  // Sizes dest to the composite at dest's own bit count and copies the pixels into it, converting
  // them by the picture conversion rule; a 24- or 32-bit composite into a 32-bit dest leaves the
  // fourth bytes 0. Dest gets the frame rectangles; the alpha plane is not copied.
  void CopyToSurface(TCustomDIBX& dest) const;
  // With an alpha plane only: dest becomes an 8-bit surface of the composite's size holding it.
  void CopyAlphaToSurface(TDIBX& dest) const;
  // With an alpha plane only: dest becomes an 8-bit picture (8-8-8 masks) holding it.
  void CopyAlphaToDIB(TDIB& dest) const;
  // Loads the frame into a texture: without a plane and with TransColor 0 or more, the composite
  // first gets one from the key; a composite of 8 bits or fewer is made 24 bits; then the texture
  // takes the composite, its plane and no colour key, and is locked and unlocked once.
  void CopyToTexture(TTeskTextureSink& dest);

 private:
  std::vector<std::unique_ptr<TTeskLayer>> m_layers;
  // Whether a visible layer has been composed since the frame was made.
  bool m_composedVisible = false;
};

}  // namespace orvi
