// The main window's input, activation and window messages: what the window latches into the
// scene (the scene consumes it in its next frame), and how the game and its media pause and
// resume with the application's focus.

#include "core/sysutils.h"
#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "host/view/loopthread.h"
#include "host/view/view.h"
#include "scene/basepanel.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "script/project/project.h"

namespace orvi {
namespace {

// The global scene root; nothing while there is none.
class TGlobalInputScene : public TInputScene {
 public:
  bool Exists() const override { return GlobalScene() != nullptr; }
  void SetHeld(std::int32_t layer, bool left, bool right) override {
    if (TOrviBase* l = Layer(layer)) {
      l->SetLeftHeld(left);
      l->SetRightHeld(right);
    }
  }
  void SetMousePos(std::int32_t layer, std::int32_t x, std::int32_t y) override {
    if (TOrviBase* l = Layer(layer)) l->SetMousePos({x, y});
  }
  void SetRawPress(bool left, bool right) override {
    if (TOrviBase* l = Active()) {
      l->SetRawLeftPress(left);
      l->SetRawRightPress(right);
    }
  }
  void SetRawWheelDown() override {
    if (TOrviBase* l = Active()) l->SetRawWheelDown(true);
  }
  void SetRawWheelUp() override {
    if (TOrviBase* l = Active()) l->SetRawWheelUp(true);
  }
  void SetKeyDown(std::int32_t code, bool down) override {
    if (TOrviBaseList* s = GlobalScene()) s->SetKeyDown(code, down);
  }
  void SetKeyClicked(std::int32_t code, bool clicked) override {
    if (TOrviBaseList* s = GlobalScene()) s->SetKeyClicked(code, clicked);
  }
  void ClearKeys() override {
    if (TOrviBaseList* s = GlobalScene()) s->ClearKeys();
  }
  void ReleaseSurfaces() override {
    if (TOrviBaseList* s = GlobalScene()) s->ReleaseSurfaces();
  }
  void RestoreSurfaces() override {
    if (TOrviBaseList* s = GlobalScene()) s->RestoreSurfaces();
  }

 private:
  static TOrviBase* Layer(std::int32_t i) {
    TOrviBaseList* s = GlobalScene();
    return s != nullptr ? s->GetLayer(i) : nullptr;
  }
  static TOrviBase* Active() {
    TOrviBaseList* s = GlobalScene();
    return s != nullptr ? s->GetActiveLayer() : nullptr;
  }
};

TGlobalInputScene GlobalInputScene;

constexpr std::int32_t kKeyCount = 256;

}  // namespace

TInputScene& TFormView::Input() {
  return InputScene != nullptr ? *InputScene : GlobalInputScene;
}

void TFormView::WireInput() {
  m_shell.OnInput = [this](const platform::TInputEvent& e) { HandleInput(e); };
  m_shell.ScreenDevice().ComposeHook = [this] { ComposeToolbar(); };
}

void TFormView::HandleInput(const platform::TInputEvent& e) {
  using platform::TInputKind;
  const bool inToolbar = ToolbarShown() && e.Y >= 0 && e.Y < kDockHeight;
  const bool inPanel = Panel && e.X >= PanelLeft && e.X < PanelLeft + Panel->PanelWidth &&
                       e.Y >= PanelTop && e.Y < PanelTop + Panel->PanelHeight;
  switch (e.Kind) {
    case TInputKind::MouseDown:
      if (inToolbar) {
        // A button clicks on its release over it, as a push button does.
        if (e.Button == platform::TMouseButton::Left) {
          m_pressedButton = ToolbarButtonAt(Toolbar, e.X, e.Y);
        }
        return;
      }
      if (inPanel) PanelMouseDown(e.Button);
      return;
    case TInputKind::MouseUp: {
      const std::int32_t pressed = m_pressedButton;
      m_pressedButton = -1;
      if (pressed >= 0) {
        if (e.Button == platform::TMouseButton::Left && inToolbar &&
            ToolbarButtonAt(Toolbar, e.X, e.Y) == pressed &&
            pressed < static_cast<std::int32_t>(Toolbar.Buttons.size()) &&
            Toolbar.Buttons[pressed].OnClick) {
          // The handler may switch the display, which rebuilds this toolbar: call a copy.
          const std::function<void()> click = Toolbar.Buttons[pressed].OnClick;
          click();
        }
        return;
      }
      // The panel holds the mouse while a button is down: every release reaches it.
      PanelMouseUp();
      return;
    }
    case TInputKind::MouseMove:
      // Over the shown toolbar the toolbar has the mouse.
      if (inToolbar) return;
      if (inPanel) {
        PanelMouseMove(e.X - PanelLeft, e.Y - PanelTop);
      } else {
        FormMouseMove(e.Y);
      }
      return;
    case TInputKind::WheelDown:
      FormMouseWheelDown();
      return;
    case TInputKind::WheelUp:
      FormMouseWheelUp();
      return;
    case TInputKind::KeyDown:
      WMKeyDown(e.Key, e.Repeat);
      return;
    case TInputKind::KeyUp:
      WMKeyUp(e.Key);
      return;
    case TInputKind::FocusGained:
      ApplicationEventsActivate();
      return;
    case TInputKind::FocusLost:
      // A release made in another window never comes here: let go of the buttons now.
      m_pressedButton = -1;
      PanelMouseUp();
      ApplicationEventsDeactivate();
      return;
  }
}

void TFormView::PanelMouseDown(platform::TMouseButton button) {
  TInputScene& scene = Input();
  if (!InputEnabled || !scene.Exists()) return;
  const bool left = button == platform::TMouseButton::Left;
  const bool right = button == platform::TMouseButton::Right;
  // A middle button (any other) clears all four.
  scene.SetHeld(0, left, right);
  scene.SetHeld(1, left, right);
  scene.SetRawPress(left, right);
}

void TFormView::PanelMouseUp() {
  TInputScene& scene = Input();
  if (!scene.Exists()) return;
  scene.SetHeld(0, false, false);
  scene.SetHeld(1, false, false);
}

void TFormView::PanelMouseMove(std::int32_t x, std::int32_t y) {
  TInputScene& scene = Input();
  if (!scene.Exists() || ScreenMan == nullptr) return;
  scene.SetMousePos(0, x, y);
  scene.SetMousePos(1, x, y);
  if (ScreenMan->IsFullScreen() && Panel && ClientHeight == Panel->PanelHeight) {
    if (y == 0) {
      ShowToolbar(true);
    } else if (Toolbar.Visible) {
      ShowToolbar(false);
    }
  }
}

void TFormView::FormMouseMove(std::int32_t y) {
  if (ScreenMan == nullptr || !ScreenMan->IsFullScreen() || !Panel ||
      ClientHeight <= Panel->PanelHeight) {
    return;
  }
  if (y == 0) {
    ShowToolbar(true);
  } else if (Toolbar.Visible) {
    ShowToolbar(false);
  }
}

void TFormView::FormMouseWheelDown() {
  if (Input().Exists()) Input().SetRawWheelDown();
}

void TFormView::FormMouseWheelUp() {
  if (Input().Exists()) Input().SetRawWheelUp();
}

void TFormView::WMKeyDown(std::int32_t key, bool repeat) {
  if (repeat || !InputEnabled) return;
  TInputScene& scene = Input();
  if (key < 0 || key >= kKeyCount || !scene.Exists()) return;
  scene.SetKeyDown(key, true);
  scene.SetKeyClicked(key, true);
}

void TFormView::WMKeyUp(std::int32_t key) {
  TInputScene& scene = Input();
  if (key < 0 || key >= kKeyCount || !scene.Exists()) return;
  scene.SetKeyDown(key, false);
}

void TFormView::SetMouseX(std::int32_t x) {
  std::int32_t cx = 0, cy = 0;
  if (!m_shell.GetMousePosition(cx, cy)) return;
  m_shell.WarpMouse(x + PanelLeft, cy);
}

void TFormView::SetMouseY(std::int32_t y) {
  std::int32_t cx = 0, cy = 0;
  if (!m_shell.GetMousePosition(cx, cy)) return;
  m_shell.WarpMouse(cx, y + PanelTop);
}

std::int32_t TFormView::WindowMessage(std::uint32_t message, std::uint32_t wParam,
                                      std::uint32_t lParam) {
  // The window has no handle the library could use: 0 stands for it.
  const TWindowMessageRecord record{0, message, wParam, lParam};
  switch (message) {
    case WM_WMPEVENT_FIRST:
    case WM_WMPEVENT_SECOND:
    case WM_WMPEVENT_THIRD:
      if (MediaEvents.WmpmanProcessEvent != nullptr) MediaEvents.WmpmanProcessEvent(&record);
      return 0;
    case WM_VIDEOEVENT:
    case WM_DISPLAYCHANGE:
      if (MediaEvents.VidmanProcessEvent != nullptr) MediaEvents.VidmanProcessEvent(&record);
      return 0;
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are the system's own.
      const std::uint32_t command = wParam & 0xFFF0;
      if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 1;
      return 0;
    }
    default:
      return 0;
  }
}

void TFormView::ApplicationEventsDeactivate() {
  if (!m_active) return;
  m_active = false;
  if (Project != nullptr && Project->PauseInactive == 0) return;
  TraceLog("ApplicationEventsDeactivate", 0);
  // The frame thread is paused through its own flag: a thread stopped at an arbitrary point
  // (inside a lock, in the middle of a hand-off) could never be resumed safely.
  if (LoopThread) LoopThread->Suspend();
  if (!Input().Exists()) return;
  InputEnabled = false;
  if (VideoMan != nullptr) VideoMan->SuspendAll();
  if (WmpMan != nullptr && WmpMan->IsActive()) WmpMan->SuspendAll();
  if (OggMan != nullptr && OggMan->IsActive()) OggMan->SuspendAll();
  if (CdAudioMan != nullptr && CdAudioMan->IsActive()) CdAudioMan->SuspendAll();
  if (CdAudioMan != nullptr) CdAudioMan->RestoreVolume();
  if (MidiMan != nullptr && MidiMan->IsActive()) MidiMan->SuspendAll();
  Input().ClearKeys();
}

void TFormView::ApplicationEventsActivate() {
  if (m_active) return;
  m_active = true;
  if (Project != nullptr && Project->PauseInactive == 0) {
    // The game ran on while the window was inactive; only input was off until now.
    if (Input().Exists()) InputEnabled = true;
    return;
  }
  TraceLog("ApplicationEventsActivate", 0);
  if (LoopThread) LoopThread->Resume();
  if (!Input().Exists()) return;
  InputEnabled = true;
  if (VideoMan != nullptr) VideoMan->ResumeAll();
  if (WmpMan != nullptr && WmpMan->IsActive()) WmpMan->ResumeAll();
  if (OggMan != nullptr && OggMan->IsActive()) OggMan->ResumeAll();
  if (CdAudioMan != nullptr) {
    CdAudioMan->SaveVolume();
    if (CdAudioMan->IsActive()) CdAudioMan->ResumeAll();
  }
  if (MidiMan != nullptr && MidiMan->IsActive()) MidiMan->ResumeAll();
}

void TFormView::StartActivation() {
  if (m_shell.StartsActive()) ApplicationEventsActivate();
}

void TFormView::DXSoundRestore() {
  if (WmpMan != nullptr) WmpMan->Restore();
  if (OggMan != nullptr) OggMan->Restore();
}

}  // namespace orvi
