#pragma once

// The mask-driven transitions: each kind draws an 8-bit mask for the current position (0 shows
// the image being left, 255 the image being shown, values between blend), and TWipeMask composes
// the two images through it into the target.
//
// Class tree: TCustomWipe -> TWipeMask -> TWipeOrderHMask -> TWipeOrderVMask; the kinds derive
// from these (graphics/wipe_kinds.h).

#include <cstdint>

#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"

namespace orvi {

class TWipeMask : public TCustomWipe {
 public:
  // Mask starts as an empty surface; Prepare sizes it.
  TWipeMask(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface);
  ~TWipeMask() override;

  // The mask of the current step, 8 bits, Target's width; owned.
  TDIBX Mask;
  // The progress value the mask was last drawn for; -1 before the first. Wide enough for any
  // WipeProgress value, so that no two progress values alias.
  std::int64_t LastValue = -1;
  // The mask holds only 0 and 255, which lets the 32-bit composition copy whole pixels.
  bool HardMask = false;

  // Index 0 stores max(value, 2), index 1 max(value, 1), the other indexes the value unchanged.
  void SetParam(std::int32_t index, std::int32_t value) override;
  // Sizes Mask to Target's width and min(MaskHeight, Target's height) rows at 8 bits and fills it
  // with 0. Rows past the target's height would never be read, and leaving them out keeps a
  // pattern height from a script from asking for an arbitrarily large mask. With surfaces that do
  // not agree (SurfacesAgree), or a MaskHeight below 1, Mask is left empty.
  void Prepare() override;
  // Sets the update rectangle to Target's bounds; at Position >= Duration returns true without
  // drawing. Otherwise, when MakeMask redraws the mask, composes: target row y takes mask row
  // y mod the mask's height. With MMXAvailable and 16- or 32-bit storage the pixels are composed
  // directly (graphics/wipe_compose.h); otherwise FromSurface is drawn whole and ToSurface
  // through the mask with DrawMasked, which on an 8-bit target blends the palette indexes
  // themselves where the mask is neither 0 nor 255. Surfaces that do not agree, or a mask that is
  // not the one Prepare sizes, draw nothing. Returns false.
  bool Step() override;

  // Redraws Mask for the current Position when its progress value differs from LastValue;
  // returns whether it redrew. Base: false.
  virtual bool MakeMask();
  // The number of rows of the kind's pattern; a pattern that repeats down the target returns
  // less than its height. Base: Target's height.
  virtual std::int32_t MaskHeight() const;

 private:
  // The mask's rows as Prepare makes them; 0 where no mask can be made.
  std::int32_t MaskRows() const;
  bool MaskAgrees() const;
  void ComposeDirect();
  void ComposeThroughDraws();
};

// The base of the horizontal curtain: every parameter at least 1.
class TWipeOrderHMask : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  void SetParam(std::int32_t index, std::int32_t value) override;
};

// The base of the vertical curtain, with the same parameter rule.
class TWipeOrderVMask : public TWipeOrderHMask {
 public:
  using TWipeOrderHMask::TWipeOrderHMask;
};

}  // namespace orvi
