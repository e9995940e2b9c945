/*
 * Holds the script variables in one hash table, with the system variables in its first slots and
 * the user's after them. An item's Local, Level and Persistent fields decide who sees it, which
 * clean-up removes it and which of the two save lists it goes to. Names are resolved by walking
 * the items of one name from the latest named to the earliest. Items leave through DeleteItem,
 * which destroys them, keeps them for reuse or holds them back while a reference is bound. Saving
 * and loading share one record layout, so the writing and reading methods must change together.
 */
#include "script/params/vartable.h"

#include <algorithm>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/streamcounts.h"

namespace orvi {

std::unique_ptr<TParamCollection> ParamMan;
// The same starting value is set again by Reset, so the two must agree.
std::int32_t DefaultTextWait = 50;
std::string DefaultCursorFile;

namespace {

class TPlaceholderSystemValue : public TParamSystem {
 public:
  using TParamSystem::TParamSystem;
};

class TPlaceholderSystemVariables : public TSystemVariables {
 public:
  std::string Name(int id) const override { return "@System" + std::to_string(id); }
  std::unique_ptr<TParamSystem> MakeValue(int id) const override {
    return std::make_unique<TPlaceholderSystemValue>(id);
  }
};

// A kind byte of a stored variable: 0..4, else the save is damaged.
std::uint8_t CheckedKind(std::int32_t kind) {
  // The parameter is wider than a byte because stack frames store the kind as a 32-bit integer. A
  // stored 260 is refused here, where narrowing it first would turn it into 4.
  if (kind < PT_NONE || kind > PT_STR) throw EOrviError(kDamagedData);
  return static_cast<std::uint8_t>(kind);
}

// How many freed items are kept for reuse: more than the temporaries of any one expression and the
// runs it nests, few enough to hold no memory worth mentioning.
constexpr std::size_t kMaxSpares = 64;

// The smallest item record: a kind byte, an empty name, a value's two counts, then 1 + 1 + 4 + 1.
constexpr std::int64_t kMinimumRecord = 1 + 4 + 8 + 7;

}  // namespace

const TSystemVariables& PlaceholderSystemVariables() {
  static const TPlaceholderSystemVariables system;
  return system;
}

// The caller installs a handler by assigning to the returned reference. It starts empty, so it has
// to be tested before it is called, as LoadVariables does.
std::function<void(const THistoryLayoutSettings&)>& OldHistorySettingsHandler() {
  static std::function<void(const THistoryLayoutSettings&)> handler;
  return handler;
}

// ---- TParamCollectionItem

namespace {

void CheckVariableName(const std::string& name) {
  // Only the first character is tested for a digit: "a1" is a good name, "1a" is not.
  if (name.empty() || name.find(' ') != std::string::npos || (name[0] >= '0' && name[0] <= '9')) {
    throw EOrviError("\"" + name + "\"：変数名が不正です");
  }
}

}  // namespace

void TParamCollectionItem::SetName(const std::string& name) {
  // Checked before the base class stores anything, so a refused name leaves the old one in place.
  CheckVariableName(name);
  THashCollectionItem::SetName(name);
}

// Replaces the value with a new one of the kind; the old contents are lost. An unknown kind throws
// before the old value is touched.
void TParamCollectionItem::SetKind(std::uint8_t kind) {
  auto value = MakeParamOfKind(kind);
  if (!value) throw EOrviError(kDamagedData);
  Value = std::move(value);
}

void TParamCollectionItem::MakeSystem(int id, const TSystemVariables& system) {
  Value = system.MakeValue(id);
  // Calls the base class directly, so a system name does not go through CheckVariableName.
  THashCollectionItem::SetName(system.Name(id));
}

void TParamCollectionItem::BindElement(TParamCollectionItem& item, const std::string& targetName,
                                       const std::vector<std::int32_t>& indexes) {
  auto* reference = dynamic_cast<TParamVar*>(item.Value.get());
  // An item that holds no reference is left as it is, without an error.
  if (reference == nullptr) return;
  reference->VariableName = targetName;
  // The reference is bound before the indexes are checked, because the dimensions are read through
  // it. When a check below throws, it therefore stays bound to the target, with its former
  // ElementIndex.
  reference->BindReference();
  std::string head = targetName + "[";
  for (std::size_t k = 0; k < indexes.size(); ++k)
    head += (k ? "," : "") + std::to_string(indexes[k]);
  head += "]\r\n";
  const TCustomParam& value = *reference;
  if (value.GetDimCount() != static_cast<std::int32_t>(indexes.size()))
    throw EOrviError(head + "添え字が不正です");
  // Flattens the indexes with the last one running fastest. For dimensions 3 by 4 and indexes 2,1
  // the last gives 1 and the stride becomes 4, then the first adds 8, which makes element 9 of 12.
  // The sum is kept in 64 bits, since the product of an index and a stride can pass 32.
  std::int64_t linear = 0, stride = 1;
  for (std::size_t k = indexes.size(); k-- > 0;) {
    linear += indexes[k] * stride;
    stride *= value.GetDimSize(static_cast<std::int32_t>(k));
  }
  if (linear >= value.GetCount()) throw EOrviError(head + "要素数を超えています");
  // Negative indexes pass here and fail at the element access.
  reference->ElementIndex = static_cast<std::int32_t>(std::max<std::int64_t>(linear, INT32_MIN));
}

// The kind is not part of the record: the caller writes it first, because a reader must make a
// value of that kind before it can load the contents.
void TParamCollectionItem::WriteRecord(TStream& stream) const {
  WriteStreamString(stream, Name());
  Value->SaveToStream(stream);
  WriteStreamByte(stream, Persistent);
  WriteStreamByte(stream, Reserved);
  WriteStreamInt(stream, Level);
  WriteStreamByte(stream, Local);
}

// Loads into the Value the item already has, so the right kind must be set beforehand. The fields
// come in the order WriteRecord puts them; an empty name leaves the item's present name.
void TParamCollectionItem::ReadRecord(TStream& stream) {
  const std::string name = ReadStreamString(stream);
  Value->LoadFromStream(stream);
  Persistent = ReadStreamByte(stream);
  Reserved = ReadStreamByte(stream);
  Level = ReadStreamInt(stream);
  Local = ReadStreamByte(stream);
  if (!name.empty()) SetName(name);
}

// ---- TParamCollection

TParamCollection::TParamCollection(const TSystemVariables& system) : m_system(system) {
  CompareMode = CM_LOCALE;
  // The system items go in before anything else, and IsSystemName relies on finding them in the
  // first kSystemVariableCount slots.
  for (int id = 0; id < kSystemVariableCount; ++id) Add().MakeSystem(id, system);
  ParamLookup() = this;
}

TParamCollection::~TParamCollection() {
  // A table made later may have taken over the lookup; then it is left alone.
  if (ParamLookup() == this) ParamLookup() = nullptr;
  VariableStack.clear();
  // The table is emptied here, not left to the base class, whose destructor runs after the members
  // are gone: references among its items may still be bound to retired ones, which must outlive
  // them.
  Clear();
  m_retired.clear();
  m_spares.clear();
}

TParamCollectionItem& TParamCollection::AddVariable(std::uint8_t kind) {
  return Adopt(NewItem(kind));
}

std::unique_ptr<TParamCollectionItem> TParamCollection::NewItem(std::uint8_t kind) {
  std::unique_ptr<TParamCollectionItem> item = TakeSpare(kind);
  if (item == nullptr) {
    auto value = MakeParamOfKind(kind);
    if (!value) throw EOrviError(kDamagedData);
    item = std::make_unique<TParamCollectionItem>(std::move(value));
  }
  return item;
}

std::unique_ptr<TParamCollectionItem> TParamCollection::TakeSpare(std::uint8_t kind) {
  kind &= 0x7F;  // as MakeParamOfKind reads it
  // Searches from the back, so the item freed last is reused first.
  for (auto it = m_spares.rbegin(); it != m_spares.rend(); ++it) {
    if ((*it)->Value->GetKind() != kind) continue;
    std::unique_ptr<TParamCollectionItem> item = std::move(*it);
    // A reverse iterator's base() points one place past its element, so the next one's base() is
    // the forward position of the item just moved out.
    m_spares.erase(std::next(it).base());
    return item;
  }
  return nullptr;
}

TParamCollectionItem& TParamCollection::AddNamedVariable(std::uint8_t kind,
                                                         const std::string& name) {
  return AddNamedVariable(kind, name, HashKeyOf(name));
}

TParamCollectionItem& TParamCollection::AddNamedVariable(std::uint8_t kind, const std::string& name,
                                                         const THashKey& key) {
  // A bad name leaves no item behind (the original left the unnamed item in the table, saved
  // with an empty name).
  std::unique_ptr<TParamCollectionItem> item = NewItem(kind);
  CheckVariableName(name);
  return static_cast<TParamCollectionItem&>(AdoptNamed(std::move(item), name, key));
}

// Locals of other call levels are passed over. With a global X and an X local to level 2, level 2
// gets the local one and level 3 the global. The walk ends at a matching local but goes on past a
// non-local match, since an earlier-named one takes precedence.
TParamCollectionItem* TParamCollection::FindVariableItem(std::string_view name,
                                                         const THashKey& key) const {
  TParamCollectionItem* candidate = nullptr;
  ForEachNamed(name, key, [&](THashCollectionItem& found) {
    auto& item = static_cast<TParamCollectionItem&>(found);
    if (item.Local != 0) {
      if (item.Level == CurrentLevel) {
        candidate = &item;
        return false;
      }
      return true;
    }
    candidate = &item;  // a later (earlier-named) non-local match replaces it
    return true;
  });
  if (candidate != nullptr && candidate->Local != 0 && candidate->Level != CurrentLevel)
    return nullptr;
  return candidate;
}

// Unlike FindVariableItem it stops at the first match and never falls back from local to
// non-local, so declaring a local makes a new item even when a global of that name exists.
TParamCollectionItem* TParamCollection::FindScoped(std::string_view name, bool localOnly) const {
  TParamCollectionItem* result = nullptr;
  ForEachNamed(name, [&](THashCollectionItem& found) {
    auto& item = static_cast<TParamCollectionItem&>(found);
    const bool match =
        localOnly ? (item.Local != 0 && item.Level == CurrentLevel) : item.Local == 0;
    if (match) result = &item;
    return !match;
  });
  return result;
}

void TParamCollection::Declare(const std::string& name, std::uint8_t kind, std::uint8_t scope,
                               const TCustomParam* initial) {
  Declare(name, kind, scope, [initial] { return initial; });
}

void TParamCollection::Declare(const std::string& name, std::uint8_t kind, std::uint8_t scope,
                               const std::function<const TCustomParam*()>& computeInitial) {
  if (name.empty()) throw EOrviError("変数名がありません");
  // Global, automatic and status declarations all look for the same non-local item. One that
  // exists keeps its kind, level and flags; only its value may change below.
  TParamCollectionItem* item = FindScoped(name, scope == vsLocal);
  if (item == nullptr) {
    item = &AddNamedVariable(kind, name);
    // An automatic variable gets the level but not the Local mark: deeper calls can see it, and
    // DeleteLevel still removes it. A global keeps level -1.
    if (scope == vsAuto || scope == vsLocal) item->Level = CurrentLevel;
    if (scope == vsLocal) item->Local = 1;
    if (scope == vsStatus) item->Persistent = 1;
  } else if (item->Persistent != 0) {
    return;  // a persistent variable is neither changed nor initialised
  }
  // A copy of the name, because the item it belongs to may be gone once the expression has run.
  const std::string found = item->Name();
  const TCustomParam* initial = computeInitial ? computeInitial() : nullptr;
  if (initial == nullptr) return;
  // The expression may have freed the variable: it is taken again by name.
  item = FindScoped(found, scope == vsLocal);
  if (item == nullptr) return;
  // The declared kind picks the setter, even if the existing item holds another kind. For PT_NONE
  // no initial value is stored.
  switch (kind) {
    case PT_INT:
      item->Value->SetInt(initial->GetInt());
      break;
    case PT_FLOAT:
      item->Value->SetFloat(initial->GetFloat());
      break;
    case PT_BOOL:
      item->Value->SetFlag(initial->GetFlag());
      break;
    case PT_STR:
      item->Value->SetStr(initial->GetStr());
      break;
    default:
      break;
  }
}

void TParamCollection::DeleteItem(TParamCollectionItem& item) {
  // Extract passes ownership to `taken`, so `item` stays valid below although it has left the
  // table. If neither branch keeps it, it is destroyed on return.
  std::unique_ptr<THashCollectionItem> taken = Extract(item.Index());
  // A reference still bound to the variable keeps it alive, out of the table, until it lets go.
  if (item.BindCount > 0) {
    m_retired.push_back(std::move(taken));
  } else if (m_spares.size() < kMaxSpares && item.Value->Renew()) {
    // The item is as new: fields as constructed, value as MakeParamOfKind makes it.
    item.Reserved = 0;
    item.Persistent = 0;
    item.Level = -1;
    item.Local = 0;
    // Ownership moves from the base-class pointer to one of the item's own type, as m_spares holds
    // it.
    taken.release();
    m_spares.emplace_back(&item);
  }
  // Each deletion is also the occasion to free earlier retired items whose last reference has let
  // go since.
  if (!m_retired.empty()) FreeRetired();
}

void TParamCollection::FreeRetired() {
  m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                 [](const auto& i) {
                                   return static_cast<TParamCollectionItem&>(*i).BindCount == 0;
                                 }),
                  m_retired.end());
}

void TParamCollection::DeleteVariable(std::string_view name, const THashKey& key) {
  TParamCollectionItem* item = FindVariableItem(name, key);
  if (item != nullptr && !item->IsSystem()) DeleteItem(*item);
}

std::unique_ptr<TCustomParam> TParamCollection::CopyValue(
    std::string_view name, const THashKey& key, std::unique_ptr<TCustomParam> spare) const {
  TParamCollectionItem* item = FindVariableItem(name, key);
  if (item == nullptr) return nullptr;
  const std::uint8_t kind = item->Value->GetKind();
  // A reference has kind PT_NONE, so it is refused here and not followed to its target.
  if (kind == PT_NONE || kind > PT_STR) throw EOrviError(std::string(name) + ":不正な変数です");
  std::unique_ptr<TCustomParam> copy;
  // Renew comes last in the test, so a spare of the wrong kind is not reset for nothing; it is
  // simply freed on return.
  if (spare != nullptr && spare->GetKind() == kind && spare->Renew())
    copy = std::move(spare);
  else
    copy = MakeParamOfKind(kind);
  // A system value has no elements of its own: it is copied element by element.
  if (item->IsSystem()) {
    AssignConverted(*copy, *item->Value);
    // AssignConverted may leave the copy with dimensions. Where the system value reports one
    // dimension but lists none, the copy's are cleared to match.
    if (item->Value->GetDimCount() == 1 && item->Value->Dims().empty()) copy->ClearDims();
  } else {
    copy->AssignFrom(*item->Value);
  }
  return copy;
}

void TParamCollection::DeleteLevel(std::int32_t level) {
  // Runs backwards because each deletion shortens the table; the indexes still to be visited stay
  // valid. Automatic and local variables of the level both go.
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items(i).Level == level && !Items(i).IsSystem()) DeleteItem(Items(i));
  }
}

// With level 2, items at 3 move to 2 while those at 2, 1 and -1 stay. Items of the vanished level
// should be deleted first, or the lowered ones would share a level with them.
void TParamCollection::LowerLevelsAbove(std::int32_t level) {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).Level > level) --Items(i).Level;
  }
}

void TParamCollection::DeleteUserVariables() {
  // Persistent variables survive this, and so they outlast both Reset and the loading of a save.
  for (int i = Count() - 1; i >= 0; --i) {
    if (!Items(i).IsSystem() && Items(i).Persistent == 0) DeleteItem(Items(i));
  }
}

void TParamCollection::Reset() {
  DeleteUserVariables();
  DefaultTextWait = 50;
  DefaultCursorFile.clear();
}

void TParamCollection::SaveVariables(TStream& stream) const {
  // Collected before writing because the count stands ahead of the records. Persistent items are
  // left out here and go to SaveGlobals.
  std::vector<const TParamCollectionItem*> items;
  for (int i = Count() - 1; i >= 0; --i) {
    if (!Items(i).IsSystem() && Items(i).Persistent == 0) items.push_back(&Items(i));
  }
  WriteStreamInt(stream, static_cast<std::int32_t>(items.size()));
  for (const TParamCollectionItem* item : items) {
    WriteStreamByte(stream, item->Value->GetKind());
    item->WriteRecord(stream);
  }
  WriteStreamInt(stream, DefaultTextWait);
  WriteStreamString(stream, DefaultCursorFile);
  WriteStreamString(stream, SelStr);
  WriteStreamInt(stream, SelIndex);
  WriteStreamString(stream, TempName);
  WriteStreamInt(stream, static_cast<std::int32_t>(VariableStack.size()));
  // Frames are written from oldest to newest without a length, which is why ReadFrame has to parse
  // each one to find its end.
  for (const auto& frame : VariableStack) stream.WriteBuffer(frame->Memory(), frame->GetSize());
}

void TParamCollection::ReadVariableList(TStream& stream) {
  // The records stand in reverse table order; they are read whole first and added from the last
  // to the first, so that the table comes back in its own order (and the earliest-named of two
  // variables of one name is still the one found).
  const std::int32_t n = ReadListCount(stream, kMinimumRecord);
  // Nothing joins the table until every record has been read, so a damaged one throws without
  // leaving part of the list behind.
  std::vector<std::unique_ptr<TParamCollectionItem>> records;
  for (std::int32_t i = 0; i < n; ++i) {
    auto record = std::make_unique<TParamCollectionItem>();
    record->SetKind(CheckedKind(ReadStreamByte(stream)));
    // These reads must follow the order of WriteRecord, after the kind byte that SaveVariables and
    // SaveGlobals put before it.
    const std::string name = ReadStreamString(stream);
    record->Value->LoadFromStream(stream);
    record->Persistent = ReadStreamByte(stream);
    record->Reserved = ReadStreamByte(stream);
    record->Level = ReadStreamInt(stream);
    record->Local = ReadStreamByte(stream);
    if (name.empty()) continue;  // an unnamed variable is read and dropped
    record->SetName(name);       // checks the name before anything joins the table
    records.push_back(std::move(record));
  }
  // A table holding A then B is stored as B, A; walking the records backwards adds A first again.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    TParamCollectionItem& item = Add();
    item.Value = std::move((*it)->Value);
    item.Persistent = (*it)->Persistent;
    item.Reserved = (*it)->Reserved;
    item.Level = (*it)->Level;
    item.Local = (*it)->Local;
    item.SetName((*it)->Name());
  }
}

// Fields come in the order SaveVariables writes them, with version tests for those that older
// saves lack. A save before 103 leaves SelStr and SelIndex as they are, and one before 121 leaves
// TempName.
void TParamCollection::LoadVariables(TStream& stream, std::int32_t version) {
  DeleteUserVariables();
  ReadVariableList(stream);
  DefaultTextWait = ReadStreamInt(stream);
  DefaultCursorFile = ReadStreamString(stream);
  if (version >= 103) {
    SelStr = ReadStreamString(stream);
    SelIndex = ReadStreamInt(stream);
  }
  if (version >= 113 && version <= 134) {
    THistoryLayoutSettings settings;
    // The six values are read even when no handler is installed, since TempName or the end of the
    // data follows them in the stream.
    for (std::int32_t& v : settings.Values) v = ReadStreamInt(stream);
    if (OldHistorySettingsHandler()) OldHistorySettingsHandler()(settings);
  }
  if (version >= 121) TempName = ReadStreamString(stream);
  VariableStack.clear();
  if (version >= 139) {
    // The smallest frame is 4 bytes: a count of zero and no entries.
    const std::int32_t frames = ReadListCount(stream, 4);
    for (std::int32_t f = 0; f < frames; ++f) VariableStack.push_back(ReadFrame(stream));
  }
}

bool TParamCollection::IsSystemName(std::string_view name) const {
  // Looks only at the leading slots, where the constructor put the system items, and ignores case.
  for (int id = 0; id < kSystemVariableCount && id < Count(); ++id) {
    if (Items(id).IsSystem() && AnsiSameText(Items(id).Name(), name)) return true;
  }
  return false;
}

std::unique_ptr<TMemoryStream> TParamCollection::ReadFrame(TStream& stream) {
  // The entries are parsed only to find where the frame ends; their values are thrown away. The
  // stream is then set back to this position and the bytes are copied whole, so it must allow
  // seeking.
  const std::int64_t start = stream.GetPosition();
  const std::int32_t count = ReadListCount(stream, 4 + 4 + 8);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = CheckedKind(ReadStreamInt(stream));
    const std::string name = ReadStreamString(stream);
    // A system variable was pushed in its own form, the dimension part alone.
    std::unique_ptr<TCustomParam> value =
        IsSystemName(name) ? m_system.MakeValue(0) : MakeParamOfKind(kind);
    value->LoadFromStream(stream);
  }
  const std::int64_t end = stream.GetPosition();
  auto frame = std::make_unique<TMemoryStream>();
  stream.SetPosition(start);
  CopyStream(*frame, stream, end - start);
  return frame;
}

// Writes the items SaveVariables leaves out, in the same layout and reverse order, so that
// ReadVariableList serves both.
void TParamCollection::SaveGlobals(TStream& stream) const {
  std::vector<const TParamCollectionItem*> items;
  for (int i = Count() - 1; i >= 0; --i) {
    if (!Items(i).IsSystem() && Items(i).Persistent != 0) items.push_back(&Items(i));
  }
  WriteStreamInt(stream, static_cast<std::int32_t>(items.size()));
  for (const TParamCollectionItem* item : items) {
    WriteStreamByte(stream, item->Value->GetKind());
    item->WriteRecord(stream);
  }
}

void TParamCollection::LoadGlobals(TStream& stream, std::int32_t /*version*/) {
  // Nothing is deleted first: the records are added to what the table already holds.
  ReadVariableList(stream);
}

void TParamCollection::PushVars(const std::vector<std::string>& names) {
  std::vector<TParamCollectionItem*> found;
  for (const std::string& name : names) {
    TParamCollectionItem* item = FindVariableItem(name);
    // Unknown names and references are skipped without an error. The pointers are gathered first
    // because the frame begins with the number of entries.
    if (item != nullptr && item->Value->GetKind() != PT_NONE) found.push_back(item);
  }
  auto frame = std::make_unique<TMemoryStream>();
  WriteStreamInt(*frame, static_cast<std::int32_t>(found.size()));
  for (TParamCollectionItem* item : found) {
    // The kind takes four bytes here, not one as in the saved lists; ReadFrame and PopVars expect
    // that.
    WriteStreamInt(*frame, item->Value->GetKind());
    WriteStreamString(*frame, item->Name());
    item->Value->SaveToStream(*frame);
  }
  VariableStack.push_back(std::move(frame));
}

void TParamCollection::PopVars() {
  if (VariableStack.empty()) return;
  std::unique_ptr<TMemoryStream> frame = std::move(VariableStack.back());
  // The frame leaves the stack before it is read, so it is used up even if an entry throws.
  VariableStack.pop_back();
  // Writing, or copying in ReadFrame, left the position at the end.
  frame->SetPosition(0);
  const std::int32_t count = ReadListCount(*frame, 4 + 4 + 8);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = CheckedKind(ReadStreamInt(*frame));
    const std::string name = ReadStreamString(*frame);
    TParamCollectionItem* item = FindVariableItem(name);
    if (item != nullptr && item->IsSystem()) {
      // System items are never deleted or replaced: their stored form is read and dropped.
      m_system.MakeValue(0)->LoadFromStream(*frame);
      continue;
    }
    // A value of another kind cannot take the stored form, so the item is replaced. The new one is
    // a plain global, whatever scope the old one had; a variable of the same kind keeps its item,
    // level and flags.
    if (item != nullptr && item->Value->GetKind() != kind) {
      DeleteItem(*item);
      item = nullptr;
    }
    // Also brings back a variable that was deleted since the push.
    if (item == nullptr) item = &AddNamedVariable(kind, name);
    item->Value->LoadFromStream(*frame);
  }
}

}  // namespace orvi
