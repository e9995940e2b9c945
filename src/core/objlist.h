#pragma once

// A list that owns the objects in it: the base of many registries of the player.

#include <memory>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace orvi {

// Owns its objects: Delete, Clear and the list's own destruction free them. Add, Insert, IndexOf,
// Remove and Extract free nothing (Remove and Extract hand the object back to the caller). Slots
// may hold null.
template <class T>
class TObjList {
 public:
  TObjList() = default;
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;
  TObjList(TObjList&&) noexcept = default;
  TObjList& operator=(TObjList&& other) noexcept {
    if (this != &other) {
      Clear();
      m_items = std::move(other.m_items);
    }
    return *this;
  }
  virtual ~TObjList() { Clear(); }

  int Count() const { return static_cast<int>(m_items.size()); }
  // The object at `index`; raises "List index out of bounds (%d)" outside 0..Count-1.
  T* Items(int index) const { return m_items[CheckedIndex(index)].get(); }
  T* operator[](int index) const { return Items(index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  // Takes `item` at the end; returns its index.
  int Add(std::unique_ptr<T> item) {
    m_items.push_back(std::move(item));
    return Count() - 1;
  }
  // Takes `item` before position `index` (0..Count).
  void Insert(int index, std::unique_ptr<T> item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    m_items.insert(m_items.begin() + index, std::move(item));
  }
  // The first index that holds `item`, or -1.
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i].get() == item) return static_cast<int>(i);
    }
    return -1;
  }
  // Takes the first slot holding `item` out of the list and hands the object back; null (and no
  // change) when the list does not hold it.
  std::unique_ptr<T> Remove(const T* item) {
    const int index = IndexOf(item);
    return index < 0 ? nullptr : Extract(index);
  }
  // Takes the slot at `index` out of the list and hands its object back.
  std::unique_ptr<T> Extract(int index) {
    const std::size_t at = CheckedIndex(index);
    std::unique_ptr<T> item = std::move(m_items[at]);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    return item;
  }
  // Frees the object at `index`, then removes its slot.
  void Delete(int index) {
    const std::size_t at = CheckedIndex(index);
    m_items[at].reset();
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Frees every object from the first to the last, then empties the list.
  virtual void Clear() {
    for (auto& item : m_items) item.reset();
    m_items.clear();
  }

  // Iteration over the objects (as T*), in list order.
  class const_iterator {
   public:
    using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(Base it) : m_it(it) {}
    T* operator*() const { return m_it->get(); }
    const_iterator& operator++() {
      ++m_it;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_it == other.m_it; }

   private:
    Base m_it;
  };
  const_iterator begin() const { return const_iterator(m_items.begin()); }
  const_iterator end() const { return const_iterator(m_items.end()); }

 private:
  std::size_t CheckedIndex(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  std::vector<std::unique_ptr<T>> m_items;
};

}  // namespace orvi
