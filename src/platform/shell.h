#pragma once

// The application shell: one main window and the main thread's event loop. The engine sees only
// this interface; the SDL shell is the real one, the null shell stands in for tests and runs
// without a display. Captions are system text (CP932); sizes and positions are in pixels of the
// desktop.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace orvi::platform {

// The task bar of a screen whose usable part is `usable`: the band of `bounds` left out, when
// that is one whole band along one side; nothing when the whole screen is usable or the usable
// part is cut on more than one side.
std::optional<TScreenRect> TaskBarBand(const TScreenRect& bounds, const TScreenRect& usable);

// A private message of the player (its window-message number, such as 0x6B1).
using TShellMessage = std::uint32_t;

enum class TInputKind : std::uint8_t {
  MouseDown,
  MouseUp,
  MouseMove,
  WheelDown,  // turned towards the user
  WheelUp,
  KeyDown,
  KeyUp,
  FocusGained,
  FocusLost,
};

enum class TMouseButton : std::uint8_t { None, Left, Right, Middle };

// One input event of the main window. X and Y are client-area pixels (the mouse's position for
// the mouse and wheel events); Key is a Windows virtual-key code 0..255 (VirtualKeyOfScancode).
struct TInputEvent {
  TInputKind Kind = TInputKind::MouseMove;
  TMouseButton Button = TMouseButton::None;
  std::int32_t X = 0, Y = 0;
  std::int32_t Key = 0;
  // A key-down the keyboard's auto-repeat made.
  bool Repeat = false;
  bool operator==(const TInputEvent&) const = default;
};

// The window's outer top-left corner and its client size.
struct TWindowPlacement {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TWindowPlacement&) const = default;
};

// A colour mouse cursor: Width x Height pixels 0xAARRGGBB, top row first, and its hot spot.
struct TCursorImage {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::int32_t HotX = 0, HotY = 0;
};

class TAppShell {
 public:
  virtual ~TAppShell() = default;

  // Makes the main window, not shown yet, with a client area of the given size; false when no
  // window can be made (then `error` says why, in CP932).
  virtual bool CreateMainWindow(const std::string& caption, std::int32_t clientWidth,
                                std::int32_t clientHeight, std::string& error) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetClientSize(std::int32_t width, std::int32_t height) = 0;
  // The window's outer size, its frame included (the client size where the frame is unknown).
  virtual void GetWindowSize(std::int32_t& width, std::int32_t& height) const = 0;
  // Moves the window's outer top-left corner.
  virtual void SetPosition(std::int32_t left, std::int32_t top) = 0;
  virtual void Show() = 0;

  // Queues a private message for the loop; any thread may post.
  virtual void Post(TShellMessage message) = 0;
  // Runs the loop on the main thread, handing each private message to `handler` in the order
  // posted, until the window is closed, Quit is called or the program is asked to terminate.
  virtual void Run(const std::function<void(TShellMessage)>& handler) = 0;
  // Ends Run after the message being handled.
  virtual void Quit() = 0;
  // Whether the program was asked to end from outside (a signal, the session ending).
  virtual bool Terminating() const = 0;

  // The screens, for the work area the window is centred in.
  virtual const TDisplay& Display() const = 0;
  // The display device the screen manager sets modes on and shows the window's picture through;
  // by default a null display (no device).
  virtual TDisplay& ScreenDevice();

  // Whether the window may count as active once shown: it holds the keyboard focus, or the
  // window system reports no focus at all (a dummy driver, a bare X server without a window
  // manager), where no focus event would ever come.
  virtual bool StartsActive() const { return true; }
  // The full-screen window style: no caption or border, and kept above other windows; false
  // gives both back.
  virtual void SetPopupStyle(bool) {}
  virtual TWindowPlacement GetPlacement() const { return {}; }
  // Moves the window to the placement's corner and gives it the placement's client size.
  virtual void SetPlacement(const TWindowPlacement&) {}
  // The mouse's position in client-area pixels; false when it is not known.
  virtual bool GetMousePosition(std::int32_t&, std::int32_t&) const { return false; }
  // Moves the mouse to client-area pixels (nothing where the window system refuses it).
  virtual void WarpMouse(std::int32_t, std::int32_t) {}
  // Shows `image` as the window's mouse cursor; null for the default arrow.
  virtual void SetCursorImage(const TCursorImage*) {}
  // Draws a 32-bit band (0x00RRGGBB, top row first) at (left, top) of the client area over the
  // window's picture; called from the display's composition hook. Nothing without a picture.
  virtual void DrawBand(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        const std::uint32_t*) {}
  // Waits, on the main thread.
  virtual void Sleep(std::int32_t milliseconds);

  // Called by the loop when the window's picture must be drawn again (it was uncovered); unset
  // does nothing.
  std::function<void()> OnExpose;
  // Called by the loop for each input event of the window, in order; unset drops them.
  std::function<void(const TInputEvent&)> OnInput;
};

// The Windows virtual-key code (0..255) of a key's scancode (its USB usage id, as SDL counts
// scancodes), or -1 for a key without one, which sends nothing.
std::int32_t VirtualKeyOfScancode(std::int32_t scancode);

// The shell without a display: it records what the engine asks of the window, and its loop hands
// out the posted messages and returns once none is left, since nobody is there to close a window
// or post another.
class TNullShell : public TAppShell {
 public:
  bool CreateMainWindow(const std::string& caption, std::int32_t clientWidth,
                        std::int32_t clientHeight, std::string& error) override;
  void SetCaption(const std::string& caption) override { Caption = caption; }
  void SetClientSize(std::int32_t width, std::int32_t height) override;
  void GetWindowSize(std::int32_t& width, std::int32_t& height) const override;
  void SetPosition(std::int32_t left, std::int32_t top) override;
  void Show() override { Shown = true; }
  void Post(TShellMessage message) override;
  void Run(const std::function<void(TShellMessage)>& handler) override;
  void Quit() override { m_quit = true; }
  bool Terminating() const override { return false; }
  const TDisplay& Display() const override { return *m_display; }
  TDisplay& ScreenDevice() override { return *m_device; }
  bool StartsActive() const override { return Active; }
  void SetPopupStyle(bool full) override { PopupStyles.push_back(full); }
  TWindowPlacement GetPlacement() const override { return {Left, Top, ClientWidth, ClientHeight}; }
  void SetPlacement(const TWindowPlacement& placement) override;
  bool GetMousePosition(std::int32_t& x, std::int32_t& y) const override;
  void WarpMouse(std::int32_t x, std::int32_t y) override;
  void SetCursorImage(const TCursorImage* image) override;
  void DrawBand(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                const std::uint32_t* pixels) override;
  // Counts the wait instead.
  void Sleep(std::int32_t milliseconds) override { Slept += milliseconds; }

  // Replaces the screens (a TNullDisplay at first); the display must outlive the shell.
  void SetDisplay(const TDisplay& display) { m_display = &display; }
  // Replaces the screens and the display device alike.
  void SetDisplay(TDisplay& display) {
    m_display = &display;
    m_device = &display;
  }

  bool Created = false;
  bool Shown = false;
  std::string Caption;
  std::int32_t ClientWidth = 0, ClientHeight = 0;
  std::int32_t Left = 0, Top = 0;
  // Added to the client size for the outer size, as a window frame would.
  std::int32_t FrameWidth = 0, FrameHeight = 0;
  // Set to refuse CreateMainWindow with this reason.
  std::string RefuseWindow;
  // Every message posted, and those the loop handed out, in order.
  std::vector<TShellMessage> Posted;
  std::vector<TShellMessage> Handled;
  int Runs = 0;
  // StartsActive's answer.
  bool Active = true;
  // Each SetPopupStyle, in order.
  std::vector<bool> PopupStyles;
  // The mouse as the window knows it, moved by WarpMouse.
  std::int32_t MouseX = 0, MouseY = 0;
  // The cursor shown: none for the arrow.
  std::optional<TCursorImage> Cursor;
  // The last band drawn, and where.
  TWindowPlacement BandPlace;
  std::vector<std::uint32_t> Band;
  std::int32_t Slept = 0;

 private:
  TNullDisplay m_nullDisplay;
  const TDisplay* m_display = &m_nullDisplay;
  TDisplay* m_device = &m_nullDisplay;
  std::mutex m_mutex;
  std::deque<TShellMessage> m_queue;
  bool m_quit = false;
};

// Opens a web address or a folder (an absolute host path) in the user's own program for it:
// "xdg-open" found on PATH, started with the target as its one argument, never through a shell,
// so no character of the target is read as a command. The program is not waited for; a thread
// of ours collects its end, so it never stays a zombie. A target that is empty, starts with "-"
// (it would read as an option) or holds a control character is refused. The started process's
// id, or -1 when nothing was started.
int ShellOpen(const std::string& target);

}  // namespace orvi::platform
