// Reads arbitrary bytes as the message histories' record of a game save (the first byte choosing
// the save version: the whole format manager from 135, one history of the unnamed format
// before), as a loaded game does. A read that fails leaves the formats as they were; what it
// read writes back and reads again to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "text/histories/histories.h"

namespace {

std::vector<std::uint8_t> Saved(const orvi::TOrviHistoryFormatManager& manager) {
  orvi::TMemoryStream out;
  manager.SaveToStream(out);
  return std::vector<std::uint8_t>(out.Memory(), out.Memory() + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::int32_t kVersions[8] = {100, 112, 113, 120, 124, 134, 135, 144};
  const std::int32_t version = kVersions[data[0] & 7];
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  orvi::TOrviHistoryFormatManager manager;
  manager.FindOrAddFormat("before").WrapWidth = 7;
  const std::vector<std::uint8_t> before = Saved(manager);
  try {
    manager.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    if (Saved(manager) != before) std::abort();
    return 0;
  }
  if (manager.FindFormat(std::string()) == nullptr) std::abort();
  for (std::int32_t i = 0; i < manager.Count(); ++i) {
    orvi::TOrviNewHistory& history = manager.Items(i).History;
    const orvi::TOrviHistDataList& rows = history.Rows;
    for (std::int32_t p = 0; p < rows.Count(); ++p) {
      if (rows.Items(p).Count() == 0) std::abort();
    }
    // The walk over whatever heights the record held.
    orvi::TOrviHistData target;
    std::int32_t offset = 0;
    rows.GetRowsInRange(history.GetExtent() / 2, 1 + history.GetExtent() / 3, offset, target);
    if (offset > 0) std::abort();
  }
  const std::vector<std::uint8_t> first = Saved(manager);
  orvi::TMemoryStream again;
  again.Write(first.data(), static_cast<std::int64_t>(first.size()));
  again.SetPosition(0);
  orvi::TOrviHistoryFormatManager copy;
  copy.LoadFromStream(again, 144);
  if (Saved(copy) != first) std::abort();
  return 0;
}
