// The screen manager over a display whose modes and desktop the test sets: the mode table and its
// best mode, the back buffer's depth by display, the mode switches and their fallbacks, and the
// present and expose paths into the display's picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "host/dshows/screenman.h"
#include "host/host_fixture.h"
#include "host/hostlinks.h"
#include "host/view/loopthread.h"
#include "host/view/mediastart.h"
#include "host/view/view.h"
#include "platform/fake_display.h"
#include "scene/basepanel.h"
#include "scene/qitems/layer_surface.h"
#include "scene/scene_display.h"
#include "scene/scenelink.h"
#include "support/scene_fixture.h"

namespace orvi::test {
namespace {

using platform::TFakeDisplay;
using platform::TVideoMode;

// The modes of the worked example: 640 x 480 and 800 x 600 at 16 and 32 bits, 60 and 75 Hz.
std::vector<TVideoMode> ExampleModes() {
  std::vector<TVideoMode> modes;
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
    for (const std::int32_t bits : {16, 32}) {
      for (const std::int32_t hz : {60, 75}) modes.push_back({w, h, bits, hz});
    }
  }
  return modes;
}

TEST(ScreenModes, TheWorkedExampleKeepsEveryEntryAndPicksTheDesktopDepthAt60Hz) {
  TFakeDisplay display;
  display.Modes = ExampleModes();
  // Too small, or below 16 bits: never in the table.
  display.Modes.push_back({320, 240, 32, 60});
  display.Modes.push_back({800, 600, 8, 60});
  TScreenManager screen(display, nullptr, 640, 480, 800, 600);
  ASSERT_EQ(screen.ModeCount(), 8);
  for (std::int32_t i = 0; i < 8; ++i) {
    const TDisplayMode m = screen.GetMode(i);
    const TVideoMode& want = display.Modes[static_cast<std::size_t>(i)];
    EXPECT_EQ(TVideoMode({m.Width, m.Height, m.BitsPerPixel, m.RefreshRate}), want) << i;
    EXPECT_EQ(m.Library.Width, 0);  // no library record outside its device
  }
  EXPECT_EQ(screen.DesktopDepth, 32);
  EXPECT_EQ(screen.BestIndex, 6);
  EXPECT_EQ(screen.GetMode(6).Width, 800);
  EXPECT_EQ(screen.GetMode(6).BitsPerPixel, 32);
  EXPECT_EQ(screen.GetMode(6).RefreshRate, 60);
  EXPECT_EQ(screen.Index, -1);
  EXPECT_EQ(screen.FindMode(800, 600, 16), 4);
  EXPECT_EQ(screen.FindMode(800, 600, 24), -1);
  // Outside the table, a zeroed mode.
  for (const std::int32_t i : {-1, 8, 1 << 30}) {
    const TDisplayMode m = screen.GetMode(i);
    EXPECT_EQ(m.Width + m.Height + m.BitsPerPixel + m.RefreshRate, 0) << i;
  }
}

TEST(ScreenModes, TheBestModeRule) {
  struct TCase {
    const char* Name;
    std::vector<TVideoMode> Modes;
    std::int32_t Best;
  };
  // Desktop 32 bits, preferred 800 x 600.
  const TCase kCases[] = {
      {"the first mode is best when none has the preferred size",
       {{640, 480, 16, 60}, {1024, 768, 32, 60}},
       0},
      {"the preferred size wins", {{640, 480, 32, 60}, {800, 600, 16, 75}}, 1},
      {"the desktop depth wins at the preferred size", {{800, 600, 16, 60}, {800, 600, 32, 85}}, 1},
      {"not the other depth", {{800, 600, 32, 85}, {800, 600, 16, 60}}, 0},
      {"the lower refresh rate at the desktop depth",
       {{800, 600, 32, 85}, {800, 600, 32, 60}, {800, 600, 32, 75}},
       1},
      {"no lower rate of another depth", {{800, 600, 16, 85}, {800, 600, 16, 60}}, 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFakeDisplay display;
    display.Modes = c.Modes;
    TScreenManager screen(display, nullptr, 640, 480, 800, 600);
    EXPECT_EQ(screen.BestIndex, c.Best);
  }

  // A best index a script stored outside the table is no best mode.
  TFakeDisplay display;
  TScreenManager screen(display, nullptr, 640, 480, 800, 600);
  EXPECT_EQ(screen.BestIndex, -1);
  screen.BestIndex = 55;
  EXPECT_EQ(screen.AddMode(640, 480, 60, 32), 0);
  EXPECT_EQ(screen.BestIndex, 0);
  EXPECT_EQ(screen.AppendMode(800, 600, 60, 32), 1);
  EXPECT_EQ(screen.BestIndex, 0);  // AppendMode leaves it
}

TEST(ScreenModes, DepthByDisplay) {
  struct TCase {
    const char* Name;
    bool Up;
    std::int32_t DesktopBits;  // 15 stands for a 16-bit desktop with 5-5-5 masks
    std::int32_t Bits;         // back buffer and object surfaces
    std::int32_t Modes;        // entries of the table
  };
  const TCase kCases[] = {
      {"5-5-5 desktop", true, 15, 15, 8},          {"5-6-5 desktop", true, 16, 16, 8},
      {"8-bit desktop, windowed", true, 8, 16, 8}, {"24-bit desktop", true, 24, 32, 8},
      {"32-bit desktop", true, 32, 32, 8},         {"no display layer", false, 32, 16, 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFakeDisplay display;
    display.Up = c.Up;
    display.SetDesktopBits(c.DesktopBits);
    display.Modes = ExampleModes();
    // The 8-bit modes an 8-bit display offers stay out.
    display.Modes.push_back({640, 480, 8, 60});
    {
      TScreenManager screen(display, nullptr, 640, 480, 800, 600);
      EXPECT_EQ(screen.ModeCount(), c.Modes);
      ASSERT_NE(screen.BackBuffer, nullptr);
      EXPECT_EQ(screen.BackBuffer->GetBitCount(), c.Bits);
      EXPECT_EQ(screen.BackBuffer->GetWidth(), 640);
      EXPECT_EQ(screen.BackBuffer->GetHeight(), 480);
      EXPECT_EQ(screen.Depth, c.Bits);
      EXPECT_TRUE(screen.SystemSurfaces);
      EXPECT_FALSE(screen.IsFullScreen());
      // The scene's surfaces follow the manager.
      EXPECT_EQ(SceneDisplay, &screen);
      EXPECT_EQ(DisplayDepth(), c.Bits);
      EXPECT_NE(dynamic_cast<TDIBX*>(MakeLayerSurface().get()), nullptr);
      EXPECT_EQ(SceneDisplay->GetBackBuffer(), screen.BackBuffer.get());
      // Without a display layer there is no full screen.
      if (!c.Up) {
        screen.SetIndex(0);
        EXPECT_EQ(screen.Index, -1);
        EXPECT_EQ(screen.BackBuffer->GetBitCount(), 16);
      }
    }
    // Without a manager: 32 bits, memory surfaces.
    EXPECT_EQ(SceneDisplay, nullptr);
    EXPECT_EQ(DisplayDepth(), 32);
    EXPECT_NE(dynamic_cast<TDIBX*>(MakeLayerSurface().get()), nullptr);
  }
}

TEST(ScreenModes, FullScreenDepthByTheModeSet) {
  struct TCase {
    const char* Name;
    TVideoMode Mode;
    std::optional<platform::TPixelMasks> Masks;
    std::int32_t Bits;
  };
  const TCase kCases[] = {
      {"32 bits", {800, 600, 32, 60}, std::nullopt, 32},
      {"24 bits", {800, 600, 24, 60}, std::nullopt, 32},
      {"5-6-5", {800, 600, 16, 60}, std::nullopt, 16},
      {"5-5-5", {800, 600, 16, 60}, platform::TPixelMasks{0x7C00, 0x03E0, 0x001F}, 15},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFakeDisplay display;
    display.Modes = {c.Mode};
    display.FullScreenMasks = c.Masks;
    TScreenManager screen(display, nullptr, 640, 480, 800, 600);
    screen.SetIndex(0);
    EXPECT_EQ(screen.Index, 0);
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.DisplayDepth, c.Mode.BitsPerPixel);
    EXPECT_EQ(screen.BackBuffer->GetBitCount(), c.Bits);
    EXPECT_EQ(screen.Depth, c.Bits);
    EXPECT_EQ(DisplayDepth(), c.Bits);
    screen.SetIndex(-1);
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.BackBuffer->GetBitCount(), 32);
  }
}

TEST(ScreenModes, SetIndex) {
  TFakeDisplay display;
  display.Modes = ExampleModes();
  TScreenManager screen(display, nullptr, 640, 480, 800, 600);
  EXPECT_EQ(display.Calls, (std::vector<std::string>{"windowed"}));

  // The current index does nothing: no call, the same back buffer.
  TDIBX* before = screen.BackBuffer.get();
  screen.SetIndex(-1);
  EXPECT_EQ(display.Calls.size(), 1u);
  EXPECT_EQ(screen.BackBuffer.get(), before);

  // A mode the display takes.
  screen.SetIndex(6);
  EXPECT_EQ(screen.Index, 6);
  EXPECT_TRUE(screen.IsFullScreen());
  EXPECT_EQ(display.Calls.back(), "full 800x600x32@60");
  screen.SetIndex(6);
  EXPECT_EQ(display.Calls.back(), "full 800x600x32@60");
  EXPECT_EQ(display.Calls.size(), 2u);

  struct TCase {
    const char* Name;
    std::int32_t Index;
    bool Refuse;
    std::vector<std::string> Calls;  // after the first windowed one
  };
  const TCase kCases[] = {
      {"a refused mode", 1, true, {"full 640x480x16@75", "windowed"}},
      {"past the table", 8, false, {"windowed"}},
      {"far past the table", 1 << 30, false, {"windowed"}},
      {"below windowed", -7, false, {"windowed"}},
      {"no device", -2, false, {"windowed"}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFakeDisplay refusing;
    refusing.Modes = ExampleModes();
    refusing.RefuseFullScreen = c.Refuse;
    TScreenManager s(refusing, nullptr, 640, 480, 800, 600);
    s.SetIndex(c.Index);
    EXPECT_EQ(s.Index, -1);
    EXPECT_FALSE(s.IsFullScreen());
    ASSERT_NE(s.BackBuffer, nullptr);
    EXPECT_EQ(s.BackBuffer->GetBitCount(), 32);
    std::vector<std::string> want{"windowed"};
    want.insert(want.end(), c.Calls.begin(), c.Calls.end());
    EXPECT_EQ(refusing.Calls, want);
  }
}

TEST(ScreenModes, FailuresOfTheDisplay) {
  // Up, but the modes cannot be read.
  TFakeDisplay unreadable;
  unreadable.ModesReadable = false;
  try {
    TScreenManager screen(unreadable, nullptr, 640, 480, 800, 600);
    FAIL() << "no error";
  } catch (const EOrviError& e) {
    EXPECT_STREQ(e.what(), "DirectDrawを初期化できません");
  }
  EXPECT_EQ(SceneDisplay, nullptr);

  // An empty list only means no full screen.
  TFakeDisplay empty;
  TScreenManager none(empty, nullptr, 640, 480, 800, 600);
  EXPECT_EQ(none.ModeCount(), 0);
  none.SetIndex(0);
  EXPECT_EQ(none.Index, -1);

  // A refused window still leaves the scene a back buffer: the 16-bit one.
  TFakeDisplay refusing;
  refusing.RefuseWindowed = true;
  refusing.Modes = ExampleModes();
  TScreenManager screen(refusing, nullptr, 640, 480, 800, 600);
  EXPECT_EQ(screen.Index, -1);
  ASSERT_NE(screen.BackBuffer, nullptr);
  EXPECT_EQ(screen.BackBuffer->GetBitCount(), 16);
  EXPECT_EQ(screen.Depth, 16);
  EXPECT_TRUE(screen.SystemSurfaces);

  // FreeDX: no device, no back buffer.
  screen.FreeDX();
  EXPECT_EQ(screen.Index, -2);
  EXPECT_EQ(screen.BackBuffer, nullptr);
  EXPECT_EQ(screen.GetScreenDC(), nullptr);
  screen.SetIndex(-1);
  EXPECT_NE(screen.BackBuffer, nullptr);
}

// A transition that paints nothing and reports the rectangle it is given as its update area.
class TFixedWipe : public TCustomWipe {
 public:
  using TCustomWipe::TCustomWipe;
  bool Step() override {
    Params[2] = Area.Left;
    Params[3] = Area.Top;
    Params[4] = Area.Right;
    Params[5] = Area.Bottom;
    return false;
  }
  static inline TRect Area;
};
constexpr std::int32_t kFixedKind = 8;

// A scene of 64 x 48 as the global scene, and a manager over a display of `bits`.
struct TPresentBench {
  explicit TPresentBench(std::int32_t bits) : Scene(64, 48) {
    Display.SetDesktopBits(bits);
    Panel.SetBounds(5, 7, 64, 48);
    Screen = std::make_unique<TScreenManager>(Display, &Panel, 64, 48, 0, 0);
    Bases = &Scene;
    // A new scene is dirty all over; the tests mark their own rectangles.
    Scene.GetLayer(0)->GetDirtyList().Clear();
    Scene.GetLayer(1)->GetDirtyList().Clear();
    oldWipe = SetWipeFactory(kFixedKind, &MakeWipe<TFixedWipe>);
  }
  ~TPresentBench() {
    SetWipeFactory(kFixedKind, oldWipe);
    Bases = nullptr;
  }
  // Every pixel of the back buffer a different value of its depth.
  void PaintPattern() {
    TDIBX& back = *Screen->BackBuffer;
    const std::uint32_t mask = back.GetBitCount() == 32 ? 0xFFFFFF : 0x7FFF;
    for (std::int32_t y = 0; y < 48; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        back.SetPixel(x, y, (0x9E3779B1u * static_cast<std::uint32_t>(y * 64 + x + 1)) & mask);
      }
    }
  }
  // The rectangles whose pixels the picture must hold; the rest of it stays 0.
  void ExpectShown(const std::vector<TRect>& shown) {
    const TDIBX& back = *Screen->BackBuffer;
    int wrong = 0;
    for (std::int32_t y = 0; y < 48; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        bool in = false;
        for (const TRect& r : shown) in = in || PointInRect({x, y}, r);
        const std::uint32_t want = in ? back.GetPixel(x, y) : 0;
        if (Display.Pixel(x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << "at (" << x << ", " << y << ") " << Display.Pixel(x, y) << " not "
                        << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  TFakeDisplay Display;
  TBasePanel Panel;
  TTestScene Scene;
  std::unique_ptr<TScreenManager> Screen;
  TWipeFactory oldWipe = nullptr;
};

TEST(ScreenPresent, DirtyRectanglesOrTheUpdateRectangleCutToTheBackBuffer) {
  for (const std::int32_t bits : {15, 16, 32}) {
    SCOPED_TRACE(bits);
    TPresentBench b(bits);
    ASSERT_EQ(b.Screen->BackBuffer->GetBitCount(), bits);
    b.PaintPattern();
    b.Scene.GetActiveLayer()->GetDirtyList().AddRect({2, 3, 10, 9});
    b.Scene.GetActiveLayer()->GetDirtyList().AddRect({50, 40, 90, 70});  // partly outside
    b.Scene.GetBackLayer()->GetDirtyList().AddRect({20, 20, 30, 30});    // not shown
    b.Screen->Present();
    EXPECT_EQ(b.Display.PictureBits, bits);
    EXPECT_EQ(b.Display.Shows, 1);
    EXPECT_EQ(b.Display.ShownLeft, 5);
    EXPECT_EQ(b.Display.ShownTop, 7);
    b.ExpectShown({{2, 3, 10, 9}, {50, 40, 64, 48}});
    EXPECT_EQ(b.Scene.GetLayer(0)->GetDirtyList().Count(), 0);
    EXPECT_EQ(b.Scene.GetLayer(1)->GetDirtyList().Count(), 0);

    // In a transition the update rectangle is copied, cut as well, and no dirty rectangle.
    TFixedWipe::Area = {-10, -4, 20, 16};
    ASSERT_NE(b.Scene.StartFlip(b.Scene.GetActiveIndex(), kFixedKind, false, true, 0, 100),
              nullptr);
    b.Scene.Draw();
    ASSERT_EQ(b.Scene.GetUpdateRect(), (TRect{-10, -4, 20, 16}));
    b.PaintPattern();
    // A new picture of the same buffer shows only what this present copies.
    b.Display.ClosePicture();
    b.Screen->ReleaseScreenDC();
    b.Scene.GetActiveLayer()->GetDirtyList().AddRect({40, 30, 50, 40});
    b.Screen->Present();
    b.ExpectShown({{0, 0, 20, 16}});
    EXPECT_EQ(b.Scene.GetLayer(0)->GetDirtyList().Count(), 0);
    EXPECT_EQ(b.Display.Shows, 2);
  }
}

TEST(ScreenPresent, WithoutTheGlobalSceneOrABackBufferNothingIsShown) {
  TPresentBench b(32);
  Bases = nullptr;
  b.Screen->Present();
  EXPECT_EQ(b.Display.Shows, 0);
  Bases = &b.Scene;
  b.Screen->FreeDX();
  b.Scene.GetActiveLayer()->GetDirtyList().AddRect({0, 0, 8, 8});
  b.Screen->Present();
  EXPECT_EQ(b.Display.Shows, 0);
  // The lists are emptied all the same.
  EXPECT_EQ(b.Scene.GetActiveLayer()->GetDirtyList().Count(), 0);
}

TEST(ScreenPresent, ExposeRepaintsTheWholePanel) {
  TPresentBench b(16);
  b.PaintPattern();
  b.Screen->Expose();
  EXPECT_EQ(b.Display.Shows, 1);
  b.ExpectShown({{0, 0, 64, 48}});
}

// The window's expose reaches the screen manager that the deferred start-up made on the window's
// display; before that it does nothing.
using ScreenWindow = HostFixture;

TEST_F(ScreenWindow, TheStartUpMakesTheManagerAndExposeRepaintsThePanel) {
  TFakeDisplay display;
  display.Modes = ExampleModes();
  m_shell.SetDisplay(display);
  const std::string game = MakeGame("expose", 117, 64, 48);
  TPlayerStart start = Start({game});
  TFormView view(m_shell, start);
  view.FormCreate();
  ASSERT_TRUE(m_shell.OnExpose);
  m_shell.OnExpose();
  EXPECT_EQ(display.Shows, 0);
  EXPECT_EQ(ScreenMan, nullptr);

  view.InitGame();
  view.LoopThread.reset();
  auto* screen = dynamic_cast<TScreenManager*>(ScreenMan);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Index, -1);
  EXPECT_EQ(screen->ModeCount(), 8);
  EXPECT_EQ(screen->BestIndex, 6);  // the settings writer's preferred 800 x 600
  ASSERT_NE(screen->BackBuffer, nullptr);
  EXPECT_EQ(screen->BackBuffer->GetWidth(), 64);
  EXPECT_EQ(SceneDisplay, screen);
  screen->BackBuffer->FillRect({0, 0, 64, 48}, 0x123456);
  m_shell.OnExpose();
  EXPECT_EQ(display.Shows, 1);
  EXPECT_EQ(display.PictureBits, 32);
  int wrong = 0;
  for (std::int32_t y = 0; y < 48; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) wrong += (display.Pixel(x, y) & 0xFFFFFF) != 0x123456;
  }
  EXPECT_EQ(wrong, 0);

  view.ShutdownGame();
  EXPECT_EQ(ScreenMan, nullptr);
  EXPECT_EQ(SceneDisplay, nullptr);
}

}  // namespace
}  // namespace orvi::test
