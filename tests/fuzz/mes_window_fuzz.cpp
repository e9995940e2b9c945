// Drives a message window of a test scene from arbitrary bytes: markup given to its text, then a
// run of operations a game's scripts and its player may give it in any order (frame ticks of any
// length, page changes, scroll, pausing, sizes, font settings, the mouse over its links with
// presses and hit tests, paints, lost and regained surfaces, a new text, the event queue taken).
//
// Bytes up to the first zero byte are the markup (lines split at LF; variables and history-only
// characters are refused, as their expressions could call anything); each later pair of bytes
// is an operation and its argument. Whatever the order, the window keeps a page index that is
// -1..count-1, its plain text reads, and nothing raises but the A tag's error.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/fontnames.h"
#include "graphics/dibx.h"
#include "host/hostglobals.h"
#include "platform/fonts.h"
#include "scene/qitemex/mes.h"
#include "scene/qitems/orvibase.h"
#include "scene/scene_display.h"
#include "support/fake_font_rasterizer.h"
#include "support/scene_fixture.h"
#include "text/fontpixels/fontpixels.h"

namespace {

class TFuzzCatalog : public orvi::platform::TFontCatalog {
 public:
  std::vector<orvi::platform::TFontFace> Faces() const override {
    return {{"ＭＳ ゴシック", true, true, orvi::SHIFTJIS_CHARSET}};
  }
  bool JapaneseSystem() const override { return true; }
};

class TFuzzDisplay : public orvi::TSceneDisplay {
 public:
  orvi::TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return 32; }
};

constexpr std::int32_t kSceneWidth = 96;
constexpr std::int32_t kSceneHeight = 64;
constexpr int kMaxOperations = 96;

bool HasVariables(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find("VAR") != std::string::npos || upper.find("HISTCHAR") != std::string::npos;
}

void SetMarkup(orvi::TOrviMes& window, std::string_view text) {
  std::string lines(text);
  for (char& c : lines) {
    if (c == '\n') c = '\r';
  }
  try {
    window.SetText(lines);
  } catch (const orvi::EOrviError& e) {
    if (std::string(e.what()) != "<A>タグにHREF値がありません") std::abort();
  }
}

void Check(const orvi::TOrviMes& window) {
  const std::int32_t index = window.GetIndex();
  if (index < -1 || index >= std::max(1, window.GetCount())) std::abort();
  if (window.GetCount() == 0 && !window.GetText().empty()) std::abort();
  (void)window.GetPlaying();
  (void)window.GetPlayMode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t end = bytes.find('\0');
  const std::string_view markup = bytes.substr(0, end);
  if (HasVariables(markup)) return 0;
  const std::string_view operations =
      end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);

  static TFuzzCatalog catalog;
  static orvi::test::TFakeFontRasterizer rasterizer;
  static TFuzzDisplay display;
  orvi::SceneDisplay = &display;
  orvi::FontPixelMan = std::make_unique<orvi::TFontPixelManager>(catalog, rasterizer);
  orvi::FrameElapsed = 16;
  {
    orvi::test::TTestScene scene(kSceneWidth, kSceneHeight);
    orvi::TOrviBase& layer = *scene.Layer;
    auto* window = orvi::NewObject<orvi::TOrviMes>(scene);
    window->SetName("mes");
    window->SetParent(&layer);
    window->SetBounds(4, 6, 64, 40);
    window->SetWidth(64);
    window->SetHeight(40);
    window->SetFontHeight(10);
    window->SetOnPlayStart("s");
    window->SetOnPlaying("p");
    window->SetOnPlayEnd("e");
    window->SetOnLink("l");
    window->SetOnNotify("n");
    SetMarkup(*window, markup);
    Check(*window);

    int count = 0;
    for (std::size_t i = 0; i + 1 < operations.size() && count < kMaxOperations; i += 2, ++count) {
      const auto op = static_cast<std::uint8_t>(operations[i]);
      const auto arg = static_cast<std::uint8_t>(operations[i + 1]);
      const auto signedArg = static_cast<std::int8_t>(arg);
      switch (op % 20) {
        case 0:
        case 1:
          orvi::FrameElapsed = arg % 161;
          window->Tick();
          break;
        case 2:
          window->SetIndex(signedArg);
          break;
        case 3:
          window->SetScrollY(signedArg * 4);
          break;
        case 4:
          window->SetPaused((arg & 1) != 0);
          break;
        case 5:
          window->SetTextPaused((arg & 1) != 0);
          break;
        case 6:
          layer.SetMousePos(orvi::TPoint{arg % kSceneWidth - 2, arg / 4 % kSceneHeight});
          window->MouseMove();
          break;
        case 7:
          layer.SetLeftPress(true);
          window->MouseLeftDown();
          break;
        case 8:
          window->MouseLeave();
          break;
        case 9:
          window->SetCaptureLink((arg & 1) != 0);
          window->SetIgnoreMouse(arg >> 5);
          (void)window->HitTest(orvi::TPoint{arg % kSceneWidth, arg / 3 % kSceneHeight},
                                (arg & 2) != 0 ? orvi::kHitHover : orvi::kHitLeftPress);
          break;
        case 10:
          scene.Draw();
          break;
        case 11:
          window->SetWidth(arg);
          break;
        case 12:
          window->SetHeight(arg);
          break;
        case 13:
          SetMarkup(*window, markup.substr(0, arg % (markup.size() + 1)));
          break;
        case 14:
          window->SetDelay(signedArg);
          break;
        case 15:
          window->SetTextDelay(signedArg * 8);
          break;
        case 16:
          window->ReleaseSurfaces();
          window->RestoreSurfaces();
          break;
        case 17:
          window->SetFontHeight(arg % 40);
          window->SetAntiAlias((arg & 0x40) != 0);
          window->SetFontBorder(arg >> 6);
          break;
        case 18:
          window->SetOnNotify((arg & 1) != 0 ? "n" : "");
          window->SetOnPlayStart((arg & 2) != 0 ? "s" : "");
          break;
        case 19:
          // The handlers ran: the queue is empty again.
          scene.GetEvents().Clear();
          break;
      }
      Check(*window);
    }
    window->DetachAndFree();
  }
  orvi::FontPixelMan.reset();
  orvi::SceneDisplay = nullptr;
  return 0;
}
