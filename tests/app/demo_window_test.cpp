// The demo game in a real SDL window in the test's own process: the SDL shell under the video
// driver the run names (the dummy one unless told otherwise) and the software renderer, the
// main window's frames paced by the frame thread over a replaceable clock that gives each frame
// 16 ms, and the demo's clicks pushed as SDL events. After each present the window's picture,
// read back from the renderer, shows in its panel area the headless run's picture of the same
// frame.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_oracle.h"
#include "demo/demo_game.h"
#include "host/hostglobals.h"
#include "host/view/view.h"
#include "platform/dialogs.h"
#include "platform/frame_thread.h"
#include "platform/freetype_fonts.h"
#include "platform/sdl_shell.h"
#include "platform/tempfolder.h"
#include "support/temp_dir.h"
#include "tools/orvirun/runner.h"

namespace orvi::test {
namespace {

using namespace orvi::demo;

// Every reading is 16 ms after the one before: the frame thread's first reading starts its
// pacing, and each later one is a frame of 16 ms, as the headless run's fixed clock gives.
class TSteppingClock : public platform::TMonotonicClock {
 public:
  std::uint64_t Milliseconds() override { return m_now.fetch_add(16); }

 private:
  std::atomic<std::uint64_t> m_now{0};
};

struct TPress {
  Uint32 Type;        // SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP
  std::int32_t X, Y;  // panel coordinates
};

// The demo's clicks: on the logo (frames 9 to 11), then on the moved picture (19 to 21), which
// brings the message.
std::map<std::int32_t, TPress> Clicks() {
  const std::int32_t x1 = kLogoLeft + 24, y1 = kLogoTop + kLogoHeight / 2;
  const std::int32_t x2 = kMovedLeft + kLogo2Width / 2, y2 = kMovedTop + kLogo2Height / 2;
  return {{9, {SDL_MOUSEMOTION, x1, y1}},      {10, {SDL_MOUSEBUTTONDOWN, x1, y1}},
          {11, {SDL_MOUSEBUTTONUP, x1, y1}},   {19, {SDL_MOUSEMOTION, x2, y2}},
          {20, {SDL_MOUSEBUTTONDOWN, x2, y2}}, {21, {SDL_MOUSEBUTTONUP, x2, y2}}};
}

std::string HeadlessInput() {
  std::string text;
  for (const auto& [frame, p] : Clicks()) {
    text += std::to_string(frame) + " " +
            (p.Type == SDL_MOUSEMOTION
                 ? "move " + std::to_string(p.X) + " " + std::to_string(p.Y)
                 : std::string(p.Type == SDL_MOUSEBUTTONDOWN ? "down left" : "up")) +
            "\n";
  }
  return text;
}

void Push(const TPress& p, std::int32_t top) {
  SDL_Event e{};
  e.type = p.Type;
  if (p.Type == SDL_MOUSEMOTION) {
    e.motion.x = p.X;
    e.motion.y = p.Y + top;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = p.Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = p.X;
    e.button.y = p.Y + top;
  }
  SDL_PushEvent(&e);
}

// The panel's rectangle of the window's picture as 8-bit RGB.
TRgbFrame PanelOf(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t left,
                  std::int32_t top) {
  TRgbFrame frame{kSceneWidth, kSceneHeight, {}};
  frame.Rgb.reserve(static_cast<std::size_t>(kSceneWidth) * kSceneHeight * 3);
  for (std::int32_t y = 0; y < kSceneHeight; ++y) {
    for (std::int32_t x = 0; x < kSceneWidth; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(top + y) * width + left + x];
      frame.Rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      frame.Rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      frame.Rgb.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return frame;
}

class DemoWindow : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // the run may name X11 (under Xvfb)
    setenv("SDL_RENDER_DRIVER", "software", 1);
    const std::string runtime = m_dir.File("run");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  // The headless run's picture of each frame up to `frames`, with the same clicks.
  std::map<std::int32_t, TRgbFrame> Headless(std::int32_t frames) {
    const std::string input = m_dir.File("input.txt");
    const std::string text = HeadlessInput();
    WriteFileBytes(input, std::vector<std::uint8_t>(text.begin(), text.end()));
    std::string at;
    for (std::int32_t k = 1; k <= frames; ++k) at += (k > 1 ? "," : "") + std::to_string(k);
    std::ostringstream out, err;
    const int code = run::Main({DemoFolder(), "--input", input, "--frames", std::to_string(frames),
                                "--png", m_dir.File("h.png"), "--png-at", at},
                               out, err);
    EXPECT_LE(code, 1) << err.str();
    std::map<std::int32_t, TRgbFrame> pictures;
    for (std::int32_t k = 1; k <= frames; ++k) {
      TRgbFrame picture = ReadPngRgb(run::FramePngName(m_dir.File("h.png"), k));
      if (picture.Width > 0) pictures[k] = std::move(picture);
    }
    return pictures;
  }

  TTempDir m_dir;
};

TEST_F(DemoWindow, EachPresentShowsTheHeadlessFrame) {
  ORVI_REQUIRE_DEMO_FONT();
  // Past the second press, into the reveal of the message it brings.
  const std::int32_t kFrames = 40;
  const char* only = std::getenv("ORVI_DEMO_WINDOW_FRAMES");  // the X run looks at fewer
  const std::int32_t frames = only != nullptr ? std::atoi(only) : kFrames;
  const std::map<std::int32_t, TRgbFrame> headless = Headless(frames);
  ASSERT_EQ(static_cast<std::int32_t>(headless.size()), frames);

  ResetHostGlobals();
  // The installed fonts, as orvirun has them (the test's fonts.conf, in FONTCONFIG_FILE).
  platform::TFreeTypeFonts fonts(platform::TFontLayerOptions{});
  InitViewUnit(&fonts.Catalog(), &fonts.Rasterizer());
  std::string error;
  std::unique_ptr<platform::TAppShell> shell = platform::CreateSdlShell(error);
  ASSERT_NE(shell, nullptr) << error;
  ASSERT_TRUE(shell->CreateMainWindow(kMainCaption, 0, 0, error)) << error;
  // The driver the run named, not a fallback.
  ASSERT_NE(SDL_GetCurrentVideoDriver(), nullptr);
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"));
  platform::TScriptedDialogs dialogs;
  TSteppingClock clock;
  std::ostringstream log;
  TPlayerStart start;
  start.Params = {DemoFolder()};
  start.Dialogs = &dialogs;
  start.Err = &log;
  start.FrameClock = &clock;
  start.FontCatalog = &fonts.Catalog();
  start.FontRasterizer = &fonts.Rasterizer();
  start.Captions = &fonts.Captions();
  const std::unique_ptr<platform::TPrivateTempFolder> saves =
      platform::TPrivateTempFolder::Create();
  ASSERT_NE(saves, nullptr);
  start.SaveFolders.CanCreateFilesIn = [](const std::string&) { return false; };
  start.SaveFolders.UserDataFolder = [&saves] { return std::optional<std::string>(saves->Path()); };
  std::int32_t presented = 0;
  std::vector<std::string> differences;
  {
    TFormView view(*shell, start);
    view.FormCreate();
    ASSERT_FALSE(StopFlag) << log.str();
    shell->Show();
    view.StartActivation();
    const std::map<std::int32_t, TPress> clicks = Clicks();
    view.EndVideoFrame = [&] {
      ++presented;
      std::int32_t width = 0, height = 0;
      std::vector<std::uint32_t> pixels;
      if (!platform::ReadShellPicture(*shell, width, height, pixels) ||
          width < view.PanelLeft + kSceneWidth || height < view.PanelTop + kSceneHeight) {
        differences.push_back("frame " + std::to_string(presented) + ": no picture");
      } else {
        const auto expected = headless.find(presented);
        const std::string difference =
            expected == headless.end()
                ? "no headless picture"
                : FrameDifference(expected->second,
                                  PanelOf(pixels, width, view.PanelLeft, view.PanelTop));
        if (!difference.empty())
          differences.push_back("frame " + std::to_string(presented) + ": " + difference);
      }
      // The next frame's input goes into SDL's queue before the frame thread posts that frame.
      if (const auto next = clicks.find(presented + 1); next != clicks.end())
        Push(next->second, view.PanelTop);
      if (presented >= frames) shell->Quit();
    };
    // The window's creation posted the deferred start-up, which starts the frame thread.
    shell->Run([&view](platform::TShellMessage m) { view.HandleMessage(m); });
    view.FormClose();
  }
  FreeViewUnit();
  ResetHostGlobals();
  EXPECT_EQ(presented, frames) << log.str();
  EXPECT_TRUE(differences.empty()) << differences.front();
}

}  // namespace
}  // namespace orvi::test
