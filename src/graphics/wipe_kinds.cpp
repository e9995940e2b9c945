/*
 * Turns the parameters of the ripple, clock hand, fan and block transitions into the state their
 * drawing reads. Each SetParam hands the value to TCustomWipe first; index 0 then also refreshes
 * what is derived from it, a wave table or an angle in radians. The block kinds derive nothing
 * here.
 */
#include "graphics/wipe_kinds.h"

#include <algorithm>
#include <numbers>

#include "graphics/dibx.h"

namespace orvi {

namespace {

// The ripple's amplitude until a script sets one.
constexpr std::int32_t kRippleAmplitude = 5;

}  // namespace

TWipeRipple::TWipeRipple(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface)
    : TCustomWipe(target, fromSurface, toSurface) {
  BuildQuarter();
  BuildWave(kRippleAmplitude);
}

void TWipeRipple::BuildWave(std::int32_t amplitude) {
  const std::int32_t halfWidth = Target != nullptr ? Target->GetWidth() / 2 : 0;
  const std::int32_t halfHeight = Target != nullptr ? Target->GetHeight() / 2 : 0;
  // A 640 x 480 target gives min(320, 240) * 2 / 3 = 160 entries and teeth of 40. The outer max
  // keeps a negative length from becoming a huge size_t in assign.
  const std::int32_t length = std::max(std::min(halfWidth, halfHeight) * 2 / 3, 0);
  const std::int32_t period = length / 4;
  Wave.assign(static_cast<std::size_t>(length), 0);
  // Lengths below 4 give period 0; returning here keeps the zeros and avoids dividing by zero.
  if (period <= 0) return;
  for (std::int32_t i = 0; i < length; ++i) {
    // In 64 bits: the amplitude comes from scripts and may be as large as int32 allows.
    Wave[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(static_cast<std::int64_t>(i % period) * amplitude / period);
  }
}

void TWipeRipple::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
  // Uses the value as passed, so a negative amplitude gives negative displacements.
  if (index == 0) BuildWave(value);
}

double WipeDegreesToRadians(std::int32_t degrees) {
  // 90 degrees gives 0.25 * 2 pi - pi / 2 = 0, pointing right. Nothing is wrapped: 450 gives 2 pi.
  return degrees / 360.0 * (2 * std::numbers::pi) - std::numbers::pi / 2;
}

void TWipeClockhand::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
  if (index != 0) return;
  StartAngle = WipeDegreesToRadians(value);
  // Drops the angle last drawn, which belonged to the earlier start.
  CurrentAngle = StartAngle;
}

void TWipeFan::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
  // There is no separate start angle, so a later call overwrites the opening's progress.
  if (index == 0) CurrentAngle = WipeDegreesToRadians(value);
}

void TWipeWFan::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
  if (index == 0) CurrentAngle = WipeDegreesToRadians(value);
}

void TWipeBlockCoil::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
}

void TWipeBlockRandom::SetParam(std::int32_t index, std::int32_t value) {
  TCustomWipe::SetParam(index, value);
}

}  // namespace orvi
