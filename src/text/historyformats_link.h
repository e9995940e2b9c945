#pragma once

// What the script engine uses of the message histories: the format manager's record in a game
// save, its reset, and the lookup of a format by name, whose history answers its extent and its
// maximum entry count and reads the layout of saves before each format kept its own record. The
// text subsystem's manager implements it; until one is installed no game can be saved or loaded.

#include <cstdint>
#include <string>

#include "core/streams.h"

namespace orvi {

class THistoryLink {
 public:
  virtual ~THistoryLink() = default;
  // The number of entries the history holds.
  virtual std::int32_t GetExtent() const = 0;
  // How many entries it keeps at most.
  virtual std::int32_t GetMaxCount() const = 0;
  virtual void SetMaxCount(std::int32_t count) = 0;
  // The history's record in a save of `version` whose histories were not yet kept by format.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
};

class THistoryFormatsLink {
 public:
  virtual ~THistoryFormatsLink() = default;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Replaces every format and its history with the record of a save of `version`.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
  // Back to the default format alone, with an empty history.
  virtual void Reset() = 0;
  // The history of the format of exactly that name ("" the default), or null.
  virtual THistoryLink* Find(const std::string& name) = 0;
};

// The installed manager (not owned), or null.
inline THistoryFormatsLink* TextHistoryFormats = nullptr;

}  // namespace orvi
