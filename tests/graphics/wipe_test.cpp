// The transition framework outside the composition: the factory and its defaults table, each
// class's parameter rule, the progress arithmetic at the points where 32 bits overflow, the
// opaque fourth byte of the GPU back end and the difference mask.

#include "graphics/wipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"

namespace {

using namespace orvi;

// A surface of the given size and depth whose pixels all differ from their neighbours.
void Patterned(TDIBX& s, int w, int h, int bitCount) {
  // The size and depth have to be set before the first SetPixel, which needs storage to write to.
  // The colour depends on x and y alone and wraps in unsigned 32 bits: (0, 0) gets 0x0369D035 +
  // 0xB05B05AB = 0xB3C4D5E0. Two surfaces of the same depth therefore hold equal pixels wherever
  // they overlap, whatever their sizes, and the difference tests build on that.
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, 0x01234567u * (x + 3) + 0x89ABCDEFu * (y + 5));
}

// Installs a constructor for one kind and puts the previous one back on leaving the scope, so a
// test's registration does not leak into the next. SetWipeFactory hands back the factory it
// replaces, which is how a single call both installs and saves.
struct TFactoryScope {
  int kind;
  TWipeFactory saved;
  TFactoryScope(int k, TWipeFactory factory) : kind(k), saved(SetWipeFactory(k, factory)) {}
  ~TFactoryScope() { SetWipeFactory(kind, saved); }
};

// Changes nothing itself: it remembers the kind's pair so that the test may rewrite it. The
// initialiser of saved reads kind, so kind must stay declared first; members are initialised in
// declaration order.
struct TDefaultsScope {
  int kind;
  TWipeDefaults saved = GetWipeDefaults(kind);
  explicit TDefaultsScope(int k) : kind(k) {}
  ~TDefaultsScope() { SetWipeDefaults(kind, saved); }
};

// The default initialiser of saved runs before the constructor's body, so the old flag is read
// before the new value overwrites it. The flag is global, and wipes look at it while they are
// being constructed, so the scope has to be opened before the wipe.
struct TD3DScope {
  bool saved = GraphicsSettings.UseD3D;
  explicit TD3DScope(bool value) { GraphicsSettings.UseD3D = value; }
  ~TD3DScope() { GraphicsSettings.UseD3D = saved; }
};

// Kinds 1 to 38 make up the table. 0 and 39 are the values just outside it, and 255 is the largest
// that CreateWipe's 8-bit argument can carry.
TEST(WipeFactory, KindsOutsideTheTableGiveNothing) {
  TDIBX target, from, to;
  for (const int kind : {0, 39, 40, 255}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(CreateWipe(static_cast<std::uint8_t>(kind), &target, &from, &to), nullptr);
  }
  // Kinds outside the table cannot be given a constructor either.
  EXPECT_EQ(SetWipeFactory(0, &MakeWipe<TWipeFade>), nullptr);
  // A null return alone could also mean that no factory was there before, so the CreateWipe that
  // follows checks that nothing was registered for 39.
  EXPECT_EQ(SetWipeFactory(39, &MakeWipe<TWipeFade>), nullptr);
  EXPECT_EQ(CreateWipe(39, &target, &from, &to), nullptr);
}

// The two kinds show that defaults go through the class's SetParam and are not copied straight in.
// Kind 37 stores its pair (60, 0) as it stands, while kind 11 has (0, 0) in the table and reads
// back as (2, 1) after the mask rule.
TEST(WipeFactory, CreatesTheKindsClassWithItsDefaultsThroughItsRule) {
  TDIBX target, from, to;
  TFactoryScope coil(37, &MakeWipe<TWipeBlockCoil>);
  TFactoryScope dither(11, &MakeWipe<TWipeDither>);
  const auto a = CreateWipe(37, &target, &from, &to);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(dynamic_cast<TWipeBlockCoil*>(a.get()), nullptr);
  EXPECT_EQ(a->Target, &target);
  EXPECT_EQ(a->FromSurface, &from);
  EXPECT_EQ(a->ToSurface, &to);
  EXPECT_EQ(a->GetParam(0), 60);
  EXPECT_EQ(a->GetParam(1), 0);
  const auto b = CreateWipe(11, &target, &from, &to);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetParam(0), 2);
  EXPECT_EQ(b->GetParam(1), 1);
}

// The centre is half of each size in whole numbers: 1281 gives 640 and 721 gives 360. The defaults
// scope is opened before SetZoominCentre because that call rewrites kind 30's pair in the shared
// table. The first check expects the pair still at (0, 0), so other tests must restore it too.
TEST(WipeFactory, RewrittenZoomPointIsThePairAppliedAtCreation) {
  TDIBX target, from, to;
  TDefaultsScope defaults(30);
  TFactoryScope zoom(30, &MakeWipe<TWipeZoomin>);
  EXPECT_EQ(GetWipeDefaults(30), (TWipeDefaults{0, 0}));
  SetZoominCentre(1281, 721);
  EXPECT_EQ(GetWipeDefaults(30), (TWipeDefaults{640, 360}));
  const auto w = CreateWipe(30, &target, &from, &to);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetParam(0), 640);
  EXPECT_EQ(w->GetParam(1), 360);
  // The other pairs are not touched, and pairs outside the table are neither read nor written.
  EXPECT_EQ(GetWipeDefaults(29), (TWipeDefaults{64, 3}));
  SetWipeDefaults(39, {1, 1});
  SetWipeDefaults(-1, {1, 1});
  EXPECT_EQ(GetWipeDefaults(39), (TWipeDefaults{}));
  EXPECT_EQ(GetWipeDefaults(-1), (TWipeDefaults{}));
}

// The wipes are made by calling each factory directly, so the result does not depend on which
// constructors are registered. ApplyWipeDefaults then looks up the pair by kind and applies it to
// the object.
TEST(WipeDefaults, EachKindHoldsItsPairAfterItsOwnRule) {
  struct TCase {
    int kind;
    TWipeFactory make;
    std::int32_t p0, p1;
  };
  // The table's pairs after each class's SetParam: the mask rule lifts (0, 0) to (2, 1), the
  // curtains keep their pairs, and the classes that store unclamped keep (0, 0) and (60, 0).
  const TCase cases[] = {
      {1, &MakeWipe<TWipeFade>, 0, 0},         {2, &MakeWipe<TWipeBlindH>, 20, 1},
      {3, &MakeWipe<TWipeBlindV>, 20, 1},      {4, &MakeWipe<TWipeCurtainH>, 30, 1},
      {5, &MakeWipe<TWipeCurtainV>, 30, 1},    {6, &MakeWipe<TWipeScrollH>, 0, 0},
      {7, &MakeWipe<TWipeScrollV>, 0, 0},      {8, &MakeWipe<TWipeGrid>, 80, 30},
      {9, &MakeWipe<TWipeGridH>, 80, 30},      {10, &MakeWipe<TWipeGridV>, 80, 30},
      {11, &MakeWipe<TWipeDither>, 2, 1},      {12, &MakeWipe<TWipeWhite>, 0, 0},
      {13, &MakeWipe<TWipeBlack>, 0, 0},       {14, &MakeWipe<TWipeFlash>, 0, 0},
      {15, &MakeWipe<TWipeMosaic>, 0, 0},      {16, &MakeWipe<TWipeSudareH>, 0, 0},
      {17, &MakeWipe<TWipeSudareV>, 0, 0},     {18, &MakeWipe<TWipeSpot>, 0, 0},
      {19, &MakeWipe<TWipeShadow>, 2, 1},      {20, &MakeWipe<TWipeShadowWhite>, 0, 0},
      {21, &MakeWipe<TWipeShadowBlack>, 0, 0}, {22, &MakeWipe<TWipeSmall>, 0, 0},
      {23, &MakeWipe<TWipeBig>, 0, 0},         {24, &MakeWipe<TWipeRipple>, 5, 0},
      {25, &MakeWipe<TWipeBlurWhite>, 0, 0},   {26, &MakeWipe<TWipeBlurBlack>, 0, 0},
      {27, &MakeWipe<TWipeTwistH>, 0, 0},      {28, &MakeWipe<TWipeTwistV>, 0, 0},
      {29, &MakeWipe<TWipeCrack>, 64, 3},      {30, &MakeWipe<TWipeZoomin>, 0, 0},
      {31, &MakeWipe<TWipeClockhand>, 0, 0},   {32, &MakeWipe<TWipeRubberH>, 0, 0},
      {33, &MakeWipe<TWipeRubberV>, 0, 0},     {34, &MakeWipe<TWipeFan>, 0, 0},
      {35, &MakeWipe<TWipeWFan>, 0, 0},        {36, &MakeWipe<TWipeCircle>, 2, 1},
      {37, &MakeWipe<TWipeBlockCoil>, 60, 0},  {38, &MakeWipe<TWipeBlockRandom>, 60, 0},
  };
  TDIBX target, from, to;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto w = c.make(&target, &from, &to);
    ApplyWipeDefaults(*w, c.kind);
    EXPECT_EQ(w->GetParam(0), c.p0);
    EXPECT_EQ(w->GetParam(1), c.p1);
  }
}

TEST(WipeDefaults, ClassesThatDeriveFromTheirFamilyBase) {
  TDIBX s;
  const auto black = MakeWipe<TWipeShadowBlack>(&s, &s, &s);
  const auto blur = MakeWipe<TWipeBlurBlack>(&s, &s, &s);
  const auto gridH = MakeWipe<TWipeGridH>(&s, &s, &s);
  const auto curtainV = MakeWipe<TWipeCurtainV>(&s, &s, &s);
  EXPECT_NE(dynamic_cast<TWipeShadowWhite*>(black.get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeBlurWhite*>(blur.get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeGrid*>(gridH.get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeOrderHMask*>(curtainV.get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeOrderVMask*>(curtainV.get()), nullptr);
  // The horizontal curtain is the counterexample: it must not count as a vertical mask, whereas
  // the vertical curtain above is both. The temporary wipe lives until the comparison is done, so
  // the raw pointer stays valid that long.
  EXPECT_EQ(dynamic_cast<TWipeOrderVMask*>(MakeWipe<TWipeCurtainH>(&s, &s, &s).get()), nullptr);
}

// Each row sets one parameter on a new object and names the value that must be stored. Indexes 0
// and 1 are P0 and P1, and 2 to 5 are the rectangle. The rules differ there: a mask leaves the
// rectangle as given, so -7 stays -7, while a curtain lifts a 0 at index 4 to 1.
TEST(WipeParams, EachRuleOnEveryIndex) {
  struct TCase {
    const char* name;
    TWipeFactory make;
    std::int32_t index, value, stored;
  };
  // The smallest 32-bit value shows that the clamp compares signed numbers: as P1 of a mask it
  // becomes 1, while the base class stores it unchanged.
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const TCase cases[] = {
      {"base stores", &MakeWipe<TWipeFade>, 0, -7, -7},
      {"base stores the rectangle", &MakeWipe<TWipeFade>, 5, kMin, kMin},
      {"mask P0 at least 2", &MakeWipe<TWipeBlindH>, 0, 1, 2},
      {"mask P0 above 2", &MakeWipe<TWipeBlindH>, 0, 3, 3},
      {"mask P1 at least 1", &MakeWipe<TWipeGridV>, 1, kMin, 1},
      {"mask leaves the rectangle", &MakeWipe<TWipeCircle>, 2, -7, -7},
      {"curtain P0 at least 1", &MakeWipe<TWipeCurtainH>, 0, 0, 1},
      {"curtain P1 at least 1", &MakeWipe<TWipeCurtainV>, 1, -3, 1},
      {"curtain rectangle at least 1", &MakeWipe<TWipeCurtainH>, 4, 0, 1},
      {"block coil unclamped", &MakeWipe<TWipeBlockCoil>, 0, 0, 0},
      {"random blocks unclamped", &MakeWipe<TWipeBlockRandom>, 1, -9, -9},
      {"clock hand unclamped", &MakeWipe<TWipeClockhand>, 1, 0, 0},
      {"fan unclamped", &MakeWipe<TWipeFan>, 0, -90, -90},
      {"ripple unclamped", &MakeWipe<TWipeRipple>, 0, -2, -2},
  };
  TDIBX s;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = c.make(&s, &s, &s);
    w->SetParam(c.index, c.value);
    EXPECT_EQ(w->GetParam(c.index), c.stored);
    // Reading the array directly shows that the clamp happens when the value is stored, not when
    // GetParam returns it.
    EXPECT_EQ(w->Params[static_cast<std::size_t>(c.index)], c.stored);
  }
}

TEST(WipeParams, IndexesOutsideTheParametersAreIgnored) {
  TDIBX s;
  // One class for each way of storing: the base, the mask clamp, the curtain clamp, and the fan,
  // whose SetParam also derives an angle. The valid indexes are 0 to 5, so 6 and -1 are the
  // nearest ones outside.
  for (const TWipeFactory make : {&MakeWipe<TWipeFade>, &MakeWipe<TWipeBlindH>,
                                  &MakeWipe<TWipeCurtainH>, &MakeWipe<TWipeFan>}) {
    const auto w = make(&s, &s, &s);
    const auto before = w->Params;
    w->SetParam(6, 1);
    w->SetParam(-1, 1);
    EXPECT_EQ(w->Params, before);
    EXPECT_EQ(w->GetParam(6), 0);
    EXPECT_EQ(w->GetParam(-1), 0);
  }
}

// P0 counts degrees clockwise from straight up, while the stored angles are radians measured from
// pointing right, so the angle is (P0 - 90) * pi / 180. 90 gives 0, 0 gives -pi/2, 180 gives pi/2
// and 270 gives pi.
TEST(WipeParams, AnglesFollowTheDirectionInDegrees) {
  TDIBX s;
  TWipeClockhand hand(&s, &s, &s);
  hand.SetParam(0, 90);  // pointing right
  EXPECT_DOUBLE_EQ(hand.StartAngle, 0.0);
  EXPECT_DOUBLE_EQ(hand.CurrentAngle, 0.0);
  // A value that no SetParam here would produce, so a reset caused by setting P1 would show.
  // Setting P0 afterwards does reset both the start and the current angle.
  hand.CurrentAngle = 1;
  hand.SetParam(1, 45);  // P1 leaves the angles
  EXPECT_DOUBLE_EQ(hand.CurrentAngle, 1.0);
  hand.SetParam(0, 0);  // straight up
  EXPECT_DOUBLE_EQ(hand.StartAngle, -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(hand.CurrentAngle, -std::numbers::pi / 2);

  TWipeFan fan(&s, &s, &s);
  TWipeWFan wfan(&s, &s, &s);
  fan.SetParam(0, 180);  // pointing down
  wfan.SetParam(0, 270);
  EXPECT_DOUBLE_EQ(fan.CurrentAngle, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(wfan.CurrentAngle, std::numbers::pi);
}

TEST(WipeParams, RippleWaveFollowsTheAmplitude) {
  // 90 x 60: half sizes 45 and 30, wave length 30 * 2 div 3 = 20, four teeth of 5 entries.
  TDIBX s;
  // The wave's length is worked out in the constructor from the surface's size, so the size must
  // be set first.
  s.SetSize(90, 60, 16);
  TWipeRipple ripple(&s, &s, &s);
  ASSERT_EQ(ripple.Wave.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ripple.Wave[i], i % 5) << i;
  ripple.SetParam(0, 12);
  // The multiplication comes before the whole-number division: with amplitude 12 a tooth reads 0,
  // 2, 4, 7, 9. Dividing first would give 12 / 5 = 2 and a tooth of 0, 2, 4, 6, 8.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ripple.Wave[i], (i % 5) * 12 / 5) << i;
  ripple.SetParam(0, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ripple.Wave[4], 1717986917);  // 4 * (2^31 - 1) div 5, past 32 bits in between
  // P1 plays no part in the wave, so the entries made for the last P0 must survive.
  ripple.SetParam(1, 3);
  EXPECT_EQ(ripple.Wave[4], 1717986917);

  // Too small for a tooth of one pixel: a wave of zeros rather than a division by zero.
  TDIBX tiny;
  // Half of 6 is 3, and 3 * 2 div 3 leaves a wave of 2 entries. A quarter of that is a tooth of
  // length 0, which is the divisor in the amplitude formula.
  tiny.SetSize(6, 6, 16);
  TWipeRipple small(&tiny, &tiny, &tiny);
  small.SetParam(0, 9);
  EXPECT_EQ(small.Wave, std::vector<std::int32_t>(2, 0));
  // A ripple without surfaces can still be constructed; it has no size to work from, so its wave
  // stays empty.
  TWipeRipple none(nullptr, nullptr, nullptr);
  EXPECT_TRUE(none.Wave.empty());
}

// The result is coefficient * position / duration, truncated toward zero, with a duration below 1
// counted as 1 and the quotient held within 64 bits. For the long curtain, 20465 * 110000 =
// 2251150000, which is past 2^31, and dividing by 120000 gives 18759.
TEST(WipeProgress, ExactWherever32BitsOverflow) {
  struct TCase {
    const char* name;
    // 64 bits wide because P1 is added into it and may itself be the largest 32-bit value: 1279 *
    // 16 + 2147483647 = 2147504111.
    std::int64_t coefficient;
    std::int32_t position, duration;
    std::int64_t expected;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const TCase cases[] = {
      {"within 32 bits", 255, 128, 255, 128},
      {"truncates", 20, 19, 20, 19},
      // Kind 4 on a 1280-wide screen with P0 1: coefficient 1279 * 16 + 1, product past 2^31
      // after 104935 ms.
      {"long curtain", 20465, 110000, 120000, 18759},
      {"curtain with P1 from a script", 1279 * 16 + std::int64_t{kMax}, 60000, 120000, 1073752055},
      {"blind with P1 from a script", 2 + std::int64_t{kMax}, 100, 200, 1073741824},
      {"product past 64 bits", std::int64_t{1} << 35, kMax, kMax, std::int64_t{1} << 35},
      {"negative position truncates toward zero", 7, -3, 2, -10},
      {"duration 0 counts as 1", 10, 3, 0, 30},
      {"negative duration counts as 1", 10, 3, -5, 30},
      {"quotient past 64 bits saturates", std::numeric_limits<std::int64_t>::max(), kMax, 1,
       std::numeric_limits<std::int64_t>::max()},
      {"and at the bottom", std::numeric_limits<std::int64_t>::max(), -kMax, 1,
       std::numeric_limits<std::int64_t>::min()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WipeProgress(c.coefficient, c.position, c.duration), c.expected);
  }
}

TEST(WipeOpaque, GpuBackEndMakesBothImagesOpaqueAtCreation) {
  TD3DScope d3d(true);
  TDIBX target, from, to, shallow;
  Patterned(target, 5, 3, 32);
  Patterned(from, 5, 3, 32);
  Patterned(to, 5, 3, 32);
  Patterned(shallow, 5, 3, 16);
  // Both pixels have a fourth byte of 0, so the checks below see it raised to 255 and the three
  // colour bytes kept.
  from.SetPixel(1, 1, 0x00123456);
  to.SetPixel(2, 2, 0x00ABCDEF);
  TWipeFade wipe(&target, &from, &to);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(from.GetPixel(x, y) >> 24, 255u);
      EXPECT_EQ(to.GetPixel(x, y) >> 24, 255u);
      // Repeats the formula from Patterned, so the two must be changed together. At (0, 0) the
      // expected byte is 0xB3.
      EXPECT_EQ(target.GetPixel(x, y) >> 24,
                ((0x01234567u * (x + 3) + 0x89ABCDEFu * (y + 5)) >> 24))
          << "the target is not the creation's to touch";
    }
  }
  EXPECT_EQ(from.GetPixel(1, 1), 0xFF123456u);
  EXPECT_EQ(to.GetPixel(2, 2), 0xFFABCDEFu);

  // Other depths, and surfaces that are not there, are left alone.
  const std::uint32_t before = shallow.GetPixel(3, 1);
  // One construction covers both exceptions: a 16-bit source image and a null destination image.
  TWipeFade other(&shallow, &shallow, nullptr);
  EXPECT_EQ(shallow.GetPixel(3, 1), before);
}

TEST(WipeOpaque, SystemMemoryHostLeavesTheImages) {
  TD3DScope d3d(false);
  TDIBX from, to;
  Patterned(from, 4, 2, 32);
  Patterned(to, 4, 2, 32);
  from.SetPixel(0, 0, 0x00010203);
  TWipeFade wipe(&to, &from, &to);
  // With the flag off, the fourth byte set to 0 above must still be 0 after construction.
  EXPECT_EQ(from.GetPixel(0, 0), 0x00010203u);
  TDIBX empty;
  SetOpaqueAlpha(empty);  // nothing to do, and no pixel written
}

// Both images start with the same pattern, and a case flips bits of at most one pixel, in row 1.
// The mask must then be 255 at that pixel and 0 everywhere else. Bits that carry no colour count
// too, such as the top bit at 15-bit depth.
TEST(WipeDifference, ComparesAtTheFirstImagesDepth) {
  struct TCase {
    const char* name;
    int bitCount;
    int x;                 // the pixel changed in b, or -1
    std::uint32_t change;  // XORed into it
    bool differs;
  };
  const TCase cases[] = {
      {"identical 32-bit", 32, -1, 0, false},
      {"32-bit fourth byte", 32, 2, 0x80000000, true},
      {"32-bit blue", 32, 0, 0x00000001, true},
      {"24-bit red", 24, 3, 0x00800000, true},
      {"24-bit blue marks its own pixel only", 24, 1, 0x00000001, true},
      {"16-bit top bit", 16, 4, 0x8000, true},
      {"15-bit unused top bit", 15, 4, 0x8000, true},
      {"identical 16-bit", 16, -1, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX a, b, mask;
    Patterned(a, 6, 3, c.bitCount);
    Patterned(b, 6, 3, c.bitCount);
    if (c.x >= 0) b.SetPixel(c.x, 1, b.GetPixel(c.x, 1) ^ c.change);
    mask.SetSize(6, 3, 8);
    // 77 is neither of the two values the comparison writes, so a pixel it skipped would fail the
    // check whichever result was expected.
    mask.Fill(77);
    MakeDifferenceMask(mask, a, b);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool changed = c.differs && x == c.x && y == 1;
        EXPECT_EQ(mask.GetPixel(x, y), changed ? 255u : 0u) << x << "," << y;
      }
    }
  }
}

// Each case breaks one condition and expects the mask to stay as filled. The first image must not
// be 8-bit, the second must have its depth and be at least its size, and the mask must be 8-bit
// and at least that size as well.
TEST(WipeDifference, WritesNothingItCannotCompareSafely) {
  struct TCase {
    const char* name;
    int aDepth, aWidth, aHeight;
    int bDepth, bWidth, bHeight;
    int maskDepth, maskWidth, maskHeight;
  };
  const TCase cases[] = {
      {"8-bit first image", 8, 6, 3, 8, 6, 3, 8, 6, 3},
      {"second image of another depth", 32, 6, 3, 24, 6, 3, 8, 6, 3},
      {"second image narrower", 32, 6, 3, 32, 5, 3, 8, 6, 3},
      {"second image shorter", 16, 6, 3, 16, 6, 2, 8, 6, 3},
      {"mask narrower", 32, 6, 3, 32, 6, 3, 8, 5, 3},
      {"mask shorter", 32, 6, 3, 32, 6, 3, 8, 6, 2},
      {"mask not 8-bit", 32, 6, 3, 32, 6, 3, 16, 6, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX a, b, mask;
    Patterned(a, c.aWidth, c.aHeight, c.aDepth);
    Patterned(b, c.bWidth, c.bHeight, c.bDepth);
    // Gives the images a real difference at the corner, a pixel that every size in the table
    // includes.
    b.SetPixel(0, 0, ~b.GetPixel(0, 0));
    mask.SetSize(c.maskWidth, c.maskHeight, c.maskDepth);
    mask.Fill(77);
    MakeDifferenceMask(mask, a, b);
    for (int y = 0; y < c.maskHeight; ++y)
      for (int x = 0; x < c.maskWidth; ++x) EXPECT_EQ(mask.GetPixel(x, y), 77u) << x << "," << y;
  }
}

// The first image's size bounds the work: only the 3 x 2 corner of the 5 x 4 mask is written, with
// 0 because the patterns agree there. The three surfaces have different widths, so stepping
// through one with another's row length would compare the wrong pixels or write outside the
// corner.
TEST(WipeDifference, LargerMaskAndSecondImageKeepTheirRest) {
  TDIBX a, b, mask;
  Patterned(a, 3, 2, 32);
  Patterned(b, 4, 3, 32);
  mask.SetSize(5, 4, 8);
  mask.Fill(77);
  MakeDifferenceMask(mask, a, b);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const std::uint32_t expected = (x < 3 && y < 2) ? 0 : 77;
      EXPECT_EQ(mask.GetPixel(x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
