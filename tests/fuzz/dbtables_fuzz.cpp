// Loads one scope of script tables from arbitrary bytes (the first byte picks the scope), then
// works the loaded tables and checks that what they save reads back to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "script/dbs/dbtables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto scope = static_cast<std::uint8_t>(data[0] & 1);
  orvi::TDBManager m;
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  try {
    m.LoadFromStream(in, scope);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  orvi::TMemoryStream first;
  m.SaveToStream(first, scope);
  // Every field of every record through every getter, then a sort and copies by all keys.
  for (int t = 0; t < m.Count(); ++t) {
    orvi::TDBCustomTable& table = m.Items(t);
    orvi::TParamStr names;
    orvi::TParamFlag flags;
    names.Items().clear();
    flags.Items().clear();
    for (int f = 0; f < table.Fields.Count(); ++f) {
      names.Items().push_back(table.Fields.Items(f).Name);
      flags.Items().push_back(static_cast<std::uint8_t>(f & 1));
      for (std::int32_t r = 0; r < table.RecordCount(); ++r) {
        std::int32_t i = 0;
        long double x = 0;
        bool b = false;
        std::string s;
        table.GetInt(r, f, i);
        table.GetFloat(r, f, x);
        table.GetBool(r, f, b);
        table.GetStr(r, f, s);
      }
    }
    if (names.Items().empty()) continue;
    table.Sort(&names, &flags);
    std::vector<std::int32_t> list;
    table.Filter(list, nullptr, nullptr, false, false);
    m.SetActive(table.Name);
    m.AppendRecords(table.Name, list);
    if (t + 1 < m.Count()) m.CopyRecords(m.Items(t + 1).Name, list);
  }
  orvi::TDBManager back;
  first.SetPosition(0);
  back.LoadFromStream(first, scope);
  orvi::TMemoryStream second;
  back.SaveToStream(second, scope);
  if (second.GetSize() != first.GetSize() ||
      std::memcmp(second.Memory(), first.Memory(), static_cast<std::size_t>(first.GetSize())) != 0)
    std::abort();
  return 0;
}
