// The object-creating commands: each makes one scene object of its kind in Bases and gives it the
// properties its page lists, in the scene's creation order; a few kinds take an extra step before
// or after. The order, the ids passed over and the values used when an expression leaves none
// are the scene's (scene/qitems/property_catalogue.h), kept there once.

#include <cstdint>
#include <memory>
#include <string>

#include "core/errors.h"
#include "scene/particle_link.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitemex/images.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orviobject.h"
#include "scene/qitems/property_catalogue.h"
#include "scene/scenelink.h"
#include "script/pages/command_classes.h"
#include "script/params/property_bridge.h"
#include "script/params/values.h"

namespace orvi {

namespace {

enum class TBeforeApply : std::uint8_t {
  None,
  WaitExpression,      // the picture's wait expression becomes a copy of PR_DELAY's
  EmitterExpressions,  // the emitter's three expressions become copies of APPEARX, APPEARY, DELAY
};

enum class TAfterApply : std::uint8_t {
  None,
  PlayByDelay,  // play mode 1 when the object's PR_DELAY reads non-zero, else 0
  PlayOpening,  // play mode 1: a menu opens with its animation
};

struct TCreatorRow {
  std::uint8_t Opcode;
  std::int32_t TypeId;
  TBeforeApply Before;
  TAfterApply After;
};

// clang-format off
constexpr TCreatorRow kCreators[] = {
    {8, QT_BOX, TBeforeApply::None, TAfterApply::None},                    // BoxNew
    {9, QT_IMAGES, TBeforeApply::WaitExpression, TAfterApply::None},       // ImgNew
    {10, QT_MES, TBeforeApply::None, TAfterApply::None},                   // MesNew
    {11, QT_TIMER, TBeforeApply::None, TAfterApply::None},                 // Timer
    {12, QT_VIDEO, TBeforeApply::None, TAfterApply::PlayByDelay},          // Movie
    {23, QT_CINEMA, TBeforeApply::None, TAfterApply::None},                // Cinema
    {24, QT_LABEL, TBeforeApply::None, TAfterApply::None},                 // Caption
    {25, QT_MENU, TBeforeApply::None, TAfterApply::PlayOpening},           // Menu
    {30, QT_BUTTON, TBeforeApply::None, TAfterApply::None},                // Button
    {36, QT_PARTICLE, TBeforeApply::EmitterExpressions, TAfterApply::None},// ParticleNew
    {37, QT_FIRE, TBeforeApply::None, TAfterApply::None},                  // FireNew
    {42, QT_SOUND, TBeforeApply::None, TAfterApply::PlayByDelay},          // Sound
    {43, QT_EDIT, TBeforeApply::None, TAfterApply::None},                  // EditNew
    {44, QT_MEMO, TBeforeApply::None, TAfterApply::None},                  // MemoNew
    {48, QT_MAPIMG, TBeforeApply::None, TAfterApply::None},                // MapImgNew
    {49, QT_WAVE, TBeforeApply::None, TAfterApply::None},                  // WaveNew
    {50, QT_TILE, TBeforeApply::None, TAfterApply::None},                  // TileNew
    {51, QT_SLIDER, TBeforeApply::None, TAfterApply::None},                // SliderNew
    {52, QT_SCROLLBAR, TBeforeApply::None, TAfterApply::None},             // ScrollbarNew
    {53, QT_GAUGE, TBeforeApply::None, TAfterApply::None},                 // GaugeNew
    {54, QT_CGLABEL, TBeforeApply::None, TAfterApply::None},               // CGCaption
    {56, QT_PREVMENU, TBeforeApply::None, TAfterApply::None},              // PrevMenuNew
};
// clang-format on

const TCreatorRow* CreatorRow(std::uint8_t opcode) {
  for (const TCreatorRow& row : kCreators) {
    if (row.Opcode == opcode) return &row;
  }
  return nullptr;
}

// The property's value as the bridge takes it: a plain value of the property's type.
std::unique_ptr<TCustomParam> ValueOf(std::uint8_t type, long double number,
                                      const std::string& text) {
  std::unique_ptr<TCustomParam> value = MakeParamOfKind(type);
  switch (type) {
    case PT_STR:
      value->SetStr(text);
      break;
    case PT_FLOAT:
      value->SetFloat(number);
      break;
    case PT_BOOL:
      value->SetFlag(number != 0);
      break;
    default:
      value->SetInt(static_cast<std::int32_t>(number));
  }
  return value;
}

// Copies the command's expression into the object's own, only when the command has one.
void CopyExpression(const std::unique_ptr<TOrviParser>& from, TOrviParser& to) {
  if (from) to.Assign(*from);
}

}  // namespace

void TComComponent::ApplyProperties(TOrviObject& object) {
  for (const TCreationStep& step : CreationWalk()) {
    if (step.Action == TCreationAction::Invalidate) {
      object.Invalidate();
      continue;
    }
    if (step.Action != TCreationAction::Apply) continue;
    const TPropertyId id = step.Id;
    std::unique_ptr<TOrviParser>& expression = Properties[id];
    if (!expression) continue;
    const TCatalogueEntry& entry = CatalogueEntry(id);
    const std::uint8_t type = PropertyTable[id].Type;
    switch (entry.CreationRule) {
      case TCreationRule::Skipped:
        continue;
      case TCreationRule::NonEmpty: {
        const std::string text = EvalStr(id, std::string());
        if (!text.empty()) SetPropByIndex(object, id, *ValueOf(PT_STR, 0, text));
        continue;
      }
      case TCreationRule::ActiveLayer: {
        const std::string text = EvalStr(id, std::string());
        TOrviBaseList* scene = object.GetScene();
        if (scene == nullptr) continue;
        // The empty text would find the active layer too; a name no control bears falls back
        // to it rather than leaving the object without a parent.
        TOrviObject* parent = text.empty() ? nullptr : scene->FindControl(text);
        if (parent == nullptr) parent = scene->GetActiveLayer();
        object.SetParent(parent);
        continue;
      }
      case TCreationRule::NoDefault:
      case TCreationRule::Default:
        break;
    }
    if (id == PR_LEFT) {
      // The picture's size follows its picture and zoom before it is placed.
      if (auto* picture = dynamic_cast<TOrviCustomImage*>(&object);
          picture != nullptr && picture->GetRelayoutPending()) {
        picture->UpdateWidth();
        picture->UpdateHeight();
      }
    }
    expression->Execute();
    if (expression->Result) {
      SetPropByIndex(object, id, *expression->Result);
    } else if (entry.CreationRule == TCreationRule::Default) {
      SetPropByIndex(object, id, *ValueOf(type, entry.CreationNumber, std::string()));
    }
  }
}

void TComComponent::ExecuteCreator(std::int32_t& pc) {
  const TCreatorRow* row = CreatorRow(GetOpcode());
  auto* scene = dynamic_cast<TOrviBaseList*>(Bases);
  if (row == nullptr || scene == nullptr)
    throw EOrviError(std::string(CommandNames[GetOpcode()]) + ":この命令は使えません");
  ++pc;
  // Named and registered by its making: an error below leaves it in the scene.
  TOrviObject* object = scene->CreateByType(row->TypeId);
  if (object == nullptr)
    throw EOrviError(std::string(CommandNames[GetOpcode()]) + ":この命令は使えません");
  switch (row->Before) {
    case TBeforeApply::WaitExpression:
      if (auto* images = dynamic_cast<TOrviImages*>(object))
        CopyExpression(Properties[PR_DELAY], images->WaitExpression());
      break;
    case TBeforeApply::EmitterExpressions:
      if (auto* emitter = dynamic_cast<TParticleEmitterLink*>(object)) {
        CopyExpression(Properties[PR_APPEARX], emitter->AppearXExpression());
        CopyExpression(Properties[PR_APPEARY], emitter->AppearYExpression());
        CopyExpression(Properties[PR_DELAY], emitter->DelayExpression());
      }
      break;
    case TBeforeApply::None:
      break;
  }
  ApplyProperties(*object);
  switch (row->After) {
    case TAfterApply::PlayByDelay:
      object->SetPlayMode(object->GetDelay() != 0 ? 1 : 0);
      break;
    case TAfterApply::PlayOpening:
      object->SetPlayMode(1);
      break;
    case TAfterApply::None:
      break;
  }
}

}  // namespace orvi
