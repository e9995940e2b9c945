// Reads arbitrary bytes as a scene and a sequence of stretches on it, and holds the memory
// surface's row-wise stretches, in every row coding the processor runs, to the per-pixel base
// routines: any byte of a result that differs from the reference, any guard byte around a target
// row that changes, or a source or mask that changes, stops the run.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h): the
// scene (depth, sizes up to 32 x 32, at times a source 40000 pixels wide, pixels, mask), then per
// draw its operation, destination and source rectangles (near the surfaces, or anywhere in
// int32), flags, alpha or level, MMXAvailable and a change of the clip. Once the bytes run out
// every choice is 0.
//
// The seeds in corpus/stretch/ are bytes from Python's random module (seed-N: random.seed(N),
// then 200 bytes of random.getrandbits(8)).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw_fuzz_cases.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxDraws = 6;
constexpr std::int32_t kMaxSize = 32;

enum TStretchOp { soAlpha, soAlphaMasked, soAdd, soAddMasked };

struct TStretchCase {
  TStretchOp Op = soAlpha;
  TRect Dest, Rect;
  bool Transparent = false, MirrorH = false, FlipV = false, MMX = true;
  std::int32_t Alpha = 255, Key = -1;
  TClipChoice Clip;
};

// A destination rectangle: mostly near the target, from a few pixels to several times its size,
// at times anywhere in int32.
TRect PickDest(TPick& pick, std::int32_t w, std::int32_t h) {
  if (pick.OneIn(4)) return PickRect(pick, w, h);
  const std::int32_t l = pick.Between(-w - 4, w + 4), t = pick.Between(-h - 4, h + 4);
  return TRect{l, t, Saturated(l, pick.Between(0, 4 * w + 8)),
               Saturated(t, pick.Between(0, 4 * h + 8))};
}

TStretchCase PickStretchCase(TPick& pick, const TSourceScene& scene) {
  const TGuardedDIBX& t = scene.Target;
  const TGuardedDIBX& s = scene.Source;
  TStretchCase c;
  c.Op = static_cast<TStretchOp>(pick.Below(4));
  c.Dest = PickDest(pick, t.GetWidth(), t.GetHeight());
  c.Rect = pick.OneIn(2) ? s.GetBoundsRect() : PickRect(pick, s.GetWidth(), s.GetHeight());
  c.Transparent = pick.OneIn(2);
  c.MirrorH = pick.OneIn(3);
  c.FlipV = pick.OneIn(3);
  c.MMX = !pick.OneIn(3);
  c.Alpha = pick.OneIn(3) ? pick.From(kDrawWeights) : pick.Between(-300, 600);
  c.Key = PickSourceKey(pick, s);
  c.Clip = PickEdgeClip(pick, t);
  return c;
}

void RunStretch(const TStretchCase& c, TCustomDIBX& target, TCustomDIBX& source, TDIBX& mask) {
  ApplyClip(target, c.Clip);
  source.TransColor = c.Key;
  switch (c.Op) {
    case soAlpha:
      target.StretchDrawAlpha(c.Dest, source, c.Rect, c.Transparent, c.MirrorH, c.FlipV, c.Alpha);
      break;
    case soAlphaMasked:
      target.StretchDrawAlphaMasked(c.Dest, source, c.Rect, c.MirrorH, c.FlipV, mask, c.Alpha);
      break;
    case soAdd:
      target.StretchDrawAdd(c.Dest, source, c.Rect, c.Transparent, c.MirrorH, c.FlipV, c.Alpha);
      break;
    case soAddMasked:
      target.StretchDrawAddMasked(c.Dest, source, c.Rect, c.MirrorH, c.FlipV, mask, c.Alpha);
      break;
  }
}

[[noreturn]] void Fail(int draw, const char* what, const TStretchCase& c) {
  std::fprintf(stderr,
               "draw %d: %s: op %d dest %s rect %s alpha %d transparent %d mirror %d flip %d "
               "mmx %d key %d\n",
               draw, what, c.Op, Describe(c.Dest).c_str(), Describe(c.Rect).c_str(), c.Alpha,
               c.Transparent, c.MirrorH, c.FlipV, c.MMX, c.Key);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  TSourceScene scene;
  PickSourceScene(pick, scene, kMaxSize);
  for (int i = 0; i < kMaxDraws && pick.Left(); ++i) {
    const TStretchCase c = PickStretchCase(pick, scene);
    TMMXScope mmx(c.MMX);
    TGuardedDIBX& ref = scene.Target;
    const std::string before = ref.Storage();
    const TRect clipBefore = ref.ClipRect;
    const std::string source = scene.Source.Storage(), mask = scene.Mask.Storage();
    RunStretch(c, ref, scene.Source, scene.Mask);
    const std::string after = ref.Storage();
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
      RunStretch(c, actual, scene.Source, scene.Mask);
      if (actual.Storage() != after) Fail(i, RowCodeName(code), c);
    }
  }
  return 0;
}
