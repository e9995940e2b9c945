// Splits arbitrary bytes into an index side file and its data file (a 4-byte length of the index
// first), opens them as the player opens a data file with a ".ext" beside it, then reads every
// member as the archive entry point does.

#include <cstdint>

#include "archive_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::fuzz::FuzzArchiveForm(orvi::fuzz::TArchiveForm::SideIndex, data, size);
  return 0;
}
