#pragma once

// The generators of the system: the program's one generator behind the script's Random and the
// transitions that draw at random, and two generators with a state of their own per instance.

#include <cstdint>
#include <memory>

namespace orvi {

class TPickList;

// The program's one generator: a 32-bit linear congruential generator, seed := seed x 134775813
// + 1 (mod 2^32). There is a single seed for the whole program so that a script's Random and the
// transitions that draw at random share one sequence. It starts at 0, so a run that never seeds
// it (the headless runner, the tests) repeats; the window host seeds it once at start-up.
extern std::uint32_t RandomSeed;

// Advances the seed, then gives the upper 32 bits of the 64-bit product seed x n: 0 for n = 0,
// else 0 to n - 1.
std::uint32_t RandomBelow(std::uint32_t n);

// The start-up seed: the time of day in milliseconds, ((hour x 60 + minute) x 60 + second) x
// 1000 + millisecond, in 32-bit arithmetic.
std::uint32_t TimeOfDaySeed(std::int32_t hour, std::int32_t minute, std::int32_t second,
                            std::int32_t millisecond);

// Seeds the program's generator from the UTC time of day, so each run draws another sequence.
void SeedRandomFromClock();

// The Mother-of-All multiply-with-carry generator: four lagged 32-bit values and a carry, with
// the published multipliers 2111111111, 1492, 1776 and 5115 on x3, x2, x1 and x0. Each instance
// has its own state.
class TGetRandom {
 public:
  // Stores the seed (0 is taken as -1) and fills x0..x3 and the carry by five xorshift steps of
  // it, then makes and throws away 19 steps.
  void SetSeed(std::int32_t seed);
  std::int32_t Seed() const { return m_seed; }
  // One step; the new x0 as a fraction 0 <= u < 1.
  long double Next();
  // One step, then a + Trunc(u * (b - a + 1)): a value in a..b.
  std::int32_t Range(std::int32_t a, std::int32_t b);

 private:
  std::int32_t m_seed = 0;
  std::uint32_t x[5] = {};  // x0..x3, then the carry
};

// A 32-bit linear congruential generator (State := State * M + Increment, M from the scramble
// settings) with a pool to draw from without replacement.
class TZuRandom {
 public:
  explicit TZuRandom(std::int32_t increment);
  ~TZuRandom();

  // One step; returns the new State.
  std::int32_t Next();
  // The pool becomes 0, 1, ..., n - 1.
  void InitPool(std::int32_t n);
  // One step, then takes out and returns the pool item at State mod the pool's size. Raises
  // "Error:TZuRandom.Draw" when the pool is empty.
  std::int32_t Draw();

  const std::int32_t Increment;
  std::uint32_t State = 0;
  std::int32_t PoolCount = 0;

 private:
  std::uint32_t m_multiplier;
  std::unique_ptr<TPickList> m_pool;
};

}  // namespace orvi
