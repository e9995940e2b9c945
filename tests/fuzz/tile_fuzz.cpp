// Reads arbitrary bytes as a scene and a sequence of tiled operations on it (the six tile draws,
// the two tiled stretch draws and the three tile fills), and holds the memory surface's routines,
// in every row coding the processor runs, to the per-pixel base routines: any byte of a result
// that differs from the reference, any guard byte around a target row that changes, a source or
// mask that changes, or a clip that is not put back, stops the run. Gaps, offsets, spacings and
// rectangles are near the surfaces or anywhere in int32, zooms tame or degenerate (0, negative,
// not a number, infinite, denormal, huge), so that a walk that hangs or leaves its range shows.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h). Once
// they run out every choice is 0.
//
// The seeds in corpus/tile/ are bytes from Python's random module (seed-N: random.seed(N), then
// 200 bytes of random.getrandbits(8)).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "draw_fuzz_cases.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxDraws = 6;
constexpr std::int32_t kMaxSize = 32;

enum TTileOp {
  toDraw,
  toDrawAlpha,
  toDrawAdd,
  toDrawMasked,
  toDrawAlphaMasked,
  toDrawAddMasked,
  toStretch,
  toStretchMasked,
  toFillAlpha,
  toFillMasked,
  toFill,
  toCount
};

constexpr double kZooms[] = {0,
                             -1,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             1e-9,
                             0.01,
                             0.25,
                             1.0 / 3,
                             0.5,
                             1,
                             1.5,
                             2,
                             3.7,
                             1e6,
                             1e300};

struct TTileCase {
  TTileOp Op = toDraw;
  TRect Dest, Rect;
  std::int32_t GapX = 0, GapY = 0, OffsetX = 0, OffsetY = 0;
  double ZoomX = 1, ZoomY = 1;
  bool Transparent = false, MirrorH = false, FlipV = false, MMX = true;
  std::int32_t Alpha = 255, Key = -1;
  TClipChoice Clip;
};

// A gap, offset or spacing: mostly small, at times anywhere in int32.
std::int32_t PickStep(TPick& pick, std::int32_t lo, std::int32_t hi) {
  return pick.OneIn(6) ? static_cast<std::int32_t>(pick.Raw()) : pick.Between(lo, hi);
}

double PickZoom(TPick& pick) {
  if (pick.OneIn(2)) return pick.From(kZooms);
  return 0.05 + pick.Below(4000) / 500.0;
}

// A destination rectangle: mostly near the target, from a few pixels to several times its size,
// at times anywhere in int32.
TRect PickDest(TPick& pick, std::int32_t w, std::int32_t h) {
  if (pick.OneIn(4)) return PickRect(pick, w, h);
  const std::int32_t l = pick.Between(-w - 4, w + 4), t = pick.Between(-h - 4, h + 4);
  return TRect{l, t, Saturated(l, pick.Between(0, 4 * w + 8)),
               Saturated(t, pick.Between(0, 4 * h + 8))};
}

TTileCase PickTileCase(TPick& pick, const TSourceScene& scene) {
  const TGuardedDIBX& t = scene.Target;
  const TGuardedDIBX& s = scene.Source;
  TTileCase c;
  c.Op = static_cast<TTileOp>(pick.Below(toCount));
  c.Dest = PickDest(pick, t.GetWidth(), t.GetHeight());
  c.Rect = pick.OneIn(2) ? s.GetBoundsRect() : PickRect(pick, s.GetWidth(), s.GetHeight());
  const bool stretch = c.Op == toStretch || c.Op == toStretchMasked;
  c.GapX = stretch ? PickStep(pick, -2, 16) : PickStep(pick, -12, 6);
  c.GapY = stretch ? PickStep(pick, -2, 16) : PickStep(pick, -12, 6);
  c.OffsetX = PickStep(pick, -100, 100);
  c.OffsetY = PickStep(pick, -100, 100);
  c.ZoomX = PickZoom(pick);
  c.ZoomY = PickZoom(pick);
  c.Transparent = pick.OneIn(2);
  c.MirrorH = pick.OneIn(3);
  c.FlipV = pick.OneIn(3);
  c.MMX = !pick.OneIn(3);
  c.Alpha = pick.OneIn(3) ? pick.From(kDrawWeights) : pick.Between(-300, 600);
  c.Key = PickSourceKey(pick, s);
  c.Clip = PickEdgeClip(pick, t);
  return c;
}

void RunTile(const TTileCase& c, TCustomDIBX& target, TCustomDIBX& source, TDIBX& mask) {
  source.TransColor = c.Key;
  switch (c.Op) {
    case toDraw:
      target.TileDraw(c.Dest, c.GapX, c.GapY, source, c.Rect, c.Transparent, c.OffsetX, c.OffsetY);
      break;
    case toDrawAlpha:
      target.TileDrawAlpha(c.Dest, c.GapX, c.GapY, source, c.Rect, c.Transparent, c.Alpha,
                           c.OffsetX, c.OffsetY);
      break;
    case toDrawAdd:
      target.TileDrawAdd(c.Dest, c.GapX, c.GapY, source, c.Rect, c.Transparent, c.Alpha, c.OffsetX,
                         c.OffsetY);
      break;
    case toDrawMasked:
      target.TileDrawMasked(c.Dest, c.GapX, c.GapY, source, c.Rect, mask, c.OffsetX, c.OffsetY);
      break;
    case toDrawAlphaMasked:
      target.TileDrawAlphaMasked(c.Dest, c.GapX, c.GapY, source, c.Rect, mask, c.Alpha, c.OffsetX,
                                 c.OffsetY);
      break;
    case toDrawAddMasked:
      target.TileDrawAddMasked(c.Dest, c.GapX, c.GapY, source, c.Rect, mask, c.Alpha, c.OffsetX,
                               c.OffsetY);
      break;
    case toStretch:
      target.TileStretchDraw(c.Dest, c.GapX, c.GapY, c.ZoomX, c.ZoomY, source, c.Rect,
                             c.Transparent, c.MirrorH, c.FlipV, c.Alpha, c.OffsetX, c.OffsetY);
      break;
    case toStretchMasked:
      target.TileStretchDrawMasked(c.Dest, c.GapX, c.GapY, c.ZoomX, c.ZoomY, source, c.Rect, mask,
                                   c.MirrorH, c.FlipV, c.Alpha, c.OffsetX, c.OffsetY);
      break;
    case toFillAlpha:
      target.TileFillAlpha(c.Dest, source, c.ZoomX, c.ZoomY, c.OffsetX, c.OffsetY, c.Transparent,
                           c.MirrorH, c.FlipV, c.Alpha);
      break;
    case toFillMasked:
      target.TileFillMasked(c.Dest, source, c.ZoomX, c.ZoomY, c.OffsetX, c.OffsetY, c.MirrorH,
                            c.FlipV, mask, c.Alpha);
      break;
    case toFill:
    case toCount:
      target.TileFill(c.Dest, source, c.OffsetX, c.OffsetY, c.MirrorH, c.FlipV);
      break;
  }
}

[[noreturn]] void Fail(int draw, const char* what, const TTileCase& c) {
  std::fprintf(stderr,
               "draw %d: %s: op %d dest %s rect %s gap %d,%d offset %d,%d zoom %g,%g alpha %d "
               "transparent %d mirror %d flip %d mmx %d key %d\n",
               draw, what, c.Op, Describe(c.Dest).c_str(), Describe(c.Rect).c_str(), c.GapX, c.GapY,
               c.OffsetX, c.OffsetY, c.ZoomX, c.ZoomY, c.Alpha, c.Transparent, c.MirrorH, c.FlipV,
               c.MMX, c.Key);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  TSourceScene scene;
  PickSourceScene(pick, scene, kMaxSize);
  for (int i = 0; i < kMaxDraws && pick.Left(); ++i) {
    const TTileCase c = PickTileCase(pick, scene);
    TMMXScope mmx(c.MMX);
    TGuardedDIBX& ref = scene.Target;
    ApplyClip(ref, c.Clip);
    const std::string before = ref.Storage();
    const TRect clipBefore = ref.ClipRect;
    const std::string source = scene.Source.Storage(), mask = scene.Mask.Storage();
    RunTile(c, ref, scene.Source, scene.Mask);
    const std::string after = ref.Storage();
    if (ref.ClipRect != clipBefore) Fail(i, "the reference's clip was not put back", c);
    if (ref.FirstBrokenGuard() >= 0) Fail(i, "the reference wrote a guard byte", c);
    if (scene.Source.Storage() != source) Fail(i, "the source changed", c);
    if (scene.Mask.Storage() != mask) Fail(i, "the mask changed", c);
    TGuardedDIBX actual;
    actual.SetSize(ref.GetWidth(), ref.GetHeight(), ref.GetBitCount());
    for (const TRowCode code : kRowCodes) {
      TRowCodeScope scope(code);
      if (!scope.Active()) continue;
      actual.SetStorage(before);
      actual.ClipRect = clipBefore;
      RunTile(c, actual, scene.Source, scene.Mask);
      if (actual.ClipRect != clipBefore) Fail(i, "the clip was not put back", c);
      if (actual.Storage() != after) Fail(i, RowCodeName(code), c);
    }
  }
  return 0;
}
