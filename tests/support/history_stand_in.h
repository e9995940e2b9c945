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
  // Records "show FIRST COUNT" with the window it was given.
  void ShowInMessage(std::int32_t first, std::int32_t count, TMessageWindowLink& window) override {
    Log.push_back("show " + std::to_string(first) + " " + std::to_string(count));
    ShownIn = &window;
  }
  // The six settings record "NAME VALUE" in the order they are set.
  void SetFontHeight(std::int32_t v) override { Set("font height", v); }
  void SetFontBorder(std::int32_t v) override { Set("font border", v); }
  void SetFontShadow(std::int32_t v) override { Set("font shadow", v); }
  void SetWidth(std::int32_t v) override { Set("width", v); }
  void SetHeight(std::int32_t v) override { Set("height", v); }
  void SetLineSpace(std::int32_t v) override { Set("line space", v); }
  void ResetSettings() override { Log.push_back("reset settings"); }

  std::int32_t MaxCount = 100;
  std::vector<std::string> Entries;
  std::vector<std::string> Log;
  TMessageWindowLink* ShownIn = nullptr;

 private:
  void Set(const std::string& name, std::int32_t v) {
    Log.push_back(name + " " + std::to_string(v));
  }
};

class TMemoryHistoryFormats : public THistoryFormatsLink {
 public:
  TMemoryHistoryFormats();
  ~TMemoryHistoryFormats() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void Reset() override;
  THistoryLink* Find(const std::string& name) override;
  THistoryLink* FindOrAdd(const std::string& name) override { return &Formats[name]; }
  // Empties every history (the formats and their logs stay).
  void ClearHistories() override {
    for (auto& [name, format] : Formats) format.Entries.clear();
    ++Clears;
  }

  std::map<std::string, TMemoryHistory> Formats;
  int Resets = 0;
  int Clears = 0;
};

}  // namespace orvi::test
