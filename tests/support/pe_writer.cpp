/*
 * Lays out a PE image in two steps: BuildResourceSection turns the resources into the bytes of one
 * section, then BuildPeImage sizes the file from them, writes the headers and copies the section
 * in. The section comes first because three header fields hold its size. The section builder
 * itself measures its blocks before it allocates, then fills them with one running cursor per
 * block. Bytes that are not written stay zero.
 */
#include "support/pe_writer.h"

#include <map>

namespace orvi::test {
namespace {

// Low byte first, so 0x8664 is stored as 64 86. Bits above the low 16 are dropped, and the buffer
// must already reach past `at` + 1.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A key of the tree: strings sort before ids, as the format asks.
struct TKey {
  std::u16string Name;
  std::uint16_t Id = 0;
  // Two names compare by UTF-16 code unit, so case matters; two ids compare as numbers. The
  // named-first rule lets writeDirectory give just two counts, since the entries follow in that
  // same order.
  bool operator<(const TKey& o) const {
    if (Name.empty() != o.Name.empty()) return !Name.empty();
    return Name.empty() ? Id < o.Id : Name < o.Name;
  }
};

// Builds the ".rsrc" section's bytes for a section placed at `rva`.
std::vector<std::uint8_t> BuildResourceSection(const std::vector<TPeResource>& resources,
                                               std::uint32_t rva) {
  // The tree holds pointers into `resources`, so nothing is copied until the data is written. If
  // two resources share both type and name, the later one replaces the earlier.
  std::map<TKey, std::map<TKey, const TPeResource*>> tree;
  for (const TPeResource& r : resources) {
    tree[TKey{r.Type, r.TypeId}][TKey{r.Name, r.NameId}] = &r;
  }
  std::size_t names = 0;
  for (const auto& [type, byName] : tree) names += byName.size();

  // Layout: root, type directories, language directories, data entries, strings, data.
  const std::size_t rootSize = 16 + 8 * tree.size();
  // A directory is a 16-byte header plus 8 bytes per entry. For one type and one name, both by id,
  // root, type and language directories take 24 bytes each, so the data entry lies at 72 and the
  // data at 88.
  std::size_t typeDirsSize = 0;
  for (const auto& [type, byName] : tree) typeDirsSize += 16 + 8 * byName.size();
  const std::size_t langDirsSize = names * (16 + 8);
  const std::size_t dataEntriesAt = rootSize + typeDirsSize + langDirsSize;
  std::size_t stringsAt = dataEntriesAt + 16 * names;
  std::size_t stringsSize = 0;
  // A string takes a 2-byte length and 2 bytes per unit, with no terminator. This sum must match
  // what writeKey later writes, or the strings would run into the data.
  const auto addString = [&](const std::u16string& s) { stringsSize += 2 + 2 * s.size(); };
  for (const auto& [type, byName] : tree) {
    if (!type.Name.empty()) addString(type.Name);
    for (const auto& [name, r] : byName) {
      if (!name.Name.empty()) addString(name.Name);
    }
  }
  // Data blocks start on multiples of 8: strings that end at 94 put the first block at 96.
  std::size_t dataAt = (stringsAt + stringsSize + 7) & ~std::size_t{7};
  std::size_t total = dataAt;
  for (const TPeResource& r : resources) total += (r.Data.size() + 7) & ~std::size_t{7};
  std::vector<std::uint8_t> b(total, 0);

  std::size_t stringCursor = stringsAt;
  // Writes the first half of a directory entry. The high bit marks the value as a string's offset
  // from the section start; without it the value is an id. A name used under two types is written
  // twice.
  const auto writeKey = [&](std::size_t entry, const TKey& key) {
    if (key.Name.empty()) {
      Put32(b, entry, key.Id);
      return;
    }
    Put32(b, entry, 0x80000000u | static_cast<std::uint32_t>(stringCursor));
    Put16(b, stringCursor, static_cast<std::uint32_t>(key.Name.size()));
    for (std::size_t i = 0; i < key.Name.size(); ++i)
      Put16(b, stringCursor + 2 + 2 * i, key.Name[i]);
    stringCursor += 2 + 2 * key.Name.size();
  };
  const auto writeDirectory = [&](std::size_t at, const auto& keys) {
    std::uint32_t named = 0, ids = 0;
    for (const auto& [key, value] : keys) (key.Name.empty() ? ids : named)++;
    Put16(b, at + 12, named);
    Put16(b, at + 14, ids);
  };

  writeDirectory(0, tree);
  std::size_t typeDir = rootSize;
  std::size_t langDir = rootSize + typeDirsSize;
  std::size_t dataEntry = dataEntriesAt;
  std::size_t data = dataAt;
  std::size_t rootEntry = 16;
  for (const auto& [type, byName] : tree) {
    writeKey(rootEntry, type);
    // Here the high bit says that the offset leads to another directory.
    Put32(b, rootEntry + 4, 0x80000000u | static_cast<std::uint32_t>(typeDir));
    rootEntry += 8;
    writeDirectory(typeDir, byName);
    std::size_t nameEntry = typeDir + 16;
    for (const auto& [name, r] : byName) {
      writeKey(nameEntry, name);
      Put32(b, nameEntry + 4, 0x80000000u | static_cast<std::uint32_t>(langDir));
      nameEntry += 8;
      Put16(b, langDir + 14, 1);       // one language, by id
      Put32(b, langDir + 16, 0x0411);  // Japanese
      // No high bit: this offset leads to a data entry, which ends the walk.
      Put32(b, langDir + 20, static_cast<std::uint32_t>(dataEntry));
      langDir += 24;
      Put32(b, dataEntry, rva + static_cast<std::uint32_t>(data));  // data entries hold RVAs
      Put32(b, dataEntry + 4, static_cast<std::uint32_t>(r->Data.size()));
      Put32(b, dataEntry + 8, 932);
      dataEntry += 16;
      std::copy(r->Data.begin(), r->Data.end(), b.begin() + static_cast<std::ptrdiff_t>(data));
      // Must round as the sum for `total` does, or the last blocks would not fit.
      data += (r->Data.size() + 7) & ~std::size_t{7};
    }
    // The entry cursor now stands just past this directory, which is where the next type's
    // directory begins.
    typeDir = nameEntry;
  }
  return b;
}

}  // namespace

// SectionFileOffset must leave room for the headers, which end at 0x1A0 for PE32 and 0x1B0 for
// PE32+. The default of 0x200 fits both.
std::vector<std::uint8_t> BuildPeImage(const std::vector<TPeResource>& resources,
                                       const TPeOptions& options) {
  const std::vector<std::uint8_t> rsrc = BuildResourceSection(resources, options.SectionRva);
  // Rounds up to the file alignment written below: 96 bytes give 0x200 and 0x201 bytes give 0x400.
  const std::uint32_t rawSize =
      static_cast<std::uint32_t>((rsrc.size() + 0x1FF) & ~std::size_t{0x1FF});
  std::vector<std::uint8_t> b(options.SectionFileOffset + rawSize, 0);

  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kPeHeaderOffset);
  const std::size_t pe = kPeHeaderOffset;
  b[pe] = 'P';
  b[pe + 1] = 'E';
  const std::size_t coff = pe + 4;
  const std::uint32_t optionalSize = options.Pe32Plus ? 240 : 224;
  Put16(b, coff, options.Pe32Plus ? 0x8664 : 0x014C);  // machine
  Put16(b, coff + 2, 1);                               // one section
  Put16(b, coff + 16, optionalSize);
  Put16(b, coff + 18, 0x0102);  // executable image, 32-bit machine
  const std::size_t optional = coff + 20;
  Put16(b, optional, options.Pe32Plus ? 0x20B : 0x10B);
  Put32(b, optional + 32, 0x1000);  // section alignment
  Put32(b, optional + 36, 0x200);   // file alignment
  // The directory count sits 16 bytes later in PE32+, whose optional header has wider fields.
  const std::size_t countAt = options.Pe32Plus ? 108 : 92;
  Put32(b, optional + countAt, 16);
  // Skips the 4-byte count and two 8-byte directories to reach the third, the resource directory.
  const std::size_t resourceDir = optional + countAt + 4 + 2 * 8;
  Put32(b, resourceDir, options.SectionRva);
  Put32(b, resourceDir + 4, static_cast<std::uint32_t>(rsrc.size()));
  const std::size_t section = optional + optionalSize;
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  std::copy(name, name + 8, b.begin() + static_cast<std::ptrdiff_t>(section));
  // The virtual size is the exact length, while the raw size further down is the padded one.
  Put32(b, section + 8, static_cast<std::uint32_t>(rsrc.size()));
  Put32(b, section + 12, options.SectionRva);
  Put32(b, section + 16, rawSize);
  Put32(b, section + 20, options.SectionFileOffset);
  Put32(b, section + 36, 0x40000040u);  // initialised data, readable
  std::copy(rsrc.begin(), rsrc.end(), b.begin() + options.SectionFileOffset);
  return b;
}

}  // namespace orvi::test
