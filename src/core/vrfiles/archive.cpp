/*
 * Opens a game archive, turns its index into named entries and serves the data of members from
 * them. Open and OpenResource choose the stream that holds the data, place it at the index and
 * leave the parsing to ReadIndex. LoadEntry then gives a member's plain data in one piece, while
 * OpenRange gives a stream over it. An entry read from an index holds only an offset, a size and a
 * storage type, so it is useful just as long as ArchiveStream, and for resources the module behind
 * it, stays open. Reset therefore comes before each new opening.
 */
#include "core/vrfiles/archive.h"

#include <algorithm>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/rands.h"
#include "core/rangestreams.h"
#include "core/records.h"
#include "core/scramble_settings.h"
#include "core/scrambles.h"
#include "core/zlibstreams.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/gamepath.h"
#include "platform/resources.h"

namespace orvi {
namespace {

// Reads fixed-width values and length-prefixed strings through the read-ahead reader, holding
// every count to the bytes the stream has left.
class TIndexReader {
 public:
  // The budget is the distance from the stream's position to its end, so the stream must already
  // stand at the first field to read. The callback is held by reference and has to outlive the
  // reader.
  TIndexReader(TZuBigStream& stream, const std::function<void()>& damaged)
      : m_buffer(stream), m_left(stream.GetSize() - stream.GetPosition()), m_damaged(damaged) {}

  std::int64_t Left() const { return m_left; }
  // The callback must throw: if it returned, the code would go on as though the bytes had been
  // there and m_left could fall below zero.
  void Bytes(void* out, std::int64_t n) {
    if (n > m_left || m_buffer.Read(out, n) != n) m_damaged();
    m_left -= n;
  }
  std::int32_t Int32() {
    std::uint8_t b[4];
    Bytes(b, 4);
    // Little-endian: the bytes 66 00 00 00 (hex) give 102. The top byte is widened to unsigned
    // first, because shifting an int of 0x80 or more by 24 would reach its sign bit.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::string String() {
    const std::int32_t n = Int32();
    if (n <= 0) return std::string();
    // Tested before the string is allocated, so a damaged length of 0x7FFFFFFF raises instead of
    // asking for 2 GB.
    if (n > m_left) m_damaged();
    std::string s(static_cast<std::size_t>(n), '\0');
    Bytes(s.data(), n);
    return s;
  }

 private:
  TZuBuffBigStream m_buffer;
  std::int64_t m_left;
  const std::function<void()>& m_damaged;
};

bool HasExtension(const std::string& hostPath, std::initializer_list<const char*> extensions) {
  const std::size_t dot = hostPath.rfind('.');
  const std::size_t slash = hostPath.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/game" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = AnsiLowerCase(hostPath.substr(dot));
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// The host path with its extension replaced by `ext`.
std::string ChangeFileExt(const std::string& hostPath, const char* ext) {
  const std::size_t dot = hostPath.rfind('.');
  const std::size_t slash = hostPath.rfind('/');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  // "/g/data.bin" with ".ext" gives "/g/data.ext"; "/g.d/data" has nothing to cut and gives
  // "/g.d/data.ext".
  return (hasExt ? hostPath.substr(0, dot) : hostPath) + ext;
}

}  // namespace

// Kept in the program's file even though nothing reads it at run time.
[[gnu::used]] const char kOwnArchiveReaderMark[] = "orvi:reads-its-own-archive-trailer";

bool HasArchiveTrailer(const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    char tail[2];
    // Four bytes of offset and two of mark are the least a trailer needs; the test also keeps the
    // seek below inside the file.
    if (file.GetSize() < 6) return false;
    file.Seek(-2, soFromEnd);
    return file.Read(tail, 2) == 2 && tail[0] == 'q' && tail[1] == 'v';
  } catch (const EOrviError&) {
    // A file that cannot be opened or read counts as one without an archive, so callers need no
    // handler of their own.
    return false;
  }
}

bool HasResourceArchive(const platform::TResourceModule& module) {
  const auto data = module.Find("BINTYPE", "DUMMY");
  // The size test comes first because the two subtractions would wrap around on a shorter
  // resource.
  return data && data->size() >= 2 && (*data)[data->size() - 2] == 'v' &&
         (*data)[data->size() - 1] == 'f';
}

TVrFileCollection::TVrFileCollection() {
  // Set before the first entry is added, so every name is entered and looked up under the same
  // mode.
  CompareMode = CM_JAPANESE;
}

TVrFileCollection::~TVrFileCollection() {
  Clear();
  ArchiveStream.reset();  // before the module whose resource it reads
}

// The order matters: the stream goes before the module whose resource it reads. m_module may point
// into m_ownedModule, so it is cleared along with it.
void TVrFileCollection::Reset() {
  Clear();
  ArchiveStream.reset();
  m_ownedModule.reset();
  m_module = nullptr;
  m_looseFiles.reset();
  BaseFolder.clear();
}

void TVrFileCollection::RaiseDamaged() const {
  throw EOrviError(platform::HostPathText(FileName) + ":damaged archive");
}

void TVrFileCollection::Open(const std::string& fileName) {
  Reset();
  FileName = fileName;
  if (fileName.empty()) return;  // the archive of in-memory members: no loose files either
  if (!platform::FileExists(fileName)) {
    // ArchiveStream stays null in a folder view, which is how the other methods tell it from a
    // real archive.
    BaseFolder = fileName.back() == '/' ? fileName : fileName + "/";
    m_looseFiles = std::make_unique<platform::TGameFolder>(BaseFolder);
    return;
  }
  const std::size_t slash = fileName.rfind('/');
  // The cut keeps the slash: "/g/data.bin" gives "/g/". A bare name gives "./", so loose files are
  // sought in the current folder.
  BaseFolder = slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
  m_looseFiles = std::make_unique<platform::TGameFolder>(BaseFolder);
  ArchiveStream = std::make_unique<TZuBigFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  const std::int64_t size = ArchiveStream->GetSize();
  // A Linux program has no ".exe" name, so the running program's own file is read for its
  // trailer whatever it is called; every other file only by the name a Windows program has.
  if (HasExtension(fileName, {".exe", ".scr"}) || platform::IsProgramFile(fileName)) {
    // The trailer: the index's offset, then "qv" (which the host checked before adding the file).
    if (size < 6) RaiseDamaged();
    std::uint8_t b[4];
    // In a file of 1000 bytes the offset is read at 994 and the mark fills 998 and 999, so an
    // index may start at 0 to 994.
    ArchiveStream->SetPosition(size - 6);
    if (ArchiveStream->Read(b, 4) != 4) RaiseDamaged();
    const std::int64_t at = static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                                      static_cast<std::uint32_t>(b[3]) << 24);
    if (at < 0 || at > size - 6) RaiseDamaged();
    // ReadIndex takes this position as its base, so members are counted from the start of the
    // appended archive and not from the start of the program.
    ArchiveStream->SetPosition(at);
    ReadIndex(*ArchiveStream);
    return;
  }
  const std::string side = ChangeFileExt(fileName, ".ext");
  if (platform::FileExists(side)) {
    TZuBigFileStream index(side, fmOpenRead | fmShareDenyWrite);
    // The members live in the main file, so their offsets are checked against its size and not
    // against that of the side file, which is closed again on return.
    ReadIndex(index, size);
    return;
  }
  ArchiveStream->SetPosition(0);
  ReadIndex(*ArchiveStream);
}

void TVrFileCollection::OpenResource(const std::string& fileName, const std::string& resName,
                                     const std::string& resType) {
  Reset();
  if (platform::SameFile(fileName, platform::ProgramFile())) {
    // The running program's module is only borrowed; m_ownedModule stays null, so Reset never
    // frees it.
    m_module = &platform::ProgramModule();
  } else {
    // Another program's resources are read as data from its file; its code is never loaded.
    m_ownedModule = platform::TPeFileModule::Open(fileName);
    if (!m_ownedModule) return;
    m_module = m_ownedModule.get();
  }
  // Kept in a local until its size is known, so a resource that is not there leaves ArchiveStream
  // null.
  auto stream = std::make_unique<TZuBigResourceStream>(*m_module, resType, resName);
  if (stream->GetSize() == 0) throw EOrviError("リソースが見つかりません");
  ArchiveStream = std::move(stream);
  ArchiveStream->SetPosition(0);
  ReadIndex(*ArchiveStream);
}

// Works in two passes: the whole index is read into plain vectors and checked first, and entries
// are added only afterwards. A damaged index therefore raises before it has added a single entry.
void TVrFileCollection::ReadIndex(TZuBigStream& stream, std::int64_t dataSize) {
  const std::function<void()> damaged = [this] { RaiseDamaged(); };
  // Taken before the signature is read, since member offsets count from the first byte of the
  // index.
  const std::int64_t base = stream.GetPosition();
  if (dataSize < 0) dataSize = stream.GetSize();
  std::int32_t version = 0;
  {
    char signature[2] = {};
    if (stream.Read(signature, 2) == 2 && signature[0] == 'v' && signature[1] == 'f') {
      std::uint8_t b[4];
      if (stream.Read(b, 4) != 4) RaiseDamaged();
      version = static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                          static_cast<std::uint32_t>(b[3]) << 24);
    } else {
      // Without the signature the two bytes are part of the count, so the stream goes back and the
      // version stays 0.
      stream.SetPosition(base);
    }
  }
  std::vector<std::string> names;
  std::vector<std::int64_t> offsets;
  std::vector<std::uint8_t> types, flags;
  std::vector<std::int32_t> times, crcs;
  {
    TIndexReader in(stream, damaged);
    const std::int32_t count = in.Int32();
    // Every name takes at least its 4-byte length, every offset at least 4 bytes more.
    if (count < 0 || static_cast<std::int64_t>(count) * 8 > in.Left()) RaiseDamaged();
    names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) names.push_back(in.String());
    if (version >= 100) {
      // One generator runs through all names without a restart, one number per byte: names of 3
      // and 5 bytes take numbers 1 to 3 and 4 to 8. The lengths themselves are not scrambled.
      // Skipping or reordering a name would garble every later one.
      TZuRandom random(ScrambleSettings().ArchiveIncrement);
      for (std::string& name : names) {
        for (char& c : name) c = static_cast<char>(c ^ static_cast<char>(random.Next() & 0xFF));
      }
    }
    // A fresh generator, so the offset keys do not depend on how many name bytes came before.
    TZuRandom random(ScrambleSettings().ArchiveIncrement);
    // There is one offset more than there are members: the last marks the end of the data and so
    // gives the last member its size.
    for (std::int32_t i = 0; i <= count; ++i) {
      std::int64_t offset;
      if (version >= 101) {
        const auto low = static_cast<std::uint32_t>(in.Int32());
        const auto high = static_cast<std::uint32_t>(in.Int32());
        // The 32-bit key acts as if sign-extended to 64 bits. A key of -2 flips the low word with
        // 0xFFFFFFFE and the high word with 0xFFFFFFFF; a key of 5 leaves the high word alone.
        const std::int32_t key = random.Next();
        offset = static_cast<std::int64_t>(
            static_cast<std::uint64_t>(high ^ (key < 0 ? 0xFFFFFFFFu : 0u)) << 32 |
            (low ^ static_cast<std::uint32_t>(key)));
      } else {
        // Before version 101 offsets have 32 bits, and only version 100 scrambles them.
        std::int32_t value = in.Int32();
        if (version == 100) value ^= random.Next();
        offset = value;
      }
      // Offsets never decrease and stay inside the data.
      if (offset < (offsets.empty() ? 0 : offsets.back()) || offset > dataSize - base)
        RaiseDamaged();
      // The check above makes each difference between neighbours zero or more. With a base of 500
      // and a dataSize of 2000 it allows offsets up to 1500, so base plus offset stays within the
      // data.
      offsets.push_back(offset);
    }
    if (version >= 101) {
      // These tables are stored as columns: all types, then all times, then all CRCs, then from
      // version 102 all flags. For older versions the vectors stay empty, which the loop below
      // tests.
      types.resize(static_cast<std::size_t>(count));
      in.Bytes(types.data(), count);
      if (std::any_of(types.begin(), types.end(),
                      [](std::uint8_t t) { return t > stScrambledCompressed; })) {
        RaiseDamaged();
      }
      for (std::int32_t i = 0; i < count; ++i) times.push_back(in.Int32());
      for (std::int32_t i = 0; i < count; ++i) crcs.push_back(in.Int32());
      if (version >= 102) {
        flags.resize(static_cast<std::size_t>(count));
        in.Bytes(flags.data(), count);
      }
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    TVrFile& entry = AddNamed(names[i]);
    // Sizes are not stored: offsets 100 and 140 make a member of 40 bytes.
    entry.Size = offsets[i + 1] - offsets[i];
    entry.Offset = offsets[i] + base;
    // Without a type table the entry keeps its default, stCompressed, so members of such archives
    // are read as zlib streams.
    if (!types.empty()) {
      entry.StorageType = types[i];
      entry.FileTime = times[i];
      entry.Crc = crcs[i];
    }
    if (!flags.empty()) entry.CrcFlag = flags[i];
  }
  // Added last and counted by Count(), so code that walks the items by index has to skip it by
  // name. The offset list holds at least one value even when the archive has no members.
  TVrFile& eof = AddNamed(kEofEntryName);
  eof.Offset = offsets.back();
}

TVrFile* TVrFileCollection::FindEntry(const std::string& name) const {
  if (AnsiSameText(name, kEofEntryName)) return nullptr;
  return Find(name);
}

std::string TVrFileCollection::LooseFile(const std::string& name) const {
  if (!m_looseFiles) return std::string();
  const std::optional<std::string> path = m_looseFiles->FindFile(name);
  if (!path || (!FileName.empty() && platform::SameFile(*path, FileName))) return std::string();
  return *path;
}

void TVrFileCollection::LoadEntry(TStream& target, const std::string& name) {
  // A memory target doubles as the work buffer, since unscrambling and inflating happen in place.
  // Any other stream gets the finished data copied from a local buffer.
  auto* memoryTarget = dynamic_cast<TMemoryStream*>(&target);
  if (memoryTarget != nullptr) memoryTarget->SetSize(0);
  TVrFile* entry = FindEntry(name);
  if (entry != nullptr && entry->Content) {
    // An entry added in memory is served from its Content, which the original ignored here.
    CopyStream(target, *entry->Content, 0);
    target.SetPosition(0);
    return;
  }
  // An entry added for packing has no data of its own yet: its loose file stands for it.
  if (ArchiveStream && entry != nullptr && !entry->FromLooseFile) {
    if (entry->Size == 0) return;  // an empty member, whatever its type
    TMemoryStream local;
    TMemoryStream& data = memoryTarget != nullptr ? *memoryTarget : local;
    ArchiveStream->SetPosition(entry->Offset);
    // A short copy means the stream ended inside the member, so nothing is decoded from it.
    if (ArchiveStream->CopyTo(data, entry->Size) != entry->Size) RaiseDamaged();
    // Unscrambling comes before inflating, the reverse of the order in which PackTo applies them.
    if (entry->StorageType == stScrambled || entry->StorageType == stScrambledCompressed)
      UnscrambleStream(data);
    if (entry->StorageType == stCompressed || entry->StorageType == stScrambledCompressed)
      DecompressStream(data);
    if (&data != &target) CopyStream(target, data, 0);
    target.SetPosition(0);
    return;
  }
  // Reached when there is no entry, when there is no archive data, or for an entry from AddEntry.
  // A member read from an index never gets here while ArchiveStream is open.
  const std::string loose = LooseFile(name);
  if (!loose.empty()) {
    TFileStream file(loose, fmOpenRead | fmShareDenyWrite);
    CopyStream(target, file, 0);
    target.SetPosition(0);
    return;
  }
  throw EOrviError(name + ":ファイルがありません");
}

std::unique_ptr<TStream> TVrFileCollection::OpenRange(const std::string& name) {
  TVrFile* entry = FindEntry(name);
  if (entry == nullptr) return nullptr;
  if (entry->Content || entry->StorageType == stCompressed ||
      entry->StorageType == stScrambledCompressed) {
    // No window can serve a compressed member: its inflated data in memory can.
    if (!ArchiveStream && !entry->Content) return nullptr;
    // LoadEntry does all the decoding and rewinds the stream, so the caller starts at the first
    // plain byte.
    auto memory = std::make_unique<TMemoryStream>();
    LoadEntry(*memory, name);
    return memory;
  }
  if (!ArchiveStream) return nullptr;
  if (entry->Size == 0) return std::make_unique<TMemoryStream>();  // a window of size 0 means "all"
  const bool scrambled = entry->StorageType == stScrambled;
  if (m_module != nullptr) {
    // The cast holds because m_module is set only by OpenResource, which makes ArchiveStream a
    // resource stream, and Reset clears both.
    const auto& resource = static_cast<TZuBigResourceStream&>(*ArchiveStream);
    if (scrambled) {
      return std::make_unique<TResourceScrambleRangeStream>(
          *m_module, resource.ResName, entry->Size, entry->Offset, resource.ResType);
    }
    return std::make_unique<TResourceRangeStream>(*m_module, resource.ResName, entry->Size,
                                                  entry->Offset, resource.ResType);
  }
  if (scrambled)
    return std::make_unique<TFileScrambleRangeStream>(FileName, entry->Size, entry->Offset);
  // The window is made from the file's name rather than from ArchiveStream, whose position
  // LoadEntry moves about.
  return std::make_unique<TFileRangeStream>(FileName, entry->Size, entry->Offset);
}

TVrFile& TVrFileCollection::AddEntry(const std::string& name) {
  TVrFile& entry = AddNamed(name);
  // LoadEntry and PackTo go by this flag: the data come from the loose file even while an archive
  // is open.
  entry.FromLooseFile = true;
  return entry;
}

TVrFile& TVrFileCollection::AddMemoryEntry(const std::string& name) {
  TVrFile& entry = AddNamed(name);
  entry.Content = std::make_unique<TZuMemoryStream>();
  return entry;
}

void TVrFileCollection::DeleteEntry(const std::string& name) {
  // FindEntry hides the sentinel, so it cannot be deleted this way; an unknown name is ignored.
  if (TVrFile* entry = FindEntry(name)) Remove(*entry);
}

void TVrFileCollection::ListFolder(const std::string& folder,
                                   std::vector<std::string>& list) const {
  std::string wanted = folder;
  for (std::size_t i = 0; i < wanted.size(); i += CharByteLength(wanted, i)) {
    if (wanted[i] == '/') wanted[i] = '\\';
  }
  if (!wanted.empty() && wanted.back() != '\\') wanted += '\\';
  // A lone "\" or "/" means the top, the same as an empty name.
  if (wanted.size() == 1 && wanted[0] == '\\') wanted.clear();
  for (int i = 0; i < Count(); ++i) {
    const std::string& name = Items(i).Name();
    if (AnsiSameText(name, kEofEntryName)) continue;
    // The folder part runs through the last separator: "bmp\a.png" gives a cut of 4 and "bmp\".
    // Members of "bmp\x\" do not match "bmp\", so subfolders are not listed. Stepping by whole
    // characters keeps a trail byte 0x5C from passing as a separator.
    std::size_t cut = 0;
    for (std::size_t k = 0; k < name.size(); k += CharByteLength(name, k)) {
      if (name[k] == '\\' || name[k] == '/') cut = k + 1;
    }
    if (!AnsiSameText(std::string_view(name).substr(0, cut), wanted)) continue;
    // Each name once, across every archive that adds to the list.
    if (std::none_of(list.begin(), list.end(),
                     [&](const std::string& s) { return AnsiSameText(s, name); })) {
      list.push_back(name);
    }
  }
}

}  // namespace orvi
