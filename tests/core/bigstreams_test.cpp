// The 64-bit streams: volumes of 1 GiB (sparse files stand in for full ones), memory, resources
// and the read-ahead reader.

#include "core/bigstreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "core/errors.h"
#include "platform/resources.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::EOrviError;
using orvi::TZuBigFileStream;
using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kVolume = TZuBigFileStream::VolumeSize;

Bytes Sequence(std::size_t n, std::uint8_t first = 0) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// A file of `size` bytes whose last `tail.size()` bytes are `tail`, the rest a hole.
void MakeSparse(const std::string& name, std::int64_t size, const Bytes& tail) {
  orvi::test::WriteFileBytes(name, {});
  std::filesystem::resize_file(name, static_cast<std::uintmax_t>(size));
  orvi::TFileStream f(name, orvi::fmOpenReadWrite);
  f.SetPosition(size - static_cast<std::int64_t>(tail.size()));
  f.WriteBuffer(tail.data(), static_cast<std::int64_t>(tail.size()));
}

TEST(BigFileStream, VolumeNames) {
  struct Case {
    std::string name;
    int index;
    std::string expected;
  };
  const Case cases[] = {
      {"/games/x/game.dat", 12, "/games/x/game.012"},
      {"/games/x/game.dat", 0, "/games/x/game.dat"},
      {"game", 2, "game.002"},
      {"data.v/file", 3, "data.v/file.003"},
      // Host paths are UTF-8: the 0x81 inside \u0101 is no lead byte that could hide a '.'.
      {reinterpret_cast<const char*>(u8"/g/\u0101.dat"), 1,
       reinterpret_cast<const char*>(u8"/g/\u0101.001")},
      {"game.dat", 1234, "game.1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TZuBigFileStream::VolumeName(c.name, c.index), c.expected);
  }
}

TEST(BigFileStream, ReadAcrossTheVolumeBoundary) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("game.dat");
  const Bytes tail = Sequence(10, 100);
  MakeSparse(name, kVolume, tail);
  const Bytes second = Sequence(30, 200);
  orvi::test::WriteFileBytes(dir.File("game.001"), second);

  TZuBigFileStream s(name, orvi::fmOpenRead | orvi::fmShareDenyWrite);
  ASSERT_EQ(s.VolumeCount(), 2);
  EXPECT_EQ(s.GetSize(), kVolume + 30);
  s.SetPosition(kVolume - 10);
  Bytes got(30);
  EXPECT_EQ(s.Read(got.data(), 30), 30);
  Bytes expected = tail;
  expected.insert(expected.end(), second.begin(), second.begin() + 20);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(s.GetPosition(), kVolume + 20);

  // Beyond the end lands on the end, where a read gives nothing.
  s.SetPosition(kVolume * 3);
  EXPECT_EQ(s.GetPosition(), kVolume + 30);
  EXPECT_EQ(s.Read(got.data(), 30), 0);

  // CopyTo walks the same way.
  s.SetPosition(kVolume - 10);
  orvi::TMemoryStream copy;
  EXPECT_EQ(s.CopyTo(copy, 30), 30);
  EXPECT_EQ(Bytes(copy.Memory(), copy.Memory() + 30), expected);
  EXPECT_EQ(s.CopyTo(copy, 0), 0);  // count 0 copies nothing
}

TEST(BigFileStream, OnlyAFullVolumeIsFollowed) {
  orvi::test::TTempDir dir;
  orvi::test::WriteFileBytes(dir.File("game.dat"), Sequence(50));
  orvi::test::WriteFileBytes(dir.File("game.001"), Sequence(20));  // a stray, not a volume
  TZuBigFileStream s(dir.File("game.dat"), orvi::fmOpenRead);
  EXPECT_EQ(s.VolumeCount(), 1);
  EXPECT_EQ(s.GetSize(), 50);
}

TEST(BigFileStream, MissingFirstVolumeRaisesWithItsName) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("none.dat");
  try {
    TZuBigFileStream s(name, orvi::fmOpenRead);
    FAIL() << "no error";
  } catch (const EOrviError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
}

TEST(BigFileStream, CreatingDeletesOnlyTheChain) {
  orvi::test::TTempDir dir;
  // A real chain: two full volumes and a short last one.
  MakeSparse(dir.File("game.dat"), kVolume, {1});
  MakeSparse(dir.File("game.001"), kVolume, {2});
  orvi::test::WriteFileBytes(dir.File("game.002"), {3});
  orvi::test::WriteFileBytes(dir.File("game.003"), {4});  // after a short volume: not the chain's
  // A small file and an unrelated file of the next volume's name.
  orvi::test::WriteFileBytes(dir.File("foo.dat"), {5});
  orvi::test::WriteFileBytes(dir.File("foo.001"), {6});
  {
    TZuBigFileStream s(dir.File("game.dat"), orvi::fmCreate);
    EXPECT_EQ(s.VolumeCount(), 0);
    EXPECT_EQ(s.GetSize(), 0);
    TZuBigFileStream t(dir.File("foo.dat"), orvi::fmCreate);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("game.dat")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("game.001")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("game.002")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("game.003")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("foo.dat")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("foo.001")));
}

TEST(BigFileStream, WritesStartNewVolumesAtTheBoundary) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("game.dat");
  MakeSparse(name, kVolume - 3, {9});
  {
    TZuBigFileStream s(name, orvi::fmOpenReadWrite);
    s.SetPosition(s.GetSize());
    const Bytes data = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(s.Write(data.data(), 6), 6);
    EXPECT_EQ(s.VolumeCount(), 2);
    EXPECT_EQ(s.GetSize(), kVolume + 3);
  }
  EXPECT_EQ(orvi::test::ReadFileBytes(dir.File("game.001")), (Bytes{'d', 'e', 'f'}));
  TZuBigFileStream r(name, orvi::fmOpenRead);
  EXPECT_EQ(r.GetSize(), kVolume + 3);
  r.SetPosition(kVolume - 4);
  Bytes got(7);
  EXPECT_EQ(r.Read(got.data(), 7), 7);
  EXPECT_EQ(got, (Bytes{9, 'a', 'b', 'c', 'd', 'e', 'f'}));
  // A stream opened for reading writes nothing and makes no volume.
  r.SetPosition(r.GetSize());
  EXPECT_EQ(r.Write("x", 1), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("game.002")));
}

TEST(BigFileStream, CopiesInAndOut) {
  orvi::test::TTempDir dir;
  const Bytes data = Sequence(5000);
  orvi::TMemoryStream source;
  source.Write(data.data(), 5000);
  source.SetPosition(123);
  {
    TZuBigFileStream s(dir.File("out.dat"), orvi::fmCreate);
    EXPECT_EQ(s.CopyFrom(source, 0), 5000);  // count 0: all of it, from the start
    orvi::TZuBigMemoryStream big;
    big.Write(data.data(), 100);
    big.SetPosition(10);
    s.CopyBufferSize = 7;  // many small pieces
    EXPECT_EQ(s.CopyFromBig(big, 50), 50);
    EXPECT_EQ(s.GetSize(), 5050);
    big.SetPosition(95);
    EXPECT_EQ(std::string(orvi::test::ErrorOf([&] { s.CopyFromBig(big, 50); })),
              "Stream read error");
  }
  Bytes expected = data;
  expected.insert(expected.end(), data.begin() + 10, data.begin() + 60);
  expected.insert(expected.end(), data.begin() + 95,
                  data.begin() + 100);  // written before the error
  EXPECT_EQ(orvi::test::ReadFileBytes(dir.File("out.dat")), expected);
}

TEST(BigMemoryStream, CopiesFromEveryKindOfBigStream) {
  orvi::test::TTempDir dir;
  orvi::test::WriteFileBytes(dir.File("a.dat"), Sequence(300));
  TZuBigFileStream file(dir.File("a.dat"), orvi::fmOpenRead);
  orvi::TZuBigMemoryStream m;
  EXPECT_EQ(m.CopyFromBig(file, 0), 300);  // the original copied nothing from a file stream
  EXPECT_EQ(m.GetSize(), 300);
  orvi::TZuBigMemoryStream other;
  other.Write("xyz", 3);
  EXPECT_EQ(m.CopyFromBig(other, 0), 3);
  orvi::TMemoryStream out;
  m.SetPosition(299);
  EXPECT_EQ(m.CopyTo(out, 0), 303);  // count 0: the whole stream
  EXPECT_EQ(out.GetSize(), 303);
  EXPECT_EQ(out.Memory()[300], 'x');
}

TEST(BigResourceStream, ReadsAndRefusesWrites) {
  static const Bytes data = Sequence(10);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", data);
  orvi::TZuBigResourceStream s(module, "BINTYPE", "DUMMY");
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(s.ResName, "DUMMY");
  EXPECT_EQ(s.ResType, "BINTYPE");
  orvi::TMemoryStream out;
  s.SetPosition(4);
  EXPECT_EQ(s.CopyTo(out, 3), 3);
  EXPECT_EQ(out.Memory()[0], 4);
  EXPECT_THROW(s.Write("x", 1), EOrviError);
  EXPECT_THROW(s.CopyFrom(out, 0), EOrviError);
  EXPECT_THROW(orvi::TZuBigResourceStream(module, "BINTYPE", "NONE"), EOrviError);
}

TEST(BuffBigStream, FreeingGivesBackWhatWasNotServed) {
  const Bytes data = Sequence(250000);
  orvi::TZuBigMemoryStream source;
  source.Write(data.data(), static_cast<std::int64_t>(data.size()));
  source.SetPosition(1000);
  {
    orvi::TZuBuffBigStream reader(source);
    std::uint8_t b[5];
    EXPECT_EQ(reader.Read(b, 5), 5);
    EXPECT_EQ(b[0], data[1000]);
    EXPECT_EQ(source.GetPosition(), 1000 + 102400);  // read ahead one block
  }
  EXPECT_EQ(source.GetPosition(), 1005);

  // Reads across refills give the source's bytes in order, then a short read at the end.
  source.SetPosition(0);
  orvi::TZuBuffBigStream reader(source);
  Bytes got;
  std::uint8_t chunk[7777];
  for (std::int64_t n; (n = reader.Read(chunk, sizeof chunk)) > 0;)
    got.insert(got.end(), chunk, chunk + n);
  EXPECT_EQ(got, data);
}

TEST(BuffBigStream, AtTheEndOfAResourceAReadIsShort) {
  static const Bytes data = Sequence(10);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", data);
  orvi::TZuBigResourceStream source(module, "BINTYPE", "DUMMY");
  orvi::TZuBuffBigStream reader(source);
  std::uint8_t b[20];
  EXPECT_EQ(reader.Read(b, 20), 10);
  EXPECT_EQ(reader.Read(b, 20), 0);  // not the resource again
  EXPECT_EQ(source.GetPosition(), 10);
}

}  // namespace
