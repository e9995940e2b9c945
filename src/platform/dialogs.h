#pragma once

// Message boxes. The engine asks through this interface; the GTK dialogs are the real ones, the
// scripted dialogs answer tests. Texts are system text (CP932).

#include <cstdint>
#include <string>
#include <vector>

namespace orvi::platform {

enum class TBoxIcon : std::uint8_t { None, Information, Warning, Error, Question };

// The buttons of a box, any set of them, shown in this order.
enum TBoxButton : std::uint32_t {
  kBoxOk = 1,
  kBoxCancel = 2,
  kBoxYes = 4,
  kBoxNo = 8,
  kBoxAbort = 16,
  kBoxRetry = 32,
  kBoxIgnore = 64,
};

// The button pressed; NotShown when no box could be shown (no display), so no user answered.
// Closing a box without a button answers Cancel when it has one, else its only or first button.
enum class TBoxResult : std::uint8_t { Ok, Cancel, Yes, No, Abort, Retry, Ignore, NotShown };

// Whether the box belongs to the main window (kept above it) or to nothing.
enum class TBoxOwner : std::uint8_t { None, MainWindow };

struct TMessageBox {
  std::string Text;
  std::string Caption;
  std::uint32_t Buttons = kBoxOk;  // a set of TBoxButton; none counts as OK
  TBoxIcon Icon = TBoxIcon::None;
  TBoxOwner Owner = TBoxOwner::None;
  bool operator==(const TMessageBox&) const = default;
};

class TMessageDialogs {
 public:
  virtual ~TMessageDialogs() = default;
  // Shows the box and waits for its answer (main thread only).
  virtual TBoxResult Show(const TMessageBox& box) = 0;
};

// The answer a box gets when closed without a button (see TBoxResult).
TBoxResult CloseAnswer(std::uint32_t buttons);

// Records every box and answers from a list in turn; NotShown once the list runs out.
class TScriptedDialogs : public TMessageDialogs {
 public:
  TBoxResult Show(const TMessageBox& box) override;

  std::vector<TMessageBox> Shown;
  std::vector<TBoxResult> Answers;

 private:
  std::size_t m_next = 0;
};

}  // namespace orvi::platform
