#include "text/histories/mesdata.h"

#include <algorithm>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/vrfiles/filemanager.h"
#include "script/pages/command_classes.h"
#include "script/pages/page.h"
#include "text/zuwords/layout.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

bool PageFileExists(const std::string& name) {
  return VrFileMan && VrFileMan->Exists(name);
}

// The VAR values text as the document's lines: split at CR LF, a lone CR or a lone LF, no empty
// line after a final break.
std::vector<std::string> VarLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return lines;
}

// The glyph range of `source` that character positions first..last cover: copies start at the
// glyph at `first` and end where a layout of first..last would (-1: to the end). False when
// `first` lies past the message.
bool GlyphRange(const TZuWord& source, std::int32_t first, std::int32_t last,
                std::int32_t& firstGlyph, std::int32_t& lastGlyph) {
  firstGlyph = source.CharPosToGlyph(first < 0 ? 0 : first);
  if (firstGlyph < 0) return false;
  lastGlyph = LayoutRangeEnd(source, last);
  return true;
}

// Moves the rows of `from` into `to`, each moved down by `dy`, with their ownership: `to` frees
// them, and `from` no longer lists them. `to` grows to the lowest row's bottom (arranging it
// again would move them). Answers the last moved row, or null when `from` had none.
TWdGlyph* MoveRows(TWdPage& from, TWdPage& to, std::int32_t dy) {
  TWdGlyph* last = nullptr;
  for (TWdGlyph* row : from.Children) {
    from.RemoveOwned(row);
    to.AddOwned(row);
    to.AddChild(row);
    row->Parent = &to;
    row->Y += dy;
    to.Height = std::max(to.Height, row->Y + row->Height);
    last = row;
  }
  from.Children.clear();
  return last;
}

// Puts the word's wrap width and page height back when it leaves, an error included.
class TKeepWordSize {
 public:
  explicit TKeepWordSize(TZuWord& word)
      : m_word(word), m_wrapWidth(word.WrapWidth), m_pageHeight(word.PageHeight) {}
  ~TKeepWordSize() {
    m_word.WrapWidth = m_wrapWidth;
    m_word.PageHeight = m_pageHeight;
  }
  TKeepWordSize(const TKeepWordSize&) = delete;
  TKeepWordSize& operator=(const TKeepWordSize&) = delete;

 private:
  TZuWord& m_word;
  std::int32_t m_wrapWidth;
  std::int32_t m_pageHeight;
};

}  // namespace

// ---- cache ----

TMesDataCache::TMesDataCache(const std::string& name, TMesDataCacheList& owner)
    : m_owner(owner), m_page(std::make_unique<TPage>()) {
  m_page->Load(name);
}

TMesDataCache::~TMesDataCache() {
  // The words go before the page whose commands they were decoded from.
  m_words.clear();
}

const std::string& TMesDataCache::Name() const {
  return m_page->Name;
}

TZuWord* TMesDataCache::GetWord(std::int32_t commandIndex) {
  for (auto it = m_words.begin(); it != m_words.end(); ++it) {
    if ((*it)->CommandIndex != commandIndex) continue;
    std::rotate(m_words.begin(), it, it + 1);
    return m_words.front()->Word.get();
  }
  // A negative index is no command: it never reaches the list's own index check.
  if (commandIndex < 0 || commandIndex >= m_page->Commands.Count()) return nullptr;
  auto* text = dynamic_cast<TComTextIns*>(m_page->Commands.GetCommand(commandIndex));
  if (text == nullptr) return nullptr;
  TMemoryStream stream;
  if (!text->Fields.empty() && !text->Fields[0].Data.empty()) {
    stream.Write(text->Fields[0].Data.data(),
                 static_cast<std::int64_t>(text->Fields[0].Data.size()));
    stream.SetPosition(0);
  }
  auto entry = std::make_unique<TMesDataCacheWord>();
  entry->Word = std::make_unique<TZuWord>();
  entry->CommandIndex = commandIndex;
  entry->Word->LoadFromStream(stream);
  ++m_owner.DecodeCount;
  m_words.insert(m_words.begin(), std::move(entry));
  if (Count() > kMesDataCacheWords) m_words.resize(kMesDataCacheWords);
  return m_words.front()->Word.get();
}

TMesDataCacheList::TMesDataCacheList() = default;
TMesDataCacheList::~TMesDataCacheList() = default;

TMesDataCache& TMesDataCacheList::GetPage(const std::string& name) {
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
    if (!AnsiSameText((*it)->Name(), name)) continue;
    std::rotate(m_pages.begin(), it, it + 1);
    return *m_pages.front();
  }
  auto page = std::make_unique<TMesDataCache>(name, *this);
  m_pages.insert(m_pages.begin(), std::move(page));
  if (Count() > kMesDataCachePages) m_pages.resize(kMesDataCachePages);
  return *m_pages.front();
}

TZuWord* TMesDataCacheList::GetWord(const std::string& name, std::int32_t commandIndex) {
  return GetPage(name).GetWord(commandIndex);
}

// ---- rebuild ----

void TOrviNewMesData::Rebuild(TZuWord& word, std::vector<std::unique_ptr<TWdPage>>& pages,
                              bool history, bool packed, std::int32_t offset) {
  if (Rows.Count() == 0) {
    RebuildOld(word, pages, packed);
    return;
  }
  word.Clear();
  if (Rows.Count() == 1 && Rows.TotalHeight == 0) {
    // The content of a "TextIns": its message laid out whole into the window's pages.
    const std::string& name = Rows.PageNames[0];
    if (!PageFileExists(name)) return;
    TZuWord* cached = Cache.GetWord(name, Rows.CommandIndices[0]);
    if (cached == nullptr) return;
    std::int32_t firstGlyph = 0;
    std::int32_t lastGlyph = 0;
    if (!GlyphRange(*cached, Rows.Firsts[0], Rows.Lasts[0], firstGlyph, lastGlyph)) return;
    word.AppendCopies(*cached, firstGlyph, lastGlyph);
    word.VarValues = VarLines(Rows.VarTexts[0]);
    // After Clear the copies start at glyph 0: the appended range is the whole word.
    word.ExpandVars(0, -1, history);
    word.Layout(pages, 0, -1);
    return;
  }

  pages.push_back(std::make_unique<TWdPage>(word));
  TWdPage& target = *pages.back();
  std::vector<std::unique_ptr<TWdPage>> laid;
  std::int32_t y = offset;
  for (std::int32_t i = 0; i < Rows.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::string& name = Rows.PageNames[at];
    if (!PageFileExists(name)) break;
    TZuWord* cached = Cache.GetWord(name, Rows.CommandIndices[at]);
    if (cached == nullptr) continue;
    std::int32_t firstGlyph = 0;
    std::int32_t lastGlyph = 0;
    if (!GlyphRange(*cached, Rows.Firsts[at], Rows.Lasts[at], firstGlyph, lastGlyph)) continue;
    laid.clear();
    const std::int32_t n = word.GetCount();
    word.AppendCopies(*cached, firstGlyph, lastGlyph);
    word.VarValues = VarLines(Rows.VarTexts[at]);
    word.ExpandVars(n, -1, history);
    word.Layout(laid, n, -1);
    word.StyleBase = word.Styles.Count();
    if (laid.empty()) continue;
    if (const TWdGlyph* last = MoveRows(*laid.front(), target, y)) {
      y = last->Y + last->Height + word.LineSpacing;
    }
  }
}

void TOrviNewMesData::RebuildOld(TZuWord& word, std::vector<std::unique_ptr<TWdPage>>& pages,
                                 bool packed) {
  word.Clear();
  const TKeepWordSize keep(word);
  if (PageNames.size() == 1 && PageIndices[0] < 0) {
    if (!PageFileExists(PageNames[0])) return;
    TZuWord* cached = Cache.GetWord(PageNames[0], CommandIndices[0]);
    if (cached == nullptr) return;
    word.AppendCopies(*cached, 0, -1);
    word.WrapWidth = Points[0].X;
    word.PageHeight = Points[0].Y;
    word.ExpandVars(0, -1, false);
    word.Layout(pages, 0, -1);
    return;
  }

  pages.push_back(std::make_unique<TWdPage>(word));
  TWdPage& target = *pages.back();
  std::vector<std::unique_ptr<TWdPage>> laid;
  std::int32_t y = 0;
  for (std::size_t i = 0; i < PageNames.size(); ++i) {
    if (!PageFileExists(PageNames[i])) break;
    TZuWord* cached = Cache.GetWord(PageNames[i], CommandIndices[i]);
    if (cached == nullptr) continue;
    laid.clear();
    const std::int32_t n = word.GetCount();
    word.AppendCopies(*cached, 0, -1);
    word.WrapWidth = Points[i].X;
    word.PageHeight = Points[i].Y;
    word.ExpandVars(n, -1, false);
    word.Layout(laid, n, -1);
    word.StyleBase = word.Styles.Count();
    // A page the message no longer lays out to cannot be shown: the entry is skipped.
    const std::int32_t pageIndex = PageIndices[i];
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= laid.size()) continue;
    const TWdGlyph* last = MoveRows(*laid[static_cast<std::size_t>(pageIndex)], target, y);
    if (last == nullptr) continue;
    y = packed ? last->Y + last->Height + word.LineSpacing : y + Points[i].Y;
  }
}

// ---- entries and save form ----

void TOrviNewMesData::AddEntry(const std::string& pageName, std::int32_t commandIndex,
                               const TPoint& point, std::int32_t pageIndex) {
  PageNames.push_back(pageName);
  CommandIndices.push_back(commandIndex);
  PageIndices.push_back(pageIndex);
  Points.push_back(point);
}

void TOrviNewMesData::ClearEntries() {
  PageNames.clear();
  CommandIndices.clear();
  PageIndices.clear();
  Points.clear();
}

bool TOrviNewMesData::IsEmpty() const {
  return Rows.Count() == 0 && PageNames.empty();
}

void TOrviNewMesData::SaveToStream(TStream& stream) const {
  const auto n = static_cast<std::int32_t>(PageNames.size());
  StreamWriteInt(stream, n);
  for (const std::string& name : PageNames) StreamWriteStr(stream, name);
  for (const std::int32_t index : CommandIndices) StreamWriteInt(stream, index);
  for (const std::int32_t index : PageIndices) StreamWriteInt(stream, index);
  for (const TPoint& point : Points) {
    StreamWriteInt(stream, point.X);
    StreamWriteInt(stream, point.Y);
  }
  Rows.SaveToStream(stream);
}

void TOrviNewMesData::LoadFromStream(TStream& stream, std::int32_t version) {
  const std::int32_t n = StreamReadInt(stream);
  // An entry is an empty name and four integers at the least.
  if (n > 0 && n > BytesLeft(stream) / (5 * 4)) throw EOrviError("Stream read error");
  TOrviNewMesData read;
  if (n > 0) {
    const auto count = static_cast<std::size_t>(n);
    read.PageNames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) read.PageNames.push_back(StreamReadStr(stream));
    read.CommandIndices.resize(count);
    for (std::int32_t& index : read.CommandIndices) index = StreamReadInt(stream);
    read.PageIndices.resize(count);
    for (std::int32_t& index : read.PageIndices) index = StreamReadInt(stream);
    read.Points.resize(count);
    for (TPoint& point : read.Points) {
      point.X = StreamReadInt(stream);
      point.Y = StreamReadInt(stream);
    }
  }
  if (version >= kMesDataRowsVersion) read.Rows.LoadFromStream(stream, version);
  // The cache stays: it is the window's, not the save's.
  PageNames = std::move(read.PageNames);
  CommandIndices = std::move(read.CommandIndices);
  PageIndices = std::move(read.PageIndices);
  Points = std::move(read.Points);
  Rows = std::move(read.Rows);
}

}  // namespace orvi
