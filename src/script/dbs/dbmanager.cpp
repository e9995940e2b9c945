// The table manager and the table-file loader.

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/vrfiles/filemanager.h"
#include "script/dbs/dbstream.h"
#include "script/dbs/dbtables.h"

namespace orvi {

TDBManager DBMan;

// ---- table files

std::vector<std::string> DBTsvLines(std::string_view text) {
  // A zero byte ends the text, and whatever follows it in the file is dropped.
  const std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A break at the very end adds no empty line, but one in the middle does: "a\n" gives one line,
  // "a\n\nb" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    // CR, LF and CR LF each count as one break, which is why CR is tested first; LF followed by CR
    // makes two.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

bool DBLoadTsvFile(TDBCustomTable& table, const std::string& name) {
  // Without a file manager the table keeps its contents, as LoadTsv, which clears it, is not
  // reached.
  if (!VrFileMan) return false;
  TMemoryStream stream;
  VrFileMan->LoadFile(stream, name);
  // The view points into the stream's memory, so it may be used only while the stream lives;
  // DBTsvLines copies each line out of it.
  const std::string_view text(reinterpret_cast<const char*>(stream.Memory()),
                              static_cast<std::size_t>(stream.GetSize()));
  return table.LoadTsv(DBTsvLines(text));
}

// ---- TDBManager

std::unique_ptr<TDBCustomTable> TDBManager::NewTable(std::uint8_t, const std::string& name,
                                                     std::uint8_t scope) const {
  // The kind byte is not looked at: whatever kind a stream names, a TDBTable is built. Another
  // table class would have to be chosen here.
  auto table = std::make_unique<TDBTable>();
  table->Name = name;
  table->Scope = scope;
  return table;
}

// A linear search in which the first table of a matching name wins; the index it gives holds only
// until a table is erased.
int TDBManager::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (ScriptSameText(m_tables[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

// The manager keeps ownership, so the pointer must not be held across a call that deletes or
// reloads tables.
TDBCustomTable* TDBManager::ActiveTable() const {
  return m_active < 0 ? nullptr : m_tables[static_cast<std::size_t>(m_active)].get();
}

// Makes the named table active, creating it when there is none. For a name already present the
// scope argument only decides whether the table is emptied (0) or keeps its contents; the table's
// own Scope stays as it was. An empty name is refused with -1 and the active table does not
// change.
int TDBManager::CreateTable(const std::string& name, std::uint8_t scope) {
  if (name.empty()) return -1;
  const int i = IndexOf(name);
  if (i >= 0) {
    m_active = i;
    if (scope == 0) m_tables[static_cast<std::size_t>(i)]->Clear();
    return i;
  }
  m_tables.push_back(NewTable(0, name, scope));
  m_active = Count() - 1;
  return m_active;
}

bool TDBManager::SetActive(std::string_view name) {
  const int i = IndexOf(name);
  // An unknown name leaves the former table active.
  if (i < 0) return false;
  m_active = i;
  return true;
}

bool TDBManager::DeleteTable(std::string_view name) {
  const TDBCustomTable* active = ActiveTable();
  // The name is copied before the erase because the active table may be the one deleted;
  // afterwards the pointer serves only as a flag that there was one.
  const std::string activeName = active ? active->Name : std::string();
  const int i = IndexOf(name);
  if (i >= 0) m_tables.erase(m_tables.begin() + i);
  // Erasing shifts the later indexes, so the active table is looked up again by name. With A, B, C
  // and C active at 2, deleting A makes it 1, and deleting C itself gives -1, no active table.
  if (active) m_active = IndexOf(activeName);
  return false;
}

// The shared search of the Direct methods: the table by name, the first record that passes its
// filter, then the field. The three results are written only when all of them are found, and
// neither the active table nor any current record moves.
bool TDBManager::LocateIn(std::string_view tableName, const TCustomParam* fieldNames,
                          const TCustomParam* values, bool ignoreCase, bool partial,
                          std::string_view fieldName, TDBCustomTable*& table, std::int32_t& rec,
                          int& field) const {
  const int t = IndexOf(tableName);
  if (t < 0) return false;
  TDBCustomTable* found = m_tables[static_cast<std::size_t>(t)].get();
  std::vector<std::int32_t> list;
  found->Filter(list, fieldNames, values, ignoreCase, partial);
  // An empty list means no record matched, or a key named a field the table does not have.
  if (list.empty()) return false;
  const int f = found->Fields.IndexOf(fieldName);
  if (f < 0) return false;
  table = found;
  rec = list.front();
  field = f;
  return true;
}

// The default stands for a table, record or field that was not found. A cell that exists is
// converted instead, so text that is no number gives 0 and not the default.
std::int32_t TDBManager::DirectGetInt(std::string_view tableName, const TCustomParam* fieldNames,
                                      const TCustomParam* values, bool ignoreCase, bool partial,
                                      std::string_view fieldName, std::int32_t def) const {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  std::int32_t value = 0;
  if (LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec, field) &&
      table->GetInt(rec, field, value))
    return value;
  return def;
}

long double TDBManager::DirectGetFloat(std::string_view tableName, const TCustomParam* fieldNames,
                                       const TCustomParam* values, bool ignoreCase, bool partial,
                                       std::string_view fieldName, long double def) const {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  long double value = 0;
  if (LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec, field) &&
      table->GetFloat(rec, field, value))
    return value;
  return def;
}

bool TDBManager::DirectGetBool(std::string_view tableName, const TCustomParam* fieldNames,
                               const TCustomParam* values, bool ignoreCase, bool partial,
                               std::string_view fieldName, bool def) const {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  bool value = false;
  if (LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec, field) &&
      table->GetBool(rec, field, value))
    return value;
  return def;
}

// A cell found to hold empty text returns that empty text; the default is not put in its place.
std::string TDBManager::DirectGetStr(std::string_view tableName, const TCustomParam* fieldNames,
                                     const TCustomParam* values, bool ignoreCase, bool partial,
                                     std::string_view fieldName, const std::string& def) const {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  std::string value;
  if (LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec, field) &&
      table->GetStr(rec, field, value))
    return value;
  return def;
}

// Writes to the first matching record only, leaving any further matches alone. No record is
// appended when none matches; the result is then false.
bool TDBManager::DirectSetInt(std::string_view tableName, const TCustomParam* fieldNames,
                              const TCustomParam* values, bool ignoreCase, bool partial,
                              std::string_view fieldName, std::int32_t value) {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  return LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec,
                  field) &&
         table->SetInt(rec, field, value);
}

// The value takes the form of the field it lands in: an integer field stores it rounded.
bool TDBManager::DirectSetFloat(std::string_view tableName, const TCustomParam* fieldNames,
                                const TCustomParam* values, bool ignoreCase, bool partial,
                                std::string_view fieldName, long double value) {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  return LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec,
                  field) &&
         table->SetFloat(rec, field, value);
}

bool TDBManager::DirectSetBool(std::string_view tableName, const TCustomParam* fieldNames,
                               const TCustomParam* values, bool ignoreCase, bool partial,
                               std::string_view fieldName, bool value) {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  return LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec,
                  field) &&
         table->SetBool(rec, field, value);
}

// Text longer than the field is cut to fit, and the result is still true.
bool TDBManager::DirectSetStr(std::string_view tableName, const TCustomParam* fieldNames,
                              const TCustomParam* values, bool ignoreCase, bool partial,
                              std::string_view fieldName, const std::string& value) {
  TDBCustomTable* table = nullptr;
  std::int32_t rec = -1;
  int field = -1;
  return LocateIn(tableName, fieldNames, values, ignoreCase, partial, fieldName, table, rec,
                  field) &&
         table->SetStr(rec, field, value);
}

// Replaces the fields and records of `dest` with the active table's fields and the listed records.
// The active table stays active.
bool TDBManager::CopyRecords(std::string_view dest, const std::vector<std::int32_t>& list) {
  TDBCustomTable* active = ActiveTable();
  if (!active) return false;
  const int d = IndexOf(dest);
  // The active table cannot be its own destination, as the clearing below would destroy the
  // records to be copied.
  if (d < 0 || d == m_active) return false;
  TDBCustomTable& target = *m_tables[static_cast<std::size_t>(d)];
  // Clearing first drops the old records, so that adding the copied fields has none to widen.
  target.Clear();
  target.Fields.CopyFrom(active->Fields);
  // Fields loaded from a stream may repeat a name, which the copy leaves out: only the bytes
  // both records have are copied.
  const auto size =
      static_cast<std::size_t>(std::min(active->Fields.RecordSize(), target.Fields.RecordSize()));
  for (const std::int32_t i : list) {
    // Indexes out of range are skipped and repeated ones copied again: with 3 records, {0, 0, 7}
    // gives two copies of record 0.
    if (i < 0 || i >= active->RecordCount()) continue;
    // The record cap ends the copying; what was copied so far stays and the result is still true.
    if (!target.Append()) break;
    std::memcpy(target.CurrentRecord(), active->RecordAt(i), size);
  }
  return true;
}

bool TDBManager::AppendRecords(std::string_view source, const std::vector<std::int32_t>& list) {
  TDBCustomTable* active = ActiveTable();
  if (!active) return false;
  const int s = IndexOf(source);
  if (s < 0) return false;
  TDBCustomTable& from = *m_tables[static_cast<std::size_t>(s)];
  // Records are copied as raw bytes, which keep their meaning only when names, types and sizes
  // agree in the same order. Otherwise the active table is left unchanged.
  if (!from.Fields.SameAs(active->Fields)) return false;
  const auto size = static_cast<std::size_t>(active->Fields.RecordSize());
  // The source's records before the first append: a list made beforehand names only those,
  // also when the source is the active table itself.
  const std::int32_t sourceCount = from.RecordCount();
  for (const std::int32_t i : list) {
    if (i < 0 || i >= sourceCount) continue;
    if (!active->Append()) break;
    // Records are separate blocks: appending moves none of them.
    std::memcpy(active->CurrentRecord(), from.RecordAt(i), size);
  }
  return true;
}

void TDBManager::SaveToStream(TStream& stream, std::uint8_t scope) const {
  StreamWriteInt(stream, kDBTableStreamVersion);
  // The count goes before the tables, so they are counted in a pass of their own.
  std::int32_t n = 0;
  for (const auto& t : m_tables)
    if (t->Scope == scope) ++n;
  StreamWriteInt(stream, n);
  for (const auto& t : m_tables) {
    if (t->Scope != scope) continue;
    // The kind stands ahead of the table's own data because the reader must build the table object
    // before it can load into it.
    WriteStreamByte(stream, t->GetKind());
    t->SaveToStream(stream);
  }
  // Only the game-save section carries the active table's name, empty for none. The name may be
  // that of a status table, as the lookup after loading covers both scopes.
  if (scope == 0) {
    const TDBCustomTable* active = ActiveTable();
    StreamWriteStr(stream, active ? active->Name : std::string());
  }
}

void TDBManager::LoadFromStream(TStream& stream, std::uint8_t scope) {
  // Everything is read before any table is freed, so that damaged data changes nothing.
  const std::int32_t version = dbstream::ReadInt(stream);
  // A table takes at least its kind, name count, scope, field count, record count and index.
  const std::int32_t n = dbstream::ReadCount(stream, 18);
  std::vector<std::unique_ptr<TDBCustomTable>> loaded;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t kind = dbstream::ReadByte(stream);
    auto table = NewTable(kind, std::string(), 0);
    table->LoadFromStream(stream, version);
    // Every table of a section belongs to that section's scope, whatever its stored scope byte
    // says: the writer stores each table in the section of its own scope, so in its files the two
    // agree, and a table that disagreed would move from a game save into the status (or back)
    // and leave the game save naming an active table it no longer holds.
    table->Scope = scope;
    loaded.push_back(std::move(table));
  }
  std::string activeName;
  if (scope == 0) activeName = dbstream::ReadStr(stream);

  // Going backwards keeps the indexes still to be visited valid while tables are erased.
  for (std::size_t i = m_tables.size(); i-- > 0;)
    if (m_tables[i]->Scope == scope)
      m_tables.erase(m_tables.begin() + static_cast<std::ptrdiff_t>(i));
  // The old index means nothing after the erasing. The last table loaded becomes active, or none
  // if the section is empty; a game save then overrides this by name.
  m_active = -1;
  for (auto& table : loaded) {
    m_tables.push_back(std::move(table));
    m_active = Count() - 1;
  }
  if (scope == 0) m_active = IndexOf(activeName);
}

void TDBManager::DeleteSaveTables() {
  std::erase_if(m_tables, [](const std::unique_ptr<TDBCustomTable>& t) { return t->Scope == 0; });
  // The remaining tables may have moved to other indexes, so no table stays active, not even one
  // that survived.
  m_active = -1;
}

void TDBManager::Clear() {
  m_tables.clear();
  m_active = -1;
}

}  // namespace orvi
