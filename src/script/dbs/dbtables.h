#pragma once

// The script tables: named in-memory tables of fixed-size records with typed fields (integer,
// float, flag, text), a current record per table and one active table that most table functions
// of the script work on. Scope 0 tables belong to a game save, scope 1 ("status") tables to the
// persistent status.
//
// Record layout: fields follow each other without gaps, in list order. An integer takes 4 bytes
// (int32, little-endian), a float 10 (the x87 extended form), a flag 1 (0 or 1), a text its
// declared size + 1 (zero-terminated, cut byte-wise to the declared size).
//
// Names of tables and fields compare case-insensitively under the script's case fold
// (ScriptSameText): ASCII letters and the full-width Latin, Greek and Cyrillic ones, never a trail
// byte on its own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams.h"
#include "script/params/values.h"

namespace orvi {

// Field types, as records and the stream form store them (the same numbers as the value kinds).
constexpr std::uint8_t ftInt = PT_INT;
constexpr std::uint8_t ftFloat = PT_FLOAT;
constexpr std::uint8_t ftBool = PT_BOOL;
constexpr std::uint8_t ftStr = PT_STR;

// The version the stream form is written with (readers pass it on and test nothing of it).
constexpr std::int32_t kDBTableStreamVersion = 100;
// The largest declared text size: more can only come from a script's mistake or damaged data,
// and every record of the table would carry it.
constexpr std::int32_t kMaxDBTextSize = 1024 * 1024;
// The declared text size of a table-file header cell without a readable size.
constexpr std::int32_t kDefaultDBTextSize = 80;
// The most records a table holds; a stream that claims more is damaged (a record of no fields
// takes no bytes, so the bytes left cannot bound the count).
constexpr std::int32_t kMaxDBRecordCount = 1024 * 1024;

class TDBCustomTable;

struct TDBField {
  std::int32_t Size = 0;  // the bytes it takes in a record (declared size + 1 for text)
  std::string Name;
  std::uint8_t Type = 0;  // ftInt .. ftStr
};

// The fields of a table, in record order. The record size is recomputed after every change.
class TDBFieldList {
 public:
  // `table` (borrowed, may be null) is widened by AddField before a field is added.
  explicit TDBFieldList(TDBCustomTable* table = nullptr) : Table(table) {}
  TDBFieldList(const TDBFieldList&) = delete;
  TDBFieldList& operator=(const TDBFieldList&) = delete;

  // Index of the new field, or -1 when a field of that name exists (case-insensitively), the
  // type is not ftInt..ftStr, a text size is below 0 or above kMaxDBTextSize, or the record would
  // pass the int32 range. The size taken is 4, 10, 1 or size + 1 by type.
  int AddField(const std::string& name, std::int32_t type, std::int32_t size);
  // The first field of that name (case-insensitively), -1 if none.
  int IndexOf(std::string_view name) const;
  // The sum of the sizes of fields 0 .. i-1.
  std::int32_t FieldOffset(int i) const;
  // Clear, then AddField of every field of `other` in order (text sizes less the terminator).
  void CopyFrom(const TDBFieldList& other);
  // Same count and, field by field, byte-equal names, equal types and equal sizes.
  bool SameAs(const TDBFieldList& other) const;
  void Clear();
  // Exchanges the fields (not the owning tables); the records are the caller's business.
  void Swap(TDBFieldList& other);

  // The field part of the stream form: int32 count, then per field int32 size, string name,
  // byte type. The loader takes names as they are (duplicates too) but raises
  // EOrviError(kDamagedData), changing nothing, for a count beyond the bytes left, a type
  // outside ftInt..ftStr, a size that does not fit the type, or a record past the int32 range.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);

  int Count() const { return static_cast<int>(m_items.size()); }
  // 0 <= i < Count().
  const TDBField& Items(int i) const { return *m_items[static_cast<std::size_t>(i)]; }
  std::int32_t RecordSize() const { return m_recordSize; }

  TDBCustomTable* Table;

 private:
  void Recalc();

  std::vector<std::unique_ptr<TDBField>> m_items;
  std::int32_t m_recordSize = 0;
};

// The base of every table; its operations are what a table without records answers.
class TDBCustomTable {
 public:
  TDBCustomTable() = default;
  TDBCustomTable(const TDBCustomTable&) = delete;
  TDBCustomTable& operator=(const TDBCustomTable&) = delete;
  virtual ~TDBCustomTable() = default;

  // The kind byte of the stream form.
  virtual std::uint8_t GetKind() const { return 0; }
  virtual std::int32_t RecordCount() const { return 0; }
  // The current record index, -1 for none.
  virtual std::int32_t GetRecNo() const { return -1; }
  // The current record's bytes (Fields.RecordSize() of them), null when there is none.
  virtual std::uint8_t* CurrentRecord() { return nullptr; }
  // Record i's bytes; the caller keeps 0 <= i < RecordCount().
  virtual std::uint8_t* RecordAt(std::int32_t i) {
    (void)i;
    return nullptr;
  }
  // Every record grows by `size` zero bytes at its end (called by AddField before the field is
  // added).
  virtual void AddFieldSpace(std::uint8_t type, std::int32_t size) {
    (void)type;
    (void)size;
  }
  // Field `field`'s bytes are cut out of every record, before the field leaves the list.
  virtual void RemoveFieldSpace(int field) { (void)field; }
  // A new zeroed record at the end, made current.
  virtual bool Append() { return false; }
  // Frees the current record; always false.
  virtual bool DeleteCurrent() { return false; }
  virtual bool First() { return false; }
  virtual bool Last() { return false; }
  virtual bool Next() { return false; }
  virtual bool Prior() { return false; }
  // n >= RecordCount() gives false and no change; a negative n leaves no current record.
  virtual bool SetRecNo(std::int32_t n) {
    (void)n;
    return false;
  }

  // The typed operation on the current record and the field of that name.
  virtual bool GetIntByName(std::string_view field, std::int32_t& value) const;
  virtual bool SetIntByName(std::string_view field, std::int32_t value);
  virtual bool GetFloatByName(std::string_view field, long double& value) const;
  virtual bool SetFloatByName(std::string_view field, long double value);
  virtual bool GetBoolByName(std::string_view field, bool& value) const;
  virtual bool SetBoolByName(std::string_view field, bool value);
  virtual bool GetStrByName(std::string_view field, std::string& value) const;
  virtual bool SetStrByName(std::string_view field, const std::string& value);

  // Typed access with conversion to and from the field's type; false, with nothing changed, for
  // a record or field index out of range. A float becomes an integer rounded to nearest, ties
  // to even.
  virtual bool GetInt(std::int32_t rec, int field, std::int32_t& value) const;
  virtual bool SetInt(std::int32_t rec, int field, std::int32_t value);
  virtual bool GetFloat(std::int32_t rec, int field, long double& value) const;
  virtual bool SetFloat(std::int32_t rec, int field, long double value);
  virtual bool GetBool(std::int32_t rec, int field, bool& value) const;
  virtual bool SetBool(std::int32_t rec, int field, bool value);
  virtual bool GetStr(std::int32_t rec, int field, std::string& value) const;
  virtual bool SetStr(std::int32_t rec, int field, const std::string& value);

  // Appends, in ascending order, the indexes of the records whose fields fieldNames[i] (as
  // text) match values[i] for every i below the smaller count; every index when either array is
  // null, none when a named field does not exist. The values' kind picks the comparison; for
  // text, `partial` asks whether the field's text occurs in the value.
  virtual void Filter(std::vector<std::int32_t>& list, const TCustomParam* fieldNames,
                      const TCustomParam* values, bool ignoreCase, bool partial) const;
  // Replaces fields and records with those of a table file's lines (header first).
  virtual bool LoadTsv(const std::vector<std::string>& lines) {
    (void)lines;
    return false;
  }
  // Fields (and records).
  virtual void Clear() { Fields.Clear(); }
  virtual void ClearRecords() {}
  // Name, scope and fields (then records and the current index).
  virtual void SaveToStream(TStream& stream) const;
  // Raises EOrviError(kDamagedData) for damaged data, the table unchanged.
  virtual void LoadFromStream(TStream& stream, std::int32_t version);
  // Sorts by the fields fieldNames[i] (as text), descending where descending[i] (as flag) holds
  // for integer and float keys.
  virtual void Sort(const TCustomParam* fieldNames, const TCustomParam* descending) {
    (void)fieldNames;
    (void)descending;
  }

  TDBFieldList Fields{this};
  std::string Name;
  std::uint8_t Scope = 0;  // 0: game save, 1: status
};

// The one concrete table: records are separately allocated blocks of Fields.RecordSize() bytes.
class TDBTable : public TDBCustomTable {
 public:
  std::int32_t RecordCount() const override { return static_cast<std::int32_t>(m_records.size()); }
  std::int32_t GetRecNo() const override { return m_recNo; }
  std::uint8_t* CurrentRecord() override;
  std::uint8_t* RecordAt(std::int32_t i) override;
  void AddFieldSpace(std::uint8_t type, std::int32_t size) override;
  void RemoveFieldSpace(int field) override;
  // False (nothing added) when the table holds kMaxDBRecordCount records already.
  bool Append() override;
  bool DeleteCurrent() override;
  bool First() override;
  bool Last() override;
  bool Next() override;
  bool Prior() override;
  bool SetRecNo(std::int32_t n) override;

  bool GetInt(std::int32_t rec, int field, std::int32_t& value) const override;
  bool SetInt(std::int32_t rec, int field, std::int32_t value) override;
  bool GetFloat(std::int32_t rec, int field, long double& value) const override;
  bool SetFloat(std::int32_t rec, int field, long double value) override;
  bool GetBool(std::int32_t rec, int field, bool& value) const override;
  bool SetBool(std::int32_t rec, int field, bool value) override;
  bool GetStr(std::int32_t rec, int field, std::string& value) const override;
  bool SetStr(std::int32_t rec, int field, const std::string& value) override;

  void Filter(std::vector<std::int32_t>& list, const TCustomParam* fieldNames,
              const TCustomParam* values, bool ignoreCase, bool partial) const override;
  // Header cells "name type size" (type "int", "float", "bool", else text of `size`, default
  // kDefaultDBTextSize); each later non-empty line is unescaped, split at tabs and appended. False
  // with no lines or a header cell without a name (no fields then).
  bool LoadTsv(const std::vector<std::string>& lines) override;
  void Clear() override;
  void ClearRecords() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  // Not stable in principle (records with equal keys may end in any order); the current index
  // stays. Flag and text keys are always ascending; a NaN float key sorts after every number.
  void Sort(const TCustomParam* fieldNames, const TCustomParam* descending) override;

 private:
  // The field's bytes of record `rec`, or null when either index is out of range.
  const std::uint8_t* FieldBytes(std::int32_t rec, int field) const;

  std::vector<std::unique_ptr<std::uint8_t[]>> m_records;
  std::int32_t m_recNo = -1;
};

// The lines of a table file's text: split at CR LF, LF or CR; the text ends at its first zero
// byte; a final line break adds no empty line.
std::vector<std::string> DBTsvLines(std::string_view text);
// Reads the table file `name` through the file manager into `table` (LoadTsv). False when there
// is no file manager; a missing file raises the file manager's error.
bool DBLoadTsvFile(TDBCustomTable& table, const std::string& name);

// The tables of both scopes and the active one.
class TDBManager {
 public:
  TDBManager() = default;
  TDBManager(const TDBManager&) = delete;
  TDBManager& operator=(const TDBManager&) = delete;

  // A new table of that name and scope, not in the list (the kind is ignored).
  std::unique_ptr<TDBCustomTable> NewTable(std::uint8_t kind, const std::string& name,
                                           std::uint8_t scope) const;
  int IndexOf(std::string_view name) const;
  TDBCustomTable* ActiveTable() const;
  // -1 for an empty name. An existing table of that name becomes active and, for scope 0, is
  // cleared (its own scope stays); else a new table is appended and made active.
  int CreateTable(const std::string& name, std::uint8_t scope);
  // False (active unchanged) when no table has the name.
  bool SetActive(std::string_view name);
  // Frees the named table; the active table stays active (none when it was the one). Always
  // false.
  bool DeleteTable(std::string_view name);
  // The table, its first record that Filter selects and the field of that name; the table's
  // current record is not changed.
  bool LocateIn(std::string_view tableName, const TCustomParam* fieldNames,
                const TCustomParam* values, bool ignoreCase, bool partial,
                std::string_view fieldName, TDBCustomTable*& table, std::int32_t& rec,
                int& field) const;

  // The located field's value, `def` when LocateIn or the getter fails.
  std::int32_t DirectGetInt(std::string_view tableName, const TCustomParam* fieldNames,
                            const TCustomParam* values, bool ignoreCase, bool partial,
                            std::string_view fieldName, std::int32_t def) const;
  long double DirectGetFloat(std::string_view tableName, const TCustomParam* fieldNames,
                             const TCustomParam* values, bool ignoreCase, bool partial,
                             std::string_view fieldName, long double def) const;
  bool DirectGetBool(std::string_view tableName, const TCustomParam* fieldNames,
                     const TCustomParam* values, bool ignoreCase, bool partial,
                     std::string_view fieldName, bool def) const;
  std::string DirectGetStr(std::string_view tableName, const TCustomParam* fieldNames,
                           const TCustomParam* values, bool ignoreCase, bool partial,
                           std::string_view fieldName, const std::string& def) const;
  // The setter's result on the located field, false when LocateIn fails.
  bool DirectSetInt(std::string_view tableName, const TCustomParam* fieldNames,
                    const TCustomParam* values, bool ignoreCase, bool partial,
                    std::string_view fieldName, std::int32_t value);
  bool DirectSetFloat(std::string_view tableName, const TCustomParam* fieldNames,
                      const TCustomParam* values, bool ignoreCase, bool partial,
                      std::string_view fieldName, long double value);
  bool DirectSetBool(std::string_view tableName, const TCustomParam* fieldNames,
                     const TCustomParam* values, bool ignoreCase, bool partial,
                     std::string_view fieldName, bool value);
  bool DirectSetStr(std::string_view tableName, const TCustomParam* fieldNames,
                    const TCustomParam* values, bool ignoreCase, bool partial,
                    std::string_view fieldName, const std::string& value);

  // The destination (not the active table) is cleared, takes the active table's fields and a
  // copy of each listed record, in list order. Indexes outside the active table are skipped.
  bool CopyRecords(std::string_view dest, const std::vector<std::int32_t>& list);
  // The active table appends a copy of each listed record of the source (which may be the active
  // table: only the records it had before are read), when the fields are the same. Indexes
  // outside the source are skipped.
  bool AppendRecords(std::string_view source, const std::vector<std::int32_t>& list);

  // The stream form of one scope: int32 version, int32 count, per table its kind byte and the
  // table; for scope 0 the active table's name ("" for none).
  void SaveToStream(TStream& stream, std::uint8_t scope) const;
  // Replaces the tables of that scope; every table read takes that scope, whatever scope (0 or 1)
  // it stores. The last read becomes active, for scope 0 the one named at the end (none when no
  // table has that name). Damaged data raises EOrviError(kDamagedData) and leaves every table as
  // it was.
  void LoadFromStream(TStream& stream, std::uint8_t scope);
  // Frees every scope-0 table; no table active.
  void DeleteSaveTables();
  // Frees every table; no table active.
  void Clear();

  int Count() const { return static_cast<int>(m_tables.size()); }
  // 0 <= i < Count().
  TDBCustomTable& Items(int i) const { return *m_tables[static_cast<std::size_t>(i)]; }
  std::int32_t ActiveIndex() const { return m_active; }

 private:
  std::vector<std::unique_ptr<TDBCustomTable>> m_tables;
  std::int32_t m_active = -1;
};

// The tables of the running game, from start-up to shutdown.
extern TDBManager DBMan;

}  // namespace orvi
