/*
 * Holds control pointers without duplicates in the order they were added; both edits search
 * linearly by address, and removing an entry moves the later indices down by one.
 */
#include "scene/qitems/orvilist.h"

#include <algorithm>

namespace orvi {

void TOrviList::Add(TOrviControl* control) {
  if (std::find(m_items.begin(), m_items.end(), control) == m_items.end()) {
    m_items.push_back(control);
  }
}

void TOrviList::Remove(const TOrviControl* control) {
  const auto it = std::find(m_items.begin(), m_items.end(), control);
  if (it != m_items.end()) m_items.erase(it);
}

TOrviControl* TOrviList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<std::size_t>(index)];
}

}  // namespace orvi
