#pragma once

// One screen page of message-history rows: where each row's text came from (script page,
// "TextIns" command, character range, the values its variables had) and how tall it is laid
// out. A message window keeps one as its content; the history keeps a list of them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi {

// The first save version whose rows carry their variables' values.
inline constexpr std::int32_t kHistDataVarTextVersion = 124;

class TOrviHistData {
 public:
  // Parallel arrays, one element per row. A page name is stored empty when it equals the last
  // non-empty name before it (the history's business; a window's rows carry every name).
  std::vector<std::string> PageNames;
  std::vector<std::int32_t> CommandIndices;
  // Character positions of the message; -1 as the last is the end of the message.
  std::vector<std::int32_t> Firsts;
  std::vector<std::int32_t> Lasts;
  // The laid-out height plus the line spacing.
  std::vector<std::int32_t> Heights;
  // The "name=value" lines of the row's variables, joined by CR LF.
  std::vector<std::string> VarTexts;
  // The sum of the heights.
  std::int32_t TotalHeight = 0;

  std::int32_t Count() const { return static_cast<std::int32_t>(PageNames.size()); }
  // Appends a row and adds its height to the total.
  void Add(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
           std::int32_t last, std::int32_t height, const std::string& varText);
  void Clear();
  // The name of row i, or of the nearest row before it that has one; "" when none has.
  std::string ResolvedName(std::int32_t i) const;

  // int32 row count; per row str page name, int32 command index, first, last, height, str VAR
  // text; then int32 total height.
  void SaveToStream(TStream& stream) const;
  // The same as a save of `version` holds it: the VAR texts only from kHistDataVarTextVersion.
  // A row count the bytes left cannot hold raises "Stream read error" before anything is read;
  // a short record raises the stream's errors and leaves the rows as they were.
  void LoadFromStream(TStream& stream, std::int32_t version);
};

}  // namespace orvi
