#pragma once

// Builds small Windows executable images byte by byte, from the PE/COFF layout: DOS header, PE
// signature, COFF header, optional header with its data directories, one section table entry and
// a ".rsrc" section holding a three-level resource tree (type, name, language). The image has no
// code; it only needs to be something the resource reader can walk.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi::test {

struct TPeResource {
  std::u16string Type;  // empty: use TypeId
  std::uint16_t TypeId = 0;
  std::u16string Name;  // empty: use NameId
  std::uint16_t NameId = 0;
  std::vector<std::uint8_t> Data;
};

struct TPeOptions {
  bool Pe32Plus = false;
  std::uint32_t SectionRva = 0x1000;
  std::uint32_t SectionFileOffset = 0x200;
};

std::vector<std::uint8_t> BuildPeImage(const std::vector<TPeResource>& resources,
                                       const TPeOptions& options = {});

// Offsets inside an image that BuildPeImage made, for tests that damage it on purpose.
constexpr std::size_t kPeHeaderOffset = 0x80;

}  // namespace orvi::test
