#pragma once

// The class of every transition kind (the kind numbers are those of CreateWipe,
// graphics/wipe_factory.h), each with its own parameter rule. A class's drawing (Step, or
// MakeMask, MaskHeight and Prepare for the mask kinds) comes with its family; until then the
// factory does not create it, and a class built directly draws nothing. The mask-pattern kinds
// (2-5, 8-11, 31, 34-38), the sliding and zooming kinds (6, 7, 15-17, 22, 23, 27, 28, 30, 32,
// 33), the spotlight, ripple and crack (18, 24, 29, graphics/wipe_pixels.cpp) and the fades,
// flash, blurs and rule images (1, 12-14, 19-21, 25, 26, graphics/wipe_fade.cpp) draw.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"
#include "graphics/wipe_mask.h"

namespace orvi {

// Kinds drawn straight from the two images. Parameters are stored unchanged.

// Cross-fade: the image being shown fades in over the other, sliding into place from the offset
// (P0, P1) (0, 0: in place). Reverse is ignored.
class TWipeFade : public TCustomWipe {  // 1, cross-fade
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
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
// Through white (kind 12) or black (kind 13): the image being left brightens (darkens) to white
// (black), the image being shown comes out of it. Parameters and Reverse are ignored.
class TWipeWhite : public TCustomWipe {  // 12, through white
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
class TWipeBlack : public TCustomWipe {  // 13, through black
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
};
// Flash: the image being shown appears at once bleached white, and its colours come back.
class TWipeFlash : public TCustomWipe {  // 14
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override;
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
// How the pixel-by-pixel kinds (18, 24) reach the pixels: directly through Lock at 15, 16 and 32
// bits, through GetPixel and SetPixel at other depths. paPerPixel takes the second path at every
// depth, so that tests can hold the direct path to it.
enum TPixelAccess { paByDepth, paPerPixel };

// Spotlight: a bright ring runs out from the centre (with Reverse, in from the corners), each
// pixel brightening towards white, turning to the image being shown and dimming back again.
// P0 and P1 are not used.
class TWipeSpot : public TCustomWipe {  // 18, spotlight
 public:
  using TCustomWipe::TCustomWipe;
  // Per pixel (y * W + x), the progress at which the ring reaches it: its distance from the
  // centre, or with Reverse the half diagonal less that distance, both rounded.
  std::vector<std::int32_t> Distances;
  // The progress units of the whole transition: the rounded half diagonal plus 512.
  std::int32_t Range = 0;
  TPixelAccess Access = paByDepth;
  // Stores the value and rebuilds Distances and Range for the target's size.
  void SetReverse(bool value) override;
  // Rebuilds the table first when the target's size has changed since (or it was never built).
  bool Step() override;

 private:
  void BuildDistances();
};
// Rule image through white (kind 20) or black (kind 21): each pixel brightens (darkens) when
// the rule image's grey there says, is white (black) when it turns to the image being shown and
// gets its colours back; brighter rule pixels first (graphics/wipe_rule.h).
class TWipeShadowWhite : public TCustomWipe {  // 20, rule image through white
 public:
  using TCustomWipe::TCustomWipe;
  // Per target pixel (y * W + x), the rule image's grey less 255 (-255 ... 0); made by Prepare.
  std::vector<std::int32_t> Rule;
  // The grey level of progress index i: 0 for 0 ... 255, i - 256 for 256 ... 767, 511 above.
  std::array<std::uint16_t, 1024> Ramp{};
  TPixelAccess Access = paByDepth;
  // Rule zeroed to the target's size, Ramp, then the rule image; the reader's errors are raised
  // from here. Surfaces that do not agree give an empty Rule.
  void Prepare() override;
  // Every pixel: v = Ramp[Position * 768 div Duration + 255 + its rule] (the index held inside
  // Ramp); above 255 the pixel of the image being shown with grey 511 - v, else the one of the
  // image being left with grey v, added (kind 20) or subtracted (kind 21) per channel. 15 and 16
  // bits through the 16-bit grey table; 32 bits byte by byte with saturation under MMXAvailable
  // (the fourth byte kept) and channel by channel otherwise (the fourth byte 0); other depths,
  // and paPerPixel, through GetPixel and SetPixel (with the 16-bit table at 15 and 16 bits, the
  // 8-8-8 one otherwise). A Rule not of the target's size draws nothing.
  bool Step() override;

 protected:
  virtual bool Subtracts() const { return false; }
};
class TWipeShadowBlack : public TWipeShadowWhite {  // 21, rule image through black
 public:
  using TWipeShadowWhite::TWipeShadowWhite;

 protected:
  bool Subtracts() const override { return true; }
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
// Blur through white (kind 25) or black (kind 26): the image being left blurs, brightens
// (darkens), and the blurred image being shown comes out of it and sharpens. Parameters and
// Reverse are ignored.
class TWipeBlurWhite : public TCustomWipe {  // 25
 public:
  // Makes the blurred copies, once: the from image's size and bit count, radius min(W, H) div 20
  // (graphics/picture_filters.h). Without a from image both stay empty.
  TWipeBlurWhite(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface);
  // Owned; freed with the transition.
  TDIBX BlurFrom;
  TDIBX BlurTo;
  // u = Position * 639 div Duration: below 256 the from image under BlurFrom at alpha u; then
  // BlurFrom with grey (u - 256) * 4, BlurTo with grey (383 - u) * 4, and from 384 the to image
  // under BlurTo at alpha 639 - u. Copies not of the target's size and depth draw nothing.
  bool Step() override;

 protected:
  virtual bool Subtracts() const { return false; }
};
class TWipeBlurBlack : public TWipeBlurWhite {  // 26
 public:
  using TWipeBlurWhite::TWipeBlurWhite;

 protected:
  bool Subtracts() const override { return true; }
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
class TWipeCrack;

// One piece of the crack: the block of cell (CellX, CellY) of the image being left.
class TWipeCrackDraw {
 public:
  // What a piece draws: nothing, its block, or its block through the owner's CrackMask.
  enum TDrawKind : std::uint8_t { dkNone = 0, dkPlain = 1, dkMasked = 2 };

  TWipeCrackDraw(TWipeCrack* owner, std::int32_t cellX, std::int32_t cellY, std::int64_t startTime,
                 std::int32_t drift);

  TWipeCrack* Owner;
  std::int32_t CellX;
  std::int32_t CellY;
  // Progress at which the piece starts to move; in 64 bits, as the delay between pieces comes
  // from scripts and times the piece's rank.
  std::int64_t StartTime;
  // Horizontal drift in hundredths of a pixel per progress unit, -100 ... 99.
  std::int32_t Drift;
  std::uint8_t DrawKind = dkNone;

  // The piece's block in the image being left (cut to the target).
  TRect Block() const;
  // Draws the piece as it stands at progress tt: in place before its start, then rising 112
  // pixels in the first 150 units, back on its cell at 300 and falling ever faster. True once it
  // has left the screen (its top at or below the target's bottom); it then draws nothing.
  bool Draw(std::int64_t tt);
};

// Crack: the image being left breaks into square pieces that jump and fall off the screen, one
// after another in a random order, uncovering the image being shown. P0 is the piece size
// (at least 16), P1 the delay between the starts of two pieces in progress units (at least 0);
// Prepare clamps both. With DiffOnly a piece whose block is the same in both images is not
// drawn, and a piece that differs only in part is drawn through the difference.
class TWipeCrack : public TCustomWipe {  // 29
 public:
  using TCustomWipe::TCustomWipe;
  ~TWipeCrack() override;
  // The pieces in the order they start; an entry is null once its piece has left the screen.
  std::vector<std::unique_ptr<TWipeCrackDraw>> Pieces;
  // Progress units a piece needs from its start to leave the screen.
  std::int32_t FallTime = 0;
  // Start time of the last piece.
  std::int64_t LastStart = 0;
  // 8 bits, the target's size: which pixels of the image being left take part (255) or not (0).
  TDIBX CrackMask;
  // Draws the order and the drifts from the program's generator (RandomBelow), two draws a piece.
  // Surfaces that do not agree give no pieces.
  void Prepare() override;
  bool Step() override;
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

// Kind 24, the ripple: a circular wave runs out from the centre, the image being shown appearing
// behind it and displaced inside it. P0 is the wave's amplitude in pixels.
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

  // The top-left quarter, hw x hh pixels (hw = W div 2, hh = H div 2) at y * hw + x: each pixel's
  // rounded distance from the centre (hw, hh), and the cosine and sine of its direction from it
  // times 65536, rounded. Built by the constructor for Target's size.
  std::vector<std::uint16_t> Distances;
  std::vector<std::int32_t> Cosines;
  std::vector<std::int32_t> Sines;
  TPixelAccess Access = paByDepth;

  // Each quarter pixel and its three mirror images take the image being left until the wave
  // reaches them, the image being shown behind it, and inside it the image being shown sampled
  // further out along their direction. Draws nothing when the tables were built for another
  // size than the target's.
  bool Step() override;

 private:
  void BuildWave(std::int32_t amplitude);
  void BuildQuarter();
};

// The mask-pattern kinds (their drawing is in graphics/wipe_patterns.cpp). Each MakeMask draws
// only into Mask's own rows, which Prepare caps at the target's height, and draws nothing into a
// mask that Prepare has not sized; a mask drawn only with 0 and 255 sets HardMask where the kind
// says so. Progress values come from WipeProgress and are compared with LastValue.

// Kind 2, upright slats side by side: P0 the slat width (>= 2), P1 the softness of the opening
// edge (>= 1; 1 is a hard edge). Each slat opens column by column from its left (with Reverse,
// its right), one column every two progress units, each ramping to 255 over P1 units. The mask
// is one row.
class TWipeBlindH : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  bool MakeMask() override;
  std::int32_t MaskHeight() const override;
};
// Kind 3, level slats one above the other: as kind 2 over rows, P0 the slat height; the mask is
// P0 rows (held to the target's height), each of one value. HardMask also clears when a row is
// neither 0 nor 255.
class TWipeBlindV : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  bool MakeMask() override;
  std::int32_t MaskHeight() const override;
};

// Grids: the mask cut into cells of P0 x P0 (P0 >= 2) from the top left, each growing as a square
// from its centre while its grey rises, complete P1 progress units (P1 >= 1) after its rank is
// reached. Kind 8 ranks the cells by their distance from the top-left cell (with Reverse, from
// the bottom-right one).
class TWipeGrid : public TWipeMask {  // 8, diagonal
 public:
  using TWipeMask::TWipeMask;
  bool MakeMask() override;

 protected:
  // The rank of cell (row, col) of rows x cols before it is multiplied by 4, and the span of the
  // ranks (the largest rank times 4).
  virtual std::int64_t CellRank(std::int64_t row, std::int64_t col, std::int64_t rows,
                                std::int64_t cols) const;
  virtual std::int64_t RankSpan(std::int64_t rows, std::int64_t cols) const;
};
// Kind 9, column by column (with Reverse, from the right). The mask is one row of cells high
// (P0 rows, held to the target's height), repeated down the target.
class TWipeGridH : public TWipeGrid {
 public:
  using TWipeGrid::TWipeGrid;
  std::int32_t MaskHeight() const override;

 protected:
  std::int64_t CellRank(std::int64_t row, std::int64_t col, std::int64_t rows,
                        std::int64_t cols) const override;
  std::int64_t RankSpan(std::int64_t rows, std::int64_t cols) const override;
};
// Kind 10, row by row (with Reverse, from the bottom).
class TWipeGridV : public TWipeGrid {
 public:
  using TWipeGrid::TWipeGrid;

 protected:
  std::int64_t CellRank(std::int64_t row, std::int64_t col, std::int64_t rows,
                        std::int64_t cols) const override;
  std::int64_t RankSpan(std::int64_t rows, std::int64_t cols) const override;
};

// Kind 11: the image dissolves pixel by pixel in a fixed order over a 64 x 64 tile that repeats
// across the screen. Parameters are not used.
class TWipeDither : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The tile's pixels in the order they turn, each as y * 64 + x of the tile; empty until
  // Prepare. A mask smaller than the tile (a target narrower or lower than 64 pixels) takes only
  // the pixels that lie inside it.
  std::vector<std::int32_t> Order;
  // The base, then Order from the draws of a TZuRandom with increment 12341 over a pool of 4096.
  void Prepare() override;
  // n = 4096 * Position div Duration: the first n pixels of Order are 255, the others 0, and the
  // tile is copied across the mask.
  bool MakeMask() override;
  std::int32_t MaskHeight() const override;
};

// Kind 19, the rule image with a soft edge: the image being shown appears where the rule image
// is brightest first (graphics/wipe_rule.h), over an edge half the transition wide.
class TWipeShadow : public TWipeMask {  // 19, rule image
 public:
  using TWipeMask::TWipeMask;
  // Per mask pixel, the rule image's grey less 255 (-255 ... 0); made by Prepare.
  std::vector<std::int32_t> Rule;
  // The mask value of progress index i: 0 for 0 ... 255, i - 256 for 256 ... 511, 255 above.
  std::array<std::uint8_t, 768> Ramp{};
  // The base, then Rule zeroed to the mask's size, Ramp, and the rule image; the reader's errors
  // are raised from here.
  void Prepare() override;
  // v = Position * 512 div Duration + 255; unchanged from LastValue draws nothing. Otherwise
  // every mask pixel := Ramp[v + its rule], the index held inside Ramp.
  bool MakeMask() override;
};

// Kind 36: a disc grows from the centre to the half diagonal (with Reverse, a disc of old image
// shrinks into the centre, the new image appearing outside it). Parameters are not used.
class TWipeCircle : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The radius the mask was last drawn with.
  std::int32_t LastRadius = 0;
  bool MakeMask() override;
};

// Curtains: every parameter at least 1. P0 is the group size in pixels, P1 the edge softness.
// Line j of group g opens at progress (g + j) * 16, so the groups open one after another in a
// staircase across the screen (with Reverse, from the other side).
class TWipeCurtainH : public TWipeOrderHMask {  // 4, over columns; the mask is one row
 public:
  using TWipeOrderHMask::TWipeOrderHMask;
  bool MakeMask() override;
  std::int32_t MaskHeight() const override;
};
class TWipeCurtainV : public TWipeOrderVMask {  // 5, over rows
 public:
  using TWipeOrderVMask::TWipeOrderVMask;
  bool MakeMask() override;
};

// A direction of d degrees, clockwise from straight up, as radians clockwise from the right on
// the screen (y downwards): d / 360 * 2 pi - pi / 2.
double WipeDegreesToRadians(std::int32_t degrees);

// Kind 31, the clock hand: P0 is the start angle in degrees; the hand sweeps clockwise round the
// centre (with Reverse, counter-clockwise), the swept sector showing the new image. Parameters
// are stored unclamped.
class TWipeClockhand : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The hand's angle when the mask was last drawn, and the angle of P0 (radians).
  double CurrentAngle = 0;
  double StartAngle = 0;
  // Stores the value; index 0 also sets StartAngle and CurrentAngle to its angle.
  void SetParam(std::int32_t index, std::int32_t value) override;
  bool MakeMask() override;
};

// Kind 34, the fan: a sector opens symmetrically about the direction P0 (degrees) until it covers
// the full circle; kind 35, the double fan: two opposite sectors open about P0 and its opposite.
// Reverse is ignored. Parameters are stored unclamped.
class TWipeFan : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The first edge's angle when the mask was last drawn (radians).
  double CurrentAngle = 0;
  // Stores the value; index 0 also sets CurrentAngle to its angle.
  void SetParam(std::int32_t index, std::int32_t value) override;
  bool MakeMask() override;
};
class TWipeWFan : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  double CurrentAngle = 0;
  void SetParam(std::int32_t index, std::int32_t value) override;
  bool MakeMask() override;
};

// Kind 37, the block coil, and kind 38, random blocks: square blocks of B = min(H, min(W,
// max(10, P0))) pixels, which Prepare stores back into P0, turn one after another. Parameters
// are stored unclamped. With no blocks (an empty target, or before Prepare) MakeMask draws
// nothing. The mask only accumulates: a smaller block index than before fills nothing.
class TWipeBlockCoil : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  // The index of the last block filled: -1 before the first, or with Reverse the block count.
  std::int32_t LastBlock = -1;
  // The blocks in the order they turn; those at the right and bottom edges may reach past the
  // mask and are cut when filled.
  std::vector<TRect> Blocks;
  void SetParam(std::int32_t index, std::int32_t value) override;
  // The base, then the spiral: clockwise from the top-left corner inwards.
  void Prepare() override;
  // Fills the blocks up to (count - 1) * Position div Duration; with Reverse from the centre of
  // the spiral outwards, down to (count - 1) * (Duration - Position) div Duration.
  bool MakeMask() override;
};
class TWipeBlockRandom : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  std::int32_t LastBlock = -1;
  std::vector<TRect> Blocks;
  void SetParam(std::int32_t index, std::int32_t value) override;
  // The base, then the blocks row by row, moved into Blocks in an order drawn from the program's
  // generator (RandomBelow of the blocks left). Reverse is ignored.
  void Prepare() override;
  // As the block coil without Reverse.
  bool MakeMask() override;
};

}  // namespace orvi
