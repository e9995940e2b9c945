// Reads arbitrary bytes as a table file, then checks that the table saves and reads back to the
// same bytes and that every field reads as text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/errors.h"
#include "script/dbs/dbtables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TDBTable table;
  table.LoadTsv(orvi::DBTsvLines(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (int f = 0; f < table.Fields.Count(); ++f)
    for (std::int32_t r = 0; r < table.RecordCount(); ++r) {
      std::string s;
      if (!table.GetStr(r, f, s)) std::abort();
    }
  orvi::TMemoryStream first;
  table.SaveToStream(first);
  first.SetPosition(0);
  orvi::TDBTable back;
  back.LoadFromStream(first, orvi::kDBTableStreamVersion);
  orvi::TMemoryStream second;
  back.SaveToStream(second);
  if (second.GetSize() != first.GetSize() ||
      std::memcmp(second.Memory(), first.Memory(), static_cast<std::size_t>(first.GetSize())) != 0)
    std::abort();
  return 0;
}
