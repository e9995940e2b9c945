// The re-sort of a control's children beside the C++ library's stable sort of the same list. A
// parent re-sorts its whole list whenever a child joins it or changes its priority or sub-order,
// which film tracks do every frame: the usual list is sorted but for one child.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/scene_fixture.h"

namespace {

using orvi::TOrviControl;

class TSortable : public orvi::test::TTestControl {
 public:
  using TOrviControl::Children;
};

// `count` children with priorities 0..9 and distinct names, kept sorted.
TSortable* Build(orvi::test::TTestScene& scene, int count) {
  auto* parent = scene.Add<TSortable>("parent");
  std::mt19937 random(5);
  for (int i = 0; i < count; ++i) {
    orvi::test::TTestControl* c = scene.Add("c" + std::to_string(i), parent);
    c->SetPriority(static_cast<std::int32_t>(random() % 10));
  }
  return parent;
}

bool DrawsFirst(const TOrviControl* a, const TOrviControl* b) {
  return TOrviControl::CompareDrawOrder(a, b) < 0;
}

// One child moved out of place (as a changed priority leaves it), then the list sorted again.
template <bool kLibrary>
void BM_ResortOneMoved(benchmark::State& state) {
  orvi::test::TTestScene scene;
  TSortable* parent = Build(scene, static_cast<int>(state.range(0)));
  std::vector<TOrviControl*>& children = parent->Children();
  for (auto _ : state) {
    std::rotate(children.begin(), children.begin() + 1, children.end());
    if constexpr (kLibrary) {
      std::stable_sort(children.begin(), children.end(), DrawsFirst);
    } else {
      parent->SortChildren();
    }
    benchmark::DoNotOptimize(children.data());
  }
}
BENCHMARK_TEMPLATE(BM_ResortOneMoved, false)->Name("BM_SortChildrenOneMoved")->Arg(100)->Arg(1000);
BENCHMARK_TEMPLATE(BM_ResortOneMoved, true)->Name("BM_StableSortOneMoved")->Arg(100)->Arg(1000);

// A list in random order, as a loaded record may give it.
template <bool kLibrary>
void BM_SortShuffled(benchmark::State& state) {
  orvi::test::TTestScene scene;
  TSortable* parent = Build(scene, static_cast<int>(state.range(0)));
  std::vector<TOrviControl*>& children = parent->Children();
  std::mt19937 random(9);
  for (auto _ : state) {
    state.PauseTiming();
    std::shuffle(children.begin(), children.end(), random);
    state.ResumeTiming();
    if constexpr (kLibrary) {
      std::stable_sort(children.begin(), children.end(), DrawsFirst);
    } else {
      parent->SortChildren();
    }
    benchmark::DoNotOptimize(children.data());
  }
}
BENCHMARK_TEMPLATE(BM_SortShuffled, false)->Name("BM_SortChildrenShuffled")->Arg(100)->Arg(1000);
BENCHMARK_TEMPLATE(BM_SortShuffled, true)->Name("BM_StableSortShuffled")->Arg(100)->Arg(1000);

}  // namespace
