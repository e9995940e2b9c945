#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

constexpr std::pair<std::uint32_t, TBoxResult> kButtons[] = {
    {kBoxOk, TBoxResult::Ok},
    {kBoxYes, TBoxResult::Yes},
    {kBoxNo, TBoxResult::No},
    {kBoxAbort, TBoxResult::Abort},
    {kBoxRetry, TBoxResult::Retry},
    {kBoxIgnore, TBoxResult::Ignore},
    {kBoxCancel, TBoxResult::Cancel},
    {kBoxNoToAll, TBoxResult::NoToAll},
    {kBoxYesToAll, TBoxResult::YesToAll},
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
    case TBoxResult::NoToAll:
      return "N_o to All";
    case TBoxResult::YesToAll:
      return "Yes to _All";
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

// A filter's patterns, matched against the name GTK shows (UTF-8) in its CP932 form, so that
// "*.TXT" and "*.txt" find the same files and "*.*" finds every one.
gboolean MatchesFilter(const GtkFileFilterInfo* info, gpointer data) {
  if (info->display_name == nullptr) return FALSE;
  const std::string name = Utf8ToCp932(info->display_name);
  for (const std::string& pattern : static_cast<const TFileFilter*>(data)->Patterns) {
    if (FilterPatternMatches(pattern, name)) return TRUE;
  }
  return FALSE;
}

void DeleteFilter(gpointer data) {
  delete static_cast<TFileFilter*>(data);
}

struct TPendingAnswer {
  GtkWidget* Dialog;
  TGtkAutoAnswer Answer;
  gint Response;  // a box's first button
  gulong MapHandler = 0;
};

// The first mapping answers; the handler goes with it, so a dialog mapped again is left alone.
void AnswerOnMap(GtkWidget* dialog, gpointer data);

gboolean Respond(gpointer data) {
  auto* pending = static_cast<TPendingAnswer*>(data);
  GtkWidget* dialog = pending->Dialog;
  if (GTK_IS_FILE_CHOOSER(dialog)) {
    gtk_dialog_response(GTK_DIALOG(dialog),
                        pending->Answer.Accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  } else {
    gtk_dialog_response(GTK_DIALOG(dialog), pending->Response);
  }
  delete pending;
  return G_SOURCE_REMOVE;
}

// A chooser reads the folder it is taken to in the background: the answer waits a little for it,
// as a user would.
gboolean GiveAnswer(gpointer data) {
  auto* pending = static_cast<TPendingAnswer*>(data);
  if (GTK_IS_FILE_CHOOSER(pending->Dialog)) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->Dialog);
    if (!pending->Answer.Folder.empty()) {
      gtk_file_chooser_set_current_folder(chooser, pending->Answer.Folder.c_str());
    }
    if (!pending->Answer.Name.empty()) {
      gtk_file_chooser_set_current_name(chooser, pending->Answer.Name.c_str());
    }
    g_timeout_add(300, Respond, pending);
  } else {
    Respond(pending);
  }
  return G_SOURCE_REMOVE;
}

void AnswerOnMap(GtkWidget* dialog, gpointer data) {
  g_signal_handler_disconnect(dialog, static_cast<TPendingAnswer*>(data)->MapHandler);
  g_idle_add(GiveAnswer, data);
}

class TGtkDialogs : public TMessageDialogs {
 public:
  explicit TGtkDialogs(TGtkAutoAnswerHook autoAnswer) : m_autoAnswer(std::move(autoAnswer)) {}

  TBoxResult Show(const TMessageBox& box) override {
    if (!Ready()) return TBoxResult::NotShown;
    const std::uint32_t buttons = box.Buttons != 0 ? box.Buttons : kBoxOk;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageType(box.Icon), GTK_BUTTONS_NONE,
                               "%s", Cp932ToUtf8(box.Text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), Cp932ToUtf8(box.Caption).c_str());
    // A box of the main window stays above it; a box of nobody is a window of its own.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), box.Owner == TBoxOwner::MainWindow);
    gint first = 0;
    for (const auto& [bit, result] : kButtons) {
      if (buttons & bit) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), Label(result), static_cast<gint>(result) + 1);
        if (first == 0) first = static_cast<gint>(result) + 1;
      }
    }
    const gint response = Run(dialog, first);
    for (const auto& [bit, result] : kButtons) {
      if ((buttons & bit) && response == static_cast<gint>(result) + 1) return result;
    }
    return CloseAnswer(buttons);
  }

  std::optional<std::string> Choose(const TChooserRequest& request) override {
    if (!Ready()) return std::nullopt;
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = "開く";
    const char* accept = "_Open";
    if (request.Kind == TChooserKind::SaveFile) {
      action = GTK_FILE_CHOOSER_ACTION_SAVE;
      title = "名前を付けて保存";
      accept = "_Save";
    } else if (request.Kind == TChooserKind::Folder) {
      action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
      title = "フォルダの選択";
      accept = "_Select";
    }
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(Cp932ToUtf8(title).c_str(), nullptr, action, "_Cancel",
                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), request.Owner == TBoxOwner::MainWindow);
    if (request.Kind == TChooserKind::Folder) {
      gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Only local files have a path a script can name.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.ConfirmOverwrite);
    if (!request.Folder.empty())
      gtk_file_chooser_set_current_folder(chooser, request.Folder.c_str());
    for (const TFileFilter& f : request.Filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, Cp932ToUtf8(f.Name).c_str());
      gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, MatchesFilter,
                                 new TFileFilter(f), DeleteFilter);
      gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    }
    const gint response = Run(dialog, GTK_RESPONSE_ACCEPT, /*destroy=*/false);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* path = gtk_file_chooser_get_filename(chooser);
      // Select with no folder picked inside the one shown chooses the folder shown.
      if (path == nullptr && request.Kind == TChooserKind::Folder) {
        path = gtk_file_chooser_get_current_folder(chooser);
      }
      if (path != nullptr) {
        // GTK's open chooser takes only existing files, but a typed name may have gone since.
        const bool exists = g_file_test(path, G_FILE_TEST_EXISTS) != 0;
        if (!request.MustExist || exists) chosen = ChosenPathText(path);
        g_free(path);
      }
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return chosen;
  }

 private:
  // GTK starts once, on the first dialog; without a display it never does.
  bool Ready() {
    if (!m_tried) {
      m_tried = true;
      m_ready = gtk_init_check(nullptr, nullptr) != 0;
    }
    return m_ready;
  }

  // Runs the dialog modally to its response; a test's hook answers it once it is mapped.
  gint Run(GtkWidget* dialog, gint firstResponse, bool destroy = true) {
    if (m_autoAnswer) {
      auto* pending = new TPendingAnswer{dialog, m_autoAnswer(), firstResponse};
      pending->MapHandler = g_signal_connect(dialog, "map", G_CALLBACK(AnswerOnMap), pending);
    }
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (destroy) {
      gtk_widget_destroy(dialog);
      while (gtk_events_pending()) gtk_main_iteration();
    }
    return response;
  }

  TGtkAutoAnswerHook m_autoAnswer;
  bool m_tried = false;
  bool m_ready = false;
};

}  // namespace

std::unique_ptr<TMessageDialogs> CreateGtkDialogs(TGtkAutoAnswerHook autoAnswer) {
  return std::make_unique<TGtkDialogs>(std::move(autoAnswer));
}

}  // namespace orvi::platform
