#include "script/params/property_bridge.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/errors.h"
#include "core/textutil.h"
#include "scene/meswindow_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/property_access.h"

namespace orvi {

namespace {

// Scripts name the two layers as a control's parent by these texts.
const std::string kActiveLayerText;
const std::string kBackLayerText = "\001";

TPropertyId IdOf(std::int32_t id) {
  return static_cast<TPropertyId>(static_cast<std::uint32_t>(id) & 0xFF);
}

// The parent as a script names it: the active layer (or none) is "", the other layer 0x01.
std::string ParentText(const TOrviObject& object) {
  const TOrviObject* parent = object.GetParent();
  if (parent == nullptr) return kActiveLayerText;
  if (const TOrviBaseList* scene = object.GetScene()) {
    if (parent == scene->GetActiveLayer()) return kActiveLayerText;
    if (parent == scene->GetBackLayer()) return kBackLayerText;
  }
  return parent->GetName();
}

// The control of that name in the object's own scene becomes the parent; a layer keeps its place,
// and a name no control bears (a timer's, a missing one's) changes nothing. The control's parent
// setter refuses the object itself and its own descendants.
void WriteParent(TOrviObject& object, const std::string& name) {
  if (IsLayer(object)) return;
  TOrviBaseList* scene = object.GetScene();
  if (scene == nullptr) return;
  if (TOrviControl* parent = scene->FindControl(name)) object.SetParent(parent);
}

// Only bits 0..3 (bold, italic, underline, strike-out) are a style set.
std::int32_t StyleBits(std::int32_t value) {
  return FontStylesToInt(IntToFontStyles(value));
}

std::int32_t IntOf(const TPropertyValue& v) {
  const auto* i = std::get_if<std::int32_t>(&v);
  return i != nullptr ? *i : 0;
}

void Store(TCustomParam& target, const TPropertyValue& v) {
  std::visit(
      [&target](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::int32_t>)
          target.SetInt(x);
        else if constexpr (std::is_same_v<T, long double>)
          target.SetFloat(x);
        else if constexpr (std::is_same_v<T, bool>)
          target.SetFlag(x);
        else
          target.SetStr(x);
      },
      v);
}

TPropertyValue Load(const TCustomParam& value, std::uint8_t type) {
  switch (type) {
    case PT_FLOAT:
      return TPropertyValue(std::in_place_type<long double>, value.GetFloat());
    case PT_BOOL:
      return TPropertyValue(std::in_place_type<bool>, value.GetFlag());
    case PT_STR:
      return value.GetStr();
  }
  return TPropertyValue(std::in_place_type<std::int32_t>, value.GetInt());
}

}  // namespace

void GetPropByIndex(TParamCollectionItem& target, const TOrviObject& object, std::int32_t id) {
  const TPropertyId pid = IdOf(id);
  if (pid >= kPropertyCount) throw EOrviError("GetPropエラー");
  TCustomParam& value = *target.Value;
  switch (pid) {
    case PR_PARENT:
      value.SetStr(ParentText(object));
      return;
    case PR_FONTSTYLE:
    case PR_FONTHOVERSTYLE:
      value.SetInt(StyleBits(IntOf(ReadProperty(object, pid))));
      return;
    case PR_APPEARX:
    case PR_APPEARY:
      value.SetInt(0);
      return;
    case PR_HANDLEKEY:
      // As a flag, so that an integer variable receives 0 or 1.
      value.SetFlag(IntOf(ReadProperty(object, pid)) != 0);
      return;
    default:
      Store(value, ReadProperty(object, pid));
  }
}

void SetPropByIndex(TOrviObject& object, std::int32_t id, const TCustomParam& value) {
  const TPropertyId pid = IdOf(id);
  if (pid >= kPropertyCount) throw EOrviError("SetPropエラー");
  switch (pid) {
    case PR_APPEARX:
    case PR_APPEARY:
      throw EOrviError("SetPropエラー");
    case PR_PARENT:
      WriteParent(object, value.GetStr());
      return;
    case PR_FONTSTYLE:
    case PR_FONTHOVERSTYLE:
      WriteProperty(object, pid,
                    TPropertyValue(std::in_place_type<std::int32_t>, StyleBits(value.GetInt())));
      return;
    case PR_HANDLEKEY:
      WriteProperty(object, pid,
                    TPropertyValue(std::in_place_type<std::int32_t>, value.GetFlag() ? 1 : 0));
      return;
    case PR_TEXT: {
      // A script's text is tied to no page position: the window forgets the tie first, so the
      // text earns no read marks.
      std::string text = value.GetStr();
      if (auto* window = dynamic_cast<TMessageWindowLink*>(&object)) window->SetSourceMode(0);
      WriteProperty(object, pid, std::move(text));
      return;
    }
    default:
      // Read-only ids and ids without an accessor are refused by the catalogue: nothing happens.
      WriteProperty(object, pid, Load(value, PropertyTable[pid].Type));
  }
}

}  // namespace orvi
