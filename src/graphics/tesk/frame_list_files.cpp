// Layered images by file name, and the archive packer's question about record-format files.

#include <cstring>
#include <string>

#include "core/jstrm.h"
#include "core/streams.h"
#include "core/sysutils.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/header.h"

namespace orvi {

namespace {

// The extension from the last "." of the last path component, lower-cased; "" without one.
std::string LowerExtension(const std::string& fileName) {
  // Both positions are found in the whole path, because a dot before the last slash belongs to a
  // directory: in "a.b/c" the dot is at 1 and the slash at 3, so the result is empty.
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
  return AnsiLowerCase(fileName.substr(dot));
}

}  // namespace

void TTeskFrameList::LoadFromFile(const std::string& fileName, TTeskLoadOptions options) {
  const std::string ext = LowerExtension(fileName);
  // An extension other than these four returns before the file is opened, so the list keeps its
  // frames and a missing file raises nothing.
  if (ext != ".tsk" && ext != ".png" && ext != ".bmp" && ext != ".dib") return;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  if (ext == ".tsk") {
    LoadFromStream(file, options);
  } else if (ext == ".png") {
    LoadPng(file);
  } else {
    LoadBmp(file);
  }
}

bool IsUncompressedTeskFile(TStream& stream) {
  char signature[7] = {};
  if (stream.Read(signature, 7) != 7 || std::memcmp(signature, "Tesk", 4) != 0) return false;
  std::int32_t version = 0;
  if (!TryStrToInt(std::string(signature + 4, 3), version) || version < 103) return false;
  std::uint8_t b[4];
  if (stream.Read(b, 4) != 4) return false;
  const auto size =
      static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
  if (size < 0) return false;
  // The zero fill stands in for fields that a short record lacks: with a size of 20, CompType at
  // byte 22 stays 0 and the answer is false.
  std::uint8_t record[kTeskHeaderRecordSize] = {};
  const std::int32_t kept = size < kTeskHeaderRecordSize ? size : kTeskHeaderRecordSize;
  if (stream.Read(record, kept) != kept) return false;
  // The stream is not rewound for the caller; it is left just past the record.
  if (size > kept) stream.Seek(size - kept, soFromCurrent);
  return TeskHeaderFromBytes(record).CompType == 1;
}

}  // namespace orvi
