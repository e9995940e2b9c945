/*
 * Keeps history rows as parallel lists, one entry per row in each, with a running total of their
 * heights, and moves them to and from a stream. Add appends to every list at once, and the other
 * methods rely on the lists staying equally long. Loading fills a separate object through Add and
 * replaces the current one only after the last read, so a failed load leaves the old rows in
 * place.
 */
#include "text/histories/histdata.h"

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"

namespace orvi {

void TOrviHistData::Add(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
                        std::int32_t last, std::int32_t height, const std::string& varText) {
  PageNames.push_back(pageName);
  CommandIndices.push_back(commandIndex);
  Firsts.push_back(first);
  Lasts.push_back(last);
  Heights.push_back(height);
  VarTexts.push_back(varText);
  // Wrapping as the stored int32 does: a damaged save's heights never overflow.
  TotalHeight = static_cast<std::int32_t>(static_cast<std::uint32_t>(TotalHeight) +
                                          static_cast<std::uint32_t>(height));
}

void TOrviHistData::Clear() {
  PageNames.clear();
  CommandIndices.clear();
  Firsts.clear();
  Lasts.clear();
  Heights.clear();
  VarTexts.clear();
  TotalHeight = 0;
}

// An empty name stands for the nearest earlier one that is not: with "a", "", "b", row 1 gives
// "a". An index past the end starts at the last row; a negative one gives an empty string.
std::string TOrviHistData::ResolvedName(std::int32_t i) const {
  if (i >= Count()) i = Count() - 1;
  for (; i >= 0; --i) {
    if (!PageNames[static_cast<std::size_t>(i)].empty())
      return PageNames[static_cast<std::size_t>(i)];
  }
  return std::string();
}

// The VAR text is always written, so this data must be loaded with a version of at least
// kHistDataVarTextVersion.
void TOrviHistData::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, Count());
  for (std::size_t i = 0; i < PageNames.size(); ++i) {
    StreamWriteStr(stream, PageNames[i]);
    StreamWriteInt(stream, CommandIndices[i]);
    StreamWriteInt(stream, Firsts[i]);
    StreamWriteInt(stream, Lasts[i]);
    StreamWriteInt(stream, Heights[i]);
    StreamWriteStr(stream, VarTexts[i]);
  }
  StreamWriteInt(stream, TotalHeight);
}

void TOrviHistData::LoadFromStream(TStream& stream, std::int32_t version) {
  const bool hasVarText = version >= kHistDataVarTextVersion;
  const std::int32_t count = StreamReadInt(stream);
  // A row is an empty name and four integers at the least, and an empty VAR text when it has one.
  const std::int64_t smallest = hasVarText ? 6 * 4 : 5 * 4;
  // Checked before any row is read: a count of 1000 with 2400 bytes left allows only 100 rows and
  // throws. A negative count reads as no rows.
  if (count > 0 && count > BytesLeft(stream) / smallest) throw EOrviError("Stream read error");
  TOrviHistData read;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = StreamReadStr(stream);
    const std::int32_t command = StreamReadInt(stream);
    const std::int32_t first = StreamReadInt(stream);
    const std::int32_t last = StreamReadInt(stream);
    const std::int32_t height = StreamReadInt(stream);
    const std::string varText = hasVarText ? StreamReadStr(stream) : std::string();
    read.Add(name, command, first, last, height, varText);
  }
  // The stored total stands, as the rows were measured when they were saved.
  read.TotalHeight = StreamReadInt(stream);
  *this = std::move(read);
}

}  // namespace orvi
