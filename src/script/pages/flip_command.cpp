// Flip: the back layer of the scene becomes the visible one through a screen transition whose
// position follows the game clock, in milliseconds. Objects of the active layer may be carried to
// the back layer first; a snapshot of the active layer then stands in for them on the old image
// while the transition runs. At the end the old layer may be cleared.

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "graphics/dibx.h"
#include "graphics/graphics_settings.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "host/hostglobals.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/params/sysfunc_families.h"
#include "script/params/values.h"

namespace orvi {

namespace {

// The body: kind, duration, reverse, carry mode, name lists, clear old layer, parameters 0 and 1,
// rule file, holds events, changed pixels only.
constexpr std::size_t kKind = 0;
constexpr std::size_t kDuration = 1;
constexpr std::size_t kReverse = 2;
constexpr std::size_t kCarryMode = 3;
constexpr std::size_t kNameLists = 4;
constexpr std::size_t kClearOldLayer = 5;
constexpr std::size_t kParam0 = 6;
constexpr std::size_t kParam1 = 7;
constexpr std::size_t kRuleFile = 8;
constexpr std::size_t kHoldsEvents = 9;
constexpr std::size_t kDiffOnly = 10;

constexpr const char kStateTag[] = "orvi100";
constexpr std::int32_t kStateVersionFlags = 100;

// The snapshot of the active layer that covers the carried objects' old places.
constexpr const char kSnapshotName[] = "\x01\x01";

// The carry modes: every object but the listed ones, or only the listed ones (any other mode
// carries none).
constexpr std::int32_t kCarryAllButListed = 0;
constexpr std::int32_t kCarryListed = 1;

TOrviBaseList* Scene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

// Runs the expression and answers its result, or null when it has none or leaves none.
const TCustomParam* ResultOf(TOrviParser* expression) {
  if (expression == nullptr) return nullptr;
  expression->Execute();
  return expression->Result.get();
}

// The selection of carried objects by name: the lines of the name lists, and the mode.
class TCarryTest {
 public:
  TCarryTest(std::int32_t mode, std::vector<std::string> lines)
      : m_mode(mode), m_lines(std::move(lines)) {}
  bool Selects(const std::string& name) const {
    for (const std::string& line : m_lines) {
      if (line == name) return m_mode == kCarryListed;
    }
    return m_mode == kCarryAllButListed;
  }

 private:
  std::int32_t m_mode;
  std::vector<std::string> m_lines;
};

// The snapshot: a picture object in the scene holding a copy of the active layer's surface, the
// scene's size at the display's depth, on the active layer and never under the mouse.
void MakeSnapshot(TOrviBaseList& scene) {
  TOrviBase* active = scene.GetActiveLayer();
  auto* snapshot = NewObject<TOrviCustomImage>(scene);
  snapshot->SetName(kSnapshotName);
  TCustomDIBX& surface = snapshot->OwnSurface();
  const std::int32_t width = scene.GetWidth();
  const std::int32_t height = scene.GetHeight();
  surface.SetSize(width, height, DisplayDepth());
  // What the active layer shows: on the system-memory path the surface it paints into (the
  // scene's, just painted); with the GPU back end that surface is the device's back buffer, and
  // the whole layer is in its own surface, which RedrawAll has just filled.
  TCustomDIBX* source = GraphicsSettings.UseD3D ? active->GetLayerSurface() : active->GetSurface();
  if (source != nullptr) {
    surface.ResetClip();
    surface.Draw(0, 0, *source, Rect(0, 0, width, height), false, false, false);
  }
  surface.TransColor = -1;
  snapshot->SetWidth(surface.GetWidth());
  snapshot->SetHeight(surface.GetHeight());
  snapshot->SetParent(active);
  snapshot->SetIgnoreMouse(1);
}

// Moves the children of the active layer that the test selects to the back layer, from the last
// to the first; the snapshot stays.
void CarryObjects(TOrviBaseList& scene, const TCarryTest& test) {
  TOrviBase* active = scene.GetActiveLayer();
  TOrviBase* back = scene.GetBackLayer();
  for (std::int32_t i = active->GetChildCount() - 1; i >= 0; --i) {
    TOrviControl* child = active->GetChild(i);
    if (child == nullptr || child->GetName() == kSnapshotName) continue;
    if (test.Selects(child->GetName())) child->SetParent(back);
  }
}

}  // namespace

void TComFlip::Enter(TCallMan*) {
  m_phase = kPhaseStarted;
  m_startTime = 0;
  std::int32_t kind = 0;
  if (const TCustomParam* r = ResultOf(ExpressionAt(*this, kKind))) kind = r->GetInt() & 0xFF;
  if (kind > kWipeKindCount) kind = 0;  // no transition
  const TCustomParam* durationResult = ResultOf(ExpressionAt(*this, kDuration));
  const std::int32_t given = durationResult != nullptr ? durationResult->GetInt() : 0;
  const std::int32_t duration = given > 0 ? given : 1;

  const TCustomParam* reverseResult = ResultOf(ExpressionAt(*this, kReverse));
  const bool reverse = reverseResult != nullptr && reverseResult->GetFlag();
  m_holdsEvents = Holds(ExpressionAt(*this, kHoldsEvents)) ? 1 : 0;
  m_clearOldLayer = Holds(ExpressionAt(*this, kClearOldLayer)) ? 1 : 0;
  const TCustomParam* carryResult = ResultOf(ExpressionAt(*this, kCarryMode));
  const std::int32_t carryMode = carryResult != nullptr ? carryResult->GetInt() & 0xFF : 0;
  const bool carries = carryResult != nullptr;
  std::vector<std::string> lines;
  if (kNameLists < Fields.size()) {
    for (const auto& list : Fields[kNameLists].List) {
      if (const TCustomParam* r = ResultOf(list.get())) {
        for (std::string& line : SplitLines(r->GetStr())) lines.push_back(std::move(line));
      }
    }
  }

  // Without a scene root there is nothing to flip: the command finishes in its first step.
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) {
    m_phase = kPhaseFinishing;
    return;
  }
  if (carries) {
    if (given > 0) {
      if (GraphicsSettings.UseD3D) scene->GetActiveLayer()->RedrawAll();
      scene->Draw();
      MakeSnapshot(*scene);
    } else {
      m_phase = kPhaseFinishing;
    }
    CarryObjects(*scene, TCarryTest(carryMode, std::move(lines)));
    if (GraphicsSettings.UseD3D) {
      scene->GetLayer(0)->RedrawAll();
      scene->GetLayer(1)->RedrawAll();
    }
  }
  if (m_phase == kPhaseFinishing) return;

  scene->GetBackLayer()->Draw();
  TCustomWipe* wipe = scene->StartFlip(scene->GetActiveIndex(), kind, reverse, /*restart=*/true,
                                       /*position=*/0, duration);
  if (wipe == nullptr) return;
  if (const TCustomParam* r = ResultOf(ExpressionAt(*this, kParam0)))
    wipe->SetParam(0, r->GetInt());
  if (const TCustomParam* r = ResultOf(ExpressionAt(*this, kParam1)))
    wipe->SetParam(1, r->GetInt());
  if (const TCustomParam* r = ResultOf(ExpressionAt(*this, kRuleFile)))
    wipe->SetFileName(r->GetStr());
  if (const TCustomParam* r = ResultOf(ExpressionAt(*this, kDiffOnly)))
    wipe->DiffOnly = r->GetFlag();
  wipe->Prepare();
}

void TComFlip::Execute(TCallMan* calls, TPage*&, std::int32_t& pc) {
  switch (m_phase) {
    case kPhaseStarted:
      m_phase = kPhaseTiming;
      calls->Continue = 0;
      return;
    case kPhaseTiming:
      m_startTime = GameClock;
      m_phase = kPhaseRunning;
      calls->Continue = 0;
      return;
    case kPhaseRunning:
    case kPhaseFinishing: {
      // The clock wraps past the int32 limit in a long game: the difference is taken modulo
      // 2^32, never as a signed overflow.
      const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClock) -
                                                     static_cast<std::uint32_t>(m_startTime));
      TOrviBaseList* scene = Scene();
      if (m_phase == kPhaseRunning && scene != nullptr && elapsed < scene->GetWipeDuration()) {
        scene->SetWipePosition(elapsed);
        calls->Continue = 0;
        return;
      }
      Finish(TClearMode::KeepCabinets);
      ++pc;
      return;
    }
    default:
      calls->Continue = 0;
      return;
  }
}

void TComFlip::Abort() {
  Finish(TClearMode::All);
}

void TComFlip::Finish(TClearMode mode) {
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) return;
  // Kind 0 on the other layer: it becomes the active one and the transition is freed.
  scene->StartFlip(scene->GetActiveIndex() ^ 1, 0, /*reverse=*/false, /*restart=*/true,
                   /*position=*/0, /*duration=*/0);
  if (TOrviControl* snapshot = scene->FindControl(kSnapshotName)) snapshot->Release();
  if (m_clearOldLayer == 0) return;
  // Released objects stay children until the next scene tick frees them, so the walk by index
  // sees every child once.
  TOrviBase* old = scene->GetBackLayer();
  for (std::int32_t i = 0; i < old->GetChildCount(); ++i) {
    TOrviControl* child = old->GetChild(i);
    if (child == nullptr) continue;
    if (mode == TClearMode::KeepCabinets && child->GetCompoType() == kCabinetType) continue;
    child->Release();
  }
}

bool TComFlip::AllowsEvents() const {
  if (kDuration >= Fields.size() || Fields[kDuration].Expression == nullptr) return false;
  const TCustomParam* result = Fields[kDuration].Expression->Result.get();
  return result != nullptr && result->GetInt() > 0;
}

void TComFlip::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(kStateTag, 7);
  WriteStreamByte(*stream, m_holdsEvents);
  WriteStreamByte(*stream, m_clearOldLayer);
}

void TComFlip::LoadState(TStream& stream) {
  if (ReadStateVersion(stream) < kStateVersionFlags) return;
  m_holdsEvents = ReadStreamByte(stream);
  m_clearOldLayer = ReadStreamByte(stream);
}

}  // namespace orvi
