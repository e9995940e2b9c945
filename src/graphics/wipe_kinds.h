#pragma once

// The class of every transition kind (the kind numbers are those of CreateWipe,
// graphics/wipe_factory.h), each with its own parameter rule. A class's drawing (Step, or
// MakeMask, MaskHeight and Prepare for the mask kinds) comes with its family; until then the
// factory does not create it, and a class built directly draws nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"
#include "graphics/wipe_mask.h"

namespace orvi {

// Kinds drawn straight from the two images. Parameters are stored unchanged.
class TWipeFade : public TCustomWipe {  // 1, cross-fade
 public:
  using TCustomWipe::TCustomWipe;
};
// Scroll: the image being shown pushes the other out, leftwards (kind 6) or upwards (kind 7);
// with Reverse rightwards or downwards.
class TWipeScrollH : public TCustomWipe {  // 6
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeScrollV : public TCustomWipe {  // 7
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeWhite : public TCustomWipe {  // 12, through white
 public:
  using TCustomWipe::TCustomWipe;
};
class TWipeBlack : public TCustomWipe {  // 13, through black
 public:
  using TCustomWipe::TCustomWipe;
};
class TWipeFlash : public TCustomWipe {  // 14
 public:
  using TCustomWipe::TCustomWipe;
};
// Mosaic: the image being left coarsens into blocks, cross-fades as blocks into the other, which
// then sharpens again. The blocks are a thumbnail of at most about a quarter of the target's
// width and height stretched over the whole target, so no block is drawn on its own.
class TWipeMosaic : public TCustomWipe {  // 15
 public:
  // Work gets the target's width, height and bit count (empty without a target).
  TWipeMosaic(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface);
  // The thumbnail's surface; only its top-left w x h pixels are used. Owned.
  TDIBX Work;
  // Draws nothing as well when Work no longer has the target's size and depth.
  bool Step() override;
};
// Rolled blind: one column (kind 16) or row (kind 17) of the image being left is smeared over the
// part already passed, then the blind rolls back over the image being shown.
class TWipeSudareH : public TCustomWipe {  // 16, rolled blind
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeSudareV : public TCustomWipe {  // 17
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeSpot : public TCustomWipe {  // 18, spotlight
 public:
  using TCustomWipe::TCustomWipe;
};
class TWipeShadowWhite : public TCustomWipe {  // 20, rule image through white
 public:
  using TCustomWipe::TCustomWipe;
};
class TWipeShadowBlack : public TWipeShadowWhite {  // 21, rule image through black
 public:
  using TWipeShadowWhite::TWipeShadowWhite;
};
// Shrink (kind 22): the image being left shrinks into the centre, fading and turning, over the
// image being shown. Grow (kind 23): the image being shown grows out of the centre, turning into
// place. P0 is the turn over the whole transition in 1/256 of a full turn (Reverse: the other
// way). With DiffOnly only the pixels that differ between the two images move.
class TWipeSmall : public TCustomWipe {  // 22, shrink with rotation
 public:
  using TCustomWipe::TCustomWipe;
  // 8 bits, the target's size: 255 where the two images differ. Made by Prepare when DiffOnly is
  // set and the surfaces agree; otherwise none. Owned.
  std::unique_ptr<TDIBX> DiffMask;
  void Prepare() override;
  bool Step() override;
};
class TWipeBig : public TCustomWipe {  // 23, grow with rotation
 public:
  using TCustomWipe::TCustomWipe;
  std::unique_ptr<TDIBX> DiffMask;
  void Prepare() override;
  bool Step() override;
};
class TWipeBlurWhite : public TCustomWipe {  // 25
 public:
  using TCustomWipe::TCustomWipe;
};
class TWipeBlurBlack : public TWipeBlurWhite {  // 26
 public:
  using TWipeBlurWhite::TWipeBlurWhite;
};
// Card twist: every row (kind 27) or column (kind 28) turns over like a card about its centre
// line, the image being left on its front and the other on its back, the wave running down (across)
// the target; with Reverse up (leftwards). Rows and columns whose turn has not begun keep what
// the target held.
class TWipeTwistH : public TCustomWipe {  // 27, card twist
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeTwistV : public TCustomWipe {  // 28
 public:
  using TCustomWipe::TCustomWipe;
  // Neighbouring columns of one height are drawn as one stretched run.
  bool Step() override;
};
class TWipeCrack : public TCustomWipe {  // 29
 public:
  using TCustomWipe::TCustomWipe;
};
// Zoom: the view zooms into the point (P0, P1) of the image being left, then out of the image
// being shown from the same point. The source rectangle is held inside the image wherever the
// point lies.
class TWipeZoomin : public TCustomWipe {  // 30, zoom through the point (P0, P1)
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
// Rubber band: as the rolled blind, but the smeared band is a stretched strip that narrows to one
// pixel at mid-time and widens again.
class TWipeRubberH : public TCustomWipe {  // 32, rubber band
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeRubberV : public TCustomWipe {  // 33
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};

// Kind 24, the ripple: P0 is the wave's amplitude in pixels.
class TWipeRipple : public TCustomWipe {
 public:
  // Builds the wave at amplitude 5 over the length of Target's half size.
  TWipeRipple(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface);

  // Radial displacement across the width of the wave: four sawtooth teeth rising from 0 towards
  // the amplitude. Length min(W div 2, H div 2) * 2 div 3; all 0 where a tooth would be less
  // than one pixel long.
  std::vector<std::int32_t> Wave;

  // Stores the value; index 0 also rebuilds the wave at that amplitude.
  void SetParam(std::int32_t index, std::int32_t value) override;

 private:
  void BuildWave(std::int32_t amplitude);
};

// Mask kinds with the mask's parameter rule (P0 >= 2, P1 >= 1).
class TWipeBlindH : public TWipeMask {  // 2, upright slats
 public:
  using TWipeMask::TWipeMask;
};
class TWipeBlindV : public TWipeMask {  // 3, level slats
 public:
  using TWipeMask::TWipeMask;
};
class TWipeGrid : public TWipeMask {  // 8, diagonal
 public:
  using TWipeMask::TWipeMask;
};
class TWipeGridH : public TWipeGrid {  // 9, column by column
 public:
  using TWipeGrid::TWipeGrid;
};
class TWipeGridV : public TWipeGrid {  // 10, row by row
 public:
  using TWipeGrid::TWipeGrid;
};
class TWipeDither : public TWipeMask {  // 11
 public:
  using TWipeMask::TWipeMask;
};
class TWipeShadow : public TWipeMask {  // 19, rule image
 public:
  using TWipeMask::TWipeMask;
};
class TWipeCircle : public TWipeMask {  // 36
 public:
  using TWipeMask::TWipeMask;
};

// Curtains: every parameter at least 1.
class TWipeCurtainH : public TWipeOrderHMask {  // 4
 public:
  using TWipeOrderHMask::TWipeOrderHMask;
};
class TWipeCurtainV : public TWipeOrderVMask {  // 5
 public:
  using TWipeOrderVMask::TWipeOrderVMask;
};

// A direction of d degrees, clockwise from straight up, as radians clockwise from the right on
// the screen (y downwards): d / 360 * 2 pi - pi / 2.
double WipeDegreesToRadians(std::int32_t degrees);

// Kind 31, the clock hand: P0 is the start angle in degrees. Parameters are stored unclamped.
class TWipeClockhand : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The hand's angle when the mask was last drawn, and the angle of P0 (radians).
  double CurrentAngle = 0;
  double StartAngle = 0;
  // Stores the value; index 0 also sets StartAngle and CurrentAngle to its angle.
  void SetParam(std::int32_t index, std::int32_t value) override;
};

// Kind 34, the fan, and kind 35, the double fan: P0 is the direction in degrees. Parameters are
// stored unclamped.
class TWipeFan : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The first edge's angle when the mask was last drawn (radians).
  double CurrentAngle = 0;
  // Stores the value; index 0 also sets CurrentAngle to its angle.
  void SetParam(std::int32_t index, std::int32_t value) override;
};
class TWipeWFan : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  double CurrentAngle = 0;
  void SetParam(std::int32_t index, std::int32_t value) override;
};

// Kind 37, the block coil, and kind 38, random blocks: P0 is the block size, which their Prepare
// bounds itself. Parameters are stored unclamped.
class TWipeBlockCoil : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  void SetParam(std::int32_t index, std::int32_t value) override;
};
class TWipeBlockRandom : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  void SetParam(std::int32_t index, std::int32_t value) override;
};

}  // namespace orvi
