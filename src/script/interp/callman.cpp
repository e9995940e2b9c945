#include "script/interp/callman.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "core/paths.h"
#include "core/records.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "scene/scenelink.h"
#include "script/params/compiler.h"
#include "script/params/vartable.h"

namespace orvi {

namespace {

// The variable that carries a returned value into a statement assigning it. The statement is
// compiled with a plain placeholder, which is then renamed to a name no script can write (the
// byte 1 never passes the compiler), so a script's own variables are never read or freed.
constexpr const char* kReturnPlaceholder = "____return";
constexpr const char* kReturnTemp = "____return\x01";

// Compiles `target = <placeholder>` and points the placeholder at kReturnTemp. False when the
// target does not compile.
bool CompileReturnStatement(const std::string& target, TOrviParser& parser) {
  TBuildOrviParser compiler;
  try {
    compiler.Compile(target + " = " + kReturnPlaceholder);
  } catch (const EOrviError&) {
    return false;
  }
  for (TBuildOpeData& op : compiler.Operations) {
    for (std::string& operand : op.Operands)
      if (operand == kReturnPlaceholder) operand = kReturnTemp;
  }
  TMemoryStream stream;
  compiler.SaveToStream(stream);
  stream.SetPosition(0);
  parser.LoadFromStream(stream);
  return true;
}

// The page file of a handler's page part: its last three characters (fewer when it is shorter)
// become "qsb".
std::string HandlerPageFile(const std::string& pagePart) {
  return pagePart.substr(0, pagePart.size() >= 3 ? pagePart.size() - 3 : 0) + "qsb";
}

bool InsidePage(const TPage* page, std::int32_t pc) {
  return page != nullptr && pc >= 0 && pc < page->Commands.Count();
}

}  // namespace

TArchiveFileSource*& ArchiveFiles() {
  static TArchiveFileSource* source = nullptr;
  return source;
}

bool ArchiveFileExists(const std::string& name) {
  if (name.empty()) return false;
  if (ArchiveFiles()) return ArchiveFiles()->ArchiveFileExists(name);
  return VrFileMan && VrFileMan->Exists(name);
}

std::string FormatTraceLine(const char* format, std::int32_t clock, const std::string& page,
                            std::int32_t line) {
  const int size = std::snprintf(nullptr, 0, format, static_cast<unsigned>(clock), page.c_str(),
                                 static_cast<int>(line));
  std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, static_cast<unsigned>(clock), page.c_str(),
                static_cast<int>(line));
  text.resize(static_cast<std::size_t>(std::max(size, 0)));
  return text;
}

TCallMan::TCallMan() = default;

TCallMan::~TCallMan() {
  m_pinned.clear();
  m_current.reset();
  m_pages.clear();
}

std::shared_ptr<TPage> TCallMan::GetPage(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)];
}

std::shared_ptr<TPage> TCallMan::Resolve(TPage* page) const {
  if (page == nullptr) return nullptr;
  if (m_current.get() == page) return m_current;
  for (const auto& p : m_pinned)
    if (p.get() == page) return p;
  for (const auto& p : m_pages)
    if (p.get() == page) return p;
  // A page the interpreter did not hand out cannot become current.
  throw EOrviError(page->Name + ":ファイルがありません");
}

TPage* TCallMan::FetchPage(const std::string& name, bool moveToFront) {
  return FetchShared(name, moveToFront).get();
}

std::shared_ptr<TPage> TCallMan::FetchShared(const std::string& name, bool moveToFront) {
  if (moveToFront) Pc = 0;
  const auto found =
      std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p->Name == name; });
  if (found != m_pages.end()) {
    if (moveToFront) std::rotate(m_pages.begin(), found, found + 1);
    const std::shared_ptr<TPage>& page = moveToFront ? m_pages.front() : *found;
    m_pinned.push_back(page);
    return page;
  }
  auto page = std::make_shared<TPage>();
  page->Load(name);
  m_pinned.push_back(page);
  if (moveToFront) {
    m_pages.insert(m_pages.begin(), page);
    for (int i = PageCount() - 1; i >= kPageCacheSize; --i) {
      if (m_pages[static_cast<std::size_t>(i)] != m_current) m_pages.erase(m_pages.begin() + i);
    }
  } else {
    m_pages.push_back(page);
  }
  return page;
}

TPage* TCallMan::StartPage(const std::string& name) {
  m_current = FetchShared(name, true);
  Pc = 0;
  Entered = 0;
  m_pageEnded = false;
  Arguments.Clear();
  Stack.Clear();
  State = 0;
  Sender = TSenderRef();
  if (Bases) {
    for (std::int32_t level = 1; level <= EventLevel; ++level)
      Bases->GetEvents().RemoveLevel(level);
  }
  EventLevel = 2;
  return m_current.get();
}

TPage* TCallMan::CallPage(const std::string& name) {
  // Loaded first, so that a page that cannot be loaded leaves the interpreter as it was.
  const std::int32_t pc = Pc;
  std::shared_ptr<TPage> page;
  try {
    page = FetchShared(name, true);
    if (m_current) {
      TStack& frame = Stack.Push(Sender);
      frame.PageName = m_current->Name;
      frame.Pc = pc;
      frame.Continue = Continue;
      frame.Entered = Entered;
      frame.Arguments.Assign(Arguments);
    }
  } catch (...) {
    Pc = pc;  // the fetch moved it
    throw;
  }
  m_current = std::move(page);
  Pc = 0;
  // The called page's first command has not been entered, whatever the interrupted one was.
  Entered = 0;
  m_pageEnded = false;
  return m_current.get();
}

bool TCallMan::IsBlockingEvents() const {
  return InsidePage(m_current.get(), Pc) && Entered != 0 &&
         m_current->Commands.GetCommand(Pc)->BlocksEvents();
}

std::string TCallMan::GetArg(int index) const {
  if (index < 0 || index >= Arguments.Count()) return std::string();
  return Arguments.Items[static_cast<std::size_t>(index)];
}

std::string TCallMan::NameOfSender(const TSenderRef& sender) const {
  TEventSender* object = sender.Get();
  if (object == nullptr || !Bases || Bases->IndexOfObject(object) < 0) return std::string();
  return object->SenderName();
}

std::string TCallMan::GetSenderName() const {
  return State != 0 ? NameOfSender(Sender) : std::string();
}

TCustomParam* TCallMan::GetReturnValue() {
  TStack* top = Stack.Top();
  return top ? top->ReturnValue.get() : nullptr;
}

bool TCallMan::IsLastTraced(const TPage& page, const TCommand* command) const {
  return m_tracedCommand == command && m_tracedPage.lock().get() == &page;
}

void TCallMan::NoteTraced(const TPage& page, const TCommand* command) {
  m_tracedPage = Resolve(const_cast<TPage*>(&page));
  m_tracedCommand = command;
}

void TCallMan::Trace(const char* format, const std::string& page, std::int32_t line) const {
  if (OrviLogWrite) OrviLogWrite(FormatTraceLine(format, GameClock, page, line));
}

void TCallMan::AssignReturn(const TStack& frame) {
  if (!ParamMan) return;
  if (TParamCollectionItem* item = ParamMan->FindVariableItem(frame.ReturnName)) {
    if (frame.ReturnValue) item->AssignValue(*frame.ReturnValue);
    return;
  }
  // Not a variable by that name (an element such as a[1], or nothing): assign through a
  // statement. The value travels in a temporary, never spliced into the text, so a value holding
  // a double quote stays text. A name that names nothing ends the statement silently.
  TOrviParser statement;
  if (!CompileReturnStatement(frame.ReturnName, statement)) return;
  TParamCollectionItem& temp = ParamMan->AddVariable(PT_STR);
  temp.Value->SetStr(frame.ReturnValue ? frame.ReturnValue->GetStr() : std::string());
  temp.THashCollectionItem::SetName(kReturnTemp);
  try {
    statement.Execute();
  } catch (const EOrviError&) {
  }
  ParamMan->DeleteItem(temp);
}

int TCallMan::StepAndReturn() {
  if (!m_current) {
    Continue = 0;  // nothing can run until a page is started
    return 0;
  }
  if (StopFlag) return 0;
  const std::shared_ptr<TPage> running = m_current;  // alive through the step, whatever it fetches
  TPage* page = running.get();
  bool allowsEvents = false;
  running->ExecuteStep(*this, page, allowsEvents, Entered, Pc);
  if (StopFlag) return 0;
  const int result = allowsEvents ? 2 : 0;
  m_pageEnded = false;
  if (page != nullptr) {
    if (page != m_current.get()) m_current = Resolve(page);
    return result;
  }
  if (Stack.Count() == 0) {
    // The current page and pc stay: a page that ran off its end ends again at every later step,
    // and a command that ended it is executed again.
    Continue = 0;
    m_pageEnded = true;
    return result;
  }
  if (ParamMan) ParamMan->DeleteLevel(Stack.Count());
  TStack& frame = Stack.Pop();
  if (!frame.ReturnName.empty()) AssignReturn(frame);
  // A frame without a page (pushed while nothing was running) returns to nothing.
  m_current = frame.PageName.empty() ? nullptr : FetchShared(frame.PageName, true);
  Pc = frame.Pc;
  Entered = frame.Entered;
  Continue = frame.Continue;
  Arguments.Assign(frame.Arguments);
  Sender = frame.Sender();
  if (frame.SavedState && InsidePage(m_current.get(), Pc)) {
    frame.SavedState->SetPosition(0);
    m_current->Commands.GetCommand(Pc)->LoadState(*frame.SavedState);
  }
  if (!Sender.IsSet()) return 1;
  return result == 0 ? -1 : 2;
}

int TCallMan::DispatchEvent(std::int32_t level) {
  if (IsBlockingEvents() || !Bases) return 0;
  TTimerList& events = Bases->GetEvents();
  for (;;) {
    TTimerData* event = events.NextPending();
    if (event == nullptr) return 0;
    std::string pagePart = event->Handler;
    const std::string label = SplitColonSuffix(pagePart);
    const std::string file = HandlerPageFile(pagePart);
    // A handler that names no page, or a page the game lacks, would block every later event for
    // good if it stayed pending: it is dropped, with a trace line.
    if (event->Handler.empty() || !ArchiveFileExists(file)) {
      Trace("%.8x : <Event>%s:ファイルがありません", event->Handler, 0);
      events.Remove(event);
      continue;
    }
    TStack& frame = Stack.Push(Sender);
    frame.PageName = m_current ? m_current->Name : std::string();
    frame.Pc = Pc;
    frame.Entered = Entered;
    frame.Arguments.Assign(Arguments);
    frame.Continue = Continue;
    if (Entered != 0 && InsidePage(m_current.get(), Pc))
      m_current->Commands.GetCommand(Pc)->SaveState(frame.SavedState);
    m_current = FetchShared(file, true);
    if (!label.empty()) Pc = std::max(m_current->Commands.IndexOfLabel(label), 0);
    // The dispatch line does not count as tracing the handler's first command: the step that
    // runs it writes its own line after this one.
    if (InsidePage(m_current.get(), Pc))
      Trace("%.8x : <Event>%s(%d)", file, m_current->Commands.GetCommand(Pc)->Line);
    Entered = 0;
    event->Level = level;
    Arguments.Assign(event->Arguments);
    Sender = event->Sender;
    State = 1;
    return 1;
  }
}

void TCallMan::RunIteration(bool& endRun) {
  switch (State) {
    case 0:
      if (DispatchEvent(1) == 0) StepAndReturn();
      break;
    case 1: {
      const int r = StepAndReturn();
      if (r == 1) {
        if (Bases) Bases->GetEvents().RemoveLevel(1);
        State = 0;
        Continue = 1;
      } else if (r == 2) {
        EventLevel = 2;
        State = 2;
        endRun = true;
      } else if (State != 1) {
        Continue = 1;
      }
      break;
    }
    case 2:
      if (DispatchEvent(EventLevel) == 0) {
        State = EventLevel > 2 ? 3 : 1;
      } else {
        ++EventLevel;
        State = 3;
      }
      break;
    case 3: {
      const int r = StepAndReturn();
      if (r == 1 || r == -1) {
        --EventLevel;
        if (Bases) Bases->GetEvents().RemoveLevel(EventLevel);
        if (EventLevel <= 2) State = 2;
      } else if (r == 2) {
        State = 2;
        endRun = true;
      }
      break;
    }
    default:
      // Only a damaged save could hold another state; it cannot run.
      throw EOrviError(kDamagedData);
  }
}

bool TCallMan::Run() {
  int steps = 0;
  do {
    bool endRun = false;
    try {
      RunIteration(endRun);
    } catch (const std::exception& e) {
      // Loading a page while dispatching or returning fails here, outside the step's own guard:
      // it stops the game the same way.
      StopFlag = 1;
      FatalFlag = 1;
      if (ScriptHost().Log) ScriptHost().Log(e.what());
    }
    m_pinned.clear();
    if (endRun) break;
    if (++steps >= kFrameStepBudget) break;
  } while ((Continue != 0 || State != 0) && StopFlag == 0);
  return true;
}

void TCallMan::SaveToStream(TStream& stream) const {
  WriteStreamString(stream, m_current ? m_current->Name : std::string());
  WriteStreamInt(stream, Pc);
  WriteStreamByte(stream, Continue);
  WriteStreamByte(stream, Entered);
  WriteStreamInt(stream, State);
  WriteStreamString(stream, NameOfSender(Sender));
  Arguments.SaveToStream(stream);
  Stack.SaveToStream(stream, [this](const TSenderRef& s) { return NameOfSender(s); });
  WriteStreamInt(stream, EventLevel);
  if (Entered != 0 && InsidePage(m_current.get(), Pc)) {
    std::unique_ptr<TMemoryStream> state;
    m_current->Commands.GetCommand(Pc)->SaveState(state);
    if (state && state->GetSize() > 0) stream.WriteBuffer(state->Memory(), state->GetSize());
  }
}

void TCallMan::LoadFromStream(TStream& stream, std::int32_t saveVersion) {
  const auto find = [](const std::string& name) -> TEventSender* {
    return Bases && !name.empty() ? Bases->FindObject(name) : nullptr;
  };
  const std::string name = ReadStreamString(stream);
  m_pageEnded = false;
  m_current = name.empty() ? nullptr : FetchShared(name, true);
  Pc = ReadStreamInt(stream);
  Continue = ReadStreamByte(stream);
  Entered = ReadStreamByte(stream);
  State = ReadStreamInt(stream);
  if (State < 0 || State > 3) throw EOrviError(kDamagedData);
  Sender = TSenderRef(find(ReadStreamString(stream)));
  Arguments.LoadFromStream(stream);
  Stack.LoadFromStream(stream, find);
  EventLevel = saveVersion >= kSaveVersionEventLevel ? ReadStreamInt(stream) : 2;
  // Each nested handler stands on a frame of its own, so a level past the stack's cap is damage
  // (and would make a later start scan the queue billions of times).
  if (EventLevel < 0 || EventLevel > kMaxCallDepth + 2) throw EOrviError(kDamagedData);
  if (Entered != 0 && InsidePage(m_current.get(), Pc))
    m_current->Commands.GetCommand(Pc)->LoadState(stream);
  m_pinned.clear();
}

}  // namespace orvi
