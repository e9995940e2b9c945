#include "platform/sdl_shell.h"

#include <SDL.h>

#include <algorithm>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

// The screens as SDL sees them: the virtual screen is the union of the displays' bounds; the
// task bar is the band of the first display that its usable bounds leave out (TaskBarBand).
class TSdlDisplay : public TDisplay {
 public:
  TScreenRect VirtualScreen() const override {
    const int count = SDL_GetNumVideoDisplays();
    TScreenRect all{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) != 0) continue;
      const TScreenRect s{r.x, r.y, r.x + r.w, r.y + r.h};
      if (i == 0) {
        all = s;
      } else {
        all = {std::min(all.Left, s.Left), std::min(all.Top, s.Top), std::max(all.Right, s.Right),
               std::max(all.Bottom, s.Bottom)};
      }
    }
    return all;
  }
  std::int32_t PrimaryWidth() const override { return Primary().w; }
  std::int32_t PrimaryHeight() const override { return Primary().h; }
  std::optional<TScreenRect> TaskBar() const override {
    const SDL_Rect b = Primary();
    SDL_Rect u;
    if (SDL_GetDisplayUsableBounds(0, &u) != 0) return std::nullopt;
    return TaskBarBand({b.x, b.y, b.x + b.w, b.y + b.h}, {u.x, u.y, u.x + u.w, u.y + u.h});
  }

 private:
  static SDL_Rect Primary() {
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &r);
    return r;
  }
};

class TSdlShell : public TAppShell {
 public:
  explicit TSdlShell(Uint32 eventType) : m_eventType(eventType) {}
  ~TSdlShell() override {
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
  }

  bool CreateMainWindow(const std::string& caption, std::int32_t clientWidth,
                        std::int32_t clientHeight, std::string& error) override {
    m_window = SDL_CreateWindow(Cp932ToUtf8(caption).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, std::max(clientWidth, 1),
                                std::max(clientHeight, 1), SDL_WINDOW_HIDDEN);
    if (m_window == nullptr) {
      error = Utf8ToCp932(SDL_GetError());
      return false;
    }
    return true;
  }
  void SetCaption(const std::string& caption) override {
    if (m_window != nullptr) SDL_SetWindowTitle(m_window, Cp932ToUtf8(caption).c_str());
  }
  void SetClientSize(std::int32_t width, std::int32_t height) override {
    if (m_window != nullptr) SDL_SetWindowSize(m_window, std::max(width, 1), std::max(height, 1));
  }
  void GetWindowSize(std::int32_t& width, std::int32_t& height) const override {
    int w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    if (m_window != nullptr) {
      SDL_GetWindowSize(m_window, &w, &h);
      if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
      }
    }
    width = w + left + right;
    height = h + top + bottom;
  }
  void SetPosition(std::int32_t left, std::int32_t top) override {
    if (m_window == nullptr) return;
    int frameTop = 0, frameLeft = 0;
    if (SDL_GetWindowBordersSize(m_window, &frameTop, &frameLeft, nullptr, nullptr) != 0) {
      frameTop = frameLeft = 0;
    }
    // SDL places the client area; the frame goes around it.
    SDL_SetWindowPosition(m_window, left + frameLeft, top + frameTop);
  }
  void Show() override {
    if (m_window != nullptr) SDL_ShowWindow(m_window);
  }

  void Post(TShellMessage message) override {
    SDL_Event event{};
    event.type = m_eventType;
    event.user.code = static_cast<Sint32>(message);
    SDL_PushEvent(&event);
  }
  void Run(const std::function<void(TShellMessage)>& handler) override {
    m_quit = false;
    SDL_Event event;
    while (!m_quit && !m_terminating && SDL_WaitEvent(&event) == 1) {
      if (event.type == SDL_QUIT) {
        // The last window closed, or SIGINT / SIGTERM: SDL reports both so.
        m_terminating = m_window == nullptr || !m_closed;
        return;
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        m_closed = true;
        return;
      }
      if (event.type == m_eventType && handler) {
        handler(static_cast<TShellMessage>(event.user.code));
      }
    }
  }
  void Quit() override { m_quit = true; }
  bool Terminating() const override { return m_terminating; }
  const TDisplay& Display() const override { return m_display; }

 private:
  Uint32 m_eventType;
  SDL_Window* m_window = nullptr;
  TSdlDisplay m_display;
  bool m_quit = false;
  bool m_closed = false;
  bool m_terminating = false;
};

}  // namespace

std::unique_ptr<TAppShell> CreateSdlShell(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = Utf8ToCp932(SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    error = "no event type left for the player's messages";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<TSdlShell>(type);
}

}  // namespace orvi::platform
