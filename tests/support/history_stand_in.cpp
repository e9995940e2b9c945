/*
 * Keeps message histories in memory and reads and writes them as a stream record. The manager
 * writes the format count and each name, and leaves the rest of each record to the history itself.
 * Constructing it installs it in the global TextHistoryFormats, and a format with the empty name
 * is expected to exist.
 */
#include "support/history_stand_in.h"

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"

namespace orvi::test {

void TMemoryHistory::LoadFromStream(TStream& stream, std::int32_t) {
  MaxCount = ReadStreamInt(stream);
  Entries.clear();
  const std::int32_t count = ReadListCount(stream, 4);
  for (std::int32_t i = 0; i < count; ++i) Entries.push_back(ReadStreamString(stream));
}

void TMemoryHistory::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, MaxCount);
  WriteStreamInt(stream, static_cast<std::int32_t>(Entries.size()));
  for (const std::string& e : Entries) WriteStreamString(stream, e);
}

TMemoryHistoryFormats::TMemoryHistoryFormats() {
  // Indexing the map is what creates the default, unnamed history.
  Formats[""];
  TextHistoryFormats = this;
}

TMemoryHistoryFormats::~TMemoryHistoryFormats() {
  // Uninstalls only itself, so a manager installed later stays in place.
  if (TextHistoryFormats == this) TextHistoryFormats = nullptr;
}

void TMemoryHistoryFormats::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, static_cast<std::int32_t>(Formats.size()));
  for (const auto& [name, history] : Formats) {
    WriteStreamString(stream, name);
    history.SaveToStream(stream);
  }
}

void TMemoryHistoryFormats::LoadFromStream(TStream& stream, std::int32_t version) {
  Formats.clear();
  const std::int32_t count = ReadListCount(stream, 12);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = ReadStreamString(stream);
    // A name that occurs twice loads into the same history, and the later record replaces the
    // earlier one's entries.
    Formats[name].LoadFromStream(stream, version);
  }
  // This check comes after the map has been replaced, so a failed load does not bring the former
  // formats back.
  if (Formats.find("") == Formats.end()) throw EOrviError(kDamagedData);
}

// Destroys the histories, so pointers handed out by Find or FindOrAdd are invalid afterwards.
void TMemoryHistoryFormats::Reset() {
  Formats.clear();
  Formats[""];
  ++Resets;
}

THistoryLink* TMemoryHistoryFormats::Find(const std::string& name) {
  const auto found = Formats.find(name);
  return found == Formats.end() ? nullptr : &found->second;
}

}  // namespace orvi::test
