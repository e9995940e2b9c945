// Opens arbitrary bytes as a Windows executable whose resource holds a game archive: the PE file
// is mapped and its resource tree walked as data, the archive read from the resource, and every
// member loaded and read through its resource range stream.

#include <cstdint>

#include "archive_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::fuzz::FuzzArchiveForm(orvi::fuzz::TArchiveForm::Resource, data, size);
  return 0;
}
