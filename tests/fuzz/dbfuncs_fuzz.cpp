// Runs a sequence of the built-in script-table functions with arguments made from arbitrary
// bytes, through the evaluator, over the global table manager, a variable table with arrays for
// the search arguments, and a file manager whose in-memory archive holds a table file made from
// the input ("t.tsv") and an empty one ("e.tsv").
//
// Bytes: the table file's text (a length byte, then its bytes), the two elements of each array
// variable (a byte each, picking from a few field names, numbers and words), then per call a
// function byte (one of the family's ids), an argument-count byte (within the function's range)
// and per argument a kind byte and its payload: an integer (one byte picking a value near a
// limit, or four bytes), a float (one byte picking a value), a text (one byte picking a table,
// field or file name, or a length byte and its bytes), a flag, or one of the variables.
//
// What must hold: every expression saves to the bytes it was loaded from; after every call the
// active index is -1 or a table's, every table's current record is -1 or one of its records and
// its record size is the sum of its field sizes; a function that needs an active table (or its
// current record) and has none changes no table; the stream form of both scopes reads back to
// the same bytes; and every temporary goes with the run.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "script/dbs/dbtables.h"
#include "script/params/parser.h"
#include "script/params/sysfunc_table.h"
#include "script/params/vartable.h"
#include "support/expr_writer.h"

namespace {

using orvi::test::TExprOperand;

constexpr std::uint8_t kTableFunctions[] = {87,  88,  89,  90,  91,  92,  93,  94,  95,  96,
                                            97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
                                            107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
                                            117, 118, 119, 120, 121, 122, 123, 124, 159, 160};
// The functions that change nothing without an active table, and those that change nothing
// without a current record.
constexpr std::uint8_t kNeedActive[] = {89,  90, 91, 102, 103, 104, 105, 106, 107, 116, 118, 121,
                                        117, 92, 94, 96,  98,  100, 119, 93,  95,  97,  99};
constexpr std::uint8_t kNeedCurrent[] = {92, 94, 96, 98, 100, 119, 93, 95, 97, 99};

// The harness stops a sequence before the tables outgrow this (the functions have their own
// caps, far above what a quick run can afford).
constexpr std::int64_t kMaxRecords = 64;
constexpr std::int64_t kMaxBytes = std::int64_t{16} * 1024 * 1024;

const char* const kVariables[] = {"ns", "vi", "vf", "vb", "vs", "x", "y"};
const char* const kWords[] = {"t", "T", "u", "s", "a", "b", "A", "", "t.tsv", "e.tsv", "no.tsv"};

class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool AtEnd() const { return m_at >= m_size; }
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::int32_t Int() {
    static constexpr std::int32_t kNear[] = {0,  1,  2,  3,       4,         -1,       5,
                                             80, 10, 30, 1048576, INT32_MAX, INT32_MIN};
    const std::uint8_t pick = Byte();
    if (pick < sizeof kNear / sizeof kNear[0]) return kNear[pick];
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  long double Float() {
    static constexpr long double kNear[] = {0,
                                            0.5L,
                                            2.5L,
                                            -2.5L,
                                            1,
                                            1e30L,
                                            0x1p63L,
                                            std::numeric_limits<long double>::infinity(),
                                            std::numeric_limits<long double>::quiet_NaN()};
    return kNear[Byte() % (sizeof kNear / sizeof kNear[0])];
  }
  std::string Word() {
    const std::uint8_t pick = Byte();
    if (pick < sizeof kWords / sizeof kWords[0]) return kWords[pick];
    return Text();
  }
  std::string Text() {
    const std::size_t n = Byte() % 32;
    std::string s;
    for (std::size_t i = 0; i < n && m_at < m_size; ++i) s += static_cast<char>(m_data[m_at++]);
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

bool In(const std::uint8_t* list, std::size_t n, std::uint8_t id) {
  for (std::size_t i = 0; i < n; ++i)
    if (list[i] == id) return true;
  return false;
}

// Both scopes in their stream form, the status first.
std::string Snapshot() {
  orvi::TMemoryStream s;
  orvi::DBMan.SaveToStream(s, 1);
  orvi::DBMan.SaveToStream(s, 0);
  return std::string(reinterpret_cast<const char*>(s.Memory()),
                     static_cast<std::size_t>(s.GetSize()));
}

void RunCall(std::uint8_t id, const std::vector<TExprOperand>& args) {
  const auto bytes = orvi::test::TExprWriter().Op(orvi::ocFunc, "____0", args, id).Bytes();
  orvi::TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  orvi::TOrviParser parser;
  parser.LoadFromStream(s);
  parser.Execute();
  orvi::TMemoryStream saved;
  parser.SaveToStream(saved);
  Check(saved.GetSize() == static_cast<std::int64_t>(bytes.size()) &&
        std::memcmp(saved.Memory(), bytes.data(), bytes.size()) == 0);
}

void CheckManager() {
  const int count = orvi::DBMan.Count();
  Check(orvi::DBMan.ActiveIndex() >= -1 && orvi::DBMan.ActiveIndex() < count);
  for (int i = 0; i < count; ++i) {
    orvi::TDBCustomTable& t = orvi::DBMan.Items(i);
    Check(t.GetRecNo() >= -1 && t.GetRecNo() < t.RecordCount());
    Check(t.Fields.RecordSize() == t.Fields.FieldOffset(t.Fields.Count()));
    Check(t.Scope <= 1);
  }
}

// The records and bytes of every table.
void Totals(std::int64_t& records, std::int64_t& bytes) {
  records = bytes = 0;
  for (int i = 0; i < orvi::DBMan.Count(); ++i) {
    const orvi::TDBCustomTable& t = orvi::DBMan.Items(i);
    records += t.RecordCount();
    bytes += std::int64_t{t.RecordCount()} * t.Fields.RecordSize();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TInput in(data, size);

  // One variable table and one file manager for every input (making them is most of a run's
  // time); the variables and the table file are set anew here.
  static const bool ready = [] {
    orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
    orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "ns");
    orvi::ParamMan->AddNamedVariable(orvi::PT_INT, "vi");
    orvi::ParamMan->AddNamedVariable(orvi::PT_FLOAT, "vf");
    orvi::ParamMan->AddNamedVariable(orvi::PT_BOOL, "vb");
    orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "vs");
    orvi::ParamMan->AddNamedVariable(orvi::PT_STR, "x");
    orvi::ParamMan->AddNamedVariable(orvi::PT_BOOL, "y");
    orvi::InitVrFiles();
    orvi::VrFileMan->AddArchive("");
    orvi::VrFileMan->GetArchive(0).AddMemoryEntry("t.tsv");
    orvi::VrFileMan->GetArchive(0).AddMemoryEntry("e.tsv");
    return true;
  }();
  (void)ready;
  const auto variable = [](const char* name) -> orvi::TCustomParam& {
    return *orvi::ParamMan->FindVariableItem(name)->Value;
  };

  const std::string file = in.Text();
  orvi::TZuMemoryStream& content = *orvi::VrFileMan->GetArchive(0).FindEntry("t.tsv")->Content;
  content.SetSize(0);
  content.Write(file.data(), static_cast<std::int64_t>(file.size()));
  for (const char* name : {"ns", "vi", "vf", "vb", "vs"}) {
    orvi::TCustomParam& v = variable(name);
    v.SetDims({2});
    for (std::int32_t i = 0; i < 2; ++i) v.SetStrAt(i, kWords[in.Byte() % 7]);
  }
  variable("ns").SetStrAt(0, in.Byte() % 2 ? "s" : "A");
  variable("vi").SetIntAt(1, in.Byte() % 4);
  variable("vf").SetFloatAt(1, in.Float());
  variable("vb").SetFlagAt(1, in.Byte() & 1);
  variable("x").SetStr(in.Word());
  variable("y").SetFlag(false);
  orvi::DBMan.Clear();

  for (int call = 0; call < 24 && !in.AtEnd(); ++call) {
    std::int64_t records = 0, bytes = 0;
    Totals(records, bytes);
    if (records > kMaxRecords || bytes > kMaxBytes) break;
    const std::uint8_t id = kTableFunctions[in.Byte() % sizeof kTableFunctions];
    const orvi::TSysFuncInfo& info = orvi::SysFuncTable[id];
    const std::int32_t most = info.MaxArgs < 0 ? info.MinArgs + 6 : info.MaxArgs;
    const std::int32_t count = info.MinArgs + in.Byte() % (most - info.MinArgs + 1);
    std::vector<TExprOperand> args;
    for (std::int32_t i = 0; i < count; ++i) {
      switch (in.Byte() % 5) {
        case 0:
          args.push_back(TExprOperand::I(in.Int()));
          break;
        case 1:
          args.push_back(TExprOperand::F(in.Float()));
          break;
        case 2:
          args.push_back(TExprOperand::S(in.Word()));
          break;
        case 3:
          args.push_back(TExprOperand::B(in.Byte() & 1));
          break;
        default:
          args.push_back(TExprOperand::V(kVariables[in.Byte() % 7]));
          break;
      }
    }
    const orvi::TDBCustomTable* active = orvi::DBMan.ActiveTable();
    const bool refused =
        (active == nullptr && In(kNeedActive, sizeof kNeedActive, id)) ||
        (active != nullptr && active->GetRecNo() < 0 && In(kNeedCurrent, sizeof kNeedCurrent, id));
    const std::string before = refused ? Snapshot() : std::string();
    RunCall(id, args);
    if (refused) Check(Snapshot() == before);
    CheckManager();
  }

  // The stream form reads back to itself.
  const std::string saved = Snapshot();
  orvi::TMemoryStream s;
  s.Write(saved.data(), static_cast<std::int64_t>(saved.size()));
  s.SetPosition(0);
  orvi::DBMan.LoadFromStream(s, 1);
  orvi::DBMan.LoadFromStream(s, 0);
  Check(Snapshot() == saved);
  Check(orvi::ParamMan->Count() == orvi::kSystemVariableCount + 7);
  orvi::DBMan.Clear();
  return 0;
}
