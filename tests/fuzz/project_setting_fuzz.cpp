// Reads a project settings file from arbitrary bytes.

#include <cstdint>

#include "core/errors.h"
#include "script/project/project_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.SetPosition(0);
  orvi::TProjectSetting setting;
  try {
    setting.LoadFromStream(in);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  // What was read lies within the input.
  if (setting.InitialVariables.size() > size || setting.DiskList.Entries.size() > size)
    __builtin_trap();
  return 0;
}
