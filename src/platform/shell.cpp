/*
 * Holds the shell code that needs no SDL: finding the task bar's band, opening a target with
 * xdg-open, sleeping, and a shell without a real window. TNullShell stores what it is told in its
 * fields and answers from them. Its Post and Run share a queue under m_mutex, and Run drains that
 * queue and returns instead of waiting.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <time.h>
#include <cerrno>
#include <thread>

extern char** environ;

namespace orvi::platform {

// b is the full bounds and u the usable part; a band is found only when u falls short on exactly
// one edge. Bounds 0,0 to 1920,1080 with usable 0,0 to 1920,1040 give 0,1040 to 1920,1080. Equal
// rectangles, or a gap on two edges, give nothing.
std::optional<TScreenRect> TaskBarBand(const TScreenRect& b, const TScreenRect& u) {
  if (u.Left == b.Left && u.Right == b.Right) {
    if (u.Top == b.Top && u.Bottom < b.Bottom)
      return TScreenRect{b.Left, u.Bottom, b.Right, b.Bottom};
    if (u.Bottom == b.Bottom && u.Top > b.Top) return TScreenRect{b.Left, b.Top, b.Right, u.Top};
  } else if (u.Top == b.Top && u.Bottom == b.Bottom) {
    if (u.Left == b.Left && u.Right < b.Right)
      return TScreenRect{u.Right, b.Top, b.Right, b.Bottom};
    if (u.Right == b.Right && u.Left > b.Left) return TScreenRect{b.Left, b.Top, u.Left, b.Bottom};
  }
  return std::nullopt;
}

int ShellOpen(const std::string& target) {
  // A leading dash would be read by xdg-open as an option, not as a target.
  if (target.empty() || target[0] == '-') return -1;
  for (const char c : target) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return -1;
  }
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return -1;
  // The child has to be waited for or it stays a zombie; a detached thread does that, so the
  // caller is not held up.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

TDisplay& TAppShell::ScreenDevice() {
  // Stateless but for its composition hook, which it never calls: it has no picture.
  static TNullDisplay none;
  return none;
}

void TAppShell::Sleep(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  // <chrono> cannot be compiled to the system's code page; nanosleep is the same wait.
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still to wait back into left, so a signal does not shorten the
  // sleep. 1500 ms starts as 1 s and 500000000 ns.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void TNullShell::SetPlacement(const TWindowPlacement& placement) {
  Left = placement.Left;
  Top = placement.Top;
  ClientWidth = placement.Width;
  ClientHeight = placement.Height;
}

bool TNullShell::GetMousePosition(std::int32_t& x, std::int32_t& y) const {
  x = MouseX;
  y = MouseY;
  return true;
}

void TNullShell::WarpMouse(std::int32_t x, std::int32_t y) {
  MouseX = x;
  MouseY = y;
}

void TNullShell::SetCursorImage(const TCursorImage* image) {
  if (image != nullptr) {
    Cursor = *image;
  } else {
    Cursor.reset();
  }
}

void TNullShell::DrawBand(std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height, const std::uint32_t* pixels) {
  BandPlace = {left, top, width, height};
  // The pixels are copied, so the caller's buffer need not outlive the call.
  Band.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
}

bool TNullShell::CreateMainWindow(const std::string& caption, std::int32_t clientWidth,
                                  std::int32_t clientHeight, std::string& error) {
  if (!RefuseWindow.empty()) {
    error = RefuseWindow;
    return false;
  }
  Created = true;
  Caption = caption;
  ClientWidth = clientWidth;
  ClientHeight = clientHeight;
  return true;
}

void TNullShell::SetClientSize(std::int32_t width, std::int32_t height) {
  ClientWidth = width;
  ClientHeight = height;
}

void TNullShell::GetWindowSize(std::int32_t& width, std::int32_t& height) const {
  width = ClientWidth + FrameWidth;
  height = ClientHeight + FrameHeight;
}

void TNullShell::SetPosition(std::int32_t left, std::int32_t top) {
  Left = left;
  Top = top;
}

void TNullShell::Post(TShellMessage message) {
  std::lock_guard<std::mutex> hold(m_mutex);
  Posted.push_back(message);
  m_queue.push_back(message);
}

void TNullShell::Run(const std::function<void(TShellMessage)>& handler) {
  ++Runs;
  m_quit = false;
  while (!m_quit) {
    TShellMessage message;
    {
      // The lock covers only the queue and is released before the handler runs, so a handler may
      // call Post without a deadlock.
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_queue.empty()) return;
      message = m_queue.front();
      m_queue.pop_front();
    }
    Handled.push_back(message);
    if (handler) handler(message);
  }
}

}  // namespace orvi::platform
