// Loads a game-save variable section from arbitrary bytes, at the version the first byte picks.

#include <cstdint>

#include "core/errors.h"
#include "script/params/vartable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::int32_t versions[] = {102, 113, 121, 134, 139, 144};
  orvi::TParamCollection table;
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  try {
    table.LoadVariables(in, versions[data[0] % 6]);
    while (!table.VariableStack.empty()) table.PopVars();
    orvi::TMemoryStream out;
    table.SaveVariables(out);
  } catch (const orvi::EOrviError&) {
  }
  orvi::DefaultTextWait = 50;
  orvi::DefaultCursorFile.clear();
  return 0;
}
