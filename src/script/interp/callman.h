#pragma once

// The interpreter: runs the compiled pages once per frame. It keeps a cache of loaded pages, the
// current page and program counter, a call stack, the arguments and sender of the running
// handler, and a small state machine that interleaves the main line with event handlers taken
// from the scene's queue:
//   0  the main line runs; pending events are taken before every step unless the running command
//      blocks them, and the frame ends at the first command that does not continue;
//   1  a handler runs (dispatch level 1);
//   2  a handler reached a command that allows events: the next pending event is taken at the
//      current event level;
//   3  a nested handler runs.
//
// Interpreter section of a game save: page name, int32 pc, continue byte, entered byte, int32
// state, sender name, arguments, the call stack, int32 event level (from save version 116), and,
// when the command at pc has been entered, its runtime state written directly after.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/arraystring.h"
#include "scene/eventqueue.h"
#include "script/interp/archivefiles.h"
#include "script/interp/callstack.h"
#include "script/pages/page.h"

namespace orvi {

// At most this many pages stay cached besides the current one.
constexpr int kPageCacheSize = 30;
// Steps one frame may run: a loop whose commands all continue ends the frame here, without
// error, and goes on at the next frame.
constexpr int kFrameStepBudget = 200000;
// The first save version that stores the event level.
constexpr std::int32_t kSaveVersionEventLevel = 116;

class TCallMan {
 public:
  TCallMan();
  ~TCallMan();
  TCallMan(const TCallMan&) = delete;
  TCallMan& operator=(const TCallMan&) = delete;

  // Resets everything and makes the named page current at pc 0 (state 0, event level 2, no
  // arguments, an empty call stack, no sender; the queue's running events are removed). Raises
  // what loading the page raises.
  TPage* StartPage(const std::string& name);
  // The cached page of that name (exact comparison) or a newly loaded one. With `moveToFront`,
  // pc becomes 0 and the page moves to the front of the cache, which is trimmed to
  // kPageCacheSize pages besides the current one; without, a new page is appended. A page stays
  // alive while anyone holds it, and for the rest of the step that fetched it.
  TPage* FetchPage(const std::string& name, bool moveToFront);
  // Runs the named page as if it had been called from where the interpreter stands: when a page
  // is current, a frame with its name, pc, continue and entered flags, sender and arguments (no
  // command state: the entered command keeps its own) is pushed; then the page, fetched to the
  // front, becomes current at pc 0 with no command entered. When it ends, the interpreter goes
  // on at the pushed position. Raises what loading the page raises, with nothing pushed.
  TPage* CallPage(const std::string& name);
  std::shared_ptr<TPage> GetPage(int index) const;
  int PageCount() const { return static_cast<int>(m_pages.size()); }

  // One frame of interpretation; true. Any error stops the game (StopFlag and FatalFlag).
  bool Run();
  // One step of the current page: 0 a step, 2 a step of a command that allows events, 1 back on
  // the main line from a frame, -1 back in an outer handler.
  int StepAndReturn();
  // Starts the first pending event's handler at `level`: 1 when one was started, else 0.
  int DispatchEvent(std::int32_t level);
  bool IsBlockingEvents() const;

  int GetArgCount() const { return Arguments.Count(); }
  std::string GetArg(int index) const;
  std::string GetSenderName() const;
  // The return value of the top frame, or null.
  TCustomParam* GetReturnValue();

  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t saveVersion);

  TPage* CurrentPage() const { return m_current.get(); }
  // Whether the last step ended the current page with no frame to return to (it ran off its end,
  // or an Exit, Break or Continue ended it): the main line has ended, and stays so unless a
  // handler redirects it or the ending command no longer ends it when it runs again.
  bool PageEnded() const { return m_pageEnded; }

  std::int32_t Pc = 0;
  std::uint8_t Continue = 0;
  TStackList Stack;
  std::uint8_t Entered = 0;
  TArrayString Arguments;
  std::int32_t State = 0;
  TSenderRef Sender;
  std::int32_t EventLevel = 2;

 private:
  std::shared_ptr<TPage> FetchShared(const std::string& name, bool moveToFront);
  // The owner of a page handed out by FetchPage (current, pinned or cached).
  std::shared_ptr<TPage> Resolve(TPage* page) const;
  void AssignReturn(const TStack& frame);
  void Trace(const char* format, const std::string& page, std::int32_t line) const;
  std::string NameOfSender(const TSenderRef& sender) const;
  void RunIteration(bool& endRun);
  bool IsLastTraced(const TPage& page, const TCommand* command) const;
  void NoteTraced(const TPage& page, const TCommand* command);
  friend class TPage;

  std::vector<std::shared_ptr<TPage>> m_pages;  // most recently used first
  std::shared_ptr<TPage> m_current;
  // Pages fetched during the step now running: they outlive any trim until it ends.
  std::vector<std::shared_ptr<TPage>> m_pinned;
  // The command traced last, held weakly through its page so a freed page never matches.
  std::weak_ptr<TPage> m_tracedPage;
  const TCommand* m_tracedCommand = nullptr;
  bool m_pageEnded = false;
};

// The trace line of a reached command or a dispatched event.
std::string FormatTraceLine(const char* format, std::int32_t clock, const std::string& page,
                            std::int32_t line);

}  // namespace orvi
