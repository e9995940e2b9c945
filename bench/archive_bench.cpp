// Loads archive members through the file manager, as every picture, page and sound of a game is
// loaded: stored, zlib, scrambled and scrambled zlib members of 64 KiB, 1 MiB and 4 MiB, beside
// zlib's own inflate of the same compressed bytes (the peer of the zlib members) and memcpy of the
// plain bytes (the peer of the stored ones). After the table each load is printed as a multiple
// of its peer's time for the same plain bytes.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "rate_reporter.h"
#include "screen_bench.h"
#include "support/archive_fixture.h"

namespace {

using orvi::bench::Finish;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kSizes[] = {64 << 10, 1 << 20, 4 << 20};

// Data that compresses about as game scripts and text do (three to four times): lines of words
// drawn from a small vocabulary by a fixed generator.
Bytes PlainData(std::int64_t size) {
  static const char* const kWords[] = {"message",  "picture",  "sound",    "wait",    "click",
                                       "layer",    "fade",     "name",     "value",   "page",
                                       "\x82\xa0", "\x82\xa2", "\x82\xa4", "\x8a\xbf"};
  Bytes out;
  out.reserve(static_cast<std::size_t>(size));
  std::uint32_t x = 2463534242u;
  while (static_cast<std::int64_t>(out.size()) < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const char* word = kWords[x % std::size(kWords)];
    out.insert(out.end(), word, word + std::strlen(word));
    out.push_back((x >> 8) % 9 == 0 ? '\n' : ' ');
    if ((x >> 12) % 5 == 0) {
      const std::string number = std::to_string(x % 1000);
      out.insert(out.end(), number.begin(), number.end());
      out.push_back(' ');
    }
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

const char* const kKinds[] = {"stored", "zlib", "scrambled", "scrambled-zlib"};

std::string MemberName(int kind, std::int64_t size) {
  return std::string("bench\\") + kKinds[kind] + "-" + std::to_string(size) + ".bin";
}

// One archive file with every member, opened by a file manager; the plain and compressed bytes of
// each size for the peers. Built once for the whole run.
struct TWorld {
  std::filesystem::path Folder;
  std::unique_ptr<orvi::TVrFileManager> Manager;
  std::map<std::int64_t, Bytes> Plain, Compressed;

  TWorld() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvi-archive-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Folder = pattern;
    std::vector<orvi::test::TFixtureMember> members;
    for (std::int64_t size : kSizes) {
      Plain[size] = PlainData(size);
      for (int kind = 0; kind < 4; ++kind) {
        static const std::uint8_t kTypes[] = {1, 0, 2, 3};
        members.push_back({MemberName(kind, size), Plain[size], kTypes[kind]});
      }
      Compressed[size] = orvi::test::StoredBytes({"", Plain[size], 0});
    }
    const Bytes archive = orvi::test::BuildArchive(102, members);
    const std::string file = (Folder / "game.dat").string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    Manager = std::make_unique<orvi::TVrFileManager>();
    if (Manager->AddArchive(file) < 0) throw std::runtime_error("the archive did not open");
  }
  ~TWorld() {
    Manager.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

void BM_Load(benchmark::State& state, int kind) {
  const std::int64_t size = state.range(0);
  TWorld& world = World();
  const std::string name = MemberName(kind, size);
  orvi::TMemoryStream target;
  world.Manager->LoadFile(target, name);
  if (target.GetSize() != size ||
      std::memcmp(target.Memory(), world.Plain[size].data(), static_cast<std::size_t>(size)) != 0) {
    state.SkipWithError("the member does not load its plain bytes");
    return;
  }
  for (auto _ : state) {
    world.Manager->LoadFile(target, name);
    benchmark::DoNotOptimize(target.Memory());
  }
  Finish(state, size);
}

void BM_LoadStored(benchmark::State& state) {
  BM_Load(state, 0);
}
void BM_LoadZlib(benchmark::State& state) {
  BM_Load(state, 1);
}
void BM_LoadScrambled(benchmark::State& state) {
  BM_Load(state, 2);
}
void BM_LoadScrambledZlib(benchmark::State& state) {
  BM_Load(state, 3);
}

// zlib's inflate of the member's compressed bytes, already in memory, into a buffer of the plain
// size: what a load of a zlib member cannot do faster.
void BM_Inflate(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  const Bytes& in = World().Compressed[size];
  Bytes out(static_cast<std::size_t>(size));
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (r != Z_STREAM_END) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, size);
}

void BM_Memcpy(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  const Bytes& in = World().Plain[size];
  Bytes out(static_cast<std::size_t>(size));
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state, size);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : kSizes) b->Arg(size);
}

BENCHMARK(BM_LoadStored)->Apply(Sizes);
BENCHMARK(BM_LoadZlib)->Apply(Sizes);
BENCHMARK(BM_LoadScrambled)->Apply(Sizes);
BENCHMARK(BM_LoadScrambledZlib)->Apply(Sizes);
BENCHMARK(BM_Inflate)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);

// The console table, then each load's time as a multiple of its peer's for the same plain bytes
// (bytes per second of the peer over the load's): 1 is as fast as the peer.
class TRatioReporter : public orvi::bench::TRateReporter {
 public:
  TRatioReporter() : TRateReporter("bytes_per_second") {}

 protected:
  void PrintTable(std::ostream& out) override {
    static const std::pair<const char*, const char*> kPeers[] = {
        {"BM_LoadStored", "BM_Memcpy"},
        {"BM_LoadZlib", "BM_Inflate"},
        {"BM_LoadScrambled", "BM_Memcpy"},
        {"BM_LoadScrambledZlib", "BM_Inflate"},
    };
    out << "\nload time as a multiple of the peer's, same plain bytes\n";
    for (const auto& [load, peer] : kPeers) {
      for (std::int64_t size : kSizes) {
        const std::string suffix = "/" + std::to_string(size);
        const std::optional<double> mine = Rate(load + suffix), theirs = Rate(peer + suffix);
        if (!mine || !theirs) continue;
        out << std::left << std::setw(32) << load + suffix << std::right << std::fixed
            << std::setprecision(2) << std::setw(8) << *theirs / *mine << " "
            << std::string(peer).substr(3) << "\n";
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  return orvi::bench::RunBenchmarks(argc, argv, reporter);
}
