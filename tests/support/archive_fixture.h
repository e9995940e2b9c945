#pragma once

// Game archives built byte by byte, the way the index layout reads, without the archive writer:
// fixtures for the reader that do not share the writer's mistakes.

#include <cstdint>
#include <string>
#include <vector>

namespace orvi::test {

struct TFixtureMember {
  std::string Name;
  std::vector<std::uint8_t> Plain;  // the member's data
  std::uint8_t Type = 0;            // 0 zlib, 1 stored, 2 scrambled, 3 scrambled zlib
  std::int32_t FileTime = 0;
  std::int32_t Crc = 0;
  std::uint8_t CrcFlag = 0;
};

// The stored bytes of a member of that type: zlib's own compress2 for compression, the block
// scrambler with a fixed seed for scrambling.
std::vector<std::uint8_t> StoredBytes(const TFixtureMember& member);

// An index of `version` (0, 100, 101 or 102) followed by the members' stored bytes, all as one
// block that starts at offset 0 of an archive.
std::vector<std::uint8_t> BuildArchive(std::int32_t version,
                                       const std::vector<TFixtureMember>& members);

// The index alone, with offsets counted from the start of a separate data block that holds the
// members' stored bytes one after the other (the ".ext" side-file form); `data` receives it.
std::vector<std::uint8_t> BuildSideIndex(std::int32_t version,
                                         const std::vector<TFixtureMember>& members,
                                         std::vector<std::uint8_t>& data);

}  // namespace orvi::test
