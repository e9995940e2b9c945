#include "core/pick_list.h"

#include <cassert>

namespace orvi {

TPickList::TPickList(std::int64_t lo, std::int64_t hi)
    : m_lo(lo), m_count(hi >= lo ? hi - lo + 1 : 0) {
  const auto n = static_cast<std::size_t>(m_count);
  m_tree.assign(n + 1, 0);
  // Every value present: node i covers (i - lowbit(i), i], so it holds lowbit(i).
  for (std::size_t i = 1; i <= n; ++i) m_tree[i] = static_cast<std::int32_t>(i & (~i + 1));
  while ((std::size_t{1} << (m_topBit + 1)) <= n) ++m_topBit;
}

std::int64_t TPickList::Take(std::int64_t k) {
  assert(k >= 0 && k < m_count);
  // Walk down from the highest power of two to the last node whose prefix holds <= k values.
  std::size_t pos = 0;
  std::int64_t rest = k;
  for (int bit = m_topBit; bit >= 0 && !m_tree.empty(); --bit) {
    const std::size_t next = pos + (std::size_t{1} << bit);
    if (next < m_tree.size() && m_tree[next] <= rest) {
      pos = next;
      rest -= m_tree[next];
    }
  }
  const std::size_t index = pos + 1;  // 1-based position of the k-th present value
  for (std::size_t i = index; i < m_tree.size(); i += i & (~i + 1)) --m_tree[i];
  --m_count;
  return m_lo + static_cast<std::int64_t>(index) - 1;
}

}  // namespace orvi
