#pragma once

// The resource directory of a Windows executable (PE/COFF image), read as data. Nothing of the
// image is ever loaded or run: only its section table and its resource tree are read, every
// offset and size checked against the bytes that are there.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvi::platform {

// A resource type or name: a string, or an integer id written "#123" (as the Windows resource
// functions take one). Strings compare without regard to ASCII letter case.
struct TPeResourceKey {
  bool IsId = false;
  std::uint16_t Id = 0;
  std::u16string Name;

  // From the system's text: "#" and decimal digits give an id, anything else a name.
  static TPeResourceKey FromText(std::string_view text);
};

enum class TPeStatus {
  Found,    // Data holds the resource
  Missing,  // a well-formed image without that resource
  NotPe,    // no PE image at all
  Damaged,  // a PE image whose headers or resource tree point outside the file
};

// The result of a lookup: the resource's bytes (inside `image`), or the reason there are none.
struct TPeResourceResult {
  TPeStatus Status = TPeStatus::Missing;
  std::span<const std::uint8_t> Data;
  std::string Error;  // what is wrong, for NotPe and Damaged
};

// Finds the resource of that type and name (the first language it has) in the image.
TPeResourceResult FindPeResource(std::span<const std::uint8_t> image, const TPeResourceKey& type,
                                 const TPeResourceKey& name);

}  // namespace orvi::platform
