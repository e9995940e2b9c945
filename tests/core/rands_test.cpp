// The generators, the pick list and the block permutations, against plain reference methods.

#include "core/rands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/pick_list.h"
#include "core/scramble_settings.h"
#include "core/scrambles.h"

namespace {

using orvi::TGetRandom;
using orvi::TScrambleInts;

std::vector<std::int32_t> Sequence(std::int32_t seed, int n) {
  TGetRandom r;
  r.SetSeed(seed);
  std::vector<std::int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Range(0, 1000000));
  return out;
}

TEST(GetRandom, SeedZeroIsAllBitsSet) {
  EXPECT_EQ(Sequence(0, 200), Sequence(-1, 200));
  EXPECT_NE(Sequence(1, 200), Sequence(-1, 200));
  EXPECT_EQ(Sequence(12345, 50), Sequence(12345, 50));  // instances do not share state
}

TEST(GetRandom, RangeStaysInsideAndReachesEveryValue) {
  TGetRandom r;
  r.SetSeed(42);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) {
    const std::int32_t v = r.Range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    ++seen[static_cast<std::size_t>(v + 3)];
  }
  for (int count : seen) EXPECT_GT(count, 700);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r.Range(5, 5), 5);
  // The widest span: Range(INT32_MIN, INT32_MAX) is INT32_MIN + Trunc(u * 2^32), which is the
  // step's new x0 read as a signed value; a span computed in 32 bits would overflow to 0 and give
  // INT32_MIN every time.
  TGetRandom wide, plain;
  wide.SetSeed(42);
  plain.SetSeed(42);
  bool negative = false, positive = false;
  for (int i = 0; i < 100; ++i) {
    const long double u = plain.Next();
    const auto x0 = static_cast<std::uint32_t>(u * 0x1p32L);
    const std::int32_t v = wide.Range(INT32_MIN, INT32_MAX);
    ASSERT_EQ(v, static_cast<std::int32_t>(x0 ^ 0x80000000u));
    negative = negative || v < 0;
    positive = positive || v > 0;
  }
  EXPECT_TRUE(negative && positive);
  const long double u = r.Next();
  EXPECT_GE(u, 0.0L);
  EXPECT_LT(u, 1.0L);
}

// Values worked out by hand from the generator's definition alone (the published multipliers
// 2111111111, 1492, 1776 and 5115, the xorshift fill, 19 discarded steps), without this code: they
// pin the multipliers' order, the fill order of x0..x3 and the carry, and Range's truncation.
TEST(GetRandom, GoldenValues) {
  TGetRandom r;
  r.SetSeed(1);
  std::vector<std::int32_t> drawn;
  for (int i = 0; i < 5; ++i) drawn.push_back(r.Range(0, 999999));
  EXPECT_EQ(drawn, (std::vector<std::int32_t>{187873, 94101, 104338, 31703, 504478}));

  TScrambleInts forward(4242);
  forward.MakeForward(0, 9);
  EXPECT_EQ(forward.Items, (std::vector<std::int32_t>{3, 2, 4, 0, 7, 6, 1, 5, 8, 9}));
  TScrambleInts inverse(4242);
  inverse.MakeInverse(0, 9);
  EXPECT_EQ(inverse.Items, (std::vector<std::int32_t>{3, 6, 1, 0, 2, 7, 5, 4, 8, 9}));
}

TEST(PickList, AgreesWithAPlainList) {
  std::mt19937 rng(3);
  for (std::int64_t n : {0, 1, 2, 7, 100, 1025}) {
    orvi::TPickList picks(10, 10 + n - 1);
    std::vector<std::int64_t> plain(static_cast<std::size_t>(n));
    std::iota(plain.begin(), plain.end(), 10);
    while (!plain.empty()) {
      ASSERT_EQ(picks.Count(), static_cast<std::int64_t>(plain.size()));
      const std::size_t k = rng() % plain.size();
      ASSERT_EQ(picks.Take(static_cast<std::int64_t>(k)), plain[k]);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(k));
    }
    EXPECT_EQ(picks.Count(), 0);
  }
}

// The draws as the plain list method makes them: the reference for the permutations.
std::vector<std::int32_t> NaiveForward(std::int32_t seed, std::int32_t lo, std::int32_t hi) {
  TGetRandom r;
  r.SetSeed(seed);
  std::vector<std::int32_t> list(static_cast<std::size_t>(hi - lo + 1));
  std::iota(list.begin(), list.end(), lo);
  std::vector<std::int32_t> items;
  while (!list.empty()) {
    const std::int32_t c = static_cast<std::int32_t>(list.size());
    const std::int32_t k = c >= 2 ? r.Range(0, c - 2) : 0;
    items.push_back(list[static_cast<std::size_t>(k)]);
    list.erase(list.begin() + k);
  }
  return items;
}

TEST(ScrambleInts, ForwardAndInverseAgainstThePlainMethod) {
  for (std::int32_t seed : {0, 1, -7, 123456789}) {
    for (std::int32_t n : {0, 1, 2, 3, 10, 1280}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " blocks " << n + 1);
      TScrambleInts forward(seed);
      forward.MakeForward(0, n);
      EXPECT_EQ(forward.Items, NaiveForward(seed, 0, n));
      EXPECT_EQ(forward.Items.back(), n);  // the last block stays last
      TScrambleInts inverse(seed);
      inverse.MakeInverse(0, n);
      for (std::int32_t i = 0; i <= n; ++i) ASSERT_EQ(inverse.GetItem(forward.GetItem(i)), i);
      EXPECT_EQ(inverse.GetItem(-1), -1);
      EXPECT_EQ(inverse.GetItem(n + 1), -1);
    }
  }
  TScrambleInts shifted(5);
  shifted.MakeForward(3, 9);
  EXPECT_EQ(shifted.Items, NaiveForward(5, 3, 9));
}

TEST(ZuRandom, StepsDrawsAndErrors) {
  const std::uint32_t m = orvi::ScrambleSettings().RandomMultiplier;
  orvi::TZuRandom r(17);
  EXPECT_EQ(r.State, 0u);
  EXPECT_EQ(r.Next(), 17);
  EXPECT_EQ(static_cast<std::uint32_t>(r.Next()), 17u * m + 17u);

  // n draws after InitPool(n) give 0..n-1 once each, as the plain list method draws them.
  for (std::int32_t n : {1, 2, 50, 3000}) {
    orvi::TZuRandom fast(99), slow(99);
    fast.InitPool(n);
    EXPECT_EQ(fast.PoolCount, n);
    std::vector<std::int32_t> pool(static_cast<std::size_t>(n));
    std::iota(pool.begin(), pool.end(), 0);
    std::vector<std::int32_t> drawn;
    for (std::int32_t i = 0; i < n; ++i) {
      slow.Next();
      const std::size_t k = slow.State % pool.size();
      const std::int32_t expected = pool[k];
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
      drawn.push_back(fast.Draw());
      ASSERT_EQ(drawn.back(), expected);
    }
    std::sort(drawn.begin(), drawn.end());
    for (std::int32_t i = 0; i < n; ++i) ASSERT_EQ(drawn[static_cast<std::size_t>(i)], i);
    EXPECT_THROW(fast.Draw(), orvi::EOrviError);  // the pool is empty
  }
  orvi::TZuRandom none(1);
  EXPECT_THROW(none.Draw(), orvi::EOrviError);
}

}  // namespace
