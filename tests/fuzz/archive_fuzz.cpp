// Opens arbitrary bytes as an archive file, as the player opens "game.dat", then loads every member
// and reads each whole through its range stream: the index, the inflater, the unscrambler and the
// range streams all see the input.

#include <cstdint>

#include "archive_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::fuzz::FuzzArchiveForm(orvi::fuzz::TArchiveForm::Plain, data, size);
  return 0;
}
