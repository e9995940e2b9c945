#pragma once

// The install record "install.dat": in the game folder of an installed game and in the root of
// every disc of a multi-disc game. It tells the discs apart, whether the installation runs
// without a disc, and which files the game created. Read in every version up to 108; written as
// version 108.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi {

constexpr const char* InstallRecordFile = "install.dat";
constexpr std::int32_t kInstallRecordVersion = 108;

class TOrviInstallSet {
 public:
  // Reads from the stream's position. Raises "damaged data" when a count is negative or asks for
  // more than the bytes left, and the record routines' errors for data that ends early.
  void LoadFromStream(TStream& stream);
  // Opens the file for reading (deny-write sharing) and reads it.
  void LoadFromFile(const std::string& fileName);
  // Writes version 108.
  void SaveToStream(TStream& stream) const;
  // Writes version 108 as a whole new file (a crash never leaves half a record). A record read
  // from a newer version is not rewritten, since its unknown fields would be lost: then nothing is
  // written and false is returned.
  bool SaveToFile(const std::string& fileName) const;

  // Sets DiscCount and resizes the four per-disc arrays.
  void SetDiscCount(std::int32_t n);
  // The index in CreatedFiles (compared without regard to case), or -1.
  int IndexOfFile(const std::string& name) const;
  // Appends the name when it is not listed.
  void AddFile(const std::string& name);

  // The version last read (kInstallRecordVersion for a new record).
  std::int32_t Version = kInstallRecordVersion;

  // The values the player interprets.
  std::string ProjectId;          // compared case-sensitively with the project's id
  std::int32_t DiscNumber = 0;    // this record's disc, from 0
  std::int32_t DiscCount = 0;     // sizes the per-disc arrays
  std::uint8_t NoDiscNeeded = 0;  // version >= 103: runs without a disc when not 0
  std::vector<std::string> CreatedFiles;

  // Values carried unchanged from reading to writing, named by their row in the record.
  std::array<std::string, 3> Strings4to6;
  std::uint8_t Byte7 = 0;
  std::string String8;
  std::uint8_t Byte9 = 0;
  std::string String11;
  std::int32_t Int12 = 0;
  std::uint8_t Byte13 = 0;
  std::uint8_t Byte14 = 0;
  std::string String15;
  std::string String16;
  std::array<std::vector<std::int64_t>, 4> DiscValues;  // row 17: four values per disc
  std::array<std::int64_t, 4> Values18 = {};
  std::uint8_t Byte19 = 0;
  std::uint8_t Byte20 = 0;             // version >= 101
  std::uint8_t Byte23 = 0;             // version >= 104
  std::uint8_t Byte24 = 0;             // version >= 105
  std::vector<std::string> ExtraList;  // version >= 106
  std::string String26;                // version >= 107
  std::string String27;                // version >= 108
  std::string String28;
};

}  // namespace orvi
