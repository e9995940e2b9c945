// The screen manager's picture in an SDL window under the dummy video driver and the software
// renderer: what the window shows after a present, read back from the renderer, against the back
// buffer's pixels expanded here to 8 bits a channel by the exact scale (v x 255 / max,
// truncated). SDL's software renderer widens the 6-bit green of 5-6-5 through tables of its own
// that differ from that scale by up to 1, so that channel alone is held within 1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "host/dshows/screenman.h"
#include "platform/sdl_shell.h"
#include "scene/basepanel.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

constexpr std::int32_t kWindowWidth = 80, kWindowHeight = 64;
constexpr std::int32_t kPanelLeft = 4, kPanelTop = 6;
constexpr std::int32_t kWidth = 64, kHeight = 48;

std::unique_ptr<platform::TAppShell> DummyShell() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  std::string error;
  std::unique_ptr<platform::TAppShell> shell = platform::CreateSdlShell(error);
  EXPECT_NE(shell, nullptr) << error;
  if (shell != nullptr && !shell->CreateMainWindow("screen", kWindowWidth, kWindowHeight, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return shell;
}

// A channel of `bits` bits scaled to 0..255, truncated: its full value is 255.
std::uint32_t Widen(std::uint32_t v, int bits) {
  return v * 255 / ((1u << bits) - 1);
}

// The colour a raw pixel of a 15-, 16- or 32-bit surface shows as, XRGB8888 without X.
std::uint32_t Shown(std::uint32_t pixel, std::int32_t bits) {
  switch (bits) {
    case 15:
      return Widen((pixel >> 10) & 31, 5) << 16 | Widen((pixel >> 5) & 31, 5) << 8 |
             Widen(pixel & 31, 5);
    case 16:
      return Widen((pixel >> 11) & 31, 5) << 16 | Widen((pixel >> 5) & 63, 6) << 8 |
             Widen(pixel & 31, 5);
    default:
      return pixel & 0xFFFFFF;
  }
}

void Paint(TDIBX& back, std::uint32_t seed) {
  const std::uint32_t mask = back.GetBitCount() == 32 ? 0xFFFFFF : 0xFFFF;
  for (std::int32_t y = 0; y < back.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < back.GetWidth(); ++x) {
      back.SetPixel(x, y, (seed * static_cast<std::uint32_t>(y * 97 + x + 1)) & mask);
    }
  }
}

// A transition that paints nothing and reports a fixed rectangle as its update area.
class TFixedWipe : public TCustomWipe {
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override {
    Params[2] = -6;
    Params[3] = 10;
    Params[4] = 20;
    Params[5] = 30;
    return false;
  }
};
constexpr std::int32_t kFixedKind = 8;

// Every window pixel: black outside the panel, else what `expected` says for panel (x, y).
template <class F>
void ExpectWindow(platform::TAppShell& shell, F expected, std::uint32_t greenSlack = 0) {
  std::int32_t w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(platform::ReadShellPicture(shell, w, h, pixels));
  ASSERT_EQ(w, kWindowWidth);
  ASSERT_EQ(h, kWindowHeight);
  int wrong = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t px = x - kPanelLeft, py = y - kPanelTop;
      const bool inPanel = px >= 0 && py >= 0 && px < kWidth && py < kHeight;
      const std::uint32_t want = inPanel ? expected(px, py) : 0;
      const std::uint32_t got = pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
      const std::uint32_t g = (got >> 8) & 0xFF, wantG = (want >> 8) & 0xFF;
      const bool near = (got & 0xFF00FF) == (want & 0xFF00FF) &&
                        (g > wantG ? g - wantG : wantG - g) <= greenSlack;
      if (!near && ++wrong <= 3) {
        ADD_FAILURE() << "window (" << x << ", " << y << ") " << std::hex << got << " not " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ScreenSdl, PresentReplacesOnlyTheDirtyRectangles) {
  std::unique_ptr<platform::TAppShell> shell = DummyShell();
  ASSERT_NE(shell, nullptr);
  TBasePanel panel;
  panel.SetBounds(kPanelLeft, kPanelTop, kWidth, kHeight);
  TTestScene scene(kWidth, kHeight);
  // A new scene is dirty all over; this test marks its own rectangles.
  scene.GetLayer(0)->GetDirtyList().Clear();
  scene.GetLayer(1)->GetDirtyList().Clear();
  Bases = &scene;
  {
    TScreenManager screen(shell->ScreenDevice(), &panel, kWidth, kHeight, 0, 0);
    // The dummy driver's desktop is 8-8-8 in 32-bit words, and it lists that one mode.
    EXPECT_EQ(screen.DesktopDepth, 32);
    ASSERT_EQ(screen.BackBuffer->GetBitCount(), 32);
    TDIBX& back = *screen.BackBuffer;
    TDIBX first, second;
    Paint(back, 0x9E3779B1u);
    first.SetSize(kWidth, kHeight, 32);
    first.Draw(0, 0, back, back.GetBoundsRect(), false, false, false);
    screen.Expose();
    ExpectWindow(*shell,
                 [&](std::int32_t x, std::int32_t y) { return Shown(first.GetPixel(x, y), 32); });

    Paint(back, 0x85EBCA6Bu);
    scene.GetActiveLayer()->GetDirtyList().AddRect({1, 2, 9, 7});
    scene.GetActiveLayer()->GetDirtyList().AddRect({40, 30, 100, 100});  // partly outside
    screen.Present();
    EXPECT_EQ(scene.GetLayer(0)->GetDirtyList().Count(), 0);
    EXPECT_EQ(scene.GetLayer(1)->GetDirtyList().Count(), 0);
    ExpectWindow(*shell, [&](std::int32_t x, std::int32_t y) {
      const bool dirty = PointInRect({x, y}, {1, 2, 9, 7}) || PointInRect({x, y}, {40, 30, 64, 48});
      return Shown((dirty ? back : first).GetPixel(x, y), 32);
    });

    // In a transition the update rectangle, cut to the buffer, instead of the dirty ones.
    const TWipeFactory old = SetWipeFactory(kFixedKind, &MakeWipe<TFixedWipe>);
    ASSERT_NE(scene.StartFlip(scene.GetActiveIndex(), kFixedKind, false, true, 0, 100), nullptr);
    scene.Draw();
    // What the window shows now.
    for (const TRect& r : {TRect{1, 2, 9, 7}, TRect{40, 30, 64, 48}}) {
      first.Draw(r.Left, r.Top, back, r, false, false, false);
    }
    Paint(back, 0x27D4EB2Fu);
    scene.GetActiveLayer()->GetDirtyList().AddRect({40, 0, 50, 5});
    screen.Present();
    SetWipeFactory(kFixedKind, old);
    EXPECT_EQ(scene.GetLayer(0)->GetDirtyList().Count(), 0);
    ExpectWindow(*shell, [&](std::int32_t x, std::int32_t y) {
      return Shown((PointInRect({x, y}, {0, 10, 20, 30}) ? back : first).GetPixel(x, y), 32);
    });
  }
  Bases = nullptr;
}

TEST(ScreenSdl, ThePictureTakesEachDepthUnconverted) {
  std::unique_ptr<platform::TAppShell> shell = DummyShell();
  ASSERT_NE(shell, nullptr);
  platform::TDisplay& display = shell->ScreenDevice();
  for (const std::int32_t bits : {15, 16, 32}) {
    SCOPED_TRACE(bits);
    TDIBX back;
    back.SetSize(kWidth, kHeight, bits);
    ASSERT_EQ(back.GetBitCount(), bits);
    Paint(back, 0x27D4EB2Fu + static_cast<std::uint32_t>(bits));
    TPresentTarget* picture = display.OpenPicture(kWidth, kHeight, bits);
    ASSERT_NE(picture, nullptr);
    back.StretchToDC(*picture, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    display.ShowPicture(kPanelLeft, kPanelTop);
    ExpectWindow(
        *shell, [&](std::int32_t x, std::int32_t y) { return Shown(back.GetPixel(x, y), bits); },
        bits == 16 ? 1 : 0);
    // A buffer of another format is not taken.
    TDIBX other;
    other.SetSize(kWidth, kHeight, bits == 32 ? 16 : 32);
    other.Fill(0);
    other.StretchToDC(*picture, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    display.ShowPicture(kPanelLeft, kPanelTop);
    ExpectWindow(
        *shell, [&](std::int32_t x, std::int32_t y) { return Shown(back.GetPixel(x, y), bits); },
        bits == 16 ? 1 : 0);
    // A rectangle partly outside the buffer replaces only the part inside; the rest keeps its
    // pixels.
    TDIBX next;
    next.SetSize(kWidth, kHeight, bits);
    Paint(next, 0x165667B1u);
    next.StretchToDC(*picture, 50, 40, 30, 30, 50, 40, 30, 30);
    display.ShowPicture(kPanelLeft, kPanelTop);
    ExpectWindow(
        *shell,
        [&](std::int32_t x, std::int32_t y) {
          return Shown((x >= 50 && y >= 40 ? next : back).GetPixel(x, y), bits);
        },
        bits == 16 ? 1 : 0);
  }
  display.ClosePicture();
}

}  // namespace
}  // namespace orvi::test
