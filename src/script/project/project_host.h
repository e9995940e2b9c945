#pragma once

// What the project asks of the host: message boxes, the window title, and the default parameter
// pair of a screen transition. Unset calls do nothing; an unset message box counts as one that
// could not be shown (a headless run).

#include <cstdint>
#include <functional>
#include <string>

namespace orvi {

enum class TMessageIcon : std::uint8_t { Information, Warning };
enum class TMessageButtons : std::uint8_t { Ok, OkCancel };
// NotShown: no box could be shown, so no user answered.
enum class TMessageResult : std::uint8_t { Ok, Cancel, NotShown };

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
};
TProjectHost& ProjectHost();

// Shows a box through the host; NotShown when the host has none.
TMessageResult ShowProjectMessage(const std::string& text, const std::string& caption,
                                  TMessageIcon icon, TMessageButtons buttons = TMessageButtons::Ok);


}  // namespace orvi
