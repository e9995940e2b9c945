#pragma once

// What the screen benchmarks share: bytes per iteration; memcpy of a whole screen, the measure
// every drawing routine is read against; the routines timed once in each coding of the row
// routines (which the transitions' composition follows too); and the table of ratios printed
// after the console table.
//
// A routine timed in a coding is named `<routine>/<coding>/<arguments>` (BM_Draw/avx2/800/600/32),
// one no coding changes (memcpy, the peers) `<routine>/<arguments>`. The arguments begin with the
// screen's width, height and bit count.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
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

using TBody = std::function<void(benchmark::State&)>;
using TArguments = void (*)(benchmark::internal::Benchmark*);

// Registers `name/<coding>` for each coding the run times (see Main), the body running with that
// coding in use and the one before restored after.
void RegisterCoded(const std::string& name, const TBody& body, TArguments arguments);
// Registers `name`, which runs in whatever coding is in use.
void RegisterPlain(const std::string& name, const TBody& body, TArguments arguments);

// One line of the ratio table: a routine (timed in each coding), the peer that does the same work
// over the same bytes (null where memcpy is the only measure, as for a set-up), and optionally the
// plain routine this one varies (in the same coding).
// GeneralPeerAt16 marks a pixman peer that has no fast path at 16 bits, where its ratio is not a
// like-for-like win.
struct TRatioLine {
  const char* Routine;
  const char* Peer;
  const char* Plain = nullptr;
  bool GeneralPeerAt16 = false;
};

// The program: reads the coding switch `--row_code=LIST` (comma-separated portable, sse2, avx2;
// by default every coding the processor runs), registers the benchmarks through registerAll, runs
// those the library's own flags select, and prints the console table and then, for every line of
// the ratio table and every screen and coding timed, the routine's time as a multiple of
// memcpy's, of the peer's and of the plain routine's. Returns the exit status: 2 on bad usage, 1
// when a coding named is not run by this processor.
int Main(int argc, char** argv, const std::function<void()>& registerAll,
         std::span<const TRatioLine> table);

}  // namespace orvi::bench
