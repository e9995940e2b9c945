#pragma once

// Pieces the fuzz entry points over the memory surface's draws share on top of draw_cases.h:
// - TBytePick, the input bytes as the source of choices (every choice 0 once they run out);
// - TSourceScene, a reference target with a source and a mask, and its picker;
// - PickEdgeClip, the change of the clip the rotating draws and the stretches pick;
// - PickWipeDuration, PickWipePosition and PickWipeImage, what the transitions' entry points pick.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "draw_cases.h"

namespace orvi::test {

// Reads the choices from the input bytes, little-endian; past their end every byte is 0.
class TBytePick : public TPick {
 public:
  TBytePick(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint32_t Bits(std::int32_t bytes) override {
    std::uint32_t v = 0;
    for (std::int32_t i = 0; i < bytes; ++i) {
      const std::uint32_t b = m_at < m_size ? m_data[m_at] : 0;
      ++m_at;
      v |= b << (8 * i);
    }
    return v;
  }
  bool Left() const { return m_at < m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// A reference target with a source and a mask to draw from.
struct TSourceScene {
  TBaseRoutines<TGuardedDIBX> Target;
  TGuardedDIBX Source;
  TGuardedDIBX Mask;
};

// The target's depth and sizes up to maxSize, the source (mostly of the target's depth, at times
// 40000 pixels wide), the mask (at times smaller than the source, at times 16 bits deep) and
// their pixels; the target's clip is reset.
inline void PickSourceScene(TPick& pick, TSourceScene& scene, std::int32_t maxSize) {
  TPixelSource pixels(pick);
  static constexpr std::int32_t kDepths[] = {15, 16, 24, 32, 32, 8};
  const std::int32_t bitCount = pick.From(kDepths);
  scene.Target.SetSize(PickSize(pick, maxSize), PickSize(pick, maxSize), bitCount);
  FillPixels(scene.Target, pixels);
  scene.Target.ResetClip();
  const std::int32_t sourceDepth = pick.OneIn(16) ? pick.From(kDrawDepths) : bitCount;
  const bool wide = pick.OneIn(64);
  scene.Source.SetSize(wide ? 40000 : PickSize(pick, maxSize),
                       wide ? pick.Between(1, 2) : PickSize(pick, maxSize), sourceDepth);
  FillPixels(scene.Source, pixels);
  const std::int32_t sw = scene.Source.GetWidth(), sh = scene.Source.GetHeight();
  const bool smaller = pick.OneIn(4);
  scene.Mask.SetSize(smaller ? pick.Between(0, sw) : sw, smaller ? pick.Between(0, sh) : sh,
                     pick.OneIn(16) ? 16 : 8);
  FillPixels(scene.Mask, pixels);
}

// A key from the source: none for a third of the draws, else one of its pixels.
inline std::int32_t PickSourceKey(TPick& pick, const TCustomDIBX& s) {
  return pick.OneIn(3) ? -1
                       : static_cast<std::int32_t>(
                             s.GetPixel(pick.Between(0, std::max(0, s.GetWidth() - 1)),
                                        pick.Between(0, std::max(0, s.GetHeight() - 1))));
}

// A change of the clip of `target`: a reset, a set or an add, each in one draw of eight, else
// the clip kept.
inline TClipChoice PickEdgeClip(TPick& pick, const TCustomDIBX& target) {
  static constexpr TClipChange kClips[] = {ccReset, ccSet,  ccAdd,  ccKeep,
                                           ccKeep,  ccKeep, ccKeep, ccKeep};
  return PickClip(pick, target.GetWidth(), target.GetHeight(), kClips, 8);
}

// A transition's duration: small ones, the int32 edges, 0 and negatives, at times any.
inline std::int32_t PickWipeDuration(TPick& pick) {
  static constexpr std::int32_t kDurations[] = {1, 2,  3,      7,          100,   1000,
                                                0, -5, kMax32, kMax32 - 1, kMin32};
  return pick.OneIn(3) ? static_cast<std::int32_t>(pick.Raw()) : pick.From(kDurations);
}

// A position of a transition of that duration: mostly inside it, at times around its ends or any.
inline std::int32_t PickWipePosition(TPick& pick, std::int32_t duration) {
  switch (pick.Below(6)) {
    case 0:
      return static_cast<std::int32_t>(pick.Raw());
    case 1:
      return Saturated(duration, pick.Between(-3, 3));
    case 2:
      return pick.Between(-3, 3);
    default:
      return duration > 0 ? pick.Between(0, duration - 1) : pick.Between(-3, 0);
  }
}

// An image of a transition: mostly the target's size and depth, at times another.
inline void PickWipeImage(TPick& pick, TGuardedDIBX& image, const TCustomDIBX& target,
                          TPixelSource& pixels, std::int32_t maxSize) {
  const bool other = pick.OneIn(16);
  const std::int32_t w = other ? PickSize(pick, maxSize) : target.GetWidth();
  const std::int32_t h = other ? PickSize(pick, maxSize) : target.GetHeight();
  const std::int32_t depth = pick.OneIn(16) ? pick.From(kDrawDepths) : target.GetBitCount();
  image.SetSize(w, h, depth);
  FillPixels(image, pixels);
}

}  // namespace orvi::test
