// Loads a compiled expression from arbitrary bytes and runs it over an empty variable table.

#include <cstdint>

#include "core/errors.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  orvi::TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.SetPosition(0);
  orvi::TOrviParser parser;
  try {
    parser.LoadFromStream(in);
    parser.Execute();
    orvi::TMemoryStream out;
    parser.SaveToStream(out);
  } catch (const orvi::EOrviError&) {
  }
  // Every temporary of the run is gone, whatever happened.
  if (orvi::ParamMan->Count() != orvi::kSystemVariableCount) __builtin_trap();
  orvi::ParamMan.reset();
  return 0;
}
