// The main window's input as SDL delivers it: events pushed into SDL's queue under its dummy
// video driver reach the window's handlers through the SDL shell, and the scene records what
// the window latched.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "host/input_recorder.h"
#include "host/view/view.h"
#include "platform/freetype_fonts.h"
#include "platform/sdl_shell.h"
#include "scene/basepanel.h"

namespace orvi::test {
namespace {

// Marks the end of a batch: Deliver posts it after the test's events and quits the loop when it
// comes back.
constexpr platform::TShellMessage kDone = 0x7001;

// Gives each test a fresh shell, window and recording scene. A test pushes SDL events with the
// static helpers, calls Deliver so that they travel through OnInput into the view, then reads what
// m_scene recorded.
class InputSdl : public testing::Test {
 protected:
  void SetUp() override {
    // The dummy driver unless the run names another (the cursor test under a virtual X display).
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ResetHostGlobals();
    std::string error;
    m_shell = platform::CreateSdlShell(error);
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests use m_shell
    // and m_view unchecked. TearDown still runs, and resetting an empty pointer does nothing.
    ASSERT_NE(m_shell, nullptr) << error;
    ASSERT_TRUE(m_shell->CreateMainWindow("input", 640, 480 + kDockHeight, error)) << error;
    m_view = std::make_unique<TFormView>(*m_shell, m_start);
    m_view->InputScene = &m_scene;
    m_view->Panel = std::make_unique<TBasePanel>();
    // The panel starts below the dock, so a window y is the panel's y plus kDockHeight.
    m_view->Panel->SetBounds(0, kDockHeight, 640, 480);
    m_view->PanelTop = kDockHeight;
    m_view->ClientWidth = 640;
    m_view->ClientHeight = 480 + kDockHeight;
    // The handler reads m_view at the time of the call, so no event may be delivered after
    // TearDown has reset the view.
    m_shell->OnInput = [this](const platform::TInputEvent& e) { m_view->HandleInput(e); };
    ScreenMan = &m_screen;
  }
  void TearDown() override {
    ScreenMan = nullptr;
    // The view was built on *m_shell, so it goes before the shell. It also goes before m_scene,
    // which it points to through InputScene and which, being declared later, would otherwise be
    // destroyed first.
    m_view.reset();
    m_shell.reset();
    ResetHostGlobals();
  }

  // Hands every pushed event to the window, in order.
  void Deliver() {
    // Posted before Run, so the loop is sure to meet its end marker. The expectations after a
    // Deliver rely on the events pushed earlier being handled ahead of it.
    m_shell->Post(kDone);
    // Quit ends only this Run: tests call Deliver several times on the same shell.
    m_shell->Run([this](platform::TShellMessage m) {
      if (m == kDone) m_shell->Quit();
    });
  }
  static void Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    // SDL copies the event into its queue, so the local may go out of scope before Deliver runs.
    SDL_PushEvent(&e);
  }
  // Only the scancode is filled in and keysym.sym stays 0, so the expected codes can only come
  // from a mapping by scancode.
  static void Key(Uint32 type, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  // `which` is one of the SDL_WINDOWEVENT_ subtypes; it goes into window.event, while the event's
  // type stays SDL_WINDOWEVENT.
  static void Focus(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
  }

  TPlayerStart m_start;
  std::unique_ptr<platform::TAppShell> m_shell;
  std::unique_ptr<TFormView> m_view;
  TRecordingScene m_scene;
  TScreenManagerLink m_screen;
};

TEST_F(InputSdl, BeforeTheFirstActivationOnlyReleasesArrive) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Key(SDL_KEYDOWN, SDL_SCANCODE_A);
  Deliver();
  EXPECT_FALSE(m_scene.LeftHeld[0]);
  EXPECT_TRUE(m_scene.Calls.empty());
  EXPECT_TRUE(m_scene.Keys.empty());
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100);
  Key(SDL_KEYUP, SDL_SCANCODE_A);
  Deliver();
  // Exactly these two entries: the release gets through while input is still off, and the press
  // dropped earlier does not turn up late.
  EXPECT_EQ(m_scene.Calls, (std::vector<std::string>{"held0", "held1"}));
  // The recorder notes a press as the code and a release as -code - 1, here -66 for 0x41. The
  // extra 1 keeps a release of code 0 distinct from its press.
  EXPECT_EQ(m_scene.Keys, std::vector<std::int32_t>{-0x41 - 1});
  // The focus comes: input is on.
  Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Deliver();
  EXPECT_TRUE(m_view->InputEnabled);
  EXPECT_TRUE(m_scene.LeftHeld[0]);
  EXPECT_TRUE(m_scene.RawLeft);
}

TEST_F(InputSdl, ButtonsLatchOnBothLayersAndTheMiddleOneClearsAll) {
  m_view->StartActivation();  // the dummy driver reports no focus at all
  ASSERT_TRUE(m_view->InputEnabled);
  // Right, then left before the right is released.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 50, 60);
  // The later press wins: left becomes held and right is dropped, although the right button is
  // still down.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 60);
  Deliver();
  for (int layer : {0, 1}) {
    SCOPED_TRACE(layer);
    EXPECT_TRUE(m_scene.LeftHeld[layer]);
    EXPECT_FALSE(m_scene.RightHeld[layer]);
  }
  EXPECT_TRUE(m_scene.RawLeft);
  EXPECT_FALSE(m_scene.RawRight);
  // Releasing either clears both.
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 50, 60);
  Deliver();
  for (int layer : {0, 1}) EXPECT_FALSE(m_scene.LeftHeld[layer] || m_scene.RightHeld[layer]);

  // Right alone is latched this time, so the middle press below has something to clear on the
  // layers and in the raw pair.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 50, 60);
  Deliver();
  EXPECT_TRUE(m_scene.RightHeld[1]);
  EXPECT_TRUE(m_scene.RawRight);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 50, 60);
  Deliver();
  for (int layer : {0, 1}) EXPECT_FALSE(m_scene.LeftHeld[layer] || m_scene.RightHeld[layer]);
  EXPECT_FALSE(m_scene.RawLeft || m_scene.RawRight);
  // A press outside the panel (the dock) is not the scene's.
  m_scene.Calls.clear();
  // Row 5 lies above the panel, which starts at kDockHeight. The record was emptied first, so any
  // entry would come from this press.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 5);
  Deliver();
  EXPECT_TRUE(m_scene.Calls.empty());
}

// StartActivation is not called here, so the test also pins that motion and the wheel get through
// before input is enabled, unlike presses.
TEST_F(InputSdl, MotionIsInPanelCoordinatesAndTheWheelHonoursAFlippedDirection) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  // Window row 40 + kDockHeight has to arrive as panel row 40; x needs no shift because the
  // panel's left is 0.
  e.motion.y = 40 + kDockHeight;
  SDL_PushEvent(&e);
  Deliver();
  EXPECT_EQ(m_scene.MouseX[0], 30);
  EXPECT_EQ(m_scene.MouseY[0], 40);
  EXPECT_EQ(m_scene.MouseY[1], 40);
  struct TCase {
    Sint32 Y;
    Uint32 Direction;
    int Downs, Ups;
  };
  // The sign picks the direction and the size does not count: y = 2 gives one up, not two. A
  // flipped direction inverts the sign, so -1 is an up there, and 0 gives neither.
  const TCase kCases[] = {
      {-1, SDL_MOUSEWHEEL_NORMAL, 1, 0},  {2, SDL_MOUSEWHEEL_NORMAL, 0, 1},
      {-1, SDL_MOUSEWHEEL_FLIPPED, 0, 1}, {1, SDL_MOUSEWHEEL_FLIPPED, 1, 0},
      {0, SDL_MOUSEWHEEL_NORMAL, 0, 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.Y << " " << c.Direction);
    m_scene.WheelDowns = m_scene.WheelUps = 0;
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = c.Y;
    w.wheel.direction = c.Direction;
    SDL_PushEvent(&w);
    Deliver();
    EXPECT_EQ(m_scene.WheelDowns, c.Downs);
    EXPECT_EQ(m_scene.WheelUps, c.Ups);
  }
}

TEST_F(InputSdl, AnAutoRepeatIsIgnoredAndNoCodeOf256OrMoreArrives) {
  m_view->StartActivation();
  Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true);
  Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true);
  Deliver();
  // Three key-downs but one click, since two carry the repeat flag. After the release a new press
  // counts again, which makes two.
  EXPECT_EQ(m_scene.Clicks[0x20], 1);
  EXPECT_TRUE(m_scene.KeyDown[0x20]);
  Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  Deliver();
  EXPECT_EQ(m_scene.Clicks[0x20], 2);
  EXPECT_EQ(m_scene.Keys, (std::vector<std::int32_t>{0x20, -0x20 - 1, 0x20}));
  // The window's own key path: only codes below 256.
  m_scene.Keys.clear();
  // Called on the view directly, because the highest code in the key table test is 0x7B (F12). 255
  // is the last code let through and 256 the first dropped, for presses and releases alike.
  m_view->WMKeyDown(255, false);
  m_view->WMKeyDown(256, false);
  m_view->WMKeyDown(0x1000, false);
  m_view->WMKeyUp(256);
  EXPECT_EQ(m_scene.Keys, std::vector<std::int32_t>{255});
}

TEST_F(InputSdl, TheKeyTableKeyByKey) {
  m_view->StartActivation();
  struct TKey {
    SDL_Scancode Scancode;
    std::int32_t Code;  // -1: sends nothing
  };
  std::vector<TKey> keys;
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; letters[i] != '\0'; ++i) {
    const char name[2] = {letters[i], '\0'};
    // SDL returns SDL_SCANCODE_UNKNOWN for a name it does not know, which the check in the loop
    // below catches. Codes follow the alphabet: C, at i = 2, is 0x43.
    keys.push_back({SDL_GetScancodeFromName(name), 0x41 + i});
  }
  for (int d = 0; d <= 9; ++d) {
    const std::string name = std::to_string(d);
    // Looked up by name because SDL numbers the digit scancodes 1 to 9 and then 0, so adding d to
    // a base would go wrong. The keypad has its own range: 5 is 0x35, Keypad 5 is 0x65.
    keys.push_back({SDL_GetScancodeFromName(name.c_str()), 0x30 + d});
    const std::string pad = "Keypad " + name;
    keys.push_back({SDL_GetScancodeFromName(pad.c_str()), 0x60 + d});
  }
  for (int f = 1; f <= 12; ++f) {
    const std::string name = "F" + std::to_string(f);
    keys.push_back({SDL_GetScancodeFromName(name.c_str()), 0x70 + f - 1});
  }
  // Left and right modifiers share one code, as do Return and the keypad's Enter, so the scene
  // cannot tell them apart.
  const TKey named[] = {
      {SDL_SCANCODE_LEFT, 0x25},   {SDL_SCANCODE_UP, 0x26},      {SDL_SCANCODE_RIGHT, 0x27},
      {SDL_SCANCODE_DOWN, 0x28},   {SDL_SCANCODE_RETURN, 0x0D},  {SDL_SCANCODE_KP_ENTER, 0x0D},
      {SDL_SCANCODE_ESCAPE, 0x1B}, {SDL_SCANCODE_SPACE, 0x20},   {SDL_SCANCODE_LSHIFT, 0x10},
      {SDL_SCANCODE_RSHIFT, 0x10}, {SDL_SCANCODE_LCTRL, 0x11},   {SDL_SCANCODE_RCTRL, 0x11},
      {SDL_SCANCODE_LALT, 0x12},   {SDL_SCANCODE_RALT, 0x12},    {SDL_SCANCODE_F13, -1},
      {SDL_SCANCODE_CAPSLOCK, -1}, {SDL_SCANCODE_LGUI, -1},      {SDL_SCANCODE_TAB, -1},
      {SDL_SCANCODE_MINUS, -1},    {SDL_SCANCODE_KP_PERIOD, -1}, {SDL_SCANCODE_UNKNOWN, -1},
  };
  keys.insert(keys.end(), std::begin(named), std::end(named));
  for (const TKey& k : keys) {
    SCOPED_TRACE(SDL_GetScancodeName(k.Scancode));
    // Every key named by SDL's own name for it exists.
    if (k.Code >= 0) {
      ASSERT_NE(k.Scancode, SDL_SCANCODE_UNKNOWN);
    }
    m_scene.Keys.clear();
    Key(SDL_KEYDOWN, k.Scancode);
    Key(SDL_KEYUP, k.Scancode);
    Deliver();
    if (k.Code < 0) {
      EXPECT_TRUE(m_scene.Keys.empty());
    } else {
      // One press and one release, nothing more: Return, 0x0D, must record 13 and then -14.
      EXPECT_EQ(m_scene.Keys, (std::vector<std::int32_t>{k.Code, -k.Code - 1}));
    }
  }
}

TEST_F(InputSdl, LosingTheFocusReleasesTheButtons) {
  m_view->StartActivation();
  // The press and the focus loss go in one batch, so this also depends on their being handled in
  // the order pushed.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Focus(SDL_WINDOWEVENT_FOCUS_LOST);
  Deliver();
  EXPECT_FALSE(m_scene.LeftHeld[0]);
  EXPECT_FALSE(m_scene.LeftHeld[1]);
  // Without a project the game pauses: input is off until the focus is back.
  EXPECT_FALSE(m_view->InputEnabled);
  EXPECT_EQ(m_scene.Calls.back(), "scene.ClearKeys");
}

TEST_F(InputSdl, ACursorImageAndTheArrow) {
  if (SDL_GetDefaultCursor() == nullptr) GTEST_SKIP() << "this video driver has no cursors";
  platform::TCursorImage image;
  image.Width = 4;
  image.Height = 4;
  image.Pixels.assign(16, 0xFF00FF00u);
  image.HotX = 1;
  image.HotY = 2;
  m_shell->SetCursorImage(&image);
  EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
  m_shell->SetCursorImage(nullptr);
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
  // Pixels that do not match the size: the arrow.
  image.Pixels.resize(3);
  // Three pixels for a 4 x 4 image that needs 16. The arrow is already set, so this shows that the
  // mismatched image does not replace it.
  m_shell->SetCursorImage(&image);
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

TEST_F(InputSdl, TheToolbarBandIsDrawnOverTheWindowsPicture) {
  platform::TDisplay& display = m_shell->ScreenDevice();
  ASSERT_NE(display.OpenPicture(640, 480, 32), nullptr);
  std::vector<std::uint32_t> band(640 * kDockHeight, 0x123456);
  band[5 * 640 + 7] = 0xABCDEF;
  // The hook has to run within ShowPicture, as the window is read back right after it. It captures
  // the local band by reference, so it must be cleared before the test returns.
  display.ComposeHook = [&] { m_shell->DrawBand(0, 0, 640, kDockHeight, band.data()); };
  display.ShowPicture(0, kDockHeight);
  std::int32_t w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(platform::ReadShellPicture(*m_shell, w, h, pixels));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480 + kDockHeight);
  // The top byte is masked off because only the colour is compared.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(pixels[5 * 640 + 7] & 0xFFFFFF, 0xABCDEFu);
  // The band's last pixel, at its bottom right corner; together with the first pixel below it,
  // this fixes where the band ends.
  EXPECT_EQ(pixels[(kDockHeight - 1) * 640 + 639] & 0xFFFFFF, 0x123456u);
  // Below the band the picture (never written: black).
  EXPECT_EQ(pixels[kDockHeight * 640] & 0xFFFFFF, 0u);
  display.ComposeHook = nullptr;
  display.ClosePicture();
}

TEST(InputToolbar, CaptionsAreDrawnCentredWithTheDesktopFace) {
  platform::TFreeTypeFonts fonts({});
  if (fonts.Catalog().Faces().empty()) GTEST_SKIP() << "no fonts installed";
  TToolbar toolbar;
  toolbar.Buttons.push_back({"終了", kToolbarButtonWidth, kToolbarButtonHeight, nullptr});
  toolbar.Buttons.push_back({"画面切替", kToolbarButtonWidth, kToolbarButtonHeight, nullptr});
  const std::int32_t width = 2 * kToolbarButtonWidth;
  const std::vector<std::uint32_t> band = PaintToolbarBand(toolbar, width, fonts.Captions());
  ASSERT_EQ(band.size(), static_cast<std::size_t>(width * kDockHeight));
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    // The caption's ink inside the button's edges: dark pixels, their box centred.
    std::int32_t left = width, right = -1, top = kDockHeight, bottom = -1;
    // The buttons start at row 2. The scan leaves out one pixel on each side, so that a dark edge
    // is not taken for ink.
    for (std::int32_t y = 3; y < 2 + kToolbarButtonHeight - 1; ++y) {
      for (std::int32_t x = b * kToolbarButtonWidth + 1; x < (b + 1) * kToolbarButtonWidth - 1;
           ++x) {
        const std::uint32_t p = band[static_cast<std::size_t>(y) * width + x];
        // The green channel alone decides what counts as dark.
        if (((p >> 8) & 0xFF) < 0x60) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ASSERT_GE(right, left);
    const std::int32_t centre = b * kToolbarButtonWidth + kToolbarButtonWidth / 2;
    // The ink box, not the text's advance width, is measured, and glyphs have uneven margins,
    // hence the 3 pixels of tolerance. For the second button the centre is one and a half button
    // widths.
    EXPECT_NEAR((left + right) / 2.0, centre, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, 2 + kToolbarButtonHeight / 2.0, 3.0);
  }
}

}  // namespace
}  // namespace orvi::test
