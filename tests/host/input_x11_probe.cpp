// The main window on a real X display, for input_x11_test.sh: a window named "orvi-input-probe"
// with the toolbar, whose handlers print what reaches them, one line each: "focus", "key N" for
// a key latched into the scene, "click N" for toolbar button N. Escape, or 20 seconds, ends it.

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "host/input_recorder.h"
#include "host/view/view.h"
#include "platform/sdl_shell.h"
#include "scene/basepanel.h"

namespace {

constexpr orvi::platform::TShellMessage kTimeUp = 0x7002;

class TPrintingScene : public orvi::test::TRecordingScene {
 public:
  void SetKeyDown(std::int32_t code, bool down) override {
    TRecordingScene::SetKeyDown(code, down);
    if (down) std::printf("key %d\n", code);
    std::fflush(stdout);
  }
};

}  // namespace

int main() {
  using namespace orvi;
  std::string error;
  std::unique_ptr<platform::TAppShell> shell = platform::CreateSdlShell(error);
  if (!shell || !shell->CreateMainWindow("orvi-input-probe", 640, 480 + kDockHeight, error)) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  TPlayerStart start;
  TPrintingScene scene;
  TScreenManagerLink screen;
  ScreenMan = &screen;
  {
    TFormView view(*shell, start);
    view.InputScene = &scene;
    view.Panel = std::make_unique<TBasePanel>();
    view.Panel->SetBounds(0, kDockHeight, 640, 480);
    view.PanelTop = kDockHeight;
    view.ClientWidth = 640;
    view.ClientHeight = 480 + kDockHeight;
    for (int i = 0; i < 2; ++i) {
      view.Toolbar.Buttons.push_back(
          {i == 0 ? "A" : "B", kToolbarButtonWidth, kToolbarButtonHeight, [i] {
             std::printf("click %d\n", i);
             std::fflush(stdout);
           }});
    }
    shell->OnInput = [&](const platform::TInputEvent& e) {
      if (e.Kind == platform::TInputKind::FocusGained) {
        std::printf("focus\n");
        std::fflush(stdout);
      }
      view.HandleInput(e);
      if (e.Kind == platform::TInputKind::KeyDown && e.Key == 0x1B) shell->Quit();
    };
    shell->Show();
    view.StartActivation();
    std::printf("shown\n");
    std::fflush(stdout);
    platform::TAppShell* s = shell.get();
    std::thread timer([s] {
      std::this_thread::sleep_for(std::chrono::seconds(20));
      s->Post(kTimeUp);
    });
    timer.detach();
    shell->Run([&](platform::TShellMessage m) {
      if (m == kTimeUp) shell->Quit();
    });
  }
  ScreenMan = nullptr;
  // The timer thread may still sleep: the process's end takes it.
  shell.reset();
  return 0;
}
