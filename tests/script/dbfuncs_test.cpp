// The built-in functions on the script tables, run as compiled statements over the global table
// manager and a real variable table: the documented cases, the shared preconditions (with the
// manager's stream form as the oracle for "changes nothing"), the direct accessors against a
// search of the active table, copies within one table, the full-table refusals, and table files
// through the file manager and the project's disc test.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/install.h"
#include "core/records.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "project_fixture.h"
#include "script/dbs/dbtables.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"
#include "support/archive_fixture.h"
#include "support/run_statement.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters as they are, without a terminator, so a text of n characters gives a file
// of exactly n bytes.
Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Compiles a statement and runs it; the parser keeps its result and its error.
std::unique_ptr<TOrviParser> RunText(const std::string& text) {
  return orvi::test::RunStatement(text);
}

// The statement's result as text, or "error: " and the error.
std::string Eval(const std::string& text) {
  // The error is looked at before the result, so a failed statement reads as an error whatever
  // result it left. A missing result gives the words "no result" and not the empty text, so a row
  // that expects "" can't pass on a statement that returned nothing.
  const auto p = RunText(text);
  if (!p->LastError.empty()) return "error: " + p->LastError;
  return p->Result ? p->Result->GetStr() : "no result";
}

// Both scopes of the manager in their stream form: equal bytes mean equal tables, fields,
// records, current records, scopes and active table.
std::string Snapshot() {
  // The two forms stand back to back in one stream with nothing between them, scope 1 first.
  // Restore must load them in this same order, since each load begins where the one before it
  // stopped.
  TMemoryStream s;
  DBMan.SaveToStream(s, 1);
  DBMan.SaveToStream(s, 0);
  return std::string(reinterpret_cast<const char*>(s.Memory()),
                     static_cast<std::size_t>(s.GetSize()));
}

// Puts the manager back into the state of a snapshot (the status first: its load leaves no table
// active, and the game save's names the active one).
void Restore(const std::string& snapshot) {
  TMemoryStream s;
  s.Write(snapshot.data(), static_cast<std::int64_t>(snapshot.size()));
  // Writing leaves the position at the end of the data; the loads have to begin at its first byte.
  s.SetPosition(0);
  DBMan.LoadFromStream(s, 1);
  DBMan.LoadFromStream(s, 0);
}

// Finds the table by its name, so a check can look at a table that is not the active one without
// running a statement that would make it active.
TDBCustomTable& Table(const std::string& name) {
  const int i = DBMan.IndexOf(name);
  EXPECT_GE(i, 0) << name;
  return DBMan.Items(i);
}

std::string ActiveName() {
  const TDBCustomTable* t = DBMan.ActiveTable();
  return t ? t->Name : "(none)";
}

// Field `field` of every record as text.
std::vector<std::string> Column(const std::string& table, int field) {
  // Reads the records by their index and not by DBSetRecNo and DBGetStr, so a check can compare a
  // whole column first and still examine the current record that the statement left.
  TDBCustomTable& t = Table(table);
  std::vector<std::string> out;
  for (std::int32_t r = 0; r < t.RecordCount(); ++r) {
    std::string s;
    EXPECT_TRUE(t.GetStr(r, field, s));
    out.push_back(s);
  }
  return out;
}

// Takes the stored bytes of one record over the table's full record size. Comparing these shows
// that a copied record is the same in its stored form, not just in the text of its fields.
std::string RecordBytes(TDBCustomTable& t, std::int32_t rec) {
  return std::string(reinterpret_cast<const char*>(t.RecordAt(rec)),
                     static_cast<std::size_t>(t.Fields.RecordSize()));
}

using S = std::vector<std::string>;

// Variables for the calls' array and out arguments.
class BuiltinsDBBase {
 public:
  // Gives the same variable back when it already has the wanted kind, so a check reads the one the
  // statement wrote to. One of another kind is deleted and made anew, losing its value: "vals" is
  // a flag array in one row and a text array in the next.
  static TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    if (TParamCollectionItem* item = ParamMan->FindVariableItem(name)) {
      if (item->Value->GetKind() == kind) return *item->Value;
      ParamMan->DeleteVariable(name);
    }
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }
  // An array variable of that kind whose elements are the texts converted.
  static void Array(const std::string& name, std::uint8_t kind, const S& items) {
    TCustomParam& v = Var(name, kind);
    // The length is set on each use because the variable may be left over from an earlier row with
    // more elements. After names {"i", "nope"}, an array {"i"} must have one element, as the
    // searches pair names with values by the array lengths.
    v.SetDims({static_cast<std::int32_t>(items.size())});
    for (std::size_t i = 0; i < items.size(); ++i)
      v.SetStrAt(static_cast<std::int32_t>(i), items[i]);
  }
};

// Gives each test an empty table manager and a new variable table. Both are globals, so tables or
// variables left by one test would otherwise reach the statements of the next.
class BuiltinsDB : public testing::Test, public BuiltinsDBBase {
 public:
  void SetUp() override {
    ParamMan = std::make_unique<TParamCollection>();
    DBMan.Clear();
  }
  void TearDown() override {
    DBMan.Clear();
    ParamMan.reset();
    // The file manager exists only in a test that has called for it, as PreconditionsChangeNothing
    // does, so there may be nothing to free.
    if (VrFileMan) FreeVrFiles();
  }

  // Table "T" (int i, float f, bool b, text s of 8) with three records, the second current;
  // table "B" of the same fields with one record; "T" active.
  static void TwoTables() {
    DBMan.Clear();
    // B is made first and so has index 0, T index 1; the DBGetTable rows count on that.
    // DBCreateTable makes its table active, so the field calls go to the table just made and T is
    // the active one after the loop.
    for (const char* name : {"B", "T"}) {
      ASSERT_EQ(Eval(std::string("DBCreateTable(\"") + name + "\", FALSE)"), "TRUE");
      ASSERT_EQ(Eval("DBAddField(\"i\", 1)"), "TRUE");
      ASSERT_EQ(Eval("DBAddField(\"f\", 2)"), "TRUE");
      ASSERT_EQ(Eval("DBAddField(\"b\", 3)"), "TRUE");
      ASSERT_EQ(Eval("DBAddField(\"s\", 4, 8)"), "TRUE");
    }
    ASSERT_EQ(Eval("DBInsert(1, 1.5, TRUE, \"one\")"), "TRUE");
    ASSERT_EQ(Eval("DBInsert(2, 2.5, FALSE, \"two\")"), "TRUE");
    ASSERT_EQ(Eval("DBInsert(3, 3.5, TRUE, \"three\")"), "TRUE");
    // An insert makes its new record current, so the third would be current here. Going back to
    // index 1, the middle of three, leaves room to move both ways, and "two" can be told from a
    // record found at either end.
    ASSERT_EQ(Eval("DBSetRecNo(1)"), "TRUE");
    ASSERT_EQ(Eval("DBSetActive(\"B\")"), "TRUE");
    ASSERT_EQ(Eval("DBInsert(9, 9.5, TRUE, \"nine\")"), "TRUE");
    // The lower-case name finds T, as table names are matched without regard to case. T comes back
    // with its current record still 1, since each table keeps its own.
    ASSERT_EQ(Eval("DBSetActive(\"t\")"), "TRUE");
  }
};

// The documented cases and each function's own rule, one row each: the set-up, the statement,
// its result and what the tables show afterwards.
TEST_F(BuiltinsDB, Cases) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string statement;
    std::string result;
    // A null check means that the statement must change nothing: the loop then compares the
    // manager's whole stream form before and after.
    std::function<void()> check;
  };
  // Deleting the active table leaves no other one active, so this state has one table, B, and none
  // active.
  const auto noActive = [] {
    TwoTables();
    Eval("DBDeleteTable(\"T\")");
    ASSERT_EQ(ActiveName(), "(none)");
    ASSERT_EQ(DBMan.Count(), 1);
  };
  // Two integer fields and a text of 4 characters, with no record yet, so the DBInsert rows can
  // check the conversion and the cutting of each argument on record 0.
  const auto ints = [] {
    DBMan.Clear();
    Eval("DBCreateTable(\"N\", FALSE)");
    Eval("DBAddField(\"a\", 1)");
    Eval("DBAddField(\"b\", 1)");
    Eval("DBAddField(\"c\", 4, 4)");
  };
  // The rows don't depend on one another: each one's set-up clears the manager and builds its
  // tables again.
  const Case cases[] = {
      {"an existing table with status false is emptied and active", TwoTables,
       "DBCreateTable(\"t\", FALSE)", "TRUE",
       [] {
         // The statement names the table "t", yet the table is still called "T" and the count
         // stays 2: the existing one was emptied, no second one was added.
         EXPECT_EQ(ActiveName(), "T");
         EXPECT_EQ(Table("T").Fields.Count(), 0);
         EXPECT_EQ(Table("T").RecordCount(), 0);
         EXPECT_EQ(DBMan.Count(), 2);
       }},
      {"an existing table with status true keeps fields and records", TwoTables,
       "DBCreateTable(\"B\", TRUE)", "TRUE",
       [] {
         EXPECT_EQ(ActiveName(), "B");
         EXPECT_EQ(Table("B").Fields.Count(), 4);
         EXPECT_EQ(Column("B", 3), S{"nine"});
         EXPECT_EQ(Table("B").Scope, 0);  // its own scope stays
       }},
      {"a new table with status true is a status table", TwoTables, "DBCreateTable(\"Q\", 1)",
       "TRUE",
       [] {
         EXPECT_EQ(ActiveName(), "Q");
         EXPECT_EQ(Table("Q").Scope, 1);
       }},
      {"an empty name", TwoTables, "DBCreateTable(\"\", TRUE)", "FALSE",
       [] { EXPECT_EQ(ActiveName(), "T"); }},
      {"DBSetActive of a missing table keeps the active one", TwoTables, "DBSetActive(\"X\")",
       "FALSE", [] { EXPECT_EQ(ActiveName(), "T"); }},
      {"DBDeleteTable without a name or an active table", noActive, "DBDeleteTable()", "FALSE",
       [] { EXPECT_EQ(DBMan.Count(), 1); }},
      {"DBDeleteTable with a name and no active table", noActive, "DBDeleteTable(\"B\")", "FALSE",
       [] { EXPECT_EQ(DBMan.Count(), 1); }},
      {"DBDeleteTable of the active table", TwoTables, "DBDeleteTable()", "FALSE",
       [] {
         // DBDeleteTable gives FALSE even when it has deleted the table, so its result tells
         // nothing about success. The rows have to look at the tables themselves.
         EXPECT_EQ(DBMan.IndexOf("T"), -1);
         EXPECT_EQ(ActiveName(), "(none)");
         EXPECT_EQ(Eval("DBGetActive()"), "");
       }},
      {"DBDeleteTable of the active table by name", TwoTables, "DBDeleteTable(\"t\")", "FALSE",
       [] {
         EXPECT_EQ(DBMan.Count(), 1);
         EXPECT_EQ(ActiveName(), "(none)");
       }},
      {"DBDeleteTable of another table keeps the active one", TwoTables, "DBDeleteTable(\"B\")",
       "FALSE",
       [] {
         // B stood before T, so removing it moves T from index 1 to index 0. T must still be the
         // active table after that shift.
         EXPECT_EQ(DBMan.Count(), 1);
         EXPECT_EQ(ActiveName(), "T");
       }},
      {"DBInsert of 5, 2.5 and x into int, int, text", ints, "DBInsert(5, 2.5, \"x\")", "TRUE",
       [] {
         EXPECT_EQ(Column("N", 0), S{"5"});
         // 2.5 lies halfway between 2 and 3 and goes to the even one, 2.
         EXPECT_EQ(Column("N", 1), S{"2"});
         EXPECT_EQ(Column("N", 2), S{"x"});
         EXPECT_EQ(Table("N").GetRecNo(), 0);
       }},
      {"DBInsert of 3.5 rounds to even upwards", ints, "DBInsert(3.5, -2.5)", "TRUE",
       [] {
         // A half goes to the even neighbour: 3.5 becomes 4, and -2.5 becomes -2, where rounding
         // away from zero would give -3.
         EXPECT_EQ(Column("N", 0), S{"4"});
         EXPECT_EQ(Column("N", 1), S{"-2"});
         EXPECT_EQ(Column("N", 2), S{""});  // the record starts zeroed
       }},
      {"DBInsert drops the arguments beyond the last field", ints,
       "DBInsert(1, 2, \"abcdef\", 4, 5)", "TRUE",
       [] {
         // Five arguments meet three fields: 1, 2 and the text are stored, 4 and 5 are dropped.
         // They neither make the call fail nor begin a second record.
         EXPECT_EQ(Column("N", 0), S{"1"});
         EXPECT_EQ(Column("N", 2), S{"abcd"});  // cut to the declared size
         EXPECT_EQ(Table("N").RecordCount(), 1);
       }},
      {"DBInsert stores a reference by its variable's kind",
       [&] {
         ints();
         Var("fv", PT_FLOAT).SetFloat(6.5L);
         Var("sv", PT_STR).SetStr("12abc");  // text into an integer field: not a number, 0
         Var("bv", PT_BOOL).SetFlag(true);
       },
       "DBInsert(fv, sv, bv)", "TRUE",
       [] {
         // The float 6.5 goes to the even 6. The flag is written into the text field as the word
         // TRUE, whose four letters just fit.
         EXPECT_EQ(Column("N", 0), S{"6"});
         EXPECT_EQ(Column("N", 1), S{"0"});
         EXPECT_EQ(Column("N", 2), S{"TRUE"});
       }},
      {"DBInsert without arguments adds a zeroed record", ints, "DBInsert()", "TRUE",
       [] { EXPECT_EQ(Column("N", 0), S{"0"}); }},
      {"DBDelete deletes and gives false", TwoTables, "DBDelete()", "FALSE",
       [] {
         // "two" at index 1 was current and is gone. The number stays 1, which is now the record
         // "three" that moved up.
         EXPECT_EQ(Column("T", 3), (S{"one", "three"}));
         EXPECT_EQ(Table("T").GetRecNo(), 1);
       }},
      {"DBGetInt of a missing field", TwoTables, "DBGetInt(\"nope\")", "0", nullptr},
      {"DBSetInt of a missing field", TwoTables, "DBSetInt(\"nope\", 3)", "FALSE", nullptr},
      {"DBGetStr reads the current record", TwoTables, "DBGetStr(\"S\")", "two", nullptr},
      {"DBGetFloat converts an integer field", TwoTables, "DBGetFloat(\"i\")", "2", nullptr},
      {"DBGetBool of a text field", TwoTables, "DBGetBool(\"s\")", "FALSE", nullptr},
      {"DBSetStr writes the current record", TwoTables, "DBSetStr(\"s\", \"zwei\")", "TRUE",
       [] {
         EXPECT_EQ(Column("T", 3), (S{"one", "zwei", "three"}));
       }},
      {"DBSetFloat into an integer field rounds", TwoTables, "DBSetFloat(\"i\", 7.5)", "TRUE",
       [] {
         // 7.5 is halfway between 7 and 8 and goes to the even 8. The setter rounds as DBInsert
         // does.
         EXPECT_EQ(Column("T", 0), (S{"1", "8", "3"}));
       }},
      {"DBSetBool into a text field", TwoTables, "DBSetBool(\"s\", 1)", "TRUE",
       [] {
         EXPECT_EQ(Column("T", 3), (S{"one", "TRUE", "three"}));
       }},
      {"DBRecordCount of the active table", TwoTables, "DBRecordCount()", "3", nullptr},
      {"DBRecordCount of a named table", TwoTables, "DBRecordCount(\"b\")", "1", nullptr},
      {"DBRecordCount of a missing table", TwoTables, "DBRecordCount(\"X\")", "-1", nullptr},
      {"DBGetRecNo ignores its argument", TwoTables, "DBGetRecNo(\"B\")", "1", nullptr},
      {"DBFindLast", TwoTables, "DBFindLast()", "TRUE",
       [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBFindNext at the last record",
       [] {
         TwoTables();
         Eval("DBFindLast()");
       },
       "DBFindNext()", "FALSE", [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBFindPrior", TwoTables, "DBFindPrior()", "TRUE",
       [] { EXPECT_EQ(Table("T").GetRecNo(), 0); }},
      {"DBSetRecNo past the end keeps the record", TwoTables, "DBSetRecNo(3)", "FALSE",
       [] { EXPECT_EQ(Table("T").GetRecNo(), 1); }},
      {"DBLocate: the first match becomes current",
       [] {
         TwoTables();
         Array("names", PT_STR, {"b"});
         // Records 0 and 2 both hold TRUE while record 1 is current. The expected 0 shows that the
         // search begins at the first record; one going on from the current record would stop at
         // 2.
         Array("vals", PT_BOOL, {"TRUE"});
       },
       "DBLocate(names, vals)", "TRUE", [] { EXPECT_EQ(Table("T").GetRecNo(), 0); }},
      {"DBLocate: ignore case, then partial",
       [] {
         TwoTables();
         Array("names", PT_STR, {"s"});
         // A partial match asks whether the field's text lies within the text searched for, not
         // the reverse: "three" is part of "xTHREEx" once case is ignored, while "one" and "two"
         // are not.
         Array("vals", PT_STR, {"xTHREEx"});
       },
       "DBLocate(names, vals, TRUE, TRUE)", "TRUE", [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBLocate: ignore case alone",
       [] {
         TwoTables();
         Array("names", PT_STR, {"s"});
         Array("vals", PT_STR, {"THREE"});
       },
       "DBLocate(names, vals, TRUE)", "TRUE", [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBCopyTable: ignore case, then partial",
       [] {
         TwoTables();
         Array("names", PT_STR, {"s"});
         // With partial left out, the whole text must be equal but for case. The check also shows
         // that the copy replaces what B held, as "nine" is gone.
         Array("vals", PT_STR, {"TWO"});
       },
       "DBCopyTable(\"B\", names, vals, TRUE)", "TRUE",
       [] { EXPECT_EQ(Column("B", 3), S{"two"}); }},
      {"DBInsertTable: ignore case, then partial",
       [] {
         TwoTables();
         Array("names", PT_STR, {"s"});
         // The names and values select records of the source B, not of the active table: "nine"
         // lies within "xnine" and is appended behind the three records T already has.
         Array("vals", PT_STR, {"xnine"});
       },
       "DBInsertTable(\"B\", names, vals, FALSE, TRUE)", "TRUE",
       [] {
         EXPECT_EQ(Column("T", 3), (S{"one", "two", "three", "nine"}));
       }},
      {"DBLocate: partial without ignore case misses",
       [] {
         TwoTables();
         Array("names", PT_STR, {"s"});
         // The same value as in the row with both flags, but now case counts: "three" is not part
         // of "xTHREEx", so nothing matches and record 1 stays current.
         Array("vals", PT_STR, {"xTHREEx"});
       },
       "DBLocate(names, vals, FALSE, TRUE)", "FALSE", [] { EXPECT_EQ(Table("T").GetRecNo(), 1); }},
      {"DBLocate: the shorter array counts",
       [] {
         TwoTables();
         Array("names", PT_STR, {"i", "s"});
         // There is one value for two names, so just i = 3 is compared and "s" takes no part.
         // Record 2 matches on that pair alone.
         Array("vals", PT_INT, {"3"});
       },
       "DBLocate(names, vals)", "TRUE", [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBLocate: compared in the value array's kind",
       [] {
         TwoTables();
         Array("names", PT_STR, {"f"});
         Array("vals", PT_INT, {"4"});  // 3.5 read as an integer is 4
       },
       "DBLocate(names, vals)", "TRUE", [] { EXPECT_EQ(Table("T").GetRecNo(), 2); }},
      {"DBLocate without a match keeps the current record",
       [] {
         TwoTables();
         Array("names", PT_STR, {"i"});
         Array("vals", PT_INT, {"7"});
       },
       "DBLocate(names, vals)", "FALSE", [] { EXPECT_EQ(Table("T").GetRecNo(), 1); }},
      {"DBLocate with a missing field name",
       [] {
         TwoTables();
         // Record 0 has i = 1, so the first pair alone would find it. The unknown second name
         // makes the whole search fail and not merely be skipped.
         Array("names", PT_STR, {"i", "nope"});
         Array("vals", PT_INT, {"1", "1"});
       },
       "DBLocate(names, vals)", "FALSE", [] { EXPECT_EQ(Table("T").GetRecNo(), 1); }},
      {"DBCopyTable into the active table", TwoTables, "DBCopyTable(\"T\")", "FALSE",
       [] { EXPECT_EQ(Table("T").RecordCount(), 3); }},
      {"DBCopyTable into a missing table", TwoTables, "DBCopyTable(\"X\")", "FALSE", nullptr},
      {"DBCopyTable without both arrays copies every record",
       [] {
         TwoTables();
         // There are names but no value array, so no selection is made: B gets all three records
         // of T, not a search on "i".
         Array("names", PT_STR, {"i"});
       },
       "DBCopyTable(\"B\", names)", "TRUE",
       [] {
         EXPECT_EQ(Column("B", 3), (S{"one", "two", "three"}));
         EXPECT_EQ(ActiveName(), "T");
       }},
      {"DBCopyTable of the selected records",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"E\", FALSE)");
         Eval("DBAddField(\"other\", 1)");
         Eval("DBSetActive(\"T\")");
         Array("names", PT_STR, {"b"});
         Array("vals", PT_BOOL, {"TRUE"});
       },
       "DBCopyTable(\"E\", names, vals)", "TRUE",
       [] {
         // E began with a single field "other", and the copy gave it the field list of T as well
         // as the records. DBCopyTable therefore needs no matching target, unlike DBInsertTable
         // and DBCopy.
         EXPECT_TRUE(Table("E").Fields.SameAs(Table("T").Fields));
         EXPECT_EQ(Column("E", 3), (S{"one", "three"}));
       }},
      {"DBInsertTable of a missing source", TwoTables, "DBInsertTable(\"X\")", "FALSE", nullptr},
      {"DBInsertTable from a table of other fields",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"E\", FALSE)");
         // E has one field against the four of T. With differing field lists nothing may be
         // appended, since the records would not have the same layout.
         Eval("DBAddField(\"I\", 1)");
         Eval("DBInsert(4)");
         Eval("DBSetActive(\"T\")");
       },
       "DBInsertTable(\"E\")", "FALSE", [] { EXPECT_EQ(Table("T").RecordCount(), 3); }},
      {"DBInsertTable appends each record and the last is current", TwoTables,
       "DBInsertTable(\"B\")", "TRUE",
       [] {
         EXPECT_EQ(Column("T", 3), (S{"one", "two", "three", "nine"}));
         EXPECT_EQ(Table("T").GetRecNo(), 3);
       }},
      {"DBCopy into a table of other fields",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"E\", 0)");
         // E was made without fields and is therefore unlike T. T has to be made active again,
         // because DBCreateTable made E the active one.
         Eval("DBSetActive(\"T\")");
       },
       "DBCopy(\"E\")", "FALSE", [] { EXPECT_EQ(Table("E").RecordCount(), 0); }},
      {"DBCopy into another table appends the current record", TwoTables, "DBCopy(\"B\")", "TRUE",
       [] {
         // The copy lands behind "nine" and becomes the current record of B, while T keeps its own
         // current record 1. Equal bytes show that the record was taken over whole.
         EXPECT_EQ(Column("B", 3), (S{"nine", "two"}));
         EXPECT_EQ(RecordBytes(Table("B"), 1), RecordBytes(Table("T"), 1));
         EXPECT_EQ(Table("B").GetRecNo(), 1);
         EXPECT_EQ(Table("T").GetRecNo(), 1);
       }},
      {"DBCopy into a missing table", TwoTables, "DBCopy(\"X\")", "FALSE", nullptr},
      {"DBClearTable removes status tables too",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"Q\", TRUE)");
       },
       "DBClearTable()", "FALSE",  // no result: the flag temporary keeps false
       [] {
         EXPECT_EQ(Eval("DBGetTableCount()"), "0");
         EXPECT_EQ(Eval("DBGetActive()"), "");
       }},
      {"DBSort gives true", TwoTables, "DBSort(sortNames, sortFlags)", "TRUE",
       [] {
         // A TRUE in sortFlags gives descending order here: 1, 2, 3 becomes 3, 2, 1. The middle
         // record keeps its place, so record number 1 still names the one with i = 2.
         EXPECT_EQ(Column("T", 0), (S{"3", "2", "1"}));
         EXPECT_EQ(Table("T").GetRecNo(), 1);
       }},
      {"DBClearRecord of the active table keeps its fields", TwoTables, "DBClearRecord()", "TRUE",
       [] {
         EXPECT_EQ(Table("T").RecordCount(), 0);
         EXPECT_EQ(Table("T").Fields.Count(), 4);
         // An emptied table has no current record, shown as -1, and not record 0.
         EXPECT_EQ(Table("T").GetRecNo(), -1);
       }},
      {"DBClearRecord of a named table", TwoTables, "DBClearRecord(\"B\")", "TRUE",
       [] {
         EXPECT_EQ(Table("B").RecordCount(), 0);
         EXPECT_EQ(Table("T").RecordCount(), 3);
       }},
      {"DBClearRecord of a missing table", TwoTables, "DBClearRecord(\"X\")", "FALSE", nullptr},
      {"DBAddField of a duplicate name", TwoTables, "DBAddField(\"I\", 1)", "FALSE", nullptr},
      {"DBAddField of type 5", TwoTables, "DBAddField(\"n\", 5)", "FALSE",
       [] { EXPECT_EQ(Table("T").Fields.Count(), 4); }},
      {"DBAddField of a text without a size holds only the empty text", TwoTables,
       "DBAddField(\"e\", 4)", "TRUE",
       [] {
         EXPECT_EQ(Table("T").Fields.Items(4).Size, 1);
         // The write reports TRUE although no letter of "abc" fits. Cutting a text to its field
         // does not count as a failure, as with "abcdef" in a field of 4.
         EXPECT_EQ(Eval("DBSetStr(\"e\", \"abc\")"), "TRUE");
         EXPECT_EQ(Eval("DBGetStr(\"e\")"), "");
       }},
      {"DBGetTableCount counts both scopes",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"Q\", 1)");
       },
       "DBGetTableCount()", "3", nullptr},
      {"DBGetTable on a scope-1 table sets s true",
       [] {
         DBMan.Clear();
         Eval("DBCreateTable(\"Status\", TRUE)");
         // Both variables start with values other than the expected ones, so the check proves that
         // the call wrote them. The row for a scope-0 table begins with TRUE for the same reason.
         Var("n", PT_STR).SetStr("old");
         Var("s", PT_BOOL).SetFlag(false);
       },
       "DBGetTable(0, n, s)", "TRUE",
       [] {
         EXPECT_EQ(Var("n", PT_STR).GetStr(), "Status");
         EXPECT_TRUE(Var("s", PT_BOOL).GetFlag());
       }},
      {"DBGetTable on a scope-0 table sets s false",
       [] {
         TwoTables();
         Var("n", PT_STR).SetStr("old");
         Var("s", PT_BOOL).SetFlag(true);
       },
       "DBGetTable(1, n, s)", "TRUE",
       [] {
         EXPECT_EQ(Var("n", PT_STR).GetStr(), "T");
         EXPECT_FALSE(Var("s", PT_BOOL).GetFlag());
       }},
      {"DBGetTable without a status variable",
       [] {
         TwoTables();
         // Index 0 is B, the table made first, though T is active: the index counts tables in
         // their order in the manager. The third argument may be left out.
         Var("n", PT_STR).SetStr("old");
       },
       "DBGetTable(0, n)", "TRUE", [] { EXPECT_EQ(Var("n", PT_STR).GetStr(), "B"); }},
      {"DBGetTable out of range writes nothing",
       [] {
         TwoTables();
         Var("n", PT_STR).SetStr("old");
         Var("s", PT_BOOL).SetFlag(true);
       },
       "DBGetTable(2, n, s)", "FALSE",
       [] {
         // Two tables have the indexes 0 and 1, so 2 is the first one out of range. Neither
         // variable may be touched by the refused call.
         EXPECT_EQ(Var("n", PT_STR).GetStr(), "old");
         EXPECT_TRUE(Var("s", PT_BOOL).GetFlag());
       }},
      {"DBGetTable of a negative index", TwoTables, "DBGetTable(-1, n)", "FALSE", nullptr},
  };
  // The sort arrays can be made once, ahead of the loop: the set-ups clear the tables but leave
  // the variables, and no row reuses these two names.
  Array("sortNames", PT_STR, {"i"});
  Array("sortFlags", PT_BOOL, {"TRUE"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT macros return from the function they stand in. A failure inside TwoTables thus ends
    // the set-up, not this loop, and the row's statement still runs; look at the set-up's failure
    // first.
    c.setUp();
    // Taken after the set-up, so that the comparison below covers just what the statement itself
    // did.
    const std::string before = Snapshot();
    EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
    if (c.check) {
      c.check();
    } else {
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// Every function of a precondition group gives its false, 0 or empty result and changes
// nothing, with no active table and with an active table that has no current record; the
// manager's stream form before and after is the oracle.
TEST_F(BuiltinsDB, PreconditionsChangeNothing) {
  struct Case {
    std::string statement;
    std::string result;
  };
  // The getters and the current-record functions, in both states.
  const std::vector<Case> currentRecord = {
      {"DBGetInt(\"i\")", "0"},         {"DBGetFloat(\"f\")", "0"},
      {"DBGetBool(\"b\")", "FALSE"},    {"DBGetStr(\"s\")", ""},
      {"DBSetInt(\"i\", 5)", "FALSE"},  {"DBSetFloat(\"f\", 5)", "FALSE"},
      {"DBSetBool(\"b\", 1)", "FALSE"}, {"DBSetStr(\"s\", \"x\")", "FALSE"},
      {"DBDelete()", "FALSE"},          {"DBCopy(\"B\")", "FALSE"},
      {"DBCopy(\"T\")", "FALSE"},       {"DBGetRecNo()", "-1"},
  };
  // The active-table functions, with no active table.
  const std::vector<Case> activeTable = {
      {"DBAddField(\"n\", 1)", "FALSE"},
      {"DBSetRecNo(0)", "FALSE"},
      {"DBInsert(1, 2.5, TRUE, \"x\")", "FALSE"},
      {"DBFindFirst()", "FALSE"},
      {"DBFindLast()", "FALSE"},
      {"DBFindNext()", "FALSE"},
      {"DBFindPrior()", "FALSE"},
      {"DBLocate(names, vals)", "FALSE"},
      {"DBLocate(names, vals, TRUE, TRUE)", "FALSE"},
      {"DBLoadTsvFile(\"t.tsv\")", "FALSE"},
      {"DBCopyTable(\"B\")", "FALSE"},
      {"DBCopyTable(\"B\", names, vals)", "FALSE"},
      {"DBInsertTable(\"B\")", "FALSE"},
      {"DBInsertTable(\"B\", names, vals, FALSE, FALSE)", "FALSE"},
      {"DBSort(names, flags)", "FALSE"},
      {"DBRecordCount()", "-1"},
      {"DBClearRecord()", "FALSE"},
      {"DBDeleteTable()", "FALSE"},
      {"DBDeleteTable(\"B\")", "FALSE"},
      {"DBGetActive()", ""},
  };
  // A table file that would load, so that only the missing active table refuses it.
  InitVrFiles();
  VrFileMan->AddArchive("");
  const std::string tsv = "n int\n1\n";
  VrFileMan->GetArchive(0).AddMemoryEntry("t.tsv").Content->Write(
      tsv.data(), static_cast<std::int64_t>(tsv.size()));
  Array("names", PT_STR, {"i"});
  // T has a record with i = 1, so this search would succeed on it. A FALSE from the DBLocate rows
  // therefore comes from the refusal and not from a search without a match.
  Array("vals", PT_INT, {"1"});
  Array("flags", PT_BOOL, {"TRUE"});

  // One starting state with the groups of statements to run in it. The groups are pointers to the
  // lists above, so that the current-record list can serve both states without a copy.
  struct State {
    const char* what;
    std::function<void()> make;
    std::vector<const std::vector<Case>*> groups;
  };
  const State states[] = {
      {"no active table",
       [] {
         TwoTables();
         Eval("DBCreateTable(\"Q\", TRUE)");
         // Q has no fields, yet it takes a record. The status scope then holds a record and a
         // current record too, which the snapshots also cover.
         Eval("DBInsert()");
         // A game save that names no active table: the tables and their current records stay.
         TMemoryStream s;
         // The game save holds the scope-0 tables and ends with the name of the active one. T must
         // be active at this point, or the bytes cut off below would not be its name.
         DBMan.SaveToStream(s, 0);
         std::string bytes(reinterpret_cast<const char*>(s.Memory()),
                           static_cast<std::size_t>(s.GetSize()));
         // The name takes 5 bytes at the end: a 4-byte length and the letter T. The four zero
         // bytes put there are a length of 0 with no letters, so the load finds no table to make
         // active.
         bytes.resize(bytes.size() - 5);  // the active name "T"
         bytes += std::string(4, '\0');
         TMemoryStream t;
         t.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
         t.SetPosition(0);
         DBMan.LoadFromStream(t, 0);
         ASSERT_EQ(DBMan.ActiveTable(), nullptr);
         // Loading the game save replaces the scope-0 tables and leaves the status table Q in
         // place: B, T and Q make 3. Without these checks, a load that lost the tables would let
         // the rows pass for the wrong reason.
         ASSERT_EQ(DBMan.Count(), 3);
         ASSERT_EQ(Table("T").GetRecNo(), 1);
       },
       {&currentRecord, &activeTable}},
      {"an active table without a current record",
       [] {
         TwoTables();
         // DBSetRecNo accepts -1 and leaves no record current, while the three records stay. The
         // active-table functions are not run here, as they have the table they need and would do
         // their work.
         ASSERT_EQ(Eval("DBSetRecNo(-1)"), "TRUE");
         ASSERT_EQ(Table("T").RecordCount(), 3);
       },
       {&currentRecord}},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.what);
    for (const auto* group : state.groups) {
      for (const Case& c : *group) {
        SCOPED_TRACE(c.statement);
        // The state is built again for each statement, so a function that wrongly changes
        // something fails its own row and does not disturb the rows after it.
        state.make();
        const std::string before = Snapshot();
        EXPECT_EQ(Eval(c.statement), c.result);
        EXPECT_EQ(Snapshot(), before);
      }
    }
  }
}

// The direct accessors against DBLocate and the getter of the same kind on the active table:
// the same value, or the default on a miss. The direct call moves no current record and, for a
// getter, changes nothing; a setter changes the same field of the same record as DBLocate and
// the setter of the active table do.
TEST_F(BuiltinsDB, DirectAgainstLocate) {
  DBMan.Clear();
  // The table that is active during the direct calls also has a field "i" and a record. A direct
  // accessor that used the active table and not the named one would find data there and give a
  // wrong value.
  Eval("DBCreateTable(\"Other\", FALSE)");
  Eval("DBAddField(\"i\", 1)");
  Eval("DBInsert(1)");
  Eval("DBCreateTable(\"D\", FALSE)");
  Eval("DBAddField(\"i\", 1)");
  Eval("DBAddField(\"f\", 2)");
  Eval("DBAddField(\"b\", 3)");
  Eval("DBAddField(\"s\", 4, 6)");
  // The fixed seed makes a failing round come back when the same build runs again. Another
  // compiler may order the calls within one expression differently and so build other data, so no
  // check relies on particular values.
  std::mt19937 rng(55);
  // Words that differ in case, contain one another or are empty make the two search flags matter.
  // With 24 records drawn from so few values there are many duplicates, so taking the first match
  // matters too.
  const S words = {"ab", "AB", "abc", "b", "", "x"};
  for (int r = 0; r < 24; ++r) {
    const std::string statement = "DBInsert(" + std::to_string(rng() % 4) + ", " +
                                  std::to_string(rng() % 3) + ".5, " + std::to_string(rng() % 2) +
                                  ", \"" + words[rng() % words.size()] + "\")";
    ASSERT_EQ(Eval(statement), "TRUE");
  }
  // A current record away from the last inserted one shows whether a direct call moves it. The
  // setter half below puts back this same number.
  Eval("DBSetRecNo(3)");
  Eval("DBSetActive(\"Other\")");

  const S fieldNames = {"i", "f", "b", "s", "I", "nope"};
  const std::uint8_t kinds[] = {PT_INT, PT_FLOAT, PT_BOOL, PT_STR};
  // The number 7 is not among the inserted integers 0 to 3, so it produces misses.
  const S intValues = {"0", "1", "2", "3", "7"};
  const S floatValues = {"0.5", "1.5", "2.5", "1"};
  const S flagValues = {"TRUE", "FALSE"};
  // "xabcx" equals none of the stored words but contains several of them, so it can match through
  // the partial flag alone. "0" and "1" are there for the number fields read as text.
  const S textValues = {"ab", "xabcx", "AB", "b", "", "0", "1"};
  // These lists run in parallel: index g picks the direct accessor, its counterpart on the active
  // table, a default and a new value of one kind. An entry added to one must be added to the
  // others at the same place.
  const char* getters[] = {"DBDirectGetInt", "DBDirectGetFloat", "DBDirectGetBool",
                           "DBDirectGetStr"};
  const char* localGetters[] = {"DBGetInt", "DBGetFloat", "DBGetBool", "DBGetStr"};
  const char* setters[] = {"DBDirectSetInt", "DBDirectSetFloat", "DBDirectSetBool",
                           "DBDirectSetStr"};
  const char* localSetters[] = {"DBSetInt", "DBSetFloat", "DBSetBool", "DBSetStr"};
  const char* defaults[] = {"-9", "-9.25", "TRUE", "\"dflt\""};
  const char* newValues[] = {"42", "0.75", "FALSE", "\"new\""};
  const auto pick = [&](const S& from) { return from[rng() % from.size()]; };

  const std::string start = Snapshot();
  int hits = 0, misses = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t keys = 1 + rng() % 2;
    S names, values;
    // The kind of the values is drawn apart from the fields and from the accessor, so many rounds
    // compare or read across kinds, such as a text field searched with integers.
    const std::uint8_t kind = kinds[rng() % 4];
    for (std::size_t k = 0; k < keys; ++k) {
      names.push_back(rng() % 8 == 0 ? "nope" : pick({"i", "f", "b", "s", "S"}));
      values.push_back(pick(kind == PT_INT     ? intValues
                            : kind == PT_FLOAT ? floatValues
                            : kind == PT_BOOL  ? flagValues
                                               : textValues));
    }
    // Leaves two names with one value in about a third of the two-key rounds. Both paths then have
    // to ignore the second name, even when it is "nope".
    if (values.size() > 1 && rng() % 3 == 0) values.pop_back();  // the shorter array counts
    Array("names", PT_STR, names);
    Array("vals", kind, values);
    const std::string flags =
        std::string(rng() % 2 ? "TRUE" : "FALSE") + ", " + (rng() % 2 ? "TRUE" : "FALSE");
    const std::string field = pick(fieldNames);
    const std::size_t g = rng() % 4;
    SCOPED_TRACE(testing::Message() << round << ": names " << testing::PrintToString(names)
                                    << " values " << testing::PrintToString(values) << " kind "
                                    << int(kind) << " flags " << flags << " field " << field);
    const std::string search = "names, vals, " + flags;
    const std::string located = "DBSetActive(\"D\")";
    const std::string locate = "DBLocate(" + search + ")";

    // The getter.
    const std::string direct = Eval(std::string(getters[g]) + "(\"d\", " + search + ", \"" + field +
                                    "\", " + defaults[g] + ")");
    // This must hold before going on, as the search below starts from the tables as they now are.
    // A getter that moved the current record or the active table is caught here.
    ASSERT_EQ(Snapshot(), start);
    ASSERT_EQ(Eval(located), "TRUE");
    std::string expected;
    // The field is checked apart from the search because the two getters differ on a missing one:
    // DBGetInt gives 0, the direct getter its default. DBLocate stands first and has already moved
    // the current record when the field is looked up.
    if (Eval(locate) == "TRUE" && DBMan.ActiveTable()->Fields.IndexOf(field) >= 0) {
      expected = Eval(std::string(localGetters[g]) + "(\"" + field + "\")");
      ++hits;
    } else {
      // Asking a table that doesn't exist returns the default in the form the result kind prints
      // it, so the expected text needs no formatting of its own here.
      expected = Eval(std::string(getters[g]) + "(\"missing\", " + search + ", \"i\", " +
                      defaults[g] + ")");  // the default as the result's kind shows it
      ++misses;
    }
    EXPECT_EQ(direct, expected);
    // DBLocate moved the current record of D, and D became the active table. The setter half must
    // begin from the same state as the getter did.
    Restore(start);

    // The setter.
    const std::string directSet = Eval(std::string(setters[g]) + "(\"D\", " + search + ", \"" +
                                       field + "\", " + newValues[g] + ")");
    // The snapshots compared below would also show these two, but checking them here tells a moved
    // record or a switched table apart from a wrongly written field.
    EXPECT_EQ(Table("D").GetRecNo(), 3);
    EXPECT_EQ(ActiveName(), "Other");
    const std::string afterDirect = Snapshot();
    Restore(start);
    Eval(located);
    // Stands for a search without a match, where the direct setter gives FALSE as well. After a
    // match on a missing field, the local setter gives that FALSE itself.
    std::string localSet = "FALSE";
    if (Eval(locate) == "TRUE")
      localSet = Eval(std::string(localSetters[g]) + "(\"" + field + "\", " + newValues[g] + ")");
    // Undoes what DBLocate and the switch of tables changed, so that the snapshots can differ in
    // the written field alone. DBSetRecNo works on the active table and so has to run while D is
    // still active.
    Eval("DBSetRecNo(3)");
    Eval("DBSetActive(\"Other\")");
    EXPECT_EQ(directSet, localSet);
    EXPECT_EQ(Snapshot(), afterDirect);
    Restore(start);
  }
  // Both paths were taken often enough to mean something.
  EXPECT_GT(hits, 60);
  EXPECT_GT(misses, 60);
  // A missing table gives the default of every kind.
  EXPECT_EQ(Eval("DBDirectGetStr(\"X\", names, vals, FALSE, FALSE, \"s\", \"d\")"), "d");
  EXPECT_EQ(Eval("DBDirectSetInt(\"X\", names, vals, FALSE, FALSE, \"i\", 1)"), "FALSE");
}

// DBInsertTable from the active table itself appends each matching record once; DBCopy into
// the active table appends a duplicate of its current record (the bytes are taken before the
// append makes the new record current).
TEST_F(BuiltinsDB, CopiesWithinTheActiveTable) {
  TwoTables();
  Array("names", PT_STR, {"b"});
  Array("vals", PT_BOOL, {"TRUE"});
  EXPECT_EQ(Eval("DBInsertTable(\"T\", names, vals)"), "TRUE");
  // Records 0 and 2 match. Their copies at 3 and 4 match as well, so the source must be limited to
  // the records present at the start: 3 + 2 = 5. Otherwise the appended records would be copied in
  // turn.
  EXPECT_EQ(Column("T", 3), (S{"one", "two", "three", "one", "three"}));
  EXPECT_EQ(Table("T").GetRecNo(), 4);
  EXPECT_EQ(Eval("DBInsertTable(\"t\")"), "TRUE");  // every record, once
  // Without a selection the five records are appended once more, which makes 10.
  EXPECT_EQ(Table("T").RecordCount(), 10);

  TwoTables();
  // Kept before the copy runs, because afterwards the new record is the current one. The
  // comparison is between the original's bytes and index 3.
  const std::string current = RecordBytes(Table("T"), 1);
  EXPECT_EQ(Eval("DBCopy(\"T\")"), "TRUE");
  ASSERT_EQ(Table("T").RecordCount(), 4);
  EXPECT_EQ(RecordBytes(Table("T"), 3), current);
  EXPECT_EQ(Table("T").GetRecNo(), 3);
  EXPECT_EQ(Eval("DBGetStr(\"s\")"), "two");
  EXPECT_EQ(Eval("DBGetFloat(\"f\")"), "2.5");
}

// A table at the record cap refuses the append: DBInsert and DBCopy store nothing, give false
// and leave the current record as it was.
TEST_F(BuiltinsDB, AFullTableStoresNothing) {
  // The game-save form of one table "F" (one flag field) holding the most records, the record
  // 5 of them current and set, and "G" of the same field with one clear record.
  const auto str = [](TStream& s, const std::string& text) { StreamWriteStr(s, text); };
  TMemoryStream s;
  StreamWriteInt(s, kDBTableStreamVersion);
  StreamWriteInt(s, 2);
  // Writes one table in the order in which the load reads it: name, field list, record count,
  // record bytes, current record. A change to the stream format has to be followed here by hand.
  const auto table = [&](const std::string& name, std::int32_t records, std::int32_t current,
                         bool set) {
    WriteStreamByte(s, 0);
    str(s, name);
    WriteStreamByte(s, 0);
    StreamWriteInt(s, 1);
    StreamWriteInt(s, 1);
    str(s, "b");
    WriteStreamByte(s, ftBool);
    StreamWriteInt(s, records);
    // With a single flag field a record is one byte, so the number of records is also the number
    // of bytes to write, and the index of a record is its offset.
    std::string bytes(static_cast<std::size_t>(records), '\0');
    bytes[static_cast<std::size_t>(current)] = set ? 1 : 0;
    s.Write(bytes.data(), records);
    StreamWriteInt(s, current);
  };
  // Building the full table as a stream avoids running an insert statement for each record up to
  // the cap. Record 5 is the one that is set, so it can be told from the clear ones around it.
  table("F", kMaxDBRecordCount, 5, true);
  table("G", 1, 0, false);
  // The active table's name closes the save. F has to be the active one, since DBInsert and DBCopy
  // work from the active table.
  str(s, "F");
  s.SetPosition(0);
  DBMan.LoadFromStream(s, 0);
  ASSERT_EQ(ActiveName(), "F");
  ASSERT_EQ(Table("F").RecordCount(), kMaxDBRecordCount);

  const std::string before = Snapshot();
  EXPECT_EQ(Eval("DBInsert(FALSE)"), "FALSE");
  EXPECT_EQ(Eval("DBCopy(\"F\")"), "FALSE");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Eval("DBGetRecNo()"), "5");
  EXPECT_EQ(Eval("DBGetBool(\"b\")"), "TRUE");
  // Into another table the copy still goes.
  EXPECT_EQ(Eval("DBCopy(\"G\")"), "TRUE");
  // G held one clear record; the set record 5 of F is appended behind it. The cap therefore
  // applies to the table that receives the record, not to the full source.
  EXPECT_EQ(Column("G", 0), (S{"FALSE", "TRUE"}));
}

// ---- table files

// One table file: a status of two fields and three records.
std::string TableText(const std::string& lineEnd) {
  // Has a column without a type, a text column limited to 4, a doubled backslash, an empty line
  // between rows and a last row with too few cells. The loads must give "abcd" for "abcdef", one
  // backslash for two, three records without the empty line, and FALSE and "" for the cells left
  // out.
  return "name\tscore int\tok bool\tnote x 4" + lineEnd + "a\t1\tTRUE\tabcdef" + lineEnd +
         "b\\\\c\t2\tFALSE\tq" + lineEnd + lineEnd + "c\t3" + lineEnd;
}

// Each test begins with an active table T that already has the field "keep" and one record. A
// refused load shows by these staying, and a successful one by the file's fields taking their
// place.
class BuiltinsDBFiles : public ProjectFixture, public BuiltinsDBBase {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    ASSERT_EQ(Eval("DBCreateTable(\"T\", FALSE)"), "TRUE");
    ASSERT_EQ(Eval("DBAddField(\"keep\", 1)"), "TRUE");
    ASSERT_EQ(Eval("DBInsert(77)"), "TRUE");
  }
  // Puts the file into archive 0 in memory, so that archive must already be open in the file
  // manager when this is called.
  void AddMember(const std::string& name, const std::string& text) {
    VrFileMan->GetArchive(0).AddMemoryEntry(name).Content->Write(
        text.data(), static_cast<std::int64_t>(text.size()));
  }
  // The stream form of T alone. Unlike Snapshot it leaves out the other tables and which one is
  // active, which a load into T is not measured by.
  static std::string TableBytes() {
    TMemoryStream s;
    Table("T").SaveToStream(s);
    return std::string(reinterpret_cast<const char*>(s.Memory()),
                       static_cast<std::size_t>(s.GetSize()));
  }
};

TEST_F(BuiltinsDBFiles, LineEndsGiveTheSameTable) {
  std::vector<std::string> tables;
  for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(lineEnd));
    WriteGameFile("t.tsv", ToBytes(TableText(lineEnd)));
    // The file was written as "t.tsv" and is asked for in capitals, so the lookup has to ignore
    // case as well.
    ASSERT_EQ(Eval("DBLoadTsvFile(\"T.TSV\")"), "TRUE");
    EXPECT_EQ(Column("T", 0), (S{"a", "b\\c", "c"}));
    EXPECT_EQ(Column("T", 1), (S{"1", "2", "3"}));
    EXPECT_EQ(Column("T", 2), (S{"TRUE", "FALSE", "FALSE"}));
    EXPECT_EQ(Column("T", 3), (S{"abcd", "q", ""}));
    // After a load the last record is current, here index 2 of three, as after a series of
    // inserts.
    EXPECT_EQ(Eval("DBGetRecNo()"), "2");
    tables.push_back(TableBytes());
  }
  // Besides the columns read as text above, the stored fields, records and current record must not
  // depend on the line ends.
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
}

TEST_F(BuiltinsDBFiles, ALooseFileShadowsTheArchiveMember) {
  // The field name tells where the data came from: "from" is the archive's copy, "loose" the file
  // in the game folder, "member" the one that exists in the archive alone.
  AddMember("t.tsv", "from int\n1\n");
  AddMember("only.tsv", "member int\n2\n");
  WriteGameFile("t.tsv", ToBytes("loose int\n3\n"));
  EXPECT_EQ(Eval("DBLoadTsvFile(\"t.tsv\")"), "TRUE");
  EXPECT_EQ(Table("T").Fields.Items(0).Name, "loose");
  EXPECT_EQ(Eval("DBGetInt(\"loose\")"), "3");
  EXPECT_EQ(Eval("DBLoadTsvFile(\"only.tsv\")"), "TRUE");
  EXPECT_EQ(Eval("DBGetInt(\"member\")"), "2");
}

// A missing file and an empty one (loose or member) give false and leave the active table's
// fields and records as they were; a file of one zero byte is no empty file: the load runs and
// finds no lines. A damaged member ends the expression.
TEST_F(BuiltinsDBFiles, MissingEmptyAndDamagedFiles) {
  WriteGameFile("empty.tsv", {});
  AddMember("empty2.tsv", "");
  // Taken once for all the refusals below. They must each leave T with its "keep" field and the
  // value 77.
  const std::string before = TableBytes();
  for (const char* name : {"missing.tsv", "empty.tsv", "empty2.tsv", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Eval(std::string("DBLoadTsvFile(\"") + name + "\")"), "FALSE");
    EXPECT_EQ(TableBytes(), before);
  }

  const Bytes zlib = BuildArchive(102, {{"bad.tsv", ToBytes(TableText("\n")), 0}});
  Bytes damaged = zlib;
  // An exclusive-or with a value other than 0 changes each of the last 12 bytes while the length
  // stays the same.
  for (std::size_t i = damaged.size() - 12; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  const std::string archive = (m_dir.Path() / "bad.dat").string();
  WriteFileBytes(archive, damaged);
  ASSERT_GE(VrFileMan->AddArchive(archive), 0);
  // The parser itself is needed here, as the check is about its error and not about a result. The
  // failed load must leave T unchanged as well.
  const auto p = RunText("DBLoadTsvFile(\"bad.tsv\")");
  EXPECT_NE(p->LastError, "");
  EXPECT_EQ(TableBytes(), before);

  // Comes last because this load empties T. It returns FALSE like a missing file, but the fields
  // are gone, so the result alone does not tell a caller whether the old table is still there.
  WriteGameFile("zero.tsv", {0});
  EXPECT_EQ(Eval("DBLoadTsvFile(\"zero.tsv\")"), "FALSE");
  EXPECT_EQ(Table("T").Fields.Count(), 0);
}

// The disc number counts from 0: the folder that is given 1 here is the one the prompt calls "disc
// 2", and the game folder gets 0.
void WriteInstallRecord(const std::string& file, const std::string& id, std::int32_t disc) {
  TOrviInstallSet record;
  record.ProjectId = id;
  record.SetDiscCount(2);
  record.DiscNumber = disc;
  ASSERT_TRUE(record.SaveToFile(file));
}

// The disc prompt appears only for a file listed on another disc; once the disc is in, its file
// loads. A file of the game folder, and one listed nowhere, ask for nothing.
TEST_F(BuiltinsDBFiles, TheDiscPromptOnlyForAFileOfAnotherDisc) {
  const std::string disc2 = (m_dir.Path() / "disc2").string() + "/";
  fs::create_directories(disc2);
  WriteFileBytes(disc2 + "game.dat",
                 BuildArchive(102, {{"SCN\\t.tsv", ToBytes("disc int\n2\n"), 1}}));
  // The record carries the same project id as the one in the game folder and differs from it in
  // the disc number.
  WriteInstallRecord(disc2 + "install.dat", "PROJ", 1);
  TSettingsWriter settings;
  // Lists the folder SCN on disc 2. The settings count discs from 1, unlike the install record
  // above.
  settings.Discs = {{"SCN", 2}};
  WriteSettings(settings);
  WritePage("start.qsb", TPageBuilder());
  WriteGameFile("here.tsv", ToBytes("here int\n1\n"));
  WriteInstallRecord(m_game + "/install.dat", "PROJ", 0);
  TProject& p = MakeProject();
  p.Create();
  std::vector<std::string> prompts;
  VrFileMan->OnAskDisc = [&](const std::string& text) {
    prompts.push_back(text);
    // The handler adds the folder while the file manager is still waiting for the answer.
    // Returning true lets the lookup go on, and it then finds the file in the new folder.
    platform::SetExtraDiscRoots({disc2});  // the user puts the disc in
    return true;
  };
  ASSERT_EQ(Eval("DBCreateTable(\"T\", FALSE)"), "TRUE");
  EXPECT_EQ(Eval("DBLoadTsvFile(\"here.tsv\")"), "TRUE");
  EXPECT_EQ(Eval("DBLoadTsvFile(\"NONE\\\\t.tsv\")"), "FALSE");
  // Checked before the SCN file is asked for, so a prompt found here could come just from the file
  // in the game folder or the one listed nowhere.
  EXPECT_TRUE(prompts.empty());
  // The failed load of the unlisted file has left the table of "here.tsv" as it was.
  EXPECT_EQ(Eval("DBGetInt(\"here\")"), "1");
  EXPECT_EQ(Eval("DBLoadTsvFile(\"SCN\\\\t.tsv\")"), "TRUE");
  // Exactly one prompt: the file is found after the first answer and the user is not asked again.
  EXPECT_EQ(prompts, S{"disc 2"});
  EXPECT_EQ(Eval("DBGetInt(\"disc\")"), "2");
}

}  // namespace
}  // namespace orvi::test
