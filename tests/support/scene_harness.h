#pragma once

// A scene that runs headless as the host runs it: the script world (game folder, variables, the
// interpreter, the trace) with a real scene root installed as the global scene, a display
// without a window whose back buffer is a TDIBX at 15, 16 or 32 bits, input injected as the
// window's handlers give it, and a present that copies what the host would copy into a "screen"
// surface. Frame(ms) runs the host's frame order through FrameDriver.

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/dibx_memory.h"
#include "scene/scene_display.h"
#include "support/frame_driver.h"
#include "support/scene_fixture.h"
#include "support/script_world.h"

namespace orvi::test {

// The display's back buffer is a memory surface of the scene's size at the given depth.
class THeadlessDisplay : public TSceneDisplay {
 public:
  explicit THeadlessDisplay(std::int32_t depth) : m_depth(depth) {}
  TCustomDIBX* GetBackBuffer() override { return &BackBuffer; }
  std::int32_t GetDepth() const override { return m_depth; }

  TDIBX BackBuffer;

 private:
  std::int32_t m_depth;
};

enum class TMouseButton { Left, Right, Middle };

class TSceneHarness {
 public:
  // Installs the display, then the scene (so its surfaces take the display's depth) as Bases.
  TSceneHarness(std::int32_t width, std::int32_t height, std::int32_t depth = 32);
  ~TSceneHarness();
  TSceneHarness(const TSceneHarness&) = delete;
  TSceneHarness& operator=(const TSceneHarness&) = delete;

  // One frame of the host: clock, input pass, interpreter, scene tick, counter, paint, present.
  void Frame(std::int32_t milliseconds = 16);
  void Frames(int count, std::int32_t milliseconds = 16);

  // What the window's handlers do. A move goes to both layers; a press sets both layers' held
  // flags (left held := the button is the left one, right held likewise) and the active layer's
  // raw presses the same way (a middle button clears all four); a release clears both held flags
  // on both layers; a wheel notch sets the active layer's raw wheel flag; a key down (codes
  // below 256) is held and clicked, a key up no longer held.
  void MoveMouse(std::int32_t x, std::int32_t y);
  void PressMouse(TMouseButton button);
  void ReleaseMouse();
  void Wheel(bool down);
  void KeyDown(std::int32_t code);
  void KeyUp(std::int32_t code);

  // The host's present: during a transition the scene's update rectangle, else each rectangle of
  // the active layer's dirty list, copied from the scene's surface into Screen at the same place;
  // then both layers' dirty lists are cleared. The display scale is taken as 100.
  void Present();

  // Paints a copy of `layer` whole into `out` (sized to the layer's surface) without changing
  // what the scene holds: the layer's surface and dirty list are put back afterwards.
  static void RepaintWhole(TOrviBase& layer, TDIBX& out);

  // Writes the surface as a binary PPM file (8 bits a channel); the path, or "" on failure.
  static std::string WritePpm(const TCustomDIBX& surface, const std::string& path);

  TScriptWorld World{false};
  THeadlessDisplay Display;
  std::unique_ptr<TTestScene> Scene;
  // What the window shows.
  TDIBX Screen;

 private:
  FrameDriver m_driver;
};

}  // namespace orvi::test
