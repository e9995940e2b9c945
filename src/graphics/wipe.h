#pragma once

// Screen transitions: the passage from one full-screen image to another, drawn into a target
// surface as a function of a time position between 0 and a duration. The scene creates one when a
// script flips the screen or a film reaches a wipe track, sets its position every painted frame
// and frees it once the position reaches the duration.
//
// Class tree: TCustomWipe -> TWipeMask (mask-driven kinds, graphics/wipe_mask.h) and the kinds of
// graphics/wipe_kinds.h; CreateWipe (graphics/wipe_factory.h) makes the class of a kind number.
//
// Contract with the driver, in this order: creation (the constructor, then Duration,
// SetReverse with the flip's flag, Position); SetParam for indexes 0 and 1 as the script or film
// gives them, SetFileName, DiffOnly, then Prepare exactly once; then every frame Position, then
// Step. The driver ends the transition itself once Position reaches Duration; Step's result is
// not used by it. Transitions keep no clock: Position and Duration are in the driver's unit
// (milliseconds for the flip command, film ticks for films) and only their ratio matters.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace orvi {

class TCustomDIBX;
class TDIBX;

// coefficient * position div duration, truncating toward zero, with a duration below 1 taken as
// 1. The product is formed in 128 bits and the quotient held inside int64, so that long
// transitions and parameters from scripts (up to 2^31) never overflow; where the product fits
// 32 bits the result is the plain 32-bit quotient. Every kind's progress value comes from here.
std::int64_t WipeProgress(std::int64_t coefficient, std::int32_t position, std::int32_t duration);

// Sets the fourth byte of every pixel of a 32-bit surface to 255, the opacity the GPU back end
// draws it with. Other depths, and a surface that does not lock, are left alone.
void SetOpaqueAlpha(TCustomDIBX& surface);

// Writes into the 8-bit mask, over a's width and height, 0 where a and b hold the same pixel value
// and 255 where they differ. The comparison follows a's storage bit count: 32 compares the whole
// word (fourth byte included), 24 the three bytes, 16 the 16-bit word; any other depth writes
// nothing. Nothing is written either when the mask is not 8-bit, b has another storage depth, or
// the mask or b is smaller than a, so that no row is read or written past a surface.
void MakeDifferenceMask(TDIBX& mask, TCustomDIBX& a, TCustomDIBX& b);

class TCustomWipe {
 public:
  // Stores the three surfaces (borrowed; they outlive the transition). With the GPU back end
  // (GraphicsSettings.UseD3D) it then makes ToSurface and then FromSurface opaque
  // (SetOpaqueAlpha). Each kind's constructor is its entry in the kind table.
  TCustomWipe(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface);
  TCustomWipe(const TCustomWipe&) = delete;
  TCustomWipe& operator=(const TCustomWipe&) = delete;
  virtual ~TCustomWipe();

  // Run the pattern the other way; each kind says what that means.
  bool Reverse = false;
  // The rule image of the rule-image kinds.
  std::string FileName;
  // Move only the pixels that differ between the two images (kinds that read it in Prepare).
  bool DiffOnly = false;
  // The surface drawn into, the image being left and the image being shown; not owned. All
  // three have the same width, height and storage depth in the scene; where they do not (or one
  // is null), Prepare builds nothing and Step draws nothing.
  TCustomDIBX* Target;
  TCustomDIBX* FromSurface;
  TCustomDIBX* ToSurface;
  // Length of the transition and time since its start, in the driver's unit. The driver keeps
  // Duration at 1 or more; WipeProgress takes anything below as 1.
  std::int32_t Duration = 1;
  std::int32_t Position = 0;
  // 0 and 1: the kind's parameters P0 and P1; 2 to 5: the update rectangle (Left, Top, Right,
  // Bottom) of the last Step.
  std::array<std::int32_t, 6> Params{};

  virtual void SetReverse(bool value);
  // Element `index` of Params; 0 for an index outside 0..5.
  virtual std::int32_t GetParam(std::int32_t index) const;
  // Stores the value in element `index` of Params; an index outside 0..5 changes nothing. Kinds
  // clamp or derive from it.
  virtual void SetParam(std::int32_t index, std::int32_t value);
  virtual void SetFileName(const std::string& name);
  // Builds the kind's tables, masks and work surfaces once, after the parameters, the file name
  // and DiffOnly are set. Base: nothing.
  virtual void Prepare();
  // Draws the state at Position into Target, sets the update rectangle, and returns
  // Position >= Duration. Base: draws nothing and returns false.
  virtual bool Step();

 protected:
  // True when the three surfaces are there and agree in width, height and storage bit count,
  // which is what every kind needs to read and write them pixel for pixel.
  bool SurfacesAgree() const;
  // Params 2 to 5 := the target's bounds (0, 0, width, height).
  void SetUpdateToBounds();
};

}  // namespace orvi
