#pragma once

// Where the scene panel's mouse cursor is shown. The window installs its port; without one (a
// headless run) cursor changes go nowhere.

#include <string>

namespace orvi {

class TCursorPort {
 public:
  virtual ~TCursorPort() = default;
  // Shows the game cursor whose file `name` holds `data` (empty when the game has no such
  // file; the port then shows the arrow).
  virtual void ShowCursorFile(const std::string& name, const std::string& data) = 0;
  // Shows the default arrow.
  virtual void ShowArrow() = 0;
  // Whether a game cursor is showing now.
  virtual bool IsCustomShowing() const = 0;
};

// The installed port, or null; owned by whoever installed it.
extern TCursorPort* CursorPort;

}  // namespace orvi
