/*
 * Reads and writes the install record as a plain run of fields without tags, so LoadFromStream and
 * SaveToStream must name the same fields in the same order. The version in the five-byte header
 * decides whether the per-disc values and Values18 are 32 or 64 bits wide and which later fields
 * are present. Saving uses the version 108 layout whatever was loaded, so an older record is
 * upgraded when it is written back.
 */
#include "core/install.h"

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/sysutils.h"
#include "platform/files.h"

namespace orvi {
namespace {

// The halves are read in two statements because the low one comes first in the stream and operands
// of one expression have no fixed order. The unsigned casts stop sign extension: low -1 with high
// 0 gives 4294967295, not -1.
std::int64_t ReadInt64(TStream& stream) {
  const auto low = static_cast<std::uint32_t>(ReadStreamInt(stream));
  const auto high = static_cast<std::uint32_t>(ReadStreamInt(stream));
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(high) << 32 | low);
}

void WriteInt64(TStream& stream, std::int64_t value) {
  WriteStreamInt(stream, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  WriteStreamInt(stream, static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32));
}

}  // namespace

// Values of discs that remain are kept and new ones start at 0. A negative n empties the arrays.
void TOrviInstallSet::SetDiscCount(std::int32_t n) {
  DiscCount = n;
  for (auto& values : DiscValues) values.resize(static_cast<std::size_t>(n < 0 ? 0 : n), 0);
}

void TOrviInstallSet::LoadFromStream(TStream& stream) {
  const std::int64_t start = stream.GetPosition();
  char signature[2] = {};
  // 0 stands for a record without a signature, which begins directly with the disc number; the
  // bytes tried are then given back by returning to `start`.
  Version = 0;
  if (stream.Read(signature, 2) == 2 && signature[0] == 'i' && signature[1] == 's') {
    char digits[3];
    stream.ReadBuffer(digits, 3);
    Version = StrToIntDef(std::string_view(digits, 3), 0);
  } else {
    stream.SetPosition(start);
  }
  const bool wide = Version >= 100;

  DiscNumber = ReadStreamInt(stream);
  ProjectId = ReadStreamString(stream);
  for (std::string& s : Strings4to6) s = ReadStreamString(stream);
  Byte7 = ReadStreamByte(stream);
  String8 = ReadStreamString(stream);
  Byte9 = ReadStreamByte(stream);
  // Held in a local, since six more fields precede the arrays it sizes. A disc has four values, so
  // 3 discs need 48 bytes, or 96 when wide.
  const std::int32_t discs = ReadStreamInt(stream);
  String11 = ReadStreamString(stream);
  Int12 = ReadStreamInt(stream);
  Byte13 = ReadStreamByte(stream);
  Byte14 = ReadStreamByte(stream);
  String15 = ReadStreamString(stream);
  String16 = ReadStreamString(stream);
  // The per-disc arrays are sized only once the bytes they need are known to be there.
  SetDiscCount(CheckedCount(stream, discs, wide ? 32 : 16));
  // The stream holds all four values of one disc before the next disc's, so the disc loop must be
  // the outer one, here and in SaveToStream.
  for (std::int32_t d = 0; d < DiscCount; ++d) {
    for (auto& values : DiscValues)
      values[static_cast<std::size_t>(d)] = wide ? ReadInt64(stream) : ReadStreamInt(stream);
  }
  for (std::int64_t& v : Values18) v = wide ? ReadInt64(stream) : ReadStreamInt(stream);
  Byte19 = ReadStreamByte(stream);
  if (Version >= 101) Byte20 = ReadStreamByte(stream);
  // Cleared whatever the version, so that a reused object keeps no names from an earlier load.
  CreatedFiles.clear();
  ExtraList.clear();
  if (Version >= 102) {
    const std::int32_t count = CheckedCount(stream, ReadStreamInt(stream), 4);
    for (std::int32_t i = 0; i < count; ++i) {
      std::string name = ReadStreamString(stream);
      // Empty names are dropped here, so the list may be shorter than `count`; ExtraList below
      // keeps its empty strings.
      if (!name.empty()) CreatedFiles.push_back(std::move(name));
    }
  }
  if (Version >= 103) NoDiscNeeded = ReadStreamByte(stream);
  if (Version >= 104) Byte23 = ReadStreamByte(stream);
  if (Version >= 105) Byte24 = ReadStreamByte(stream);
  if (Version >= 106) {
    const std::int32_t count = CheckedCount(stream, ReadStreamInt(stream), 4);
    for (std::int32_t i = 0; i < count; ++i) ExtraList.push_back(ReadStreamString(stream));
  }
  if (Version >= 107) String26 = ReadStreamString(stream);
  if (Version >= 108) {
    String27 = ReadStreamString(stream);
    String28 = ReadStreamString(stream);
  }
}

void TOrviInstallSet::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TOrviInstallSet::SaveToStream(TStream& stream) const {
  // Two signature bytes and three digits, without a terminating zero, just as LoadFromStream takes
  // them apart. The Version member is neither written nor changed.
  stream.WriteBuffer("is108", 5);
  WriteStreamInt(stream, DiscNumber);
  WriteStreamString(stream, ProjectId);
  for (const std::string& s : Strings4to6) WriteStreamString(stream, s);
  WriteStreamByte(stream, Byte7);
  WriteStreamString(stream, String8);
  WriteStreamByte(stream, Byte9);
  WriteStreamInt(stream, DiscCount);
  WriteStreamString(stream, String11);
  WriteStreamInt(stream, Int12);
  WriteStreamByte(stream, Byte13);
  WriteStreamByte(stream, Byte14);
  WriteStreamString(stream, String15);
  WriteStreamString(stream, String16);
  for (std::int32_t d = 0; d < DiscCount; ++d) {
    for (const auto& values : DiscValues) {
      const auto i = static_cast<std::size_t>(d);
      // DiscCount is public and can be set without resizing the arrays; a missing value is written
      // as 0 so that the reader still finds four per disc.
      WriteInt64(stream, i < values.size() ? values[i] : 0);
    }
  }
  for (std::int64_t v : Values18) WriteInt64(stream, v);
  WriteStreamByte(stream, Byte19);
  WriteStreamByte(stream, Byte20);
  WriteStreamInt(stream, static_cast<std::int32_t>(CreatedFiles.size()));
  for (const std::string& name : CreatedFiles) WriteStreamString(stream, name);
  WriteStreamByte(stream, NoDiscNeeded);
  WriteStreamByte(stream, Byte23);
  WriteStreamByte(stream, Byte24);
  WriteStreamInt(stream, static_cast<std::int32_t>(ExtraList.size()));
  for (const std::string& s : ExtraList) WriteStreamString(stream, s);
  WriteStreamString(stream, String26);
  WriteStreamString(stream, String27);
  WriteStreamString(stream, String28);
}

bool TOrviInstallSet::SaveToFile(const std::string& fileName) const {
  if (Version > kInstallRecordVersion) return false;
  // Built in memory first, so an error while writing the fields comes before the file is touched.
  TMemoryStream record;
  SaveToStream(record);
  record.SaveToFile(fileName);
  return true;
}

int TOrviInstallSet::IndexOfFile(const std::string& name) const {
  for (std::size_t i = 0; i < CreatedFiles.size(); ++i) {
    if (AnsiSameText(CreatedFiles[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// With "Save.dat" listed, adding "SAVE.DAT" changes nothing and the first spelling stays.
void TOrviInstallSet::AddFile(const std::string& name) {
  if (IndexOfFile(name) < 0) CreatedFiles.push_back(name);
}

}  // namespace orvi
