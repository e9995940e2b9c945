#pragma once

// The scene panel's mouse cursor on the main window: a game's cursor file (".cur", ".ani" by its
// first frame, or an icon) decoded by the picture reader and shown as the window's colour cursor,
// with its alpha and hot spot; the default arrow for a missing or unreadable file.

#include <cstdint>
#include <string>

#include "platform/shell.h"
#include "scene/cursorport.h"

namespace orvi {

// The largest cursor shown; a larger picture shows the arrow.
inline constexpr std::int32_t kMaxCursorSide = 256;

// The colour cursor of a cursor or icon file's bytes; false (and nothing set) when it cannot be
// read or is larger than kMaxCursorSide. Pixels are 0xAARRGGBB; without a mask every pixel is
// opaque.
bool DecodeCursorFile(const std::string& data, platform::TCursorImage& image);

class TWindowCursorPort : public TCursorPort {
 public:
  // `shell` must outlive the port.
  explicit TWindowCursorPort(platform::TAppShell& shell) : m_shell(shell) {}
  void ShowCursorFile(const std::string& name, const std::string& data) override;
  void ShowArrow() override;
  bool IsCustomShowing() const override { return m_custom; }

 private:
  platform::TAppShell& m_shell;
  bool m_custom = false;
};

}  // namespace orvi
