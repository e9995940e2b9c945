#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "core/streams.h"
#include "scene/qitemex/mes.h"
#include "script/pages/page.h"

namespace orvi {

// The message window's save record and its rebuild after a game load.
//
// The record, after the control's: the word's display settings, the message data, the packed
// flag and the first-row offset, the text, page index, scroll and the reserved int32, the three
// reserved strings and the five handlers, PAUSED, TEXTPAUSED and TEXTDELAY, the source mode,
// message key and command index, ONIDLE, CAPTURELINK, and the reveal state of every page (int32
// n, then n bytes). A load stores the fields as they are; the pages themselves are not in the
// record and are built again by RestoreAfterLoad, once every object of the save exists and the
// variables are back.

namespace {

void Log(const std::string& line) {
  if (ScriptHost().Log) ScriptHost().Log(line);
}

// The fixed part of a page's reveal state: scroll offset, row index, glyph index, the finished
// byte and the pending events' length; the events' bytes and one int32 a shown glyph follow.
constexpr std::int64_t kRevealHead = 4 + 4 + 4 + 1 + 4;

// The bytes a page's reveal state takes in a record written from a page laid out as `page` is:
// what the page writes now, plus whatever pending events the record holds beyond the page's own.
std::int64_t RevealSizeOf(TWdPage& page) {
  TMemoryStream scratch;
  page.SaveReveal(scratch);
  return scratch.GetSize() - static_cast<std::int64_t>(page.PendingEvents.size());
}

// Whether a reveal state read from `part` (sized for the page) holds values the page can take:
// the next glyph one of its glyphs or the end, a finished flag, and alphas of 0 to 255.
bool RevealFits(TStream& part, const TWdPage& page) {
  ReadStreamInt(part);  // the scroll offset: any
  const std::int32_t row = ReadStreamInt(part);
  const std::int32_t glyph = ReadStreamInt(part);
  const std::uint8_t finished = ReadStreamByte(part);
  ReadStreamString(part);
  const std::int32_t rows = page.GetChildCount();
  if (row < 0 || row > rows || finished > 1) return false;
  const std::int32_t glyphs = row < rows ? page.GetChild(row)->GetChildCount() : 1;
  // An empty row is entered at glyph 0 as well.
  if (glyph < 0 || (glyph != 0 && glyph >= glyphs)) return false;
  while (BytesLeft(part) >= 4) {
    const std::int32_t alpha = ReadStreamInt(part);
    if (alpha < 0 || alpha > 255) return false;
  }
  return true;
}

}  // namespace

void TOrviMes::SaveToStream(TStream& stream) const {
  TOrviControl::SaveToStream(stream);
  m_word->SaveSettings(stream);

  // The rows carry the variables' values the shown page was laid out with, so that a load lays
  // it out the same way whatever the variables hold by then. Only a page of a text command
  // collected them; the rows of a history display keep the values each was recorded with (the
  // shown page holds none of its own, and storing its empty text would lose them). The copy
  // leaves the window as it was.
  const TWdPage* shown = ShownPage();
  if (shown != nullptr && m_sourceMode == kMesSourceTextIns) {
    TOrviNewMesData data;
    data.Rows = m_mesData.Rows;
    for (std::string& text : data.Rows.VarTexts) text = shown->VarValues;
    data.PageNames = m_mesData.PageNames;
    data.CommandIndices = m_mesData.CommandIndices;
    data.PageIndices = m_mesData.PageIndices;
    data.Points = m_mesData.Points;
    data.SaveToStream(stream);
  } else {
    m_mesData.SaveToStream(stream);
  }

  WriteStreamByte(stream, m_packed);
  WriteStreamInt(stream, m_firstRow);
  WriteStreamString(stream, m_text);
  WriteStreamInt(stream, m_pageIndex);
  WriteStreamInt(stream, m_scroll);
  WriteStreamInt(stream, m_reserved);
  for (const std::string* s : {&m_reserved1, &m_reserved2, &m_reserved3, &m_onPlaying,
                               &m_onPlayStart, &m_onPlayEnd, &m_onLink, &m_onNotify}) {
    WriteStreamString(stream, *s);
  }
  WriteStreamByte(stream, m_paused);
  WriteStreamByte(stream, m_textPaused);
  WriteStreamInt(stream, m_textDelay);
  WriteStreamByte(stream, m_sourceMode);
  WriteStreamString(stream, m_messageKey);
  WriteStreamInt(stream, m_commandIndex);
  WriteStreamString(stream, m_onIdle);
  WriteStreamByte(stream, m_captureLink);

  // Pages that a load has not rebuilt yet are still their kept states.
  if (m_keptPages != nullptr) {
    WriteStreamInt(stream, static_cast<std::int32_t>(m_keptPages->GetSize()));
    if (m_keptPages->GetSize() > 0) stream.Write(m_keptPages->Memory(), m_keptPages->GetSize());
    return;
  }
  TMemoryStream states;
  for (const auto& page : m_pages) page->SaveReveal(states);
  WriteStreamInt(stream, static_cast<std::int32_t>(states.GetSize()));
  if (states.GetSize() > 0) stream.Write(states.Memory(), states.GetSize());
}

void TOrviMes::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviControl::LoadFromStream(stream, version);
  m_word->LoadSettings(stream, version);
  m_mesData.LoadFromStream(stream, version);

  // The rest is read whole before any of it is stored.
  const std::uint8_t packed = ReadStreamByte(stream);
  const std::int32_t firstRow = version > kMesFirstRowVersion ? ReadStreamInt(stream) : 0;
  std::string text = ReadStreamString(stream);
  const std::int32_t pageIndex = ReadStreamInt(stream);
  const std::int32_t scroll = ReadStreamInt(stream);
  const std::int32_t reserved = ReadStreamInt(stream);
  std::string strings[8];
  for (std::string& s : strings) s = ReadStreamString(stream);
  const std::uint8_t paused = ReadStreamByte(stream);
  const std::uint8_t textPaused = ReadStreamByte(stream);
  const std::int32_t textDelay = ReadStreamInt(stream);
  const std::uint8_t sourceMode = ReadStreamByte(stream);
  std::string messageKey = ReadStreamString(stream);
  const std::int32_t commandIndex = ReadStreamInt(stream);
  std::string onIdle = version > kMesOnIdleVersion ? ReadStreamString(stream) : std::string();
  const std::uint8_t captureLink = version >= kMesCaptureLinkVersion ? ReadStreamByte(stream) : 0;
  // A count the record cannot hold is damaged data, never an allocation of that size.
  const std::int32_t stateBytes = CheckedCount(stream, ReadStreamInt(stream), 1);
  auto kept = std::make_unique<TMemoryStream>();
  if (stateBytes > 0) CopyStream(*kept, stream, stateBytes);
  kept->SetPosition(0);

  m_packed = packed;
  m_firstRow = firstRow;
  m_text = std::move(text);
  m_pageIndex = pageIndex;
  m_scroll = scroll;
  m_reserved = reserved;
  m_reserved1 = std::move(strings[0]);
  m_reserved2 = std::move(strings[1]);
  m_reserved3 = std::move(strings[2]);
  m_onPlaying = std::move(strings[3]);
  m_onPlayStart = std::move(strings[4]);
  m_onPlayEnd = std::move(strings[5]);
  m_onLink = std::move(strings[6]);
  m_onNotify = std::move(strings[7]);
  m_paused = paused;
  m_textPaused = textPaused;
  m_textDelay = textDelay;
  m_sourceMode = sourceMode;
  m_messageKey = std::move(messageKey);
  m_commandIndex = commandIndex;
  m_onIdle = std::move(onIdle);
  m_captureLink = captureLink;
  m_keptPages = std::move(kept);
}

void TOrviMes::RestoreAfterLoad() {
  // Only a window a load has just read has anything to restore; a second call changes nothing.
  if (m_keptPages == nullptr) return;
  std::unique_ptr<TMemoryStream> states = std::move(m_keptPages);

  const std::int32_t keptIndex = m_pageIndex;
  const std::int32_t keptScroll = m_scroll;
  const std::uint8_t keptMode = m_sourceMode;
  const std::string keptKey = m_messageKey;
  const std::int32_t keptCommand = m_commandIndex;

  // The pages are built again as the window's sources build them, with two differences: the
  // window's pending history entries stay pending (the histories' record holds them, and the
  // page they name is the one shown again), and no ONPLAYSTART is posted (the page was
  // announced before the save; a handler still due is in the saved queue).
  Invalidate();
  try {
    if (m_mesData.IsEmpty()) {
      const std::string onPlayStart = std::exchange(m_onPlayStart, std::string());
      try {
        SetText(m_text);
      } catch (...) {
        m_onPlayStart = onPlayStart;
        throw;
      }
      m_onPlayStart = onPlayStart;
    } else {
      m_text.clear();
      FreePages();
      m_pageIndex = -1;
      m_mesData.Rebuild(*m_word, m_pages, false, m_packed != 0, m_firstRow);
    }
  } catch (const std::exception& e) {
    // Content that no longer builds (markup the parser refuses, a message whose page is damaged
    // since the save) costs this window its pages, not the whole load.
    Log("message window \"" + GetName() + "\": its pages cannot be built again: " + e.what());
    FreePages();
  }

  // The saved page, or the last one when there are fewer now. A window without pages reads as
  // it did before the save (0 after its text was emptied, -1 after a rebuild that laid out
  // nothing), not as a page index below the first.
  m_pageIndex = std::min(keptIndex, GetCount() > 0 ? GetCount() - 1 : 0);
  m_scroll = keptScroll;
  m_sourceMode = keptMode;
  m_messageKey = keptKey;
  m_commandIndex = keptCommand;

  TWdPage* shown = ShownPage();
  if (shown != nullptr) {
    shown->ResetReveal();
    PlaceWord();
    shown->Render(false);
  }

  // Each page's part of the states is as long as what the page writes (plus the pending events
  // the part holds). Parts that do not fill the states exactly were written for other pages than
  // these (a game whose messages changed since the save lays them out differently), and no part
  // can be placed with certainty: every page starts its reveal again. Otherwise each page takes
  // its part; a part whose values do not fit its page (a damaged record) leaves that page and
  // every page after it at the start of its reveal. Either way the load goes on.
  const std::int32_t count = GetCount();
  std::vector<std::int64_t> sizes;
  std::int64_t at = 0;
  const std::int64_t total = states->GetSize();
  for (std::int32_t i = 0; i < count && at <= total; ++i) {
    if (total - at < kRevealHead) break;
    states->SetPosition(at + kRevealHead - 4);
    const std::int32_t events = ReadStreamInt(*states);
    if (events < 0) break;
    const std::int64_t size = RevealSizeOf(*m_pages[static_cast<std::size_t>(i)]) + events;
    if (size > total - at) break;
    sizes.push_back(size);
    at += size;
  }
  std::int32_t failed = count;
  std::string why;
  if (static_cast<std::int32_t>(sizes.size()) != count || at != total) {
    failed = 0;
    why = "the record holds the states of other pages";
  } else {
    states->SetPosition(0);
    for (std::int32_t i = 0; i < count; ++i) {
      TWdPage& page = *m_pages[static_cast<std::size_t>(i)];
      TMemoryStream part;
      CopyStream(part, *states, sizes[static_cast<std::size_t>(i)]);
      part.SetPosition(0);
      if (!RevealFits(part, page)) {
        failed = i;
        why = "its state does not fit the page";
        break;
      }
      part.SetPosition(0);
      page.LoadReveal(part);
    }
  }
  if (failed < count) {
    Log("message window \"" + GetName() + "\": pages from " + std::to_string(failed) +
        " start their reveal again: " + why);
    for (std::int32_t i = failed; i < count; ++i) {
      TWdPage& page = *m_pages[static_cast<std::size_t>(i)];
      page.ScrollOffset = &page == shown ? m_scroll : 0;
      page.PendingEvents.clear();
      page.EventStop = 0;
      page.ResetReveal();
    }
    // The shown page's glyphs may hold alphas of the part it read: they are hidden again.
    if (shown != nullptr && m_pageIndex >= failed) {
      PlaceWord();
      shown->Render(true);
    }
  }
  m_reRender = 0;
  m_reRenderFromStart = 0;
}

}  // namespace orvi
