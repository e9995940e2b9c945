#pragma once

// What the project asks of the host: message boxes, the file and folder choosers, opening a
// target in the desktop's shell, the window title, and the default parameter pair of a screen
// transition. Unset calls do nothing; an unset message box counts as one that could not be shown
// (a headless run), an unset chooser as cancelled.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dialogs.h"

namespace orvi {

enum class TMessageIcon : std::uint8_t { Information, Warning };
enum class TMessageButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancelAll };
// NotShown: no box could be shown, so no user answered.
enum class TMessageResult : std::uint8_t { Ok, Cancel, NotShown, Yes, No, NoToAll, YesToAll };

struct TMessageRequest {
  std::string Text;  // system text
  std::string Caption;
  TMessageIcon Icon = TMessageIcon::Information;
  TMessageButtons Buttons = TMessageButtons::Ok;
};

struct TProjectHost {
  std::function<TMessageResult(const TMessageRequest& request)> MessageBox;
  // The application title and the main window's caption (system text).
  std::function<void(const std::string& title)> SetTitle;
  // A chooser of the main window: the path chosen (CP932, "\" between folders), or nothing.
  std::function<std::optional<std::string>(const platform::TChooserRequest& request)> Choose;
  // Opens a web address (UTF-8) or an absolute host path of a folder in the desktop's shell; the
  // caller has already checked it.
  std::function<void(const std::string& target)> OpenInShell;
};
TProjectHost& ProjectHost();

// Shows a box through the host; NotShown when the host has none.
TMessageResult ShowProjectMessage(const std::string& text, const std::string& caption,
                                  TMessageIcon icon, TMessageButtons buttons = TMessageButtons::Ok);
// Shows a chooser through the host; nothing (cancelled) when the host has none.
std::optional<std::string> ChooseProjectFile(const platform::TChooserRequest& request);

}  // namespace orvi
