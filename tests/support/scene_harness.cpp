/*
 * Drives a real scene without a window. Frame and Frames hand the time to the frame driver, which
 * calls back into the scene, the interpreter and Present through the steps given in the
 * constructor. The input methods only set flags and positions on the scene and its layers, so
 * their effect shows in a later frame. Present carries changed areas from the scene's surface to
 * Screen, while RepaintWhole gives a full painting to compare against and WritePpm saves a surface
 * for viewing.
 */
#include "support/scene_harness.h"

#include <cstdio>
#include <vector>

#include "core/cliplist.h"
#include "scene/qitems/orvibase.h"

namespace orvi::test {

namespace {

// Takes over the source's size and depth, and resets the clip so that no part of the copy is cut
// off.
void CopySurface(TCustomDIBX& from, TDIBX& to) {
  to.SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
  to.ResetClip();
  to.DrawAll(from);
}

void CopyRect(TCustomDIBX& from, TDIBX& to, const TRect& rect) {
  to.ResetClip();
  to.Draw(rect.Left, rect.Top, from, rect, false, false, false);
}

}  // namespace

// The steps capture this and are run only by Frame and Frames, so they may name Scene before it
// exists. The back buffer is sized and SceneDisplay set before the scene is made, because the
// scene takes its surfaces from the display.
TSceneHarness::TSceneHarness(std::int32_t width, std::int32_t height, std::int32_t depth)
    : Display(depth),
      m_driver(TFrameSteps{
          [this] { Scene->UpdateInput(); },
          [this] { World.Calls->Run(); },
          [this] { Scene->Tick(); },
          [this] { Scene->Draw(); },
          [this] { Present(); },
      }) {
  Display.BackBuffer.SetSize(width, height, depth);
  SceneDisplay = &Display;
  Scene = std::make_unique<TTestScene>(width, height);
  Bases = Scene.get();
  Screen.SetSize(width, height, depth);
}

// The scene goes first, while its display and the script world still exist. SceneDisplay is
// cleared only if it still points here, so a display installed later by someone else stays.
TSceneHarness::~TSceneHarness() {
  Scene.reset();
  Bases = nullptr;
  if (SceneDisplay == &Display) SceneDisplay = nullptr;
}

void TSceneHarness::Frame(std::int32_t milliseconds) {
  m_driver.Step(milliseconds);
}

void TSceneHarness::Frames(int count, std::int32_t milliseconds) {
  m_driver.Run(count, milliseconds);
}

void TSceneHarness::MoveMouse(std::int32_t x, std::int32_t y) {
  for (int i = 0; i < 2; ++i) Scene->GetLayer(i)->SetMousePos(PointXY(x, y));
}

// Both flags are assigned, not just set: a right press after a left one turns the left flag off,
// and a middle press leaves both false. Held flags go to both layers, raw presses to the active
// one alone.
void TSceneHarness::PressMouse(TMouseButton button) {
  const bool left = button == TMouseButton::Left;
  const bool right = button == TMouseButton::Right;
  for (int i = 0; i < 2; ++i) {
    Scene->GetLayer(i)->SetLeftHeld(left);
    Scene->GetLayer(i)->SetRightHeld(right);
  }
  Scene->GetActiveLayer()->SetRawLeftPress(left);
  Scene->GetActiveLayer()->SetRawRightPress(right);
}

void TSceneHarness::ReleaseMouse() {
  for (int i = 0; i < 2; ++i) {
    Scene->GetLayer(i)->SetLeftHeld(false);
    Scene->GetLayer(i)->SetRightHeld(false);
  }
}

void TSceneHarness::Wheel(bool down) {
  if (down) {
    Scene->GetActiveLayer()->SetRawWheelDown(true);
  } else {
    Scene->GetActiveLayer()->SetRawWheelUp(true);
  }
}

void TSceneHarness::KeyDown(std::int32_t code) {
  if (code < 0 || code >= 256) return;
  Scene->SetKeyDown(code, true);
  Scene->SetKeyClicked(code, true);
}

void TSceneHarness::KeyUp(std::int32_t code) {
  if (code < 0 || code >= 256) return;
  Scene->SetKeyDown(code, false);
}

void TSceneHarness::Present() {
  TCustomDIBX* back = Scene->GetSurface();
  // Without a usable surface nothing is copied, but the dirty lists below are still cleared.
  if (back != nullptr && !back->IsEmpty()) {
    const TRect update = Scene->GetUpdateRect();
    // A non-empty update rectangle replaces the dirty list for this frame; the two are not
    // combined.
    if (!RectIsEmpty(update)) {
      CopyRect(*back, Screen, update);
    } else {
      const TClipList& dirty = Scene->GetActiveLayer()->GetDirtyList();
      for (int i = 0; i < dirty.Count(); ++i) {
        if (!RectIsEmpty(dirty.GetRect(i))) CopyRect(*back, Screen, dirty.GetRect(i));
      }
    }
  }
  for (int i = 0; i < 2; ++i) Scene->GetLayer(i)->GetDirtyList().Clear();
}

// Paints on the layer's own surface, since that is where Draw goes, and then restores it. Pixels,
// clip and dirty list are saved first because the steps below overwrite each of them. With no
// surface, out is left untouched.
void TSceneHarness::RepaintWhole(TOrviBase& layer, TDIBX& out) {
  TCustomDIBX* target = layer.GetSurface();
  if (target == nullptr) return;
  TDIBX saved;
  CopySurface(*target, saved);
  const TRect savedClip = target->ClipRect;
  const TClipList savedDirty = layer.GetDirtyList();
  // Whatever the surface held before must not show through: the layer's colour covers it, and
  // a stale copy would hide a missed repaint.
  target->ResetClip();
  target->Fill(target->ColorToPixel(0x5A5A5A));
  layer.GetDirtyList().Clear();
  layer.AddDirtyRect(Rect(0, 0, layer.GetWidth(), layer.GetHeight()));
  layer.Draw();
  CopySurface(*target, out);
  // The clip must be open while the saved pixels go back, or those outside it would keep the
  // repaint; only then is the old clip set again.
  target->ResetClip();
  target->DrawAll(saved);
  target->SetClipRect(savedClip);
  layer.GetDirtyList() = savedDirty;
}

std::string TSceneHarness::WritePpm(const TCustomDIBX& surface, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  const std::int32_t width = surface.GetWidth();
  const std::int32_t height = surface.GetHeight();
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  // Scales a masked channel of any width to 0..255. With mask 0x7C00 the shift is 10 and max 31,
  // so a channel value of 16 gives 16 * 255 / 31 = 131, and 31 gives 255. A zero mask returns
  // early, as the shift loop would never end on it.
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) -> unsigned char {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1U) == 0) ++shift;
    const std::uint32_t max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255U / max);
  };
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = surface.GetPixel(x, y);
      row[static_cast<std::size_t>(x) * 3] = channel(pixel, surface.GetRedMask());
      row[static_cast<std::size_t>(x) * 3 + 1] = channel(pixel, surface.GetGreenMask());
      row[static_cast<std::size_t>(x) * 3 + 2] = channel(pixel, surface.GetBlueMask());
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  const bool ok = std::fclose(file) == 0;
  return ok ? path : std::string();
}

}  // namespace orvi::test
