// vrarc: makes and reads game archives for the tests and the demo game.
//
//   vrarc pack [--scramble] OUT FOLDER   every file under FOLDER, named by its relative path
//   vrarc list ARCHIVE                   name, storage type, size, CRC and file time of each member
//   vrarc cat ARCHIVE NAME               a member's plain data to standard output
//   vrarc append EXE ARCHIVE OUT         the program with the archive appended (the "qv" form)
//
// Names on the command line and on disk are UTF-8; inside the archive they are Shift-JIS with
// backslashes.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/vrfiles/archive.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vrarc pack [--scramble] OUT FOLDER\n"
               "       vrarc list ARCHIVE\n"
               "       vrarc cat ARCHIVE NAME\n"
               "       vrarc append EXE ARCHIVE OUT\n");
  return 2;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  orvi::TMemoryStream s;
  s.LoadFromFile(path);
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!orvi::platform::AtomicWriteFile(path, bytes.data(), bytes.size(), &error)) {
    throw orvi::EOrviError("cannot write " + orvi::platform::Utf8ToCp932(path) + ": " + error);
  }
}

// The member name of a file below the folder: its relative path in CP932 with backslashes.
std::string MemberName(const fs::path& relative) {
  std::string name;
  for (const fs::path& part : relative) {
    const std::string utf8 = part.string();
    const std::string cp932 = orvi::platform::Utf8ToCp932(utf8);
    if (orvi::platform::Cp932ToUtf8(cp932) != utf8) {
      throw orvi::EOrviError("a name Shift-JIS cannot hold: " + cp932);
    }
    if (!name.empty()) name += '\\';
    name += cp932;
  }
  return name;
}

int Pack(bool scramble, const std::string& out, const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  orvi::TVrFileCollection archive;
  archive.Open(folder);
  for (const fs::path& f : files) archive.AddEntry(MemberName(f));
  archive.OnError = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", orvi::platform::Cp932ToUtf8(message).c_str());
  };
  orvi::TZuBigMemoryStream data;
  archive.SaveToStream(data, scramble);
  orvi::TMemoryStream& m = *data.Memory;
  WriteAll(out, std::vector<std::uint8_t>(m.Memory(), m.Memory() + m.GetSize()));
  return 0;
}

int List(const std::string& path) {
  orvi::TVrFileCollection archive;
  archive.Open(path);
  for (int i = 0; i < archive.Count(); ++i) {
    const orvi::TVrFile& e = archive.GetFile(i);
    if (e.Name() == orvi::kEofEntryName) continue;
    std::printf("%s\t%u\t%lld\t%08x\t%08x\n", orvi::platform::Cp932ToUtf8(e.Name()).c_str(),
                e.StorageType, static_cast<long long>(e.Size), static_cast<unsigned>(e.Crc),
                static_cast<unsigned>(e.FileTime));
  }
  return 0;
}

int Cat(const std::string& path, const std::string& name) {
  orvi::TVrFileCollection archive;
  archive.Open(path);
  orvi::TMemoryStream data;
  archive.LoadEntry(data, orvi::platform::Utf8ToCp932(name));
  std::fwrite(data.Memory(), 1, static_cast<std::size_t>(data.GetSize()), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Warns when nothing would read the archive appended to `out`: only one of our players reads its
// own file's trailer whatever the file is called, and any other program's trailer is read only
// from a file named ".exe" or ".scr".
void WarnIfNoPlayerReads(const std::vector<std::uint8_t>& program, const std::string& out) {
  const std::string_view mark = orvi::kOwnArchiveReaderMark;
  if (std::search(program.begin(), program.end(), mark.begin(), mark.end()) != program.end())
    return;
  std::string ext = fs::path(out).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".exe" || ext == ".scr") return;
  std::fprintf(stderr,
               "vrarc: warning: %s: no player will read its archive: the program is not a player "
               "of ours, which reads its own file under any name, and other files are read for "
               "an appended archive only when named .exe or .scr\n",
               out.c_str());
}

int Append(const std::string& exe, const std::string& archive, const std::string& out) {
  std::vector<std::uint8_t> bytes = ReadAll(exe);
  WarnIfNoPlayerReads(bytes, out);
  const std::vector<std::uint8_t> data = ReadAll(archive);
  if (bytes.size() > 0x7FFFFFFF) throw orvi::EOrviError("the program is too large for the trailer");
  const auto at = static_cast<std::uint32_t>(bytes.size());
  bytes.insert(bytes.end(), data.begin(), data.end());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
  bytes.push_back('q');
  bytes.push_back('v');
  WriteAll(out, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 3 && args[0] == "pack") {
      const bool scramble = args[1] == "--scramble";
      if (args.size() != (scramble ? 4u : 3u)) return Usage();
      return Pack(scramble, args[scramble ? 2 : 1], args[scramble ? 3 : 2]);
    }
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    if (args.size() == 3 && args[0] == "cat") return Cat(args[1], args[2]);
    if (args.size() == 4 && args[0] == "append") return Append(args[1], args[2], args[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrarc: %s\n", orvi::platform::Cp932ToUtf8(e.what()).c_str());
    return 1;
  }
  return Usage();
}
