// The main window's display: the full-screen style, the switch between windowed and full-screen
// display, a display mode the script chose, and the toolbar band over the window's picture.

#include <exception>

#include "core/findfiles.h"
#include "core/sysutils.h"
#include "host/hostglobals.h"
#include "host/hostlinks.h"
#include "host/view/view.h"
#include "scene/basepanel.h"
#include "script/project/project.h"

namespace orvi {
namespace {

constexpr std::uint32_t kDockGrey = 0xD4D0C8;
constexpr std::uint32_t kEdgeLight = 0xFFFFFF;
constexpr std::uint32_t kEdgeDark = 0x808080;
constexpr std::uint32_t kCaptionColour = 0x000000;
// The buttons' row inside the dock.
constexpr std::int32_t kButtonTop = 2;

// Clears FullScreenSwitching however the switch ends.
struct TSwitchingFlag {
  TSwitchingFlag() { FullScreenSwitching = true; }
  ~TSwitchingFlag() { FullScreenSwitching = false; }
  TSwitchingFlag(const TSwitchingFlag&) = delete;
  TSwitchingFlag& operator=(const TSwitchingFlag&) = delete;
};

}  // namespace

// Walks the buttons from x = 0, each starting where the last ended, as PaintToolbarBand lays them
// out; change both together or hits no longer match the picture. With widths 30 and 40, the point
// (35, 5) passes the first button (0..29) and falls in the second (30..69), giving 1.
std::int32_t ToolbarButtonAt(const TToolbar& toolbar, std::int32_t x, std::int32_t y) {
  std::int32_t left = 0;
  for (std::size_t i = 0; i < toolbar.Buttons.size(); ++i) {
    const TToolbarButton& b = toolbar.Buttons[i];
    if (x >= left && x < left + b.Width && y >= kButtonTop && y < kButtonTop + b.Height) {
      return static_cast<std::int32_t>(i);
    }
    left += b.Width;
  }
  return -1;
}

// Rows follow each other without gaps, so `width` is also the stride passed to DrawCaption. A
// width of zero or less gives an empty vector.
std::vector<std::uint32_t> PaintToolbarBand(const TToolbar& toolbar, std::int32_t width,
                                            platform::TCaptionPainter& captions) {
  if (width <= 0) return {};
  const std::int32_t height = kDockHeight;
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * height, kDockGrey);
  // Buttons may run past a narrow window's right edge; the bounds check drops those pixels instead
  // of writing into the next row or beyond the buffer.
  const auto put = [&](std::int32_t x, std::int32_t y, std::uint32_t c) {
    if (x >= 0 && x < width && y >= 0 && y < height)
      band[static_cast<std::size_t>(y) * width + x] = c;
  };
  std::int32_t left = 0;
  for (const TToolbarButton& b : toolbar.Buttons) {
    const std::int32_t right = left + b.Width - 1;
    const std::int32_t bottom = kButtonTop + b.Height - 1;
    // Raised: light above and left, dark below and right.
    for (std::int32_t x = left; x <= right; ++x) {
      put(x, kButtonTop, kEdgeLight);
      put(x, bottom, kEdgeDark);
    }
    // The columns come after the rows and so own the corners: top right ends dark, bottom left
    // light.
    for (std::int32_t y = kButtonTop; y <= bottom; ++y) {
      put(left, y, kEdgeLight);
      put(right, y, kEdgeDark);
    }
    const platform::TCaptionExtent extent =
        captions.MeasureCaption(b.Caption, platform::TCaptionText::Cp932, kToolbarCaptionSize);
    // A caption wider than its button gets a negative offset: 50 pixels in a 40-pixel button start
    // 5 to its left. DrawCaption clips to the band, not to the button.
    captions.DrawCaption(band.data(), width, height, width, left + (b.Width - extent.Width) / 2,
                         kButtonTop + (b.Height - extent.Height) / 2, kCaptionColour, b.Caption,
                         platform::TCaptionText::Cp932, kToolbarCaptionSize);
    left += b.Width;
  }
  return band;
}

bool TFormView::ToolbarShown() const {
  return Dock.Visible && Toolbar.Visible;
}

void TFormView::ShowToolbar(bool shown) {
  if (Toolbar.Visible == shown) return;
  Toolbar.Visible = shown;
  // The band appears or goes at once; during a switch the next composition shows it.
  if (!FullScreenSwitching && ScreenMan != nullptr) ScreenMan->Expose();
}

void TFormView::ComposeToolbar() {
  if (!ToolbarShown() || ClientWidth <= 0) return;
  platform::TNullCaptionPainter none;
  // `none` is declared first because the reference may bind to it and must stay valid through the
  // painting; without a painter the buttons appear with blank faces.
  platform::TCaptionPainter& captions = m_start.Captions != nullptr ? *m_start.Captions : none;
  const std::vector<std::uint32_t> band = PaintToolbarBand(Toolbar, ClientWidth, captions);
  m_shell.DrawBand(0, 0, ClientWidth, kDockHeight, band.data());
}

std::int32_t TFormView::SceneWidth() const {
  return ProjectObject ? ProjectObject->Width : (Panel ? Panel->PanelWidth : 0);
}

std::int32_t TFormView::SceneHeight() const {
  return ProjectObject ? ProjectObject->Height : (Panel ? Panel->PanelHeight : 0);
}

void TFormView::SetPopupStyle(bool full) {
  m_shell.SetPopupStyle(full);
}

// The height follows Dock.Visible, not the toolbar's own flag; SetBoundsAfterSwitch leaves the
// same room above the panel.
void TFormView::WindowedClientSize() {
  ClientWidth = SceneWidth();
  ClientHeight = SceneHeight() + (Dock.Visible ? Dock.Height : 0);
  m_shell.SetClientSize(ClientWidth, ClientHeight);
}

// Measures the whole window, so it must run after the final size is set. The work area need not
// start at 0: from 100 to 1900, an 800-wide window goes to 100 + (1800 - 800) / 2 = 600.
void TFormView::CentreInWorkArea() {
  std::int32_t width = 0, height = 0;
  m_shell.GetWindowSize(width, height);
  const TRect work = GetWorkArea(m_shell.Display());
  m_shell.SetPosition(work.Left + (work.Right - work.Left - width) / 2,
                      work.Top + (work.Bottom - work.Top - height) / 2);
}

// Needs the client size and the screen's mode settled first. A 640x480 scene on an 800x600 full
// screen lands at (80, 60); in a window as wide as the scene it sits at the left edge, below a
// visible dock.
void TFormView::SetBoundsAfterSwitch() {
  // The media library's window handles have no counterpart here: it gets none to rewrite.
  const std::int32_t width = SceneWidth();
  const std::int32_t height = SceneHeight();
  PanelLeft = (ClientWidth - width) / 2;
  if (ScreenMan != nullptr && ScreenMan->IsFullScreen()) {
    PanelTop = (ClientHeight - height) / 2;
  } else {
    PanelTop = Dock.Visible ? Dock.Height : 0;
  }
  if (Panel) Panel->SetBounds(PanelLeft, PanelTop, width, height);
}

// Index -1 asks for the windowed display. True only means that nothing was thrown: the device may
// have settled on another index, so callers asking for a mode check CurrentIndex. On false they
// must return at once, without restoring surfaces.
bool TFormView::SetScreenIndex(std::int32_t index) {
  try {
    ScreenMan->SetIndex(index);
    return true;
  } catch (const std::exception&) {
    // The surfaces stay released: the window closes.
    StopFlag = 1;
    FatalFlag = 1;
    m_shell.Post(WM_CLOSE);
    return false;
  }
}

void TFormView::SetFullScreen(bool full) {
  TraceLog("SetFullScreen", 0);
  // While this lives, ShowToolbar asks for no repaint, which would fall between ReleaseSurfaces
  // and RestoreSurfaces.
  const TSwitchingFlag switching;
  if (ScreenMan == nullptr || ScreenMan->IsFullScreen() == full) return;
  const std::int32_t best = ScreenMan->BestIndex;
  // A script may store any best index: one past the table is no full-screen mode either.
  if (full && (best < 0 || best >= ScreenMan->ModeCount())) return;
  // The MIDI output is closed across the switch and its song picked up where it was.
  TMidiPlayerLink* player = MidiMan != nullptr ? MidiMan->Player() : nullptr;
  bool outputWasOpen = false, playing = false;
  std::int32_t position = 0;
  if (player != nullptr && player->OutputOpen()) {
    outputWasOpen = true;
    playing = player->Playing();
    if (playing) {
      position = player->PositionMs();
      player->Stop();
    }
    player->CloseOutput();
  }
  TInputScene& scene = Input();
  if (!full) {
    TraceLog("SetFullScreen.Normal", 0);
    TraceLog("SetFullScreen.Normal.Bases.FreeDX", 0);
    // Both branches keep this order: the scene's surfaces and the media let go first, then
    // ScreenMan, and only then does the window change.
    scene.ReleaseSurfaces();
    TraceLog("SetFullScreen.Normal.MediaSuspend", 0);
    m_media->MediaSuspend();
    ShowToolbar(true);
    TraceLog("SetFullScreen.Normal.ScreenMan.FreeDX", 0);
    ScreenMan->FreeDX();
    TraceLog("SetFullScreen.Normal.RestoreWindow", 0);
    m_shell.SetPlacement(m_storedPlacement);
    SetPopupStyle(false);
    WindowedClientSize();
    m_shell.Sleep(100);
    if (!SetScreenIndex(-1)) return;
    CentreInWorkArea();
  } else {
    TraceLog("SetFullScreen.Full", 0);
    TraceLog("SetFullScreen.Full.Bases.FreeDX", 0);
    scene.ReleaseSurfaces();
    TraceLog("SetFullScreen.Full.MediaSuspend", 0);
    m_media->MediaSuspend();
    ShowToolbar(false);
    TraceLog("SetFullScreen.Full.ScreenMan.FreeDX", 0);
    ScreenMan->FreeDX();
    TraceLog("SetFullScreen.Full.StoreWindow", 0);
    // Must precede the style, position and size changes below, or the return to windowed would
    // restore the full-screen rectangle.
    m_storedPlacement = m_shell.GetPlacement();
    SetPopupStyle(true);
    m_shell.SetPosition(0, 0);
    const TDisplayMode mode = ScreenMan->GetMode(best);
    ClientWidth = mode.Width;
    ClientHeight = mode.Height;
    m_shell.SetClientSize(ClientWidth, ClientHeight);
    TraceLog("SetFullScreen.Full.SetScreenManIndex", 0);
    m_shell.Sleep(100);
    if (!SetScreenIndex(best)) return;
    if (ScreenMan->CurrentIndex() != best) {
      // The device fell back to windowed: the game goes on in its window.
      TraceLog("SetFullScreen.Full.SetScreenManIndexFail", 0);
      SetPopupStyle(false);
      m_shell.SetPlacement(m_storedPlacement);
      ShowToolbar(true);
      WindowedClientSize();
    }
  }
  TraceLog("SetFullScreen.SetBounds", 0);
  SetBoundsAfterSwitch();
  if (outputWasOpen) {
    player->OpenOutput();
    player->SendGMSystemOn();
    // GM System On resets the synthesizer, so the seek has to follow it. A song that was not
    // playing is not sought, though its output is open again.
    if (playing) player->SeekMs(position);
  }
  TraceLog("SetFullScreen.Bases.Reload", 0);
  scene.RestoreSurfaces();
  TraceLog("SetFullScreen.MediaResume", 0);
  m_media->MediaResume();
}

void TFormView::ToggleFullScreen() {
  SetFullScreen(ScreenMan == nullptr || !ScreenMan->IsFullScreen());
}

// Changes the mode within full screen and leaves m_storedPlacement alone, so it still holds the
// window from before. In a window it does nothing: SetFullScreen reads BestIndex itself.
void TFormView::ApplyDisplayMode() {
  if (ScreenMan == nullptr || !ScreenMan->IsFullScreen()) return;
  const std::int32_t best = ScreenMan->BestIndex;
  // As in SetFullScreen: an index past the table is no mode.
  if (best < 0 || best >= ScreenMan->ModeCount() || best == ScreenMan->CurrentIndex()) return;
  TInputScene& scene = Input();
  scene.ReleaseSurfaces();
  m_media->MediaSuspend();
  if (!SetScreenIndex(best)) return;
  const std::int32_t current = ScreenMan->CurrentIndex();
  // A fallback to windowed gives a negative index, which cannot equal `best` here, so the popup
  // style is taken off.
  SetPopupStyle(current == best);
  if (current < 0) {
    ShowToolbar(true);
    WindowedClientSize();
    CentreInWorkArea();
  } else {
    m_shell.SetPosition(0, 0);
    // Asks for the mode the device took, so the client area matches the actual screen.
    const TDisplayMode mode = ScreenMan->GetMode(current);
    ClientWidth = mode.Width;
    ClientHeight = mode.Height;
    m_shell.SetClientSize(ClientWidth, ClientHeight);
  }
  SetBoundsAfterSwitch();
  scene.RestoreSurfaces();
  m_media->MediaResume();
}

}  // namespace orvi
