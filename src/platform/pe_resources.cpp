/*
 * Finds one resource in a PE image held in memory, by type and then name. The headers come first:
 * they yield the resource directory's RVA and the section table, through which later steps turn
 * RVAs into file offsets. The search then goes down the resource tree to a data entry and takes
 * its bytes. The outcome travels in one result: once the headers are read it stands at Missing,
 * and a later step changes it only on success or damage.
 */
#include "platform/pe_resources.h"

#include <vector>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

constexpr std::uint32_t kResourceDirectory = 2;  // index in the optional header's data directories
constexpr std::uint32_t kHighBit = 0x80000000u;

// Bounds-checked little-endian reads over the whole image.
class TImage {
 public:
  explicit TImage(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  // Subtracting instead of adding offset and length keeps a huge value from wrapping. With 100
  // bytes, offset 98 and length 4 fail because only 2 remain.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
  }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(m_bytes[offset] | m_bytes[offset + 1] << 8);
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    // Each byte is widened first: as a plain int, a high byte shifted by 24 would reach the sign
    // bit.
    return static_cast<std::uint32_t>(m_bytes[offset]) |
           static_cast<std::uint32_t>(m_bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(m_bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(m_bytes[offset + 3]) << 24;
  }
  // Checks nothing itself: the caller must have had the range confirmed by Has, as Map does. The
  // result is a view into the image, not a copy.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t length) const {
    return m_bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

// The order differs from the section header, where the virtual size comes first; the braced
// initializer in ReadHeaders relies on this one.
struct TSection {
  std::uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

// Serves a single search, as ReadHeaders appends to m_sections without clearing it.
class TResourceReader {
 public:
  explicit TResourceReader(std::span<const std::uint8_t> bytes) : m_image(bytes) {}

  TPeResourceResult Find(const TPeResourceKey& type, const TPeResourceKey& name) {
    TPeResourceResult result;
    if (!ReadHeaders(result)) return result;
    if (m_resourceRva == 0) return result;  // no resources at all

    std::uint32_t dir = 0;  // offsets within the resource tree, from its root
    // An entry's high bit marks a subdirectory, the other bits its offset in the tree: 0x80000120
    // leads to the directory at 0x120.
    for (const TPeResourceKey* key : {&type, &name}) {
      const auto entry = FindEntry(dir, key, result);
      if (!entry) return result;
      if ((*entry & kHighBit) == 0) {
        // A data entry one level early: take it as the resource (any language).
        return DataOf(*entry, result);
      }
      dir = *entry & ~kHighBit;
    }
    // No language is asked for, so the first one listed is taken; an empty directory leaves the
    // status Missing.
    const auto language = FindEntry(dir, nullptr, result);
    if (!language) return result;
    if ((*language & kHighBit) != 0) {
      Damage(result, "the resource tree is deeper than three levels");
      return result;
    }
    return DataOf(*language, result);
  }

 private:
  bool ReadHeaders(TPeResourceResult& result) {
    std::string& error = result.Error;
    // The 0x40 bytes checked here also cover the four at 0x3C, so both reads can be dereferenced.
    if (!m_image.Has(0, 0x40) || *m_image.U16(0) != 0x5A4D) {
      result.Status = TPeStatus::NotPe;
      error = "not a Windows executable (no MZ header)";
      return false;
    }
    const std::uint64_t pe = *m_image.U32(0x3C);
    const auto signature = m_image.U32(pe);
    if (!signature || *signature != 0x00004550) {
      result.Status = TPeStatus::NotPe;
      error = "not a Windows executable (no PE signature)";
      return false;
    }
    result.Status = TPeStatus::Damaged;  // until the headers are through
    const auto sectionCount = m_image.U16(pe + 6);
    const auto optionalSize = m_image.U16(pe + 20);
    // The signature takes 4 bytes and the file header 20.
    const std::uint64_t optional = pe + 24;
    const auto magic = m_image.U16(optional);
    if (!sectionCount || !optionalSize || !magic) {
      error = "truncated PE header";
      return false;
    }
    std::uint64_t countAt, directoriesAt;
    if (*magic == 0x10B) {
      countAt = 92;
      directoriesAt = 96;
    } else if (*magic == 0x20B) {
      countAt = 108;
      directoriesAt = 112;
    } else {
      error = "unknown PE optional header";
      return false;
    }
    const auto directoryCount = m_image.U32(optional + countAt);
    // The count must lie within the size the header declares, not merely within the file.
    if (!directoryCount || countAt + 4 > *optionalSize) {
      error = "truncated PE optional header";
      return false;
    }
    // With too few directories the RVA stays 0, which Find takes as an image without resources. A
    // PE32 header needs 96 + 3 * 8 = 120 bytes to hold the resource slot.
    if (*directoryCount > kResourceDirectory &&
        directoriesAt + (kResourceDirectory + 1) * 8 <= *optionalSize) {
      const auto rva = m_image.U32(optional + directoriesAt + kResourceDirectory * 8);
      if (!rva) {
        error = "truncated PE optional header";
        return false;
      }
      m_resourceRva = *rva;
    }
    const std::uint64_t table = optional + *optionalSize;
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
      const std::uint64_t at = table + 40ull * i;
      if (!m_image.Has(at, 40)) {
        error = "truncated PE section table";
        return false;
      }
      m_sections.push_back({*m_image.U32(at + 12), *m_image.U32(at + 8), *m_image.U32(at + 16),
                            *m_image.U32(at + 20)});
    }
    result.Status = TPeStatus::Missing;
    return true;
  }

  // The file offset of `length` bytes at `rva`, when all of them lie in one section's file data.
  std::optional<std::uint64_t> Map(std::uint64_t rva, std::uint64_t length) const {
    for (const TSection& s : m_sections) {
      if (rva < s.VirtualAddress) continue;
      const std::uint64_t inside = rva - s.VirtualAddress;
      // With VirtualAddress 0x3000, RawSize 0x200 and RawOffset 0x800, RVA 0x3010 maps to 0x810; 4
      // bytes at 0x31FE do not fit, and the next section is tried.
      if (inside > s.RawSize || length > s.RawSize - inside) continue;
      const std::uint64_t offset = s.RawOffset + inside;
      if (!m_image.Has(offset, length)) return std::nullopt;
      return offset;
    }
    return std::nullopt;
  }

  // Tree offsets count from the root of the resource tree, so the directory's RVA is added before
  // mapping.
  std::optional<std::uint32_t> TreeU32(std::uint64_t offset) const {
    const auto at = Map(m_resourceRva + offset, 4);
    return at ? m_image.U32(*at) : std::nullopt;
  }

  // The stored name is a 16-bit length followed by that many UTF-16 units, without a terminator. A
  // name that cannot be read counts as no match, so the search goes on. Only ASCII letters are
  // compared without regard to case.
  bool NameMatches(std::uint32_t nameOffset, const std::u16string& wanted) const {
    const auto at = Map(m_resourceRva + nameOffset, 2);
    if (!at) return false;
    const std::uint16_t length = *m_image.U16(*at);
    if (length != wanted.size()) return false;
    const auto chars = Map(m_resourceRva + nameOffset + 2, 2ull * length);
    if (!chars) return false;
    const auto fold = [](char16_t c) {
      return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    };
    for (std::uint16_t i = 0; i < length; ++i) {
      if (fold(static_cast<char16_t>(*m_image.U16(*chars + 2ull * i))) != fold(wanted[i]))
        return false;
    }
    return true;
  }

  // The OffsetToData of the directory entry matching `key` (the first entry when `key` is null).
  std::optional<std::uint32_t> FindEntry(std::uint32_t dir, const TPeResourceKey* key,
                                         TPeResourceResult& result) const {
    const auto counts = TreeU32(dir + 12);
    if (!counts) {
      Damage(result, "damaged resource directory");
      return std::nullopt;
    }
    // Two 16-bit counts are read as one word, named entries in the low half: 0x00030002 means 2
    // named and 3 numbered, 5 in all.
    const std::uint32_t named = *counts & 0xFFFF;
    const std::uint32_t total = named + (*counts >> 16);
    for (std::uint32_t i = 0; i < total; ++i) {
      // Entries of 8 bytes follow a 16-byte directory header, so entry 2 is at dir + 32.
      const std::uint64_t entry = dir + 16ull + 8ull * i;
      const auto id = TreeU32(entry);
      const auto target = TreeU32(entry + 4);
      if (!id || !target) {
        Damage(result, "damaged resource directory");
        return std::nullopt;
      }
      if (key == nullptr) return target;
      // Here the high bit means that the rest is the offset of a name string; without it the word
      // is the id itself.
      const bool isName = (*id & kHighBit) != 0;
      if (key->IsId ? (!isName && *id == key->Id)
                    : (isName && NameMatches(*id & ~kHighBit, key->Name))) {
        return target;
      }
    }
    return std::nullopt;
  }

  TPeResourceResult& DataOf(std::uint32_t entry, TPeResourceResult& result) const {
    const auto rva = TreeU32(entry);
    const auto size = TreeU32(entry + 4ull);
    if (!rva || !size) {
      Damage(result, "damaged resource entry");
      return result;
    }
    // The data's address is an RVA of the image, not a tree offset, so it goes to Map directly.
    // Map also confirms the whole length, as Bytes needs.
    const auto at = Map(*rva, *size);
    if (!at) {
      Damage(result, "resource data lies outside the file");
      return result;
    }
    result.Data = m_image.Bytes(*at, *size);
    result.Status = TPeStatus::Found;
    return result;
  }

  static void Damage(TPeResourceResult& result, const char* what) {
    result.Status = TPeStatus::Damaged;
    result.Error = what;
  }

  TImage m_image;
  std::uint32_t m_resourceRva = 0;
  std::vector<TSection> m_sections;
};

}  // namespace

TPeResourceKey TPeResourceKey::FromText(std::string_view text) {
  TPeResourceKey key;
  // "#10" becomes id 10, while "#", "#12a" and "#70000" (above 0xFFFF) stay names. At most five
  // digits are read, so a number cannot overflow 32 bits.
  if (text.size() >= 2 && text.size() <= 6 && text[0] == '#') {
    std::uint32_t value = 0;
    bool digits = true;
    for (char c : text.substr(1)) {
      if (c < '0' || c > '9') digits = false;
      // A non-digit spoils the value, but digits is false by then and the value is dropped.
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits && value <= 0xFFFF) {
      key.IsId = true;
      key.Id = static_cast<std::uint16_t>(value);
      return key;
    }
  }
  key.Name = Cp932ToUtf16(text);
  return key;
}

TPeResourceResult FindPeResource(std::span<const std::uint8_t> image, const TPeResourceKey& type,
                                 const TPeResourceKey& name) {
  return TResourceReader(image).Find(type, name);
}

}  // namespace orvi::platform
