#pragma once

// The variable table: every named script variable, the 51 system variables first. It resolves
// names with call-level scoping, keeps persistent variables across games, saves and loads a
// game's variables, and holds a stack of saved variable sets.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/streams.h"
#include "script/params/values.h"

namespace orvi {

constexpr int kSystemVariableCount = 51;

// Declaration scopes, as the variable-declaring command stores them.
constexpr std::uint8_t vsGlobal = 0;  // "グローバル"
constexpr std::uint8_t vsAuto = 1;    // "自動破棄": deleted when the declaring call returns
constexpr std::uint8_t vsLocal = 2;   // "ローカル": seen only at the declaring call level
constexpr std::uint8_t vsStatus = 3;  // "ステータス": persistent, kept in the status entry

// The values and names of the system variables; the system-variable unit provides them.
class TSystemVariables {
 public:
  virtual ~TSystemVariables() = default;
  virtual std::string Name(int id) const = 0;
  virtual std::unique_ptr<TParamSystem> MakeValue(int id) const = 0;
};

// Stand-ins with the system values but the names "@System0".."@System50".
const TSystemVariables& PlaceholderSystemVariables();
// The real names and values (sysvars.cpp); every table gets them unless told otherwise.
const TSystemVariables& GameSystemVariables();

// The six layout settings of the default history format that saves of versions 113 to 134 carry;
// the message history takes them over.
struct THistoryLayoutSettings {
  std::array<std::int32_t, 6> Values{};
};
std::function<void(const THistoryLayoutSettings&)>& OldHistorySettingsHandler();

// Read by the message text engine (@TextDelay) and the layers' mouse handling (@Cursor); saved
// with the variables.
extern std::int32_t DefaultTextWait;
extern std::string DefaultCursorFile;

class TParamCollection;

class TParamCollectionItem : public THashCollectionItem, public TParamVariable {
 public:
  TParamCollectionItem() : Value(std::make_unique<TParamInt>()) {}
  explicit TParamCollectionItem(std::unique_ptr<TCustomParam> value) : Value(std::move(value)) {}
  const char* ClassName() const override { return "TParamCollectionItem"; }

  // The name must not be empty, contain a blank or begin with a digit; raises
  // `"%s"：変数名が不正です` otherwise.
  void SetName(const std::string& name) override;
  void SetKind(std::uint8_t kind);
  void MakeSystem(int id, const TSystemVariables& system);
  bool IsSystem() const { return Value->AsSystem() != nullptr; }
  void AssignValue(const TCustomParam& source) { AssignConverted(*Value, source); }
  // Points the reference held by `item` at one element of `targetName` (see the table).
  static void BindElement(TParamCollectionItem& item, const std::string& targetName,
                          const std::vector<std::int32_t>& indexes);
  void WriteRecord(TStream& stream) const;
  void ReadRecord(TStream& stream);

  // TParamVariable
  const std::string& VariableName() const override { return Name(); }
  TCustomParam& VariableValue() override { return *Value; }

  std::unique_ptr<TCustomParam> Value;
  std::uint8_t Reserved = 0;
  std::uint8_t Persistent = 0;
  std::int32_t Level = -1;
  std::uint8_t Local = 0;
};

class TParamCollection : public THashCollectionOf<TParamCollectionItem>, public TParamLookup {
 public:
  // Adds the 51 system items and makes itself the lookup references bind through.
  explicit TParamCollection(const TSystemVariables& system = GameSystemVariables());
  ~TParamCollection() override;

  // A new unnamed item with a new value of the kind; raises "damaged data" for a kind outside
  // 0..4.
  TParamCollectionItem& AddVariable(std::uint8_t kind);
  // AddVariable, then the name; a name error leaves no item behind.
  TParamCollectionItem& AddNamedVariable(std::uint8_t kind, const std::string& name);
  TParamCollectionItem& AddNamedVariable(std::uint8_t kind, const std::string& name,
                                         const THashKey& key);
  // The visible item of the name: a local one of the current level, else the non-local one named
  // earliest.
  TParamCollectionItem* FindVariableItem(std::string_view name) const {
    return FindVariableItem(name, HashKeyOf(name));
  }
  // The same with the name's key at hand (HashKeyOf(name)); so are the keyed overloads below.
  TParamCollectionItem* FindVariableItem(std::string_view name, const THashKey& key) const;
  // The declaration lookup: the most recently named item that is local at the current level
  // (localOnly) or not local.
  TParamCollectionItem* FindScoped(std::string_view name, bool localOnly) const;
  // The declaration rule; `initial` (may be null) is the initial-value expression's result.
  void Declare(const std::string& name, std::uint8_t kind, std::uint8_t scope,
               const TCustomParam* initial);
  // The same, with the initial value computed once the variable is found or made, and not at
  // all for a persistent one that exists (so the expression sees the variable being declared,
  // and a kept variable's expression has no effects). `initial` gives null for no value.
  void Declare(const std::string& name, std::uint8_t kind, std::uint8_t scope,
               const std::function<const TCustomParam*()>& initial);
  // Frees the visible item of the name (system items never); a missing name is ignored.
  void DeleteVariable(std::string_view name) { DeleteVariable(name, HashKeyOf(name)); }
  void DeleteVariable(std::string_view name, const THashKey& key);
  // A copy of the variable's value, or null when the name is not found; raises "%s:不正な変数です"
  // for a reference variable.
  // `spare`, a value no longer wanted, holds the copy when it is a plain value of the kind.
  std::unique_ptr<TCustomParam> CopyValue(std::string_view name,
                                          std::unique_ptr<TCustomParam> spare = nullptr) const {
    return CopyValue(name, HashKeyOf(name), std::move(spare));
  }
  std::unique_ptr<TCustomParam> CopyValue(std::string_view name, const THashKey& key,
                                          std::unique_ptr<TCustomParam> spare) const;
  void DeleteLevel(std::int32_t level);
  // Lowers by one the level of every item whose level is above `level`: the call level below
  // them has gone.
  void LowerLevelsAbove(std::int32_t level);
  void Reset();
  void SaveVariables(TStream& stream) const;
  void LoadVariables(TStream& stream, std::int32_t version);
  void SaveGlobals(TStream& stream) const;
  void LoadGlobals(TStream& stream, std::int32_t version);
  void PushVars(const std::vector<std::string>& names);
  void PopVars();
  // Frees an item; one a reference is still bound to stays alive (out of the table) until it is
  // not.
  void DeleteItem(TParamCollectionItem& item);

  // TParamLookup
  TParamVariable* FindVariable(std::string_view name) override { return FindVariableItem(name); }

  std::int32_t CurrentLevel = 0;
  std::vector<std::unique_ptr<TMemoryStream>> VariableStack;
  std::string SelStr;
  std::int32_t SelIndex = 0;
  std::string TempName;  // the name @Temp holds

 private:
  void DeleteUserVariables();
  void ReadVariableList(TStream& stream);
  // Walks one stored frame of the variable stack and returns its bytes.
  std::unique_ptr<TMemoryStream> ReadFrame(TStream& stream);
  bool IsSystemName(std::string_view name) const;
  void FreeRetired();
  // A freed item whose value is a new one of the kind, ready to join the table again, or null.
  std::unique_ptr<TParamCollectionItem> TakeSpare(std::uint8_t kind);
  // A spare item of the kind, else a new one.
  std::unique_ptr<TParamCollectionItem> NewItem(std::uint8_t kind);

  const TSystemVariables& m_system;
  std::vector<std::unique_ptr<THashCollectionItem>> m_retired;
  // Freed plain items kept for reuse: every run of an expression makes and frees its temporaries,
  // and a new item is otherwise two allocations and two frees. Never in the table, never seen.
  std::vector<std::unique_ptr<TParamCollectionItem>> m_spares;
};

extern std::unique_ptr<TParamCollection> ParamMan;

}  // namespace orvi
