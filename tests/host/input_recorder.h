/*
 * Stands in for the scene and keeps what it is told in public fields, for a test to read
 * afterwards. Held buttons, mouse position and key state keep only the latest value, wheel steps
 * and clicks are counted, and Keys and Calls keep the order of events. Mouse moves, wheel steps
 * and key events do not appear in Calls. Nothing here resets a record, so counts and logs grow
 * over the object's life.
 */
#pragma once

// A scene that records what the main window latches into it, for the input tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/hostglobals.h"
#include "host/view/view.h"

namespace orvi::test {

class TRecordingScene : public TInputScene {
 public:
  bool Exists() const override { return Present; }
  void SetHeld(std::int32_t layer, bool left, bool right) override {
    // The low bit picks the slot, so any layer number stays inside the two entries; Calls still
    // logs the number as given.
    LeftHeld[layer & 1] = left;
    RightHeld[layer & 1] = right;
    Calls.push_back("held" + std::to_string(layer));
  }
  void SetMousePos(std::int32_t layer, std::int32_t x, std::int32_t y) override {
    MouseX[layer & 1] = x;
    MouseY[layer & 1] = y;
  }
  void SetRawPress(bool left, bool right) override {
    RawLeft = left;
    RawRight = right;
    Calls.push_back("press");
  }
  void SetRawWheelDown() override { ++WheelDowns; }
  void SetRawWheelUp() override { ++WheelUps; }
  void SetKeyDown(std::int32_t code, bool down) override {
    // at() throws for a code outside 0 to 255, a negative one included, so a bad code fails the
    // test.
    KeyDown.at(static_cast<std::size_t>(code)) = down;
    Keys.push_back(down ? code : -code - 1);
  }
  void SetKeyClicked(std::int32_t code, bool clicked) override {
    if (clicked) ++Clicks.at(static_cast<std::size_t>(code));
  }
  void ClearKeys() override { Calls.push_back("scene.ClearKeys"); }
  void ReleaseSurfaces() override {
    // Copies the global at the moment of the call, since it may have changed again by the time the
    // test looks.
    SwitchingSeen = FullScreenSwitching;
    Calls.push_back("scene.ReleaseSurfaces");
  }
  void RestoreSurfaces() override { Calls.push_back("scene.RestoreSurfaces"); }

  bool Present = true;
  std::array<bool, 2> LeftHeld{}, RightHeld{};
  std::array<std::int32_t, 2> MouseX{}, MouseY{};
  bool RawLeft = false, RawRight = false;
  int WheelDowns = 0, WheelUps = 0;
  std::array<bool, 256> KeyDown{};
  std::array<int, 256> Clicks{};
  // Each key event: the code when pressed, -(code + 1) when released.
  std::vector<std::int32_t> Keys;
  std::vector<std::string> Calls;
  bool SwitchingSeen = false;
};

}  // namespace orvi::test
