// Taking a frame out of its layered image: into drawing surfaces, pictures and textures.

#include <cstring>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/present.h"
#include "graphics/tesk/frame.h"
#include "graphics/tesk/texture_sink.h"

namespace orvi {

namespace {

// Builds the value byte by byte, lowest first, because a four-byte read would run past the last
// pixel of a tightly filled row.
std::uint32_t Load24(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// Goes through memcpy so that the address needs no alignment.
std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Copies every row of the 8-bit plane into the 8-bit picture of its size.
void CopyPlaneRows(const TDIBSurface& plane, TDIB& dest) {
  // Counts pixels, which are bytes at 8 bits, so any row padding is left alone.
  const auto width = static_cast<std::size_t>(plane.GetWidth());
  for (std::int32_t y = 0; y < plane.GetHeight(); ++y) {
    std::memcpy(dest.GetScanLine(y), plane.GetScanLine(y), width);
  }
}

}  // namespace

void TTeskFrame::CopyToSurface(TCustomDIBX& dest) const {
  const std::int32_t w = Composite.GetWidth();
  const std::int32_t h = Composite.GetHeight();
  dest.SetSize(w, h, dest.GetBitCount());
  const std::int32_t from = Composite.GetBitCount();
  // Tests the storage depth, not the depth passed to SetSize, because the loop below writes four
  // bytes per pixel.
  if ((from == 24 || from == 32) && dest.GetStorageBitCount() == 32) {
    // Straight into the storage: the fourth byte is not the picture's to give.
    TDIBXLock lock(dest, 0, 0);
    // Without a lock, or with a surface smaller than asked for, no pixels are copied, but the
    // rectangles below are still handed over.
    if (lock && dest.GetWidth() >= w && dest.GetHeight() >= h) {
      const std::int32_t pitch = dest.GetPitch();
      std::uint8_t* row = lock.Bits();
      // Rows advance by the surface's own pitch, which need not equal 4 * w.
      for (std::int32_t y = 0; y < h; ++y, row += pitch) {
        const std::uint8_t* src = Composite.GetScanLine(y);
        for (std::int32_t x = 0; x < w; ++x) {
          // The 24-bit bytes 33 22 11 (hexadecimal) give 0x00112233, and so does the 32-bit value
          // 0x80112233 once its top byte is masked off.
          const std::uint32_t v =
              from == 24 ? Load24(src + 3 * x) : Load32(src + 4 * x) & 0x00FFFFFF;
          std::memcpy(row + 4 * x, &v, 4);
        }
      }
    }
  } else if (TPresentTarget* dc = dest.GetDC()) {
    // Both rectangles have the same size, so this converts the pixels without scaling them.
    Composite.StretchToDC(*dc, 0, 0, w, h, 0, 0, w, h);
    dest.ReleaseDC();
    if (auto* memory = dynamic_cast<TDIBX*>(&dest)) memory->ToMemoryImage();
  }
  dest.FrameRectsA = FrameRectsA;
  dest.FrameRectsB = FrameRectsB;
}

void TTeskFrame::CopyAlphaToSurface(TDIBX& dest) const {
  const TDIBSurface* plane = Composite.AlphaPlane();
  // Without a plane, dest keeps its old size and content.
  if (plane == nullptr) return;
  dest.SetSize(plane->GetWidth(), plane->GetHeight(), 8);
  if (dest.Image.GetWidth() != plane->GetWidth() || dest.Image.GetHeight() != plane->GetHeight()) {
    return;  // an empty plane leaves an empty surface
  }
  CopyPlaneRows(*plane, dest.Image);
}

void TTeskFrame::CopyAlphaToDIB(TDIB& dest) const {
  const TDIBSurface* plane = Composite.AlphaPlane();
  if (plane == nullptr) return;
  // SetSize gives every 8-bit picture the 8-8-8 masks.
  dest.SetSize(plane->GetWidth(), plane->GetHeight(), 8);
  CopyPlaneRows(*plane, dest);
}

void TTeskFrame::CopyToTexture(TTeskTextureSink& dest) {
  // Has to run before the depth change: the key is a raw pixel value, such as palette index 5, and
  // would no longer match once the indices have become colours. Both steps alter the frame itself,
  // not a copy.
  if (Composite.AlphaPlane() == nullptr && TransColor >= 0) Composite.AlphaFromKey(TransColor);
  if (Composite.GetBitCount() <= 8) Composite.SetBitCount(24);
  // Taken after the conversions, so that the description matches the bits passed with it.
  const TDIBInfo info = Composite.GetInfo();
  const TDIBSurface* plane = Composite.AlphaPlane();
  if (plane != nullptr) {
    const TDIBInfo alphaInfo = plane->GetInfo();
    // The plane already carries the transparency, so the key argument is -1.
    dest.TexLoadFromMemory(info, Composite.GetBits(), &alphaInfo, plane->GetBits(), -1);
  } else {
    dest.TexLoadFromMemory(info, Composite.GetBits(), nullptr, nullptr, -1);
  }
  // Unlocks only after a lock that returned a pointer.
  if (dest.Lock(0, 0) != nullptr) dest.Unlock();
}

}  // namespace orvi
