#pragma once

// Small typed lists of integers and 80-bit floats, used by the script values, the script tables and
// the block scrambler.

#include <cstdint>
#include <vector>

namespace orvi {

// A list of int32 values.
class TIntList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Raises "Error:TIntList.GetInt" when index < 0 or index >= Count.
  std::int32_t GetInt(int index) const;
  // Appends zeros until Count > index, then stores the value; raises "Error:TIntList.SetInt" when
  // index < 0.
  void SetInt(int index, std::int32_t value);
  // Appends the value; returns its index.
  int Add(std::int32_t value);
  // The first index holding the value, or -1.
  int IndexOf(std::int32_t value) const;
  void Delete(int index);
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::int32_t> m_items;
};

// A list of 80-bit extended floats.
class TExtendedList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Appends a copy of the value; returns its index.
  int Add(long double value);
  // Raises "List index out of bounds (%d)" outside 0..Count-1.
  long double GetValue(int index) const;
  // The first index whose value compares equal, or -1 (a NaN is equal to nothing).
  int IndexOf(long double value) const;
  void Delete(int index);
  void Clear() { m_items.clear(); }
  // Sorts ascending, or descending when `descending`; equal values keep no defined order. NaNs,
  // which compare neither above nor below anything, are put after every number (before every
  // number when descending) so that the order stays a proper one.
  void Sort(bool descending);

 private:
  std::vector<long double> m_items;
};

// One growable array of int32.
class TIntArray {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Grows the array by one and stores the value at the end.
  void Add(std::int32_t value) { m_items.push_back(value); }
  // Raises "Error:TIntArray.GetItem" when index < 0 or index >= Count.
  std::int32_t GetItem(int index) const;
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::int32_t> m_items;
};

}  // namespace orvi
