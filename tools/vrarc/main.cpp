// vrarc: makes and reads game archives for the tests and the demo game.
//
//   vrarc pack [--scramble] OUT FOLDER   every file under FOLDER, named by its relative path
//   vrarc list ARCHIVE                   name, storage type, size, CRC and file time of each member
//   vrarc cat ARCHIVE NAME               a member's plain data to standard output
//   vrarc append EXE ARCHIVE OUT         the program with the archive appended (the "qv" form)
//
// Names on the command line and on disk are UTF-8; inside the archive they are Shift-JIS with
// backslashes. Exit status: 0 on success, 1 on a failure (one line on standard error names the
// file and what is wrong), 2 on bad usage.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/vrfiles/archive.h"
#include "graphics/tesk/frame_list.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: vrarc pack [--scramble] OUT FOLDER   pack every file under FOLDER into OUT\n"
    "       vrarc list ARCHIVE                   name, type, size, CRC, time of each member\n"
    "       vrarc cat ARCHIVE NAME               a member's data to standard output\n"
    "                                            (NAME takes \"\\\" or \"/\" between folders)\n"
    "       vrarc append EXE ARCHIVE OUT         EXE with ARCHIVE appended, written to OUT\n"
    "       vrarc --help                         this text\n"
    "exit status: 0 success, 1 failure (the reason on standard error), 2 bad usage\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// A failure the tool reports as "vrarc: WHAT: MESSAGE" (WHAT a file named on the command line,
// UTF-8; MESSAGE system text) and exits 1 for.
struct TFailure {
  std::string What;
  std::string Message;
};

[[noreturn]] void Fail(const std::string& what, const std::string& message) {
  throw TFailure{what, message};
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  orvi::TMemoryStream s;
  s.LoadFromFile(path);
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!orvi::platform::AtomicWriteFile(path, bytes.data(), bytes.size(), &error)) {
    Fail(path, "cannot write: " + error);
  }
}

// The member name of a file below the folder: its relative path in CP932 with backslashes.
std::string MemberName(const fs::path& relative) {
  std::string name;
  for (const fs::path& part : relative) {
    const std::string utf8 = part.string();
    const std::string cp932 = orvi::platform::Utf8ToCp932(utf8);
    if (orvi::platform::Cp932ToUtf8(cp932) != utf8) {
      Fail(relative.string(), "a name Shift-JIS cannot hold");
    }
    if (!name.empty()) name += '\\';
    name += cp932;
  }
  return name;
}

// A member name as typed: "/" between folders is taken as "\" (a trail byte is never 0x2F, but
// the walk steps over whole characters all the same).
std::string TypedMemberName(const std::string& utf8) {
  std::string name = orvi::platform::Utf8ToCp932(utf8);
  for (std::size_t i = 0; i < name.size(); i += orvi::CharByteLength(name, i)) {
    if (name[i] == '/') name[i] = '\\';
  }
  return name;
}

// Opens an existing archive file. A missing name would open as an empty view of a folder, which
// no one asking for an archive means.
void OpenArchive(orvi::TVrFileCollection& archive, const std::string& path) {
  if (orvi::platform::DirectoryExists(path)) Fail(path, "a folder, not an archive file");
  if (!orvi::platform::FileExists(path)) Fail(path, "no such file");
  archive.Open(path);
}

// The files under `folder`, by relative path in name order, without `out` (an earlier archive
// written there is never packed into the new one).
std::vector<fs::path> FilesToPack(const std::string& folder, const std::string& out) {
  std::error_code error;
  const fs::path outPath = fs::weakly_canonical(out, error);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::error_code entryError;
    const fs::path path = fs::weakly_canonical(entry.path(), entryError);
    if (!error && !entryError && path == outPath) continue;
    files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Refuses two files whose names the archive cannot tell apart: lookups ignore ASCII letter case,
// so only one of "A.txt" and "a.txt" could ever be read back.
void CheckDistinctNames(const std::string& folder, const std::vector<fs::path>& files,
                        const std::vector<std::string>& names) {
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return orvi::AnsiCompareText(names[a], names[b]) < 0;
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t a = order[k - 1], b = order[k];
    if (orvi::AnsiSameText(names[a], names[b])) {
      Fail(folder, "\"" + orvi::platform::Utf8ToCp932(files[a].string()) + "\" and \"" +
                       orvi::platform::Utf8ToCp932(files[b].string()) +
                       "\" differ only in letter case, which archive names ignore");
    }
  }
}

int Pack(bool scramble, const std::string& out, const std::string& folder) {
  if (!orvi::platform::DirectoryExists(folder)) Fail(folder, "no such folder");
  const std::vector<fs::path> files = FilesToPack(folder, out);
  std::vector<std::string> names;
  for (const fs::path& f : files) names.push_back(MemberName(f));
  CheckDistinctNames(folder, files, names);
  orvi::TVrFileCollection archive;
  archive.Open(folder);
  for (const std::string& name : names) archive.AddEntry(name);
  std::string failed;
  archive.OnError = [&](const std::string& message) { failed = message; };
  orvi::TZuBigMemoryStream data;
  try {
    archive.SaveToStream(data, scramble);
  } catch (const orvi::EOrviError& e) {
    // "エラー:" and the member, then the reason.
    Fail(folder, failed.empty() ? std::string(e.what()) : failed + ": " + e.what());
  }
  orvi::TMemoryStream& m = *data.Memory;
  WriteAll(out, std::vector<std::uint8_t>(m.Memory(), m.Memory() + m.GetSize()));
  return 0;
}

int List(const std::string& path) {
  orvi::TVrFileCollection archive;
  OpenArchive(archive, path);
  for (int i = 0; i < archive.Count(); ++i) {
    const orvi::TVrFile& e = archive.GetFile(i);
    if (e.Name() == orvi::kEofEntryName) continue;
    std::printf("%s\t%u\t%lld\t%08x\t%08x\n", orvi::platform::Cp932ToUtf8(e.Name()).c_str(),
                e.StorageType, static_cast<long long>(e.Size), static_cast<unsigned>(e.Crc),
                static_cast<unsigned>(e.FileTime));
  }
  return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

int Cat(const std::string& path, const std::string& typedName) {
  orvi::TVrFileCollection archive;
  OpenArchive(archive, path);
  const std::string name = TypedMemberName(typedName);
  if (archive.FindEntry(name) == nullptr) Fail(path, name + ":ファイルがありません");
  orvi::TMemoryStream data;
  try {
    archive.LoadEntry(data, name);
  } catch (const orvi::EOrviError& e) {
    // The inflater's and unscrambler's messages name neither the member nor the archive.
    Fail(path, name + ": " + e.what());
  }
  std::fwrite(data.Memory(), 1, static_cast<std::size_t>(data.GetSize()), stdout);
  if (std::fflush(stdout) != 0) Fail("standard output", "cannot write");
  return 0;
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
  if (bytes.size() > 0x7FFFFFFF) Fail(exe, "the program is too large for the trailer");
  const auto at = static_cast<std::uint32_t>(bytes.size());
  bytes.insert(bytes.end(), data.begin(), data.end());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
  bytes.push_back('q');
  bytes.push_back('v');
  WriteAll(out, bytes);
  return 0;
}

// Runs one command; -1 for a command line that names none.
int Run(const std::vector<std::string>& args) {
  if (args.size() >= 3 && args[0] == "pack") {
    const bool scramble = args[1] == "--scramble";
    if (args.size() != (scramble ? 4u : 3u)) return Usage();
    // ".tsk" files whose own planes are raw are compressed in the archive.
    orvi::InstallTeskUncompressedProbe();
    return Pack(scramble, args[scramble ? 2 : 1], args[scramble ? 3 : 2]);
  }
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 3 && args[0] == "cat") return Cat(args[1], args[2]);
  if (args.size() == 4 && args[0] == "append") return Append(args[1], args[2], args[3]);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  }
  try {
    return Run(args);
  } catch (const TFailure& f) {
    std::fprintf(stderr, "vrarc: %s: %s\n", f.What.c_str(),
                 orvi::platform::Cp932ToUtf8(f.Message).c_str());
  } catch (const orvi::EOrviError& e) {
    // The system's messages name their file already (a damaged archive, an unreadable file).
    std::fprintf(stderr, "vrarc: %s\n", orvi::platform::Cp932ToUtf8(e.what()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrarc: %s\n", e.what());
  }
  return kExitFailure;
}
