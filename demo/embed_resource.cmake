# cmake -DARCHIVE=game.dat -DOUT=file.cpp -P embed_resource.cmake
#
# Writes a source file that registers the archive, followed by the two bytes "vf" by which the
# player knows an archive resource, as the program's resource "DUMMY" of type "BINTYPE".
file(READ "${ARCHIVE}" hex HEX)
string(LENGTH "${hex}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "${ARCHIVE}: empty")
endif()
string(APPEND hex "7666")  # "vf"
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
set(text "// Made at build time from ${ARCHIVE}; not edited by hand.
#include <cstdint>

#include \"platform/resources.h\"

namespace {

const std::uint8_t kArchive[] = {
${bytes}
};

// Registered before main(), so that the start-up finds the archive among the program's resources.
const bool kRegistered = [] {
  orvi::platform::ProgramModule().Add(\"BINTYPE\", \"DUMMY\", kArchive);
  return true;
}();

}  // namespace
")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
