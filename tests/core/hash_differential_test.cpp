// THashCollection against a model built on std::multimap, over random names and operations.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/hash.h"

namespace {

// Names are made of whole characters; the model folds each one by itself, independently of the
// code under test: only the ASCII letters have a case.
struct Token {
  std::string bytes;
  std::string folded;
};
const Token kTokens[] = {
    {"a", "a"},   {"A", "a"},   {"b", "b"},   {"B", "b"}, {"ア", "ア"},  // 83 41
    {"ヂ", "ヂ"},                                                        // 83 61
    {"Ａ", "Ａ"}, {"ａ", "ａ"}, {"\\", "\\"}, {"ｶ", "ｶ"}, {"表", "表"},
};

struct ModelName {
  std::string bytes, folded;
};

ModelName RandomName(std::mt19937& rng) {
  ModelName name;
  const int length = static_cast<int>(rng() % 4);
  for (int i = 0; i < length; ++i) {
    const Token& t = kTokens[rng() % std::size(kTokens)];
    name.bytes += t.bytes;
    name.folded += t.folded;
  }
  return name;
}

struct ModelItem {
  ModelName name;
  long stamp;  // when the name was last changed
};

// The model's answer: the index of the item whose name, folded, equals the folded query and was
// set last; -1 when none.
int ModelIndexOf(const std::vector<ModelItem>& items, const std::string& folded) {
  std::multimap<std::string, std::pair<long, int>> byName;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    byName.emplace(items[i].name.folded, std::make_pair(items[i].stamp, i));
  }
  int best = -1;
  long bestStamp = -1;
  const auto [from, to] = byName.equal_range(folded);
  for (auto it = from; it != to; ++it) {
    if (it->second.first > bestStamp) {
      bestStamp = it->second.first;
      best = it->second.second;
    }
  }
  return best;
}

TEST(HashDifferential, RandomOperationsAgreeWithModel) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    orvi::THashCollection collection;
    collection.CompareMode = static_cast<std::uint8_t>(seed % 2);
    std::vector<ModelItem> model;
    long clock = 0;
    for (int step = 0; step < 600; ++step) {
      const unsigned op = rng() % 10;
      if (op < 4 || model.empty()) {  // add a named item
        const ModelName name = RandomName(rng);
        collection.AddNamed(name.bytes);
        // An unnamed item sits in bucket 0 until it is named; naming it "" changes nothing.
        model.push_back({name, ++clock});
      } else if (op < 6) {  // rename
        const int i = static_cast<int>(rng() % model.size());
        const ModelName name = RandomName(rng);
        collection.Items(i).SetName(name.bytes);
        if (name.bytes != model[i].name.bytes) model[i] = {name, ++clock};
      } else if (op < 7) {  // free one
        const int i = static_cast<int>(rng() % model.size());
        collection.Delete(i);
        model.erase(model.begin() + i);
      } else {  // look up
        const ModelName query = RandomName(rng);
        ASSERT_EQ(collection.IndexOf(query.bytes), ModelIndexOf(model, query.folded))
            << "query " << query.bytes << " at step " << step;
      }
      ASSERT_EQ(collection.Count(), static_cast<int>(model.size()));
    }
    for (int i = 0; i < collection.Count(); ++i) {
      ASSERT_EQ(collection.Items(i).Index(), i);
      ASSERT_EQ(collection.Items(i).Name(), model[i].name.bytes);
    }
  }
}

}  // namespace
