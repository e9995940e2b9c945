/*
 * Each drawing override turns its arguments into a TRecordedCall and appends it to Calls, so a
 * test can check what was asked for and in what order. The private helpers build on one another:
 * Base sets the operation and the current clip, Unscaled and Stretch add source and geometry, and
 * Rotating extends Unscaled. The override then adds what its helper does not take, such as a mask.
 * AddClip alone also runs the base class's code, which keeps the recorded clips real.
 */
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

// One value for each override of TRecordingDIBX. A new operation needs a value here, a case in
// RecordedOpName and an override that records it; a rotating one also belongs in the condition of
// operator<<.
enum class TRecordedOp {
  AddClip,
  DrawAll,
  Draw,
  DrawMasked,
  DrawAlpha,
  FillRect,
  StretchDrawAlpha,
  RotZoomDraw,
  RotZoomDrawMasked,
  DrawAlphaMasked,
  DrawAdd,
  DrawAddMasked,
  StretchDrawAlphaMasked,
  StretchDrawAdd,
  StretchDrawAddMasked,
  RotZoomDrawSmooth,
  DrawColorMasked,
};

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// missing name. The "?" is reached just for a value outside the enum.
inline const char* RecordedOpName(TRecordedOp op) {
  switch (op) {
    case TRecordedOp::AddClip:
      return "AddClip";
    case TRecordedOp::DrawAll:
      return "DrawAll";
    case TRecordedOp::Draw:
      return "Draw";
    case TRecordedOp::DrawMasked:
      return "DrawMasked";
    case TRecordedOp::DrawAlpha:
      return "DrawAlpha";
    case TRecordedOp::FillRect:
      return "FillRect";
    case TRecordedOp::StretchDrawAlpha:
      return "StretchDrawAlpha";
    case TRecordedOp::RotZoomDraw:
      return "RotZoomDraw";
    case TRecordedOp::RotZoomDrawMasked:
      return "RotZoomDrawMasked";
    case TRecordedOp::DrawAlphaMasked:
      return "DrawAlphaMasked";
    case TRecordedOp::DrawAdd:
      return "DrawAdd";
    case TRecordedOp::DrawAddMasked:
      return "DrawAddMasked";
    case TRecordedOp::StretchDrawAlphaMasked:
      return "StretchDrawAlphaMasked";
    case TRecordedOp::StretchDrawAdd:
      return "StretchDrawAdd";
    case TRecordedOp::StretchDrawAddMasked:
      return "StretchDrawAddMasked";
    case TRecordedOp::RotZoomDrawSmooth:
      return "RotZoomDrawSmooth";
    case TRecordedOp::DrawColorMasked:
      return "DrawColorMasked";
  }
  return "?";
}

// One recorded call. Fields an operation does not have keep their defaults.
struct TRecordedCall {
  // The operation decides which of the other fields carry meaning, so a check should look at it
  // first.
  TRecordedOp Op = TRecordedOp::Draw;
  // The source surface (null for fills and clips) and the mask of the masked draws.
  const TCustomDIBX* Source = nullptr;
  // Like Source, a plain address that is not owned. Comparing it with a surface's address works at
  // any time, but following it needs the surface to be still alive.
  const TDIBX* Mask = nullptr;
  // The destination: Dest for fills, stretches and AddClip; X and Y for the unscaled and the
  // rotating draws (for a rotating draw the point the source centre lands on).
  TRect Dest;
  // DrawAll, fills, stretches and AddClip leave both at 0, so 0 here need not mean a draw at the
  // corner.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  TRect Src;
  // Set by FillRect and DrawColorMasked, as the raw value passed in, with no conversion to or from
  // the surface's format.
  std::uint32_t Pixel = 0;
  // The alpha, or the level of the additive draws.
  std::int32_t Alpha = 255;
  // Stays false for operations without such a parameter: the masked draws and RotZoomDrawSmooth
  // among them. False therefore does not show that a caller chose an opaque draw.
  bool Transparent = false;
  bool MirrorH = false;
  bool FlipV = false;
  // The zoom, centre and angle are stored as given by the rotating draws. Elsewhere the zoom stays
  // 0, not 1, so an unscaled draw does not read as a zoom of one.
  double ZoomX = 0;
  double ZoomY = 0;
  std::int32_t CentreX = 0;
  std::int32_t CentreY = 0;
  double Angle = 0;
  // GetClipRect at the time of the call.
  TRect Clip;
};

// Gives failed checks a readable line. Source, Mask, Pixel and Clip are left out, so two calls
// that differ only in these print alike and need a check of their own.
inline std::ostream& operator<<(std::ostream& os, const TRecordedCall& c) {
  os << RecordedOpName(c.Op) << " dest ";
  PrintTo(c.Dest, &os);
  os << " at " << c.X << "," << c.Y << " src ";
  PrintTo(c.Src, &os);
  os << " alpha " << c.Alpha;
  // Printed as three digits in the order transparent, mirrored, flipped: a draw that is only
  // mirrored shows "flags 010". Nothing is printed when all three are off.
  if (c.Transparent || c.MirrorH || c.FlipV) {
    os << " flags " << c.Transparent << c.MirrorH << c.FlipV;
  }
  // Limited to the operations that fill these fields, so other lines do not end in meaningless
  // zeros.
  if (c.Op == TRecordedOp::RotZoomDraw || c.Op == TRecordedOp::RotZoomDrawMasked ||
      c.Op == TRecordedOp::RotZoomDrawSmooth) {
    os << " zoom " << c.ZoomX << "," << c.ZoomY << " centre " << c.CentreX << "," << c.CentreY
       << " angle " << c.Angle;
  }
  return os;
}

class TRecordingDIBX : public TDIBX {
 public:
  // Grows with each recorded call and is not emptied by this class. A test that wants only the
  // calls after its set-up clears it in between.
  std::vector<TRecordedCall> Calls;

  // The calls of one operation, in order.
  std::vector<TRecordedCall> CallsOf(TRecordedOp op) const {
    // The result is a copy: it is empty if the operation never ran, and later calls do not change
    // it.
    std::vector<TRecordedCall> out;
    for (const TRecordedCall& c : Calls)
      if (c.Op == op) out.push_back(c);
    return out;
  }

  // The clip is kept as the base keeps it, so that GetClipRect reads as on any surface.
  void AddClip(const TRect& rect) override {
    // The base runs before the record is made, so Clip holds the clip that results from this call,
    // while Dest holds the rectangle asked for. In the other order Clip would show the state
    // before the call.
    TDIBX::AddClip(rect);
    TRecordedCall c = Base(TRecordedOp::AddClip);
    c.Dest = rect;
    Calls.push_back(c);
  }
  void DrawAll(TCustomDIBX& source) override {
    TRecordedCall c = Base(TRecordedOp::DrawAll);
    c.Source = &source;
    // DrawAll takes no source rectangle, so the source's bounds at this moment are stored. A later
    // change of the source's size does not alter the record.
    c.Src = source.GetBoundsRect();
    Calls.push_back(c);
  }
  void Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
            bool transparent, bool mirrorH, bool flipV) override {
    // Unscaled takes no transparency flag, because the masked draws that share it have none. It is
    // therefore set here afterwards.
    TRecordedCall c = Unscaled(TRecordedOp::Draw, x, y, source, srcRect, mirrorH, flipV);
    c.Transparent = transparent;
    Calls.push_back(c);
  }
  void DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                  bool mirrorH, bool flipV, TDIBX& mask) override {
    TRecordedCall c = Unscaled(TRecordedOp::DrawMasked, x, y, source, srcRect, mirrorH, flipV);
    // The mask comes by reference, so a recorded DrawMasked has a non-null Mask.
    c.Mask = &mask;
    Calls.push_back(c);
  }
  void DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                 bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override {
    TRecordedCall c = Unscaled(TRecordedOp::DrawAlpha, x, y, source, srcRect, mirrorH, flipV);
    c.Transparent = transparent;
    // Stored as passed, without clamping: an alpha of 300 is recorded as 300, so a caller's range
    // error stays visible.
    c.Alpha = alpha;
    Calls.push_back(c);
  }
  void DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) override {
    TRecordedCall c = Unscaled(TRecordedOp::DrawAlphaMasked, x, y, source, srcRect, mirrorH, flipV);
    c.Mask = &mask;
    c.Alpha = alpha;
    Calls.push_back(c);
  }
  void DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
               bool transparent, bool mirrorH, bool flipV, std::int32_t level) override {
    TRecordedCall c = Unscaled(TRecordedOp::DrawAdd, x, y, source, srcRect, mirrorH, flipV);
    c.Transparent = transparent;
    // The level shares the Alpha field, so a check must use Op to tell an additive level of 128
    // from an opacity of 128.
    c.Alpha = level;
    Calls.push_back(c);
  }
  void DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                     bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) override {
    TRecordedCall c = Unscaled(TRecordedOp::DrawAddMasked, x, y, source, srcRect, mirrorH, flipV);
    c.Mask = &mask;
    c.Alpha = level;
    Calls.push_back(c);
  }
  void StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                              bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) override {
    // The literal false fills Stretch's transparency parameter, which this operation does not
    // have.
    TRecordedCall c = Stretch(TRecordedOp::StretchDrawAlphaMasked, destRect, source, srcRect, false,
                              mirrorH, flipV, alpha);
    c.Mask = &mask;
    Calls.push_back(c);
  }
  void StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                      bool transparent, bool mirrorH, bool flipV, std::int32_t level) override {
    // Stretch already covers each argument of this operation, so its result is stored without
    // another step.
    Calls.push_back(Stretch(TRecordedOp::StretchDrawAdd, destRect, source, srcRect, transparent,
                            mirrorH, flipV, level));
  }
  void StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                            bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) override {
    TRecordedCall c = Stretch(TRecordedOp::StretchDrawAddMasked, destRect, source, srcRect, false,
                              mirrorH, flipV, level);
    c.Mask = &mask;
    Calls.push_back(c);
  }
  void RotZoomDrawSmooth(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX* mask,
                         std::int32_t alpha) override {
    TRecordedCall c = Rotating(TRecordedOp::RotZoomDrawSmooth, x, y, zoomX, zoomY, source, srcRect,
                               centreX, centreY, angle, mirrorH, flipV, alpha);
    // Here the mask is a pointer and may be null; a null Mask in the record means that the caller
    // passed none.
    c.Mask = mask;
    Calls.push_back(c);
  }
  // Src is the mask rectangle, Pixel the colour.
  void DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                       bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha) override {
    // Starts from Base, not Unscaled, because there is no source surface: the ink comes from the
    // mask and one colour. Source stays null as a result.
    TRecordedCall c = Base(TRecordedOp::DrawColorMasked);
    c.Mask = &mask;
    c.X = x;
    c.Y = y;
    c.Src = maskRect;
    c.MirrorH = mirrorH;
    c.FlipV = flipV;
    c.Pixel = pixel;
    c.Alpha = alpha;
    Calls.push_back(c);
  }
  void FillRect(const TRect& rect, std::uint32_t pixel) override {
    TRecordedCall c = Base(TRecordedOp::FillRect);
    // The rectangle is kept as asked, even where it reaches outside the clip. What a real fill
    // would touch is its overlap with Clip.
    c.Dest = rect;
    c.Pixel = pixel;
    Calls.push_back(c);
  }
  void StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                        bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override {
    // Fills the same fields as Stretch does, without calling it, so a field added to that helper
    // has to be added here too.
    TRecordedCall c = Base(TRecordedOp::StretchDrawAlpha);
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
    TRecordedCall c = Rotating(TRecordedOp::RotZoomDraw, x, y, zoomX, zoomY, source, srcRect,
                               centreX, centreY, angle, mirrorH, flipV, alpha);
    // Set here because Rotating also serves the masked and smooth draws, which have no such flag.
    c.Transparent = transparent;
    Calls.push_back(c);
  }
  void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX& mask,
                         std::int32_t alpha) override {
    TRecordedCall c = Rotating(TRecordedOp::RotZoomDrawMasked, x, y, zoomX, zoomY, source, srcRect,
                               centreX, centreY, angle, mirrorH, flipV, alpha);
    // Transparent keeps its false default, which sets this record apart from a RotZoomDraw along
    // with Op and Mask.
    c.Mask = &mask;
    Calls.push_back(c);
  }

 private:
  // The one place where records begin. Reading the clip here gives each record the clip in force
  // at its own call, so a clip added later does not affect earlier records.
  TRecordedCall Base(TRecordedOp op) const {
    TRecordedCall c;
    c.Op = op;
    c.Clip = GetClipRect();
    return c;
  }
  // Takes alpha or level alike and leaves X and Y at 0, since the position of a stretch lies in
  // Dest. The rectangles are not normalised or checked, so an empty or reversed one is recorded as
  // it came.
  TRecordedCall Stretch(TRecordedOp op, const TRect& destRect, TCustomDIBX& source,
                        const TRect& srcRect, bool transparent, bool mirrorH, bool flipV,
                        std::int32_t alpha) const {
    TRecordedCall c = Base(op);
    c.Dest = destRect;
    c.Source = &source;
    c.Src = srcRect;
    c.Transparent = transparent;
    c.MirrorH = mirrorH;
    c.FlipV = flipV;
    c.Alpha = alpha;
    return c;
  }
  // Leaves Dest at its default: an unscaled draw gives only a point, and its size follows from
  // Src. Alpha keeps 255 unless the caller sets it.
  TRecordedCall Unscaled(TRecordedOp op, std::int32_t x, std::int32_t y, TCustomDIBX& source,
                         const TRect& srcRect, bool mirrorH, bool flipV) const {
    TRecordedCall c = Base(op);
    c.X = x;
    c.Y = y;
    c.Source = &source;
    c.Src = srcRect;
    c.MirrorH = mirrorH;
    c.FlipV = flipV;
    return c;
  }
  TRecordedCall Rotating(TRecordedOp op, std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                         std::int32_t alpha) const {
    // Reuses Unscaled for the point, source and mirroring, then adds the rotation values. Alpha
    // must come after this call, as the new record starts at 255.
    TRecordedCall c = Unscaled(op, x, y, source, srcRect, mirrorH, flipV);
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
