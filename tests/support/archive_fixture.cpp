/*
 * Lays out archive bytes by hand, with the index and the member data either in one block or in
 * two. Both builders go through Index, which also encodes every member with StoredBytes, since an
 * offset is the sum of the encoded sizes before it. Member order therefore fixes the order of
 * names, offsets, attribute columns and data alike.
 */
#include "support/archive_fixture.h"

#include <zlib.h>

#include <stdexcept>

#include "core/rands.h"
#include "core/scramble_settings.h"
#include "core/scrambles.h"

namespace orvi::test {
namespace {

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> Compress2(const std::vector<std::uint8_t>& in) {
  // The bound is the worst case; compress2 overwrites size with the length really used, and the
  // resize below drops the unused tail.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> Scramble(const std::vector<std::uint8_t>& in) {
  orvi::TMemoryStream s;
  s.Write(in.data(), static_cast<std::int64_t>(in.size()));
  // The block size is derived from the stream's size, so the input must be fully written before
  // this call.
  orvi::ScrambleStream(s, orvi::ScrambleBlockSize(s.GetSize()), 424242, true);
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

// The index bytes for members whose stored bytes begin at `firstOffset` (from the index start,
// or from a data block's start).
std::vector<std::uint8_t> Index(std::int32_t version, const std::vector<TFixtureMember>& members,
                                std::int64_t firstOffset,
                                std::vector<std::vector<std::uint8_t>>& stored) {
  std::vector<std::uint8_t> b;
  // Version 0 has no header at all; its index starts directly with the member count.
  if (version != 0) {
    b.push_back('v');
    b.push_back('f');
    Put32(b, static_cast<std::uint32_t>(version));
  }
  Put32(b, static_cast<std::uint32_t>(members.size()));
  // One key sequence runs on through all the names without restarting, so a name's bytes depend on
  // the total length of the names before it.
  orvi::TZuRandom names(orvi::ScrambleSettings().ArchiveIncrement);
  for (const TFixtureMember& m : members) {
    Put32(b, static_cast<std::uint32_t>(m.Name.size()));
    for (char c : m.Name) {
      const auto key = version >= 100 ? static_cast<std::uint8_t>(names.Next()) : std::uint8_t{0};
      b.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ key));
    }
  }
  std::int64_t offset = firstOffset;
  std::vector<std::int64_t> offsets;
  for (const TFixtureMember& m : members) {
    stored.push_back(StoredBytes(m));
    offsets.push_back(offset);
    offset += static_cast<std::int64_t>(stored.back().size());
  }
  // There is one offset more than there are members, marking the end of the last one: sizes 10 and
  // 5 from offset 100 give 100, 110, 115.
  offsets.push_back(offset);
  orvi::TZuRandom keys(orvi::ScrambleSettings().ArchiveIncrement);
  for (std::int64_t o : offsets) {
    if (version >= 101) {
      const std::int32_t key = keys.Next();
      Put32(b, static_cast<std::uint32_t>(o) ^ static_cast<std::uint32_t>(key));
      // The 32-bit key is sign-extended to 64 bits, so a negative key also inverts the high half:
      // key -2 masks with FFFFFFFE below and FFFFFFFF here.
      Put32(b, static_cast<std::uint32_t>(static_cast<std::uint64_t>(o) >> 32) ^
                   (key < 0 ? 0xFFFFFFFFu : 0u));
    } else {
      // Versions up to 100 store just the low 32 bits of an offset.
      const std::uint32_t key = version == 100 ? static_cast<std::uint32_t>(keys.Next()) : 0u;
      Put32(b, static_cast<std::uint32_t>(o) ^ key);
    }
  }
  // The attributes are stored as columns, all types first, then all times, then all checksums, not
  // as one record per member.
  if (version >= 101) {
    for (const TFixtureMember& m : members) b.push_back(m.Type);
    for (const TFixtureMember& m : members) Put32(b, static_cast<std::uint32_t>(m.FileTime));
    for (const TFixtureMember& m : members) Put32(b, static_cast<std::uint32_t>(m.Crc));
    if (version >= 102) {
      for (const TFixtureMember& m : members) b.push_back(m.CrcFlag);
    }
  }
  return b;
}

}  // namespace

std::vector<std::uint8_t> StoredBytes(const TFixtureMember& member) {
  switch (member.Type) {
    case 0:
      return Compress2(member.Plain);
    case 1:
      return member.Plain;
    case 2:
      return Scramble(member.Plain);
    // Compression comes first and scrambling second, so a reader has to undo them in the reverse
    // order.
    default:
      return Scramble(Compress2(member.Plain));
  }
}

std::vector<std::uint8_t> BuildArchive(std::int32_t version,
                                       const std::vector<TFixtureMember>& members) {
  // The index's own size does not depend on the offsets' values: build it once to learn it.
  std::vector<std::vector<std::uint8_t>> stored;
  const std::size_t indexSize = Index(version, members, 0, stored).size();
  // Index appends to stored, so without this the sizing pass would leave every member in the
  // archive twice.
  stored.clear();
  std::vector<std::uint8_t> archive =
      Index(version, members, static_cast<std::int64_t>(indexSize), stored);
  for (const auto& s : stored) archive.insert(archive.end(), s.begin(), s.end());
  return archive;
}

std::vector<std::uint8_t> BuildSideIndex(std::int32_t version,
                                         const std::vector<TFixtureMember>& members,
                                         std::vector<std::uint8_t>& data) {
  std::vector<std::vector<std::uint8_t>> stored;
  std::vector<std::uint8_t> index = Index(version, members, 0, stored);
  data.clear();
  for (const auto& s : stored) data.insert(data.end(), s.begin(), s.end());
  return index;
}

}  // namespace orvi::test
