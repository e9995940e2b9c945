/*
 * Checks the growable number lists and the checked int array through their public calls. Every
 * test fills a container of its own, so no state passes between tests. Failures are compared by
 * the text that ErrorOf returns, or by the exception type alone.
 */
#include "core/numlists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "support/error_of.h"

namespace {

using orvi::EOrviError;

using orvi::test::ErrorOf;

TEST(IntList, SetIntGrowsWithZeros) {
  orvi::TIntList list;
  list.SetInt(5, 42);
  ASSERT_EQ(list.Count(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetInt(i), 0);
  EXPECT_EQ(list.GetInt(5), 42);
  list.SetInt(2, -7);  // inside: no growth
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.IndexOf(-7), 2);
  // The zero fill left 0 at indexes 0, 1, 3 and 4; the search returns the first match.
  EXPECT_EQ(list.IndexOf(0), 0);
  EXPECT_EQ(list.IndexOf(99), -1);
  EXPECT_EQ(list.Add(99), 6);
  EXPECT_EQ(list.IndexOf(99), 6);
}

TEST(IntList, Errors) {
  orvi::TIntList list;
  list.Add(1);
  EXPECT_EQ(ErrorOf([&] { list.GetInt(1); }), "Error:TIntList.GetInt");
  EXPECT_EQ(ErrorOf([&] { list.GetInt(-1); }), "Error:TIntList.GetInt");
  EXPECT_EQ(ErrorOf([&] { list.SetInt(-1, 0); }), "Error:TIntList.SetInt");
  // The refused SetInt(-1) must not have grown the list.
  EXPECT_EQ(list.Count(), 1);
}

TEST(ExtendedList, ValuesAndSort) {
  orvi::TExtendedList list;
  for (long double v : {3.0L, 1.0L, 2.0L}) list.Add(v);
  list.Sort(true);
  EXPECT_EQ(list.GetValue(0), 3.0L);
  EXPECT_EQ(list.GetValue(1), 2.0L);
  EXPECT_EQ(list.GetValue(2), 1.0L);
  list.Sort(false);
  EXPECT_EQ(list.GetValue(0), 1.0L);
  EXPECT_EQ(list.GetValue(2), 3.0L);
  EXPECT_EQ(list.IndexOf(2.0L), 1);
  EXPECT_EQ(list.IndexOf(5.0L), -1);
  // The full 80-bit precision is kept: a value that a double cannot hold is found only exactly.
  const long double fine = 1.0L + std::numeric_limits<long double>::epsilon();
  list.Add(fine);
  EXPECT_EQ(list.IndexOf(fine), 3);
  EXPECT_EQ(list.IndexOf(1.0L), 0);
  EXPECT_THROW(list.GetValue(4), EOrviError);
}

TEST(ExtendedList, SortWithNaNsStaysOrdered) {
  orvi::TExtendedList list;
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // 67 of the 200 values are NaN. A plain < is false both ways for a NaN, which breaks the
  // consistent order a sort relies on.
  for (int i = 0; i < 200; ++i)
    list.Add(i % 3 == 0 ? nan : static_cast<long double>((i * 37) % 101));
  list.Sort(false);
  // Starting at Count() keeps i < firstNan true until a NaN has been met.
  int firstNan = list.Count();
  for (int i = 0; i < list.Count(); ++i) {
    if (std::isnan(list.GetValue(i))) {
      firstNan = std::min(firstNan, i);
    } else {
      EXPECT_LT(i, firstNan) << "a number after a NaN";
      if (i > 0) {
        EXPECT_LE(list.GetValue(i - 1), list.GetValue(i));
      }
    }
  }
  // A NaN compares unequal even to itself, so a search by equality cannot find one.
  EXPECT_EQ(list.IndexOf(nan), -1);
}

TEST(IntArray, AddAndCheckedGet) {
  orvi::TIntArray array;
  EXPECT_EQ(array.Count(), 0);
  array.Add(10);
  array.Add(-20);
  EXPECT_EQ(array.Count(), 2);
  EXPECT_EQ(array.GetItem(1), -20);
  EXPECT_EQ(ErrorOf([&] { array.GetItem(2); }), "Error:TIntArray.GetItem");
  EXPECT_EQ(ErrorOf([&] { array.GetItem(-1); }), "Error:TIntArray.GetItem");
}

}  // namespace
