// The commands of message windows and histories: TextIns, TextClr, CallHist, ClrHist,
// FormatHist (TComEntryHist), ClrRead, and MenuClose, which closes a choice menu. Windows and
// objects are found by name in the scene root (Bases); a name that finds nothing, or an object of
// another kind, makes a command only advance.

#include <cstdint>
#include <string>

#include "core/records.h"
#include "scene/meswindow_link.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/readmarks_link.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/pages/page.h"
#include "text/historyformats_link.h"

namespace orvi {

namespace {

// TextIns: message data, window name, record, wait, holds events.
constexpr std::size_t kMessageData = 0;
constexpr std::size_t kTextWindow = 1;
constexpr std::size_t kRecord = 2;
constexpr std::size_t kWait = 3;
constexpr std::size_t kTextHolds = 4;
// CallHist: window name, first row, row count, packed view, format name.
constexpr std::size_t kFirstRow = 1;
constexpr std::size_t kRowCount = 2;
constexpr std::size_t kPacked = 3;
constexpr std::size_t kFormat = 4;

constexpr const char kStateTag[] = "orvi100";
constexpr std::int32_t kStateVersionHolds = 100;

// The expression's text, "" when it has none or leaves no result.
std::string TextOf(TOrviParser* expression) {
  if (expression == nullptr) return std::string();
  expression->Execute();
  return expression->Result ? expression->Result->GetStr() : std::string();
}

TOrviBaseList* Scene() {
  return dynamic_cast<TOrviBaseList*>(Bases);
}

// The control of that name that is a message window, or null; the empty name is none (the
// scene's lookup would give the active layer).
TOrviControl* FindMessageWindow(const std::string& name) {
  TOrviBaseList* scene = Scene();
  if (name.empty() || scene == nullptr) return nullptr;
  TOrviControl* control = scene->FindControl(name);
  return dynamic_cast<TMessageWindowLink*>(control) != nullptr ? control : nullptr;
}

TOrviObject* FindNamedObject(const std::string& name) {
  TOrviBaseList* scene = Scene();
  return name.empty() || scene == nullptr ? nullptr : scene->FindObject(name);
}

TMessageWindowLink& LinkOf(TOrviControl& window) {
  return dynamic_cast<TMessageWindowLink&>(window);
}

const std::string& PageNameOf(const TCommand& command) {
  static const std::string none;
  return command.Owner.Page != nullptr ? command.Owner.Page->GetName() : none;
}

}  // namespace

void TComTextIns::Enter(TCallMan*) {
  m_target.Reset();
  // A stale flag of an earlier entry would let events run on a step that does not wait.
  m_wait = 0;
  m_holdsEvents = Holds(ExpressionAt(*this, kTextHolds)) ? 1 : 0;
  const bool hasData = kMessageData < Fields.size() && !Fields[kMessageData].Data.empty();
  if (!hasData) return;
  TOrviControl* window = FindMessageWindow(TextOf(ExpressionAt(*this, kTextWindow)));
  if (window == nullptr) return;
  TMessageWindowLink& link = LinkOf(*window);
  m_target = window;
  link.SetSourceMode(0);
  link.SetFirstRow(0);
  const std::string& pageName = PageNameOf(*this);
  const std::int32_t index = Owner.IndexOf(this);
  if (Holds(ExpressionAt(*this, kRecord))) {
    link.SetSourceMode(1);
    link.SetMessageKey(pageName);
    link.SetCommandIndex(index);
  }
  // One row: the whole message of this command.
  link.ClearRows();
  link.AddRow(pageName, index, 0, -1, 0, std::string());
  link.SetPacked(false);
  link.RebuildPages(/*history=*/false);
  if (window->GetCount() > 0) window->SetIndex(0);
  m_wait = Holds(ExpressionAt(*this, kWait)) ? 1 : 0;
}

void TComTextIns::Execute(TCallMan* calls, TPage*&, std::int32_t& pc) {
  // The target is weak: a window freed while the command waits is none, and the wait ends
  // instead of reading the freed window.
  TOrviControl* window = m_target.Get();
  if (window != nullptr && m_wait != 0 && window->GetCount() != 0) {
    calls->Continue = 0;
    return;
  }
  ++pc;
}

void TComTextIns::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  if (!stream) stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(kStateTag, 7);
  const TOrviControl* window = m_target.Get();
  WriteStreamString(*stream, window != nullptr ? window->GetName() : std::string());
  WriteStreamByte(*stream, m_wait);
  WriteStreamByte(*stream, m_holdsEvents);
}

void TComTextIns::LoadState(TStream& stream) {
  const std::int32_t version = ReadStateVersion(stream);
  const std::string name = ReadStreamString(stream);
  m_wait = ReadStreamByte(stream);
  m_holdsEvents = version >= kStateVersionHolds ? ReadStreamByte(stream) : 0;
  m_target = FindMessageWindow(name);
}

void TComTextClr::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviControl* window = FindMessageWindow(TextOf(ExpressionAt(*this, 0)));
  if (window == nullptr) return;
  LinkOf(*window).SetSourceMode(0);
  window->SetText(std::string());
}

void TComCallHist::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  TOrviControl* window = FindMessageWindow(TextOf(ExpressionAt(*this, 0)));
  if (window == nullptr) return;
  TOrviParser* firstRow = ExpressionAt(*this, kFirstRow);
  if (firstRow == nullptr) return;
  firstRow->Execute();
  if (!firstRow->Result) return;
  std::int32_t first = firstRow->Result->GetInt();
  if (first < 0) first = 0;
  std::int32_t count = 1;
  if (TOrviParser* rows = ExpressionAt(*this, kRowCount)) {
    rows->Execute();
    if (rows->Result) count = rows->Result->GetInt();
  }
  const std::string format = TextOf(ExpressionAt(*this, kFormat));
  THistoryLink* history =
      TextHistoryFormats != nullptr ? TextHistoryFormats->Find(format) : nullptr;
  if (history == nullptr) return;
  // In 64 bits: a first row near the int32 limit must not wrap the sum below the extent and
  // ask for rows past the end.
  const std::int64_t extent = history->GetExtent();
  if (extent < static_cast<std::int64_t>(first) + count) {
    count = static_cast<std::int32_t>(extent - first);
  }
  if (count <= 0) return;
  TMessageWindowLink& link = LinkOf(*window);
  link.SetPacked(Holds(ExpressionAt(*this, kPacked)));
  history->ShowInMessage(first, count, link);
}

void TComClrHist::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (TextHistoryFormats != nullptr) TextHistoryFormats->ClearHistories();
}

void TComEntryHist::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  const TOrviObject* object = FindNamedObject(TextOf(ExpressionAt(*this, 0)));
  const std::string name = TextOf(ExpressionAt(*this, 1));
  if (TextHistoryFormats == nullptr) return;
  THistoryLink* format = TextHistoryFormats->FindOrAdd(name);
  if (object == nullptr) {
    format->ResetSettings();
    return;
  }
  format->SetFontHeight(object->GetFontHeight());
  format->SetFontBorder(object->GetFontBorder());
  format->SetFontShadow(object->GetFontShadow());
  format->SetWidth(object->GetWidth());
  format->SetHeight(object->GetHeight());
  format->SetLineSpace(object->GetLineSpace());
}

void TComClrRead::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (TextRead != nullptr) TextRead->Clear();
}

void TComMenuClose::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (TOrviObject* object = FindNamedObject(TextOf(ExpressionAt(*this, 0)))) {
    object->SetPlayMode(QP_STOPFADE);  // closes with its animation
  }
}

}  // namespace orvi
