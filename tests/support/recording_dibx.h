#pragma once

// A memory surface that records the drawing calls made on it instead of drawing: each call's
// operation, source, rectangles, position, alpha, flags, rotation values and the clip it would
// have been cut to. It has a real size and pixel format, so that code which checks surfaces
// before drawing treats it as any memory surface; its pixels are never changed by the recorded
// operations. Header only, for the suites that link the drawing layer.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"

namespace orvi {

// Rectangles print as (left, top, right, bottom) in test messages.
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

}  // namespace orvi

namespace orvi::test {

enum class TDrawOp {
  AddClip,
  DrawAll,
  Draw,
  DrawMasked,
  DrawAlpha,
  FillRect,
  StretchDrawAlpha,
  RotZoomDraw,
  RotZoomDrawMasked,
};

inline const char* DrawOpName(TDrawOp op) {
  switch (op) {
    case TDrawOp::AddClip:
      return "AddClip";
    case TDrawOp::DrawAll:
      return "DrawAll";
    case TDrawOp::Draw:
      return "Draw";
    case TDrawOp::DrawMasked:
      return "DrawMasked";
    case TDrawOp::DrawAlpha:
      return "DrawAlpha";
    case TDrawOp::FillRect:
      return "FillRect";
    case TDrawOp::StretchDrawAlpha:
      return "StretchDrawAlpha";
    case TDrawOp::RotZoomDraw:
      return "RotZoomDraw";
    case TDrawOp::RotZoomDrawMasked:
      return "RotZoomDrawMasked";
  }
  return "?";
}

// One recorded call. Fields an operation does not have keep their defaults.
struct TDrawCall {
  TDrawOp Op = TDrawOp::Draw;
  // The source surface (null for fills and clips) and the mask of the masked draws.
  const TCustomDIBX* Source = nullptr;
  const TDIBX* Mask = nullptr;
  // The destination: Dest for fills, stretches and AddClip; X and Y for the unscaled and the
  // rotating draws (for a rotating draw the point the source centre lands on).
  TRect Dest;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  TRect Src;
  std::uint32_t Pixel = 0;
  std::int32_t Alpha = 255;
  bool Transparent = false;
  bool MirrorH = false;
  bool FlipV = false;
  double ZoomX = 0;
  double ZoomY = 0;
  std::int32_t CentreX = 0;
  std::int32_t CentreY = 0;
  double Angle = 0;
  // GetClipRect at the time of the call.
  TRect Clip;
};

inline std::ostream& operator<<(std::ostream& os, const TDrawCall& c) {
  os << DrawOpName(c.Op) << " dest ";
  PrintTo(c.Dest, &os);
  os << " at " << c.X << "," << c.Y << " src ";
  PrintTo(c.Src, &os);
  os << " alpha " << c.Alpha;
  if (c.Transparent || c.MirrorH || c.FlipV) {
    os << " flags " << c.Transparent << c.MirrorH << c.FlipV;
  }
  if (c.Op == TDrawOp::RotZoomDraw || c.Op == TDrawOp::RotZoomDrawMasked) {
    os << " zoom " << c.ZoomX << "," << c.ZoomY << " centre " << c.CentreX << "," << c.CentreY
       << " angle " << c.Angle;
  }
  return os;
}

class TRecordingDIBX : public TDIBX {
 public:
  std::vector<TDrawCall> Calls;

  // The calls of one operation, in order.
  std::vector<TDrawCall> CallsOf(TDrawOp op) const {
    std::vector<TDrawCall> out;
    for (const TDrawCall& c : Calls)
      if (c.Op == op) out.push_back(c);
    return out;
  }

  // The clip is kept as the base keeps it, so that GetClipRect reads as on any surface.
  void AddClip(const TRect& rect) override {
    TDIBX::AddClip(rect);
    TDrawCall c = Base(TDrawOp::AddClip);
    c.Dest = rect;
    Calls.push_back(c);
  }
  void DrawAll(TCustomDIBX& source) override {
    TDrawCall c = Base(TDrawOp::DrawAll);
    c.Source = &source;
    c.Src = source.GetBoundsRect();
    Calls.push_back(c);
  }
  void Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
            bool transparent, bool mirrorH, bool flipV) override {
    TDrawCall c = Unscaled(TDrawOp::Draw, x, y, source, srcRect, mirrorH, flipV);
    c.Transparent = transparent;
    Calls.push_back(c);
  }
  void DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                  bool mirrorH, bool flipV, TDIBX& mask) override {
    TDrawCall c = Unscaled(TDrawOp::DrawMasked, x, y, source, srcRect, mirrorH, flipV);
    c.Mask = &mask;
    Calls.push_back(c);
  }
  void DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                 bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override {
    TDrawCall c = Unscaled(TDrawOp::DrawAlpha, x, y, source, srcRect, mirrorH, flipV);
    c.Transparent = transparent;
    c.Alpha = alpha;
    Calls.push_back(c);
  }
  void FillRect(const TRect& rect, std::uint32_t pixel) override {
    TDrawCall c = Base(TDrawOp::FillRect);
    c.Dest = rect;
    c.Pixel = pixel;
    Calls.push_back(c);
  }
  void StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                        bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override {
    TDrawCall c = Base(TDrawOp::StretchDrawAlpha);
    c.Dest = destRect;
    c.Source = &source;
    c.Src = srcRect;
    c.Transparent = transparent;
    c.MirrorH = mirrorH;
    c.FlipV = flipV;
    c.Alpha = alpha;
    Calls.push_back(c);
  }
  void RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY, TCustomDIBX& source,
                   const TRect& srcRect, std::int32_t centreX, std::int32_t centreY, double angle,
                   bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override {
    TDrawCall c = Rotating(TDrawOp::RotZoomDraw, x, y, zoomX, zoomY, source, srcRect, centreX,
                           centreY, angle, mirrorH, flipV, alpha);
    c.Transparent = transparent;
    Calls.push_back(c);
  }
  void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX& mask,
                         std::int32_t alpha) override {
    TDrawCall c = Rotating(TDrawOp::RotZoomDrawMasked, x, y, zoomX, zoomY, source, srcRect, centreX,
                           centreY, angle, mirrorH, flipV, alpha);
    c.Mask = &mask;
    Calls.push_back(c);
  }

 private:
  TDrawCall Base(TDrawOp op) const {
    TDrawCall c;
    c.Op = op;
    c.Clip = GetClipRect();
    return c;
  }
  TDrawCall Unscaled(TDrawOp op, std::int32_t x, std::int32_t y, TCustomDIBX& source,
                     const TRect& srcRect, bool mirrorH, bool flipV) const {
    TDrawCall c = Base(op);
    c.X = x;
    c.Y = y;
    c.Source = &source;
    c.Src = srcRect;
    c.MirrorH = mirrorH;
    c.FlipV = flipV;
    return c;
  }
  TDrawCall Rotating(TDrawOp op, std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                     TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                     std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                     std::int32_t alpha) const {
    TDrawCall c = Unscaled(op, x, y, source, srcRect, mirrorH, flipV);
    c.ZoomX = zoomX;
    c.ZoomY = zoomY;
    c.CentreX = centreX;
    c.CentreY = centreY;
    c.Angle = angle;
    c.Alpha = alpha;
    return c;
  }
};

}  // namespace orvi::test
