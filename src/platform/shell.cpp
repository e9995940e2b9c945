#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace orvi::platform {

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
  if (target.empty() || target[0] == '-') return -1;
  for (const char c : target) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return -1;
  }
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return -1;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

TDisplay& TAppShell::ScreenDevice() {
  // Stateless but for its composition hook, which nothing sets on a display without a picture.
  static TNullDisplay none;
  return none;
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
