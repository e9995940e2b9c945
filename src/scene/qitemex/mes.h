#pragma once

// The message window (QT_MES): marked-up or compiled message text shown one page at a time,
// revealed character by character, with links the player can click, reporting its progress to
// the script through events. It owns one message document, the pages laid out from it and the
// description of where its text came from (the message data), from which a loaded game rebuilds
// the same pages.
//
// Its text has three sources: the TEXT property (markup, source mode 0), the "TextIns" command
// (a compiled message of a script page, source mode 1 with read marks), and the history display
// of "CallHist" (source mode 2). While a page of a text command with read marks is shown, it is
// the pending entry of every history and the pending read mark; leaving the page commits the
// history entry, revealing it to its end commits the read mark.
//
// Main thread only. The pages are freed before the document whose glyphs they hold.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rects.h"
#include "core/streams.h"
#include "scene/meswindow_link.h"
#include "scene/qitems/orvicontrol.h"
#include "text/histories/mesdata.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace orvi {

// Where the shown text came from.
inline constexpr std::uint8_t kMesSourceText = 0;
inline constexpr std::uint8_t kMesSourceTextIns = 1;
inline constexpr std::uint8_t kMesSourceHistory = 2;

// The word's anti-alias level while ANTIALIAS is on.
inline constexpr std::int32_t kMesAntiAliasLevel = 3;

// The save versions of the window's record: the first-row offset above kMesFirstRowVersion, the
// ONIDLE handler above kMesOnIdleVersion, CAPTURELINK from kMesCaptureLinkVersion on.
inline constexpr std::int32_t kMesFirstRowVersion = 112;
inline constexpr std::int32_t kMesOnIdleVersion = 103;
inline constexpr std::int32_t kMesCaptureLinkVersion = 120;

class TOrviMes : public TOrviControl, public TMessageWindowLink {
 public:
  // Empty: no pages, page index 0, source mode 0; the word at anti-alias level 3, paging on, its
  // events bound to WordEvent.
  TOrviMes();
  // Invalidates; the pages go before the word, then the message data and the kept page states.
  ~TOrviMes() override;

  // The catalogue's operations, in its slot order.
  std::int32_t GetCompoType() const override;
  std::string GetOnIdle() const override { return m_onIdle; }
  void SetOnIdle(const std::string& value) override { m_onIdle = value; }
  // A valid page is shown and it is not the last page or still has more to reveal.
  bool GetPlaying() const override;
  // Also the word's wrap width (width) or page height (height); the shown pages keep their
  // layout until the next one.
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  std::int32_t GetFontHeight() const override;
  void SetFontHeight(std::int32_t value) override;
  std::string GetFontName() const override;
  // Ignored while FONTCHANGEABLED is false.
  void SetFontName(const std::string& value) override;
  std::int32_t GetLineSpace() const override;
  void SetLineSpace(std::int32_t value) override;
  std::int32_t GetFontColor() const override;
  void SetFontColor(std::int32_t value) override;
  std::int32_t GetFontLinkColor() const override;
  void SetFontLinkColor(std::int32_t value) override;
  std::int32_t GetFontHoverColor() const override;
  void SetFontHoverColor(std::int32_t value) override;
  std::int32_t GetFontBorderColor() const override;
  void SetFontBorderColor(std::int32_t value) override;
  std::int32_t GetFontShadowColor() const override;
  void SetFontShadowColor(std::int32_t value) override;
  bool GetAntiAlias() const override;
  void SetAntiAlias(bool value) override;
  std::int32_t GetFontBorder() const override;
  void SetFontBorder(std::int32_t value) override;
  std::int32_t GetFontShadow() const override;
  void SetFontShadow(std::int32_t value) override;
  bool GetFontChangeabled() const override;
  void SetFontChangeabled(bool value) override;
  // The plain text of the shown page; "" without a valid one.
  std::string GetText() const override;
  void SetText(const std::string& markup) override;
  // The content is replaced, not extended.
  void AppendText(const std::string& text) override { SetText(text); }
  TPoint GetCaretPos() const override;
  std::int32_t GetCaretHeight() const override;
  bool GetTextPaused() const override { return m_textPaused != 0; }
  void SetTextPaused(bool value) override;
  std::int32_t GetTextDelay() const override { return m_textDelay; }
  // Also the word's reveal speed (256: the waits as written).
  void SetTextDelay(std::int32_t value) override;
  bool GetCaptureLink() const override { return m_captureLink != 0; }
  void SetCaptureLink(bool value) override { m_captureLink = value ? 1 : 0; }
  std::int32_t GetAlpha() const override;
  void SetAlpha(std::int32_t value) override;
  // The word's fade time; a negative value is 0.
  std::int32_t GetDelay() const override;
  void SetDelay(std::int32_t value) override;
  std::int32_t GetIndex() const override { return m_pageIndex; }
  void SetIndex(std::int32_t index) override;
  std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_pages.size()); }
  bool GetPaused() const override { return m_paused != 0; }
  void SetPaused(bool value) override;
  std::int32_t GetScrollY() const override { return m_scroll; }
  void SetScrollY(std::int32_t value) override;
  // QP_PLAY while the shown page has more to reveal, else QP_STOP.
  std::int32_t GetPlayMode() const override;
  std::string GetOnNotify() const override { return m_onNotify; }
  // The word's events are on exactly while the name is not empty.
  void SetOnNotify(const std::string& value) override;
  std::string GetOnPlaying() const override { return m_onPlaying; }
  void SetOnPlaying(const std::string& value) override { m_onPlaying = value; }
  std::string GetOnPlayStart() const override { return m_onPlayStart; }
  void SetOnPlayStart(const std::string& value) override { m_onPlayStart = value; }
  std::string GetOnPlayEnd() const override { return m_onPlayEnd; }
  void SetOnPlayEnd(const std::string& value) override { m_onPlayEnd = value; }
  std::string GetOnLink() const override { return m_onLink; }
  void SetOnLink(const std::string& value) override { m_onLink = value; }

  void Create(TOrviBaseList* scene) override;
  void Draw() override;
  TOrviObject* HitTest(TPoint point, std::uint32_t mask) override;
  // Never finished by itself.
  bool Tick() override;
  void MouseLeftDown() override;
  void MouseMove() override;
  void MouseLeave() override;
  // The control record, then the window's eleven items (mes_record.cpp).
  void SaveToStream(TStream& stream) const override;
  // Stores the fields directly (no setters run) and keeps the page states for RestoreAfterLoad.
  void LoadFromStream(TStream& stream, std::int32_t version) override;
  void ReleaseSurfaces() override;
  // Restores the word's surfaces and renders the shown page again (without reset).
  void RestoreSurfaces() override;
  // After a game load: the pages rebuilt from the message data (or the text), the saved page
  // shown with its reveal state (mes_record.cpp).
  void RestoreAfterLoad() override;

  // What the text commands and the histories set (TMessageWindowLink).
  void SetSourceMode(std::int32_t mode) override { m_sourceMode = static_cast<std::uint8_t>(mode); }
  void SetMessageKey(const std::string& pageName) override { m_messageKey = pageName; }
  void SetCommandIndex(std::int32_t index) override { m_commandIndex = index; }
  void SetPacked(bool packed) override { m_packed = packed ? 1 : 0; }
  void SetFirstRow(std::int32_t offset) override { m_firstRow = offset; }
  void ClearRows() override;
  void AddRow(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
              std::int32_t last, std::int32_t height, const std::string& variableText) override;
  // Drops the pages and builds them again from the message data; `history` expands the
  // history-only variables too. The page index is -1 afterwards: the caller shows page 0.
  void RebuildPages(bool history) override;
  std::string LinkName() const override { return GetName(); }
  std::int32_t LinkWidth() const override { return GetWidth(); }
  std::int32_t LinkHeight() const override { return GetHeight(); }
  void ClearEntries() override;
  void AddEntry(const std::string& pageName, std::int32_t commandIndex, std::int32_t width,
                std::int32_t height, std::int32_t pageIndex) override;

  // Announces the shown page: ONPLAYSTART with "1" when it carries a read mark, else "0", and
  // the reveal waits a tick and until the event is taken. Nothing without a handler.
  void PostPlayStart();
  // The word's event callback: ONNOTIFY with one argument a line of the event's name.
  void WordEvent(const std::string& text);

  // The state, for the tests and the commands.
  TZuWord& Word() const { return *m_word; }
  const std::vector<std::unique_ptr<TWdPage>>& Pages() const { return m_pages; }
  // The shown page, or null when the page index is not a valid one.
  TWdPage* ShownPage() const;
  std::uint8_t SourceMode() const { return m_sourceMode; }
  const std::string& MessageKey() const { return m_messageKey; }
  std::int32_t CommandIndex() const { return m_commandIndex; }
  bool Packed() const { return m_packed != 0; }
  std::int32_t FirstRow() const { return m_firstRow; }
  TOrviNewMesData& MesData() { return m_mesData; }
  const TOrviNewMesData& MesData() const { return m_mesData; }
  // The markup last given to TEXT.
  const std::string& MarkupText() const { return m_text; }
  std::int32_t StartSkip() const { return m_startSkip; }
  bool ReRenderMarked() const { return m_reRender != 0; }
  bool ReRenderFromStart() const { return m_reRenderFromStart != 0; }

 private:
  // Frees every page (the pages go before the glyphs they hold).
  void FreePages();
  // The page shown now becomes the pending history entry and read mark (source mode 1 with a
  // message key).
  void RecordShownPage();
  // This window's pending history entries go into the histories.
  void CommitHistory();
  void MarkReRender(bool fromStart);
  // Adds the word's dirty rectangles to the owner layer.
  void FlushDirtyRects();
  // The word's paused flag: PAUSED or TEXTPAUSED; a reveal that resumes restarts its timer.
  void UpdateWordPaused();
  // The word's origin at the window's drawn top-left (glyph positions are in target
  // coordinates).
  void PlaceWord() const;

  // The fields of the window, in the order of its data model.
  std::unique_ptr<TZuWord> m_word;
  std::vector<std::unique_ptr<TWdPage>> m_pages;
  std::int32_t m_pageIndex = 0;
  std::int32_t m_scroll = 0;
  // Saved and loaded only.
  std::int32_t m_reserved = 0;
  std::string m_reserved1, m_reserved2, m_reserved3;
  std::string m_onPlaying, m_onPlayStart, m_onPlayEnd, m_onLink, m_onNotify;
  std::uint8_t m_paused = 0;
  std::uint8_t m_textPaused = 0;
  std::int32_t m_textDelay = 256;
  std::uint8_t m_sourceMode = kMesSourceText;
  std::int32_t m_commandIndex = 0;
  std::string m_messageKey;
  TOrviNewMesData m_mesData;
  std::string m_text;
  // Ticks still to skip after an ONPLAYSTART was posted.
  std::int32_t m_startSkip = 0;
  std::string m_onIdle;
  // Old-style history entries follow each other at their laid-out height (set) or at the window
  // height recorded with each.
  std::uint8_t m_packed = 0;
  std::uint8_t m_reRender = 0;
  std::uint8_t m_reRenderFromStart = 0;
  // The vertical offset of the first history row.
  std::int32_t m_firstRow = 0;
  std::uint8_t m_captureLink = 0;
  // The reveal states of the pages as a game load read them, until RestoreAfterLoad.
  std::unique_ptr<TMemoryStream> m_keptPages;
};

}  // namespace orvi
