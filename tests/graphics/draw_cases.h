#pragma once

// Test-side pieces for holding the memory surface's draws to the per-pixel base routines:
// - TGuardedDIBX, a memory surface whose every row sits between guard bytes (and whose first and
//   last rows have a guard row beyond them), that counts its Locks;
// - TBaseRoutines, a surface whose draws and fills are the base routines: the reference;
// - random scenes and draws (TPick is the source of choices: a seeded generator in the unit
//   tests, the input bytes in the fuzz entry point) and DrawAgrees, which runs one draw on the
//   reference and, in every row coding the processor runs, on a copy of it, and says what
//   differs.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace orvi::test {

// Coverage and channel bytes: 0 and 255 often, as glyph and sprite masks and opaque and black
// pixels have them, else any value.
inline std::uint8_t RandomCoverage(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0:
      return 0;
    case 1:
      return 255;
    default:
      return static_cast<std::uint8_t>(rng());
  }
}

struct TMMXScope {
  bool saved = MMXAvailable;
  explicit TMMXScope(bool value) { MMXAvailable = value; }
  TMMXScope(const TMMXScope&) = delete;
  TMMXScope& operator=(const TMMXScope&) = delete;
  ~TMMXScope() { MMXAvailable = saved; }
};

// A memory surface whose image is wider and higher than the surface: each row of Width pixels
// starts after at least kGuardBytes bytes of the image row and is followed by as many, and a
// whole image row lies above the first row and below the last. Lock, GetPixel and SetPixel
// address the inner pixels, so every draw sees a surface of Width x Height with a pitch larger
// than its rows; the bytes outside the inner pixels hold a fixed pattern that FirstBrokenGuard
// checks. Lock calls are counted in Locks.
class TGuardedDIBX : public TDIBX {
 public:
  // As wide as the widest vector store: one that starts inside a row and runs past its end
  // ends inside the guard.
  static constexpr std::int32_t kGuardBytes = 32;

  std::int32_t Locks = 0;

  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) override {
    if (width <= 0 || height <= 0) {
      TDIBX::SetSize(0, 0, bitCount);
      return;
    }
    const std::int32_t bytes = BytesOf(bitCount);
    m_guard = (kGuardBytes + bytes - 1) / bytes;
    TDIBX::SetSize(width + 2 * m_guard, height + 2, bitCount);
    Width = width;
    Height = height;
    WriteGuards();
  }
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const override {
    if (!Inside(x, y)) return 0;
    return Image.GetPixel(x + m_guard, y + 1);
  }
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) override {
    if (Inside(x, y)) Image.SetPixel(x + m_guard, y + 1, value);
  }
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override {
    ++Locks;
    if (!Inside(x, y)) return nullptr;
    return Image.GetScanLine(y + 1) +
           static_cast<std::ptrdiff_t>(x + m_guard) * (Image.GetStorageBitCount() / 8);
  }

  // The whole image memory, guards included.
  std::string Storage() const {
    const std::uint8_t* bits = Image.GetBits();
    if (bits == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(bits),
                       static_cast<std::size_t>(Image.GetImageSize()));
  }
  void SetStorage(const std::string& bytes) {
    if (!bytes.empty()) std::memcpy(Image.GetBits(), bytes.data(), bytes.size());
  }
  // The byte offset in the image memory of the first byte of inner pixel (x, y).
  std::ptrdiff_t OffsetOf(std::int32_t x, std::int32_t y) const {
    return (static_cast<std::ptrdiff_t>(Image.GetHeight()) - 2 - y) * Image.GetWidthBytes() +
           static_cast<std::ptrdiff_t>(x + m_guard) * (Image.GetStorageBitCount() / 8);
  }
  bool IsPixelByte(std::ptrdiff_t offset) const {
    if (IsEmpty()) return false;
    const std::ptrdiff_t rowBytes = Image.GetWidthBytes();
    const std::ptrdiff_t y = Image.GetHeight() - 1 - offset / rowBytes - 1;
    const std::ptrdiff_t inRow = offset % rowBytes;
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(m_guard) * BytesOf(GetBitCount());
    return y >= 0 && y < Height && inRow >= first &&
           inRow < first + static_cast<std::ptrdiff_t>(Width) * BytesOf(GetBitCount());
  }
  // The first guard byte that lost its pattern, or -1.
  std::ptrdiff_t FirstBrokenGuard() const {
    const std::uint8_t* bits = Image.GetBits();
    const std::uint8_t* pattern = GuardPattern(Image.GetImageSize());
    std::ptrdiff_t broken = -1;
    ForEachGuardRun([&](std::ptrdiff_t from, std::ptrdiff_t to) {
      if (broken >= 0 ||
          std::memcmp(bits + from, pattern + from, static_cast<std::size_t>(to - from)) == 0)
        return;
      broken = from;
      while (bits[broken] == pattern[broken]) ++broken;
    });
    return broken;
  }

  static std::int32_t BytesOf(std::int32_t bitCount) { return (bitCount + 7) / 8; }
  // Varies with the position, so that a guard byte moved to another place shows as well.
  static std::uint8_t GuardByte(std::ptrdiff_t offset) {
    return static_cast<std::uint8_t>((offset * 167 + 89) ^ (offset >> 8));
  }

 private:
  bool Inside(std::int32_t x, std::int32_t y) const {
    return !Image.IsEmpty() && x >= 0 && y >= 0 && x < Width && y < Height;
  }
  void WriteGuards() {
    std::uint8_t* bits = Image.GetBits();
    const std::uint8_t* pattern = GuardPattern(Image.GetImageSize());
    ForEachGuardRun([&](std::ptrdiff_t from, std::ptrdiff_t to) {
      std::memcpy(bits + from, pattern + from, static_cast<std::size_t>(to - from));
    });
  }
  // GuardByte of the first `size` offsets, made once.
  static const std::uint8_t* GuardPattern(std::int64_t size) {
    static std::vector<std::uint8_t> pattern;
    while (static_cast<std::int64_t>(pattern.size()) < size) {
      pattern.push_back(GuardByte(static_cast<std::ptrdiff_t>(pattern.size())));
    }
    return pattern.data();
  }
  // Calls run(from, to) for every run of guard bytes of the image memory, offsets [from, to).
  template <typename TRun>
  void ForEachGuardRun(TRun run) const {
    if (Image.GetBits() == nullptr) return;
    const std::ptrdiff_t rowBytes = Image.GetWidthBytes();
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(m_guard) * BytesOf(GetBitCount());
    const std::ptrdiff_t last = first + static_cast<std::ptrdiff_t>(Width) * BytesOf(GetBitCount());
    for (std::ptrdiff_t row = 0; row < Image.GetHeight(); ++row) {
      // Memory row `row` holds image row height - 1 - row, inner row height - 2 - row.
      const std::ptrdiff_t y = Image.GetHeight() - 2 - row;
      const std::ptrdiff_t at = row * rowBytes;
      if (y >= 0 && y < Height) {
        run(at, at + first);
        run(at + last, at + rowBytes);
      } else {
        run(at, at + rowBytes);
      }
    }
  }

  std::int32_t m_guard = 0;
};

// A surface whose draws and fills are the base routines, pixel by pixel through GetPixel and
// SetPixel: the reference the memory surface's own routines are held to. DrawAll and the frames
// reach these through the virtual calls they make.
template <typename TBase>
class TBaseRoutines : public TBase {
 public:
  void Draw(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool t, bool m,
            bool f) override {
    TCustomDIBX::Draw(x, y, s, r, t, m, f);
  }
  void DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool m, bool f,
                  TDIBX& k) override {
    TCustomDIBX::DrawMasked(x, y, s, r, m, f, k);
  }
  void DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool t, bool m,
                 bool f, std::int32_t a) override {
    TCustomDIBX::DrawAlpha(x, y, s, r, t, m, f, a);
  }
  void DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool m,
                       bool f, TDIBX& k, std::int32_t a) override {
    TCustomDIBX::DrawAlphaMasked(x, y, s, r, m, f, k, a);
  }
  void DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool t, bool m,
               bool f, std::int32_t l) override {
    TCustomDIBX::DrawAdd(x, y, s, r, t, m, f, l);
  }
  void DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& s, const TRect& r, bool m, bool f,
                     TDIBX& k, std::int32_t l) override {
    TCustomDIBX::DrawAddMasked(x, y, s, r, m, f, k, l);
  }
  void DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& k, const TRect& r, bool m, bool f,
                       std::uint32_t p, std::int32_t a) override {
    TCustomDIBX::DrawColorMasked(x, y, k, r, m, f, p, a);
  }
  void RotZoomDraw(std::int32_t x, std::int32_t y, double zx, double zy, TCustomDIBX& s,
                   const TRect& r, std::int32_t cx, std::int32_t cy, double angle, bool t, bool m,
                   bool f, std::int32_t a) override {
    TCustomDIBX::RotZoomDraw(x, y, zx, zy, s, r, cx, cy, angle, t, m, f, a);
  }
  void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zx, double zy, TCustomDIBX& s,
                         const TRect& r, std::int32_t cx, std::int32_t cy, double angle, bool m,
                         bool f, TDIBX& k, std::int32_t a) override {
    TCustomDIBX::RotZoomDrawMasked(x, y, zx, zy, s, r, cx, cy, angle, m, f, k, a);
  }
  void StretchDrawAlpha(const TRect& d, TCustomDIBX& s, const TRect& r, bool t, bool m, bool f,
                        std::int32_t a) override {
    TCustomDIBX::StretchDrawAlpha(d, s, r, t, m, f, a);
  }
  void StretchDrawAlphaMasked(const TRect& d, TCustomDIBX& s, const TRect& r, bool m, bool f,
                              TDIBX& k, std::int32_t a) override {
    TCustomDIBX::StretchDrawAlphaMasked(d, s, r, m, f, k, a);
  }
  void StretchDrawAdd(const TRect& d, TCustomDIBX& s, const TRect& r, bool t, bool m, bool f,
                      std::int32_t l) override {
    TCustomDIBX::StretchDrawAdd(d, s, r, t, m, f, l);
  }
  void StretchDrawAddMasked(const TRect& d, TCustomDIBX& s, const TRect& r, bool m, bool f,
                            TDIBX& k, std::int32_t l) override {
    TCustomDIBX::StretchDrawAddMasked(d, s, r, m, f, k, l);
  }
  void FillRect(const TRect& r, std::uint32_t p) override { TCustomDIBX::FillRect(r, p); }
  void FillRectAlpha(const TRect& r, std::uint32_t p, std::int32_t a) override {
    TCustomDIBX::FillRectAlpha(r, p, a);
  }
  void FillRectAdd(const TRect& r, std::uint32_t p) override { TCustomDIBX::FillRectAdd(r, p); }
  void FillRectSub(const TRect& r, std::uint32_t p) override { TCustomDIBX::FillRectSub(r, p); }
  void TileFillAlpha(const TRect& r, TCustomDIBX& s, double zx, double zy, std::int32_t ox,
                     std::int32_t oy, bool t, bool m, bool f, std::int32_t a) override {
    TCustomDIBX::TileFillAlpha(r, s, zx, zy, ox, oy, t, m, f, a);
  }
  void TileFillMasked(const TRect& r, TCustomDIBX& s, double zx, double zy, std::int32_t ox,
                      std::int32_t oy, bool m, bool f, TDIBX& k, std::int32_t a) override {
    TCustomDIBX::TileFillMasked(r, s, zx, zy, ox, oy, m, f, k, a);
  }
  void TileFill(const TRect& r, TCustomDIBX& s, std::int32_t ox, std::int32_t oy, bool m,
                bool f) override {
    TCustomDIBX::TileFill(r, s, ox, oy, m, f);
  }
};

// Where the choices of a scene or a draw come from.
class TPick {
 public:
  virtual ~TPick() = default;
  // A value of `bytes` (1, 2 or 4) random bytes.
  virtual std::uint32_t Bits(std::int32_t bytes) = 0;

  std::uint32_t Raw() { return Bits(4); }
  // 0 .. n - 1.
  std::uint32_t Below(std::uint32_t n) {
    if (n <= 1) return 0;
    return Bits(n <= 256 ? 1 : n <= 65536 ? 2 : 4) % n;
  }
  bool OneIn(std::uint32_t n) { return Below(n) == 0; }
  // lo .. hi, both included.
  std::int32_t Between(std::int32_t lo, std::int32_t hi) {
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
    if (span <= 1) return lo;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(Raw()) % span);
  }
  template <typename T, std::size_t N>
  T From(const T (&table)[N]) {
    return table[Below(N)];
  }
};

inline constexpr std::int32_t kDrawDepths[] = {8, 15, 16, 24, 32};
inline constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// v + d held inside int32.
inline std::int32_t Saturated(std::int32_t v, std::int32_t d) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + d, kMin32, kMax32));
}

enum TDrawOp {
  doDraw,
  doDrawMasked,
  doDrawAlpha,
  doDrawAlphaMasked,
  doDrawAdd,
  doDrawAddMasked,
  doDrawColorMasked,
  doFillRect,
  doFillRectAlpha,
  doFillRectAdd,
  doFillRectSub,
  doFrameRect,
  doFrameRectAlpha,
  doFrameRectAdd,
  doDrawAll,
};
inline constexpr TDrawOp kDrawOps[] = {
    doDraw,          doDrawMasked,      doDrawAlpha,      doDrawAlphaMasked, doDrawAdd,
    doDrawAddMasked, doDrawColorMasked, doFillRect,       doFillRectAlpha,   doFillRectAdd,
    doFillRectSub,   doFrameRect,       doFrameRectAlpha, doFrameRectAdd,    doDrawAll};

inline const char* DrawOpName(TDrawOp op) {
  static constexpr const char* kNames[] = {
      "Draw",          "DrawMasked",      "DrawAlpha",      "DrawAlphaMasked", "DrawAdd",
      "DrawAddMasked", "DrawColorMasked", "FillRect",       "FillRectAlpha",   "FillRectAdd",
      "FillRectSub",   "FrameRect",       "FrameRectAlpha", "FrameRectAdd",    "DrawAll"};
  return kNames[op];
}

// How a draw changes the target's clip before it runs.
enum TClipChange { ccKeep, ccReset, ccAdd, ccSet };

// A change of the clip and the rectangle it adds or sets.
struct TClipChoice {
  TClipChange Change = ccKeep;
  TRect Rect;
};

// Changes the clip of `target` as `clip` says.
inline void ApplyClip(TCustomDIBX& target, const TClipChoice& clip) {
  switch (clip.Change) {
    case ccKeep:
      break;
    case ccReset:
      target.ResetClip();
      break;
    case ccAdd:
      target.AddClip(clip.Rect);
      break;
    case ccSet:
      target.SetClipRect(clip.Rect);
      break;
  }
}

// One draw: its operation and every argument besides the surfaces. Rect is the source rectangle
// of the blits, the mask rectangle of DrawColorMasked and the rectangle of the fills and frames.
struct TDrawCase {
  TDrawOp Op = doDraw;
  std::int32_t X = 0, Y = 0;
  TRect Rect;
  bool Transparent = false, MirrorH = false, FlipV = false;
  std::int32_t Weight = 0;
  std::uint32_t Pixel = 0;
  std::int32_t FrameWidth = 0;
  // The source's TransColor for this draw.
  std::int32_t Key = -1;
  // The blits draw the target onto itself.
  bool SelfDraw = false;
  bool MMX = true;
  TClipChange Clip = ccKeep;
  TRect ClipRect;
};

inline std::string Describe(const TRect& r) {
  std::ostringstream out;
  out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
  return out.str();
}

inline std::string Describe(const TDrawCase& c) {
  static constexpr const char* kClips[] = {"keep", "reset", "add", "set"};
  std::ostringstream out;
  out << DrawOpName(c.Op) << " at (" << c.X << ", " << c.Y << ") rect " << Describe(c.Rect)
      << " transparent " << c.Transparent << " mirrorH " << c.MirrorH << " flipV " << c.FlipV
      << " weight " << c.Weight << " pixel 0x" << std::hex << c.Pixel << std::dec << " frame "
      << c.FrameWidth << " key " << c.Key << " self " << c.SelfDraw << " mmx " << c.MMX << " clip "
      << kClips[c.Clip] << " " << Describe(c.ClipRect);
  return out.str();
}

inline std::string DescribeSurface(const TCustomDIBX& s) {
  std::ostringstream out;
  out << s.GetWidth() << "x" << s.GetHeight() << "x" << s.GetBitCount() << " clip "
      << Describe(s.ClipRect) << " key " << s.TransColor;
  return out.str();
}

// Runs the draw on `target` (its clip changed first), from `source` through `mask`.
inline void RunDraw(const TDrawCase& c, TCustomDIBX& target, TCustomDIBX& source, TDIBX& mask) {
  ApplyClip(target, TClipChoice{c.Clip, c.ClipRect});
  TCustomDIBX& from = c.SelfDraw ? target : source;
  from.TransColor = c.Key;
  switch (c.Op) {
    case doDraw:
      target.Draw(c.X, c.Y, from, c.Rect, c.Transparent, c.MirrorH, c.FlipV);
      break;
    case doDrawMasked:
      target.DrawMasked(c.X, c.Y, from, c.Rect, c.MirrorH, c.FlipV, mask);
      break;
    case doDrawAlpha:
      target.DrawAlpha(c.X, c.Y, from, c.Rect, c.Transparent, c.MirrorH, c.FlipV, c.Weight);
      break;
    case doDrawAlphaMasked:
      target.DrawAlphaMasked(c.X, c.Y, from, c.Rect, c.MirrorH, c.FlipV, mask, c.Weight);
      break;
    case doDrawAdd:
      target.DrawAdd(c.X, c.Y, from, c.Rect, c.Transparent, c.MirrorH, c.FlipV, c.Weight);
      break;
    case doDrawAddMasked:
      target.DrawAddMasked(c.X, c.Y, from, c.Rect, c.MirrorH, c.FlipV, mask, c.Weight);
      break;
    case doDrawColorMasked:
      target.DrawColorMasked(c.X, c.Y, mask, c.Rect, c.MirrorH, c.FlipV, c.Pixel, c.Weight);
      break;
    case doFillRect:
      target.FillRect(c.Rect, c.Pixel);
      break;
    case doFillRectAlpha:
      target.FillRectAlpha(c.Rect, c.Pixel, c.Weight);
      break;
    case doFillRectAdd:
      target.FillRectAdd(c.Rect, c.Pixel);
      break;
    case doFillRectSub:
      target.FillRectSub(c.Rect, c.Pixel);
      break;
    case doFrameRect:
      target.FrameRect(c.Rect, c.FrameWidth, c.Pixel);
      break;
    case doFrameRectAlpha:
      target.FrameRectAlpha(c.Rect, c.FrameWidth, c.Pixel, c.Weight);
      break;
    case doFrameRectAdd:
      target.FrameRectAdd(c.Rect, c.FrameWidth, c.Pixel);
      break;
    case doDrawAll:
      target.DrawAll(from);
      break;
  }
}

// A pixel value of the depth: often one of a few values shared by the whole scene, so that
// source pixels equal to destination pixels, to the key or to the fill pixel (all skipped by some
// routine) occur; sometimes all ones or 0.
class TPixelSource {
 public:
  explicit TPixelSource(TPick& pick) : m_state(pick.Raw() | 1) {
    for (auto& v : m_shared) v = pick.Raw();
    m_shared[0] = 0xFFFFFFFF;
    m_shared[1] = 0;
  }
  std::uint32_t Next(std::int32_t bitCount) {
    const std::uint32_t r = Step();
    const std::uint32_t v = r % 4 == 0 ? m_shared[(r >> 2) % 6] : Step();
    return bitCount == 8 ? Coverage(v) : v;
  }

 private:
  // Coverage bytes: 0 and 255 often, as glyph and sprite masks have them.
  static std::uint32_t Coverage(std::uint32_t v) {
    switch ((v >> 24) % 4) {
      case 0:
        return 0;
      case 1:
        return 255;
      default:
        return v & 0xFF;
    }
  }
  std::uint32_t Step() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  std::uint32_t m_state;
  std::uint32_t m_shared[6];
};

inline void FillPixels(TCustomDIBX& s, TPixelSource& pixels) {
  for (std::int32_t y = 0; y < s.GetHeight(); ++y)
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) s.SetPixel(x, y, pixels.Next(s.GetBitCount()));
}

// The surfaces of a sequence of draws: the reference target, the source and the mask.
struct TDrawScene {
  TBaseRoutines<TGuardedDIBX> Target;
  TGuardedDIBX Source;
  TGuardedDIBX Mask;
};

inline std::int32_t PickSize(TPick& pick, std::int32_t maxSize) {
  if (pick.OneIn(24)) return 0;
  return pick.OneIn(2) ? pick.Between(1, 8) : pick.Between(1, maxSize);
}

// A depth, sizes up to maxSize (0 at times), pixels, a clip; a source mostly of the target's
// depth and a mask mostly of the source's size, sometimes smaller, sometimes not 8-bit.
inline void PickScene(TPick& pick, TDrawScene& scene, std::int32_t maxSize) {
  TPixelSource pixels(pick);
  const std::int32_t bitCount = pick.From(kDrawDepths);
  scene.Target.SetSize(PickSize(pick, maxSize), PickSize(pick, maxSize), bitCount);
  FillPixels(scene.Target, pixels);
  scene.Target.ResetClip();
  const std::int32_t sourceDepth = pick.OneIn(16) ? pick.From(kDrawDepths) : bitCount;
  // Often the target's size, so that DrawAll copies the image memory in one block.
  if (pick.OneIn(4)) {
    scene.Source.SetSize(scene.Target.GetWidth(), scene.Target.GetHeight(), sourceDepth);
  } else {
    scene.Source.SetSize(PickSize(pick, maxSize), PickSize(pick, maxSize), sourceDepth);
  }
  FillPixels(scene.Source, pixels);
  const std::int32_t sw = scene.Source.GetWidth(), sh = scene.Source.GetHeight();
  const bool smaller = pick.OneIn(4);
  scene.Mask.SetSize(smaller ? pick.Between(0, sw) : sw, smaller ? pick.Between(0, sh) : sh,
                     pick.OneIn(16) ? 16 : 8);
  FillPixels(scene.Mask, pixels);
}

// A coordinate for a surface of `size` pixels: mostly near it, else anywhere in int32, at its
// ends or half-way out.
inline std::int32_t PickCoordinate(TPick& pick, std::int32_t size) {
  switch (pick.Below(10)) {
    case 0:
      return kMin32 + pick.Between(0, 70);
    case 1:
      return kMax32 - pick.Between(0, 70);
    case 2:
      return static_cast<std::int32_t>(pick.Raw());
    case 3:
      return (pick.OneIn(2) ? -1 : 1) * (1 << 30) + pick.Between(-70, 70);
    default:
      return pick.Between(-size - 4, size + 4);
  }
}

// A rectangle over a surface of w x h: the bounds, one inside, one reaching out, an empty or
// inverted one, the whole int32 plane, or edges anywhere.
inline TRect PickRect(TPick& pick, std::int32_t w, std::int32_t h) {
  switch (pick.Below(12)) {
    case 0:
    case 1:
    case 2:
      return TRect{0, 0, w, h};
    case 3: {
      const std::int32_t l = pick.Between(0, w), t = pick.Between(0, h);
      return TRect{l, t, pick.Between(l, w), pick.Between(t, h)};
    }
    case 4: {
      const std::int32_t l = pick.Between(-3, w + 3), t = pick.Between(-3, h + 3);
      return TRect{l, t, l, pick.Between(t, h + 3)};
    }
    case 5: {
      const std::int32_t l = pick.Between(0, w + 3), t = pick.Between(0, h + 3);
      return TRect{l, t, l - pick.Between(1, 5), t - pick.Between(1, 5)};
    }
    case 6:
      return TRect{kMin32, kMin32, kMax32, kMax32};
    case 7:
      return TRect{PickCoordinate(pick, w), PickCoordinate(pick, h), PickCoordinate(pick, w),
                   PickCoordinate(pick, h)};
    default: {
      const std::int32_t l = pick.Between(-6, w + 2), t = pick.Between(-6, h + 2);
      return TRect{l, t, pick.Between(l, w + 6), pick.Between(t, h + 6)};
    }
  }
}

// A change of the clip of a w x h target: changes[pick.Below(count)], with a rectangle from
// PickRect when it adds or sets one.
inline TClipChoice PickClip(TPick& pick, std::int32_t w, std::int32_t h, const TClipChange* changes,
                            std::uint32_t count) {
  TClipChoice clip;
  clip.Change = changes[pick.Below(count)];
  if (clip.Change == ccAdd || clip.Change == ccSet) clip.Rect = PickRect(pick, w, h);
  return clip;
}

inline constexpr std::int32_t kDrawWeights[] = {kMin32, -300, -1,  0,   1,   2,   77,  128,
                                                200,    254,  255, 256, 300, 511, 512, kMax32};

// One draw over the scene. Half of them are tame (near the target, the whole source or a part
// of it, a weight inside 1..255, the clip kept), so that most of those draw; the other half take
// any value.
inline TDrawCase PickCase(TPick& pick, const TDrawScene& scene) {
  const TGuardedDIBX& t = scene.Target;
  const TGuardedDIBX& s = scene.Source;
  const bool wild = pick.OneIn(2);
  TDrawCase c;
  c.Op = pick.From(kDrawOps);
  c.SelfDraw = pick.OneIn(16);
  const TGuardedDIBX& from = c.SelfDraw ? static_cast<const TGuardedDIBX&>(t) : s;
  const bool fill = c.Op >= doFillRect && c.Op <= doFrameRectAdd;
  const TGuardedDIBX& over = fill                        ? static_cast<const TGuardedDIBX&>(t)
                             : c.Op == doDrawColorMasked ? scene.Mask
                                                         : from;
  const std::int32_t ow = over.GetWidth(), oh = over.GetHeight();
  if (wild) {
    c.Rect = PickRect(pick, ow, oh);
    c.X = PickCoordinate(pick, t.GetWidth());
    c.Y = PickCoordinate(pick, t.GetHeight());
  } else {
    c.Rect = TRect{0, 0, ow, oh};
    if (pick.OneIn(2)) {
      const std::int32_t l = pick.Between(0, ow / 2), tp = pick.Between(0, oh / 2);
      c.Rect = TRect{l, tp, pick.Between(l + 1, ow), pick.Between(tp + 1, oh)};
    }
    c.X = pick.Between(-ow / 2 - 1, t.GetWidth() - ow / 2);
    c.Y = pick.Between(-oh / 2 - 1, t.GetHeight() - oh / 2);
  }
  c.Transparent = pick.OneIn(2);
  c.MirrorH = pick.OneIn(3);
  c.FlipV = pick.OneIn(3);
  c.Weight = wild && pick.OneIn(2) ? pick.From(kDrawWeights) : pick.Between(1, 255);
  // The fill pixel: a target pixel (so that some destination pixels already hold it), sometimes
  // with bits above the depth's width, or any value.
  switch (pick.Below(3)) {
    case 0:
      c.Pixel = pick.Raw();
      break;
    default:
      c.Pixel = t.GetPixel(pick.Between(0, std::max(0, t.GetWidth() - 1)),
                           pick.Between(0, std::max(0, t.GetHeight() - 1)));
      if (pick.OneIn(4)) c.Pixel |= 0x10000u << pick.Below(16);
      break;
  }
  static constexpr std::int32_t kFrames[] = {kMin32, -1, 0, 1, 1, 2, 2, 3, 5, 9, 40, kMax32};
  c.FrameWidth = wild ? pick.From(kFrames) : pick.Between(1, 4);
  switch (pick.Below(5)) {
    case 0:
      c.Key = -1;
      break;
    case 1:
      c.Key = static_cast<std::int32_t>(pick.Raw());
      break;
    case 2:
      c.Key = static_cast<std::int32_t>(
                  from.GetPixel(pick.Between(0, std::max(0, from.GetWidth() - 1)), 0)) |
              0x10000;
      break;
    default:
      c.Key = static_cast<std::int32_t>(
          from.GetPixel(pick.Between(0, std::max(0, from.GetWidth() - 1)),
                        pick.Between(0, std::max(0, from.GetHeight() - 1))));
      break;
  }
  c.MMX = !pick.OneIn(3);
  // A clip stays for the draws after it until one resets it. A wild draw picks among the first
  // eight changes only.
  static constexpr TClipChange kClips[] = {ccReset, ccReset, ccAdd,  ccSet,  ccKeep, ccKeep,
                                           ccKeep,  ccKeep,  ccKeep, ccKeep, ccKeep, ccKeep,
                                           ccKeep,  ccKeep,  ccKeep, ccKeep};
  const TClipChoice clip = PickClip(pick, t.GetWidth(), t.GetHeight(), kClips, wild ? 8 : 16);
  c.Clip = clip.Change;
  c.ClipRect = clip.Rect;
  return c;
}

// Whether DrawAll copies the image memory in one block from `source` to `target`.
inline bool DrawAllCopiesBlock(const TCustomDIBX& target, const TCustomDIBX& source) {
  return &target != &source && !target.IsEmpty() && target.GetWidth() == source.GetWidth() &&
         target.GetHeight() == source.GetHeight() && target.GetPitch() == source.GetPitch() &&
         target.GetStorageBitCount() == source.GetStorageBitCount();
}

// Runs the draw on the scene's reference target and, in every row coding the processor runs, on
// a copy of the target as it was before: every copy must end with the reference's image memory
// byte for byte, guards included; the guards must keep their pattern (except where DrawAll's
// block copy of the whole image memory, padding included, takes the source's bytes); the source
// and the mask must be unchanged. Empty when all holds, else what did not. The scene's target
// is left drawn on.
inline std::string DrawAgrees(const TDrawCase& c, TDrawScene& scene) {
  TMMXScope mmx(c.MMX);
  TGuardedDIBX& ref = scene.Target;
  const std::string before = ref.Storage();
  const TRect clipBefore = ref.ClipRect;
  const std::int32_t keyBefore = ref.TransColor;
  const std::string source = scene.Source.Storage(), mask = scene.Mask.Storage();
  RunDraw(c, ref, scene.Source, scene.Mask);
  const std::string after = ref.Storage();
  std::ostringstream out;
  const auto where = [&] {
    return Describe(c) + "\n  target " + DescribeSurface(ref) + " source " +
           DescribeSurface(scene.Source) + " mask " + DescribeSurface(scene.Mask);
  };
  if (c.Op == doDrawAll && !c.SelfDraw && DrawAllCopiesBlock(ref, scene.Source)) {
    // The block starts at the bottom row's first pixel and runs |pitch| x height bytes.
    std::string expected = before;
    const std::ptrdiff_t first = ref.OffsetOf(0, ref.GetHeight() - 1);
    const std::size_t bytes = static_cast<std::size_t>(-ref.GetPitch()) * ref.GetHeight();
    expected.replace(static_cast<std::size_t>(first), bytes, source, first, bytes);
    if (after != expected) return "DrawAll's block copy differs: " + where();
  } else if (const std::ptrdiff_t broken = ref.FirstBrokenGuard(); broken >= 0) {
    out << "the reference wrote guard byte " << broken << ": " << where();
    return out.str();
  }
  if (!c.SelfDraw && scene.Source.Storage() != source) return "the source changed: " + where();
  if (scene.Mask.Storage() != mask) return "the mask changed: " + where();
  TGuardedDIBX actual;
  actual.SetSize(ref.GetWidth(), ref.GetHeight(), ref.GetBitCount());
  for (const TRowCode code : kRowCodes) {
    TRowCodeScope scope(code);
    if (!scope.Active()) continue;
    actual.SetStorage(before);
    actual.ClipRect = clipBefore;
    actual.TransColor = keyBefore;
    RunDraw(c, actual, scene.Source, scene.Mask);
    const std::string got = actual.Storage();
    if (got != after) {
      std::size_t at = 0;
      while (got[at] == after[at]) ++at;
      out << RowCodeName(code) << " differs from the reference at byte " << at
          << (actual.IsPixelByte(static_cast<std::ptrdiff_t>(at)) ? " (a pixel)" : " (a guard)")
          << ": " << static_cast<int>(static_cast<std::uint8_t>(got[at])) << " for "
          << static_cast<int>(static_cast<std::uint8_t>(after[at])) << ", "
          << static_cast<int>(static_cast<std::uint8_t>(before[at])) << " before: " << where();
      return out.str();
    }
    if (actual.ClipRect != ref.ClipRect)
      return std::string(RowCodeName(code)) + " clip differs: " + where();
    if (!c.SelfDraw && scene.Source.Storage() != source) {
      return std::string(RowCodeName(code)) + " changed the source: " + where();
    }
    if (scene.Mask.Storage() != mask)
      return std::string(RowCodeName(code)) + " changed the mask: " + where();
  }
  return {};
}

}  // namespace orvi::test
