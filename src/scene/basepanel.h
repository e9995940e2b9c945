#pragma once

// The scene panel and the scene-wide globals. The panel is the rectangle of the main window in
// which the scene is shown, at (PanelLeft, PanelTop) of the window's client area; it holds no
// window of its own, and the window's expose event reaches it as Paint. CreateScene makes the
// globals the engine reads (Bases, the read marks, the picture cache) and builds the colour
// tables; FreeSceneGlobals frees what CreateScene made. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "scene/qitemex/teskman.h"
#include "scene/readmarks_link.h"
#include "text/historyformats_link.h"

namespace orvi {

class TOrviBaseList;
class TPresentTarget;

class TBasePanel {
 public:
  TBasePanel() = default;
  TBasePanel(const TBasePanel&) = delete;
  TBasePanel& operator=(const TBasePanel&) = delete;
  // A panel that is still the scene panel stops being it.
  ~TBasePanel();

  // Position in the window's client area and size (the scene's size).
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  std::int32_t PanelLeft = 0;
  std::int32_t PanelTop = 0;
  std::int32_t PanelWidth = 0;
  std::int32_t PanelHeight = 0;

  // Records this panel as the scene panel, then creates, in this order, the global scene root
  // (Bases), the read marks (TextRead) and the picture cache (TeskMan), and builds the colour
  // tables for the display's depth. A service whose maker is not installed is the scene's own
  // (the read-mark registry, the picture cache). Called once at start-up; a second call first
  // frees what the first made.
  void CreateScene();

  // The expose event: with a display (SceneDisplay), the global scene and its back buffer, the
  // whole back buffer stretched onto the whole panel of `target` (panel coordinates); else
  // nothing.
  void Paint(TPresentTarget& target) const;
};

// The panel the scene is shown in (recorded by CreateScene, not owned), or null.
extern TBasePanel* ScenePanel;

// The global scene root that CreateScene made (owned by the scene globals), or null. Bases refers
// to it while it lives.
TOrviBaseList* GlobalScene();

// Makers that replace the scene-wide services (tests install recorders). Without a maker
// CreateScene makes the scene's own: a TOrviReadList, a TTeskCollection and a
// TOrviHistoryFormatManager.
struct TSceneServiceMakers {
  std::function<std::unique_ptr<TReadMarksLink>()> ReadMarks;
  std::function<std::unique_ptr<TTeskCollection>()> PictureCache;
  std::function<std::unique_ptr<THistoryFormatsLink>()> HistoryFormats;
};
extern TSceneServiceMakers SceneServiceMakers;

// Frees, in this order, the read marks, the message-history formats, the global scene root (with
// every object in it) and the picture cache that CreateScene made, each global set to null before
// its object goes. A global that another owner installed is left alone.
void FreeSceneGlobals();

// Builds the flame and grey tables for the display's depth (32 without a display). Run at scene
// set-up and again once the display has chosen its depth.
void BuildColorTables();

}  // namespace orvi
