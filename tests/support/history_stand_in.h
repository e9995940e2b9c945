#pragma once

// An in-memory stand-in for the message histories' format manager, with a record of its own:
// int32 format count, then per format its name, int32 maximum count, int32 entry count and the
// entries (length-prefixed). The old layout of the default history is the same without the
// name. It installs itself while it lives.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/historyformats_link.h"

namespace orvi::test {

class TMemoryHistory : public THistoryLink {
 public:
  std::int32_t GetExtent() const override { return static_cast<std::int32_t>(Entries.size()); }
  std::int32_t GetMaxCount() const override { return MaxCount; }
  void SetMaxCount(std::int32_t count) override { MaxCount = count; }
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void SaveToStream(TStream& stream) const;

  std::int32_t MaxCount = 100;
  std::vector<std::string> Entries;
};

class TMemoryHistoryFormats : public THistoryFormatsLink {
 public:
  TMemoryHistoryFormats();
  ~TMemoryHistoryFormats() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void Reset() override;
  THistoryLink* Find(const std::string& name) override;

  std::map<std::string, TMemoryHistory> Formats;
  int Resets = 0;
};

}  // namespace orvi::test
