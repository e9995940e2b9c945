// The commands that change made objects: one property read or written by id, a property motion
// started, an object deleted, controls parked in a cabinet and taken out again, and the reset of
// the whole game state. Objects are looked up by name in the scene root that Bases is; without
// one nothing is found.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "scene/propmotion_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicabinet.h"
#include "scene/qitems/orviobject.h"
#include "script/dbs/dbtables.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/params/property_bridge.h"
#include "script/params/vartable.h"
#include "text/historyformats_link.h"

namespace orvi {

namespace {

constexpr const char* kBadPropertyId = "プロパティ指定が不正です";

TOrviBaseList* Scene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

// The value an expression leaves, or null when it has none or leaves none. Valid until the
// expression runs again.
const TCustomParam* ResultOf(TOrviParser* expression) {
  if (expression == nullptr) return nullptr;
  expression->Execute();
  return expression->Result.get();
}

// The text of the expression's result; "" when it leaves none.
std::string TextOf(TOrviParser* expression) {
  const TCustomParam* result = ResultOf(expression);
  return result != nullptr ? result->GetStr() : std::string();
}

// The object the text of field 0 names; the empty text (or none) is the active layer.
TOrviObject* NamedObject(TCommand& command) {
  TOrviBaseList* scene = Scene();
  return scene != nullptr ? scene->FindObject(TextOf(ExpressionAt(command, 0))) : nullptr;
}

// The property id of a field, which every property command must have.
std::int32_t PropertyIdOf(TCommand& command, std::size_t field) {
  const TCustomParam* id = ResultOf(ExpressionAt(command, field));
  if (id == nullptr) throw EOrviError(kBadPropertyId);
  return id->GetInt();
}

// The cabinets' choice of objects: the invert flag and the names listed after it, each
// evaluated once per command.
class TNameTest {
 public:
  explicit TNameTest(TCommand& command) : m_invert(ConditionHolds(command, 0)) {
    if (command.Fields.size() < 2) return;
    for (const auto& expression : command.Fields[1].List) {
      if (const TCustomParam* name = ResultOf(expression.get())) m_names.push_back(name->GetStr());
    }
  }
  // Without invert exactly the listed names, with it every name but those.
  bool Selects(const std::string& name) const {
    for (const std::string& listed : m_names) {
      if (listed == name) return !m_invert;
    }
    return m_invert;
  }

 private:
  bool m_invert;
  std::vector<std::string> m_names;
};

// Moves the children of `from` that the test selects under `to`, from the last to the first.
// SetParent refuses to make `to` its own descendant, so neither the cabinet nor a control that
// contains it is moved into it.
void MoveSelected(TOrviObject& from, TOrviObject& to, const TNameTest& test) {
  for (std::int32_t i = from.GetChildCount() - 1; i >= 0; --i) {
    TOrviObject* child = from.GetChild(i);
    if (child != nullptr && child != &to && test.Selects(child->GetName())) child->SetParent(&to);
  }
}

TOrviCabinet* FindCabinet(TOrviBaseList& scene, const std::string& name) {
  return name.empty() ? nullptr : dynamic_cast<TOrviCabinet*>(scene.FindObject(name));
}

}  // namespace

void TComGetProp::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviObject* object = NamedObject(*this);
  if (object == nullptr) return;
  const std::int32_t id = PropertyIdOf(*this, 1);
  const std::string& name = TextAt(*this, 2);
  if (name.empty() || !ParamMan) return;
  if (TParamCollectionItem* variable = ParamMan->FindVariableItem(name))
    GetPropByIndex(*variable, *object, id);
}

void TComSetProp::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviObject* object = NamedObject(*this);
  if (object == nullptr) return;
  const std::int32_t id = PropertyIdOf(*this, 1);
  if (const TCustomParam* value = ResultOf(ExpressionAt(*this, 2)))
    SetPropByIndex(*object, id, *value);
}

void TComPropMotion::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) throw EOrviError(std::string(CommandNames[57]) + ":この命令は使えません");
  ++pc;
  // Registered by its making: an error below leaves it in the scene, as a creator's does.
  TOrviObject* object = scene->CreateByType(QT_PROPMOTION);
  auto* motion = dynamic_cast<TPropMotionLink*>(object);
  if (motion == nullptr) throw EOrviError(std::string(CommandNames[57]) + ":この命令は使えません");
  if (const std::string name = TextOf(ExpressionAt(*this, 0)); !name.empty()) object->SetName(name);
  if (const std::string target = TextOf(ExpressionAt(*this, 1)); !target.empty())
    motion->SetTargetName(target);
  motion->SetPropertyId(static_cast<std::uint8_t>(PropertyIdOf(*this, 2) & 0xFF));
  if (const TCustomParam* end = ResultOf(ExpressionAt(*this, 3)))
    motion->SetEndValue(end->GetFloat());
  if (const TCustomParam* duration = ResultOf(ExpressionAt(*this, 4)))
    motion->SetDuration(duration->GetInt());
  if (const TCustomParam* type = ResultOf(ExpressionAt(*this, 5)))
    motion->SetMotionType(static_cast<std::uint8_t>(type->GetInt() & 0xFF));
  // Pages before version 108 store no paused expression; their field is empty.
  if (const TCustomParam* paused = ResultOf(ExpressionAt(*this, 6)))
    object->SetPaused(paused->GetFlag());
}

void TComObjDel::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviBaseList* scene = Scene();
  const std::string name = TextOf(ExpressionAt(*this, 0));
  if (scene == nullptr || name.empty()) return;
  // A layer named here is queued and loses its name, but stays: the deferred delete frees only
  // registered objects, and layers never are.
  if (TOrviObject* object = scene->FindObject(name)) object->Release();
}

void TComCabinetSave::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) return;
  const std::string name = EvalStr(PR_NAME, std::string());
  TOrviObject* cabinet = FindCabinet(*scene, name);
  if (cabinet == nullptr) {
    cabinet = scene->CreateByType(QT_CABINET);
    if (cabinet == nullptr) return;
    // An object that is no cabinet and bears the name gives it up, by the scene's naming rule.
    if (!name.empty()) cabinet->SetName(name);
    cabinet->SetParent(scene->GetLayer(0));
  }
  const TNameTest test(*this);
  if (TOrviObject* back = scene->GetBackLayer()) MoveSelected(*back, *cabinet, test);
  if (cabinet->GetChildCount() == 0) cabinet->Release();
}

void TComCabinetLoad::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) return;
  TOrviCabinet* cabinet = FindCabinet(*scene, EvalStr(PR_NAME, std::string()));
  if (cabinet == nullptr) return;
  const TNameTest test(*this);
  if (TOrviObject* back = scene->GetBackLayer()) MoveSelected(*cabinet, *back, test);
  if (cabinet->GetChildCount() == 0) cabinet->Release();
}

void TComReset::Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) {
  if (calls == nullptr) throw EOrviError("スタックエラー");
  if (TOrviBaseList* scene = Scene()) {
    scene->Reset();
  } else if (Bases) {
    // A scene without objects of its own still holds queued events.
    Bases->GetEvents().Clear();
  }
  if (ParamMan) ParamMan->Reset();
  DBMan.DeleteSaveTables();
  if (TextHistoryFormats != nullptr) TextHistoryFormats->Reset();
  page = calls->StartPage(TextAt(*this, 0));
  pc = IntAt(*this, 1);
}

}  // namespace orvi
