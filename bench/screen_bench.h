#pragma once

// What the screen benchmarks share: bytes per iteration, and memcpy of a whole screen, the
// measure every drawing routine is read against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvi::bench {

inline void Finish(benchmark::State& state, std::int64_t bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
}

// memcpy of one screen's bytes; TScreen is built from the state and gives Bytes().
template <class TScreen>
void MemcpyScreen(benchmark::State& state) {
  TScreen s(state);
  std::vector<std::uint8_t> a(static_cast<std::size_t>(s.Bytes())),
      b(static_cast<std::size_t>(s.Bytes()), 1);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

}  // namespace orvi::bench
