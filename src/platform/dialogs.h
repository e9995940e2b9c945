#pragma once

// Message boxes and the file and folder choosers. The engine asks through this interface; the
// GTK dialogs are the real ones, the scripted dialogs answer tests. Texts are system text (CP932).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  kBoxNoToAll = 128,
  kBoxYesToAll = 256,
};

// The button pressed; NotShown when no box could be shown (no display), so no user answered.
// Closing a box without a button answers Cancel when it has one, else No when it has one, else its
// only or first button.
enum class TBoxResult : std::uint8_t {
  Ok,
  Cancel,
  Yes,
  No,
  Abort,
  Retry,
  Ignore,
  NotShown,
  NoToAll,
  YesToAll,
};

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

enum class TChooserKind : std::uint8_t { OpenFile, SaveFile, Folder };

// One entry of a chooser's filter list: its description and its patterns ("*.txt"), CP932.
struct TFileFilter {
  std::string Name;
  std::vector<std::string> Patterns;
  bool operator==(const TFileFilter&) const = default;
};

struct TChooserRequest {
  TChooserKind Kind = TChooserKind::OpenFile;
  std::string Folder;  // the folder it starts in, a host path (UTF-8); "" for the chooser's own
  std::vector<TFileFilter> Filters;  // none: every file is shown
  bool MustExist = false;            // open: only an existing file may be chosen
  bool ConfirmOverwrite = false;     // save: an existing file is chosen only after a question
  TBoxOwner Owner = TBoxOwner::None;
  bool operator==(const TChooserRequest&) const = default;
};

// The filter text of a script, pairs of description and patterns separated by "|", patterns by
// ";" ("Text|*.txt;*.log|All|*.*"). A description without patterns is left out, and so are empty
// patterns; a pattern list without a description is named by its own text.
std::vector<TFileFilter> ParseFileFilter(std::string_view text);

// Whether a file name (CP932) matches a pattern of "*" and "?" in any letter case (ASCII letters
// only; "?" stands for one character, a double-byte one whole). "*.*" matches every name, one
// without a dot as well, as the choosers of the system that scripts were written for do.
bool FilterPatternMatches(std::string_view pattern, std::string_view name);

// A host path a chooser gave, as the system text a script gets: CP932, "/" turned into "".
// Nothing when the path has no exact CP932 form, which the choosers then count as cancelled.
std::optional<std::string> ChosenPathText(std::string_view hostPath);

class TMessageDialogs {
 public:
  virtual ~TMessageDialogs() = default;
  // Shows the box and waits for its answer (main thread only).
  virtual TBoxResult Show(const TMessageBox& box) = 0;
  // Shows a chooser and waits for it (main thread only): the path chosen, as ChosenPathText gives
  // it (a folder without a trailing "\"); nothing when it was cancelled or could not be shown.
  virtual std::optional<std::string> Choose(const TChooserRequest& request) = 0;
};

// The answer a box gets when closed without a button (see TBoxResult).
TBoxResult CloseAnswer(std::uint32_t buttons);

// Records every box and chooser and answers each from its own list in turn; NotShown, or
// cancelled, once the list runs out.
class TScriptedDialogs : public TMessageDialogs {
 public:
  TBoxResult Show(const TMessageBox& box) override;
  std::optional<std::string> Choose(const TChooserRequest& request) override;

  std::vector<TMessageBox> Shown;
  std::vector<TBoxResult> Answers;
  std::vector<TChooserRequest> Chosen;
  std::vector<std::optional<std::string>> ChooserAnswers;

 private:
  std::size_t m_next = 0;
  std::size_t m_nextChoice = 0;
};

}  // namespace orvi::platform
