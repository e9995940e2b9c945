#pragma once

// The fields of one delimited line (tab-separated by default).

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

class TTabStrings {
 public:
  // Clears, then splits `line` at every delimiter byte that is not a trail byte. An empty field
  // between two delimiters, or before a first one, is kept; a delimiter at the very end adds no
  // empty last field.
  void SetLine(std::string_view line);
  // The field, or "" beyond the last one.
  std::string GetField(int index) const;
  int Count() const { return static_cast<int>(Items.size()); }

  std::vector<std::string> Items;
  char Delimiter = '\t';
};

}  // namespace orvi
