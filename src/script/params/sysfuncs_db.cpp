// The built-in functions on the script tables: creating, filling, searching, sorting, copying and
// deleting the tables of the global table manager, most of them on its active table and that
// table's current record.
//
// No function here raises an error of its own: a missing table, field or record gives the false,
// -1, default or empty result and changes nothing. Only the file manager's errors, while a table
// file is read, end the expression.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "script/dbs/dbtables.h"
#include "script/interp/archivefiles.h"
#include "script/params/sysfunc_families.h"
#include "script/params/sysfuncs.h"

namespace orvi {
namespace {

// The ids of this family.
enum : std::uint8_t {
  fnDBCreateTable = 87,
  fnDBSetActive = 88,
  fnDBAddField = 89,
  fnDBSetRecNo = 90,
  fnDBInsert = 91,
  fnDBDelete = 92,
  fnDBGetInt = 93,
  fnDBSetInt = 94,
  fnDBGetFloat = 95,
  fnDBSetFloat = 96,
  fnDBGetBool = 97,
  fnDBSetBool = 98,
  fnDBGetStr = 99,
  fnDBSetStr = 100,
  fnDBRecordCount = 101,
  fnDBFindFirst = 102,
  fnDBFindLast = 103,
  fnDBFindNext = 104,
  fnDBFindPrior = 105,
  fnDBLocate = 106,
  fnDBLoadTsvFile = 107,
  fnDBDirectGetInt = 108,
  fnDBDirectSetInt = 109,
  fnDBDirectGetFloat = 110,
  fnDBDirectSetFloat = 111,
  fnDBDirectGetBool = 112,
  fnDBDirectSetBool = 113,
  fnDBDirectGetStr = 114,
  fnDBDirectSetStr = 115,
  fnDBCopyTable = 116,
  fnDBDeleteTable = 117,
  fnDBInsertTable = 118,
  fnDBCopy = 119,
  fnDBClearTable = 120,
  fnDBSort = 121,
  fnDBGetActive = 122,
  fnDBGetRecNo = 123,
  fnDBClearRecord = 124,
  fnDBGetTableCount = 159,
  fnDBGetTable = 160,
};

std::string Str(const TSysCall& c, std::size_t i) {
  return c.Args[i]->GetStr();
}

bool FlagOr(const TSysCall& c, std::size_t i, bool otherwise) {
  return i < c.Args.size() ? c.Args[i]->GetFlag() : otherwise;
}

void SetInt(TSysCall& c, std::int32_t n) {
  c.Target.Value->SetInt(n);
}

void SetFlag(TSysCall& c, bool b) {
  c.Target.Value->SetFlag(b);
}

// The active table when it has a current record, else null.
TDBCustomTable* CurrentTable() {
  TDBCustomTable* table = DBMan.ActiveTable();
  return table != nullptr && table->GetRecNo() >= 0 ? table : nullptr;
}

// The table named by argument `i`, or the active table when the call has no such argument; null
// when that table does not exist.
TDBCustomTable* NamedOrActive(const TSysCall& c, std::size_t i) {
  if (i >= c.Args.size()) return DBMan.ActiveTable();
  const int index = DBMan.IndexOf(Str(c, i));
  return index < 0 ? nullptr : &DBMan.Items(index);
}

// The search arguments that start at argument `first`: the field-name array, the value array, then
// ignore case and partial. Without both arrays every record is selected.
struct TSearch {
  const TCustomParam* FieldNames = nullptr;
  const TCustomParam* Values = nullptr;
  bool IgnoreCase = false;
  bool Partial = false;
};

TSearch SearchFrom(const TSysCall& c, std::size_t first) {
  TSearch s;
  if (first + 1 < c.Args.size()) {
    s.FieldNames = c.Args[first];
    s.Values = c.Args[first + 1];
  }
  s.IgnoreCase = FlagOr(c, first + 2, false);
  s.Partial = FlagOr(c, first + 3, false);
  return s;
}

std::vector<std::int32_t> Select(const TDBCustomTable& table, const TSearch& s) {
  std::vector<std::int32_t> list;
  table.Filter(list, s.FieldNames, s.Values, s.IgnoreCase, s.Partial);
  return list;
}

// The arguments of the direct accessors: table, field names, values, ignore case, partial, field,
// then the default or the value (argument 6).
struct TDirect {
  std::string Table;
  TSearch Search;
  std::string Field;
};

TDirect DirectFrom(const TSysCall& c) {
  return {Str(c, 0), SearchFrom(c, 1), Str(c, 5)};
}

// DBInsert: a zeroed record becomes current and argument i goes into field i through the setter
// of the argument's own kind (a reference's is its variable's); arguments beyond the last field
// are dropped. A table that is full keeps its current record untouched: nothing is stored and
// the result is false, rather than the arguments landing on the old record.
bool Insert(const TSysCall& c) {
  TDBCustomTable* table = DBMan.ActiveTable();
  if (table == nullptr || !table->Append()) return false;
  const std::int32_t rec = table->GetRecNo();
  const std::size_t n = std::min<std::size_t>(c.Args.size(), std::size_t(table->Fields.Count()));
  for (std::size_t i = 0; i < n; ++i) {
    const TCustomParam& arg = *c.Args[i];
    const int field = static_cast<int>(i);
    switch (arg.GetKind()) {
      case PT_INT:
        table->SetInt(rec, field, arg.GetInt());
        break;
      case PT_FLOAT:
        table->SetFloat(rec, field, arg.GetFloat());
        break;
      case PT_BOOL:
        table->SetBool(rec, field, arg.GetFlag());
        break;
      case PT_STR:
        table->SetStr(rec, field, arg.GetStr());
        break;
      default:
        break;  // a value of no kind stores nothing
    }
  }
  return true;
}

// DBCopy: the active table's current record, byte for byte, onto a record appended to a
// destination of the same fields. The bytes are taken before the append, since the destination
// may be the active table itself, whose current record the append replaces with the new zeroed
// one: so a copy into the active table duplicates the record instead of copying the new one onto
// itself. A full destination gives false with nothing stored.
bool CopyCurrent(const TSysCall& c) {
  TDBCustomTable* active = CurrentTable();
  if (active == nullptr) return false;
  const int d = DBMan.IndexOf(Str(c, 0));
  if (d < 0) return false;
  TDBCustomTable& dest = DBMan.Items(d);
  if (!dest.Fields.SameAs(active->Fields)) return false;
  const auto size = static_cast<std::size_t>(active->Fields.RecordSize());
  const std::uint8_t* current = active->CurrentRecord();
  const std::vector<std::uint8_t> bytes(current, current + size);
  if (!dest.Append()) return false;
  if (size > 0) std::memcpy(dest.CurrentRecord(), bytes.data(), size);
  return true;
}

// The bytes of a game file, found as a load finds it; the window it opens is closed again before
// the caller loads the file. A missing file raises the file manager's error.
std::int64_t FileSize(const std::string& name) {
  const std::unique_ptr<TStream> range = VrFileMan->OpenRange(name);
  return range ? range->GetSize() : 0;
}

// DBLoadTsvFile: the project's own test first (it may ask for another disc), then the file
// manager's load, which empties the table before it reads a line. A file of no bytes is refused
// before that load, so that it leaves the table as it was.
bool LoadTableFile(const TSysCall& c) {
  TDBCustomTable* table = DBMan.ActiveTable();
  if (table == nullptr) return false;
  const std::string name = Str(c, 0);
  if (!ArchiveFileExists(name) || !VrFileMan) return false;
  if (FileSize(name) == 0) return false;
  return DBLoadTsvFile(*table, name);
}

// DBDeleteTable: with a name that table, without one the active table; nothing at all while no
// table is active. False in every case, also when a table went: scripts may test for it.
void DeleteTable(const TSysCall& c) {
  const TDBCustomTable* active = DBMan.ActiveTable();
  if (active == nullptr) return;
  DBMan.DeleteTable(c.Args.empty() ? active->Name : Str(c, 0));
}

}  // namespace

void RegisterTableFunctions() {
  const auto reg = [](std::uint8_t id, TSysFuncBody body) {
    TSysFuncMan::Register(id, std::move(body));
  };
  // The navigation of the active table, which gives false when there is none.
  const auto navigate = [&](std::uint8_t id, bool (TDBCustomTable::*step)()) {
    reg(id, [step](TSysCall& c) {
      TDBCustomTable* table = DBMan.ActiveTable();
      SetFlag(c, table != nullptr && (table->*step)());
    });
  };

  // ---- Tables.
  reg(fnDBCreateTable, [](TSysCall& c) {
    const std::uint8_t scope = c.Args[1]->GetFlag() ? 1 : 0;
    SetFlag(c, DBMan.CreateTable(Str(c, 0), scope) >= 0);
  });
  reg(fnDBSetActive, [](TSysCall& c) { SetFlag(c, DBMan.SetActive(Str(c, 0))); });
  reg(fnDBDeleteTable, [](TSysCall& c) {
    DeleteTable(c);
    SetFlag(c, false);
  });
  // Every table of both scopes goes; the temporary keeps its initial value.
  reg(fnDBClearTable, [](TSysCall&) { DBMan.Clear(); });
  reg(fnDBGetActive, [](TSysCall& c) {
    const TDBCustomTable* active = DBMan.ActiveTable();
    c.Target.Value->SetStr(active != nullptr ? active->Name : std::string());
  });
  reg(fnDBGetTableCount, [](TSysCall& c) { SetInt(c, DBMan.Count()); });
  reg(fnDBGetTable, [](TSysCall& c) {
    const std::int32_t index = c.Args[0]->GetInt();
    if (index < 0 || index >= DBMan.Count()) return SetFlag(c, false);
    const TDBCustomTable& table = DBMan.Items(index);
    c.Writable(1).SetStr(table.Name);
    if (c.Args.size() > 2) c.Writable(2).SetFlag(table.Scope == 1);
    SetFlag(c, true);
  });
  reg(fnDBRecordCount, [](TSysCall& c) {
    const TDBCustomTable* table = NamedOrActive(c, 0);
    SetInt(c, table != nullptr ? table->RecordCount() : -1);
  });
  reg(fnDBClearRecord, [](TSysCall& c) {
    TDBCustomTable* table = NamedOrActive(c, 0);
    if (table != nullptr) table->ClearRecords();
    SetFlag(c, table != nullptr);
  });

  // ---- Fields and records of the active table.
  reg(fnDBAddField, [](TSysCall& c) {
    TDBCustomTable* table = DBMan.ActiveTable();
    const std::int32_t size = c.Args.size() > 2 ? c.Args[2]->GetInt() : 0;
    SetFlag(c,
            table != nullptr && table->Fields.AddField(Str(c, 0), c.Args[1]->GetInt(), size) >= 0);
  });
  reg(fnDBSetRecNo, [](TSysCall& c) {
    TDBCustomTable* table = DBMan.ActiveTable();
    SetFlag(c, table != nullptr && table->SetRecNo(c.Args[0]->GetInt()));
  });
  reg(fnDBInsert, [](TSysCall& c) { SetFlag(c, Insert(c)); });
  reg(fnDBDelete, [](TSysCall& c) {
    if (TDBCustomTable* table = CurrentTable()) table->DeleteCurrent();
    SetFlag(c, false);
  });
  reg(fnDBGetRecNo, [](TSysCall& c) {
    const TDBCustomTable* table = DBMan.ActiveTable();
    SetInt(c, table != nullptr ? table->GetRecNo() : -1);
  });
  navigate(fnDBFindFirst, &TDBCustomTable::First);
  navigate(fnDBFindLast, &TDBCustomTable::Last);
  navigate(fnDBFindNext, &TDBCustomTable::Next);
  navigate(fnDBFindPrior, &TDBCustomTable::Prior);

  // ---- Fields of the current record. A getter gives the kind's zero without a table, record or
  // field (a failed read by name leaves its value as it was); a setter false.
  reg(fnDBGetInt, [](TSysCall& c) {
    std::int32_t v = 0;
    if (const TDBCustomTable* t = CurrentTable()) t->GetIntByName(Str(c, 0), v);
    SetInt(c, v);
  });
  reg(fnDBGetFloat, [](TSysCall& c) {
    long double v = 0;
    if (const TDBCustomTable* t = CurrentTable()) t->GetFloatByName(Str(c, 0), v);
    c.Target.Value->SetFloat(v);
  });
  reg(fnDBGetBool, [](TSysCall& c) {
    bool v = false;
    if (const TDBCustomTable* t = CurrentTable()) t->GetBoolByName(Str(c, 0), v);
    SetFlag(c, v);
  });
  reg(fnDBGetStr, [](TSysCall& c) {
    std::string v;
    if (const TDBCustomTable* t = CurrentTable()) t->GetStrByName(Str(c, 0), v);
    c.Target.Value->SetStr(v);
  });
  reg(fnDBSetInt, [](TSysCall& c) {
    TDBCustomTable* t = CurrentTable();
    SetFlag(c, t != nullptr && t->SetIntByName(Str(c, 0), c.Args[1]->GetInt()));
  });
  reg(fnDBSetFloat, [](TSysCall& c) {
    TDBCustomTable* t = CurrentTable();
    SetFlag(c, t != nullptr && t->SetFloatByName(Str(c, 0), c.Args[1]->GetFloat()));
  });
  reg(fnDBSetBool, [](TSysCall& c) {
    TDBCustomTable* t = CurrentTable();
    SetFlag(c, t != nullptr && t->SetBoolByName(Str(c, 0), c.Args[1]->GetFlag()));
  });
  reg(fnDBSetStr, [](TSysCall& c) {
    TDBCustomTable* t = CurrentTable();
    SetFlag(c, t != nullptr && t->SetStrByName(Str(c, 0), Str(c, 1)));
  });

  // ---- Searching, sorting, loading.
  // The first match becomes current; without one the current record stays.
  reg(fnDBLocate, [](TSysCall& c) {
    TDBCustomTable* table = DBMan.ActiveTable();
    if (table == nullptr) return SetFlag(c, false);
    const std::vector<std::int32_t> list = Select(*table, SearchFrom(c, 0));
    SetFlag(c, !list.empty() && table->SetRecNo(list.front()));
  });
  reg(fnDBSort, [](TSysCall& c) {
    TDBCustomTable* table = DBMan.ActiveTable();
    if (table != nullptr) table->Sort(c.Args[0], c.Args[1]);
    SetFlag(c, table != nullptr);
  });
  reg(fnDBLoadTsvFile, [](TSysCall& c) { SetFlag(c, LoadTableFile(c)); });

  // ---- Direct access to a named table: no active table needed, no current record moves.
  reg(fnDBDirectGetInt, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetInt(c, DBMan.DirectGetInt(d.Table, d.Search.FieldNames, d.Search.Values, d.Search.IgnoreCase,
                                 d.Search.Partial, d.Field, c.Args[6]->GetInt()));
  });
  reg(fnDBDirectGetFloat, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    c.Target.Value->SetFloat(DBMan.DirectGetFloat(d.Table, d.Search.FieldNames, d.Search.Values,
                                                  d.Search.IgnoreCase, d.Search.Partial, d.Field,
                                                  c.Args[6]->GetFloat()));
  });
  reg(fnDBDirectGetBool, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetFlag(c,
            DBMan.DirectGetBool(d.Table, d.Search.FieldNames, d.Search.Values, d.Search.IgnoreCase,
                                d.Search.Partial, d.Field, c.Args[6]->GetFlag()));
  });
  reg(fnDBDirectGetStr, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    c.Target.Value->SetStr(DBMan.DirectGetStr(d.Table, d.Search.FieldNames, d.Search.Values,
                                              d.Search.IgnoreCase, d.Search.Partial, d.Field,
                                              Str(c, 6)));
  });
  reg(fnDBDirectSetInt, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetFlag(c,
            DBMan.DirectSetInt(d.Table, d.Search.FieldNames, d.Search.Values, d.Search.IgnoreCase,
                               d.Search.Partial, d.Field, c.Args[6]->GetInt()));
  });
  reg(fnDBDirectSetFloat, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetFlag(c,
            DBMan.DirectSetFloat(d.Table, d.Search.FieldNames, d.Search.Values, d.Search.IgnoreCase,
                                 d.Search.Partial, d.Field, c.Args[6]->GetFloat()));
  });
  reg(fnDBDirectSetBool, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetFlag(c,
            DBMan.DirectSetBool(d.Table, d.Search.FieldNames, d.Search.Values, d.Search.IgnoreCase,
                                d.Search.Partial, d.Field, c.Args[6]->GetFlag()));
  });
  reg(fnDBDirectSetStr, [](TSysCall& c) {
    const TDirect d = DirectFrom(c);
    SetFlag(c, DBMan.DirectSetStr(d.Table, d.Search.FieldNames, d.Search.Values,
                                  d.Search.IgnoreCase, d.Search.Partial, d.Field, Str(c, 6)));
  });

  // ---- Copies between tables.
  // The destination must exist and not be the active table; it is emptied and takes the active
  // table's fields and the selected records in order.
  reg(fnDBCopyTable, [](TSysCall& c) {
    const TDBCustomTable* table = DBMan.ActiveTable();
    if (table == nullptr) return SetFlag(c, false);
    SetFlag(c, DBMan.CopyRecords(Str(c, 0), Select(*table, SearchFrom(c, 1))));
  });
  // The selected records of the source go to the end of the active table, each current in turn;
  // the source may be the active table, whose records are selected before the first append.
  reg(fnDBInsertTable, [](TSysCall& c) {
    if (DBMan.ActiveTable() == nullptr) return SetFlag(c, false);
    const std::string source = Str(c, 0);
    const int s = DBMan.IndexOf(source);
    if (s < 0) return SetFlag(c, false);
    SetFlag(c, DBMan.AppendRecords(source, Select(DBMan.Items(s), SearchFrom(c, 1))));
  });
  reg(fnDBCopy, [](TSysCall& c) { SetFlag(c, CopyCurrent(c)); });
}

}  // namespace orvi
