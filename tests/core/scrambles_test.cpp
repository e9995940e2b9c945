// The block scrambler: round trips, the stored form, and damaged headers.

#include "core/scrambles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/records.h"
#include "support/error_of.h"
#include "support/test_bytes.h"

namespace {

using orvi::TMemoryStream;
using Bytes = std::vector<std::uint8_t>;

using orvi::test::RandomBytes;

// Scrambling cuts a stream into blocks and reorders them by a seed; these tests check that
// UnscrambleStream restores the bytes, that the stored layout is as expected and that bad headers
// are refused. Fill loads a stream, ScrambleStream and UnscrambleStream rewrite it in place, and
// Contents copies the result out for comparison. Unscrambling takes no block size or seed, so it
// depends on the 8-byte header that ScrambleStream adds when its last argument is true.
void Fill(TMemoryStream& s, const Bytes& b) {
  // Dropping the old contents also brings the position back to 0, so the write replaces them
  // instead of landing after a gap.
  s.SetSize(0);
  s.Write(b.data(), static_cast<std::int64_t>(b.size()));
}

Bytes Contents(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

TEST(ScrambleStream, RoundTripsAtTheWritersBlockSizes) {
  std::vector<std::size_t> sizes = {0, 1, 255, 256, 257, 1000, 5 * 1024 * 1024};
  for (std::size_t k : {1, 2, 7}) {
    sizes.push_back(4096 * k - 1);
    sizes.push_back(4096 * k + 1);
  }
  unsigned seed = 1;
  for (std::size_t size : sizes) {
    const std::int32_t blockSize = orvi::ScrambleBlockSize(static_cast<std::int64_t>(size));
    SCOPED_TRACE(testing::Message() << size << " bytes, block size " << blockSize);
    const Bytes plain = RandomBytes(size, seed++);
    TMemoryStream s;
    Fill(s, plain);
    // The seed has already been incremented, so the first round fills with seed 1 and scrambles
    // with 2 * 7919 = 15838.
    orvi::ScrambleStream(s, blockSize, static_cast<std::int32_t>(seed * 7919), true);
    ASSERT_EQ(s.GetSize(), static_cast<std::int64_t>(size) + 8);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    if (size > static_cast<std::size_t>(2 * blockSize)) {
      EXPECT_NE(Contents(s), plain);
    }
    orvi::UnscrambleStream(s);
    EXPECT_EQ(Contents(s), plain);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
  }
}

TEST(ScrambleStream, StoredForm) {
  const Bytes plain = RandomBytes(1000, 9);
  TMemoryStream s;
  Fill(s, plain);
  orvi::ScrambleStream(s, 256, 4242, true);
  ASSERT_EQ(s.GetSize(), 1008);
  // Scrambling leaves the position at the end, so it must go back to 0 before the header's two
  // integers can be read: block size first, then stored seed.
  s.SetPosition(0);
  EXPECT_EQ(orvi::ReadStreamInt(s), 256);
  EXPECT_EQ(orvi::ReadStreamInt(s), orvi::StoredScrambleSeed(4242));
  // Applying the seed's stored form twice gives the seed back, so one function serves both writing
  // and reading.
  EXPECT_EQ(orvi::StoredScrambleSeed(orvi::StoredScrambleSeed(4242)), 4242);
  // Body block i holds plain block Items[i]; the last, short block (232 bytes) stays last.
  orvi::TScrambleInts forward(4242);
  // 1000 bytes in blocks of 256 make blocks 0 to 3: three full ones and one of 1000 - 768 = 232
  // bytes.
  forward.MakeForward(0, 3);
  const Bytes body = Bytes(s.Memory() + 8, s.Memory() + 1008);
  for (int i = 0; i < 4; ++i) {
    const std::size_t from =
        static_cast<std::size_t>(forward.Items[static_cast<std::size_t>(i)]) * 256;
    // For plain block 3, from is 768 and n is 232; without the minimum the comparison would run
    // past the end of plain.
    const std::size_t n = std::min<std::size_t>(256, 1000 - from);
    EXPECT_TRUE(std::equal(plain.begin() + static_cast<std::ptrdiff_t>(from),
                           plain.begin() + static_cast<std::ptrdiff_t>(from + n),
                           body.begin() + 256 * i))
        << "block " << i;
  }
  EXPECT_TRUE(std::equal(plain.begin() + 768, plain.end(), body.begin() + 768));

  // One block keeps its order; without a header nothing is added.
  const Bytes small = RandomBytes(200, 10);
  Fill(s, small);
  orvi::ScrambleStream(s, 256, 1, false);
  EXPECT_EQ(Contents(s), small);
  Fill(s, small);
  orvi::ScrambleStream(s, 256, 1, true);
  EXPECT_EQ(Bytes(s.Memory() + 8, s.Memory() + 208), small);

  // An empty stream: one block of no bytes.
  Fill(s, {});
  orvi::ScrambleStream(s, 256, 1, true);
  EXPECT_EQ(s.GetSize(), 8);
  orvi::UnscrambleStream(s);
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(ScrambleStream, DamagedHeaders) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"shorter than the header", {1, 0, 0, 0, 0, 0, 0}},
      {"block size 0", {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
      {"negative block size", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 3}},
      {"too many blocks", {1, 0, 0, 0, 0, 0, 0, 0}},  // body of 2^24 + 1 one-byte blocks, below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream s;
    Fill(s, c.bytes);
    // The 8 header bytes survive the growth, so block size 1 now meets a body of 16777217 bytes,
    // one block more than 2^24.
    if (std::string(c.what) == "too many blocks") s.SetSize(8 + (std::int64_t{1} << 24) + 1);
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::UnscrambleStream(s); }), "damaged data");
  }
  TMemoryStream s;
  Fill(s, {1, 2, 3});
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::ScrambleStream(s, 0, 1, true); }), "damaged data");
}

// The expected values fit a hundredth of the size, held between 256 and 4096: 100000 gives 1000,
// while 0 is raised to 256 and 2^40 is cut to 4096.
TEST(ScrambleStream, BlockSizeRule) {
  EXPECT_EQ(orvi::ScrambleBlockSize(0), 256);
  EXPECT_EQ(orvi::ScrambleBlockSize(25600), 256);
  EXPECT_EQ(orvi::ScrambleBlockSize(100000), 1000);
  EXPECT_EQ(orvi::ScrambleBlockSize(409600), 4096);
  EXPECT_EQ(orvi::ScrambleBlockSize(std::int64_t{1} << 40), 4096);
}

}  // namespace
