#include "scene/qitemex/mes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arraystring.h"
#include "graphics/dibx.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/readmarks_link.h"
#include "script/params/property_table.h"
#include "text/historyformats_link.h"

namespace orvi {

// The message window's content, properties, reveal, events, mouse and drawing. Its save record
// and the rebuild after a game load are in mes_record.cpp.

namespace {

// The text split at CR LF, a lone CR or a lone LF (neither is ever a trail byte); an empty text
// is no lines, and a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

constexpr auto kEventPlaying = static_cast<std::uint8_t>(PR_ONPLAYING);
constexpr auto kEventPlayStart = static_cast<std::uint8_t>(PR_ONPLAYSTART);
constexpr auto kEventPlayEnd = static_cast<std::uint8_t>(PR_ONPLAYEND);
constexpr auto kEventLink = static_cast<std::uint8_t>(PR_ONLINK);
constexpr auto kEventNotify = static_cast<std::uint8_t>(PR_ONNOTIFY);

}  // namespace

TOrviMes::TOrviMes() : m_word(std::make_unique<TZuWord>()) {
  m_word->AntiAliasLevel = kMesAntiAliasLevel;
  m_word->Paging = 1;
  // The stored TEXTDELAY is the word's reveal speed from the start, so that a window whose
  // script never sets it reveals at the waits as written.
  m_word->Speed = m_textDelay;
  m_word->EventsOn = 0;
  m_word->OnEvent = [this](TZuWord&, const std::string& name) { WordEvent(name); };
}

TOrviMes::~TOrviMes() {
  Invalidate();
  FreePages();
  m_word->OnEvent = nullptr;
}

std::int32_t TOrviMes::GetCompoType() const {
  return QT_MES;
}

void TOrviMes::Create(TOrviBaseList* scene) {
  TOrviControl::Create(scene);
}

TWdPage* TOrviMes::ShownPage() const {
  if (m_pageIndex < 0 || m_pageIndex >= GetCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(m_pageIndex)].get();
}

void TOrviMes::FreePages() {
  m_pages.clear();
}

void TOrviMes::MarkReRender(bool fromStart) {
  m_reRender = 1;
  if (fromStart) m_reRenderFromStart = 1;
}

void TOrviMes::CommitHistory() {
  if (TextHistoryFormats != nullptr) TextHistoryFormats->CommitMessage(GetName());
}

void TOrviMes::FlushDirtyRects() {
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer != nullptr) {
    for (const TRect& r : m_word->DirtyRects) layer->AddDirtyRect(r);
  }
  m_word->ClearDirtyRects();
}

// Glyph positions are in target coordinates: the word is placed at the window's drawn top-left
// before anything asks a page where a glyph is.
void TOrviMes::PlaceWord() const {
  m_word->XOrigin = GetScreenLeft();
  m_word->YOrigin = GetScreenTop();
}

// ---- content

void TOrviMes::SetText(const std::string& markup) {
  Invalidate();
  m_mesData.Rows.Clear();
  // Entries left by an old-style history display would otherwise outlive the text, and a game
  // load would rebuild them in its place.
  m_mesData.ClearEntries();
  m_text = markup;
  CommitHistory();
  m_firstRow = 0;

  FreePages();
  // Set before the markup is read, so that a window whose markup raises is left without pages
  // at page 0.
  m_pageIndex = 0;
  m_scroll = 0;
  m_word->SetMarkup(SplitLines(markup));
  m_word->ExpandVars(0, -1, false);
  m_word->Layout(m_pages, 0, -1);

  if (!m_pages.empty()) {
    MarkReRender(true);
    PostPlayStart();
  }
}

void TOrviMes::SetIndex(std::int32_t index) {
  if (index < 0 || index >= GetCount() || index == m_pageIndex) return;
  // A link hovered on the page being left would otherwise come back highlighted, and take a
  // press, before its page has been revealed again.
  if (TWdPage* left = ShownPage()) left->HoverLink(-1, -1);
  if (m_pageIndex >= 0) CommitHistory();
  m_pageIndex = index;
  m_scroll = 0;
  PostPlayStart();
  RecordShownPage();
  ShownPage()->ResetReveal();
  MarkReRender(true);
  Invalidate();
}

void TOrviMes::RecordShownPage() {
  if (m_sourceMode != kMesSourceTextIns || m_messageKey.empty()) return;
  TWdPage* page = ShownPage();
  if (page == nullptr) return;
  page->StoreVarValues();
  // Only counted glyphs have a character position; a page without one records the end.
  const std::int32_t first = m_word->GlyphToCharPos(page->GetFirstCounted());
  const std::int32_t last = m_word->GlyphToCharPos(page->GetLastCounted());
  if (TextHistoryFormats != nullptr) {
    TextHistoryFormats->RecordMessage(*this, m_messageKey, page->VarValues, m_pageIndex, first,
                                      last, m_commandIndex);
  }
  if (TextRead != nullptr)
    TextRead->SetPending(GetName(), m_messageKey, m_pageIndex, m_commandIndex);
}

void TOrviMes::PostPlayStart() {
  if (m_onPlayStart.empty() || GetEventsOff()) return;
  const bool read = m_sourceMode == kMesSourceTextIns && !m_messageKey.empty() &&
                    TextRead != nullptr &&
                    TextRead->IsRead(m_messageKey, m_commandIndex, m_pageIndex);
  TArrayString arguments;
  arguments.Add(read ? "1" : "0");
  PostEvent(m_onPlayStart, kEventPlayStart, &arguments);
  m_startSkip = 1;
}

void TOrviMes::RebuildPages(bool history) {
  Invalidate();
  m_text.clear();
  CommitHistory();
  RecordShownPage();
  FreePages();
  m_pageIndex = -1;
  m_mesData.Rebuild(*m_word, m_pages, history, m_packed != 0, m_firstRow);
  if (!m_pages.empty()) MarkReRender(true);
}

void TOrviMes::ClearRows() {
  m_mesData.Rows.Clear();
}

void TOrviMes::AddRow(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
                      std::int32_t last, std::int32_t height, const std::string& variableText) {
  m_mesData.Rows.Add(pageName, commandIndex, first, last, height, variableText);
}

void TOrviMes::ClearEntries() {
  m_mesData.ClearEntries();
}

void TOrviMes::AddEntry(const std::string& pageName, std::int32_t commandIndex, std::int32_t width,
                        std::int32_t height, std::int32_t pageIndex) {
  m_mesData.AddEntry(pageName, commandIndex, TPoint{width, height}, pageIndex);
}

void TOrviMes::WordEvent(const std::string& text) {
  if (m_onNotify.empty() || GetEventsOff()) return;
  TArrayString arguments;
  for (const std::string& line : SplitLines(text)) arguments.Add(line);
  PostEvent(m_onNotify, kEventNotify, &arguments);
}

// ---- properties

bool TOrviMes::GetPlaying() const {
  const TWdPage* page = ShownPage();
  return page != nullptr && (m_pageIndex < GetCount() - 1 || page->HasMore());
}

std::int32_t TOrviMes::GetPlayMode() const {
  const TWdPage* page = ShownPage();
  return page != nullptr && page->HasMore() ? QP_PLAY : QP_STOP;
}

void TOrviMes::SetWidth(std::int32_t value) {
  if (value == GetWidth()) return;
  TOrviControl::SetWidth(value);
  m_word->WrapWidth = value;
  Invalidate();
}

void TOrviMes::SetHeight(std::int32_t value) {
  if (value == GetHeight()) return;
  TOrviControl::SetHeight(value);
  m_word->PageHeight = value;
  Invalidate();
}

// A setting that changes the glyphs' size: the old area goes, the page renders again.
#define ORVI_MES_SIZE_SETTING(Name, Field)       \
  std::int32_t TOrviMes::Get##Name() const {     \
    return m_word->Field;                        \
  }                                              \
  void TOrviMes::Set##Name(std::int32_t value) { \
    if (value == m_word->Field) return;          \
    Invalidate();                                \
    m_word->Field = value;                       \
    MarkReRender(false);                         \
    Invalidate();                                \
  }

// A setting that changes only the glyphs' look.
#define ORVI_MES_LOOK_SETTING(Name, Field)       \
  std::int32_t TOrviMes::Get##Name() const {     \
    return m_word->Field;                        \
  }                                              \
  void TOrviMes::Set##Name(std::int32_t value) { \
    if (value == m_word->Field) return;          \
    m_word->Field = value;                       \
    MarkReRender(false);                         \
    Invalidate();                                \
  }

ORVI_MES_SIZE_SETTING(FontHeight, DefaultSize)
ORVI_MES_SIZE_SETTING(LineSpace, LineSpacing)
ORVI_MES_SIZE_SETTING(FontBorder, DefaultBorderWidth)
ORVI_MES_SIZE_SETTING(FontShadow, DefaultShadowOffset)
ORVI_MES_LOOK_SETTING(FontColor, DefaultColor)
ORVI_MES_LOOK_SETTING(FontLinkColor, LinkColor)
ORVI_MES_LOOK_SETTING(FontHoverColor, HoverColor)
ORVI_MES_LOOK_SETTING(FontBorderColor, DefaultBorderColor)
ORVI_MES_LOOK_SETTING(FontShadowColor, DefaultShadowColor)

#undef ORVI_MES_SIZE_SETTING
#undef ORVI_MES_LOOK_SETTING

bool TOrviMes::GetFontChangeabled() const {
  return m_word->FontChangeable != 0;
}

void TOrviMes::SetFontChangeabled(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_word->FontChangeable) return;
  m_word->FontChangeable = v;
  MarkReRender(false);
  Invalidate();
}

std::string TOrviMes::GetFontName() const {
  return m_word->DefaultFace;
}

void TOrviMes::SetFontName(const std::string& value) {
  if (m_word->FontChangeable == 0) return;
  m_word->DefaultFace = value;
  if (ShownPage() != nullptr) {
    MarkReRender(false);
    Invalidate();
  }
}

bool TOrviMes::GetAntiAlias() const {
  return m_word->AntiAliasLevel > 0;
}

void TOrviMes::SetAntiAlias(bool value) {
  const std::int32_t level = value ? kMesAntiAliasLevel : 0;
  if (level == m_word->AntiAliasLevel) return;
  m_word->AntiAliasLevel = level;
  if (ShownPage() != nullptr) MarkReRender(false);
  Invalidate();
}

std::int32_t TOrviMes::GetAlpha() const {
  return m_word->Alpha;
}

void TOrviMes::SetAlpha(std::int32_t value) {
  m_word->Alpha = value;
  Invalidate();
}

std::int32_t TOrviMes::GetDelay() const {
  return m_word->FadeTime;
}

void TOrviMes::SetDelay(std::int32_t value) {
  m_word->SetFadeTime(std::max(0, value));
}

void TOrviMes::SetTextDelay(std::int32_t value) {
  m_textDelay = value;
  m_word->Speed = value;
}

void TOrviMes::UpdateWordPaused() {
  const std::uint8_t paused = m_paused != 0 || m_textPaused != 0 ? 1 : 0;
  const bool resumed = m_word->Paused != 0 && paused == 0;
  m_word->Paused = paused;
  if (resumed) {
    if (TWdPage* page = ShownPage()) page->RestartTimer();
  }
}

void TOrviMes::SetTextPaused(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_textPaused) return;
  m_textPaused = v;
  UpdateWordPaused();
}

void TOrviMes::SetPaused(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == m_paused) return;
  m_paused = v;
  UpdateWordPaused();
}

void TOrviMes::SetScrollY(std::int32_t value) {
  if (value == m_scroll) return;
  m_scroll = value;
  if (TWdPage* page = ShownPage()) {
    page->ScrollOffset = value;
    page->RestartTimer();
  }
  Invalidate();
}

std::string TOrviMes::GetText() const {
  const TWdPage* page = ShownPage();
  return page != nullptr ? page->GetPlainText() : std::string();
}

TPoint TOrviMes::GetCaretPos() const {
  return TPoint{m_word->CaretX, m_word->CaretY};
}

std::int32_t TOrviMes::GetCaretHeight() const {
  return m_word->CaretHeight;
}

void TOrviMes::SetOnNotify(const std::string& value) {
  m_onNotify = value;
  m_word->EventsOn = value.empty() ? 0 : 1;
}

// ---- frame step

bool TOrviMes::Tick() {
  if (m_startSkip > 0) {
    --m_startSkip;
    return false;
  }
  // The reveal waits for the handler of the announcement.
  if (HasQueuedEvent(kEventPlayStart)) return false;

  TWdPage* page = ShownPage();
  if (m_reRender != 0 && page != nullptr) {
    PlaceWord();
    page->Render(m_reRenderFromStart != 0);
    m_reRender = 0;
    m_reRenderFromStart = 0;
  }
  if (page != nullptr) {
    PlaceWord();
    bool finished = false;
    std::string text;
    page->Advance(finished, text);
    if (!text.empty() && !m_onPlaying.empty() && !GetEventsOff()) {
      TArrayString arguments;
      arguments.Add(text);
      PostEvent(m_onPlaying, kEventPlaying, &arguments);
    }
    if (finished) {
      // Only a text command's page with read marks is this window's pending mark: the end of a
      // script's text or of a history display must not mark a page that was left unfinished.
      if (m_sourceMode == kMesSourceTextIns && TextRead != nullptr) {
        TextRead->CommitPending(GetName());
      }
      if (!m_onPlayEnd.empty() && !GetEventsOff()) PostEvent(m_onPlayEnd, kEventPlayEnd);
    }
  }
  if (GetVisible() && OwnerLayerOf(*this) != nullptr) {
    FlushDirtyRects();
  } else {
    m_word->ClearDirtyRects();
  }
  return false;
}

// ---- mouse

void TOrviMes::MouseMove() {
  TOrviBase* layer = OwnerLayerOf(*this);
  TWdPage* page = ShownPage();
  if (GetVisible() && layer != nullptr && page != nullptr) {
    // No link lights up while the text is still coming or the window is paused.
    const bool still = m_paused != 0 || page->HasMore();
    const TPoint point = still ? TPoint{-1, -1} : layer->GetMousePos();
    PlaceWord();
    page->HoverLink(point.X, point.Y);
    FlushDirtyRects();
  }
  TOrviControl::MouseMove();
}

void TOrviMes::MouseLeave() {
  if (TWdPage* page = ShownPage()) {
    page->HoverLink(-1, -1);
    if (GetVisible()) {
      FlushDirtyRects();
    } else {
      m_word->ClearDirtyRects();
    }
  }
  TOrviControl::MouseLeave();
}

void TOrviMes::MouseLeftDown() {
  TWdPage* page = ShownPage();
  TOrviBase* layer = OwnerLayerOf(*this);
  if (!m_onLink.empty() && !GetEventsOff() && page != nullptr && page->HoverGlyph != nullptr &&
      !HasQueuedEvent(kEventLink)) {
    TArrayString arguments;
    arguments.Add(page->GetHoverLinkText());
    for (const std::string& line : SplitLines(page->HoverGlyph->GetLink())) arguments.Add(line);
    PostEvent(m_onLink, kEventLink, &arguments);
    // The press was the link's: the script's click test no longer sees it.
    if (layer != nullptr) layer->SetLeftPress(false);
    return;
  }
  TOrviControl::MouseLeftDown();
}

TOrviObject* TOrviMes::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible() || !PointInRect(point, GetScreenRect())) return nullptr;
  for (std::int32_t i = GetChildCount(); i > 0; --i) {
    TOrviObject* hit = GetChild(i - 1)->HitTest(point, mask);
    if (hit != nullptr) return hit;
  }
  const std::int32_t ignore = GetIgnoreMouse();
  const bool takes = ignore >= 0 && ignore <= 7 && ((mask >> ignore) & 1U) != 0;
  if (!takes) return nullptr;
  if (m_captureLink == 0) return this;
  // Only a linked glyph catches the mouse; the rest of the window lets it through.
  TWdPage* page = ShownPage();
  if (page == nullptr) return nullptr;
  PlaceWord();
  const TWdGlyph* glyph = page->HitTest(point.X, point.Y);
  return glyph != nullptr && !glyph->GetLink().empty() ? this : nullptr;
}

// ---- drawing

namespace {

// Puts a surface's clip rectangle back as it was when the guard was made, also when drawing
// raises.
class TClipGuard {
 public:
  explicit TClipGuard(TCustomDIBX& surface) : m_surface(surface), m_saved(surface.ClipRect) {}
  ~TClipGuard() { m_surface.ClipRect = m_saved; }
  TClipGuard(const TClipGuard&) = delete;
  TClipGuard& operator=(const TClipGuard&) = delete;

 private:
  TCustomDIBX& m_surface;
  TRect m_saved;
};

}  // namespace

void TOrviMes::Draw() {
  TWdPage* page = ShownPage();
  TCustomDIBX* target = GetTargetSurface();
  if (GetVisible() && OwnerLayerOf(*this) != nullptr && page != nullptr && target != nullptr) {
    TRect clip = GetScreenRect();
    if (IntersectRects(clip, target->GetClipRect())) {
      TClipGuard guard(*target);
      target->SetClipRect(clip);
      m_word->Target = target;
      PlaceWord();
      m_word->ClipRect = clip;
      page->Paint();
    }
  }
  TOrviControl::Draw();
}

void TOrviMes::ReleaseSurfaces() {
  m_word->ReleaseSurfaces();
  TOrviControl::ReleaseSurfaces();
}

void TOrviMes::RestoreSurfaces() {
  m_word->RestoreSurfaces();
  if (TWdPage* page = ShownPage()) {
    PlaceWord();
    page->Render(false);
  }
  TOrviControl::RestoreSurfaces();
}

}  // namespace orvi
