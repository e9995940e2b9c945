// Reads arbitrary bytes as a target, a source of the kind a special draw reads (1, 4 or 8 bits,
// or another depth), a table and a sequence of special draws, made directly or through a
// row-offset surface in front of the target: the reducing draws, the pattern frame and the three
// indexed draws. Positions, rectangles, scales, alphas, levels and offsets are near the surfaces
// or anywhere in int32, so that a divide by zero, a block or column read past the source, a table
// read past its end or a walk that leaves its range shows under the sanitizers. The memory
// surface's row routines of the indexed adds are held to the per-pixel base routines in every
// coding the processor runs: any differing pixel stops the run, and so does a target clip a
// row-offset draw does not put back.
//
// The bytes are the choices of the shared test-side picker (tests/graphics/draw_cases.h). Once
// they run out every choice is 0. The seeds in corpus/special/ are bytes from Python's random
// module (seed-N: random.seed(N), then 200 bytes of random.getrandbits(8)).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "draw_fuzz_cases.h"
#include "graphics/dibx_wave.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr std::int32_t kMaxSize = 40;
constexpr int kMaxDraws = 6;

enum TSpecialOp {
  soMono,
  soTriColor,
  soFrame,
  soIndexed4,
  soIndexedAdd,
  soStretchIndexed,
  soCount
};

constexpr std::int32_t kBitCounts[] = {15, 16, 32, 24, 8};
constexpr std::int32_t kSourceBits[] = {1, 4, 8, 8, 16, 32};
constexpr std::int32_t kWeights[] = {0, 1, 127, 254, 255, 256, 300, 511, 512, -1, kMin32, kMax32};

std::int32_t PickNear(TPick& pick, std::int32_t lo, std::int32_t hi) {
  return pick.OneIn(8) ? static_cast<std::int32_t>(pick.Raw()) : pick.Between(lo, hi);
}

TRect PickNearRect(TPick& pick, std::int32_t w, std::int32_t h) {
  if (pick.OneIn(5)) return PickRect(pick, w, h);
  const std::int32_t l = pick.Between(-4, w + 2), t = pick.Between(-4, h + 2);
  return TRect{l, t, Saturated(l, pick.Between(-1, 3 * w)), Saturated(t, pick.Between(-1, 3 * h))};
}

void Stop(const char* what) {
  std::fprintf(stderr, "special: %s\n", what);
  std::abort();
}

struct TDraw {
  TSpecialOp Op = soMono;
  std::int32_t X = 0, Y = 0, Scale = 1, Alpha = 255, Width = 1, MinIndex = 0;
  std::int32_t OffsetX = 0, OffsetY = 0;
  TRect Src, Dest;
  bool MirrorH = false, FlipV = false;
  std::uint32_t Pixel = 0;
};

void Run(const TDraw& d, TCustomDIBX& target, TDIBX& source, TDIBX& pattern,
         std::span<const std::uint32_t> table, bool base) {
  auto* memory = dynamic_cast<TDIBX*>(&target);
  switch (d.Op) {
    case soMono:
      target.DrawMonoScaled(d.X, d.Y, source, d.Src, d.Pixel, d.MirrorH, d.FlipV, d.Alpha, d.Scale);
      break;
    case soTriColor:
      target.DrawTriColorScaled(d.X, d.Y, source, d.Src, {d.Pixel, ~d.Pixel, d.Pixel >> 3}, 0,
                                d.MirrorH, d.FlipV, d.Alpha, d.Scale);
      break;
    case soFrame:
      target.FrameRectPattern(d.Dest, d.Width, pattern, d.Src, 0, d.OffsetX, d.OffsetY);
      break;
    case soIndexed4:
      target.DrawIndexed4(d.X, d.Y, source, d.Src, 0, d.MirrorH, d.FlipV, d.Alpha, table);
      break;
    case soIndexedAdd:
      if (base && memory != nullptr) {
        memory->TCustomDIBX::DrawIndexedAdd(d.X, d.Y, source, d.Src, d.MinIndex, d.MirrorH, d.FlipV,
                                            d.Alpha, table);
      } else {
        target.DrawIndexedAdd(d.X, d.Y, source, d.Src, d.MinIndex, d.MirrorH, d.FlipV, d.Alpha,
                              table);
      }
      break;
    case soStretchIndexed:
      if (base && memory != nullptr) {
        memory->TCustomDIBX::StretchDrawIndexed(d.Dest, source, d.Src, d.MinIndex, d.MirrorH,
                                                d.FlipV, d.Alpha, table);
      } else {
        target.StretchDrawIndexed(d.Dest, source, d.Src, d.MinIndex, d.MirrorH, d.FlipV, d.Alpha,
                                  table);
      }
      break;
    case soCount:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytePick pick(data, size);
  const std::int32_t bits = pick.From(kBitCounts);
  const std::int32_t w = pick.Between(1, kMaxSize), h = pick.Between(1, kMaxSize);
  TDIBX target, reference, source, pattern;
  for (TDIBX* t : {&target, &reference}) t->SetSize(w, h, bits);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint32_t v = pick.Raw();
      target.SetPixel(x, y, v);
      reference.SetPixel(x, y, v);
    }
  }
  const std::int32_t sw = pick.Between(1, kMaxSize), sh = pick.Between(1, kMaxSize);
  source.SetSize(sw, sh, pick.From(kSourceBits));
  for (std::int32_t y = 0; y < sh; ++y)
    for (std::int32_t x = 0; x < sw; ++x) source.SetPixel(x, y, pick.Bits(1));
  source.TransColor = pick.OneIn(2) ? -1 : pick.Between(-2, 20);
  pattern.SetSize(pick.Between(1, 8), pick.Between(1, 8), bits);
  std::vector<std::uint32_t> table(pick.OneIn(3) ? pick.Below(300) : 256);
  for (std::uint32_t& e : table) e = pick.Raw();
  if (pick.OneIn(3)) {
    const TRect clip = PickNearRect(pick, w, h);
    target.AddClip(clip);
    reference.AddClip(clip);
  }
  const bool throughWave = pick.OneIn(2);
  TDIBXWave wave;
  if (throughWave) {
    wave.SetSize(pick.Between(0, kMaxSize), pick.Between(0, kMaxSize + 4), 0);
    wave.Target = &target;
    wave.OriginX = PickNear(pick, -8, w);
    wave.OriginY = PickNear(pick, -8, h);
    for (std::int32_t& o : wave.RowOffsets) o = PickNear(pick, -6, 6);
  }
  const TRect clipBefore = target.ClipRect;
  const TRowCode code = static_cast<TRowCode>(pick.Below(3));
  if (!SetRowCode(code)) SetRowCode(rcPortable);
  MMXAvailable = !pick.OneIn(4);
  for (int i = 0; i < kMaxDraws && pick.Left(); ++i) {
    TDraw d;
    d.Op = static_cast<TSpecialOp>(pick.Below(soCount));
    d.X = PickNear(pick, -8, w + 4);
    d.Y = PickNear(pick, -8, h + 4);
    d.Scale = pick.OneIn(6) ? static_cast<std::int32_t>(pick.Raw()) : pick.Between(-1, 9);
    d.Alpha = pick.OneIn(2) ? pick.From(kWeights) : pick.Between(-300, 700);
    d.Width = PickNear(pick, -2, 12);
    d.MinIndex = PickNear(pick, -2, 260);
    d.OffsetX = PickNear(pick, -20, 20);
    d.OffsetY = PickNear(pick, -20, 20);
    d.Src = PickNearRect(pick, sw, sh);
    d.Dest = PickNearRect(pick, w, h);
    d.MirrorH = pick.OneIn(2);
    d.FlipV = pick.OneIn(2);
    d.Pixel = pick.Raw();
    if (throughWave) {
      Run(d, wave, source, pattern, table, false);
      if (!(target.ClipRect == clipBefore)) Stop("the wave left the target's clip changed");
    } else {
      Run(d, target, source, pattern, table, false);
      Run(d, reference, source, pattern, table, true);
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          if (target.GetPixel(x, y) != reference.GetPixel(x, y)) Stop("row routine differs");
    }
  }
  MMXAvailable = true;
  SetRowCode(BestRowCode());
  return 0;
}
