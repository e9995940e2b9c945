#pragma once

// The game archive: one file (or resource) holding the project, the pages, the pictures, the
// sounds and every other data file under their relative names, with an index in front. The same
// format holds "save.dat".
//
// The index ("vf", version, count, names, offsets, and from version 101 the storage types, file
// times and CRCs) is read from the start of the archive, from a ".ext" side file, or, for an
// archive appended to a program, from the offset in its last 6 bytes (an int32, then "qv").
// Names and offsets are scrambled with TZuRandom generators started with the settings' archive
// increment. Every count, offset and type of an index is checked before it is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bigstreams.h"
#include "core/hash.h"
#include "core/streams.h"

namespace orvi {

namespace platform {
class TGameFolder;
class TResourceModule;
}  // namespace platform

// Storage types: how a member's bytes are stored.
constexpr std::uint8_t stCompressed = 0;           // a zlib stream of the data
constexpr std::uint8_t stStored = 1;               // the data as is
constexpr std::uint8_t stScrambled = 2;            // ScrambleHeader + block-scrambled data
constexpr std::uint8_t stScrambledCompressed = 3;  // ScrambleHeader + block-scrambled zlib stream

constexpr std::int32_t kArchiveIndexVersion = 102;
// Members this size or larger are stored uncompressed.
constexpr std::int64_t kCompressLimit = 5242880;
// The name of the sentinel entry a read index ends with; lookups never find it.
constexpr const char* kEofEntryName = "\\EOF\\";

class TVrFile : public THashCollectionItem {
 public:
  const char* ClassName() const override { return "TVrFile"; }

  std::int64_t Offset = 0;                   // of the stored bytes in the archive stream
  std::unique_ptr<TZuMemoryStream> Content;  // the plain data of a member added in memory
  std::int64_t Size = 0;                     // of the stored bytes
  std::uint8_t StorageType = stCompressed;
  std::int32_t FileTime = 0;  // DOS date and time of the source file
  std::int32_t Crc = 0;
  std::uint8_t CrcFlag = 0;
  // Added for packing from a loose file (AddEntry); an entry read from an index never takes a
  // loose file in place of its own data.
  bool FromLooseFile = false;
};

class TVrFileCollection;

// Called by the writer before (bytes 0) and after each entry; setting cancel stops it.
using TArchiveProgress =
    std::function<void(TVrFileCollection& collection, TVrFile& entry, bool& cancel, int count,
                       int index, std::int64_t bytes)>;
// Told "エラー:" and the entry's name when packing an entry raises (the host shows it); the error
// then goes on to the caller.
using TArchiveErrorReport = std::function<void(const std::string& message)>;
// Whether a layered image file keeps its own data uncompressed (the graphics layer answers).
using TTeskUncompressedProbe = std::function<bool(TStream& file)>;

// The question "is this .tsk file's own data uncompressed?", as the graphics layer sets it; until
// it does, the answer is no.
TTeskUncompressedProbe& TeskUncompressedProbe();

// Whether a file of this name is worth compressing: ".TSK" when its own data are uncompressed;
// never the extensions of media and data files (".WAV.WMA.OGG.AVI.MPG.MPEG.M1V.WMV.ASF.DAT.", and
// any extension that occurs in that text, such as ".MP"); otherwise when it is smaller than
// kCompressLimit.
bool IsWorthCompressing(TStream& file, const std::string& entryName);

// The standard CRC-32 (as zlib and PNG compute it) of the whole stream from its start, read in
// pieces of 1048576 bytes; the stream's position is left at its end.
std::int32_t StreamCrc32(TStream& stream);

// Every program that holds this archive reader carries this text in its file, and such a
// program reads an archive appended to its own file whatever the file is called (see Open); the
// packer looks for it to tell a player from any other program.
extern const char kOwnArchiveReaderMark[];

// The host's checks before it adds an archive: a file whose last two bytes are "qv" (an archive
// appended to a program), and a module whose resource "DUMMY" of type "BINTYPE" ends in "vf".
bool HasArchiveTrailer(const std::string& fileName);
bool HasResourceArchive(const platform::TResourceModule& module);

class TVrFileCollection : public THashCollectionOf<TVrFile> {
 public:
  TVrFileCollection();
  ~TVrFileCollection() override;

  // Frees every entry and the data, then opens the archive `fileName` (a host path). A name that
  // is no existing file makes a folder view: its loose files only. The index is found by the
  // trailer in a file named ".exe" or ".scr" and in the running program's own file, whatever its
  // name; else in the ".ext" side file, else at the start. An index that cannot be right raises
  // "%s:damaged archive" with the file name.
  void Open(const std::string& fileName);
  // Frees every entry and the data, then opens the archive in a resource of `fileName`: of our own
  // program when that is its path, else of that Windows executable read as data (nothing is ever
  // loaded or run). When that file cannot be read the collection stays empty. A resource of size 0
  // raises "リソースが見つかりません".
  void OpenResource(const std::string& fileName, const std::string& resName,
                    const std::string& resType);
  // Reads the index from the stream's position; offsets are checked against `dataSize`, the size
  // of the stream the members live in (the stream's own size when < 0).
  void ReadIndex(TZuBigStream& stream, std::int64_t dataSize = -1);

  // The entry of that name (never the sentinel), or null.
  TVrFile* FindEntry(const std::string& name) const;
  // The plain data of a member into `target` (a memory stream is emptied first), rewound. Serves
  // an entry's Content, then the archive's data, then a loose file of the base folder; raises
  // "%s:ファイルがありません" otherwise.
  void LoadEntry(TStream& target, const std::string& name);
  // A stream over a member: a window onto the archive for stored and scrambled members (read on
  // the fly); the inflated data in memory for compressed ones. Null without data or entry.
  std::unique_ptr<TStream> OpenRange(const std::string& name);
  // A new entry whose data the writer takes from the loose file BaseFolder + name.
  TVrFile& AddEntry(const std::string& name);
  // A new entry with an empty Content.
  TVrFile& AddMemoryEntry(const std::string& name);
  void DeleteEntry(const std::string& name);
  TVrFile& GetFile(int index) { return Items(index); }
  // Adds the names of the members in `folder` ("" for the top), each name once.
  void ListFolder(const std::string& folder, std::vector<std::string>& list) const;
  // Writes a complete archive (index version 102) into `target`; false when a progress handler
  // cancelled. The entries are left as they were: the new archive is read by opening it.
  bool SaveToStream(TZuBigMemoryStream& target, bool scramble);

  std::string BaseFolder;  // host path with a trailing "/", or "" when there are no loose files
  std::unique_ptr<TZuBigStream> ArchiveStream;
  TArchiveProgress OnProgress;
  TArchiveErrorReport OnError;
  std::string FileName;
  // The seeds of scrambled members; the system's random source unless a test sets one.
  std::function<std::int32_t()> ScrambleSeed;

 private:
  void Reset();
  [[noreturn]] void RaiseDamaged() const;
  // The loose file of a member under BaseFolder (never the archive itself), or "".
  std::string LooseFile(const std::string& name) const;
  // What the index records of a packed entry. The entry itself keeps describing the data it has
  // in this collection's own stream, which packing does not move.
  struct TPacked {
    std::uint8_t StorageType = stCompressed;
    std::int32_t FileTime = 0;
    std::int32_t Crc = 0;
    std::uint8_t CrcFlag = 0;
  };
  TPacked PackTo(TVrFile& entry, TZuBigMemoryStream& target, bool scramble);

  std::unique_ptr<platform::TResourceModule> m_ownedModule;  // a Windows executable's resources
  const platform::TResourceModule* m_module = nullptr;       // the module of a resource archive
  std::unique_ptr<platform::TGameFolder> m_looseFiles;
};

}  // namespace orvi
