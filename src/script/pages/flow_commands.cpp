// The control-flow commands. Blocks are not nested objects: a block is the run of commands after
// its head whose indent is greater than the head's, and the compiler stores jump targets as
// command indices.

#include "core/errors.h"
#include "scene/scenelink.h"
#include "script/interp/callman.h"
#include "script/pages/command_classes.h"
#include "script/pages/command_fields.h"
#include "script/params/vartable.h"

namespace orvi {

namespace {

TCallMan& Calls(TCallMan* calls) {
  if (calls == nullptr) throw EOrviError("スタックエラー");
  return *calls;
}

void DeleteLevel(std::int32_t level) {
  if (ParamMan) ParamMan->DeleteLevel(level);
}

// Past every following command indented deeper than `head`.
void SkipBlock(const TCommand& head, std::int32_t& pc) {
  const TComList& list = head.Owner;
  do {
    ++pc;
  } while (pc < list.Count() && list.GetCommand(pc)->Indent > head.Indent);
}

// Ends a page the way a return does, or moves to a target.
void EndOrGo(std::int32_t target, TPage*& page, std::int32_t& pc) {
  if (target < 0)
    page = nullptr;
  else
    pc = target;
}

}  // namespace

void TComIf::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (ConditionHolds(*this)) return;
  while (pc < Owner.Count()) {
    TCommand* next = Owner.GetCommand(pc);
    if (next->Indent > Indent) {
      ++pc;
      continue;
    }
    if (next->Indent < Indent) return;
    if (next->GetOpcode() == 1) {
      ++pc;
      if (ConditionHolds(*next)) return;
      continue;
    }
    if (next->GetOpcode() == 2) ++pc;
    return;
  }
}

// Reached by normal flow, the branch before has run: this one is passed over.
void TComElseif::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  SkipBlock(*this, pc);
}

void TComElse::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  SkipBlock(*this, pc);
}

void TComLabel::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
}

void TComJump::Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) {
  ++pc;
  const std::string& file = TextAt(*this, 0);
  if (!ConditionHolds(*this, 2) || !ArchiveFileExists(file)) return;
  page = Calls(calls).FetchPage(file, true);
  pc = IntAt(*this, 1);
}

void TComCall::Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) {
  ++pc;
  const std::string& file = TextAt(*this, 0);
  if (!ConditionHolds(*this, 3) || !ArchiveFileExists(file)) return;
  TCallMan& man = Calls(calls);
  TArrayString arguments;
  if (Fields.size() > 4) {
    for (const auto& e : Fields[4].List) {
      e->Execute();
      // An argument that leaves no value is left out, so the callee counts only the others.
      if (e->Result) arguments.Add(e->Result->GetStr());
    }
  }
  TStack& frame = man.Stack.Push(man.Sender);
  frame.PageName = page ? page->Name : std::string();
  frame.Pc = pc;
  frame.ReturnName = TextAt(*this, 2);
  frame.Continue = man.Continue;
  frame.Arguments.Assign(man.Arguments);
  man.Arguments.Assign(arguments);
  page = man.FetchPage(file, true);
  pc = IntAt(*this, 1);
  frame.ReturnValue = MakeParamOfKind(page->ReturnKind);
}

void TComExit::Execute(TCallMan*, TPage*& page, std::int32_t& pc) {
  if (ConditionHolds(*this))
    page = nullptr;
  else
    ++pc;
}

void TComWhile::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  if (!ConditionHolds(*this)) pc = IntAt(*this, 1);
}

void TComWhileInit::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
  RunStatement(*this);
}

void TComWhileLoop::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  pc = IntAt(*this, 1);
  RunStatement(*this);
}

void TComBreak::Execute(TCallMan*, TPage*& page, std::int32_t& pc) {
  if (ConditionHolds(*this))
    EndOrGo(IntAt(*this, 1), page, pc);
  else
    ++pc;
}

void TComContinue::Execute(TCallMan*, TPage*& page, std::int32_t& pc) {
  ++pc;
  if (ConditionHolds(*this)) EndOrGo(IntAt(*this, 1), page, pc);
}

void TComPCReset::Execute(TCallMan* calls, TPage*& page, std::int32_t& pc) {
  TCallMan& man = Calls(calls);
  const std::string file = TextAt(*this, 0);
  const std::int32_t target = IntAt(*this, 1);
  DeleteLevel(man.Stack.Count());
  if (IntAt(*this, 2) != 0) {
    // Start afresh: every interrupted main-line command is aborted first.
    for (int i = man.Stack.Count() - 1; i >= 0; --i) {
      TStack& frame = man.Stack.Frame(i);
      DeleteLevel(i);
      if (frame.Sender().IsSet() || frame.Entered == 0) continue;
      TPage* interrupted = man.FetchPage(frame.PageName, true);
      if (frame.Pc >= 0 && frame.Pc < interrupted->Commands.Count())
        interrupted->Commands.GetCommand(frame.Pc)->Abort();
    }
    page = man.StartPage(file);
    pc = target;
    if (Bases) Bases->GetEvents().Clear();
    return;
  }
  // Redirect the main line: inside a handler, the frame the handler interrupted is pointed at the
  // new place and the handler goes on; on the main line the jump is immediate. The frames below
  // the first one pushed for a sender are all main-line code, so the interrupted one is right
  // below it.
  int handler = man.Stack.FirstHandlerFrame();
  // A handler whose sender has been freed since is still a handler (the sender reference says it
  // was given one), so it never redirects itself as if it were the main line.
  if (handler < 0 && (man.Sender.IsSet() || !man.GetSenderName().empty()))
    handler = man.Stack.Count();
  if (handler > 0) {
    TStack& frame = man.Stack.Frame(handler - 1);
    DeleteLevel(handler - 1);
    frame.PageName = file;
    frame.Pc = target;
    frame.Entered = 0;
    frame.ReturnName.clear();
    frame.Arguments.Clear();
    frame.SavedState.reset();
    ++pc;
  } else {
    page = man.FetchPage(file, true);
    pc = target;
  }
  if (Bases) Bases->GetEvents().RemoveDispatched();
}

void TComIfdef::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
}

void TComEndif::Execute(TCallMan*, TPage*&, std::int32_t& pc) {
  ++pc;
}

}  // namespace orvi
