// Reads a status entry from arbitrary bytes into the variable table, the read marks, the picture
// cache and the status tables, then writes the status and reads it back.

#include <cstdint>
#include <memory>

#include "core/errors.h"
#include "script/dbs/dbtables.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "support/status_stand_ins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::ParamMan = std::make_unique<orvi::TParamCollection>();
  orvi::test::TMemoryReadMarks marks;
  orvi::test::TMemoryPictureCache cache;
  orvi::DBMan.Clear();
  orvi::TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.SetPosition(0);
  bool read = true;
  try {
    orvi::ReadStatusEntry(in);
  } catch (const orvi::EOrviError&) {
    read = false;
  }
  if (read) {
    orvi::TMemoryStream out;
    if (!orvi::WriteStatusEntry(out)) __builtin_trap();
    out.SetPosition(0);
    const auto marksBefore = marks.Marks;
    if (orvi::ReadStatusEntry(out) != orvi::kStatusVersion) __builtin_trap();  // our own output
    if (marks.Marks != marksBefore) __builtin_trap();
  }
  orvi::DBMan.Clear();
  orvi::ParamMan.reset();
  return 0;
}
