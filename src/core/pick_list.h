#pragma once

// The values lo..hi, from which the k-th remaining one can be taken out in O(log n): the draws of
// the block permutations and of the random pools, which would be quadratic on a plain list.

#include <cstdint>
#include <vector>

namespace orvi {

class TPickList {
 public:
  // Holds lo, lo + 1, ..., hi (none when hi < lo).
  TPickList(std::int64_t lo, std::int64_t hi);

  std::int64_t Count() const { return m_count; }
  // Takes out the value at index k (0 <= k < Count) of the values still there, in their order,
  // and returns it.
  std::int64_t Take(std::int64_t k);

 private:
  std::int64_t m_lo;
  std::int64_t m_count;
  int m_topBit = 0;
  std::vector<std::int32_t> m_tree;  // Fenwick tree over presence (1-based)
};

}  // namespace orvi
