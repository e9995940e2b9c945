#pragma once

// What the system needs to know of the screens: the virtual screen (all monitors), the primary
// screen's size and the task bar. The host implements it over its window system; the null
// display stands for one 1920 x 1080 screen without a task bar.

#include <cstdint>
#include <optional>

namespace orvi::platform {

struct TScreenRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TDisplay {
 public:
  virtual ~TDisplay() = default;
  virtual TScreenRect VirtualScreen() const = 0;
  virtual std::int32_t PrimaryWidth() const = 0;
  virtual std::int32_t PrimaryHeight() const = 0;
  // The task bar's rectangle, when the desktop has one.
  virtual std::optional<TScreenRect> TaskBar() const = 0;
};

class TNullDisplay : public TDisplay {
 public:
  TScreenRect VirtualScreen() const override { return {0, 0, 1920, 1080}; }
  std::int32_t PrimaryWidth() const override { return 1920; }
  std::int32_t PrimaryHeight() const override { return 1080; }
  std::optional<TScreenRect> TaskBar() const override { return std::nullopt; }
};

}  // namespace orvi::platform
