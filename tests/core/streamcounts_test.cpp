// Counts from stored data checked against the bytes left.

#include "core/streamcounts.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/records.h"
#include "support/error_of.h"

namespace {

using namespace orvi;

// A stream of `size` bytes, positioned at `position`.
TMemoryStream StreamAt(std::int64_t size, std::int64_t position) {
  TMemoryStream s;
  s.SetSize(size);
  s.SetPosition(position);
  return s;
}

TEST(RecordsCounts, BytesLeftAndCheckedCounts) {
  TMemoryStream at3 = StreamAt(10, 3);
  EXPECT_EQ(BytesLeft(at3), 7);
  TMemoryStream end = StreamAt(10, 10);
  EXPECT_EQ(BytesLeft(end), 0);
  TMemoryStream past = StreamAt(10, 25);  // a stream may be positioned past its end
  EXPECT_EQ(BytesLeft(past), 0);

  const struct {
    std::int32_t Count;
    std::int64_t ItemSize;
    bool Fits;
  } cases[] = {
      {0, 4, true},
      {7, 1, true},  // exactly the bytes left
      {8, 1, false},
      {1, 7, true},
      {1, 8, false},
      {-1, 1, false},
      {INT32_MIN, 0, false},
      {INT32_MAX, 0, true},  // items of no bytes: the count is the caller's to cap
      {INT32_MAX, INT32_MAX, false},
      {3, 2, true},
      {4, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Count << " x " << c.ItemSize);
    TMemoryStream s = StreamAt(10, 3);
    if (c.Fits) {
      EXPECT_EQ(CheckedCount(s, c.Count, c.ItemSize), c.Count);
    } else {
      EXPECT_EQ(test::ErrorOf([&] { CheckedCount(s, c.Count, c.ItemSize); }), kDamagedData);
    }
    EXPECT_EQ(s.GetPosition(), 3);  // checking reads nothing
  }
}

TEST(RecordsCounts, ReadListCount) {
  TMemoryStream s;
  WriteStreamInt(s, 2);
  WriteStreamInt(s, 0x11111111);
  WriteStreamInt(s, 0x22222222);
  s.SetPosition(0);
  EXPECT_EQ(ReadListCount(s, 4), 2);
  EXPECT_EQ(s.GetPosition(), 4);
  s.SetPosition(0);
  EXPECT_EQ(test::ErrorOf([&] { ReadListCount(s, 5); }), kDamagedData);  // 10 > 8 bytes left
  TMemoryStream cut = StreamAt(3, 0);
  EXPECT_EQ(test::ErrorOf([&] { ReadListCount(cut, 1); }), "Stream read error");
}

}  // namespace
