// Range streams: windows over memory, real files and resources, and the in-place reading of
// scrambled members against UnscrambleStream.

#include "core/rangestreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "platform/resources.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace {

using orvi::TMemoryStream;
using Bytes = std::vector<std::uint8_t>;

using orvi::test::RandomBytes;

// Moves the stream's position, and shrinks the result to what Read delivered. A read cut short at
// the end of a window therefore shows up as a shorter vector, not as trailing zeros.
Bytes ReadAt(orvi::TStream& s, std::int64_t position, std::int64_t count) {
  s.Seek(position, orvi::soFromBeginning);
  Bytes b(static_cast<std::size_t>(count));
  b.resize(static_cast<std::size_t>(s.Read(b.data(), count)));
  return b;
}

// `prefix` bytes of other data, then `member` scrambled with a header: an archive in small.
Bytes StoredMember(const Bytes& member, std::int32_t blockSize, std::int32_t seed,
                   std::size_t prefix) {
  TMemoryStream s;
  s.Write(member.data(), static_cast<std::int64_t>(member.size()));
  // Scrambles in place and puts the header in front, so the stream grows by 8 bytes: a member of
  // 1000 bytes is stored as 1008.
  orvi::ScrambleStream(s, blockSize, seed, true);
  Bytes stored = RandomBytes(prefix, 77);
  stored.insert(stored.end(), s.Memory(), s.Memory() + s.GetSize());
  stored.insert(stored.end(), {0xEE, 0xEE, 0xEE});  // the next member
  return stored;
}

TEST(RangeStream, WindowOverAStream) {
  const Bytes data = RandomBytes(2000, 1);
  TMemoryStream source;
  source.Write(data.data(), 2000);
  orvi::TRangeStream s;
  // The size comes before the start: this window covers source bytes 1000 to 1099.
  s.Attach(source, 100, 1000);
  // Attaching also moves the source itself to the window's start.
  EXPECT_EQ(source.GetPosition(), 1000);
  EXPECT_EQ(s.Seek(0, orvi::soFromEnd), 100);
  EXPECT_EQ(s.Seek(-10, orvi::soFromBeginning), 0);
  EXPECT_EQ(s.GetSize(), 100);
  // Only 20 bytes are left after position 80, so the request for 50 ends at source byte 1099
  // although the source goes on.
  EXPECT_EQ(ReadAt(s, 80, 50), Bytes(data.begin() + 1080, data.begin() + 1100));
  EXPECT_EQ(s.Seek(500, orvi::soFromCurrent), 100);
  Bytes b(10);
  EXPECT_EQ(s.Read(b.data(), 10), 0);
  EXPECT_EQ(s.Seek(-30, orvi::soFromCurrent), 70);
  EXPECT_EQ(s.Seek(12, 77), 70);  // any other origin stays
  EXPECT_EQ(s.Write(b.data(), 10), 0);
  EXPECT_EQ(source.GetSize(), 2000);

  // Size 0: the rest of the source from the window's start.
  orvi::TRangeStream rest;
  rest.Attach(source, 0, 1500);
  EXPECT_EQ(rest.GetSize(), 500);
}

TEST(RangeStream, FileWindowsMatchARealFile) {
  // A text every Debian system has.
  const std::string name = "/usr/share/common-licenses/GPL-3";
  ASSERT_TRUE(std::filesystem::exists(name));
  const Bytes file = orvi::test::ReadFileBytes(name);
  // Size 0 from start 0 takes in the whole file.
  orvi::TFileRangeStream whole(name, 0, 0);
  EXPECT_EQ(whole.GetSize(), static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(ReadAt(whole, 0, whole.GetSize()), file);

  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    const std::size_t start = rng() % file.size();
    // start is below the file size, so the remainder is taken of at least 1 and the window holds
    // at least one byte. It never passes the end of the file, and rng() % size below is defined.
    const std::size_t size = 1 + rng() % (file.size() - start);
    orvi::TFileRangeStream window(name, static_cast<std::int64_t>(size),
                                  static_cast<std::int64_t>(start));
    const std::size_t at = rng() % size;
    const std::size_t count = rng() % 5000;
    // The expected count is cut at the window's end, not the file's: bytes that follow the window
    // in the file must not come through.
    const std::size_t n = std::min(count, size - at);
    ASSERT_EQ(ReadAt(window, static_cast<std::int64_t>(at), static_cast<std::int64_t>(count)),
              Bytes(file.begin() + static_cast<std::ptrdiff_t>(start + at),
                    file.begin() + static_cast<std::ptrdiff_t>(start + at + n)));
  }
  EXPECT_THROW(orvi::TFileRangeStream("/no/such/file", 0, 0), orvi::EOrviError);
}

TEST(RangeStream, ResourceWindow) {
  // Static storage keeps the bytes alive longer than the module and both streams, so the test does
  // not depend on whether Add copies them.
  static const Bytes data = RandomBytes(300, 2);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", data);
  orvi::TResourceRangeStream s(module, "DUMMY", 50, 200, "BINTYPE");
  EXPECT_EQ(ReadAt(s, 0, 100), Bytes(data.begin() + 200, data.begin() + 250));
  orvi::TResourceRangeStream whole(module, "DUMMY", 0, 0, "BINTYPE");
  EXPECT_EQ(whole.GetSize(), 300);
}

TEST(ScrambleRangeStream, ReadsInPlainOrder) {
  const Bytes plain = RandomBytes(1000, 3);
  static Bytes stored;
  stored = StoredMember(plain, 256, 31337, 40);
  // 40 bytes of prefix, 8 of header plus 1000 of member, and the 3 bytes that stand for the next
  // member.
  ASSERT_EQ(stored.size(), 40u + 1008u + 3u);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", stored);
  // The window size given here counts the header, 1008 bytes; the stream reports the plain size,
  // 1000.
  orvi::TResourceScrambleRangeStream s(module, "DUMMY", 1008, 40, "BINTYPE");
  // The constructor is not told the block size, so it has to come from the header.
  EXPECT_EQ(s.BlockSize, 256);
  EXPECT_EQ(s.Seek(0, orvi::soFromEnd), 1000);
  EXPECT_EQ(ReadAt(s, 950, 100), Bytes(plain.begin() + 950, plain.end()));
  Bytes b(10);
  EXPECT_EQ(s.Read(b.data(), 10), 0);
  // The range crosses the block boundary at 256: 56 bytes come from the first plain block and 244
  // from the second, which need not be neighbours in the stored order.
  EXPECT_EQ(ReadAt(s, 200, 300),
            Bytes(plain.begin() + 200, plain.begin() + 500));  // two stored blocks
  EXPECT_EQ(s.Seek(-5, orvi::soFromBeginning), 0);
  EXPECT_EQ(s.Seek(5000, orvi::soFromBeginning), 1000);
  EXPECT_EQ(s.Write(b.data(), 10), 0);  // the source is read-only
}

TEST(ScrambleRangeStream, AgreesWithUnscrambleStream) {
  orvi::test::TTempDir dir;
  std::mt19937 rng(11);
  // The sizes cover an empty member, a single byte, both sides of 256, and members of many bytes
  // whose block size is left to ScrambleBlockSize.
  for (std::size_t size : {0u, 1u, 255u, 256u, 257u, 4097u, 30000u}) {
    const std::int32_t blockSize = orvi::ScrambleBlockSize(static_cast<std::int64_t>(size));
    const Bytes plain = RandomBytes(size, static_cast<unsigned>(size));
    const Bytes stored =
        StoredMember(plain, blockSize, static_cast<std::int32_t>(size * 31 + 1), 123);
    const std::string name = dir.File("game.dat");
    orvi::test::WriteFileBytes(name, stored);

    // The reference: the member unscrambled whole.
    TMemoryStream whole;
    // Skips the 123 bytes of prefix and stops before the three trailing bytes, so the stream holds
    // exactly the header and the scrambled member.
    whole.Write(stored.data() + 123, static_cast<std::int64_t>(size) + 8);
    orvi::UnscrambleStream(whole);
    ASSERT_EQ(Bytes(whole.Memory(), whole.Memory() + whole.GetSize()), plain);

    orvi::TFileScrambleRangeStream s(name, static_cast<std::int64_t>(size) + 8, 123);
    ASSERT_EQ(s.GetSize(), static_cast<std::int64_t>(size));
    for (int i = 0; i < 300; ++i) {
      const std::int64_t at = size == 0 ? 0 : static_cast<std::int64_t>(rng() % (size + 1));
      // Up to twice the block size plus 4, so a read can be empty, stay inside one block or run
      // across several.
      const std::int64_t count =
          static_cast<std::int64_t>(rng() % (2 * static_cast<std::size_t>(blockSize) + 5));
      // at may equal the size, which leaves n at 0 and checks the read at the very end.
      const std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - at);
      ASSERT_EQ(ReadAt(s, at, count), Bytes(whole.Memory() + at, whole.Memory() + at + n))
          << "size " << size << " at " << at << " count " << count;
    }
  }
}

TEST(ScrambleRangeStream, DamagedHeadersRaise) {
  static Bytes stored;
  stored = {0, 0, 0, 0, 1, 2, 3, 4, 9, 9, 9};  // block size 0
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", stored);
  // Size 0 takes all 11 bytes, so the header is complete and its zero block size is what gets
  // refused.
  EXPECT_EQ(orvi::test::ErrorOf(
                [&] { orvi::TResourceScrambleRangeStream(module, "DUMMY", 0, 0, "BINTYPE"); }),
            "damaged data");
  EXPECT_EQ(orvi::test::ErrorOf(
                [&] { orvi::TResourceScrambleRangeStream(module, "DUMMY", 5, 0, "BINTYPE"); }),
            "damaged data");  // shorter than its header
  // A window that claims more than the resource holds reads what is there and no more.
  static Bytes good;
  good = StoredMember(RandomBytes(600, 4), 256, 8, 0);
  orvi::platform::TEmbeddedResources other;
  other.Add("BINTYPE", "DUMMY", good);
  orvi::TResourceScrambleRangeStream s(other, "DUMMY", 100000, 0, "BINTYPE");
  // The buffer is twice the claimed window, so the count requested is not what limits the read.
  Bytes b(200000);
  EXPECT_LE(s.Read(b.data(), 200000), 100000);
}

// Two threads read one stream, each seeking and reading at random: every read must be a
// contiguous run of the plain data (the lock keeps each call whole).
template <class Stream>
void ReadFromTwoThreads(Stream& s, const Bytes& plain) {
  // Both threads add to this counter, hence the atomic. The expectation on it runs after both
  // joins, in the calling thread.
  std::atomic<int> bad{0};
  // The generator and the buffer belong to one thread; the stream and its position are shared. The
  // other thread may seek between this Seek and this Read, so the place read from cannot be
  // predicted, and the check only asks whether the bytes occur together somewhere in the plain
  // data. The data must not be empty, because its size is the divisor for the random position.
  auto worker = [&](unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(64);
    for (int i = 0; i < 2000; ++i) {
      s.Seek(static_cast<std::int64_t>(rng() % plain.size()), orvi::soFromBeginning);
      // Between 1 and 64 bytes, which always fits the buffer. The result can still be 0 when the
      // other thread has just read up to the end.
      const std::int64_t n = s.Read(b.data(), 1 + static_cast<std::int64_t>(rng() % 64));
      if (n > 0 && std::search(plain.begin(), plain.end(), b.begin(), b.begin() + n) == plain.end())
        ++bad;
    }
  };
  std::thread a(worker, 1), c(worker, 2);
  a.join();
  c.join();
  EXPECT_EQ(bad.load(), 0);
}

// Offsets at the ends of int64 from every origin and from every place in the window land at 0 or
// at the size, never past them (nor through an overflow), for plain and scrambled windows alike;
// an origin of no meaning stays where it is.
TEST(RangeStream, SeeksToTheEndsOfInt64) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const Bytes data = RandomBytes(2000, 9);
  TMemoryStream source;
  source.Write(data.data(), 2000);
  const Bytes plain = RandomBytes(1000, 10);
  static Bytes stored;
  stored = StoredMember(plain, 256, 4242, 40);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", stored);

  orvi::TRangeStream attached;
  attached.Attach(source, 100, 1000);
  orvi::TResourceRangeStream resource(module, "DUMMY", 500, 40, "BINTYPE");
  orvi::TResourceScrambleRangeStream scrambled(module, "DUMMY", 1008, 40, "BINTYPE");
  // Holds a reference to the stream, so the three streams above must outlive the table. The cases
  // share one loop through the base class.
  struct TCase {
    const char* Name;
    orvi::TStream& Stream;
    std::int64_t Size;
    Bytes First;  // the window's first bytes
  };
  // The plain resource window and the scrambled one start at the same stored byte, 40. The first
  // returns the header bytes as they are stored, the second skips the header and returns the
  // member's plain bytes.
  const TCase cases[] = {
      {"attached", attached, 100, Bytes(data.begin() + 1000, data.begin() + 1004)},
      {"resource", resource, 500, Bytes(stored.begin() + 40, stored.begin() + 44)},
      {"scrambled", scrambled, 1000, Bytes(plain.begin(), plain.begin() + 4)},
  };
  for (const TCase& c : cases) {
    // Start, middle and end: from a position above 0, adding kMax to it directly would overflow.
    for (const std::int64_t from : {std::int64_t{0}, c.Size / 2, c.Size}) {
      for (const int origin :
           {int{orvi::soFromBeginning}, int{orvi::soFromCurrent}, int{orvi::soFromEnd}, 7}) {
        for (const std::int64_t offset : {kMax, kMin, kMax - 1, kMin + 1}) {
          SCOPED_TRACE(std::string(c.Name) + " from " + std::to_string(from) + " origin " +
                       std::to_string(origin) + " offset " + std::to_string(offset));
          ASSERT_EQ(c.Stream.Seek(from, orvi::soFromBeginning), from);
          // These offsets are far larger than any of the windows, so their sign alone decides the
          // end reached; origin 7 keeps the starting position.
          const std::int64_t expected = origin == 7 ? from : offset > 0 ? c.Size : 0;
          EXPECT_EQ(c.Stream.Seek(offset, origin), expected);
          EXPECT_EQ(c.Stream.GetPosition(), expected);
        }
      }
    }
    SCOPED_TRACE(c.Name);
    Bytes b(4);
    // After a clamped seek the reads must agree with the reported position: nothing at the end,
    // the first four bytes at the start.
    c.Stream.Seek(kMax, orvi::soFromCurrent);
    EXPECT_EQ(c.Stream.Read(b.data(), 4), 0);
    c.Stream.Seek(kMin, orvi::soFromEnd);
    ASSERT_EQ(c.Stream.Read(b.data(), 4), 4);
    EXPECT_EQ(b, c.First);
  }

  // A window asked to reach past the largest position ends there, so its end is a position.
  orvi::TRangeStream huge;
  huge.Attach(source, kMax, 1000);
  // 1000 + (kMax - 1000) is exactly kMax. The size is not cut to the 2000 bytes the source really
  // has.
  EXPECT_EQ(huge.GetSize(), kMax - 1000);
  EXPECT_EQ(huge.Seek(kMax, orvi::soFromEnd), kMax - 1000);
  EXPECT_EQ(huge.Seek(kMin, orvi::soFromCurrent), 0);
  orvi::TRangeStream negative;
  // A negative size gives an empty window, unlike size 0, which means the rest of the source.
  negative.Attach(source, -5, 10);
  EXPECT_EQ(negative.GetSize(), 0);
  EXPECT_EQ(negative.Seek(kMax, orvi::soFromBeginning), 0);
}

TEST(RangeStreamThreads, TwoReadersOfOneStream) {
  const Bytes plain = RandomBytes(20000, 21);
  static Bytes stored;
  stored = StoredMember(plain, 256, 5, 0);
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "SCRAMBLED", stored);
  static Bytes raw;
  raw = plain;
  module.Add("BINTYPE", "PLAIN", raw);
  // The 8 added bytes are the header; the window ends before the three trailing bytes that
  // StoredMember appends.
  orvi::TResourceScrambleRangeStream scrambled(
      module, "SCRAMBLED", static_cast<std::int64_t>(plain.size()) + 8, 0, "BINTYPE");
  ReadFromTwoThreads(scrambled, plain);
  orvi::TResourceRangeStream window(module, "PLAIN", 0, 0, "BINTYPE");
  ReadFromTwoThreads(window, plain);
}

}  // namespace
