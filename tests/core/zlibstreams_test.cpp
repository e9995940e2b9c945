// In-place zlib compression, with zlib's own compress2 and uncompress as the oracle.

#include "core/zlibstreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "support/error_of.h"

namespace {

using orvi::TMemoryStream;
using Bytes = std::vector<std::uint8_t>;

// Checks compression and inflation that replace a memory stream's own contents. Test bytes come
// from literals or seeded generators, go into a stream, and the stream's contents after the call
// are compared with zlib's output or the plain data. Bad input must raise an error and leave the
// packed bytes in place. The tests share one global, the decompression limit in ZlibSettings(), so
// a test that lowers it has to restore it.
Bytes Contents(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

TMemoryStream StreamOf(const Bytes& b) {
  TMemoryStream s;
  s.Write(b.data(), static_cast<std::int64_t>(b.size()));
  return s;
}

// compress2 takes the buffer's capacity in size and overwrites it with the packed length, so the
// resize has to come after the call.
Bytes Compress2(const Bytes& in, int level) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// The last word may run past n, so the final resize can cut a two-byte character in half.
Bytes Text(std::size_t n, unsigned seed) {
  // Compressible: words from a small vocabulary.
  static const char* words[] = {"ファイル ", "save ", "データ ", "qsb ", "\x83\x5C"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 5];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
  }
  b.resize(n);
  return b;
}

TEST(ZlibStreams, CompressMatchesZlibAndInflatesWithIt) {
  const int levels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};
  for (std::size_t size : {0u, 1u, 999999u, 1000000u, 1000001u, 2500000u}) {
    const Bytes plain = Text(size, static_cast<unsigned>(size));
    for (int index = 0; index < 4; ++index) {
      SCOPED_TRACE(testing::Message() << size << " bytes at level index " << index);
      TMemoryStream s = StreamOf(plain);
      // The modulo keeps the position inside the stream: 0 for size 0, 1 for size 1, 3 for the
      // larger sizes. The whole plain text must still be packed, wherever the position stands.
      s.SetPosition(3 % (size + 1));
      orvi::CompressStream(s, index);
      EXPECT_EQ(s.GetPosition(), s.GetSize());
      EXPECT_EQ(Contents(s), Compress2(plain, levels[index]));
      uLongf back = static_cast<uLongf>(size + 1);
      Bytes out(size + 1);
      ASSERT_EQ(uncompress(out.data(), &back, s.Memory(), static_cast<uLong>(s.GetSize())), Z_OK);
      out.resize(back);
      EXPECT_EQ(out, plain);
      // The stream still stands at its end here, with no rewind, and must inflate from its first
      // byte.
      orvi::DecompressStream(s);
      EXPECT_EQ(Contents(s), plain);
      EXPECT_EQ(s.GetPosition(), 0);
    }
  }
}

TEST(ZlibStreams, DecompressToStreamAppends) {
  const Bytes plain = Text(3000, 1);
  TMemoryStream source = StreamOf(Compress2(plain, 6));
  TMemoryStream target = StreamOf({'x'});
  orvi::DecompressToStream(source, target);
  Bytes expected = {'x'};
  expected.insert(expected.end(), plain.begin(), plain.end());
  EXPECT_EQ(Contents(target), expected);
}

TEST(ZlibStreams, DamagedTruncatedAndOversizedData) {
  const Bytes packed = Compress2(Text(200000, 2), 6);
  // Every cut before zlib's end mark raises and leaves the stream as it was.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, packed.size() / 2,
                          packed.size() - 4, packed.size() - 1}) {
    // A zlib stream ends with a 4-byte checksum, so size - 4 keeps all the deflate data and loses
    // just the checksum, and size - 1 loses its last byte.
    SCOPED_TRACE(cut);
    const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    TMemoryStream s = StreamOf(part);
    EXPECT_NE(orvi::test::ErrorOf([&] { orvi::DecompressStream(s); }), "");
    EXPECT_EQ(Contents(s), part);
  }
  Bytes broken = packed;
  broken[10] ^= 0xFF;
  TMemoryStream s = StreamOf(broken);
  EXPECT_NE(orvi::test::ErrorOf([&] { orvi::DecompressStream(s); }), "");
  // A zlib header read as a big-endian 16-bit number must divide by 31; here 0x0102 is 258, which
  // leaves 10.
  TMemoryStream garbage = StreamOf({1, 2, 3, 4, 5});
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DecompressStream(garbage); }),
            "incorrect header check");

  // A small member that inflates past the limit.
  const std::int64_t saved = orvi::ZlibSettings().DecompressLimit;
  orvi::ZlibSettings().DecompressLimit = 100000;
  TMemoryStream bomb = StreamOf(Compress2(Bytes(3000000, 0), 9));
  EXPECT_LT(bomb.GetSize(), 10000);
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DecompressStream(bomb); }),
            "decompressed data exceeds the limit");
  // A failed EXPECT does not leave the test, so this restore is still reached.
  orvi::ZlibSettings().DecompressLimit = saved;
}

// The output is inflated in place into memory that starts at four times the input and doubles:
// every size around those steps, for data that compresses not at all and very well, comes out
// exact, and the limit holds to the byte.
TEST(ZlibStreams, InflateGrowsItsOutputToTheByteAndHoldsTheLimit) {
  std::mt19937 rng(7);
  const std::int64_t saved = orvi::ZlibSettings().DecompressLimit;
  for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 262144u, 262145u, 3000000u}) {
    Bytes noise(size), zeros(size, 0);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    // Noise hardly shrinks and fits the first fourfold buffer; 3000000 zeros pack to a few
    // thousand bytes and need many doublings.
    for (const Bytes* plain : {&noise, &zeros}) {
      SCOPED_TRACE(testing::Message() << size << (plain == &zeros ? " zeros" : " noise"));
      const Bytes packed = Compress2(*plain, 6);
      TMemoryStream s = StreamOf(packed);
      orvi::DecompressStream(s);
      EXPECT_EQ(Contents(s), *plain);
      EXPECT_EQ(s.GetPosition(), 0);

      orvi::ZlibSettings().DecompressLimit = static_cast<std::int64_t>(size);
      TMemoryStream exact = StreamOf(packed);
      EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DecompressStream(exact); }), "");
      EXPECT_EQ(exact.GetSize(), static_cast<std::int64_t>(size));
      // Size 0 would make the limit -1.
      if (size > 0) {
        orvi::ZlibSettings().DecompressLimit = static_cast<std::int64_t>(size) - 1;
        TMemoryStream over = StreamOf(packed);
        EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DecompressStream(over); }),
                  "decompressed data exceeds the limit");
        // The refused stream keeps its packed bytes, and the next call uses it as its source.
        EXPECT_EQ(Contents(over), packed);
        TMemoryStream target;
        EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DecompressToStream(over, target); }),
                  "decompressed data exceeds the limit");
      }
      // The next pass starts with an inflation that needs the usual limit.
      orvi::ZlibSettings().DecompressLimit = saved;
    }
  }
}

}  // namespace
