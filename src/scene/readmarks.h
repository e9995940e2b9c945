#pragma once

// The read-mark registry (TextRead): which message pages the player has revealed to their end,
// across games. It is part of the status record, not of a game save. Keys compare without regard
// to ASCII letter case (a trail byte is never folded); window names compare exactly.
//
// Marks are only added, or all removed by Clear ("ClrRead", and before every load). One pending
// mark is shared by all windows: the page a window shows last replaces the one an earlier window
// showed, and it becomes a mark when its own window has revealed it. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/hash.h"
#include "scene/readmarks_link.h"

namespace orvi {

// The marks of one key (the script page's name): element i of both arrays is one mark.
class TOrviRead : public THashCollectionItem {
 public:
  const char* ClassName() const override { return "TOrviRead"; }
  // Whether some mark has both indices.
  bool HasMark(std::int32_t command, std::int32_t page) const;

  std::vector<std::int32_t> CommandIndices;
  std::vector<std::int32_t> PageIndices;
};

class TOrviReadList : public THashCollectionOf<TOrviRead>, public TReadMarksLink {
 public:
  // The record: an int32 entry count; per entry its key (int32 length and bytes), an int32 mark
  // count n, n command indices and n page indices (int32 each); then the pending key, command
  // index, page index and window name.
  void SaveToStream(TStream& stream) const override;
  // Clear, then the record, from status version 100; a count beyond the bytes left raises
  // "damaged data" (the marks read so far stay).
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  // Frees every entry and clears the pending key.
  void Clear() override;

  bool IsRead(const std::string& key, std::int32_t command, std::int32_t page) const override;
  void SetPending(const std::string& window, const std::string& key, std::int32_t page,
                  std::int32_t command) override;
  // Nothing without a pending key or when `window` is not exactly the pending window's name. A
  // pair the key already has is not added again, and the pending mark then stays set.
  void CommitPending(const std::string& window) override;

  // The pending mark; an empty key is none.
  const std::string& PendingKey() const { return m_pendingKey; }
  std::int32_t PendingCommand() const { return m_pendingCommand; }
  std::int32_t PendingPage() const { return m_pendingPage; }
  const std::string& PendingWindow() const { return m_pendingWindow; }

 private:
  std::string m_pendingKey;
  std::int32_t m_pendingCommand = 0;
  std::int32_t m_pendingPage = 0;
  std::string m_pendingWindow;
};

}  // namespace orvi
