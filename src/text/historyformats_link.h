#pragma once

// What the script engine uses of the message histories: the format manager's record in a game
// save, its reset, the lookup of a format by name, whose history answers its extent and its
// maximum entry count and reads the layout of saves before each format kept its own record, and
// what the history commands ask: a format made when missing, its six settings, the clearing of
// every history and the showing of a stretch of one in a message window. The text subsystem's
// manager implements it; until one is installed no game can be saved or loaded and there is no
// format to find.

#include <cstdint>
#include <string>

#include "core/streams.h"

namespace orvi {

class TMessageWindowLink;

// A format's history, with the settings of its format.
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
  // Shows `count` entries from `first` in the window; the caller keeps first + count within the
  // extent and count above 0.
  virtual void ShowInMessage(std::int32_t first, std::int32_t count,
                             TMessageWindowLink& window) = 0;
  // The format's layout of the rows it shows, as a message window's properties name them.
  virtual void SetFontHeight(std::int32_t value) = 0;
  virtual void SetFontBorder(std::int32_t value) = 0;
  virtual void SetFontShadow(std::int32_t value) = 0;
  virtual void SetWidth(std::int32_t value) = 0;
  virtual void SetHeight(std::int32_t value) = 0;
  virtual void SetLineSpace(std::int32_t value) = 0;
  // All six back to 0.
  virtual void ResetSettings() = 0;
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
  // The same, made with an empty history and settings of 0 when missing; never null.
  virtual THistoryLink* FindOrAdd(const std::string& name) = 0;
  // Empties every format's history; the formats stay.
  virtual void ClearHistories() = 0;
  // What a message window calls: the page it shows becomes pending in every history (`key` the
  // name of the page holding the "TextIns", `command` its index, first..last the characters
  // shown), and is stored when the same window commits, on leaving the page or getting new
  // content.
  virtual void RecordMessage(TMessageWindowLink& /*window*/, const std::string& /*key*/,
                             const std::string& /*varText*/, std::int32_t /*page*/,
                             std::int32_t /*first*/, std::int32_t /*last*/,
                             std::int32_t /*command*/) {}
  virtual void CommitMessage(const std::string& /*windowName*/) {}
};

// The installed manager (not owned), or null.
inline THistoryFormatsLink* TextHistoryFormats = nullptr;

}  // namespace orvi
