#pragma once

// The base of every scene object that shows a picture surface (still and animated pictures, the
// tile, particles, the picture button, the video object, the motion-blur ghosts): one drawing
// surface of its own, an optional 8-bit mask, zoom factors and a rotation angle in 80-bit floats,
// mirroring, the object alpha with its three drawing modes, smooth rotation, a hit test through
// the mask and the motion-blur trail. Subclasses fill the surface and the mask; films may put an
// outside surface in place of the own one.
//
// The own surface is owned; the surface override, the own mask and the mask override are borrowed
// and must outlive their use here (their owners clear them before they go). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/rects.h"
#include "core/streams.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;
class TOrviCustomImage;

// Makes the motion-blur ghost of `source` in the source's scene (a tile's ghost when `tile` is
// set) and gives it the source's picture and fading; the ghost belongs to that scene. Null when
// no ghost can be made. The trail names, places and positions the ghost itself.
using TBlurGhostMaker = std::function<TOrviControl*(TOrviCustomImage& source, bool tile)>;
// Installs the maker (an empty one makes no ghosts) and returns the one it replaces, so that a
// test can put it back.
TBlurGhostMaker SetBlurGhostMaker(TBlurGhostMaker maker);

// The save versions from which the picture record holds its fields.
constexpr std::int32_t kImageFloatVersion = 143;  // 80-bit zooms and angle, antialias
constexpr std::int32_t kImageZoomYVersion = 104;  // zoom Y at all
constexpr std::int32_t kImageBlurVersion = 140;   // blur span and delay
constexpr std::int32_t kImageCaptureLevelVersion = 144;
// The least mask value that counts as a hit when none is set.
constexpr std::int32_t kDefaultCaptureLevel = 128;

// Round to nearest, halves to even, held to the int32 range; NaN gives 0.
std::int32_t RoundToInt32(long double value);
// Whether the angle is not a whole number of turns: angle - Trunc(angle / 2 pi) * 2 pi != 0 in
// 80 bits. A NaN or infinite angle counts as turned (the turning draws then refuse it).
bool IsTurned(long double angle);
// Max(Round(size x zoom), 1), the product held to 1 .. 2^31 - 1 before it is converted: a script
// may set a zoom of 1e30 or NaN (which gives 1), which no integer holds.
std::int32_t ZoomedSize(std::int64_t size, long double zoom);
// The drawing layer takes doubles; an 80-bit value past their range becomes the infinity of its
// sign, which the turning draws refuse, instead of an undefined conversion.
double ToDrawDouble(long double value);
// Where a turned or stretched control is drawn: its motion position, else its place (zoomed when
// its position zooms), on its parent's screen place less the parent's scroll, plus its plus
// offsets; the point its bounds and hit test turn around too.
TPoint DrawPosition(const TOrviControl& control);
// `point` turned back by `angle` around `centre`: where a point over a control turned by `angle`
// around `centre` lies in its unturned bounds.
TPoint TurnBack(TPoint point, TPoint centre, long double angle);

class TOrviCustomImage : public TOrviControl {
 public:
  TOrviCustomImage();
  ~TOrviCustomImage() override;

  // New virtuals.
  // Draws the surface into the target surface by alpha, zoom, rotation and antialias.
  virtual void DrawPicture();
  // True while no motion runs: WIDTH and HEIGHT follow the picture, and an explicit WIDTH or
  // HEIGHT resets the matching zoom to 0.
  virtual bool SizeFollowsPicture() const;
  // Around DrawPicture, before the children; nothing here.
  virtual void DrawUnderlay() {}
  virtual void DrawOverlay() {}

  // The size from the picture; WIDTH and HEIGHT are stored directly, without invalidation.
  void UpdateWidth();
  void UpdateHeight();

  TRect GetBoundsRect() const override;
  bool GetRelayoutPending() const override { return m_relayoutPending; }
  void SetRelayoutPending(bool value) override { m_relayoutPending = value; }
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  std::int32_t GetOrigWidth() const override;
  std::int32_t GetOrigHeight() const override;
  std::int32_t GetZoomX() const override;
  void SetZoomX(std::int32_t value) override;
  std::int32_t GetZoomY() const override;
  void SetZoomY(std::int32_t value) override;
  long double GetFloatZoomX() const override { return m_zoomX; }
  void SetFloatZoomX(long double value) override;
  long double GetFloatZoomY() const override { return m_zoomY; }
  void SetFloatZoomY(long double value) override;
  void SetPosZoomed(bool value) override;
  bool GetAntiAlias() const override { return m_antialias; }
  void SetAntiAlias(bool value) override;
  TCustomDIBX* GetSurface() const override;
  void SetSurfaceOverride(TCustomDIBX* surface) override;
  TCustomDIBX* GetMaskSurface() const override;
  // Stores the mask override (a surface that is not an 8-bit memory surface is never drawn with).
  void SetMaskSurface(TCustomDIBX* mask) override { m_maskOverride = mask; }
  bool GetFlipH() const override { return m_mirrorH; }
  void SetFlipH(bool value) override;
  bool GetFlipV() const override { return m_flipV; }
  void SetFlipV(bool value) override;
  bool GetCaptureMask() const override { return m_captureMask; }
  void SetCaptureMask(bool value) override { m_captureMask = value; }
  std::int32_t GetCapMaskLevel() const override { return m_captureLevel; }
  void SetCapMaskLevel(std::int32_t value) override { m_captureLevel = value; }
  std::int32_t GetAlpha() const override { return m_alpha; }
  void SetAlpha(std::int32_t value) override;
  std::int32_t GetBlurDelay() const override { return m_blurDelay; }
  void SetBlurDelay(std::int32_t value) override { m_blurDelay = value; }
  std::int32_t GetBlurSpan() const override { return m_blurSpan; }
  void SetBlurSpan(std::int32_t value) override;
  std::int32_t GetAngle() const override;
  void SetAngle(std::int32_t value) override;
  long double GetFloatAngle() const override { return m_angle; }
  void SetFloatAngle(long double value) override;
  std::int32_t GetIndex() const override { return m_index; }
  void SetIndex(std::int32_t value) override { m_index = value; }

  void Invalidate() override;
  void Draw() override;
  TOrviObject* HitTest(TPoint point, std::uint32_t mask) override;
  bool Tick() override;
  // The control record, then the picture fields (always in the newest form).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void GetDrawOrigin(TPoint& position, TPoint& centre) const override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // The own surface, which subclasses fill.
  TCustomDIBX& OwnSurface() const { return *m_surface; }
  // The mask of the current picture (borrowed; null for none).
  void SetOwnMask(TCustomDIBX* mask) { m_ownMask = mask; }

 protected:
  // Draws the whole surface at (x, y) by the unzoomed mode table.
  void DrawAt(TCustomDIBX& target, std::int32_t x, std::int32_t y, TCustomDIBX& surface,
              TDIBX* mask);
  // Whether the rotation is present (see IsTurned).
  bool IsRotated() const { return IsTurned(m_angle); }
  // The bounding rectangle of the turned picture (the rotated bounds of the drawing layer).
  TRect GetRotatedRect() const;

 private:
  // The mask when it is an 8-bit memory surface the draws can take, else null.
  TDIBX* DrawMask() const;
  // Whether (x, y), in the unrotated screen rectangle, passes the mask test.
  bool PassesMask(std::int32_t x, std::int32_t y) const;
  // After a zoom or position-zoomed change: relayout here and in every position-zoomed child.
  void MarkRelayout();
  void BlurStep();
  void TakeTrailSnapshot();

  std::unique_ptr<TCustomDIBX> m_surface;
  TCustomDIBX* m_surfaceOverride = nullptr;
  TCustomDIBX* m_ownMask = nullptr;
  TCustomDIBX* m_maskOverride = nullptr;
  std::int32_t m_alpha = 255;
  long double m_zoomX = 1.0L;
  long double m_zoomY = 1.0L;
  long double m_angle = 0.0L;
  bool m_mirrorH = false;
  bool m_flipV = false;
  bool m_captureMask = false;
  std::int32_t m_captureLevel = kDefaultCaptureLevel;
  bool m_relayoutPending = false;
  std::int32_t m_index = 0;
  std::int32_t m_blurSpan = 0;
  std::int32_t m_blurDelay = 0;
  std::int32_t m_blurElapsed = 0;
  struct TTrailSnapshot {
    std::int32_t Index = 0, Left = 0, ScrollX = 0, ScrollY = 0;
    long double Angle = 0.0L, Top = 0.0L, ZoomX = 0.0L, ZoomY = 0.0L;
  } m_trail;
  bool m_antialias = false;
};

}  // namespace orvi
