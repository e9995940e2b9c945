#include "scene/basepanel.h"

#include "graphics/colortables.h"
#include "graphics/dibx.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/scenekinds.h"
#include "scene/readmarks.h"
#include "scene/scene_display.h"
#include "scene/scenelink.h"

namespace orvi {

TBasePanel* ScenePanel = nullptr;
TSceneServiceMakers SceneServiceMakers;

namespace {

// What CreateScene made, owned until FreeSceneGlobals.
struct TSceneGlobals {
  std::unique_ptr<TOrviBaseList> Root;
  std::unique_ptr<TReadMarksLink> ReadMarks;
  std::unique_ptr<TTeskCollection> PictureCache;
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
  if (global == owned.get()) global = nullptr;
  owned.reset();
}

}  // namespace

TBasePanel::~TBasePanel() {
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
  // FIXME: the message-history formats (TextHistoryFormats) are made here, once their kind is
  // built.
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
  auto* scene = dynamic_cast<TOrviBaseList*>(Bases);
  if (scene == nullptr) return;
  TCustomDIBX* back = scene->GetSurface();
  if (back == nullptr || back->IsEmpty()) return;
  back->StretchToDC(target, 0, 0, PanelWidth, PanelHeight, 0, 0, back->GetWidth(),
                    back->GetHeight());
}

TOrviBaseList* GlobalScene() {
  return Globals().Root.get();
}

void FreeSceneGlobals() {
  TSceneGlobals& globals = Globals();
  FreeGlobal(TextRead, globals.ReadMarks);
  // FIXME: the message-history formats are freed here, once they are made.
  FreeGlobal(Bases, globals.Root);
  FreeGlobal(TeskMan, globals.PictureCache);
}

void BuildColorTables() {
  const std::int32_t depth = DisplayDepth();
  BuildFlameTable(depth);
  BuildGreyTables(depth);
}

}  // namespace orvi
