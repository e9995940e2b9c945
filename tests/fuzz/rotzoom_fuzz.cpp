// Reads arbitrary bytes as a scene and a sequence of rotating draws on it, and holds the memory
// surface's row-wise rotating draws, in every row coding the processor runs, to the per-pixel
// base routines: any byte of a result that differs from the reference, any guard byte around a
// target row that changes, or a source or mask that changes, stops the run. The smoothed draw
// (which has one routine) runs on the reference, where its guards and the sanitizers watch it.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h): the
// scene (depth, sizes up to 32 x 32, at times a source 40000 pixels wide, pixels, mask), then per
// draw its kind, position and centre anywhere in int32, source rectangle, zooms and angle (from a
// table of ordinary and extreme values, or any 64 bits as a double), flags, alpha, MMXAvailable
// and a change of the clip. Once the bytes run out every choice is 0.
//
// The seeds in corpus/rotzoom/ are bytes from Python's random module (seed-N: random.seed(N),
// then 200 bytes of random.getrandbits(8)).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "draw_fuzz_cases.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxDraws = 6;
constexpr std::int32_t kMaxSize = 32;
constexpr double kInf = std::numeric_limits<double>::infinity();

double PickDouble(TPick& pick, bool angle) {
  static constexpr double kZooms[] = {1.0,   2.0,    0.5,  0.25,  3.0,     1.0 / 3,
                                      1e-9,  1e9,    0.0,  -1.0,  -0.0,    1e-300,
                                      1e300, 5e-324, kInf, -kInf, 1.00001, 0.99999};
  static constexpr double kAngles[] = {0.0,
                                       1.5707963267948966,
                                       3.141592653589793,
                                       4.71238898038469,
                                       -1.5707963267948966,
                                       0.5,
                                       -0.3,
                                       1e-12,
                                       6.283185307179586,
                                       1e300,
                                       -1e18,
                                       kInf,
                                       -kInf};
  switch (pick.Below(4)) {
    case 0: {
      const std::uint64_t bits = static_cast<std::uint64_t>(pick.Raw()) << 32 | pick.Raw();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 1:
      return (static_cast<double>(pick.Raw()) / 4294967296.0) * (angle ? 14.0 : 4.0) -
             (angle ? 7.0 : 0.0);
    default:
      return angle ? pick.From(kAngles) : pick.From(kZooms);
  }
}

enum TRotOp { roDraw, roDrawMasked, roSmooth, roSmoothMasked };

struct TRotCase {
  TRotOp Op = roDraw;
  std::int32_t X = 0, Y = 0, CentreX = 0, CentreY = 0;
  double ZoomX = 1, ZoomY = 1, Angle = 0;
  TRect Rect;
  bool Transparent = false, MirrorH = false, FlipV = false, MMX = true;
  std::int32_t Alpha = 255, Key = -1;
  TClipChoice Clip;
};

TRotCase PickRotCase(TPick& pick, const TSourceScene& scene) {
  const TGuardedDIBX& t = scene.Target;
  const TGuardedDIBX& s = scene.Source;
  TRotCase c;
  c.Op = static_cast<TRotOp>(pick.Below(4));
  const bool wild = pick.OneIn(3);
  c.X = wild ? PickCoordinate(pick, t.GetWidth()) : pick.Between(-8, t.GetWidth() + 8);
  c.Y = wild ? PickCoordinate(pick, t.GetHeight()) : pick.Between(-8, t.GetHeight() + 8);
  c.CentreX = wild ? PickCoordinate(pick, s.GetWidth()) : pick.Between(-2, s.GetWidth() + 2);
  c.CentreY = wild ? PickCoordinate(pick, s.GetHeight()) : pick.Between(-2, s.GetHeight() + 2);
  c.Rect = wild ? PickRect(pick, s.GetWidth(), s.GetHeight()) : s.GetBoundsRect();
  c.ZoomX = PickDouble(pick, false);
  c.ZoomY = pick.OneIn(2) ? c.ZoomX : PickDouble(pick, false);
  c.Angle = PickDouble(pick, true);
  c.Transparent = pick.OneIn(2);
  c.MirrorH = pick.OneIn(3);
  c.FlipV = pick.OneIn(3);
  c.MMX = !pick.OneIn(3);
  c.Alpha = pick.OneIn(3) ? pick.From(kDrawWeights) : pick.Between(1, 511);
  c.Key = PickSourceKey(pick, s);
  c.Clip = PickEdgeClip(pick, t);
  return c;
}

void RunRot(const TRotCase& c, TCustomDIBX& target, TCustomDIBX& source, TDIBX& mask) {
  ApplyClip(target, c.Clip);
  source.TransColor = c.Key;
  switch (c.Op) {
    case roDraw:
      target.RotZoomDraw(c.X, c.Y, c.ZoomX, c.ZoomY, source, c.Rect, c.CentreX, c.CentreY, c.Angle,
                         c.Transparent, c.MirrorH, c.FlipV, c.Alpha);
      break;
    case roDrawMasked:
      target.RotZoomDrawMasked(c.X, c.Y, c.ZoomX, c.ZoomY, source, c.Rect, c.CentreX, c.CentreY,
                               c.Angle, c.MirrorH, c.FlipV, mask, c.Alpha);
      break;
    case roSmooth:
    case roSmoothMasked:
      target.RotZoomDrawSmooth(c.X, c.Y, c.ZoomX, c.ZoomY, source, c.Rect, c.CentreX, c.CentreY,
                               c.Angle, c.MirrorH, c.FlipV,
                               c.Op == roSmoothMasked ? &mask : nullptr, c.Alpha);
      break;
  }
}

[[noreturn]] void Fail(int draw, const char* what, const TRotCase& c) {
  std::fprintf(stderr,
               "draw %d: %s: op %d at (%d, %d) centre (%d, %d) zoom %g x %g angle %g rect %s "
               "alpha %d mirror %d flip %d mmx %d\n",
               draw, what, c.Op, c.X, c.Y, c.CentreX, c.CentreY, c.ZoomX, c.ZoomY, c.Angle,
               Describe(c.Rect).c_str(), c.Alpha, c.MirrorH, c.FlipV, c.MMX);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  TSourceScene scene;
  PickSourceScene(pick, scene, kMaxSize);
  for (int i = 0; i < kMaxDraws && pick.Left(); ++i) {
    const TRotCase c = PickRotCase(pick, scene);
    TMMXScope mmx(c.MMX);
    TGuardedDIBX& ref = scene.Target;
    const std::string before = ref.Storage();
    const TRect clipBefore = ref.ClipRect;
    const std::string source = scene.Source.Storage(), mask = scene.Mask.Storage();
    RunRot(c, ref, scene.Source, scene.Mask);
    const std::string after = ref.Storage();
    if (ref.FirstBrokenGuard() >= 0) Fail(i, "the reference wrote a guard byte", c);
    if (scene.Source.Storage() != source) Fail(i, "the source changed", c);
    if (scene.Mask.Storage() != mask) Fail(i, "the mask changed", c);
    if (c.Op == roSmooth || c.Op == roSmoothMasked) continue;
    TGuardedDIBX actual;
    actual.SetSize(ref.GetWidth(), ref.GetHeight(), ref.GetBitCount());
    for (const TRowCode code : kRowCodes) {
      TRowCodeScope scope(code);
      if (!scope.Active()) continue;
      actual.SetStorage(before);
      actual.ClipRect = clipBefore;
      RunRot(c, actual, scene.Source, scene.Mask);
      if (actual.Storage() != after) Fail(i, RowCodeName(code), c);
    }
  }
  return 0;
}
