// Reads arbitrary bytes as a message window's content record (the first byte choosing a save of
// version 144 or 112), as a loaded game does. The read ends with the stream's own errors, leaving
// the content whole; what it read writes back and reads again to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "text/histories/mesdata.h"

namespace {

std::vector<std::uint8_t> Saved(const orvi::TOrviNewMesData& data) {
  orvi::TMemoryStream out;
  data.SaveToStream(out);
  return std::vector<std::uint8_t>(out.Memory(), out.Memory() + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t version = (data[0] & 1) != 0 ? 112 : 144;
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  orvi::TOrviNewMesData content;
  content.AddEntry("before", 1, orvi::TPoint{2, 3}, 4);
  const std::vector<std::uint8_t> before = Saved(content);
  try {
    content.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    // A record that fails leaves the content as it was.
    if (Saved(content) != before) std::abort();
    return 0;
  }
  const std::size_t arrays = content.PageNames.size();
  if (content.CommandIndices.size() != arrays || content.PageIndices.size() != arrays ||
      content.Points.size() != arrays)
    std::abort();
  if (version == 112 && content.Rows.Count() != 0) std::abort();
  const std::vector<std::uint8_t> first = Saved(content);
  orvi::TMemoryStream again;
  again.Write(first.data(), static_cast<std::int64_t>(first.size()));
  again.SetPosition(0);
  orvi::TOrviNewMesData copy;
  copy.LoadFromStream(again, 144);
  if (Saved(copy) != first) std::abort();
  return 0;
}
