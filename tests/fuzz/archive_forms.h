#pragma once

// The four forms in which the player opens a game archive, made from one input: the files are
// written into a scratch folder and opened by name, as the player opens them, so that the archive
// has its data stream and every member can be loaded and opened as a range stream.
//
//   Plain     the input is "game.dat", its index at offset 0
//   Trailer   the input is "game.exe", its index at the offset its last 6 bytes give
//   SideIndex a 4-byte little-endian length L, then L bytes of "game.ext" (the index), then the
//             rest as "game.dat" (the data, which the index's offsets count from)
//   Resource  the input is a Windows executable "other.exe" whose resource DUMMY of type BINTYPE
//             holds the archive
//
// The fuzz entry points and the test that checks their seeds share this header.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "core/vrfiles/archive.h"

namespace orvi::fuzz {

enum class TArchiveForm { Plain, Trailer, SideIndex, Resource };

// A folder of this process for the files of one input, removed when the process ends normally.
class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvi-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  std::string File(const char* name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

inline void WriteBytes(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// Writes the files of `form` made from the input and opens them into `archive`. Errors of the
// archive layer (a damaged index, a missing resource) pass through.
inline void OpenArchiveForm(TScratchFolder& scratch, TArchiveForm form, const std::uint8_t* data,
                            std::size_t size, TVrFileCollection& archive) {
  switch (form) {
    case TArchiveForm::Plain: {
      const std::string name = scratch.File("game.dat");
      WriteBytes(name, data, size);
      archive.Open(name);
      break;
    }
    case TArchiveForm::Trailer: {
      const std::string name = scratch.File("game.exe");
      WriteBytes(name, data, size);
      archive.Open(name);
      break;
    }
    case TArchiveForm::SideIndex: {
      std::size_t indexSize = 0;
      if (size >= 4) {
        indexSize = static_cast<std::size_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                             static_cast<std::uint32_t>(data[3]) << 24);
        data += 4;
        size -= 4;
      }
      if (indexSize > size) indexSize = size;
      const std::string name = scratch.File("game.dat");
      WriteBytes(scratch.File("game.ext"), data, indexSize);
      WriteBytes(name, data + indexSize, size - indexSize);
      archive.Open(name);
      break;
    }
    case TArchiveForm::Resource: {
      const std::string name = scratch.File("other.exe");
      WriteBytes(name, data, size);
      archive.OpenResource(name, "DUMMY", "BINTYPE");
      break;
    }
  }
}

// What reading the members found: how many loaded, how many failed with a system error.
struct TMemberCounts {
  int Loaded = 0;
  int Failed = 0;
};

// Loads every member, then opens each through its range stream and reads it whole, in pieces of
// changing sizes. A member that loads must read back the same through its range stream (stored
// and scrambled members are read in place, compressed ones from their inflated data), and a
// range stream must deliver exactly the size its end reports. Returns false on a disagreement.
inline bool ReadEveryMember(TVrFileCollection& archive, TMemberCounts& counts) {
  for (int i = 0; i < archive.Count(); ++i) {
    const std::string name = archive.GetFile(i).Name();
    if (archive.FindEntry(name) == nullptr) continue;  // the "\EOF\" sentinel
    TMemoryStream loaded;
    bool loads = true;
    try {
      archive.LoadEntry(loaded, name);
    } catch (const EOrviError&) {
      loads = false;
    }
    ++(loads ? counts.Loaded : counts.Failed);
    std::unique_ptr<TStream> range;
    try {
      range = archive.OpenRange(name);
    } catch (const EOrviError&) {
      if (loads) return false;  // the member loads, so its window must open
      continue;
    }
    if (!range) return false;  // every archive opened here has its data stream
    std::vector<std::uint8_t> bytes;
    try {
      const std::int64_t end = range->Seek(0, soFromEnd);
      if (range->Seek(0, soFromBeginning) != 0) return false;
      std::uint8_t buffer[4096];
      for (std::int64_t piece = 1 + i % 7;; piece = 1 + (piece * 5 + 3) % sizeof buffer) {
        const std::int64_t n = range->Read(buffer, piece);
        if (n < 0 || n > piece) return false;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
      }
      if (static_cast<std::int64_t>(bytes.size()) != end) return false;
    } catch (const EOrviError&) {
      if (loads) return false;
      continue;
    }
    if (loads && (loaded.GetSize() != static_cast<std::int64_t>(bytes.size()) ||
                  !std::equal(bytes.begin(), bytes.end(), loaded.Memory()))) {
      return false;
    }
  }
  return true;
}

// One fuzz input of a form: damaged data must raise a system error, never read outside the bytes,
// allocate what they do not hold, or make the two ways of reading a member disagree.
inline void FuzzArchiveForm(TArchiveForm form, const std::uint8_t* data, std::size_t size) {
  static TScratchFolder scratch;
  TVrFileCollection archive;
  try {
    OpenArchiveForm(scratch, form, data, size, archive);
  } catch (const EOrviError&) {
    return;
  }
  // Every entry of an accepted index lies inside the data.
  const std::int64_t dataSize = archive.ArchiveStream ? archive.ArchiveStream->GetSize() : 0;
  for (int i = 0; i < archive.Count(); ++i) {
    const TVrFile& entry = archive.GetFile(i);
    if (entry.Offset < 0 || entry.Size < 0 || entry.Offset + entry.Size > dataSize) {
      if (entry.Name() != kEofEntryName) __builtin_trap();
    }
  }
  TMemberCounts counts;
  if (!ReadEveryMember(archive, counts)) __builtin_trap();
}

}  // namespace orvi::fuzz
