// The game archive: indexes of every version built byte by byte, the writer against zlib, the
// storage rule, and damaged indexes.

#include "core/vrfiles/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "core/records.h"
#include "core/scrambles.h"
#include "core/zlibstreams.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/resources.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/pe_writer.h"
#include "support/temp_dir.h"

namespace {

using orvi::TMemoryStream;
using orvi::TVrFileCollection;
using orvi::test::TFixtureMember;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes Text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>("abcde \x83\x5C\n"[rng() % 9]);
  return b;
}

Bytes Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes Load(TVrFileCollection& c, const std::string& name) {
  TMemoryStream s;
  c.LoadEntry(s, name);
  EXPECT_EQ(s.GetPosition(), 0);
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

std::vector<TFixtureMember> Members(bool withTypes) {
  std::vector<TFixtureMember> m = {
      {"pages\\start.qsb", Text(3000, 1), 0, 0x5A215C00, 77, 1},
      {"bg\\title.png", Noise(700, 2), 1, 0, 0, 0},
      {"表\\ソ.txt", Text(5000, 3), 2, 0, 0, 0},  // trail bytes 5C in the folder and file names
      {"empty.dat", {}, 1, 0, 0, 0},
      {"se\\a.wav", Text(9000, 4), 3, 0, 0, 0},
  };
  if (!withTypes) {
    for (auto& x : m) x.Type = 0;
  }
  return m;
}

void WriteArchive(const std::string& name, const Bytes& b) {
  orvi::test::WriteFileBytes(name, b);
}

// The archive the writer made, opened over a copy of its bytes.
std::unique_ptr<TVrFileCollection> Reopen(orvi::TZuBigMemoryStream& written) {
  auto back = std::make_unique<TVrFileCollection>();
  auto data = std::make_unique<orvi::TZuBigMemoryStream>();
  data->Memory->Write(written.Memory->Memory(), written.GetSize());
  data->SetPosition(0);
  back->ArchiveStream = std::move(data);
  back->ReadIndex(*back->ArchiveStream);
  return back;
}

TEST(ArchiveReader, EveryIndexVersion) {
  orvi::test::TTempDir dir;
  for (std::int32_t version : {0, 100, 101, 102}) {
    SCOPED_TRACE(version);
    const auto members = Members(version >= 101);
    const std::string name = dir.File("game" + std::to_string(version) + ".dat");
    WriteArchive(name, orvi::test::BuildArchive(version, members));
    TVrFileCollection c;
    c.Open(name);
    ASSERT_EQ(c.Count(), static_cast<int>(members.size()) + 1);  // and the sentinel
    for (const TFixtureMember& m : members) {
      SCOPED_TRACE(m.Name);
      EXPECT_EQ(Load(c, m.Name), m.Plain);
      EXPECT_EQ(c.FindEntry(m.Name)->StorageType, m.Type);
    }
    // Names are found without regard to case.
    EXPECT_EQ(Load(c, "BG\\Title.PNG"), members[1].Plain);
    EXPECT_EQ(c.FindEntry("\\EOF\\"), nullptr);
    const orvi::TVrFile& first = *c.FindEntry("pages\\start.qsb");
    EXPECT_EQ(first.FileTime, version >= 101 ? 0x5A215C00 : 0);
    EXPECT_EQ(first.Crc, version >= 101 ? 77 : 0);
    EXPECT_EQ(first.CrcFlag, version >= 102 ? 1 : 0);
    EXPECT_EQ(orvi::test::ErrorOf([&] { Load(c, "none.png"); }), "none.png:ファイルがありません");
  }
}

TEST(ArchiveReader, SideIndexTrailerAndFolderView) {
  orvi::test::TTempDir dir;
  const auto members = Members(true);
  Bytes data;
  const Bytes index = orvi::test::BuildSideIndex(102, members, data);
  WriteArchive(dir.File("disc.dat"), data);
  WriteArchive(dir.File("disc.ext"), index);
  TVrFileCollection side;
  side.Open(dir.File("disc.dat"));
  EXPECT_EQ(Load(side, "se\\a.wav"), members[4].Plain);

  // Appended to a real program: a copy of a Debian executable, the archive, its offset, "qv".
  Bytes exe = orvi::test::ReadFileBytes("/usr/bin/true");
  ASSERT_GT(exe.size(), 1000u);
  const auto at = static_cast<std::uint32_t>(exe.size());
  const Bytes archive = orvi::test::BuildArchive(102, members);
  exe.insert(exe.end(), archive.begin(), archive.end());
  for (int i = 0; i < 4; ++i) exe.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
  exe.push_back('q');
  exe.push_back('v');
  const std::string game = dir.File("Game.EXE");
  WriteArchive(game, exe);
  EXPECT_TRUE(orvi::HasArchiveTrailer(game));
  EXPECT_FALSE(orvi::HasArchiveTrailer("/usr/bin/true"));
  TVrFileCollection appended;
  appended.Open(game);
  EXPECT_EQ(Load(appended, "表\\ソ.txt"), members[2].Plain);
  const auto range = appended.OpenRange("bg\\title.png");  // a window onto the program file
  ASSERT_NE(range, nullptr);
  Bytes window(1000);
  window.resize(static_cast<std::size_t>(range->Read(window.data(), 1000)));
  EXPECT_EQ(window, members[1].Plain);

  // A name that is no file: a view of that folder's loose files.
  fs::create_directories(dir.Path() / "loose" / "BG");
  orvi::test::WriteFileBytes(dir.File("loose/BG/Title.png"), {1, 2, 3});
  TVrFileCollection folder;
  folder.Open(dir.File("loose"));
  EXPECT_EQ(folder.Count(), 0);
  EXPECT_EQ(Load(folder, "bg\\title.PNG"), (Bytes{1, 2, 3}));
  EXPECT_EQ(folder.OpenRange("bg\\title.png"), nullptr);
  TVrFileCollection none;
  none.Open("");  // the archive of in-memory members serves no loose files at all
  EXPECT_NE(orvi::test::ErrorOf([&] { Load(none, "etc\\passwd"); }), "");
}

// Runs a command line; its exit status, with its standard error in `error`.
int RunCommand(const std::string& command, const std::string& errorFile, std::string* error) {
  const int status = std::system((command + " 2>'" + errorFile + "'").c_str());
  const Bytes text = orvi::test::ReadFileBytes(errorFile);
  if (error != nullptr) error->assign(text.begin(), text.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program of ours with an archive appended reads it from its own file under any name; any other
// file is read for a trailer only when named as a Windows program is; vrarc warns when nothing
// would read what it appends.
TEST(ArchiveReader, TheProgramsOwnFileUnderAnyName) {
  orvi::test::TTempDir dir;
  const auto members = Members(true);
  WriteArchive(dir.File("game.dat"), orvi::test::BuildArchive(102, members));
  const std::string vrarc = ORVI_VRARC;
  const std::string errors = dir.File("errors.txt");
  std::string error;
  const std::string game = dir.File("mygame");  // no extension, as Linux programs are named
  ASSERT_EQ(RunCommand(vrarc + " append " ORVI_OWN_ARCHIVE_PROBE " '" + dir.File("game.dat") +
                           "' '" + game + "'",
                       errors, &error),
            0);
  EXPECT_EQ(error, "");  // a player of ours: no warning
  fs::permissions(game, fs::perms::owner_exec, fs::perm_options::add);
  for (const TFixtureMember& m : members) {
    if (m.Name != "bg\\title.png" && m.Name != "se\\a.wav") continue;
    SCOPED_TRACE(m.Name);
    const std::string out = dir.File("member.bin");
    ASSERT_EQ(RunCommand("'" + game + "' '" + m.Name + "' >'" + out + "'", errors, &error), 0)
        << error;
    EXPECT_EQ(orvi::test::ReadFileBytes(out), m.Plain);
  }
  // Opened by another program, the same file is read for its trailer only as "*.exe".
  TVrFileCollection other;
  EXPECT_EQ(orvi::test::ErrorOf([&] { other.Open(game); }),
            orvi::platform::HostPathText(game) + ":damaged archive");
  fs::copy_file(game, dir.File("mygame.exe"));
  other.Open(dir.File("mygame.exe"));
  EXPECT_EQ(Load(other, "bg\\title.png"), members[1].Plain);
  // The running program's own file is known by the file, not by the name it is reached by.
  EXPECT_TRUE(orvi::platform::IsProgramFile(orvi::platform::ProgramFile()));
  EXPECT_FALSE(orvi::platform::IsProgramFile(game));
  EXPECT_FALSE(orvi::platform::IsProgramFile(dir.File("none")));

  struct TCase {
    const char* Program;
    const char* Out;
    bool Warns;
  };
  const TCase cases[] = {
      {"/usr/bin/true", "plain", true},           {"/usr/bin/true", "game.exe", false},
      {"/usr/bin/true", "SAVER.SCR", false},      {"/usr/bin/true", "game.exe.bak", true},
      {ORVI_OWN_ARCHIVE_PROBE, "any.bin", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Out);
    const std::string out = dir.File(c.Out);
    ASSERT_EQ(
        RunCommand(vrarc + " append " + c.Program + " '" + dir.File("game.dat") + "' '" + out + "'",
                   errors, &error),
        0);
    EXPECT_EQ(error.find("vrarc: warning: " + out + ": no player will read") == 0, c.Warns)
        << error;
    EXPECT_TRUE(orvi::HasArchiveTrailer(out));  // written all the same
  }
}

TEST(ArchiveReader, ResourceArchives) {
  const auto members = std::vector<TFixtureMember>{
      {"a.txt", Text(100, 5), 0}, {"zero.bin", {}, 0}, {"s.bin", Noise(3000, 6), 2}};
  static Bytes archive;
  archive = orvi::test::BuildArchive(102, members);
  orvi::platform::ProgramModule().Add("BINTYPE", "DUMMY", archive);
  EXPECT_FALSE(orvi::HasResourceArchive(orvi::platform::ProgramModule()));  // it must end in "vf"
  TVrFileCollection own;
  own.OpenResource(orvi::platform::ProgramFile(), "DUMMY", "BINTYPE");
  EXPECT_EQ(Load(own, "a.txt"), members[0].Plain);
  EXPECT_EQ(Load(own, "zero.bin"), Bytes{});  // a member of size 0 loads empty
  const auto range = own.OpenRange("s.bin");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->GetSize(), 3000);

  // Another program's resources are read as data.
  orvi::test::TTempDir dir;
  Bytes withTail = archive;
  withTail.push_back('v');
  withTail.push_back('f');
  const std::string exe = dir.File("other.exe");
  orvi::test::WriteFileBytes(exe,
                             orvi::test::BuildPeImage({{u"BINTYPE", 0, u"DUMMY", 0, withTail}}));
  TVrFileCollection other;
  other.OpenResource(exe, "DUMMY", "BINTYPE");
  EXPECT_EQ(Load(other, "a.txt"), members[0].Plain);
  TVrFileCollection missing;
  missing.OpenResource(dir.File("none.exe"), "DUMMY", "BINTYPE");  // stays empty, no error
  EXPECT_EQ(missing.Count(), 0);
  static const Bytes nothing;
  orvi::platform::ProgramModule().Add("BINTYPE", "EMPTY", nothing);
  TVrFileCollection empty;
  EXPECT_EQ(orvi::test::ErrorOf(
                [&] { empty.OpenResource(orvi::platform::ProgramFile(), "EMPTY", "BINTYPE"); }),
            "リソースが見つかりません");
}

TEST(ArchiveReader, DamagedIndexesRaise) {
  orvi::test::TTempDir dir;
  const Bytes good = orvi::test::BuildArchive(101, Members(true));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const std::size_t countAt = 6;
  const Case cases[] = {
      {"huge count", [](Bytes& b) { b[countAt + 3] = 0x7F; }},
      {"negative count", [](Bytes& b) { b[countAt + 3] = 0xFF; }},
      {"cut in the names", [](Bytes& b) { b.resize(30); }},
      {"cut in the offsets", [&](Bytes& b) { b.resize(150); }},
      {"a storage type above 3",
       [&](Bytes& b) {
         // The type array follows the names and 6 offsets of 8 bytes.
         std::size_t at = countAt + 4;
         for (const auto& m : Members(true)) at += 4 + m.Name.size();
         at += 6 * 8;
         b[at] = 4;
       }},
      {"an offset beyond the data", [](Bytes& b) { b.resize(b.size() - 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    const std::string name = dir.File("bad.dat");
    WriteArchive(name, bad);
    TVrFileCollection col;
    EXPECT_EQ(orvi::test::ErrorOf([&] { col.Open(name); }), name + ":damaged archive");
  }
  // Offsets that go backwards (version 0: plain int32 offsets after the names).
  Bytes v0 = orvi::test::BuildArchive(0, {{"a", Text(10, 1)}, {"b", Text(10, 2)}});
  v0[4 + 5 + 5 + 4] = 0xFF;  // the second offset's high byte: now far beyond, then back
  WriteArchive(dir.File("back.dat"), v0);
  TVrFileCollection back;
  EXPECT_EQ(orvi::test::ErrorOf([&] { back.Open(dir.File("back.dat")); }),
            dir.File("back.dat") + ":damaged archive");
  // A trailer whose offset points outside the file.
  Bytes exe = {'M', 'Z', 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 'q', 'v'};
  WriteArchive(dir.File("t.exe"), exe);
  TVrFileCollection trailer;
  EXPECT_EQ(orvi::test::ErrorOf([&] { trailer.Open(dir.File("t.exe")); }),
            dir.File("t.exe") + ":damaged archive");
}

// The writer's output, read back through zlib and the scrambler, not through our reader.
TEST(ArchiveWriter, MembersAgainstZlib) {
  TVrFileCollection c;
  c.ScrambleSeed = [] { return 99; };
  const Bytes small = Text(4000, 7);
  c.AddMemoryEntry("a.txt").Content->Write(small.data(), 4000);
  c.AddMemoryEntry("b.txt").Content->Write(small.data(), 3000);
  c.FindEntry("b.txt")->CrcFlag = 1;
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble);
    orvi::TZuBigMemoryStream out;
    ASSERT_TRUE(c.SaveToStream(out, scramble));
    TMemoryStream& bytes = *out.Memory;
    // Read the index by hand: "vf", 102, N, names (scrambled), then N + 1 int64 offsets.
    bytes.SetPosition(0);
    char vf[2];
    bytes.ReadBuffer(vf, 2);
    EXPECT_EQ(std::string(vf, 2), "vf");
    EXPECT_EQ(orvi::ReadStreamInt(bytes), 102);
    ASSERT_EQ(orvi::ReadStreamInt(bytes), 2);
    TVrFileCollection back;
    bytes.SetPosition(0);
    orvi::TZuBigMemoryStream again;
    again.Memory->Write(bytes.Memory(), bytes.GetSize());
    again.SetPosition(0);
    back.ReadIndex(again);
    for (const char* name : {"a.txt", "b.txt"}) {
      SCOPED_TRACE(name);
      const orvi::TVrFile& e = *back.FindEntry(name);
      EXPECT_EQ(e.StorageType, scramble ? orvi::stScrambledCompressed : orvi::stCompressed);
      TMemoryStream stored;
      stored.Write(bytes.Memory() + e.Offset, e.Size);
      const Bytes storedBytes(stored.Memory(), stored.Memory() + stored.GetSize());
      if (scramble) orvi::UnscrambleStream(stored);
      Bytes plain(10000);
      uLongf n = static_cast<uLongf>(plain.size());
      ASSERT_EQ(uncompress(plain.data(), &n, stored.Memory(), static_cast<uLong>(stored.GetSize())),
                Z_OK);
      plain.resize(n);
      const Bytes expected(small.begin(),
                           small.begin() + (std::string(name) == "a.txt" ? 4000 : 3000));
      EXPECT_EQ(plain, expected);
      // b.txt asks for its CRC over the plain data; a.txt takes the stored bytes.
      const Bytes& crcOver = std::string(name) == "b.txt" ? expected : storedBytes;
      EXPECT_EQ(static_cast<std::uint32_t>(e.Crc),
                crc32(crc32(0, Z_NULL, 0), crcOver.data(), static_cast<uInt>(crcOver.size())));
    }
  }
}

TEST(ArchiveWriter, StorageRule) {
  orvi::test::TTempDir dir;
  // Loose files: a text that compresses well, noise that does not, and never-compressed kinds.
  const Bytes text = Text(1000, 8);
  const Bytes noise = Noise(1000, 9);
  for (const char* name : {"t.txt", "n.txt", "m.ogg", "d.dat", "x.MP", "dot.", "big.txt"}) {
    orvi::test::WriteFileBytes(dir.File(name), std::string(name) == "t.txt" ? text : noise);
  }
  orvi::test::WriteFileBytes(dir.File("big.txt"), Bytes(5242880, 'a'));
  TVrFileCollection c;
  c.Open(dir.Path().string());  // a folder view: the loose files are the entries' data
  for (const char* name : {"t.txt", "n.txt", "m.ogg", "d.dat", "x.MP", "dot.", "big.txt"})
    c.AddEntry(name);
  c.AddMemoryEntry("mem.small").Content->SetSize(5242879);
  c.AddMemoryEntry("mem.big").Content->SetSize(5242880);
  orvi::TZuBigMemoryStream out;
  ASSERT_TRUE(c.SaveToStream(out, false));
  const auto written = Reopen(out);
  struct Case {
    const char* name;
    std::uint8_t type;
  };
  const Case cases[] = {{"t.txt", 0}, {"n.txt", 1},   {"m.ogg", 1},     {"d.dat", 1},  {"x.MP", 1},
                        {"dot.", 1},  {"big.txt", 1}, {"mem.small", 0}, {"mem.big", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(written->FindEntry(k.name)->StorageType, k.type);
  }
  EXPECT_TRUE(orvi::IsWorthCompressing(*c.FindEntry("mem.small")->Content, "a.MPx"));

  // The 9/10 rule at its edge: find text lengths whose compressed size lands exactly on 900 or
  // just above it, for a 1000-byte file.
  int edges = 0;
  for (std::int64_t limit : {900, 901}) {
    // A file whose compressed size is `limit`: incompressible noise of a length that gives it.
    for (std::size_t n = 800; n < 1000; ++n) {
      Bytes data = Noise(n, 10);
      data.resize(1000, 0);  // zeros compress to almost nothing
      TMemoryStream probe;
      probe.Write(data.data(), 1000);
      orvi::CompressStream(probe, orvi::clDefault);
      if (probe.GetSize() != limit) continue;
      orvi::test::WriteFileBytes(dir.File("edge.bin"), data);
      TVrFileCollection e;
      e.Open(dir.Path().string());
      e.AddEntry("edge.bin");
      orvi::TZuBigMemoryStream o;
      e.SaveToStream(o, false);
      EXPECT_EQ(Reopen(o)->FindEntry("edge.bin")->StorageType, limit == 900 ? 0 : 1)
          << "compressed to " << limit;
      ++edges;
      break;
    }
  }
  EXPECT_EQ(edges, 2);  // both edges were found and tried
  // The layered image rule asks the graphics layer; a stand-in answers here.
  orvi::TeskUncompressedProbe() = [](orvi::TStream& f) { return f.GetSize() == 3; };
  TMemoryStream three, four;
  three.Write("abc", 3);
  four.Write("abcd", 4);
  EXPECT_TRUE(orvi::IsWorthCompressing(three, "cg\\a.tsk"));
  EXPECT_FALSE(orvi::IsWorthCompressing(four, "cg\\a.TSK"));
  orvi::TeskUncompressedProbe() = [](orvi::TStream&) { return false; };
}

TEST(ArchiveWriter, RewritingAReadArchive) {
  orvi::test::TTempDir dir;
  const auto members = Members(true);
  WriteArchive(dir.File("game.dat"), orvi::test::BuildArchive(101, members));
  // A stray loose file named like a member must not replace the member's own data.
  orvi::test::WriteFileBytes(dir.File("empty.dat"), {6, 6, 6});
  TVrFileCollection c;
  c.Open(dir.File("game.dat"));
  c.AddMemoryEntry("new.txt").Content->Write("new", 3);
  c.DeleteEntry("bg\\title.png");
  orvi::TZuBigMemoryStream out;
  int progress = 0;
  c.OnProgress = [&](TVrFileCollection&, orvi::TVrFile&, bool&, int count, int, std::int64_t) {
    EXPECT_EQ(count, 5);
    ++progress;
  };
  ASSERT_TRUE(c.SaveToStream(out, false));
  EXPECT_EQ(progress, 10);
  const auto reopened = Reopen(out);
  TVrFileCollection& back = *reopened;
  // Scrambled members stay scrambled; under 5 MiB, data from the archive are compressed again.
  EXPECT_EQ(back.FindEntry("表\\ソ.txt")->StorageType, orvi::stScrambledCompressed);
  EXPECT_EQ(c.FindEntry("表\\ソ.txt")->StorageType, orvi::stScrambled);  // the old data's own
  EXPECT_EQ(back.Count(), 6);  // 5 members and one sentinel, not two
  for (const auto& m : members) {
    if (m.Name == "bg\\title.png") continue;
    EXPECT_EQ(Load(back, m.Name), m.Plain) << m.Name;
  }
  EXPECT_EQ(Load(back, "new.txt"), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Load(c, "new.txt"), (Bytes{'n', 'e', 'w'}));  // Content is served before anything else

  // A cancel stops at once; an error is reported with the entry's name and goes on.
  c.OnProgress = [](TVrFileCollection&, orvi::TVrFile&, bool& cancel, int, int index,
                    std::int64_t) { cancel = index == 1; };
  orvi::TZuBigMemoryStream cancelled;
  EXPECT_FALSE(c.SaveToStream(cancelled, false));
  c.OnProgress = nullptr;
  std::vector<std::string> reported;
  c.OnError = [&](const std::string& m) { reported.push_back(m); };
  c.AddEntry("missing.png");
  orvi::TZuBigMemoryStream failed;
  EXPECT_EQ(orvi::test::ErrorOf([&] { c.SaveToStream(failed, false); }),
            "missing.png:ファイルがありません");
  EXPECT_EQ(reported, std::vector<std::string>{"エラー:missing.png"});
}

TEST(ArchiveWriter, FileTimeMatchesZip) {
  orvi::test::TTempDir dir;
  for (time_t when : {time_t{1700000000}, time_t{1700000001}, time_t{946684799}}) {
    SCOPED_TRACE(when);
    const std::string file = dir.File("f.txt");
    orvi::test::WriteFileBytes(file, {'x'});
    const utimbuf times{when, when};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    const std::string zip = dir.File("f.zip");
    fs::remove(zip);
    const std::string command = "cd '" + dir.Path().string() + "' && zip -q -X f.zip f.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes z = orvi::test::ReadFileBytes(zip);
    ASSERT_GT(z.size(), 14u);
    const std::uint32_t dosTime = z[10] | z[11] << 8;
    const std::uint32_t dosDate = z[12] | z[13] << 8;
    TVrFileCollection c;
    c.Open(dir.Path().string());
    c.AddEntry("f.txt");
    orvi::TZuBigMemoryStream out;
    ASSERT_TRUE(c.SaveToStream(out, false));
    EXPECT_EQ(static_cast<std::uint32_t>(Reopen(out)->FindEntry("f.txt")->FileTime),
              dosDate << 16 | dosTime);
  }
}

TEST(ArchiveWriter, ListFolderAndCrc) {
  TVrFileCollection c;
  for (const char* name : {"bg\\a.png", "BG\\b.png", "bg\\sub\\c.png", "top.txt", "表\\x.txt"})
    c.AddMemoryEntry(name);
  std::vector<std::string> list = {"bg\\A.PNG"};
  c.ListFolder("bg", list);
  EXPECT_EQ(list, (std::vector<std::string>{"bg\\A.PNG", "BG\\b.png"}));
  list.clear();
  c.ListFolder("", list);
  EXPECT_EQ(list, std::vector<std::string>{"top.txt"});
  list.clear();
  c.ListFolder("表/", list);
  EXPECT_EQ(list, std::vector<std::string>{"表\\x.txt"});

  const Bytes data = Noise(3 * 1048576 + 17, 11);
  TMemoryStream s;
  s.Write(data.data(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(static_cast<std::uint32_t>(orvi::StreamCrc32(s)),
            crc32(crc32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
}

}  // namespace
