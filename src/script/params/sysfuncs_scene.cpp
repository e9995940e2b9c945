// The built-in functions that reach into the scene: properties by id, item states, object names,
// coordinates, creating and deleting objects, and the layer, cabinet and input-method questions.
//
// Every function looks its object up by name in the global scene root (Bases), with one of the
// root's two lookups: the object lookup (any object; "" and "\001BASE0" the active layer, "\001"
// and "\001BASE1" the back layer) or the control lookup (controls only; "" the active layer,
// "\001" the back layer, "\001BASE0" and "\001BASE1" layers 0 and 1). A missing object, and a
// missing scene, never raise: each function then gives its result for "not found", and those
// that write no result leave a fresh temporary at its kind's zero.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/jstrm.h"
#include "scene/prevmenu_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/scenelink.h"
#include "script/params/property_bridge.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"
#include "script/params/valuetext.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnGetProp = 2,
  fnSetProp = 3,
  fnExists = 19,
  fnGetCheck = 24,
  fnSetCheck = 25,
  fnListCompo = 32,
  fnToClientX = 33,
  fnToClientY = 34,
  fnToScreenX = 35,
  fnToScreenY = 36,
  fnIndexOfMenu = 47,
  fnInPrimary = 69,
  fnGetEnabled = 131,
  fnSetEnabled = 132,
  fnGetVisible = 140,
  fnSetVisible = 141,
  fnGetGroupIndex = 145,
  fnGetSelected = 146,
  fnSetSelected = 147,
  fnInCabinet = 154,
  fnCreateObject = 161,
  fnDeleteObject = 162,
  fnGetItem = 163,
  fnGetImeOpened = 166,
  fnSetImeOpened = 167,
};

// ListCompo's parent argument that means the whole scene; exact bytes, so "all" names an object.
constexpr std::string_view kWholeScene = "ALL";

std::string Str(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetStr();
}

std::int32_t Int(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetInt();
}

bool Flag(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetFlag();
}

TOrviBaseList* Scene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

TOrviObject* FindObject(const std::string& name) {
  TOrviBaseList* scene = Scene();
  return scene != nullptr ? scene->FindObject(name) : nullptr;
}

TOrviControl* FindControl(const std::string& name) {
  TOrviBaseList* scene = Scene();
  return scene != nullptr ? scene->FindControl(name) : nullptr;
}

// The object lookup of argument 0.
TOrviObject* ObjectArg(const TSysCall& c) {
  return FindObject(Str(c, 0));
}

TOrviControl* ControlArg(const TSysCall& c) {
  return FindControl(Str(c, 0));
}

// The item argument i of the item functions: a preview menu takes a text as an integer when it
// reads as one, else as the name of one of its items (-1 when none has it); everything else reads
// the argument as an integer (a text that is no integer gives 0).
std::int32_t ItemIndex(const TSysCall& c, std::size_t i, const TOrviObject& object) {
  const TCustomParam& arg = *c.Args[i];
  if (arg.GetKind() != PT_STR || object.GetCompoType() != QT_PREVMENU) return arg.GetInt();
  const std::string text = arg.GetStr();
  if (const auto n = TextToInt(text)) return *n;
  const auto* menu = dynamic_cast<const TPrevMenuLink*>(&object);
  return menu != nullptr ? menu->IndexOfItem(text) : -1;
}

// The lines of a text broken at CR LF, LF or CR; an empty text has none, and a break at the end
// starts no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch != '\r' && ch != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The index of the first line of the object's trimmed text equal to `item` under the script case
// fold, -1 when none.
std::int32_t IndexOfMenuLine(const TOrviObject& object, const std::string& item) {
  const std::vector<std::string> lines = SplitLines(JTrim(object.GetText()));
  const std::string wanted = ScriptLowerCase(item);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ScriptLowerCase(lines[i]) == wanted) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// A point's coordinate converted by the object, or the coordinate itself without one.
enum class TAxis : std::uint8_t { X, Y };
enum class TToward : std::uint8_t { Client, Screen };

void ConvertCoordinate(TSysCall& c, TAxis axis, TToward toward) {
  const std::int32_t v = Int(c, 1);
  const TOrviObject* object = ObjectArg(c);
  if (object == nullptr) {
    c.Target.Value->SetInt(v);
    return;
  }
  const TPoint p = axis == TAxis::X ? TPoint{v, 0} : TPoint{0, v};
  const TPoint r =
      toward == TToward::Client ? object->ScreenToClient(p) : object->ClientToScreen(p);
  c.Target.Value->SetInt(axis == TAxis::X ? r.X : r.Y);
}

void CreateObject(TSysCall& c) {
  TOrviBaseList* scene = Scene();
  if (scene == nullptr) {
    c.Target.Value->SetFlag(false);
    return;
  }
  // The kind's error, when its maker is not installed, ends the expression here.
  TOrviObject* object = scene->CreateByType(Int(c, 0) & 0xFF);
  if (object == nullptr) {
    c.Target.Value->SetFlag(false);
    return;
  }
  object->SetName(Str(c, 1));
  TOrviControl* parent = nullptr;
  if (c.Args.size() > 2) parent = scene->FindControl(Str(c, 2));
  if (parent == nullptr) parent = scene->GetActiveLayer();
  object->SetParent(parent);
  c.Target.Value->SetFlag(true);
}

void ListCompo(TSysCall& c) {
  std::int32_t type = c.Args.size() > 1 ? (Int(c, 1) & 0xFF) : 0;
  if (type >= kObjectTypeCount) type = 0;  // every type
  TOrviBaseList* scene = Scene();
  const TOrviObject* parent = scene;
  if (c.Args.size() > 2) {
    const std::string name = Str(c, 2);
    if (name != kWholeScene) parent = FindObject(name);
  }
  const bool recursive = c.Args.size() > 3 && Flag(c, 3);
  std::vector<std::string> names;
  if (scene != nullptr) scene->ListObjectNames(names, type, recursive, parent);
  TCustomParam& list = c.Writable(0);
  if (names.empty()) {
    // One empty element, as a plain value: the dimension list goes too, where cutting the count
    // alone would leave an array whose dimensions promise elements it no longer has (and writing
    // through a reference's element index would miss the one element left).
    list.ClearDims();
    list.SetCount(1);
    list.SetStrAt(0, std::string());
  } else {
    list.SetDims({static_cast<std::int32_t>(names.size())});
    for (std::size_t i = 0; i < names.size(); ++i)
      list.SetStrAt(static_cast<std::int32_t>(i), names[i]);
  }
  c.Target.Value->SetInt(static_cast<std::int32_t>(names.size()));
}

}  // namespace

void RegisterSceneFunctions() {
  const auto reg = [](std::uint8_t id, TSysFuncBody body) {
    TSysFuncMan::Register(id, std::move(body));
  };
  reg(fnGetProp, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) GetPropByIndex(c.Target, *o, Int(c, 1));
  });
  reg(fnSetProp, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) SetPropByIndex(*o, Int(c, 1), *c.Args[2]);
  });
  // The empty name is no name here, although the lookup gives the active layer for it.
  reg(fnExists, [](TSysCall& c) {
    const std::string name = Str(c, 0);
    c.Target.Value->SetFlag(!name.empty() && FindObject(name) != nullptr);
  });
  reg(fnGetCheck, [](TSysCall& c) {
    if (const TOrviObject* o = ObjectArg(c)) c.Target.Value->SetFlag(o->GetItemCheck(Int(c, 1)));
  });
  reg(fnSetCheck, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) o->SetItemCheck(Int(c, 1), Flag(c, 2));
  });
  reg(fnGetEnabled, [](TSysCall& c) {
    if (const TOrviObject* o = ObjectArg(c))
      c.Target.Value->SetFlag(o->GetItemEnabled(ItemIndex(c, 1, *o)));
  });
  reg(fnSetEnabled, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) o->SetItemEnabled(ItemIndex(c, 1, *o), Flag(c, 2));
  });
  reg(fnGetVisible, [](TSysCall& c) {
    if (const TOrviObject* o = ObjectArg(c))
      c.Target.Value->SetFlag(o->GetItemVisible(ItemIndex(c, 1, *o)));
  });
  reg(fnSetVisible, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) o->SetItemVisible(ItemIndex(c, 1, *o), Flag(c, 2));
  });
  reg(fnGetSelected, [](TSysCall& c) {
    if (const TOrviObject* o = ObjectArg(c))
      c.Target.Value->SetFlag(o->GetItemSelected(ItemIndex(c, 1, *o)));
  });
  reg(fnSetSelected, [](TSysCall& c) {
    if (TOrviObject* o = ObjectArg(c)) o->SetItemSelected(ItemIndex(c, 1, *o), Flag(c, 2));
  });
  reg(fnGetGroupIndex, [](TSysCall& c) {
    if (const TOrviObject* o = ObjectArg(c))
      c.Target.Value->SetInt(o->GetItemGroupIndex(ItemIndex(c, 1, *o)));
  });
  reg(fnGetItem, [](TSysCall& c) {
    const TOrviControl* o = ControlArg(c);
    c.Target.Value->SetStr(o != nullptr ? o->GetItemText(Int(c, 1)) : std::string());
  });
  reg(fnIndexOfMenu, [](TSysCall& c) {
    const TOrviObject* o = ObjectArg(c);
    c.Target.Value->SetInt(o != nullptr ? IndexOfMenuLine(*o, Str(c, 1)) : -1);
  });
  reg(fnToClientX, [](TSysCall& c) { ConvertCoordinate(c, TAxis::X, TToward::Client); });
  reg(fnToClientY, [](TSysCall& c) { ConvertCoordinate(c, TAxis::Y, TToward::Client); });
  reg(fnToScreenX, [](TSysCall& c) { ConvertCoordinate(c, TAxis::X, TToward::Screen); });
  reg(fnToScreenY, [](TSysCall& c) { ConvertCoordinate(c, TAxis::Y, TToward::Screen); });
  reg(fnInPrimary, [](TSysCall& c) {
    const std::string name = Str(c, 0);
    const TOrviControl* o = name.empty() ? nullptr : FindControl(name);
    const TOrviBaseList* scene = Scene();
    c.Target.Value->SetFlag(o != nullptr && scene != nullptr &&
                            o->GetOwnerLayer() == scene->GetActiveLayer() && !o->IsInCabinet());
  });
  reg(fnInCabinet, [](TSysCall& c) {
    const std::string name = Str(c, 0);
    const TOrviControl* o = name.empty() ? nullptr : FindControl(name);
    c.Target.Value->SetFlag(o != nullptr && o->IsInCabinet());
  });
  reg(fnCreateObject, CreateObject);
  // A layer is never released: it belongs to its scene.
  reg(fnDeleteObject, [](TSysCall& c) {
    TOrviControl* o = ControlArg(c);
    const bool release = o != nullptr && !IsLayer(*o);
    if (release) o->Release();
    c.Target.Value->SetFlag(release);
  });
  reg(fnGetImeOpened, [](TSysCall& c) {
    const TOrviControl* o = ControlArg(c);
    c.Target.Value->SetFlag(o != nullptr && o->GetImeOpened());
  });
  reg(fnSetImeOpened, [](TSysCall& c) {
    TOrviControl* o = ControlArg(c);
    const bool flag = Flag(c, 1);
    if (o != nullptr) o->SetImeOpened(flag);
    c.Target.Value->SetFlag(o != nullptr && o->GetImeOpened() == flag);
  });
  reg(fnListCompo, ListCompo);
}

}  // namespace orvi
