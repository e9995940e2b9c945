// Record routines and CopyStream: exact bytes, and no read outside the data.

#include "core/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "support/error_of.h"

namespace {

using orvi::EOrviError;
using orvi::TMemoryStream;
using Bytes = std::vector<std::uint8_t>;

Bytes Contents(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

TMemoryStream StreamOf(const Bytes& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

using orvi::test::ErrorOf;

TEST(Records, GoldenBytesOfWriters) {
  struct Case {
    const char* what;
    void (*write)(TMemoryStream&);
    Bytes expected;
  };
  const Case cases[] = {
      {"empty string, set 1", [](TMemoryStream& s) { orvi::StreamWriteStr(s, ""); }, {0, 0, 0, 0}},
      {"empty string, set 2",
       [](TMemoryStream& s) { orvi::WriteStreamString(s, ""); },
       {0, 0, 0, 0}},
      {"text",
       [](TMemoryStream& s) { orvi::WriteStreamString(s, "aソ"); },
       {3, 0, 0, 0, 'a', 0x83, 0x5C}},
      {"int -2", [](TMemoryStream& s) { orvi::StreamWriteInt(s, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"int 0x12345678",
       [](TMemoryStream& s) { orvi::WriteStreamInt(s, 0x12345678); },
       {0x78, 0x56, 0x34, 0x12}},
      {"byte", [](TMemoryStream& s) { orvi::WriteStreamByte(s, 0xAB); }, {0xAB}},
      {"double 1.0",
       [](TMemoryStream& s) { orvi::StreamWriteDouble(s, 1.0); },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream s;
    c.write(s);
    EXPECT_EQ(Contents(s), c.expected);
  }
}

TEST(Records, ReadersOfFixedWidthValues) {
  TMemoryStream s =
      StreamOf({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x82, 0x7F, 0, 0, 0, 0, 0, 0, 0xF8, 0xBF, 9});
  EXPECT_EQ(orvi::StreamReadInt(s), -2);
  EXPECT_EQ(orvi::StreamReadWord(s), static_cast<std::int16_t>(0x8234));
  EXPECT_EQ(orvi::ReadStreamByte(s), 0x7F);
  EXPECT_EQ(orvi::StreamReadDouble(s), -1.5);
  EXPECT_EQ(orvi::StreamReadByte(s), 9);
}

TEST(Records, ShortFixedWidthReadsRaise) {
  struct Case {
    const char* what;
    std::size_t available;
    void (*read)(TMemoryStream&);
  };
  const Case cases[] = {
      {"int", 3, [](TMemoryStream& s) { orvi::StreamReadInt(s); }},
      {"int, set 2", 0, [](TMemoryStream& s) { orvi::ReadStreamInt(s); }},
      {"word", 1, [](TMemoryStream& s) { orvi::StreamReadWord(s); }},
      {"byte", 0, [](TMemoryStream& s) { orvi::StreamReadByte(s); }},
      {"byte, set 2", 0, [](TMemoryStream& s) { orvi::ReadStreamByte(s); }},
      {"double", 7, [](TMemoryStream& s) { orvi::StreamReadDouble(s); }},
      {"extended", 9, [](TMemoryStream& s) { orvi::StreamReadExtended(s); }},
      {"string count", 2, [](TMemoryStream& s) { orvi::ReadStreamString(s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream s = StreamOf(Bytes(c.available, 0x11));
    EXPECT_EQ(ErrorOf([&] { c.read(s); }), "Stream read error");
  }
}

TEST(Records, StringCounts) {
  using Reader = std::string (*)(orvi::TStream&);
  const Reader readers[] = {orvi::StreamReadStr, orvi::ReadStreamString};
  for (Reader read : readers) {
    // A count <= 0 reads as empty and consumes its four bytes only.
    for (const Bytes& count :
         {Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0, 0, 0, 0x80}}) {
      Bytes data = count;
      data.push_back('x');
      TMemoryStream s = StreamOf(data);
      EXPECT_EQ(read(s), "");
      EXPECT_EQ(s.GetPosition(), 4);
    }
    // A count beyond the bytes left raises before anything is allocated.
    for (const Bytes& data : {Bytes{5, 0, 0, 0, 'a', 'b'}, Bytes{0xFF, 0xFF, 0xFF, 0x7F}}) {
      TMemoryStream s = StreamOf(data);
      EXPECT_EQ(ErrorOf([&] { read(s); }), "Invalid string data");
    }
    TMemoryStream ok = StreamOf({2, 0, 0, 0, 0x83, 0x5C});
    EXPECT_EQ(read(ok), "ソ");
  }
}

TEST(Records, FirstSetCapsStringsAt10MiB) {
  for (std::int32_t count : {orvi::kMaxStreamStr, orvi::kMaxStreamStr + 1}) {
    SCOPED_TRACE(count);
    TMemoryStream s;
    orvi::StreamWriteInt(s, count);
    s.SetSize(4 + static_cast<std::int64_t>(count));  // the bytes are there either way
    s.SetPosition(0);
    if (count == orvi::kMaxStreamStr) {
      EXPECT_EQ(orvi::StreamReadStr(s).size(), static_cast<std::size_t>(count));
    } else {
      EXPECT_EQ(ErrorOf([&] { orvi::StreamReadStr(s); }), "Invalid string data");
      s.SetPosition(0);
      EXPECT_EQ(orvi::ReadStreamString(s).size(),
                static_cast<std::size_t>(count));  // set 2 has no cap
    }
  }
}

// The 10 bytes of the 80-bit format worked out by arithmetic on the value, never from its memory:
// sign bit and 15-bit biased exponent in bytes 8..9, the 64-bit significand with its explicit
// integer bit in bytes 0..7; zero and denormals have exponent 0, infinities and NaNs 0x7FFF.
Bytes EncodeByArithmetic(long double v) {
  const bool negative = std::signbit(v);
  const long double a = std::fabs(v);
  std::uint64_t significand = 0;
  int exponent = 0;
  if (std::isnan(v)) {
    exponent = 0x7FFF;
    significand = 0xC000000000000000u;  // the quiet NaN without payload
  } else if (std::isinf(v)) {
    exponent = 0x7FFF;
    significand = 0x8000000000000000u;
  } else if (a != 0) {
    int e = 0;
    const long double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
    exponent = e - 1 + 16383;
    if (exponent > 0) {
      significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    } else {  // denormal: the significand counts units of 2^(1 - 16383 - 63)
      exponent = 0;
      significand = static_cast<std::uint64_t>(std::ldexp(a, 16382 + 63));
    }
  }
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(significand >> (8 * i)));
  const unsigned top = (negative ? 0x8000u : 0u) | static_cast<unsigned>(exponent);
  out.push_back(static_cast<std::uint8_t>(top & 0xFF));
  out.push_back(static_cast<std::uint8_t>(top >> 8));
  return out;
}

// The value of 10 bytes of a finite number, by arithmetic.
long double DecodeByArithmetic(const Bytes& b) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | b[static_cast<std::size_t>(i)];
  const int top = b[8] | b[9] << 8;
  const int exponent = top & 0x7FFF;
  const long double magnitude = std::ldexp(static_cast<long double>(significand),
                                           (exponent == 0 ? 1 : exponent) - 16383 - 63);
  return (top & 0x8000) ? -magnitude : magnitude;
}

Bytes OurBytes(long double v) {
  std::uint8_t raw[10];
  orvi::ExtendedToBytes(v, raw);
  return Bytes(raw, raw + 10);
}

TEST(Records, ExtendedAgreesWithTheFormatsArithmetic) {
  using L = std::numeric_limits<long double>;
  const long double values[] = {0.0L,          -0.0L,           1.0L,
                                -1.0L,         L::max(),        -L::max(),
                                L::min(),      L::denorm_min(), -L::denorm_min(),
                                L::infinity(), -L::infinity(),  L::quiet_NaN(),
                                1.0L / 3.0L,   -1e-4940L,       123456789.125L};
  for (long double v : values) {
    SCOPED_TRACE(static_cast<double>(v));
    const Bytes expected = EncodeByArithmetic(v);
    EXPECT_EQ(OurBytes(v), expected);
    TMemoryStream s = StreamOf(expected);
    const long double back = orvi::StreamReadExtended(s);
    EXPECT_EQ(s.GetPosition(), 10);
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, DecodeByArithmetic(expected));
      EXPECT_EQ(back, v);
      EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
  }
  EXPECT_EQ(OurBytes(1.0L), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  EXPECT_EQ(OurBytes(-2.0L), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
  TMemoryStream one = StreamOf(Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
  EXPECT_EQ(orvi::StreamReadExtended(one), 1.0L);
  TMemoryStream minusTwo = StreamOf(Bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0});
  EXPECT_EQ(orvi::StreamReadExtended(minusTwo), -2.0L);
  // A NaN with a payload keeps it bit for bit through a read and a write.
  const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 0xC0, 0xFF, 0x7F};
  TMemoryStream s = StreamOf(payload);
  const long double nan = orvi::StreamReadExtended(s);
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(OurBytes(nan), payload);
}

// A stream that claims bytes it never delivers.
class TStingyStream : public orvi::TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t, int) override { return 0; }
  std::int64_t GetSize() override { return 1000; }
};

TEST(CopyStream, CountZeroCopiesTheWholeSourceFromItsStart) {
  TMemoryStream source = StreamOf({1, 2, 3, 4, 5, 6});
  source.SetPosition(3);
  TMemoryStream target;
  EXPECT_EQ(orvi::CopyStream(target, source, 0), 6);
  EXPECT_EQ(Contents(target), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(source.GetPosition(), 6);
}

TEST(CopyStream, CountFromPositionAndShortSources) {
  TMemoryStream source = StreamOf({1, 2, 3, 4, 5, 6});
  source.SetPosition(2);
  TMemoryStream target;
  EXPECT_EQ(orvi::CopyStream(target, source, 3), 3);
  EXPECT_EQ(Contents(target), (Bytes{3, 4, 5}));
  EXPECT_EQ(source.GetPosition(), 5);

  // More than the memory source holds: refused, nothing written, nothing read outside.
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, source, 2); }), "Stream read error");
  EXPECT_EQ(target.GetSize(), 3);
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, source, -1); }), "Invalid stream count");

  // A source that delivers nothing raises instead of looping.
  TStingyStream stingy;
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, stingy, 10); }), "Stream read error");
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, stingy, 0); }), "Stream read error");
  EXPECT_EQ(target.GetSize(), 3);
}

// A stream over bytes that serves at most three a read and may claim more than it has.
class TTrickleStream : public orvi::TStream {
 public:
  TTrickleStream(Bytes bytes, std::int64_t claimed)
      : m_bytes(std::move(bytes)), m_claimed(claimed) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n =
        std::min<std::int64_t>({count, 3, static_cast<std::int64_t>(m_bytes.size()) - m_position});
    if (n <= 0) return 0;
    std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, int origin) override {
    if (origin == orvi::soFromBeginning) m_position = offset;
    if (origin == orvi::soFromCurrent) m_position += offset;
    return m_position;
  }
  std::int64_t GetSize() override { return m_claimed; }

 private:
  Bytes m_bytes;
  std::int64_t m_claimed;
  std::int64_t m_position = 0;
};

// Into a memory target a copy reads straight into the target's memory: over its bytes, past its
// end, and after a gap of zeros, as a buffered copy would write them.
TEST(CopyStream, IntoMemoryFromAnyStream) {
  struct Case {
    const char* what;
    Bytes target;
    std::int64_t at;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty target", {}, 0, {1, 2, 3, 4, 5, 6, 7}},
      {"over the middle and past the end", {9, 9, 9, 9, 9}, 2, {9, 9, 1, 2, 3, 4, 5, 6, 7}},
      {"inside the target", {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 1, {9, 1, 2, 3, 4, 5, 6, 7, 9, 9}},
      {"after a gap", {9}, 3, {9, 0, 0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTrickleStream source({1, 2, 3, 4, 5, 6, 7}, 7);
    TMemoryStream target = StreamOf(c.target);
    target.SetPosition(c.at);
    EXPECT_EQ(orvi::CopyStream(target, source, 7), 7);
    EXPECT_EQ(Contents(target), c.expected);
    EXPECT_EQ(target.GetPosition(), c.at + 7);
  }
  // A source that ends before the count it claims: the bytes it gave are written, no more.
  TTrickleStream shortSource({1, 2, 3, 4}, 100);
  TMemoryStream target = StreamOf({9, 9});
  target.SetPosition(1);
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, shortSource, 50); }), "Stream read error");
  EXPECT_EQ(Contents(target), (Bytes{9, 1, 2, 3, 4}));
  EXPECT_EQ(target.GetPosition(), 5);
  // One that claims more than it could ever hold gets no memory for it.
  TTrickleStream liar({1, 2}, INT64_MAX);
  TMemoryStream small;
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(small, liar, INT64_MAX / 2); }), "Stream read error");
  EXPECT_EQ(Contents(small), (Bytes{1, 2}));
}

TEST(CopyStream, ATargetThatTakesNothingRaises) {
  TMemoryStream source = StreamOf({1, 2, 3});
  TStingyStream target;
  EXPECT_EQ(ErrorOf([&] { orvi::CopyStream(target, source, 3); }), "Stream write error");
}

}  // namespace
