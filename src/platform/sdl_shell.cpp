/*
 * Runs the player's window, its input and its picture on SDL2. TSdlShell owns the window and the
 * event loop: Run passes posted messages to its handler and turns other SDL events into input
 * events for OnInput. TSdlDisplay borrows that window and draws on it: OpenPicture makes the
 * texture, StretchDIBits fills it, and ShowPicture draws it, calls ComposeHook for bands on top
 * and presents the result. The window must exist before a picture can be opened, and the renderer
 * must go before the window does.
 */
#include "platform/sdl_shell.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "platform/charset.h"
#include "platform/fake_display.h"
#include "platform/x11_errors.h"

namespace orvi::platform {
namespace {

// The bits DirectDraw counted for an SDL pixel format: bytes per pixel x 8 (XRGB8888 is 32, where
// SDL says 24 bits; 5-5-5 is 16).
std::int32_t FormatBits(Uint32 format) {
  return static_cast<std::int32_t>(SDL_BYTESPERPIXEL(format)) * 8;
}

// The screens as SDL sees them: the virtual screen is the union of the displays' bounds; the
// task bar is the band of the first display that its usable bounds leave out (TaskBarBand). The
// display device is the primary display and the main window: its modes, full screen on the
// window, and the window's picture, one streaming texture in the back buffer's own format drawn
// by the window's renderer.
class TSdlDisplay : public TDisplay {
 public:
  // The shell has normally dropped the renderer already; a second call finds null pointers and
  // does nothing.
  ~TSdlDisplay() override { DropRenderer(); }

  // Display 0 sets the starting rectangle and the others widen it. With one screen at 0,0 of
  // 1920x1080 and another at -1280,0 of 1280x1024, the result is -1280,0 to 1920,1080. Right and
  // Bottom lie one past the last pixel.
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
  // Empty when SDL cannot tell the usable bounds, and also when TaskBarBand finds no single band
  // on one edge.
  std::optional<TScreenRect> TaskBar() const override {
    const SDL_Rect b = Primary();
    SDL_Rect u;
    if (SDL_GetDisplayUsableBounds(0, &u) != 0) return std::nullopt;
    return TaskBarBand({b.x, b.y, b.x + b.w, b.y + b.h}, {u.x, u.y, u.x + u.w, u.y + u.h});
  }

  bool IsUp() const override {
    SDL_DisplayMode mode;
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0;
  }
  // The list is untouched when the count fails, but may be partly filled when a single mode fails,
  // so it counts only when the result is true.
  bool GetModes(std::vector<TVideoMode>& modes) const override {
    const int count = SDL_GetNumDisplayModes(0);
    if (count < 0) return false;
    modes.clear();
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0) return false;
      modes.push_back({m.w, m.h, FormatBits(m.format), m.refresh_rate});
    }
    return true;
  }
  bool GetCurrentMode(TVideoMode& mode, TPixelMasks& masks) const override {
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
    mode = {m.w, m.h, FormatBits(m.format), m.refresh_rate};
    int bpp = 0;
    Uint32 alpha = 0;
    // A format without masks still gives a valid mode: the masks are cleared and the call
    // succeeds.
    if (SDL_PixelFormatEnumToMasks(m.format, &bpp, &masks.Red, &masks.Green, &masks.Blue, &alpha) !=
        SDL_TRUE) {
      masks = {};
    }
    return true;
  }
  // Accepts only an exact match of size, counted bits and refresh rate, so the mode should be one
  // that GetModes gave. The display mode is set before the switch because SDL uses it when the
  // window goes full screen.
  bool SetFullScreen(const TVideoMode& mode) override {
    if (m_window == nullptr) return false;
    // The entry of SDL's list that the mode came from.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
      // 5-5-5 and 5-6-5 both count as 16 bits, so of two such entries with equal size and rate the
      // first in SDL's list is taken.
      if (m.w != mode.Width || m.h != mode.Height || FormatBits(m.format) != mode.BitsPerPixel ||
          m.refresh_rate != mode.RefreshRate) {
        continue;
      }
      if (SDL_SetWindowDisplayMode(m_window, &m) != 0) return false;
      return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    return false;
  }
  bool SetWindowed() override {
    return m_window != nullptr && SDL_SetWindowFullscreen(m_window, 0) == 0;
  }

  TPresentTarget* OpenPicture(std::int32_t width, std::int32_t height,
                              std::int32_t bitCount) override {
    // SDL's RGB888 takes four bytes per pixel with one unused, which is why it serves 32 bits. Any
    // depth other than 32, 16 or 15 is refused below.
    const Uint32 format = bitCount == 32   ? SDL_PIXELFORMAT_RGB888
                          : bitCount == 16 ? SDL_PIXELFORMAT_RGB565
                          : bitCount == 15 ? SDL_PIXELFORMAT_RGB555
                                           : SDL_PIXELFORMAT_UNKNOWN;
    if (m_window == nullptr || width <= 0 || height <= 0 || format == SDL_PIXELFORMAT_UNKNOWN) {
      return nullptr;
    }
    if (!MakeRenderer()) return nullptr;
    // The same size and depth keep the texture and what was drawn in it. The returned pointer is
    // to the member m_picture, so its address stays the same, but another size or ClosePicture
    // changes what lies behind it.
    if (m_texture != nullptr && width == m_picture.Width && height == m_picture.Height &&
        bitCount == m_picture.BitCount) {
      return &m_picture;
    }
    ClosePicture();
    m_texture = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (m_texture == nullptr) return nullptr;
    m_picture = TPicture(m_texture, width, height, bitCount);
    return &m_picture;
  }
  void ClosePicture() override {
    if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
    m_picture = TPicture();
  }
  // The whole window is cleared to black first, because SDL does not promise the back buffer's
  // content after a present. The picture is then drawn at its own size, so the area around it
  // stays black.
  void ShowPicture(std::int32_t left, std::int32_t top) override {
    if (m_texture == nullptr) return;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    const SDL_Rect place{left, top, m_picture.Width, m_picture.Height};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &place);
    // The hook runs after the picture is copied and before the present, so the bands it draws land
    // on top and appear in the same frame.
    if (ComposeHook) ComposeHook();
    SDL_RenderPresent(m_renderer);
  }

  // One band over the picture, inside a composition.
  void DrawBand(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                const std::uint32_t* pixels) {
    if (m_renderer == nullptr || m_texture == nullptr || width <= 0 || height <= 0) return;
    // The band's texture is kept between frames and made anew only when the size changes. If that
    // fails, the stored size goes back to zero and the next call tries again.
    if (m_band == nullptr || width != m_bandWidth || height != m_bandHeight) {
      if (m_band != nullptr) SDL_DestroyTexture(m_band);
      m_band = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
      m_bandWidth = m_band != nullptr ? width : 0;
      m_bandHeight = m_band != nullptr ? height : 0;
      if (m_band == nullptr) return;
    }
    // The source rows are packed with no gap: width * 4 bytes for each row of 32-bit pixels.
    SDL_UpdateTexture(m_band, nullptr, pixels, width * 4);
    const SDL_Rect place{left, top, width, height};
    SDL_RenderCopy(m_renderer, m_band, nullptr, &place);
  }

  // Reads the composed window, XRGB8888 rows top first, for tests; false when it cannot.
  bool ReadBack(std::int32_t& width, std::int32_t& height, std::vector<std::uint32_t>& pixels) {
    if (m_renderer == nullptr || SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0) {
      return false;
    }
    // The cast comes before the multiplication, so the pixel count is worked out in size_t and not
    // in 32 bits.
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                width * 4) == 0;
  }

  // The window is borrowed: the shell creates and destroys it.
  void SetWindow(SDL_Window* window) { m_window = window; }
  // Before the window goes.
  void DropRenderer() {
    // Textures go before the renderer, since destroying a renderer frees its textures and their
    // pointers would then be stale.
    ClosePicture();
    if (m_band != nullptr) SDL_DestroyTexture(m_band);
    m_band = nullptr;
    m_bandWidth = m_bandHeight = 0;
    if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
  }

 private:
  // The window's picture: each rectangle's rows go into the locked texture area unconverted.
  class TPicture : public TPresentTarget {
   public:
    TPicture() = default;
    TPicture(SDL_Texture* texture, std::int32_t width, std::int32_t height, std::int32_t bitCount)
        : Texture(texture), Width(width), Height(height), BitCount(bitCount) {}
    void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                       std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                       std::int32_t srcWidth, std::int32_t srcHeight, const std::uint8_t* bits,
                       const TDIBInfo& info) override {
      // Despite its name, nothing is stretched: a copy with different source and target sizes, or
      // in another pixel format, is dropped without a trace.
      if (Texture == nullptr || destWidth != srcWidth || destHeight != srcHeight ||
          !MatchesPictureFormat(BitCount, info)) {
        return;
      }
      // The part of the texture the copy reaches, cut to the texture and to what the source
      // has, so that the whole locked area is written and nothing else is replaced.
      const std::int64_t srcTop = std::int64_t{info.Height} - ySrc - srcHeight;
      // xDest - xSrc is where source column 0 would land, and yDest - srcTop does the same for row
      // 0. With xDest -10, xSrc 0, destWidth 100 and both images 640 wide, left is 0 and right is
      // min(90, 640, 630) = 90. The sums are 64-bit so that extreme arguments cannot overflow.
      const std::int64_t left = std::max<std::int64_t>({xDest, 0, std::int64_t{xDest} - xSrc});
      const std::int64_t top = std::max<std::int64_t>({yDest, 0, yDest - srcTop});
      const std::int64_t right = std::min<std::int64_t>(
          {std::int64_t{xDest} + destWidth, Width, std::int64_t{xDest} - xSrc + info.Width});
      const std::int64_t bottom = std::min<std::int64_t>(
          {std::int64_t{yDest} + destHeight, Height, yDest - srcTop + info.Height});
      if (left >= right || top >= bottom) return;
      const SDL_Rect area{static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top)};
      void* pixels = nullptr;
      int pitch = 0;
      // SDL gives a locked area for writing only and does not promise its old pixels, so the area
      // must match exactly what the copy fills. In the example above it is 90 wide and the copy
      // starts at -10 within it.
      if (SDL_LockTexture(Texture, &area, &pixels, &pitch) != 0) return;
      const std::int32_t bpp = BitCount == 32 ? 4 : 2;
      // The locked area is addressed from its own top-left corner: the copy shifts with it.
      CopyPictureRect(static_cast<std::uint8_t*>(pixels), pitch, area.w, area.h, bpp,
                      static_cast<std::int32_t>(xDest - left),
                      static_cast<std::int32_t>(yDest - top), xSrc, ySrc, srcWidth, srcHeight, bits,
                      info);
      SDL_UnlockTexture(Texture);
    }

    // Borrowed from the display's m_texture; while it is null, StretchDIBits does nothing.
    SDL_Texture* Texture = nullptr;
    std::int32_t Width = 0, Height = 0, BitCount = 0;
  };

  // Called on each OpenPicture, but creates the renderer only once; a failed attempt is repeated
  // at the next call. The hints come first because SDL reads them when it creates the renderer and
  // its textures. The software renderer is the fallback when no accelerated one can be made.
  bool MakeRenderer() {
    if (m_renderer != nullptr) return true;
    // Nearest scaling; no vsync, since the frame loop paces the frames.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (m_renderer == nullptr) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    return m_renderer != nullptr;
  }

  // Display 0 counts as the primary. The rectangle is preset to zero, so a failed query should
  // give a width and height of 0.
  static SDL_Rect Primary() {
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &r);
    return r;
  }

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  // The texture is owned here, and m_picture holds the same pointer; both are set and cleared
  // together.
  SDL_Texture* m_texture = nullptr;
  TPicture m_picture;
  SDL_Texture* m_band = nullptr;
  std::int32_t m_bandWidth = 0, m_bandHeight = 0;
};

// Other buttons, such as the side ones, give None, and InputOf then drops the event.
TMouseButton ButtonOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return TMouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return TMouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return TMouseButton::Middle;
    default:
      return TMouseButton::None;
  }
}

// The window's input event of an SDL event, when it is one.
std::optional<TInputEvent> InputOf(const SDL_Event& e) {
  TInputEvent in;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      in.Kind = e.type == SDL_MOUSEBUTTONDOWN ? TInputKind::MouseDown : TInputKind::MouseUp;
      in.Button = ButtonOf(e.button.button);
      if (in.Button == TMouseButton::None) return std::nullopt;
      in.X = e.button.x;
      in.Y = e.button.y;
      return in;
    case SDL_MOUSEMOTION:
      in.Kind = TInputKind::MouseMove;
      in.X = e.motion.x;
      in.Y = e.motion.y;
      return in;
    case SDL_MOUSEWHEEL: {
      // Positive is away from the user unless the system flips the direction.
      const Sint32 away = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (away == 0) return std::nullopt;
      in.Kind = away > 0 ? TInputKind::WheelUp : TInputKind::WheelDown;
      int x = 0, y = 0;
      // The event's own x and y are scroll amounts, so the pointer's place in the window is asked
      // for separately.
      SDL_GetMouseState(&x, &y);
      in.X = x;
      in.Y = y;
      return in;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The scancode names the physical key, whatever the keyboard layout. A negative result means
      // a key without a virtual key code, and its event is dropped.
      const std::int32_t key = VirtualKeyOfScancode(e.key.keysym.scancode);
      if (key < 0) return std::nullopt;
      in.Kind = e.type == SDL_KEYDOWN ? TInputKind::KeyDown : TInputKind::KeyUp;
      in.Key = key;
      in.Repeat = e.key.repeat != 0;
      return in;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        in.Kind = TInputKind::FocusGained;
        return in;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        in.Kind = TInputKind::FocusLost;
        return in;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Owns the window and the cursor, and lends the window to m_display. Run ends on Quit, on a closed
// window or on a request to terminate, and the caller tells the last apart through Terminating.
class TSdlShell : public TAppShell {
 public:
  explicit TSdlShell(Uint32 eventType) : m_eventType(eventType) {}
  // The renderer is dropped by hand because m_display is destroyed only after this body, when the
  // window and SDL itself are gone.
  ~TSdlShell() override {
    m_display.DropRenderer();
    if (m_cursor != nullptr) SDL_FreeCursor(m_cursor);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
  }

  // The caption arrives in CP932 and SDL wants UTF-8. A size below 1 is raised to 1, and the
  // window stays hidden until Show.
  bool CreateMainWindow(const std::string& caption, std::int32_t clientWidth,
                        std::int32_t clientHeight, std::string& error) override {
    m_window = SDL_CreateWindow(Cp932ToUtf8(caption).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, std::max(clientWidth, 1),
                                std::max(clientHeight, 1), SDL_WINDOW_HIDDEN);
    if (m_window == nullptr) {
      error = Utf8ToCp932(SDL_GetError());
      return false;
    }
    m_display.SetWindow(m_window);
    // A game is watched, not typed at: the screen saver stays off while the player runs.
    SDL_DisableScreenSaver();
    return true;
  }
  void SetCaption(const std::string& caption) override {
    if (m_window != nullptr) SDL_SetWindowTitle(m_window, Cp932ToUtf8(caption).c_str());
  }
  void SetClientSize(std::int32_t width, std::int32_t height) override {
    if (m_window != nullptr) SDL_SetWindowSize(m_window, std::max(width, 1), std::max(height, 1));
  }
  // Gives the outer size, frame included: a 640x480 client with borders of 1 left, right and below
  // and 30 above gives 642x511. Without known borders it is the client size, and without a window
  // it is 0x0.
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
  // Takes the outer corner: 100,50 with a frame of 1 left and 30 above puts the client area at
  // 101,80.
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

  // SDL_PushEvent copies the event and may be called from any thread; it also wakes the wait in
  // Run.
  void Post(TShellMessage message) override {
    SDL_Event event{};
    event.type = m_eventType;
    event.user.code = static_cast<Sint32>(message);
    SDL_PushEvent(&event);
  }
  void Run(const std::function<void(TShellMessage)>& handler) override {
    // A Quit made before Run is forgotten here, while m_terminating is kept, so after a
    // termination Run returns at once.
    m_quit = false;
    SDL_Event event;
    while (!m_quit && !m_terminating && SDL_WaitEvent(&event) == 1) {
      // Closing the only window makes SDL send the close event and then SDL_QUIT. The first sets
      // m_closed and ends Run below, so the SDL_QUIT still in the queue is not taken for a
      // termination. An SDL_QUIT with no close before it is one.
      if (event.type == SDL_QUIT) {
        // The last window closed, or SIGINT / SIGTERM: SDL reports both so.
        m_terminating = m_window == nullptr || !m_closed;
        return;
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        m_closed = true;
        return;
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
          OnExpose) {
        OnExpose();
      }
      // Posted messages carry the registered event type and their value in user.code; everything
      // else is offered to InputOf, which ignores what is no input.
      if (event.type == m_eventType && handler) {
        handler(static_cast<TShellMessage>(event.user.code));
      } else if (OnInput) {
        if (const auto input = InputOf(event)) OnInput(*input);
      }
    }
  }
  // Only sets a flag, which Run checks after the current event is handled. It does not wake the
  // wait, so it belongs in a callback that Run calls.
  void Quit() override { m_quit = true; }
  bool Terminating() const override { return m_terminating; }
  const TDisplay& Display() const override { return m_display; }
  TDisplay& ScreenDevice() override { return m_display; }

  // SDL knows only this program's windows, so a null focus also counts as active.
  bool StartsActive() const override {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus == nullptr || focus == m_window;
  }
  void SetPopupStyle(bool full) override {
    if (m_window == nullptr) return;
    SDL_SetWindowBordered(m_window, full ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(m_window, full ? SDL_TRUE : SDL_FALSE);
  }
  // Pairs the outer corner with the client size, which is just what SetPlacement takes, so a saved
  // placement can be restored as it is.
  TWindowPlacement GetPlacement() const override {
    TWindowPlacement p;
    if (m_window == nullptr) return p;
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    if (SDL_GetWindowBordersSize(m_window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    return {x - left, y - top, w, h};
  }
  void SetPlacement(const TWindowPlacement& placement) override {
    SetClientSize(placement.Width, placement.Height);
    SetPosition(placement.Left, placement.Top);
  }
  // Uses the global pointer, so it also works outside the window: a pointer at 500,300 and a
  // client area at 400,350 give 100,-50.
  bool GetMousePosition(std::int32_t& x, std::int32_t& y) const override {
    if (m_window == nullptr) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(m_window, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return true;
  }
  void WarpMouse(std::int32_t x, std::int32_t y) override {
    if (m_window != nullptr) SDL_WarpMouseInWindow(m_window, x, y);
  }
  void SetCursorImage(const TCursorImage* image) override {
    SDL_Cursor* made = nullptr;
    if (image != nullptr && image->Width > 0 && image->Height > 0 &&
        image->Pixels.size() == static_cast<std::size_t>(image->Width) * image->Height) {
      // The surface only borrows the image's pixels, so it must be freed while the image is still
      // there. The cursor made from it does not need it afterwards.
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(image->Pixels.data()), image->Width, image->Height, 32,
          image->Width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface != nullptr) {
        made = SDL_CreateColorCursor(surface, image->HotX, image->HotY);
        SDL_FreeSurface(surface);
      }
    }
    // A cursor that cannot be made shows the arrow.
    SDL_SetCursor(made != nullptr ? made : SDL_GetDefaultCursor());
    // The old cursor is freed only now, when the new one or the arrow has taken its place.
    if (m_cursor != nullptr) SDL_FreeCursor(m_cursor);
    m_cursor = made;
  }
  void DrawBand(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                const std::uint32_t* pixels) override {
    m_display.DrawBand(left, top, width, height, pixels);
  }

 private:
  Uint32 m_eventType;
  SDL_Cursor* m_cursor = nullptr;
  SDL_Window* m_window = nullptr;
  TSdlDisplay m_display;
  bool m_quit = false;
  bool m_closed = false;
  bool m_terminating = false;
};

}  // namespace

bool ReadShellPicture(TAppShell& shell, std::int32_t& width, std::int32_t& height,
                      std::vector<std::uint32_t>& pixels) {
  // Null for a shell whose display is of another class, which makes the result false.
  auto* display = dynamic_cast<TSdlDisplay*>(&shell.ScreenDevice());
  return display != nullptr && display->ReadBack(width, height, pixels);
}

std::unique_ptr<TAppShell> CreateSdlShell(std::string& error) {
  // Before SDL's X driver starts: it keeps the handler it finds and puts it back when it closes
  // its connections, which is when a late wake-up's error arrives.
  TolerateLateWakeups();
  // SDL_Quit on the failure paths undoes whatever part of the start succeeded. Once the shell is
  // made, its destructor takes over that duty.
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
