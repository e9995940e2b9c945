#include "core/numlists.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"

namespace orvi {

// ---- TIntList

std::int32_t TIntList::GetInt(int index) const {
  if (index < 0 || index >= Count()) throw EOrviError("Error:TIntList.GetInt");
  return m_items[static_cast<std::size_t>(index)];
}

void TIntList::SetInt(int index, std::int32_t value) {
  if (index < 0) throw EOrviError("Error:TIntList.SetInt");
  if (index >= Count()) m_items.resize(static_cast<std::size_t>(index) + 1, 0);
  m_items[static_cast<std::size_t>(index)] = value;
}

int TIntList::Add(std::int32_t value) {
  m_items.push_back(value);
  return Count() - 1;
}

int TIntList::IndexOf(std::int32_t value) const {
  const auto it = std::find(m_items.begin(), m_items.end(), value);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TIntList::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  m_items.erase(m_items.begin() + index);
}

// ---- TExtendedList

int TExtendedList::Add(long double value) {
  m_items.push_back(value);
  return Count() - 1;
}

long double TExtendedList::GetValue(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return m_items[static_cast<std::size_t>(index)];
}

int TExtendedList::IndexOf(long double value) const {
  const auto it = std::find(m_items.begin(), m_items.end(), value);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TExtendedList::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  m_items.erase(m_items.begin() + index);
}

void TExtendedList::Sort(bool descending) {
  // A comparer that calls a NaN equal to everything is no strict weak order, and a sort fed one
  // may read outside the array; NaNs get a place of their own instead.
  const auto ascending = [](long double a, long double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  };
  if (descending) {
    std::sort(m_items.begin(), m_items.end(),
              [&](long double a, long double b) { return ascending(b, a); });
  } else {
    std::sort(m_items.begin(), m_items.end(), ascending);
  }
}

std::int32_t TIntArray::GetItem(int index) const {
  // The original read without a range test; an index from stored data must not read outside.
  if (index < 0 || index >= Count()) throw EOrviError("Error:TIntArray.GetItem");
  return m_items[static_cast<std::size_t>(index)];
}

}  // namespace orvi
