#pragma once

// Message boxes and file and folder choosers over GTK 3. Without a display every box answers
// NotShown and every chooser counts as cancelled.

#include <functional>
#include <memory>
#include <string>

#include "platform/dialogs.h"

namespace orvi::platform {

// How a test under a virtual display closes each dialog once it is mapped, as a user would: a
// chooser is first taken to `Folder` (a host path) with `Name` typed in its name box (a save
// chooser's), then accepted or cancelled; a box is answered with its first button.
struct TGtkAutoAnswer {
  bool Accept = true;
  std::string Folder;
  std::string Name;
};
using TGtkAutoAnswerHook = std::function<TGtkAutoAnswer()>;

// `autoAnswer` is for tests only; the program gives none, so that a user answers.
std::unique_ptr<TMessageDialogs> CreateGtkDialogs(TGtkAutoAnswerHook autoAnswer = {});

}  // namespace orvi::platform
