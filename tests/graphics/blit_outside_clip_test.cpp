// A draw or fill that lies wholly outside the clip region, inside the surface or wholly outside
// it, at every depth, in every row coding, with and without the fast routines: it locks neither
// the target nor the source nor the mask, and writes nothing (every byte of the target's image,
// the guards around its rows included, stays).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "draw_cases.h"
#include "row_code_scope.h"

namespace {

using orvi::TRect;
using orvi::TRowCode;
using orvi::test::kMax32;
using orvi::test::kMin32;
using orvi::test::TDrawCase;
using orvi::test::TGuardedDIBX;
using orvi::test::TMMXScope;
using orvi::test::TRowCodeScope;

constexpr std::int32_t kSourceW = 6, kSourceH = 5;
// The target is 32 x 24 with this clip.
constexpr TRect kClip{8, 6, 20, 14};

// Top-left corners of a 6 x 5 draw that misses the clip: beside each of its edges inside the
// surface, just outside the surface, far outside, and at the ends of int32.
struct TPlace {
  const char* name;
  std::int32_t x, y;
};
constexpr TPlace kPlaces[] = {
    {"left of the clip", kClip.Left - kSourceW, 7},
    {"right of the clip", kClip.Right, 7},
    {"above the clip", 10, kClip.Top - kSourceH},
    {"below the clip", 10, kClip.Bottom},
    {"left of the surface", -kSourceW, 7},
    {"right of the surface", 32, 7},
    {"above the surface", 10, -kSourceH},
    {"below the surface", 10, 24},
    {"far left", -100000, 8},
    {"far below", 9, 1 << 30},
    {"at the int32 minimum", kMin32, kMin32},
    {"at the int32 maximum", kMax32, kMax32},
    {"right at the int32 maximum", kMax32 - 2, 8},
    {"above at the int32 minimum", 9, kMin32 + 1},
};

class BlitOutsideClip : public orvi::test::TRowCodeTest {};

TEST_P(BlitOutsideClip, ADrawWhollyOutsideTheClipLocksNothingAndWritesNothing) {
  std::mt19937 rng(77);
  for (const bool fast : {false, true}) {
    TMMXScope mmx(fast);
    for (const std::int32_t bitCount : orvi::test::kDrawDepths) {
      TGuardedDIBX target, source, mask;
      target.SetSize(32, 24, bitCount);
      source.SetSize(kSourceW, kSourceH, bitCount);
      mask.SetSize(kSourceW, kSourceH, 8);
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) target.SetPixel(x, y, rng());
      // Opaque coverage and a source that differs from the target everywhere, so that any
      // pixel the draw reached would change.
      for (int y = 0; y < kSourceH; ++y) {
        for (int x = 0; x < kSourceW; ++x) {
          source.SetPixel(x, y, ~target.GetPixel(x, y) & 0x7F7F7F7F);
          mask.SetPixel(x, y, 255);
        }
      }
      target.AddClip(kClip);
      const std::string before = target.Storage();
      for (const orvi::test::TDrawOp op : orvi::test::kDrawOps) {
        for (const TPlace& place : kPlaces) {
          // DrawAll always draws at (0, 0), which the clip misses; once is enough.
          if (op == orvi::test::doDrawAll && &place != &kPlaces[0]) continue;
          for (const bool reversed : {false, true}) {
            TDrawCase c;
            c.Op = op;
            c.X = place.x;
            c.Y = place.y;
            // The fills' rectangle is the draw's destination; the frame is a thick one.
            const bool fill = op >= orvi::test::doFillRect && op <= orvi::test::doFrameRectAdd;
            c.Rect = fill ? TRect{place.x, place.y, orvi::test::Saturated(place.x, kSourceW),
                                  orvi::test::Saturated(place.y, kSourceH)}
                          : TRect{0, 0, kSourceW, kSourceH};
            c.Transparent = reversed;
            c.MirrorH = c.FlipV = reversed;
            c.Weight = reversed ? 255 : 128;
            c.Pixel = 0x00808080;
            c.FrameWidth = 2;
            c.Key = -1;
            c.MMX = fast;
            target.Locks = source.Locks = mask.Locks = 0;
            orvi::test::RunDraw(c, target, source, mask);
            SCOPED_TRACE(std::string(orvi::test::DrawOpName(op)) + " " + place.name + " at " +
                         std::to_string(bitCount) + " bits" + (reversed ? ", reversed" : "") +
                         (fast ? ", fast" : ", generic"));
            EXPECT_EQ(target.Locks, 0);
            EXPECT_EQ(source.Locks, 0);
            EXPECT_EQ(mask.Locks, 0);
            ASSERT_EQ(target.Storage(), before);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlitOutsideClipCodes, BlitOutsideClip,
                         testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
