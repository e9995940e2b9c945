// A program that opens its own file as an archive, as a player started from a file made by
// "vrarc append" does, and writes the member named by its argument to standard output. The
// archive tests run copies of it under names without an extension.

#include <cstdio>
#include <exception>

#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: own_archive_probe MEMBER\n");
    return 2;
  }
  try {
    orvi::TVrFileCollection own;
    own.Open(orvi::platform::ProgramFile());
    orvi::TMemoryStream data;
    own.LoadEntry(data, argv[1]);
    std::fwrite(data.Memory(), 1, static_cast<std::size_t>(data.GetSize()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "own_archive_probe: %s\n", e.what());
    return 1;
  }
}
