#pragma once

// Settings of the drawing layer that the host decides at start-up and the drawing code reads.

namespace orvi {

struct TGraphicsSettings {
  // Whether the screen is presented through the GPU back end ("/d3d"), which draws 32-bit
  // surfaces with their fourth byte as opacity. False on the system-memory host; tests set it.
  bool UseD3D = false;
  // Whether the display stores 16-bit pixels as 5-6-5 (false: 5-5-5, a display at 15-bit
  // colour). True when there is no display.
  bool Screen16Is565 = true;
};

// The one instance, written by the host (and by tests) before any drawing starts.
extern TGraphicsSettings GraphicsSettings;

}  // namespace orvi
