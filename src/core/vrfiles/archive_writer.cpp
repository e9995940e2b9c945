/*
 * Packs the entries of a collection into a memory stream as a new archive and decides how each
 * member is stored. SaveToStream writes the names, reserves room for the tables, lets PackTo
 * append each member's bytes and then goes back to fill the tables in. The order of the fields and
 * of the random numbers mirrors ReadIndex, so the two have to change together.
 */
#include <zlib.h>

#include <vector>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/rands.h"
#include "core/records.h"
#include "core/scramble_settings.h"
#include "core/scrambles.h"
#include "core/vrfiles/archive.h"
#include "core/zlibstreams.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace orvi {
namespace {

// Lowest byte first whatever the machine's own order, as the index reader puts them together
// again.
void WriteInt32(TZuBigStream& s, std::int32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  s.Write(b, 4);
}

void WriteBytes(TZuBigStream& s, TMemoryStream& data) {
  // A short write would shift every later member away from its recorded offset, so it raises.
  if (s.Write(data.Memory(), data.GetSize()) != data.GetSize())
    throw EOrviError("Stream write error");
}

// The extension of a member name, upper-cased with its dot, or "".
std::string UpperExtension(const std::string& name) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < name.size(); i += CharByteLength(name, i)) {
    if (name[i] == '.') dot = i;
    // A separator drops the dot found so far: "a.b\c" has no extension, while "a\b.ogg" gives
    // ".OGG".
    if (name[i] == '\\' || name[i] == '/') dot = std::string::npos;
  }
  return dot == std::string::npos ? std::string() : AnsiUpperCase(name.substr(dot));
}

}  // namespace

TTeskUncompressedProbe& TeskUncompressedProbe() {
  // Made on the first call, so the graphics layer can replace it at any time, even during
  // start-up.
  static TTeskUncompressedProbe probe = [](TStream&) { return false; };
  return probe;
}

bool IsWorthCompressing(TStream& file, const std::string& entryName) {
  const std::string ext = UpperExtension(entryName);
  if (ext == ".TSK") return TeskUncompressedProbe()(file);
  static const std::string kNeverCompressed = ".WAV.WMA.OGG.AVI.MPG.MPEG.M1V.WMV.ASF.DAT.";
  // The empty text would be found in any string, so a name without an extension must be kept out
  // of the search.
  if (!ext.empty() && kNeverCompressed.find(ext) != std::string::npos) return false;
  return file.GetSize() < kCompressLimit;
}

std::int32_t StreamCrc32(TStream& stream) {
  stream.SetPosition(0);
  std::vector<std::uint8_t> piece(1048576);
  // The start value for an empty run; each piece then continues from the last result. An empty
  // stream gives 0.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::int64_t n;
       (n = stream.Read(piece.data(), static_cast<std::int64_t>(piece.size()))) > 0;) {
    crc = crc32(crc, piece.data(), static_cast<uInt>(n));
  }
  return static_cast<std::int32_t>(crc);
}

// Brings the data to plain form, compresses it if worthwhile, scrambles it if wanted and appends
// it at the target's position. The results go into TPacked and the entry stays unchanged, because
// its old type and offset are still needed to read its old data.
TVrFileCollection::TPacked TVrFileCollection::PackTo(TVrFile& entry, TZuBigMemoryStream& target,
                                                     bool scramble) {
  TPacked packed;
  packed.FileTime = entry.FileTime;
  packed.CrcFlag = entry.CrcFlag;
  // The previous type decides scrambling, and is still what LoadEntry reads the old data by.
  const std::uint8_t previous = entry.StorageType;
  // A member that was scrambled stays scrambled even when the caller asks for none.
  const bool scrambled = scramble || previous == stScrambled || previous == stScrambledCompressed;
  const auto seed = [this] { return ScrambleSeed ? ScrambleSeed() : platform::RandomSeed(); };
  const auto scrambleIt = [&](TMemoryStream& data) {
    ScrambleStream(data, ScrambleBlockSize(data.GetSize()), seed(), true);
  };

  TMemoryStream plain;
  bool compress;
  // The CRC is taken over the plain data or over the stored bytes; `plainCrc` says which.
  bool plainCrc;
  if (entry.Content) {
    CopyStream(plain, *entry.Content, 0);
    compress = plain.GetSize() < kCompressLimit;
    // A compressed member follows its CrcFlag. An uncompressed one is checked over its plain data
    // only when unscrambled, where plain and stored bytes are the same anyway.
    plainCrc = compress ? entry.CrcFlag != 0 : !scrambled;
  } else if (const std::string loose =
                 entry.FromLooseFile ? LooseFile(entry.Name()) : std::string();
             !loose.empty()) {
    TFileStream file(loose, fmOpenRead | fmShareDenyWrite);
    packed.FileTime = platform::FileAgeDos(loose).value_or(0);
    compress = IsWorthCompressing(file, entry.Name());
    CopyStream(plain, file, 0);
    plainCrc = compress ? entry.CrcFlag != 0 : !scrambled;
  } else {
    // Old archive data are decoded and packed afresh. An entry whose loose file is gone also ends
    // here, and LoadEntry raises the missing-file error for it.
    LoadEntry(plain, entry.Name());
    compress = plain.GetSize() < kCompressLimit;
    plainCrc = false;
  }

  TMemoryStream stored;
  CopyStream(stored, plain, 0);
  std::uint8_t type = stStored;
  if (compress) {
    CompressStream(stored, clDefault);
    type = stCompressed;
    // A loose file that hardly shrinks is stored as it is.
    if (entry.FromLooseFile && !entry.Content && stored.GetSize() > plain.GetSize() * 9 / 10) {
      // Of 1000 plain bytes the compressed form may keep 900; at 901 it is dropped. An empty file
      // is stored raw too, as even an empty zlib stream has some bytes.
      stored.SetSize(0);
      CopyStream(stored, plain, 0);
      type = stStored;
    }
  }
  if (scrambled) {
    // Scrambling is the last step, so its block size follows the stored size and not the plain
    // one.
    scrambleIt(stored);
    type = type == stCompressed ? stScrambledCompressed : stScrambled;
  }
  packed.StorageType = type;
  packed.Crc = StreamCrc32(plainCrc ? plain : stored);
  WriteBytes(target, stored);
  return packed;
}

bool TVrFileCollection::SaveToStream(TZuBigMemoryStream& target, bool scramble) {
  std::vector<TVrFile*> entries;
  for (int i = 0; i < Count(); ++i) {
    // Leaves out the sentinel of an opened archive; ReadIndex adds a new one when the result is
    // opened.
    if (!AnsiSameText(Items(i).Name(), kEofEntryName)) entries.push_back(&Items(i));
  }
  const auto n = static_cast<std::int32_t>(entries.size());
  // Offsets count from the start of the index, wherever in the target it begins.
  const std::int64_t base = target.GetPosition();
  target.Write("vf", 2);
  WriteInt32(target, kArchiveIndexVersion);
  WriteInt32(target, n);
  {
    TZuRandom random(ScrambleSettings().ArchiveIncrement);
    for (TVrFile* e : entries) {
      // Scrambled in a copy, so the entry keeps its readable name. The generator runs on across
      // all names, as in ReadIndex.
      std::string name = e->Name();
      for (char& c : name) c = static_cast<char>(c ^ static_cast<char>(random.Next() & 0xFF));
      WriteInt32(target, static_cast<std::int32_t>(name.size()));
      target.Write(name.data(), static_cast<std::int64_t>(name.size()));
    }
  }
  const std::int64_t tableAt = target.GetPosition();
  // Eight bytes for each of n + 1 offsets, and ten per member: type 1, time 4, CRC 4, flag 1.
  // Three members need 32 + 30 = 62 bytes. Zeros hold the place because the offsets are known only
  // after packing.
  const std::int64_t tableSize =
      (static_cast<std::int64_t>(n) + 1) * 8 + static_cast<std::int64_t>(n) * 10;
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(tableSize), 0);
  target.Write(zeros.data(), tableSize);

  std::vector<std::int64_t> offsets;
  std::vector<TPacked> packed;
  for (std::int32_t i = 0; i < n; ++i) {
    TVrFile& entry = *entries[static_cast<std::size_t>(i)];
    bool cancel = false;
    if (OnProgress) {
      OnProgress(*this, entry, cancel, n, i, 0);
      // A cancelled archive is left half-written in the target with its tables still zero, so the
      // caller has to discard it.
      if (cancel) return false;
    }
    const std::int64_t start = target.GetPosition();
    offsets.push_back(start - base);
    try {
      packed.push_back(PackTo(entry, target, scramble));
    } catch (...) {
      if (OnError) OnError("エラー:" + entry.Name());
      throw;
    }
    if (OnProgress) {
      OnProgress(*this, entry, cancel, n, i, target.GetPosition() - start);
      if (cancel) return false;
    }
  }
  // The end of the data, from which the reader works out the last member's size.
  offsets.push_back(target.GetPosition() - base);

  target.SetPosition(tableAt);
  TZuRandom random(ScrambleSettings().ArchiveIncrement);
  for (std::int64_t offset : offsets) {
    // One key per offset from a newly started generator; a negative key also inverts the high
    // word, just as ReadIndex undoes it.
    const std::int32_t key = random.Next();
    const auto low = static_cast<std::uint32_t>(offset) ^ static_cast<std::uint32_t>(key);
    const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> 32) ^
                      (key < 0 ? 0xFFFFFFFFu : 0u);
    WriteInt32(target, static_cast<std::int32_t>(low));
    WriteInt32(target, static_cast<std::int32_t>(high));
  }
  // Columns, not records: each table is complete before the next begins.
  for (const TPacked& p : packed) target.Write(&p.StorageType, 1);
  for (const TPacked& p : packed) WriteInt32(target, p.FileTime);
  for (const TPacked& p : packed) WriteInt32(target, p.Crc);
  for (const TPacked& p : packed) target.Write(&p.CrcFlag, 1);
  // The tables were written in the middle, so the position is moved back behind the last member's
  // data.
  target.SetPosition(target.GetSize());
  return true;
}

}  // namespace orvi
