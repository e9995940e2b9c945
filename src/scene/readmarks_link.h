#pragma once

// What the script engine and the message windows use of the read-mark registry: its record in the
// status entry, the clearing of every mark, and the marks themselves. A mark names a message page
// by the key of the script page that holds its text command, the index of that command in the
// page and the index of the message page. The scene's registry implements it; until one is
// installed the status entry carries no read marks.

#include <cstdint>
#include <string>

#include "core/streams.h"

namespace orvi {

class TReadMarksLink {
 public:
  virtual ~TReadMarksLink() = default;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Clears the marks, then reads them; records of status versions below 100 hold none.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
  virtual void Clear() = 0;

  // Whether page `page` of text command `command` of page `key` was revealed to its end before.
  virtual bool IsRead(const std::string& key, std::int32_t command, std::int32_t page) const = 0;
  // The window named `window` shows that page: it becomes the one pending mark, in place of any
  // other window's.
  virtual void SetPending(const std::string& window, const std::string& key, std::int32_t page,
                          std::int32_t command) = 0;
  // The window named `window` has revealed its page to the end: the pending mark, when it is
  // that window's, becomes a mark.
  virtual void CommitPending(const std::string& window) = 0;
};

// The installed registry (not owned), or null.
inline TReadMarksLink* TextRead = nullptr;

}  // namespace orvi
