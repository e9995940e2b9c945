// The desktop layers on their own: the SDL shell under SDL's dummy video driver, and the GTK
// boxes without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/findfiles.h"
#include "platform/gtk_dialogs.h"
#include "platform/sdl_shell.h"

namespace orvi::platform {
namespace {

TEST(EntryShell, SdlWindowAndLoop) {
  // SDL chooses its video driver when its video part starts, so the variable has to be in place
  // before the shell exists.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<TAppShell> shell = CreateSdlShell(error);
  ASSERT_NE(shell, nullptr) << error;
  ASSERT_TRUE(shell->CreateMainWindow("OrviPlayer", 0, 0, error)) << error;
  shell->SetCaption("森のゲーム");  // CP932 here, UTF-8 for SDL
  shell->SetClientSize(641, 503);
  std::int32_t width = 0, height = 0;
  shell->GetWindowSize(width, height);
  EXPECT_EQ(width, 641);  // the dummy driver draws no frame
  EXPECT_EQ(height, 503);
  // The dummy driver's one screen, without a task bar.
  const TRect work = GetWorkArea(shell->Display());
  EXPECT_EQ(work, (TRect{0, 0, 1024, 768}));
  // Centres the window with integer division: (1024 - 641) / 2 is 191 and (768 - 503) / 2 is 132.
  shell->SetPosition((1024 - width) / 2, (768 - height) / 2);
  shell->Show();

  // Private messages arrive in the order posted; Quit ends the loop after the current one.
  std::vector<TShellMessage> seen;
  shell->Post(0x6B1);
  shell->Post(0x680);
  shell->Post(0x681);
  // Quit is called inside the handler while 0x681 is still queued, so that message must not reach
  // this loop.
  shell->Run([&](TShellMessage m) {
    seen.push_back(m);
    if (m == 0x680) shell->Quit();
  });
  EXPECT_EQ(seen, (std::vector<TShellMessage>{0x6B1, 0x680}));
  // The second loop gets the message left over from the first, which shows that Quit neither
  // empties the queue nor makes the next Run return at once.
  shell->Run([&](TShellMessage m) {
    seen.push_back(m);
    shell->Quit();
  });
  EXPECT_EQ(seen, (std::vector<TShellMessage>{0x6B1, 0x680, 0x681}));
  // Ending a loop is not the same as terminating: after two Quits the shell still reports false.
  EXPECT_FALSE(shell->Terminating());
}

TEST(EntryShell, TaskBarFromTheUsableBounds) {
  struct TCase {
    const char* Name;
    TScreenRect Usable;
    std::optional<TScreenRect> Bar;
  };
  const TScreenRect screen{0, 0, 1920, 1080};
  // A band exists when exactly one edge is inset. In "bottom" the usable area stops at 1040 of
  // 1080, which leaves a 40-pixel strip over the full width; with two edges inset there is no
  // single strip to return.
  const TCase kCases[] = {
      {"whole", screen, std::nullopt},
      {"bottom", {0, 0, 1920, 1040}, TScreenRect{0, 1040, 1920, 1080}},
      {"top", {0, 27, 1920, 1080}, TScreenRect{0, 0, 1920, 27}},
      {"left", {64, 0, 1920, 1080}, TScreenRect{0, 0, 64, 1080}},
      {"right", {0, 0, 1856, 1080}, TScreenRect{1856, 0, 1920, 1080}},
      {"two sides", {0, 27, 1920, 1040}, std::nullopt},
      {"corner", {64, 27, 1920, 1080}, std::nullopt},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const auto bar = TaskBarBand(screen, c.Usable);
    // Stops here on a disagreement, because c.Bar is dereferenced below on the strength of bar
    // alone.
    ASSERT_EQ(bar.has_value(), c.Bar.has_value());
    if (bar) {
      EXPECT_EQ(bar->Left, c.Bar->Left);
      EXPECT_EQ(bar->Top, c.Bar->Top);
      EXPECT_EQ(bar->Right, c.Bar->Right);
      EXPECT_EQ(bar->Bottom, c.Bar->Bottom);
    }
  }
}

TEST(EntryShell, BoxesWithoutADisplayAreNotShown) {
  const char* display = std::getenv("DISPLAY");
  // Copied into a string because the pointer from getenv may not outlive the unsetenv below.
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::unique_ptr<TMessageDialogs> dialogs = CreateGtkDialogs();
  EXPECT_EQ(
      dialogs->Show({"本文", "エラー", kBoxOk | kBoxCancel, TBoxIcon::Error, TBoxOwner::None}),
      TBoxResult::NotShown);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(EntryShell, AnswersOfABoxClosedWithoutAButton) {
  struct TCase {
    std::uint32_t Buttons;
    TBoxResult Answer;
  };
  // Cancel wins wherever it is offered, and a lone button is its own answer. Yes/No sets without
  // Cancel give No, Abort/Retry/Ignore gives Abort, and no buttons at all counts as Ok.
  static const TCase kCases[] = {
      {0, TBoxResult::Ok},
      {kBoxOk, TBoxResult::Ok},
      {kBoxOk | kBoxCancel, TBoxResult::Cancel},
      {kBoxYes | kBoxNo | kBoxCancel, TBoxResult::Cancel},
      {kBoxYes | kBoxNo, TBoxResult::No},
      {kBoxYes | kBoxNo | kBoxNoToAll | kBoxYesToAll, TBoxResult::No},
      {kBoxAbort | kBoxRetry | kBoxIgnore, TBoxResult::Abort},
      {kBoxRetry | kBoxCancel, TBoxResult::Cancel},
      {kBoxIgnore, TBoxResult::Ignore},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Buttons);
    EXPECT_EQ(CloseAnswer(c.Buttons), c.Answer);
  }
}

TEST(EntryShell, ScriptedBoxesAnswerInTurn) {
  TScriptedDialogs dialogs;
  // Answers are handed out without regard to the box's buttons: Retry comes back below although
  // the box offers Yes and No.
  dialogs.Answers = {TBoxResult::Yes, TBoxResult::Retry};
  const TMessageBox box{"t", "c", kBoxYes | kBoxNo, TBoxIcon::Question, TBoxOwner::MainWindow};
  EXPECT_EQ(dialogs.Show(box), TBoxResult::Yes);
  EXPECT_EQ(dialogs.Show(box), TBoxResult::Retry);
  // With the list used up the answer is NotShown, yet the call is still logged, hence three
  // entries in Shown.
  EXPECT_EQ(dialogs.Show(box), TBoxResult::NotShown);
  EXPECT_EQ(dialogs.Shown, (std::vector<TMessageBox>{box, box, box}));
}

}  // namespace
}  // namespace orvi::platform
