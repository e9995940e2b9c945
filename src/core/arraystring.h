#pragma once

// A growable array of strings: the argument list of calls and events. Stream form: int32 count,
// then count length-prefixed strings.

#include <string>
#include <vector>

#include "core/streamcounts.h"
#include "core/streams.h"

namespace orvi {

class TArrayString {
 public:
  void Add(const std::string& text) { Items.push_back(text); }
  void Assign(const TArrayString& other) { Items = other.Items; }
  void Clear() { Items.clear(); }
  int Count() const { return static_cast<int>(Items.size()); }
  void SaveToStream(TStream& stream) const;
  // Clears, then reads. Raises "damaged data" for a count that is negative or larger than the
  // bytes left could hold.
  void LoadFromStream(TStream& stream);

  std::vector<std::string> Items;
};

}  // namespace orvi
