#pragma once

// The interpreter's call stack: one frame per interrupted piece of code (a called page, or the
// code an event handler interrupted), with what is needed to go on where it stopped.
//
// Frame stream form: page name, int32 pc, entered byte, continue byte, return-variable name,
// arguments, sender name, int32 saved-state size and its bytes, return-value kind byte (0 for
// none) and the value's stream form. Strings are length-prefixed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/arraystring.h"
#include "core/streams.h"
#include "scene/eventqueue.h"
#include "script/params/values.h"

namespace orvi {

// How deep calls and handlers may nest; a push beyond raises "スタックエラー" (runaway recursion
// in a script stops the game instead of taking all memory).
constexpr int kMaxCallDepth = 10000;

class TStack {
 public:
  // Every field, with copies of the saved state (into this frame's stream, made when it has
  // none) and of the return value (a new value of the same kind).
  void Assign(const TStack& source);
  // `senderName` gives the name stored for the sender ("" when none or gone from the scene).
  void SaveToStream(TStream& stream,
                    const std::function<std::string(const TSenderRef&)>& senderName) const;
  // Raises "damaged data" for a state size or a value kind the bytes cannot be.
  void LoadFromStream(TStream& stream,
                      const std::function<TEventSender*(const std::string&)>& findSender);

  // The sender of the interrupted code (none on the main line): given when the frame is pushed,
  // and never changed while it is on the stack, so that the stack always knows its handlers.
  const TSenderRef& Sender() const { return m_sender; }

  std::string PageName;
  std::int32_t Pc = 0;
  std::uint8_t Entered = 0;
  std::string ReturnName;
  TArrayString Arguments;
  std::uint8_t Continue = 0;
  std::unique_ptr<TMemoryStream> SavedState;
  std::unique_ptr<TCustomParam> ReturnValue;

 private:
  friend class TStackList;
  TSenderRef m_sender;
};

class TStackList {
 public:
  // Each of these sets the variable table's current level to the new frame count.
  // A new frame on top, for code that ran for `sender` (none: the main line).
  TStack& Push(const TSenderRef& sender);
  // The spare frame, holding a copy of the top frame, which is freed. Raises "スタックエラー"
  // when the stack is empty.
  TStack& Pop();
  void Clear();
  // Removes and frees the frame at `index` (0 the oldest), 0 <= index < Count().
  void Delete(int index);

  int Count() const { return static_cast<int>(m_frames.size()); }
  TStack& Frame(int index) { return *m_frames[static_cast<std::size_t>(index)]; }
  TStack* Top() { return m_frames.empty() ? nullptr : m_frames.back().get(); }
  TStack& Spare() { return m_spare; }
  // The lowest frame whose code ran for a sender, or -1: every frame below it is main-line code,
  // and the one just below is the main line that the outermost running handler interrupted.
  int FirstHandlerFrame() const { return m_firstHandler; }

  // The spare frame, int32 count, the frames bottom first.
  void SaveToStream(TStream& stream,
                    const std::function<std::string(const TSenderRef&)>& senderName) const;
  // Clears, reads the spare frame, then pushes and reads each frame.
  void LoadFromStream(TStream& stream,
                      const std::function<TEventSender*(const std::string&)>& findSender);

 private:
  void SetLevel();

  std::vector<std::unique_ptr<TStack>> m_frames;
  TStack m_spare;
  int m_firstHandler = -1;
};

}  // namespace orvi
