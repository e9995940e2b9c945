// Name lookups in a THashCollection against std::unordered_map over the same lowered names: the
// variable table and the archive directories look names up on every script step and every load.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/hash.h"
#include "core/jstrm.h"

namespace {

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Data\\画像\\CG" + std::to_string(i) + ".tsk");
  return names;
}

void BM_HashCollectionIndexOf(benchmark::State& state) {
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  orvi::THashCollection collection;
  collection.CompareMode = orvi::THashCollection::CM_JAPANESE;
  for (const std::string& name : names) collection.AddNamed(name);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(collection.IndexOf(names[i]));
    i = (i + 7919) % names.size();
  }
}
BENCHMARK(BM_HashCollectionIndexOf)->Arg(64)->Arg(4096);

void BM_UnorderedMapLowered(benchmark::State& state) {
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  std::unordered_map<std::string, int> map;
  for (std::size_t k = 0; k < names.size(); ++k)
    map.emplace(orvi::AnsiLowerCase(names[k]), static_cast<int>(k));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(orvi::AnsiLowerCase(names[i])));
    i = (i + 7919) % names.size();
  }
}
BENCHMARK(BM_UnorderedMapLowered)->Arg(64)->Arg(4096);

}  // namespace
