/*
 * Splits a line into fields, walking by whole characters so that a trail byte equal to the
 * delimiter does not split.
 */
#include "core/tabstrings.h"

#include "core/jstrm.h"

namespace orvi {

void TTabStrings::SetLine(std::string_view line) {
  Items.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); i += CharByteLength(line, i)) {
    if (line[i] == Delimiter) {
      Items.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  // "a,,b," with a comma delimiter gives "a", "" and "b".
  if (start < line.size()) Items.emplace_back(line.substr(start));
}

std::string TTabStrings::GetField(int index) const {
  return index >= 0 && index < Count() ? Items[static_cast<std::size_t>(index)] : std::string();
}

}  // namespace orvi
