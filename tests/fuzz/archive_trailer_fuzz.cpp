// Opens arbitrary bytes as a program with an appended archive (the index offset and "qv" in its
// last 6 bytes), then reads every member as the archive entry point does.

#include <cstdint>

#include "archive_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::fuzz::FuzzArchiveForm(orvi::fuzz::TArchiveForm::Trailer, data, size);
  return 0;
}
