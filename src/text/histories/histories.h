#pragma once

// The message histories: which message pages the player has seen, kept as references (script
// page, "TextIns" command, character range, the values of its variables), one history per
// history format. A format whose wrap width is 0 keeps old-style entries, whole pages with the
// size of the window that showed them; one with a wrap width lays each message out with its own
// settings into rows of known height, grouped into screen pages no taller than its page height.
// The unnamed format always exists. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "text/histories/histdata.h"
#include "text/historyformats_link.h"

namespace orvi {

class TPage;
class TWdPage;
class TZuWord;
class TOrviHistoryFormat;

// The first save version whose history holds its entries one by one, and the rows.
inline constexpr std::int32_t kHistoryEntriesVersion = 113;
// The first save version whose game save holds the whole format manager.
inline constexpr std::int32_t kHistoryFormatsVersion = 135;

// One old-style entry: a page of a message as a window of `Point` (width, height) showed it.
class THistoryOldData {
 public:
  // Empty when it equals (case-insensitively) the resolved name of the entry before.
  std::string PageName;
  std::int32_t CommandIndex = 0;
  std::int32_t PageIndex = 0;
  TPoint Point;
};

class THistoryOldDataList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
  const THistoryOldData& Items(std::int32_t i) const {
    return m_items[static_cast<std::size_t>(i)];
  }
  // Appends, storing the name empty when it equals the resolved name of the last entry.
  void Add(const std::string& pageName, std::int32_t commandIndex, std::int32_t pageIndex,
           const TPoint& point);
  // Appends as stored.
  void AddStored(THistoryOldData data) { m_items.push_back(std::move(data)); }
  // Removes entry i; a named entry followed by an unnamed one gives that one its name first.
  void Delete(std::int32_t i);
  void Clear() { m_items.clear(); }
  // The name of entry i or of the nearest entry before it that has one; "" when none has.
  std::string ResolvedName(std::int32_t i) const;

 private:
  std::vector<THistoryOldData> m_items;
};

class TOrviHistDataList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
  TOrviHistData& Items(std::int32_t i) { return *m_items[static_cast<std::size_t>(i)]; }
  const TOrviHistData& Items(std::int32_t i) const { return *m_items[static_cast<std::size_t>(i)]; }
  TOrviHistData& Add();
  void Delete(std::int32_t i);
  void Clear() { m_items.clear(); }
  // The sum of every screen page's total height, in 64 bits.
  std::int64_t TotalHeight() const;
  // Copies into `target` (emptied first) the rows that y .. y + height touches, each with its
  // resolved name; `offset` is the first row's top less y (0 or negative). Empty screen pages
  // are skipped. Nothing (and offset 0) when y lies beyond every row.
  void GetRowsInRange(std::int32_t y, std::int32_t height, std::int32_t& offset,
                      TOrviHistData& target) const;

 private:
  std::vector<std::unique_ptr<TOrviHistData>> m_items;
};

// One format's history: what is pending from the window that showed it, and what is stored.
class TOrviNewHistory : public THistoryLink {
 public:
  explicit TOrviNewHistory(TOrviHistoryFormat& format);
  ~TOrviNewHistory() override;
  TOrviNewHistory(const TOrviNewHistory&) = delete;
  TOrviNewHistory& operator=(const TOrviNewHistory&) = delete;

  // Remembers the message as pending, replacing what was pending. `window` gives its name and,
  // for a format of font size 0, the size the page was shown at.
  void Record(TMessageWindowLink& window, const std::string& pageName, const std::string& varText,
              std::int32_t pageIndex, std::int32_t first, std::int32_t last,
              std::int32_t commandIndex);
  // Stores the pending message when `windowName` is the recording window's. A page file gone
  // drops it; a page that cannot be loaded or a command that is no "TextIns" leaves it pending.
  // Raises what decoding the message raises, the message then still pending.
  void Commit(const std::string& windowName);
  void Clear();
  // Screen pages (new style) or entries (old style).
  std::int32_t Count() const;
  bool IsOldStyle() const;

  // THistoryLink
  std::int32_t GetExtent() const override;
  std::int32_t GetMaxCount() const override { return MaxCount; }
  void SetMaxCount(std::int32_t count) override { MaxCount = count; }
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void ShowInMessage(std::int32_t first, std::int32_t count, TMessageWindowLink& window) override;
  void SetFontHeight(std::int32_t value) override;
  void SetFontBorder(std::int32_t value) override;
  void SetFontShadow(std::int32_t value) override;
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  void SetLineSpace(std::int32_t value) override;
  void ResetSettings() override;

  void SaveToStream(TStream& stream) const;

  TOrviHistoryFormat& Format;
  // Measures the rows; its six layout settings are the format's as they were at the first row.
  std::unique_ptr<TZuWord> Word;
  TOrviHistDataList Rows;
  TPoint PendingPoint;
  std::int32_t PendingPageIndex = 0;
  THistoryOldDataList OldEntries;
  std::string RecordingWindow;
  // Empty: nothing pending.
  std::string PendingPageName;
  std::int32_t PendingCommandIndex = 0;
  std::int32_t PendingFirst = 0;
  std::int32_t PendingLast = 0;
  std::string PendingVarText;
  // 0: unlimited.
  std::int32_t MaxCount = 0;

 private:
  // The page and command whose message the word holds. The page is held, so a command of a
  // page the interpreter has let go can never be mistaken for it.
  std::shared_ptr<TPage> m_decodedPage;
  std::int32_t m_decodedCommand = -1;
  std::vector<std::unique_ptr<TWdPage>> m_laidOut;
};

class TOrviHistoryFormat {
 public:
  explicit TOrviHistoryFormat(std::string name);
  ~TOrviHistoryFormat();

  TOrviNewHistory History;
  std::string Name;
  std::int32_t FontSize = 0;
  std::int32_t BorderWidth = 0;
  std::int32_t ShadowOffset = 0;
  std::int32_t WrapWidth = 0;
  std::int32_t PageHeight = 0;
  std::int32_t LineSpacing = 0;

  void ResetSettings();
};

class TOrviHistoryFormatManager : public THistoryFormatsLink {
 public:
  // Starts with the unnamed format.
  TOrviHistoryFormatManager();
  ~TOrviHistoryFormatManager() override;

  std::int32_t Count() const { return static_cast<std::int32_t>(m_formats.size()); }
  TOrviHistoryFormat& Items(std::int32_t i) { return *m_formats[static_cast<std::size_t>(i)]; }
  // Names compared exactly.
  TOrviHistoryFormat* FindFormat(const std::string& name);
  TOrviHistoryFormat& FindOrAddFormat(const std::string& name);

  void RecordMessage(TMessageWindowLink& window, const std::string& pageName,
                     const std::string& varText, std::int32_t pageIndex, std::int32_t first,
                     std::int32_t last, std::int32_t commandIndex) override;
  void CommitMessage(const std::string& windowName) override;

  // THistoryFormatsLink
  void SaveToStream(TStream& stream) const override;
  // A save of kHistoryFormatsVersion or later: every format; an older one: Reset and one
  // history into the unnamed format. A damaged record raises "Stream read error" (or the
  // stream's errors) and leaves the formats as they were.
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void Reset() override;
  THistoryLink* Find(const std::string& name) override;
  THistoryLink* FindOrAdd(const std::string& name) override;
  void ClearHistories() override;

 private:
  std::vector<std::unique_ptr<TOrviHistoryFormat>> m_formats;
};

}  // namespace orvi
