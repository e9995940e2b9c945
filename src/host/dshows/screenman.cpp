/*
 * Keeps one back buffer matched to the display mode and copies its changed parts to the window.
 * For a mode change, SetIndex drops the cached picture target, has CreateDevice set the mode and
 * build the buffer, and falls back to windowed when m_device stays false. Each frame, Present
 * takes the picture from GetScreenDC, which opens it on demand, and copies into it through
 * CopyRect. The cached target is dropped before the picture is closed or the buffer replaced.
 */
#include "host/dshows/screenman.h"

#include "core/errors.h"
#include "graphics/dibx_memory.h"
#include "scene/basepanel.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvibase.h"
#include "scene/scenelink.h"

namespace orvi {

TScreenManager::TScreenManager(platform::TDisplay& display, TBasePanel* panel, std::int32_t width,
                               std::int32_t height, std::int32_t preferredWidth,
                               std::int32_t preferredHeight)
    : Panel(panel),
      Width(width),
      Height(height),
      PreferredWidth(preferredWidth),
      PreferredHeight(preferredHeight),
      m_display(display) {
  // A display that is not up has no modes to offer: the screen is GDI only.
  if (m_display.IsUp()) {
    platform::TVideoMode desktop;
    platform::TPixelMasks masks;
    std::vector<platform::TVideoMode> modes;
    if (!m_display.GetCurrentMode(desktop, masks) || !m_display.GetModes(modes)) {
      throw EOrviError(kDirectDrawInitError);
    }
    // Set before the loop, because AddMode compares each mode's bits with it.
    DesktopDepth = desktop.BitsPerPixel;
    for (const platform::TVideoMode& m : modes) {
      if (m.Width >= Width && m.Height >= Height && m.BitsPerPixel >= 16) {
        AddMode(m.Width, m.Height, m.RefreshRate, m.BitsPerPixel);
      }
    }
  }
  // Registered only after the throw above: a constructor that throws runs no destructor, so
  // SceneDisplay would keep pointing at a dead object. Index starts at -2, so SetIndex(-1) does
  // not return early.
  SceneDisplay = this;
  SetIndex(-1);
}

TScreenManager::~TScreenManager() {
  // A manager created later may have taken SceneDisplay over; its registration is left alone.
  if (SceneDisplay == this) SceneDisplay = nullptr;
  ReleaseScreenDC();
  m_display.ClosePicture();
  BackBuffer.reset();
}

TDisplayMode TScreenManager::GetMode(std::int32_t i) const {
  if (i < 0 || i >= ModeCount()) return {};
  return Modes[static_cast<std::size_t>(i)];
}

std::int32_t TScreenManager::FindMode(std::int32_t width, std::int32_t height,
                                      std::int32_t bits) const {
  for (std::int32_t i = 0; i < ModeCount(); ++i) {
    const TDisplayMode& m = Modes[static_cast<std::size_t>(i)];
    // Refresh rate is not compared, so of 60 Hz and 75 Hz entries alike in size and bits the
    // earlier one is returned.
    if (m.Width == width && m.Height == height && m.BitsPerPixel == bits) return i;
  }
  return -1;
}

std::int32_t TScreenManager::AppendMode(std::int32_t width, std::int32_t height,
                                        std::int32_t refresh, std::int32_t bits) {
  TDisplayMode mode;
  mode.Width = width;
  mode.Height = height;
  mode.BitsPerPixel = bits;
  mode.RefreshRate = refresh;
  Modes.push_back(mode);
  return ModeCount() - 1;
}

std::int32_t TScreenManager::AddMode(std::int32_t width, std::int32_t height, std::int32_t refresh,
                                     std::int32_t bits) {
  const std::int32_t index = AppendMode(width, height, refresh, bits);
  // A best index a script stored outside the table counts as no best mode.
  if (BestIndex < 0 || BestIndex >= index) {
    BestIndex = index;
    return index;
  }
  // Taken after the append, since push_back may move the elements and leave an earlier reference
  // dangling.
  const TDisplayMode& best = Modes[static_cast<std::size_t>(BestIndex)];
  const auto preferred = [this](const TDisplayMode& m) {
    return m.Width == PreferredWidth && m.Height == PreferredHeight;
  };
  if (!preferred(Modes[static_cast<std::size_t>(index)])) return index;
  const bool newDesktop = bits == DesktopDepth;
  const bool bestDesktop = best.BitsPerPixel == DesktopDepth;
  // With 640x480 preferred and a 32-bit desktop, 640x480x16 at 60 Hz gives way to 32 bits at 75
  // Hz, and that to 32 bits at 60 Hz. An equal rate keeps the earlier mode.
  if (!preferred(best) || (newDesktop && !bestDesktop) ||
      (newDesktop && bestDesktop && refresh < best.RefreshRate)) {
    BestIndex = index;
  }
  return index;
}

void TScreenManager::SetIndex(std::int32_t i) {
  if (i == Index) return;
  const bool wasFull = Index >= 0;
  Index = i;
  ReleaseScreenDC();
  if (wasFull != (Index >= 0)) {
    BackBuffer.reset();
    m_device = false;
  }
  CreateDevice();
  // With 12 modes, SetIndex(99) makes CreateDevice return without a device, so Index becomes -1
  // and the second call builds the windowed screen. That call needs no check, as -1 gets a back
  // buffer even without a device.
  if (Index != -1 && !m_device) {
    Index = -1;
    CreateDevice();
  }
}

void TScreenManager::CreateDevice() {
  // Cleared first, so that every early return below leaves no device and no stale buffer, which
  // SetIndex reads as failure for any index but -1.
  FullScreen = 0;
  SystemSurfaces = false;
  BackBuffer.reset();
  m_device = false;
  if (!m_display.IsUp()) {
    MakeGdiBuffer();
    return;
  }
  platform::TVideoMode current;
  platform::TPixelMasks masks;
  if (Index >= 0) {
    // An index outside the table is a mode the display cannot set.
    if (Index >= ModeCount()) return;
    const TDisplayMode& m = Modes[static_cast<std::size_t>(Index)];
    if (!m_display.SetFullScreen({m.Width, m.Height, m.BitsPerPixel, m.RefreshRate})) return;
    if (!m_display.GetCurrentMode(current, masks)) {
      // The full-screen mode is already set here, so the window is restored before giving up.
      m_display.SetWindowed();
      return;
    }
    m_device = true;
    DisplayDepth = current.BitsPerPixel;
    // A display under 16 bits or with 555 masks gets 15, a 16-bit one 16, and 24 or 32 bits get
    // 32. The windowed choice below differs only under 16 bits, where it takes 16 unless the masks
    // are 555.
    const std::int32_t bits = DisplayDepth < 16 || masks.IsRgb555() ? 15
                              : DisplayDepth == 16                  ? 16
                                                                    : 32;
    MakeBackBuffer(bits);
    FullScreen = 1;
    return;
  }
  if (Index < -1) return;
  // A refused window, or a desktop whose mode cannot be read, still leaves the scene a back
  // buffer: the GDI-only one.
  if (!m_display.SetWindowed() || !m_display.GetCurrentMode(current, masks)) {
    MakeGdiBuffer();
    return;
  }
  m_device = true;
  DisplayDepth = current.BitsPerPixel;
  MakeBackBuffer(masks.IsRgb555() ? 15 : DisplayDepth <= 16 ? 16 : 32);
}

void TScreenManager::MakeGdiBuffer() {
  MakeBackBuffer(16);
}

void TScreenManager::MakeBackBuffer(std::int32_t bits) {
  BackBuffer = std::make_unique<TDIBX>();
  // A scene size no surface can have leaves the buffer empty: nothing is painted or shown.
  if (IsSurfaceSize(Width, Height)) BackBuffer->SetSize(Width, Height, bits);
  // Set even when the buffer stays empty, so GetDepth still answers.
  Depth = bits;
  SystemSurfaces = true;
}

void TScreenManager::FreeDX() {
  ReleaseScreenDC();
  m_display.ClosePicture();
  BackBuffer.reset();
  m_device = false;
  // Differs from -1 and from every table index, so the next SetIndex with one of those rebuilds
  // instead of returning early.
  Index = -2;
}

TPresentTarget* TScreenManager::GetScreenDC() {
  // A failed open leaves null cached, so the next call tries again.
  if (m_screenDC == nullptr && BackBuffer != nullptr && !BackBuffer->IsEmpty()) {
    m_screenDC = m_display.OpenPicture(BackBuffer->GetWidth(), BackBuffer->GetHeight(),
                                       BackBuffer->GetBitCount());
  }
  return m_screenDC;
}

void TScreenManager::ReleaseScreenDC() {
  m_screenDC = nullptr;
}

TCustomDIBX* TScreenManager::GetBackBuffer() {
  return BackBuffer.get();
}

void TScreenManager::CopyRect(TPresentTarget& target, const TRect& rect) {
  // BackBuffer must not be null here. In a 640x480 buffer, a rectangle from (600, 400) to (700,
  // 500) is cut to 40x80.
  const TRect cut = IntersectRects(rect, BackBuffer->GetBoundsRect());
  if (RectIsEmpty(cut)) return;
  const std::int32_t w = cut.Right - cut.Left, h = cut.Bottom - cut.Top;
  BackBuffer->StretchToDC(target, cut.Left, cut.Top, w, h, cut.Left, cut.Top, w, h);
}

void TScreenManager::Present() {
  auto* scene = dynamic_cast<TOrviBaseList*>(Bases);
  if (scene == nullptr) return;
  // Only our own back buffer is shown: a scene painting elsewhere has nothing here to copy.
  if (BackBuffer != nullptr && scene->GetSurface() == BackBuffer.get()) {
    if (TPresentTarget* target = GetScreenDC()) {
      const TRect update = scene->GetUpdateRect();
      if (!RectIsEmpty(update)) {
        CopyRect(*target, update);
      } else if (TOrviBase* layer = scene->GetActiveLayer()) {
        const TClipList& dirty = layer->GetDirtyList();
        for (int i = 0; i < dirty.Count(); ++i) CopyRect(*target, dirty.GetRect(i));
      }
      m_display.ShowPicture(Panel != nullptr ? Panel->PanelLeft : 0,
                            Panel != nullptr ? Panel->PanelTop : 0);
    }
  }
  // Emptied even when nothing was copied, so old rectangles do not pile up from frame to frame.
  for (std::int32_t layer = 0; layer < 2; ++layer) {
    if (TOrviBase* base = scene->GetLayer(layer)) base->GetDirtyList().Clear();
  }
}

// Does not read or clear the dirty lists, so the next Present still copies what they hold.
void TScreenManager::Expose() {
  if (Panel == nullptr) return;
  TPresentTarget* target = GetScreenDC();
  if (target == nullptr) return;
  Panel->Paint(*target);
  m_display.ShowPicture(Panel->PanelLeft, Panel->PanelTop);
}

}  // namespace orvi
