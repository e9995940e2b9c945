#pragma once

// What the script engine uses of a message window beyond the scene-object catalogue. A message
// window answers this interface besides being a scene object; the engine asks an object for it
// with a dynamic_cast and treats any object that does not answer as no message window.

#include <cstdint>
#include <string>

namespace orvi {

class TMessageWindowLink {
 public:
  virtual ~TMessageWindowLink() = default;
  // Where the window's text comes from: 0 is text a script set directly, which is tied to no
  // page position, so it earns no read marks; 1 is the message data of a text command, recorded
  // in the histories and the read marks under the message key. A script's write of the text
  // sets 0 first.
  virtual void SetSourceMode(std::int32_t mode) = 0;
  // The key of the shown text in source mode 1: the name of the page holding the text command
  // and the command's index in that page.
  virtual void SetMessageKey(const std::string& pageName) = 0;
  virtual void SetCommandIndex(std::int32_t index) = 0;
  // Whether the rows are a stretch of a history shown packed one after another, rather than one
  // message.
  virtual void SetPacked(bool packed) = 0;
  // The history offset of the first row shown (0 for a message of its own).
  virtual void SetFirstRow(std::int32_t offset) = 0;
  // The rows the window's pages are built from: each names a text command (page name and
  // command index) and the stretch of its message shown (first and last character, -1 for the
  // end), its height and the variable text it was shown with ("" for none).
  virtual void ClearRows() = 0;
  virtual void AddRow(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
                      std::int32_t last, std::int32_t height, const std::string& variableText) = 0;
  // Builds the pages again from the rows' message data; `history` expands the history-only
  // variables too (the history display passes true, a text command false). No page is shown
  // afterwards: the caller shows page 0. May raise what the text engine raises for damaged
  // message data.
  virtual void RebuildPages(bool history) = 0;
  // What the histories record of the window: its name and its size.
  virtual std::string LinkName() const { return std::string(); }
  virtual std::int32_t LinkWidth() const { return 0; }
  virtual std::int32_t LinkHeight() const { return 0; }
  // The old-style history entries the window's pages are built from when it has no rows: each
  // names a text command, the window size its page was shown at and that page's index.
  virtual void ClearEntries() {}
  virtual void AddEntry(const std::string& /*pageName*/, std::int32_t /*commandIndex*/,
                        std::int32_t /*width*/, std::int32_t /*height*/,
                        std::int32_t /*pageIndex*/) {}
};

}  // namespace orvi
