#pragma once

// What a message window shows, kept as where it came from: rows (a "TextIns" message, or rows of
// a new-style history) or old-style entries (whole pages of an old-style history), so that a
// loaded game rebuilds the same pages. Rebuilding decodes the compiled messages again from their
// script pages, through a small cache per window: up to 4 script pages, each with up to 16
// decoded messages, both most recently used first. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "text/histories/histdata.h"

namespace orvi {

class TPage;
class TWdPage;
class TZuWord;

inline constexpr std::int32_t kMesDataCachePages = 4;
inline constexpr std::int32_t kMesDataCacheWords = 16;

// A decoded message and the command it was decoded from.
class TMesDataCacheWord {
 public:
  std::unique_ptr<TZuWord> Word;
  std::int32_t CommandIndex = 0;
};

class TMesDataCacheList;

// One script page, loaded by name when the entry was made, and its decoded messages.
class TMesDataCache {
 public:
  // Loads the page as the interpreter does; raises the page's load errors.
  TMesDataCache(const std::string& name, TMesDataCacheList& owner);
  ~TMesDataCache();
  TMesDataCache(const TMesDataCache&) = delete;
  TMesDataCache& operator=(const TMesDataCache&) = delete;

  // The decoded message of command `commandIndex`, moved to the front; otherwise, when that
  // command is a "TextIns", its message decoded into a new word at the front (the seventeenth
  // most recent freed); null for an index outside the commands (negative included) or another
  // command. A message that cannot be decoded raises its stream's error and is not kept.
  TZuWord* GetWord(std::int32_t commandIndex);

  const std::string& Name() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_words.size()); }
  // Most recently used first.
  const TMesDataCacheWord& Items(std::int32_t i) const {
    return *m_words[static_cast<std::size_t>(i)];
  }

 private:
  TMesDataCacheList& m_owner;
  std::unique_ptr<TPage> m_page;
  std::vector<std::unique_ptr<TMesDataCacheWord>> m_words;
};

class TMesDataCacheList {
 public:
  TMesDataCacheList();
  ~TMesDataCacheList();
  TMesDataCacheList(const TMesDataCacheList&) = delete;
  TMesDataCacheList& operator=(const TMesDataCacheList&) = delete;

  // The cached page of that name (compared case-insensitively, trail bytes untouched), moved to
  // the front; otherwise the page loaded into a new entry at the front, the fifth most recent
  // freed with its words. A page that cannot be loaded raises its error and adds nothing.
  TMesDataCache& GetPage(const std::string& name);
  // GetPage(name).GetWord(commandIndex).
  TZuWord* GetWord(const std::string& name, std::int32_t commandIndex);

  std::int32_t Count() const { return static_cast<std::int32_t>(m_pages.size()); }
  // Most recently used first.
  const TMesDataCache& Items(std::int32_t i) const { return *m_pages[static_cast<std::size_t>(i)]; }
  void Clear() { m_pages.clear(); }

  // How many messages were decoded: the cost the cache saves, seen by tests and benchmarks.
  std::int64_t DecodeCount = 0;

 private:
  std::vector<std::unique_ptr<TMesDataCache>> m_pages;
};

// The content description of one message window.
class TOrviNewMesData {
 public:
  TMesDataCacheList Cache;
  TOrviHistData Rows;
  // Old-style entries, one element per entry; a point is (wrap width, page height).
  std::vector<std::string> PageNames;
  std::vector<std::int32_t> CommandIndices;
  std::vector<std::int32_t> PageIndices;
  std::vector<TPoint> Points;

  // Fills `word` and appends to `pages` (the window's; its pages are freed by the owner before
  // the word's glyphs). Rows: the one row of a "TextIns" (total height 0) laid out whole into
  // the window's pages; else history rows packed into one page from `offset` down, each message
  // right below the one before plus the line spacing. No rows: RebuildOld. A row whose page file
  // is missing ends the rebuild with what was placed; a row without a "TextIns" is skipped.
  // `history` expands the history-only variables too. Raises a page's or a message's read error.
  void Rebuild(TZuWord& word, std::vector<std::unique_ptr<TWdPage>>& pages, bool history,
               bool packed, std::int32_t offset);
  // The old-style entries: a single entry with a negative page index laid out whole at its own
  // width and height; else the recorded page of each entry's message stacked into one page,
  // packed (each below the last row of the one before plus the line spacing) or by each entry's
  // height. The word's wrap width and page height are put back at the end, also on an error.
  void RebuildOld(TZuWord& word, std::vector<std::unique_ptr<TWdPage>>& pages, bool packed);

  void AddEntry(const std::string& pageName, std::int32_t commandIndex, const TPoint& point,
                std::int32_t pageIndex);
  void ClearEntries();
  // No rows and no entries.
  bool IsEmpty() const;

  // int32 n; n str page names; n int32 command indices; n int32 page indices; n pairs of int32
  // x, y; then the rows.
  void SaveToStream(TStream& stream) const;
  // A save of `version`: the entries, then the rows only above version 112 (their VAR texts
  // only from 124); an older save leaves no rows. Counts the bytes left cannot hold raise
  // "Stream read error" before anything is read; a short record raises the stream's errors and
  // leaves the content as it was.
  void LoadFromStream(TStream& stream, std::int32_t version);
};

// The first save version whose message data holds rows.
inline constexpr std::int32_t kMesDataRowsVersion = 113;

}  // namespace orvi
