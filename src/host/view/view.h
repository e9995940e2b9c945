#pragma once

// The program's entry and the main window's creation: the single-instance guard, the choice
// between the settings dialog and the player, the window and everything its creation does before
// the first frame, and the start-up and shutdown of the window's unit. The deferred start-up
// (sound, media and screen managers, the frame thread) runs on WM_INITGAME, which the window
// posts to itself last.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/savepath.h"
#include "host/view/mediastart.h"
#include "platform/caption_painter.h"
#include "platform/dialogs.h"
#include "platform/font_rasterizer.h"
#include "platform/fonts.h"
#include "platform/frame_thread.h"
#include "platform/shell.h"

namespace orvi {

class TBasePanel;
class TCursorPort;
class TLoopThread;
class TProject;
class TVrFileManager;

// The private message that runs the deferred start-up.
inline constexpr platform::TShellMessage WM_INITGAME = 0x6B1;
// One frame, for a component that has the window; nothing in the player sends it.
inline constexpr platform::TShellMessage WM_FRAMETICK = 0x6B0;
// Asks the window to close once the loop takes it.
inline constexpr platform::TShellMessage WM_CLOSE = 0x0010;
// The caption of the box of a failed deferred start-up or frame.
inline constexpr const char* kInfoCaption = "情報";

inline constexpr const char* kMainCaption = "OrviPlayer";
inline constexpr const char* kErrorCaption = "エラー";
inline constexpr const char* kConfigSwitch = "/config";
// Until the settings dialog exists, "/config" says so and ends.
inline constexpr const char* kNoSettingsDialog = "設定ダイアログはまだ使えません";

inline constexpr std::int32_t kToolbarButtonWidth = 67;
inline constexpr std::int32_t kToolbarButtonHeight = 18;
// The dock is its buttons' height and 4 pixels more.
inline constexpr std::int32_t kDockHeight = kToolbarButtonHeight + 4;

// The question of the exit button, with the game's title for %s.
inline constexpr const char* kConfirmExitJapanese = "「%s」を終了しますか？";
inline constexpr const char* kConfirmExitEnglish = "Do you want to exit %s?";
// The window messages the window forwards or answers.
inline constexpr std::uint32_t WM_WMPEVENT_FIRST = 0x680;
inline constexpr std::uint32_t WM_WMPEVENT_SECOND = 0x681;
inline constexpr std::uint32_t WM_VIDEOEVENT = 0x682;
inline constexpr std::uint32_t WM_WMPEVENT_THIRD = 0x683;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uint32_t SC_MONITORPOWER = 0xF170;
// The pixel size of the toolbar's captions.
inline constexpr std::int32_t kToolbarCaptionSize = 12;

struct TToolbarButton {
  std::string Caption;
  std::int32_t Width = kToolbarButtonWidth;
  std::int32_t Height = kToolbarButtonHeight;
  // Wired by the window's input handling; unset does nothing.
  std::function<void()> OnClick;
};

// The toolbar in the dock at the top of the window: borderless, one row of buttons.
struct TToolbar {
  bool Border = false;
  bool Visible = true;
  std::int32_t Height = kToolbarButtonHeight;
  std::vector<TToolbarButton> Buttons;
};

// The button of `toolbar` at (x, y) of its band (buttons side by side from the left, 2 pixels
// below the band's top), or -1.
std::int32_t ToolbarButtonAt(const TToolbar& toolbar, std::int32_t x, std::int32_t y);
// The band of `width` x kDockHeight pixels (0x00RRGGBB, top row first): the dock's grey, each
// button raised with its caption centred.
std::vector<std::uint32_t> PaintToolbarBand(const TToolbar& toolbar, std::int32_t width,
                                            platform::TCaptionPainter& captions);

// What the window latches into the scene (the global scene root unless a test gives its own).
class TInputScene {
 public:
  virtual ~TInputScene() = default;
  // Whether there is a scene (Bases).
  virtual bool Exists() const = 0;
  // Layer 0 or 1.
  virtual void SetHeld(std::int32_t layer, bool left, bool right) = 0;
  virtual void SetMousePos(std::int32_t layer, std::int32_t x, std::int32_t y) = 0;
  // The active layer's raw presses and wheel flags.
  virtual void SetRawPress(bool left, bool right) = 0;
  virtual void SetRawWheelDown() = 0;
  virtual void SetRawWheelUp() = 0;
  // Codes 0..255.
  virtual void SetKeyDown(std::int32_t code, bool down) = 0;
  virtual void SetKeyClicked(std::int32_t code, bool clicked) = 0;
  virtual void ClearKeys() = 0;
  virtual void ReleaseSurfaces() = 0;
  virtual void RestoreSurfaces() = 0;
};

struct TDock {
  bool Visible = true;
  std::int32_t Height = 0;
};

// What the program gets from its surroundings. The entry takes no other input.
struct TPlayerStart {
  // The command-line parameters (host paths, or switches such as "/config" and "/d3d").
  std::vector<std::string> Params;
  // The program's own file (a host path).
  std::string ProgramFile;
  // The boxes; must be set.
  platform::TMessageDialogs* Dialogs = nullptr;
  // Makes the application shell, or null with the reason (CP932).
  std::function<std::unique_ptr<platform::TAppShell>(std::string& error)> MakeShell;
  // The user's copy of "game.ini" (a host path), "" for none.
  std::string UserGameIni;
  // How the project chooses the folder of "save.dat".
  TSaveFolderCalls SaveFolders = TSaveFolderCalls::Platform();
  // The text of an error box, the script log and the start-up notes, as UTF-8 lines; null for
  // none.
  std::ostream* Err = nullptr;
  // Handles the private messages after the window's own (the frame thread's hand-offs are not
  // passed on).
  std::function<void(platform::TShellMessage)> OnMessage;
  // The media start-up; null for the interim one (TInterimMediaStartup).
  TMediaStartup* Media = nullptr;
  // The clock the frame thread paces by; null for the system's monotonic clock.
  platform::TMonotonicClock* FrameClock = nullptr;
  // The installed fonts the glyph renderer lists and rasterises; null for none.
  const platform::TFontCatalog* FontCatalog = nullptr;
  platform::TFontRasterizer* FontRasterizer = nullptr;
  // The toolbar's captions; null draws the buttons without them.
  platform::TCaptionPainter* Captions = nullptr;
  // Whether the system's language is Japanese; unset answers yes.
  std::function<bool()> JapaneseSystem;
};

// The scene as a frame drives it.
class TFrameScene {
 public:
  virtual ~TFrameScene() = default;
  virtual void UpdateInput() = 0;
  virtual void Tick() = 0;
  virtual void Draw() = 0;
  // Empties the dirty-rectangle lists of layer 0 and layer 1.
  virtual void ClearDirtyLists() = 0;
};

// The main window.
class TFormView {
 public:
  TFormView(platform::TAppShell& shell, TPlayerStart& start);
  // Frees the project, the built-in functions, the variable table, the scene and the panel, in
  // this order, and unhooks the window from the host hooks and the file manager.
  ~TFormView();
  TFormView(const TFormView&) = delete;
  TFormView& operator=(const TFormView&) = delete;

  // The window's creation, steps 1 to 14 (see view.cpp). An error of any step goes to the
  // caller, which shows it and ends the program.
  void FormCreate();
  // A private message from the loop.
  void HandleMessage(platform::TShellMessage message);

  // WM_INITGAME: InitGame; when it raises, both stop flags, the "情報" box with its text and the
  // window closed; otherwise a game that stopped itself gets WM_CLOSE posted.
  void WMInitGame();
  // The deferred start-up: the sound device, the media start-up, the colour tables, the scene's
  // size, the panel's place and the frame thread (see frameloop.cpp).
  void InitGame();
  // One frame, main thread only (see frameloop.cpp for its steps).
  void FrameTick();
  // WM_FRAMETICK: one FrameTick.
  void WMFrameTick();
  // The window closes: StopFlag, then ShutdownGame.
  void FormClose();
  // The frame thread, the project (its exit page and status save), the built-in functions, the
  // variable table, the scene globals, then the media; each once.
  void ShutdownGame();

  // Stand-ins for the steps whose owners are not built yet; unset, each does nothing (but see
  // ProcessRequests).
  // The sound device of the deferred start-up (its errors are ignored).
  std::function<void()> InitSoundDevice;
  // Replaces the project's pending game load and save of a frame in tests; unset, the project's
  // own runs. True when a game was loaded.
  std::function<bool()> ProcessRequests;
  // The video manager's end of a painted frame.
  std::function<void()> EndVideoFrame;
  // The scene the frames drive; null for the global scene.
  TFrameScene* Scene = nullptr;
  // The scene the input goes to; null for the global scene.
  TInputScene* InputScene = nullptr;

  // Input (viewinput.cpp). One window event, as the shell hands it over.
  void HandleInput(const platform::TInputEvent& event);
  void PanelMouseDown(platform::TMouseButton button);
  void PanelMouseUp();
  // Panel coordinates.
  void PanelMouseMove(std::int32_t x, std::int32_t y);
  // Client coordinates, outside the panel.
  void FormMouseMove(std::int32_t y);
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  // The one key path: auto-repeats and keys of 256 or more are dropped.
  void WMKeyDown(std::int32_t key, bool repeat);
  void WMKeyUp(std::int32_t key);
  // The cursor to panel x (or y), the other coordinate kept.
  void SetMouseX(std::int32_t x);
  void SetMouseY(std::int32_t y);
  // A window message: forwarded to the media library or answered; the result (0 for default
  // handling).
  std::int32_t WindowMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
  void ApplicationEventsDeactivate();
  void ApplicationEventsActivate();
  // The start-up's activation, once the window is shown: when the shell says it may count as
  // active (StartsActive), else input would never be enabled.
  void StartActivation();
  void DXSoundRestore();

  // Display (viewscreen.cpp).
  void SetPopupStyle(bool full);
  void SetFullScreen(bool full);
  void ApplyDisplayMode();
  void ToggleFullScreen();
  void ConfirmExit();
  // The toolbar band drawn over the window's picture (the display's composition hook).
  void ComposeToolbar();
  // Whether the toolbar band is shown now, and its height.
  bool ToolbarShown() const;

  // The game sources: the game folder, then the program's resource archive and its own appended
  // archive without parameters; with them, the first parameter as the game folder and each
  // parameter's "game.dat" or appended archive. Archive 0, the one of in-memory members, is
  // added before.
  static void AddGameSources(TVrFileManager& manager, const std::vector<std::string>& params,
                             const std::string& programFile);

  bool InputEnabled = false;
  std::int32_t DrawCounter = 0;
  std::int32_t PaintSkip = 0;
  // The frame thread, made by the deferred start-up.
  std::unique_ptr<TLoopThread> LoopThread;
  std::unique_ptr<TBasePanel> Panel;
  std::int32_t PanelLeft = 0;
  std::int32_t PanelTop = 0;
  TToolbar Toolbar;
  TDock Dock;
  // The client area's size as last set.
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;

  std::unique_ptr<TProject> ProjectObject;

 private:
  void WireHostHooks();
  void BuildToolbar();
  void SizeAndCentre();
  // Both stop flags, the "情報" box with `text`, and WM_CLOSE posted (the box and the close
  // once only).
  void FailAndClose(const std::string& text);
  TFrameScene& FrameScene();
  TInputScene& Input();
  void WireInput();
  // The toolbar shown or hidden; the band is drawn again.
  void ShowToolbar(bool shown);
  std::int32_t SceneWidth() const;
  std::int32_t SceneHeight() const;
  // Client width = scene width, client height = scene height and the dock when shown.
  void WindowedClientSize();
  void CentreInWorkArea();
  // The handles, PanelLeft, PanelTop and the panel's bounds after a display change.
  void SetBoundsAfterSwitch();
  // SetIndex; on an exception both stop flags and WM_CLOSE, and false.
  bool SetScreenIndex(std::int32_t index);

  platform::TAppShell& m_shell;
  TPlayerStart& m_start;
  std::string m_title;
  TInterimMediaStartup m_interimMedia;
  TMediaStartup* m_media;
  bool m_shutDown = false;
  bool m_closing = false;
  // The application's focus as activation last left it.
  bool m_active = false;
  platform::TWindowPlacement m_storedPlacement;
  // The scene panel's cursor on this window, installed as CursorPort while the window lives.
  std::unique_ptr<TCursorPort> m_cursorPort;
  // The toolbar's click: the button pressed, until its release.
  std::int32_t m_pressedButton = -1;
  // Whether a frame has been presented yet (the first one is noted on Err).
  bool m_firstShown = false;
};

// The program's main block: the guard, then the settings dialog or the main window and its loop.
// Returns the exit code: 0 when the player ran and ended, or another player holds the game's
// guard; 1 after an error box (its text also on Err), and when the game stopped itself at
// start-up (no settings file, a refused installation) or no window could be made. A box that
// cannot be shown writes its caption and text on Err.
int RunPlayer(TPlayerStart& start);

// Unit start-up of the window's unit (the file manager, the font copy list, the glyph renderer over
// `catalog` and `rasterizer`, then the pixel fonts) and its shutdown (the file manager's archives
// and copies, the glyph renderer, the pixel fonts, then the font copies). Without a catalogue or a
// rasteriser the renderer has no installed faces; both are borrowed until FreeViewUnit.
void InitViewUnit(const platform::TFontCatalog* catalog = nullptr,
                  platform::TFontRasterizer* rasterizer = nullptr);
void FreeViewUnit();

// The whole program: unit start-up, RunPlayer, unit shutdown.
int PlayerMain(TPlayerStart& start);

}  // namespace orvi
