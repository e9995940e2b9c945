// The row-offset surface: how it forwards each kind of draw to its target, held to a reference
// made by the same draw on a scratch target whose rows are then shifted by their offsets.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/dibx_wave.h"
#include "support/recording_dibx.h"

namespace orvi {
namespace {

using test::TRecordedOp;
using test::TRecordingDIBX;

// Bit 23 is clear here and set in every value Picture writes, so a picture pixel can't be mistaken
// for background.
constexpr std::uint32_t kBackground = 0x00102030u;

void Solid(TDIBX& s, std::int32_t w, std::int32_t h, std::int32_t bits, std::uint32_t value) {
  s.SetSize(w, h, bits);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) s.SetPixel(x, y, value);
}

// A picture whose every pixel differs: (x, y) -> 0x00XXYY01 shifted up.
void Picture(TDIBX& s, std::int32_t w, std::int32_t h) {
  s.SetSize(w, h, 32);
  // The value holds bit 23, x in bits 8 to 15 and y in the low byte: (3, 2) gives 0x00800302.
  // Pixels stay distinct while neither side exceeds 256.
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      s.SetPixel(x, y,
                 0x00800000u | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y));
}

// A wave over target rows originY .. originY + offsets.size() - 1.
void Aim(TDIBXWave& wave, TCustomDIBX& target, std::int32_t originX, std::int32_t originY,
         std::int32_t width, const std::vector<std::int32_t>& offsets) {
  // SetSize comes first because it leaves one zero offset per row, as the test without a target
  // shows; the real offsets are assigned after it. The height is taken from the vector, so every
  // row of the area has an offset.
  wave.SetSize(width, static_cast<std::int32_t>(offsets.size()), 0);
  wave.Target = &target;
  wave.OriginX = originX;
  wave.OriginY = originY;
  wave.RowOffsets = offsets;
}

// The reference: `scratch` holds the draw made directly on a background target; each of its rows
// in the area moves right by its offset, cut to columns [cutLeft, cutRight) of the unshifted draw
// where the clip is narrowed; rows outside the area stay background.
void Reference(TDIBX& out, const TDIBX& scratch, std::int32_t originY,
               const std::vector<std::int32_t>& offsets, std::int32_t cutLeft,
               std::int32_t cutRight) {
  // The output is 32 bits deep and takes stored pixels from scratch unchanged, so the scratch
  // surface must have that depth too.
  Solid(out, scratch.GetWidth(), scratch.GetHeight(), 32, kBackground);
  for (std::int32_t y = 0; y < scratch.GetHeight(); ++y) {
    const std::int32_t row = y - originY;
    if (row < 0 || row >= static_cast<std::int32_t>(offsets.size())) continue;
    for (std::int32_t x = 0; x < scratch.GetWidth(); ++x) {
      const std::int32_t to = x + offsets[static_cast<std::size_t>(row)];
      // The cut is tested against the shifted column, so its limits do not move with the row. With
      // a cut of [4, 14) and an offset of 3, columns 4 to 13 land on 7 to 16 and only 7 to 13 are
      // kept.
      if (to < 0 || to >= out.GetWidth() || to < cutLeft || to >= cutRight) continue;
      out.SetPixel(to, y, scratch.GetPixel(x, y));
    }
  }
}

// ASSERT_EQ leaves just this helper at the first difference, and the calling test runs on. Only
// the size of a is walked, so b must be at least as large.
void ExpectSame(const TDIBX& a, const TDIBX& b) {
  for (std::int32_t y = 0; y < a.GetHeight(); ++y)
    for (std::int32_t x = 0; x < a.GetWidth(); ++x)
      ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

// The default cut limits lie far outside the surfaces used here and cut nothing; the stretching
// and rotating tests pass their own.
void ExpectShifted(const TDIBX& target, const TDIBX& scratch, std::int32_t originY,
                   const std::vector<std::int32_t>& offsets, std::int32_t cutLeft = -1000,
                   std::int32_t cutRight = 1000) {
  TDIBX reference;
  Reference(reference, scratch, originY, offsets, cutLeft, cutRight);
  ExpectSame(target, reference);
}

TEST(WaveForwarding, AllOffsetsZeroIsOneDirectDraw) {
  TDIBX picture;
  Picture(picture, 6, 5);
  TRecordingDIBX recorder;
  recorder.SetSize(20, 20, 32);
  TDIBXWave wave;
  // Ten offsets from row 2 cover rows 2 to 11 and the picture's five rows land on 4 to 8, so no
  // row is lost.
  Aim(wave, recorder, 0, 2, 20, std::vector<std::int32_t>(10, 0));
  wave.Draw(3, 4, picture, TRect{1, 0, 6, 5}, true, true, false);
  // Drawing row by row would give the same pixels, so the call count is what proves a single
  // direct draw.
  ASSERT_EQ(recorder.Calls.size(), 1u);
  EXPECT_EQ(recorder.Calls[0].X, 3);
  EXPECT_EQ(recorder.Calls[0].Y, 4);
  EXPECT_EQ(recorder.Calls[0].Src, (TRect{1, 0, 6, 5}));
  EXPECT_TRUE(recorder.Calls[0].Transparent && recorder.Calls[0].MirrorH);

  TDIBX target, direct;
  Solid(target, 20, 20, 32, kBackground);
  Solid(direct, 20, 20, 32, kBackground);
  Aim(wave, target, 0, 2, 20, std::vector<std::int32_t>(10, 0));
  wave.Draw(3, 4, picture, TRect{1, 0, 6, 5}, false, true, true);
  direct.Draw(3, 4, picture, TRect{1, 0, 6, 5}, false, true, true);
  ExpectSame(target, direct);
}

TEST(WaveForwarding, FillRectInRunsOfEqualOffsets) {
  TRecordingDIBX recorder;
  recorder.SetSize(20, 20, 32);
  TDIBXWave wave;
  Aim(wave, recorder, 0, 5, 20, {0, 0, 3, 3, 0});
  // Rows 5 and 6 stay, 7 and 8 move right by 3, and row 9 stays. That makes three runs, the second
  // filled from 2 + 3 = 5 to 8 + 3 = 11, right and bottom edges exclusive.
  wave.FillRect(TRect{2, 5, 8, 10}, 7);
  const auto fills = recorder.CallsOf(TRecordedOp::FillRect);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].Dest, (TRect{2, 5, 8, 7}));
  EXPECT_EQ(fills[1].Dest, (TRect{5, 7, 11, 9}));
  EXPECT_EQ(fills[2].Dest, (TRect{2, 9, 8, 10}));
  EXPECT_EQ(wave.RunLength(0, 5), 2);
  // Rows 2 and 3 share offset 3, but the end passed is exclusive, so only row 2 counts. The next
  // call passes an end beyond the five offsets and must stop at the last of them.
  EXPECT_EQ(wave.RunLength(2, 3), 1);
  EXPECT_EQ(wave.RunLength(4, 9), 1);
}

TEST(WaveForwarding, RowsOutsideTheAreaAreLost) {
  const std::vector<std::int32_t> offsets{1, 2, 0, -1, 3};
  TDIBX picture, target, scratch;
  Picture(picture, 6, 9);
  Solid(target, 20, 16, 32, kBackground);
  Solid(scratch, 20, 16, 32, kBackground);
  TDIBXWave wave;
  Aim(wave, target, 0, 4, 20, offsets);
  // Rows 2 .. 10: two above the area, two below it.
  wave.Draw(5, 2, picture, picture.GetBoundsRect(), false, false, false);
  // The scratch draw keeps all nine rows; Reference then leaves out rows 2, 3, 9 and 10, which
  // have no offset.
  scratch.Draw(5, 2, picture, picture.GetBoundsRect(), false, false, false);
  ExpectShifted(target, scratch, 4, offsets);
}

// A flipped draw split into runs has to take each band from the other end of the source. Source
// rows 1 to 8 go to target rows 3 to 10; the run of offset 2 covers target rows 5 to 7, which show
// source rows 6, 5 and 4 when flipped. Its band is therefore [4, 7), where an unflipped draw would
// take [3, 6).
TEST(WaveForwarding, FlippedDrawsShowTheFlippedPictureShiftedRowByRow) {
  const std::vector<std::int32_t> offsets{0, 0, 2, 2, 2, -1, 0, 0, 1};
  TDIBX picture, grid;
  Picture(picture, 7, 9);
  grid.SetSize(7, 9, 8);
  // The largest index is 20 * 8 + 6 = 166, which fits in 8 bits, and with x below 20 no two pixels
  // share one.
  for (std::int32_t y = 0; y < 9; ++y)
    for (std::int32_t x = 0; x < 7; ++x)
      grid.SetPixel(x, y, static_cast<std::uint32_t>(20 * y + x));
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i << 8 | 0x40;
  for (const int kind : {0, 1, 2}) {
    for (const int flags : {1, 2, 3}) {
      const bool mirror = (flags & 1) != 0, flip = (flags & 2) != 0;
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", flags " << flags);
      TDIBX target, scratch;
      Solid(target, 20, 14, 32, kBackground);
      Solid(scratch, 20, 14, 32, kBackground);
      TDIBXWave wave;
      Aim(wave, target, 0, 3, 20, offsets);
      for (TCustomDIBX* d :
           {static_cast<TCustomDIBX*>(&wave), static_cast<TCustomDIBX*>(&scratch)}) {
        if (kind == 0) d->Draw(5, 3, picture, TRect{0, 1, 7, 9}, false, mirror, flip);
        if (kind == 1) d->DrawAlpha(5, 3, picture, TRect{0, 1, 7, 9}, false, mirror, flip, 100);
        if (kind == 2) {
          d->DrawIndexedAdd(5, 3, grid, TRect{0, 1, 7, 9}, 10, mirror, flip, 200, table);
        }
      }
      ExpectShifted(target, scratch, 3, offsets);
    }
  }
}

TEST(WaveClip, AddClipIsCutToTheAreaAndTheTargetGetsTheWholeClip) {
  TRecordingDIBX recorder;
  recorder.SetSize(40, 40, 32);
  TDIBXWave wave;
  Aim(wave, recorder, 10, 5, 20, std::vector<std::int32_t>(10, 0));
  wave.AddClip(TRect{0, 6, 15, 8});
  EXPECT_EQ(wave.ClipRect, (TRect{10, 6, 15, 8}));
  // Cut to the area this is {20, 5, 30, 9}. Joined with the first clip it becomes the bounding
  // rectangle {10, 5, 30, 9}, and the target receives that, not the new part alone.
  wave.AddClip(TRect{20, 0, 45, 9});
  EXPECT_EQ(wave.ClipRect, (TRect{10, 5, 30, 9}));
  wave.AddClip(TRect{0, 0, 9, 40});  // left of the area: nothing
  const auto clips = recorder.CallsOf(TRecordedOp::AddClip);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].Dest, (TRect{10, 6, 15, 8}));
  EXPECT_EQ(clips[1].Dest, (TRect{10, 5, 30, 9}));
  wave.ResetClip();
  EXPECT_EQ(wave.ClipRect.Right, 0);
  EXPECT_EQ(recorder.ClipRect.Right, 0);
}

TEST(WaveNarrowed, StretchesAreCutAtTheirRectangleAndLeaveTheClip) {
  const std::vector<std::int32_t> offsets{0, 3, -2, 1, 5, 0, 2};
  TDIBX picture, grid;
  Picture(picture, 4, 3);
  grid.SetSize(4, 3, 8);
  for (std::int32_t i = 0; i < 12; ++i)
    grid.SetPixel(i % 4, i / 4, static_cast<std::uint32_t>(i * 20));
  // Every entry is the same colour, so the indexed kind checks placing and cutting, not the
  // lookup.
  const std::vector<std::uint32_t> table(256, 0x00402010u);
  const TRect dest{4, 2, 14, 9};
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    TDIBX target, scratch;
    Solid(target, 24, 12, 32, kBackground);
    Solid(scratch, 24, 12, 32, kBackground);
    // This clip is wide enough to change no pixel of the draw. It is set so that a narrowed draw
    // can be seen to put the target's own clip back.
    target.SetClipRect(TRect{1, 1, 23, 11});
    TDIBXWave wave;
    Aim(wave, target, 0, 2, 24, offsets);
    for (TCustomDIBX* d : {static_cast<TCustomDIBX*>(&wave), static_cast<TCustomDIBX*>(&scratch)}) {
      if (kind == 0)
        d->StretchDrawAlpha(dest, picture, picture.GetBoundsRect(), false, true, false, 255);
      if (kind == 1)
        d->StretchDrawAdd(dest, picture, picture.GetBoundsRect(), false, false, true, 90);
      if (kind == 2) {
        d->StretchDrawIndexed(dest, grid, grid.GetBoundsRect(), 30, false, false, 255, table);
      }
    }
    EXPECT_EQ(target.ClipRect, (TRect{1, 1, 23, 11}));
    // In the row of offset 5, columns 4 to 13 move to 9 to 18. Only 9 to 13 survive the cut, and 4
    // to 8 show background.
    ExpectShifted(target, scratch, 2, offsets, dest.Left, dest.Right);
  }
}

TEST(WaveNarrowed, RotatingDrawsAreBoundedByTheirRotatedRectangle) {
  const std::vector<std::int32_t> offsets{0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1, 0, 1, 2, 3};
  TDIBX picture, target, scratch;
  Picture(picture, 8, 6);
  Solid(target, 32, 24, 32, kBackground);
  Solid(scratch, 32, 24, 32, kBackground);
  TDIBXWave wave;
  Aim(wave, target, 0, 4, 32, offsets);
  for (TCustomDIBX* d : {static_cast<TCustomDIBX*>(&wave), static_cast<TCustomDIBX*>(&scratch)}) {
    d->RotZoomDraw(15, 11, 1.5, 1.0, picture, picture.GetBoundsRect(), 4, 3, 0.4, false, false,
                   false, 255);
  }
  const TRect r =
      GetRotatedBounds(15, 11, 4, 3, 0.4, picture.GetBoundsRect(), 1.5, 1.0, 8, 6, false, false);
  ExpectShifted(target, scratch, 4, offsets, r.Left, r.Right);
  // The target began without a clip, which Right 0 stands for, so the narrowing must not leave one
  // behind.
  EXPECT_EQ(target.ClipRect.Right, 0);
}

TEST(WaveForwarding, TileFillCoversTheSourcesHeight) {
  TDIBX tile, target;
  Picture(tile, 3, 4);
  Solid(target, 20, 20, 32, kBackground);
  TDIBXWave wave;
  Aim(wave, target, 0, 0, 20, std::vector<std::int32_t>(20, 2));
  wave.TileFill(TRect{1, 3, 15, 15}, tile, 0, 0, false, false);
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) {
      // One 3 x 4 copy of the tile, placed at (1, 3) and moved right by 2, is expected: columns 3
      // to 5, rows 3 to 6. The rest of the rectangle stays background.
      const bool covered = y >= 3 && y < 7 && x >= 3 && x < 6;
      const std::uint32_t want = covered ? tile.GetPixel(x - 3, y - 3) : kBackground;
      ASSERT_EQ(target.GetPixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(WaveForwarding, WithoutATargetNothingIsDrawnAndTheKindsAreZero) {
  TDIBXWave wave;
  wave.SetSize(10, 4, 0);
  EXPECT_EQ(wave.RowOffsets, std::vector<std::int32_t>(4, 0));
  EXPECT_EQ(wave.GetStorageBitCount(), 0);
  EXPECT_EQ(wave.GetDrawTarget(), nullptr);
  EXPECT_EQ(wave.Lock(0, 0), nullptr);
  TDIBX picture;
  Picture(picture, 4, 4);
  wave.Draw(0, 0, picture, picture.GetBoundsRect(), false, false, false);
  wave.FillRect(TRect{0, 0, 5, 5}, 1);
  wave.StretchDrawAlpha(TRect{0, 0, 5, 5}, picture, picture.GetBoundsRect(), false, false, false,
                        255);
  wave.AddClip(TRect{0, 0, 5, 5});
  TDIBX target;
  Solid(target, 4, 4, 16, 0);
  // The wave is not resized after this, so the depth and the colour conversion checked below have
  // to come from the target as soon as it is assigned.
  wave.Target = &target;
  EXPECT_EQ(wave.GetBitCount(), 16);
  EXPECT_EQ(wave.GetStorageBitCount(), 16);
  EXPECT_EQ(wave.ColorToPixel(0xFFFFFF), target.ColorToPixel(0xFFFFFF));
  EXPECT_EQ(wave.GetDrawTarget(), &target);
}

TEST(WaveForwarding, ReducingDrawsGoOneDestinationRowAtATime) {
  // No two neighbouring offsets are equal, so each run is a single row.
  const std::vector<std::int32_t> offsets{0, 2, -1};
  TDIBX mono, target, scratch;
  mono.SetSize(8, 12, 1);
  // Each row continues the pattern five steps further, modulo 7, so neighbouring rows differ and a
  // misplaced source row shows.
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 8; ++x) mono.SetPixel(x, y, (x * 3 + y * 5) % 7 < 3 ? 0 : 1);
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    Solid(target, 12, 6, 32, kBackground);
    Solid(scratch, 12, 6, 32, kBackground);
    TDIBXWave wave;
    Aim(wave, target, 0, 1, 12, offsets);
    for (TCustomDIBX* d : {static_cast<TCustomDIBX*>(&wave), static_cast<TCustomDIBX*>(&scratch)}) {
      d->DrawMonoScaled(4, 1, mono, mono.GetBoundsRect(), 0x00FFFFFFu, true, flip, 255, 4);
    }
    ExpectShifted(target, scratch, 1, offsets);
  }
}

}  // namespace
}  // namespace orvi
