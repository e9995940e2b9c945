#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

constexpr std::pair<std::uint32_t, TBoxResult> kButtons[] = {
    {kBoxOk, TBoxResult::Ok},         {kBoxYes, TBoxResult::Yes},
    {kBoxNo, TBoxResult::No},         {kBoxAbort, TBoxResult::Abort},
    {kBoxRetry, TBoxResult::Retry},   {kBoxIgnore, TBoxResult::Ignore},
    {kBoxCancel, TBoxResult::Cancel},
};

const char* Label(TBoxResult result) {
  switch (result) {
    case TBoxResult::Ok:
      return "_OK";
    case TBoxResult::Cancel:
      return "_Cancel";
    case TBoxResult::Yes:
      return "_Yes";
    case TBoxResult::No:
      return "_No";
    case TBoxResult::Abort:
      return "_Abort";
    case TBoxResult::Retry:
      return "_Retry";
    case TBoxResult::Ignore:
      return "_Ignore";
    case TBoxResult::NotShown:
      break;
  }
  return "";
}

GtkMessageType MessageType(TBoxIcon icon) {
  switch (icon) {
    case TBoxIcon::Information:
      return GTK_MESSAGE_INFO;
    case TBoxIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case TBoxIcon::Error:
      return GTK_MESSAGE_ERROR;
    case TBoxIcon::Question:
      return GTK_MESSAGE_QUESTION;
    case TBoxIcon::None:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

class TGtkDialogs : public TMessageDialogs {
 public:
  TBoxResult Show(const TMessageBox& box) override {
    // GTK starts once, on the first box; without a display it never does.
    if (!m_tried) {
      m_tried = true;
      m_ready = gtk_init_check(nullptr, nullptr) != 0;
    }
    if (!m_ready) return TBoxResult::NotShown;
    const std::uint32_t buttons = box.Buttons != 0 ? box.Buttons : kBoxOk;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageType(box.Icon), GTK_BUTTONS_NONE,
                               "%s", Cp932ToUtf8(box.Text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), Cp932ToUtf8(box.Caption).c_str());
    // A box of the main window stays above it; a box of nobody is a window of its own.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), box.Owner == TBoxOwner::MainWindow);
    for (const auto& [bit, result] : kButtons) {
      if (buttons & bit) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), Label(result), static_cast<gint>(result) + 1);
      }
    }
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    if (response > 0 && response <= static_cast<gint>(TBoxResult::Ignore) + 1) {
      return static_cast<TBoxResult>(response - 1);
    }
    return CloseAnswer(buttons);
  }

 private:
  bool m_tried = false;
  bool m_ready = false;
};

}  // namespace

std::unique_ptr<TMessageDialogs> CreateGtkDialogs() {
  return std::make_unique<TGtkDialogs>();
}

}  // namespace orvi::platform
