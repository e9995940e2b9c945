/*
 * Owns the scene-wide services behind the raw global pointers and paints the scene's back buffer
 * into the panel. CreateScene puts each object into one static holder and points the matching
 * global at it; the globals are for reading, and the holder alone frees. FreeSceneGlobals takes
 * both down again, and CreateScene runs it first so that a second call starts from an empty
 * holder.
 */
#include "scene/basepanel.h"

#include "graphics/colortables.h"
#include "graphics/dibx.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/scenekinds.h"
#include "scene/readmarks.h"
#include "scene/scene_display.h"
#include "scene/scenelink.h"
#include "script/params/vartable.h"
#include "text/histories/histories.h"

namespace orvi {

TBasePanel* ScenePanel = nullptr;
TSceneServiceMakers SceneServiceMakers;

namespace {

// What CreateScene made, owned until FreeSceneGlobals.
struct TSceneGlobals {
  std::unique_ptr<TOrviBaseList> Root;
  std::unique_ptr<TReadMarksLink> ReadMarks;
  std::unique_ptr<TTeskCollection> PictureCache;
  std::unique_ptr<THistoryFormatsLink> HistoryFormats;
};

TSceneGlobals& Globals() {
  static TSceneGlobals globals;
  return globals;
}

// The global is cleared (when it still refers to the object) before the object goes, so that
// nothing freed with it reaches it half destroyed.
template <class TLink, class TOwned>
void FreeGlobal(TLink*& global, std::unique_ptr<TOwned>& owned) {
  if (owned == nullptr) return;
  // The link type may be a base of the owned type, so the comparison converts the owned pointer. A
  // global that has since been pointed elsewhere keeps its value, but our object is freed all the
  // same.
  if (global == owned.get()) global = nullptr;
  owned.reset();
}

}  // namespace

TBasePanel::~TBasePanel() {
  // Another panel may have run CreateScene since; destroying the older one must not clear the
  // newer one's registration.
  if (ScenePanel == this) ScenePanel = nullptr;
}

void TBasePanel::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height) {
  PanelLeft = left;
  PanelTop = top;
  PanelWidth = width;
  PanelHeight = height;
}

void TBasePanel::CreateScene() {
  FreeSceneGlobals();
  TSceneGlobals& globals = Globals();
  ScenePanel = this;
  RegisterSceneKinds();
  globals.Root = std::make_unique<TOrviBaseList>();
  Bases = globals.Root.get();
  // What counts is whether a maker is installed, not what it returns: a maker that returns null
  // leaves the global null.
  globals.HistoryFormats = SceneServiceMakers.HistoryFormats
                               ? SceneServiceMakers.HistoryFormats()
                               : std::make_unique<TOrviHistoryFormatManager>();
  TextHistoryFormats = globals.HistoryFormats.get();
  // Saves of versions 113 to 134 keep the unnamed format's six settings with the variables.
  OldHistorySettingsHandler() = [](const THistoryLayoutSettings& settings) {
    // The manager is looked up when the handler runs, not captured, so the handler follows
    // whatever TextHistoryFormats refers to then. Without a manager or an unnamed format the
    // settings are dropped.
    THistoryLink* history =
        TextHistoryFormats != nullptr ? TextHistoryFormats->Find(std::string()) : nullptr;
    if (history == nullptr) return;
    history->SetFontHeight(settings.Values[0]);
    history->SetFontBorder(settings.Values[1]);
    history->SetFontShadow(settings.Values[2]);
    history->SetWidth(settings.Values[3]);
    history->SetHeight(settings.Values[4]);
    history->SetLineSpace(settings.Values[5]);
  };
  globals.ReadMarks = SceneServiceMakers.ReadMarks ? SceneServiceMakers.ReadMarks()
                                                   : std::make_unique<TOrviReadList>();
  TextRead = globals.ReadMarks.get();
  globals.PictureCache = SceneServiceMakers.PictureCache ? SceneServiceMakers.PictureCache()
                                                         : std::make_unique<TTeskCollection>();
  TeskMan = globals.PictureCache.get();
  BuildColorTables();
}

void TBasePanel::Paint(TPresentTarget& target) const {
  if (SceneDisplay == nullptr) return;
  // The cast gives null both for no scene and for a root of another type, so either paints
  // nothing.
  auto* scene = dynamic_cast<TOrviBaseList*>(Bases);
  if (scene == nullptr) return;
  TCustomDIBX* back = scene->GetSurface();
  if (back == nullptr || back->IsEmpty()) return;
  // The target's origin is the panel's own corner, so PanelLeft and PanelTop are not added. An
  // 800x600 buffer on a 1600x1200 panel is drawn at twice its size.
  back->StretchToDC(target, 0, 0, PanelWidth, PanelHeight, 0, 0, back->GetWidth(),
                    back->GetHeight());
}

TOrviBaseList* GlobalScene() {
  return Globals().Root.get();
}

void FreeSceneGlobals() {
  TSceneGlobals& globals = Globals();
  FreeGlobal(TextRead, globals.ReadMarks);
  // Without formats of our own the handler is left as it is, so a call before any CreateScene does
  // not disturb one set elsewhere.
  if (globals.HistoryFormats != nullptr) OldHistorySettingsHandler() = nullptr;
  FreeGlobal(TextHistoryFormats, globals.HistoryFormats);
  // The root goes before the picture cache, so scene objects can still reach the cache while they
  // are destroyed; the read marks and formats are already gone by then.
  FreeGlobal(Bases, globals.Root);
  FreeGlobal(TeskMan, globals.PictureCache);
}

void BuildColorTables() {
  const std::int32_t depth = DisplayDepth();
  BuildFlameTable(depth);
  BuildGreyTables(depth);
}

}  // namespace orvi
