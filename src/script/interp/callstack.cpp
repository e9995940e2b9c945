/*
 * Holds the interpreter's call frames and moves them to and from game saves. Push adds a frame on
 * top, and Pop copies the top frame into a spare one before removing it, so the caller can still
 * read what it held. Each change of depth is passed on to ParamMan as its current level, and
 * m_firstHandler follows the lowest frame whose sender is set, or is -1. Saving and loading handle
 * the fields in the same order, so a change to one needs the same change in the other.
 */
#include "script/interp/callstack.h"

#include <cassert>

#include "core/errors.h"
#include "core/records.h"
#include "script/params/vartable.h"

namespace orvi {

namespace {

constexpr const char* kStackError = "スタックエラー";

// The fewest bytes a stored frame takes: four empty strings (int32 each), pc, two flag bytes,
// the argument count, the state size and the value kind.
constexpr std::int64_t kMinFrameBytes = 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1;

}  // namespace

void TStack::Assign(const TStack& source) {
  // Without this, a self-assignment would clear SavedState before copying from it.
  if (this == &source) return;
  PageName = source.PageName;
  Pc = source.Pc;
  Entered = source.Entered;
  ReturnName = source.ReturnName;
  Arguments.Assign(source.Arguments);
  m_sender = source.m_sender;
  Continue = source.Continue;
  if (source.SavedState) {
    if (SavedState)
      SavedState->Clear();
    else
      SavedState = std::make_unique<TMemoryStream>();
    SavedState->Write(source.SavedState->Memory(), source.SavedState->GetSize());
    SavedState->SetPosition(0);
  } else {
    SavedState.reset();
  }
  if (source.ReturnValue) {
    // The copy gets a value object of its own, so it stays valid once the source frame is
    // destroyed.
    ReturnValue = MakeParamOfKind(source.ReturnValue->GetKind());
    if (ReturnValue) ReturnValue->AssignFrom(*source.ReturnValue);
  } else {
    ReturnValue.reset();
  }
}

void TStack::SaveToStream(TStream& stream,
                          const std::function<std::string(const TSenderRef&)>& senderName) const {
  WriteStreamString(stream, PageName);
  WriteStreamInt(stream, Pc);
  WriteStreamByte(stream, Entered);
  WriteStreamByte(stream, Continue);
  WriteStreamString(stream, ReturnName);
  Arguments.SaveToStream(stream);
  // The sender is stored by name, since a pointer means nothing in a later run; an empty name
  // loads as no sender.
  WriteStreamString(stream, senderName(m_sender));
  const std::int64_t size = SavedState ? SavedState->GetSize() : 0;
  WriteStreamInt(stream, static_cast<std::int32_t>(size));
  if (size > 0) stream.WriteBuffer(SavedState->Memory(), size);
  // A value of no kind (what a call into a page that returns nothing holds) would be written as
  // kind 0, which the reader takes for no value, and the rest of the save would be misread: it is
  // saved as no value, which returns the same (nothing) into the return variable.
  if (ReturnValue && ReturnValue->GetKind() != PT_NONE) {
    WriteStreamByte(stream, ReturnValue->GetKind());
    ReturnValue->SaveToStream(stream);
  } else {
    WriteStreamByte(stream, 0);
  }
}

void TStack::LoadFromStream(TStream& stream,
                            const std::function<TEventSender*(const std::string&)>& findSender) {
  PageName = ReadStreamString(stream);
  Pc = ReadStreamInt(stream);
  Entered = ReadStreamByte(stream);
  Continue = ReadStreamByte(stream);
  ReturnName = ReadStreamString(stream);
  Arguments.LoadFromStream(stream);
  const std::string sender = ReadStreamString(stream);
  m_sender = sender.empty() ? TSenderRef() : TSenderRef(findSender(sender));
  const std::int32_t size = ReadStreamInt(stream);
  // Checked before copying: with 10 bytes left, a size of 11 is refused as damage.
  if (size < 0 || size > stream.GetSize() - stream.GetPosition()) throw EOrviError(kDamagedData);
  if (size > 0) {
    SavedState = std::make_unique<TMemoryStream>();
    CopyStream(*SavedState, stream, size);
    SavedState->SetPosition(0);
  } else {
    SavedState.reset();
  }
  const std::uint8_t kind = ReadStreamByte(stream);
  ReturnValue.reset();
  if (kind != 0) {
    ReturnValue = MakeParamOfKind(kind);
    // An unknown kind has no reader, so the position of whatever follows would be lost.
    if (!ReturnValue) throw EOrviError(kDamagedData);
    ReturnValue->LoadFromStream(stream);
  }
}

void TStackList::SetLevel() {
  if (ParamMan) ParamMan->CurrentLevel = Count();
}

// At the depth cap it throws before changing anything. Frames are allocated singly, so the
// returned reference survives later pushes.
TStack& TStackList::Push(const TSenderRef& sender) {
  if (Count() >= kMaxCallDepth) throw EOrviError(kStackError);
  m_frames.push_back(std::make_unique<TStack>());
  m_frames.back()->m_sender = sender;
  if (sender.IsSet() && m_firstHandler < 0) m_firstHandler = Count() - 1;
  SetLevel();
  return *m_frames.back();
}

TStack& TStackList::Pop() {
  if (m_frames.empty()) throw EOrviError(kStackError);
  // The next Pop overwrites the spare, so the returned reference serves only until then.
  m_spare.Assign(*m_frames.back());
  m_frames.pop_back();
  // Count() is now the removed frame's index: with the first handler at 1, popping from two frames
  // to one resets it.
  if (m_firstHandler == Count()) m_firstHandler = -1;
  SetLevel();
  return m_spare;
}

void TStackList::Clear() {
  m_frames.clear();
  m_firstHandler = -1;
  SetLevel();
}

void TStackList::Delete(int index) {
  assert(index >= 0 && index < Count());
  m_frames.erase(m_frames.begin() + index);
  // Erasing shifts the later frames down, so the index is searched again: with handlers at 1 and
  // 3, deleting 1 gives 2.
  m_firstHandler = -1;
  for (int i = 0; i < Count(); ++i) {
    if (m_frames[static_cast<std::size_t>(i)]->m_sender.IsSet()) {
      m_firstHandler = i;
      break;
    }
  }
  SetLevel();
}

void TStackList::SaveToStream(
    TStream& stream, const std::function<std::string(const TSenderRef&)>& senderName) const {
  m_spare.SaveToStream(stream, senderName);
  WriteStreamInt(stream, static_cast<std::int32_t>(m_frames.size()));
  for (const auto& frame : m_frames) frame->SaveToStream(stream, senderName);
}

void TStackList::LoadFromStream(
    TStream& stream, const std::function<TEventSender*(const std::string&)>& findSender) {
  Clear();
  m_spare.LoadFromStream(stream, findSender);
  const std::int32_t count = ReadListCount(stream, kMinFrameBytes);
  for (std::int32_t i = 0; i < count; ++i) {
    // The sender is known only after the frame is read, so m_firstHandler is set below instead of
    // by Push.
    TStack& frame = Push(TSenderRef());
    frame.LoadFromStream(stream, findSender);
    if (frame.m_sender.IsSet() && m_firstHandler < 0) m_firstHandler = i;
  }
}

}  // namespace orvi
