#pragma once

// Byte fixtures the suites share: random bytes from a seed, and memory streams of given bytes.

#include <cstdint>
#include <random>
#include <vector>

#include "core/streams.h"

namespace orvi::test {

using TBytes = std::vector<std::uint8_t>;

inline TBytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  TBytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// A memory stream holding `bytes`, positioned at its start.
inline orvi::TMemoryStream StreamOf(const TBytes& bytes) {
  orvi::TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

inline TBytes Contents(orvi::TMemoryStream& s) {
  return TBytes(s.Memory(), s.Memory() + s.GetSize());
}

}  // namespace orvi::test
