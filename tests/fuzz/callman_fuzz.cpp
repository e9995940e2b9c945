// Loads the interpreter section of a game save from arbitrary bytes (before or from version 116,
// as the first byte picks), then saves it again. No pages exist, so a named page raises.

#include <cstdint>

#include "core/errors.h"
#include "script/interp/callman.h"
#include "script/params/vartable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  {
    orvi::TCallMan calls;
    orvi::TMemoryStream in;
    in.Write(data + 1, static_cast<std::int64_t>(size - 1));
    in.SetPosition(0);
    try {
      calls.LoadFromStream(in, (data[0] & 1) != 0 ? 139 : 115);
      orvi::TMemoryStream out;
      calls.SaveToStream(out);
    } catch (const orvi::EOrviError&) {
    }
  }
  orvi::ParamMan.reset();
  return 0;
}
