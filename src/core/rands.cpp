/*
 * Produces pseudo-random numbers from three separate kinds of state: the global RandomSeed, the
 * lagged values in each TGetRandom, and State in each TZuRandom. Equal seeds and equal call orders
 * repeat a sequence, so an added or dropped call shifts every later result of that generator.
 * TZuRandom also draws without replacement, its State choosing a position in a TPickList that
 * InitPool must have filled.
 */
#include "core/rands.h"

#include <cmath>

#include "core/errors.h"
#include "core/pick_list.h"
#include "core/scramble_settings.h"
#include "platform/clock.h"

namespace orvi {

// ---- The program's generator

std::uint32_t RandomSeed = 0;

std::uint32_t RandomBelow(std::uint32_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  // Scaling by the high half needs no division: from seed 0 with n = 100, the first call makes the
  // seed 1 and gives 0, the second makes it 134775814 and gives 3.
  return static_cast<std::uint32_t>((std::uint64_t{RandomSeed} * n) >> 32);
}

std::uint32_t TimeOfDaySeed(std::int32_t hour, std::int32_t minute, std::int32_t second,
                            std::int32_t millisecond) {
  // Unsigned, so that a clock's out-of-range parts wrap instead of overflowing.
  const auto h = static_cast<std::uint32_t>(hour), m = static_cast<std::uint32_t>(minute),
             s = static_cast<std::uint32_t>(second), ms = static_cast<std::uint32_t>(millisecond);
  return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

void SeedRandomFromClock() {
  const platform::TTimeOfDay now = platform::UtcTimeOfDay();
  RandomSeed = TimeOfDaySeed(now.Hour, now.Minute, now.Second, now.Millisecond);
}

// ---- TGetRandom

void TGetRandom::SetSeed(std::int32_t seed) {
  m_seed = seed;
  // Xorshift maps 0 to 0, so a zero start would leave the whole state zero; m_seed still keeps the
  // 0 that was passed.
  std::uint32_t s = seed == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(seed);
  for (std::uint32_t& v : x) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v = s;
  }
  for (int i = 0; i < 19; ++i) Next();
}

long double TGetRandom::Next() {
  // The multipliers add up to less than 2^32, so the sum with its carry always fits in 64 bits.
  const std::uint64_t sum = std::uint64_t{2111111111} * x[3] + std::uint64_t{1492} * x[2] +
                            std::uint64_t{1776} * x[1] + std::uint64_t{5115} * x[0] + x[4];
  x[3] = x[2];
  x[2] = x[1];
  x[1] = x[0];
  x[0] = static_cast<std::uint32_t>(sum);
  x[4] = static_cast<std::uint32_t>(sum >> 32);
  return static_cast<long double>(x[0]) * 0x1p-32L;
}

std::int32_t TGetRandom::Range(std::int32_t a, std::int32_t b) {
  // In 80-bit arithmetic the product of u (32 bits) and the span (at most 33 bits) is exact, so
  // the truncation never depends on rounding.
  const long double u = Next();
  // Widening b first keeps the subtraction from overflowing int32. For -5..5 the span is 11, and u
  // = 0.5 gives offset 5, hence 0.
  const long double span = static_cast<long double>(b) - a + 1;
  const auto offset = static_cast<std::int64_t>(std::trunc(u * span));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(offset));
}

// ---- TZuRandom

TZuRandom::TZuRandom(std::int32_t increment)
    : Increment(increment), m_multiplier(ScrambleSettings().RandomMultiplier) {}

// Defined here because the header only declares TPickList, and unique_ptr needs the complete type
// to delete it.
TZuRandom::~TZuRandom() = default;

std::int32_t TZuRandom::Next() {
  State = State * m_multiplier + static_cast<std::uint32_t>(Increment);
  return static_cast<std::int32_t>(State);
}

void TZuRandom::InitPool(std::int32_t n) {
  // PoolCount keeps the starting size; draws lower only the pool's own count.
  PoolCount = n;
  m_pool = std::make_unique<TPickList>(0, static_cast<std::int64_t>(n) - 1);
}

std::int32_t TZuRandom::Draw() {
  // The original divided by the size of an empty pool.
  if (!m_pool || m_pool->Count() == 0) throw EOrviError("Error:TZuRandom.Draw");
  Next();
  // The unsigned State keeps k from being negative. With 0..4 in the pool, State 7 takes item 2;
  // were State 7 again, 7 mod 4 = 3 would take 4 from the remaining 0, 1, 3, 4.
  const std::int64_t k = State % static_cast<std::uint64_t>(m_pool->Count());
  return static_cast<std::int32_t>(m_pool->Take(k));
}

}  // namespace orvi
