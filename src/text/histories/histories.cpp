/*
 * Keeps a history of the messages shown and rebuilds past ones in a message window. The format
 * manager passes each message to every format's history as pending; a later commit from the same
 * window stores it, either as an old-style entry or as measured rows grouped into screen pages.
 * Showing runs the other way: a range of entries or of height is copied from the lists into the
 * window, which then rebuilds its pages. Whether a history is old-style depends on the wrap width
 * held by its word, which takes over the format's settings only while no rows are stored. Loading
 * reads into temporaries first and replaces the live state at the end.
 */
#include "text/histories/histories.h"

#include <algorithm>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/vrfiles/filemanager.h"
#include "scene/meswindow_link.h"
#include "scene/qitems/orviobject.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/page.h"
#include "script/params/sysvars.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/layout.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

// Shared by the count and length checks, so that both report damage with the same error text.
[[noreturn]] void ReadError() {
  throw EOrviError("Stream read error");
}

// A count the bytes left cannot hold, at `smallest` bytes an item, is a damaged record: raised
// before anything is allocated for it.
std::int32_t ReadCount(TStream& stream, std::int64_t smallest) {
  // With 40 bytes left and 20 bytes an item, a count of 2 passes and 3 raises. Zero and negative
  // counts pass through unchanged, so a caller must treat them as no items.
  const std::int32_t count = StreamReadInt(stream);
  if (count > 0 && count > BytesLeft(stream) / smallest) ReadError();
  return count;
}

// A string whose length the bytes left cannot hold is a damaged record.
std::string ReadStr(TStream& stream) {
  // The length is only peeked at: the position goes back afterwards because StreamReadStr reads
  // the length itself. A negative length is not judged here and reaches StreamReadStr as it
  // stands.
  const std::int64_t at = stream.GetPosition();
  const std::int32_t length = StreamReadInt(stream);
  if (length > 0 && length > BytesLeft(stream)) ReadError();
  stream.SetPosition(at);
  return StreamReadStr(stream);
}

// The page of that name among the interpreter's loaded pages (the case-insensitive fold, trail
// bytes untouched), or null.
std::shared_ptr<TPage> LoadedPage(const std::string& name) {
  // Without an interpreter there are no loaded pages to search, and the caller falls back to
  // loading the page itself. The result shares ownership, so the page outlives its removal from
  // the interpreter while the caller holds it.
  TCallMan* calls = SystemCallMan();
  if (calls == nullptr) return nullptr;
  for (int i = 0; i < calls->PageCount(); ++i) {
    std::shared_ptr<TPage> page = calls->GetPage(i);
    if (page != nullptr && AnsiSameText(page->GetName(), name)) return page;
  }
  return nullptr;
}

}  // namespace

// ---- old entries ----

std::string THistoryOldDataList::ResolvedName(std::int32_t i) const {
  // An index past the end is treated as the last entry, and a negative one skips the loop and
  // gives the empty name.
  if (i >= Count()) i = Count() - 1;
  for (; i >= 0; --i) {
    if (!m_items[static_cast<std::size_t>(i)].PageName.empty())
      return m_items[static_cast<std::size_t>(i)].PageName;
  }
  return std::string();
}

void THistoryOldDataList::Add(const std::string& pageName, std::int32_t commandIndex,
                              std::int32_t pageIndex, const TPoint& point) {
  THistoryOldData data;
  // The first entry stores its name in any case, since there is nothing before it to inherit from.
  // After "A.x", adding "a.X" stores an empty name, which later resolves to "A.x", the spelling
  // seen first.
  if (m_items.empty() || !AnsiSameText(ResolvedName(Count() - 1), pageName))
    data.PageName = pageName;
  data.CommandIndex = commandIndex;
  data.PageIndex = pageIndex;
  data.Point = point;
  m_items.push_back(std::move(data));
}

void THistoryOldDataList::Delete(std::int32_t i) {
  if (i < 0 || i >= Count()) return;
  const auto at = static_cast<std::size_t>(i);
  // Entries named "A", "", "B" become "A", "B" when the first goes. Without the handover the
  // second would resolve to nothing, or to the name of an unrelated entry before it. One handover
  // is enough, because the unnamed entries after it resolve through it.
  if (!m_items[at].PageName.empty() && at + 1 < m_items.size() &&
      m_items[at + 1].PageName.empty()) {
    m_items[at + 1].PageName = m_items[at].PageName;
  }
  m_items.erase(m_items.begin() + i);
}

// ---- screen pages ----

TOrviHistData& TOrviHistDataList::Add() {
  // Each screen page is its own heap object, so a reference returned here stays good while the
  // list grows.
  m_items.push_back(std::make_unique<TOrviHistData>());
  return *m_items.back();
}

void TOrviHistDataList::Delete(std::int32_t i) {
  // No name is handed on as in the old list: Commit gives the first row of each screen page its
  // full name, so a screen page resolves its names without its neighbours.
  if (i < 0 || i >= Count()) return;
  m_items.erase(m_items.begin() + i);
}

std::int64_t TOrviHistDataList::TotalHeight() const {
  std::int64_t total = 0;
  for (const auto& page : m_items) total += page->TotalHeight;
  return total;
}

// Works in three steps: find the first row touched, find the last, copy what lies between. Take
// screen pages with rows of 20 and 30, then one of 40, and y 25 with height 40. The first row is
// the one from 20 to 50, so offset is -5; the bottom is 65, which the row from 50 to 90 reaches,
// so both rows are copied.
void TOrviHistDataList::GetRowsInRange(std::int32_t y, std::int32_t height, std::int32_t& offset,
                                       TOrviHistData& target) const {
  target.Clear();
  offset = 0;
  // In 64 bits: the stored heights of a save may add up past the int32 range.
  const std::int64_t top = y;
  const std::int64_t bottom = top + height;
  std::int64_t pageTop = 0;
  // The list size stands for "not found" until a screen page is chosen.
  std::size_t p0 = m_items.size();
  for (std::size_t p = 0; p < m_items.size(); ++p) {
    // The comparison is strict, so a screen page that ends exactly at y is not touched by the
    // range.
    if (m_items[p]->Count() > 0 && pageTop + m_items[p]->TotalHeight > top) {
      p0 = p;
      break;
    }
    pageTop += m_items[p]->TotalHeight;
  }
  if (p0 == m_items.size()) return;

  const TOrviHistData& first = *m_items[p0];
  std::int64_t rowTop = pageTop;
  // The last row is the fallback. A loaded total height is a number of its own, and the row
  // heights may add up to less than it, in which case the loop below finds no row.
  std::int32_t r0 = first.Count() - 1;
  for (std::int32_t r = 0; r < first.Count(); ++r) {
    const std::int64_t end = rowTop + first.Heights[static_cast<std::size_t>(r)];
    if (end > top) {
      r0 = r;
      break;
    }
    rowTop = end;
  }
  // Zero is the upper limit because a negative y would otherwise give a positive offset: y -10
  // with the first row at 0 yields 10, which becomes 0.
  offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(rowTop - top, INT32_MIN, 0));

  // The last screen page and row that reach the range's bottom (else the last ones).
  std::size_t p1 = p0;
  std::int32_t r1 = first.Count() - 1;
  // Starts at the top of the whole screen page, not at the first row found, because the row loop
  // below adds up heights from row 0 again.
  std::int64_t at = pageTop;
  bool found = false;
  for (std::size_t p = p0; p < m_items.size() && !found; ++p) {
    const TOrviHistData& page = *m_items[p];
    if (page.Count() == 0) continue;
    p1 = p;
    r1 = page.Count() - 1;
    // Reaching the bottom exactly is enough here, so a row that begins at the bottom is left out.
    if (at + page.TotalHeight >= bottom) {
      std::int64_t end = at;
      for (std::int32_t r = 0; r < page.Count(); ++r) {
        end += page.Heights[static_cast<std::size_t>(r)];
        if (end >= bottom) {
          r1 = r;
          break;
        }
      }
      found = true;
    }
    at += page.TotalHeight;
  }

  for (std::size_t p = p0; p <= p1; ++p) {
    const TOrviHistData& page = *m_items[p];
    // Only the first and last screen pages are cut; those between are copied whole. When both are
    // the same page, both limits apply to it.
    const std::int32_t from = p == p0 ? r0 : 0;
    const std::int32_t to = p == p1 ? r1 : page.Count() - 1;
    for (std::int32_t r = from; r <= to; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // Names are resolved here because the copied rows lose the earlier rows they may have
      // inherited a name from.
      target.Add(page.ResolvedName(r), page.CommandIndices[i], page.Firsts[i], page.Lasts[i],
                 page.Heights[i], page.VarTexts[i]);
    }
  }
}

// ---- history ----

TOrviNewHistory::TOrviNewHistory(TOrviHistoryFormat& format)
    : Format(format), Word(std::make_unique<TZuWord>()) {}

TOrviNewHistory::~TOrviNewHistory() {
  // The laid-out pages go before the glyphs they hold.
  m_laidOut.clear();
}

bool TOrviNewHistory::IsOldStyle() const {
  // Asks the word and not the format: a wrap width just set on the format does not change the
  // style until Record copies it over.
  return Word->WrapWidth == 0;
}

std::int32_t TOrviNewHistory::Count() const {
  return IsOldStyle() ? OldEntries.Count() : Rows.Count();
}

std::int32_t TOrviNewHistory::GetExtent() const {
  // The unit matches what ShowInMessage takes as first and count: entries in the old style, height
  // in the new.
  if (IsOldStyle()) return OldEntries.Count();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(Rows.TotalHeight(), 0, INT32_MAX));
}

void TOrviNewHistory::Record(TMessageWindowLink& window, const std::string& pageName,
                             const std::string& varText, std::int32_t pageIndex, std::int32_t first,
                             std::int32_t last, std::int32_t commandIndex) {
  // Nothing is stored yet, and a message recorded before the last one was committed is lost.
  // Recording again with an unchanged name still replaces the range and the variables.
  PendingPageName = pageName;
  PendingCommandIndex = commandIndex;
  PendingFirst = first;
  PendingLast = last;
  RecordingWindow = window.LinkName();
  PendingVarText = varText;
  if (Format.FontSize == 0) {
    PendingPoint = TPoint{window.LinkWidth(), window.LinkHeight()};
    PendingPageIndex = pageIndex;
  }
  // A history's layout is fixed for the life of its rows.
  if (Rows.Count() == 0) {
    Word->DefaultSize = Format.FontSize;
    Word->DefaultBorderWidth = Format.BorderWidth;
    Word->DefaultShadowOffset = Format.ShadowOffset;
    Word->WrapWidth = Format.WrapWidth;
    Word->PageHeight = Format.PageHeight;
    Word->LineSpacing = Format.LineSpacing;
  }
}

void TOrviNewHistory::Commit(const std::string& windowName) {
  // The pending name doubles as the flag, so a second commit of the same message does nothing.
  // Window names are compared exactly.
  if (PendingPageName.empty() || windowName != RecordingWindow) return;
  if (IsOldStyle()) {
    // The old style needs neither the page file nor the message text. The limit is applied after
    // the append: with MaxCount 3, a fourth entry pushes out the oldest. A limit of 0 or less
    // trims nothing.
    OldEntries.Add(PendingPageName, PendingCommandIndex, PendingPageIndex, PendingPoint);
    while (MaxCount > 0 && MaxCount < OldEntries.Count()) OldEntries.Delete(0);
    PendingPageName.clear();
    return;
  }
  // Asked before the loaded pages are searched, so a page still in memory whose file is gone is
  // dropped as well.
  if (VrFileMan == nullptr || !VrFileMan->Exists(PendingPageName)) {
    PendingPageName.clear();
    return;
  }
  std::shared_ptr<TPage> page = LoadedPage(PendingPageName);
  if (page == nullptr) {
    // The held page is let go before another is loaded, so the comparison further down cannot
    // match and the message is decoded from the new page.
    m_decodedPage.reset();
    m_decodedCommand = -1;
    try {
      auto loaded = std::make_shared<TPage>();
      loaded->Load(PendingPageName);
      page = std::move(loaded);
    } catch (const EOrviError&) {
      return;
    }
  }
  const std::int32_t index = PendingCommandIndex;
  if (index < 0 || index >= page->Commands.Count()) return;
  auto* text = dynamic_cast<TComTextIns*>(page->Commands.GetCommand(index));
  if (text == nullptr) return;

  TZuWord& word = *Word;
  // Successive parts of one message come from the same page and command, so the decoded glyphs are
  // reused and only the range is laid out anew. Pages are compared by pointer, which works only
  // for those the interpreter keeps loaded.
  if (page != m_decodedPage || index != m_decodedCommand) {
    m_decodedPage.reset();
    m_decodedCommand = -1;
    // The laid-out pages hold glyphs of the word, so they must go before the word is emptied.
    m_laidOut.clear();
    word.Clear();
    TMemoryStream stream;
    if (!text->Fields.empty() && !text->Fields[0].Data.empty()) {
      stream.Write(text->Fields[0].Data.data(),
                   static_cast<std::int64_t>(text->Fields[0].Data.size()));
      stream.SetPosition(0);
    }
    word.LoadFromStream(stream);
    // Set only after decoding has succeeded. If LoadFromStream throws, the pair stays empty and
    // the next commit decodes again instead of using a half-filled word.
    m_decodedPage = page;
    m_decodedCommand = index;
  }

  // The variables show the values they had when the page was seen.
  std::vector<std::string> lines;
  {
    // CR, LF and CR LF each end a line, so "a=1", CR LF, "b=2" gives two lines. An empty line
    // between two breaks is kept, while a break at the very end adds none.
    std::size_t start = 0;
    const std::string& v = PendingVarText;
    while (start < v.size()) {
      std::size_t end = v.find_first_of("\r\n", start);
      if (end == std::string::npos) end = v.size();
      lines.push_back(v.substr(start, end - start));
      if (end + 1 < v.size() && v[end] == '\r' && v[end + 1] == '\n') ++end;
      start = end + 1;
    }
  }
  word.VarValues = std::move(lines);
  // A negative result means the range has no glyph to start from: no rows are added, and the
  // message still counts as handled.
  const std::int32_t firstGlyph = word.CharPosToGlyph(PendingFirst < 0 ? 0 : PendingFirst);
  // Always afterwards, an error included: the laid-out pages go and the variables collapse.
  // Character positions stay where they were (a variable's characters hold none), so the range
  // is found again after the expansion.
  struct TCollapse {
    TOrviNewHistory& history;
    std::int32_t first;
    std::int32_t last;
    ~TCollapse() {
      history.m_laidOut.clear();
      if (first >= 0) history.Word->CollapseVars(first, LayoutRangeEnd(*history.Word, last));
    }
  } collapse{*this, firstGlyph, PendingLast};
  if (firstGlyph >= 0) {
    word.ExpandVars(firstGlyph, LayoutRangeEnd(word, PendingLast), true);
    m_laidOut.clear();
    word.Layout(m_laidOut, firstGlyph, PendingLast);
    for (const auto& laid : m_laidOut) {
      const std::int32_t height = laid->Height + word.LineSpacing;
      TWdGlyph* firstCounted = laid->GetFirstCounted();
      TWdGlyph* lastCounted = laid->GetLastCounted();
      const std::int32_t first = firstCounted != nullptr ? word.GlyphToCharPos(firstCounted) : 0;
      const std::int32_t last = lastCounted != nullptr ? word.GlyphToCharPos(lastCounted) : 0;
      // The row joins the last screen page if it still fits: with a page height of 100 and 70
      // used, a row of 30 joins and one of 31 starts a new screen page. The sum is taken in 64
      // bits because a loaded total may be near the int32 limit.
      if (Rows.Count() > 0 &&
          static_cast<std::int64_t>(word.PageHeight) >=
              static_cast<std::int64_t>(height) + Rows.Items(Rows.Count() - 1).TotalHeight) {
        TOrviHistData& screen = Rows.Items(Rows.Count() - 1);
        const std::string name =
            AnsiSameText(screen.ResolvedName(screen.Count() - 1), PendingPageName)
                ? std::string()
                : PendingPageName;
        screen.Add(name, index, first, last, height, PendingVarText);
      } else {
        // A row taller than the page height also lands here and gets a screen page to itself. Its
        // name is always written in full, which lets whole screen pages be deleted from the front.
        Rows.Add().Add(PendingPageName, index, first, last, height, PendingVarText);
      }
    }
  }
  while (MaxCount > 0 && MaxCount < Rows.Count()) Rows.Delete(0);
  PendingPageName.clear();
}

// The word keeps its layout settings, so the style stays as it was until the next Record, which
// finds no rows and takes over the format's current settings. MaxCount stays too.
void TOrviNewHistory::Clear() {
  m_laidOut.clear();
  Rows.Clear();
  OldEntries.Clear();
  PendingPageName.clear();
  PendingVarText.clear();
  m_decodedPage.reset();
  m_decodedCommand = -1;
}

void TOrviNewHistory::ShowInMessage(std::int32_t first, std::int32_t count,
                                    TMessageWindowLink& window) {
  window.SetSourceMode(2);
  auto* object = dynamic_cast<TOrviObject*>(&window);
  if (IsOldStyle()) {
    window.ClearEntries();
    window.ClearRows();
    // In 64 bits, because first plus count may exceed the int32 range when a caller asks for
    // everything from a late entry on.
    const std::int64_t end = static_cast<std::int64_t>(first) + count;
    for (std::int64_t i = std::max<std::int64_t>(first, 0); i < end && i < OldEntries.Count();
         ++i) {
      const auto at = static_cast<std::int32_t>(i);
      const THistoryOldData& data = OldEntries.Items(at);
      window.AddEntry(OldEntries.ResolvedName(at), data.CommandIndex, data.Point.X, data.Point.Y,
                      data.PageIndex);
    }
    if (object != nullptr) object->SetOffsetY(0);
    window.SetFirstRow(0);
  } else {
    TOrviHistData rows;
    std::int32_t offset = 0;
    // Here first and count are a vertical position and a height. The rows are copied out before
    // the window is emptied, and the offset, 0 or negative, shifts the first row up when the range
    // starts inside it.
    Rows.GetRowsInRange(first, count, offset, rows);
    window.ClearEntries();
    window.ClearRows();
    for (std::int32_t i = 0; i < rows.Count(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      window.AddRow(rows.PageNames[at], rows.CommandIndices[at], rows.Firsts[at], rows.Lasts[at],
                    rows.Heights[at], rows.VarTexts[at]);
    }
    window.SetFirstRow(offset);
  }
  window.RebuildPages(true);
  // The cast gives null for a window that is no TOrviObject, and the index is then left alone.
  if (object != nullptr) {
    object->SetIndex(-1);
    object->SetIndex(0);
  }
}

// This and the setters below change the format only. Stored rows keep the heights they were
// measured with, and the new value reaches the word at the next Record that finds no rows.
void TOrviNewHistory::SetFontHeight(std::int32_t value) {
  Format.FontSize = value;
}
void TOrviNewHistory::SetFontBorder(std::int32_t value) {
  Format.BorderWidth = value;
}
void TOrviNewHistory::SetFontShadow(std::int32_t value) {
  Format.ShadowOffset = value;
}
void TOrviNewHistory::SetWidth(std::int32_t value) {
  Format.WrapWidth = value;
}
void TOrviNewHistory::SetHeight(std::int32_t value) {
  Format.PageHeight = value;
}
void TOrviNewHistory::SetLineSpace(std::int32_t value) {
  Format.LineSpacing = value;
}
void TOrviNewHistory::ResetSettings() {
  Format.ResetSettings();
}

// The order of fields is the file format, and LoadFromStream must read the same sequence. Entry
// names are written as stored, empty ones included, and the six settings come from the word, since
// they are the ones the rows were measured with.
void TOrviNewHistory::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, OldEntries.Count());
  for (std::int32_t i = 0; i < OldEntries.Count(); ++i) {
    const THistoryOldData& data = OldEntries.Items(i);
    StreamWriteStr(stream, data.PageName);
    StreamWriteInt(stream, data.CommandIndex);
    StreamWriteInt(stream, data.PageIndex);
    StreamWriteInt(stream, data.Point.X);
    StreamWriteInt(stream, data.Point.Y);
  }
  StreamWriteStr(stream, PendingPageName);
  StreamWriteInt(stream, PendingCommandIndex);
  StreamWriteInt(stream, PendingPageIndex);
  StreamWriteInt(stream, PendingPoint.X);
  StreamWriteInt(stream, PendingPoint.Y);
  StreamWriteStr(stream, RecordingWindow);
  StreamWriteInt(stream, MaxCount);
  StreamWriteInt(stream, Word->DefaultSize);
  StreamWriteInt(stream, Word->DefaultBorderWidth);
  StreamWriteInt(stream, Word->DefaultShadowOffset);
  StreamWriteInt(stream, Word->WrapWidth);
  StreamWriteInt(stream, Word->PageHeight);
  StreamWriteInt(stream, Word->LineSpacing);
  StreamWriteInt(stream, PendingFirst);
  StreamWriteInt(stream, PendingLast);
  StreamWriteInt(stream, Rows.Count());
  for (std::int32_t i = 0; i < Rows.Count(); ++i) Rows.Items(i).SaveToStream(stream);
  StreamWriteStr(stream, PendingVarText);
}

void TOrviNewHistory::LoadFromStream(TStream& stream, std::int32_t version) {
  const bool entries = version >= kHistoryEntriesVersion;
  // Saves before kHistoryEntriesVersion begin with a string that is not used; it must still be
  // read so that the fields after it line up.
  if (!entries) ReadStr(stream);
  THistoryOldDataList oldEntries;
  if (entries) {
    // An entry is an empty name and four integers at the least.
    const std::int32_t n = ReadCount(stream, 5 * 4);
    for (std::int32_t i = 0; i < n; ++i) {
      THistoryOldData data;
      data.PageName = ReadStr(stream);
      data.CommandIndex = StreamReadInt(stream);
      data.PageIndex = StreamReadInt(stream);
      data.Point.X = StreamReadInt(stream);
      data.Point.Y = StreamReadInt(stream);
      oldEntries.AddStored(std::move(data));
    }
  } else {
    // These saves hold the same fields one array after another: all names, then all commands, page
    // indices and points. An entry still takes at least 20 bytes in total, so the same check
    // applies.
    const std::int32_t n = ReadCount(stream, 5 * 4);
    std::vector<THistoryOldData> read(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (THistoryOldData& data : read) data.PageName = ReadStr(stream);
    for (THistoryOldData& data : read) data.CommandIndex = StreamReadInt(stream);
    for (THistoryOldData& data : read) data.PageIndex = StreamReadInt(stream);
    for (THistoryOldData& data : read) {
      data.Point.X = StreamReadInt(stream);
      data.Point.Y = StreamReadInt(stream);
    }
    for (THistoryOldData& data : read) oldEntries.AddStored(std::move(data));
  }
  const std::string pendingName = ReadStr(stream);
  const std::int32_t pendingCommand = StreamReadInt(stream);
  const std::int32_t pendingPageIndex = StreamReadInt(stream);
  TPoint pendingPoint;
  pendingPoint.X = StreamReadInt(stream);
  pendingPoint.Y = StreamReadInt(stream);
  const std::string recording = ReadStr(stream);
  // Older saves end after the recording window's name. The limit, the settings and the pending
  // range then keep this history's present values, while the rows and the pending variables come
  // out empty.
  std::int32_t maxCount = MaxCount;
  std::int32_t settings[6] = {Word->DefaultSize,         Word->DefaultBorderWidth,
                              Word->DefaultShadowOffset, Word->WrapWidth,
                              Word->PageHeight,          Word->LineSpacing};
  std::int32_t pendingFirst = PendingFirst;
  std::int32_t pendingLast = PendingLast;
  TOrviHistDataList rows;
  std::string pendingVar;
  if (entries) {
    maxCount = StreamReadInt(stream);
    for (std::int32_t& value : settings) value = StreamReadInt(stream);
    pendingFirst = StreamReadInt(stream);
    pendingLast = StreamReadInt(stream);
    // A screen page is a row count and a total height at the least.
    const std::int32_t pages = ReadCount(stream, 2 * 4);
    for (std::int32_t i = 0; i < pages; ++i) {
      TOrviHistData page;
      page.LoadFromStream(stream, version);
      // A screen page without rows has no last row to show: dropped.
      if (page.Count() > 0) rows.Add() = std::move(page);
    }
  }
  if (version >= kHistDataVarTextVersion) pendingVar = ReadStr(stream);

  // All reading is done by now, so an error above leaves the history untouched.
  m_laidOut.clear();
  OldEntries = std::move(oldEntries);
  PendingPageName = pendingName;
  PendingCommandIndex = pendingCommand;
  PendingPageIndex = pendingPageIndex;
  PendingPoint = pendingPoint;
  RecordingWindow = recording;
  MaxCount = maxCount;
  // The settings go to the word and not to the format. With rows loaded they stay in force for
  // further commits; with none, the next Record replaces them with the format's.
  Word->DefaultSize = settings[0];
  Word->DefaultBorderWidth = settings[1];
  Word->DefaultShadowOffset = settings[2];
  Word->WrapWidth = settings[3];
  Word->PageHeight = settings[4];
  Word->LineSpacing = settings[5];
  PendingFirst = pendingFirst;
  PendingLast = pendingLast;
  Rows = std::move(rows);
  PendingVarText = pendingVar;
  m_decodedPage.reset();
  m_decodedCommand = -1;
}

// ---- formats ----

TOrviHistoryFormat::TOrviHistoryFormat(std::string name) : History(*this), Name(std::move(name)) {}

TOrviHistoryFormat::~TOrviHistoryFormat() = default;

void TOrviHistoryFormat::ResetSettings() {
  // A wrap width of 0 selects the old style, once Record has carried it to the word.
  FontSize = 0;
  BorderWidth = 0;
  ShadowOffset = 0;
  WrapWidth = 0;
  PageHeight = 0;
  LineSpacing = 0;
}

TOrviHistoryFormatManager::TOrviHistoryFormatManager() {
  Reset();
}

TOrviHistoryFormatManager::~TOrviHistoryFormatManager() = default;

TOrviHistoryFormat* TOrviHistoryFormatManager::FindFormat(const std::string& name) {
  for (auto& format : m_formats) {
    if (format->Name == name) return format.get();
  }
  return nullptr;
}

TOrviHistoryFormat& TOrviHistoryFormatManager::FindOrAddFormat(const std::string& name) {
  if (TOrviHistoryFormat* format = FindFormat(name)) return *format;
  // The formats are held by pointer, so adding one does not move the others, and results of Find
  // stay valid. Reset and LoadFromStream destroy the formats and end that validity.
  m_formats.push_back(std::make_unique<TOrviHistoryFormat>(name));
  return *m_formats.back();
}

THistoryLink* TOrviHistoryFormatManager::Find(const std::string& name) {
  TOrviHistoryFormat* format = FindFormat(name);
  return format != nullptr ? &format->History : nullptr;
}

THistoryLink* TOrviHistoryFormatManager::FindOrAdd(const std::string& name) {
  return &FindOrAddFormat(name).History;
}

void TOrviHistoryFormatManager::Reset() {
  m_formats.clear();
  m_formats.push_back(std::make_unique<TOrviHistoryFormat>(std::string()));
}

void TOrviHistoryFormatManager::RecordMessage(TMessageWindowLink& window,
                                              const std::string& pageName,
                                              const std::string& varText, std::int32_t pageIndex,
                                              std::int32_t first, std::int32_t last,
                                              std::int32_t commandIndex) {
  // Every history records every message, because each has its own style, limit and layout; the one
  // later shown is chosen by format name.
  for (auto& format : m_formats) {
    format->History.Record(window, pageName, varText, pageIndex, first, last, commandIndex);
  }
}

void TOrviHistoryFormatManager::CommitMessage(const std::string& windowName) {
  for (auto& format : m_formats) format->History.Commit(windowName);
}

void TOrviHistoryFormatManager::ClearHistories() {
  for (auto& format : m_formats) format->History.Clear();
}

void TOrviHistoryFormatManager::SaveToStream(TStream& stream) const {
  StreamWriteInt(stream, static_cast<std::int32_t>(m_formats.size()));
  for (const auto& format : m_formats) {
    StreamWriteStr(stream, format->Name);
    StreamWriteInt(stream, format->FontSize);
    StreamWriteInt(stream, format->BorderWidth);
    StreamWriteInt(stream, format->ShadowOffset);
    StreamWriteInt(stream, format->WrapWidth);
    StreamWriteInt(stream, format->PageHeight);
    StreamWriteInt(stream, format->LineSpacing);
    format->History.SaveToStream(stream);
  }
}

void TOrviHistoryFormatManager::LoadFromStream(TStream& stream, std::int32_t version) {
  std::vector<std::unique_ptr<TOrviHistoryFormat>> read;
  // An older save holds a single history and no format settings, so the unnamed format is created
  // new with all its settings at 0.
  if (version < kHistoryFormatsVersion) {
    read.push_back(std::make_unique<TOrviHistoryFormat>(std::string()));
    read.back()->History.LoadFromStream(stream, version);
  } else {
    // A format is a name, six settings and its history's fixed fields at the least.
    const std::int32_t count = ReadCount(stream, 4 + 6 * 4 + 14 * 4);
    for (std::int32_t i = 0; i < count; ++i) {
      auto format = std::make_unique<TOrviHistoryFormat>(ReadStr(stream));
      format->FontSize = StreamReadInt(stream);
      format->BorderWidth = StreamReadInt(stream);
      format->ShadowOffset = StreamReadInt(stream);
      format->WrapWidth = StreamReadInt(stream);
      format->PageHeight = StreamReadInt(stream);
      format->LineSpacing = StreamReadInt(stream);
      format->History.LoadFromStream(stream, version);
      read.push_back(std::move(format));
    }
  }
  // The old formats are destroyed only here, after every record has been read; an error before
  // this discards just the temporaries.
  m_formats = std::move(read);
  // The unnamed format always exists.
  if (FindFormat(std::string()) == nullptr) {
    m_formats.insert(m_formats.begin(), std::make_unique<TOrviHistoryFormat>(std::string()));
  }
}

}  // namespace orvi
