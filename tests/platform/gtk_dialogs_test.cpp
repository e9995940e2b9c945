// A smoke test of the GTK message box and choosers on a real (virtual) display: each dialog is
// shown, mapped, and then closed by a response the test's hook posts, as a user would close it.
// Skipped without a display; CTest runs it under xvfb-run when that is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/gtk_dialogs.h"
#include "support/temp_dir.h"

namespace {

using namespace orvi::platform;

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// Without a display nothing is shown and every chooser counts as cancelled (in a child process,
// since GTK, once started on a display, stays on it).
TEST(PlatformGtkDialogs, WithoutADisplayNothingIsShown) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        auto dialogs = CreateGtkDialogs();
        TMessageBox box;
        box.Text = "x";
        const bool ok = dialogs->Show(box) == TBoxResult::NotShown &&
                        !dialogs->Choose(TChooserRequest{}).has_value();
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PlatformGtkDialogs, DialogsCloseWithTheAnswerGiven) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display";
  // No settings daemon runs on the virtual display; GTK keeps its settings in memory.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  orvi::test::TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  TGtkAutoAnswer answer;
  auto dialogs = CreateGtkDialogs([&answer] { return answer; });

  TMessageBox box;
  box.Text = "\x96\x7B\x95\xB6";  // "本文"
  box.Caption = "Info";
  box.Icon = TBoxIcon::Information;
  box.Buttons = kBoxYes | kBoxNo;
  EXPECT_EQ(dialogs->Show(box), TBoxResult::Yes);  // the first button

  TChooserRequest save;
  save.Kind = TChooserKind::SaveFile;
  save.ConfirmOverwrite = true;
  save.Filters = ParseFileFilter("Text|*.txt;*.log|All|*.*");
  answer = {true, dir.Path().string(), "new.txt"};
  EXPECT_EQ(dialogs->Choose(save), ChosenPathText(dir.File("new.txt")));

  TChooserRequest folder;
  folder.Kind = TChooserKind::Folder;
  answer = {true, dir.File("sub"), ""};
  EXPECT_EQ(dialogs->Choose(folder), ChosenPathText(dir.File("sub")));

  TChooserRequest open;
  open.Kind = TChooserKind::OpenFile;
  open.MustExist = true;
  open.Folder = dir.Path().string();
  answer = {false, "", ""};
  EXPECT_EQ(dialogs->Choose(open), std::nullopt);
}

}  // namespace
