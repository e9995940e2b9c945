// Asks IsUncompressedTeskFile, the archive packer's question about ".tsk" members, of arbitrary
// bytes, and holds it to its promise: the stream left inside the data, after the bytes read.

#include <cstddef>
#include <cstdint>

#include "core/streams.h"
#include "graphics/tesk/frame_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream input;
  input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  const bool raw = orvi::IsUncompressedTeskFile(input);
  const std::int64_t at = input.GetPosition();
  if (at < 0) __builtin_trap();
  // A yes needs the signature, the record size and the record's CompType byte.
  if (raw && at < 7 + 4 + 23) __builtin_trap();
  return 0;
}
