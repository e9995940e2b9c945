// The main window's creation: its size and place, the failure rules, the game sources and the
// host hooks it wires.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/rands.h"
#include "core/vrfiles/filemanager.h"
#include "host/host_fixture.h"
#include "host/hostglobals.h"
#include "host/view/gameini.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/resources.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "support/archive_fixture.h"
#include "support/settings_writer.h"

namespace orvi::test {
namespace {

class TFixedDisplay : public platform::TDisplay {
 public:
  TFixedDisplay(platform::TScreenRect screen, std::optional<platform::TScreenRect> bar)
      : m_screen(screen), m_bar(bar) {}
  platform::TScreenRect VirtualScreen() const override { return m_screen; }
  std::int32_t PrimaryWidth() const override { return m_screen.Right - m_screen.Left; }
  std::int32_t PrimaryHeight() const override { return m_screen.Bottom - m_screen.Top; }
  std::optional<platform::TScreenRect> TaskBar() const override { return m_bar; }

 private:
  platform::TScreenRect m_screen;
  std::optional<platform::TScreenRect> m_bar;
};

using EntryWindow = HostFixture;

TEST_F(EntryWindow, ClientSizeAndCentring) {
  struct TCase {
    const char* Name;
    std::int32_t Width, Height;
    bool Toolbar;
    platform::TScreenRect Screen;
    std::optional<platform::TScreenRect> Bar;
    std::int32_t FrameWidth, FrameHeight;
    std::int32_t ClientHeight, Left, Top;
  };
  static const TCase kCases[] = {
      {"no toolbar", 640, 480, false, {0, 0, 1920, 1080}, std::nullopt, 0, 0, 480, 640, 300},
      {"toolbar", 640, 480, true, {0, 0, 1920, 1080}, std::nullopt, 0, 0, 502, 640, 289},
      // Odd remainders: each halving truncates.
      {"odd",
       641,
       479,
       false,
       {0, 0, 1366, 768},
       platform::TScreenRect{0, 728, 1366, 768},
       6,
       30,
       479,
       359,
       109},
      // Larger than the work area: toward zero, not down.
      {"too large", 1281, 1023, true, {0, 0, 1024, 768}, std::nullopt, 0, 0, 1045, -128, -138},
      // A task bar on the left moves the work area's origin.
      {"bar left",
       800,
       600,
       false,
       {0, 0, 1280, 1024},
       platform::TScreenRect{0, 0, 61, 1024},
       0,
       0,
       600,
       270,
       212},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string game =
        MakeGame(std::string("game-") + c.Name, 117, c.Width, c.Height, c.Toolbar);
    const TFixedDisplay display(c.Screen, c.Bar);
    m_shell.SetDisplay(display);
    m_shell.FrameWidth = c.FrameWidth;
    m_shell.FrameHeight = c.FrameHeight;
    m_shell.Posted.clear();
    m_shell.Handled.clear();
    TPlayerStart start = Start({game});
    std::vector<platform::TShellMessage> seen;
    start.OnMessage = [&](platform::TShellMessage m) { seen.push_back(m); };
    EXPECT_EQ(RunPlayer(start), 0) << m_err.str();
    EXPECT_EQ(m_shell.ClientWidth, c.Width);
    EXPECT_EQ(m_shell.ClientHeight, c.ClientHeight);
    EXPECT_EQ(m_shell.Left, c.Left);
    EXPECT_EQ(m_shell.Top, c.Top);
    EXPECT_TRUE(m_shell.Shown);
    EXPECT_EQ(m_shell.Caption, "Mori");  // the project set the title
    EXPECT_EQ(seen, (std::vector<platform::TShellMessage>{WM_INITGAME}));
    EXPECT_EQ(m_dialogs.Shown, std::vector<platform::TMessageBox>{});
    static const platform::TNullDisplay kNoDisplay;
    m_shell.SetDisplay(kNoDisplay);
    ResetHostGlobals();
    FreeViewUnit();
    InitViewUnit();
  }
}

// The window seeds the program's generator from the UTC time of day, in milliseconds.
TEST_F(EntryWindow, SeedsTheGeneratorFromTheTimeOfDay) {
  const auto now = [] {
    const platform::TTimeOfDay t = platform::UtcTimeOfDay();
    return (t.Hour * 60 + t.Minute) * 60 + t.Second;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string game = MakeGame("seed" + std::to_string(attempt), 117);
    RandomSeed = 0xFFFFFFFFu;  // no time of day gives it
    const int before = now();
    TPlayerStart start = Start({game});
    EXPECT_EQ(RunPlayer(start), 0) << m_err.str();
    const int after = now();
    ResetHostGlobals();
    FreeViewUnit();
    InitViewUnit();
    if (after < before) continue;  // midnight passed between the readings
    EXPECT_GE(RandomSeed, static_cast<std::uint32_t>(before) * 1000);
    EXPECT_LE(RandomSeed, static_cast<std::uint32_t>(after) * 1000 + 999);
    return;
  }
  ADD_FAILURE() << "the clock kept passing midnight";
}

TEST_F(EntryWindow, FailureRules) {
  // A version the settings reader does not take: the error box, no loop, exit 1.
  {
    const std::string game = MakeGame("v118", 118);
    TPlayerStart start = Start({game});
    EXPECT_EQ(RunPlayer(start), 1);
    ASSERT_EQ(m_dialogs.Shown.size(), 1u);
    EXPECT_EQ(
        m_dialogs.Shown[0],
        (platform::TMessageBox{"このバージョンには対応していません", "エラー", platform::kBoxOk,
                               platform::TBoxIcon::Error, platform::TBoxOwner::None}));
    EXPECT_EQ(m_shell.Runs, 0);
    EXPECT_FALSE(m_shell.Shown);
    EXPECT_NE(m_err.str().find(platform::Cp932ToUtf8("このバージョンには対応していません")),
              std::string::npos);
    EXPECT_EQ(Project, nullptr);
  }
  ResetHostGlobals();
  FreeViewUnit();
  InitViewUnit();
  m_dialogs.Shown.clear();
  // No "orvi.qpb": the game stops itself without a box: no sizing, no loop, exit 1 (the game
  // did not start); the deferred start-up is still posted.
  {
    const std::string game = MakeGame("none", 0);
    TPlayerStart start = Start({game});
    EXPECT_EQ(RunPlayer(start), 1);
    EXPECT_EQ(StopFlag, 1);
    EXPECT_EQ(FatalFlag, 0);
    EXPECT_EQ(m_dialogs.Shown, std::vector<platform::TMessageBox>{});
    EXPECT_EQ(m_shell.ClientWidth, 0);
    EXPECT_EQ(m_shell.ClientHeight, 0);
    EXPECT_EQ(m_shell.Runs, 0);
    EXPECT_EQ(m_shell.Posted, (std::vector<platform::TShellMessage>{WM_INITGAME}));
  }
  ResetHostGlobals();
  FreeViewUnit();
  InitViewUnit();
  m_shell.Posted.clear();
  // An earlier step raises (a damaged "game.dat" among the game sources): the box, and the
  // program ends before the project is made.
  {
    const std::string game = MakeGame("damaged", 117);
    WriteFileBytes(game + "/game.dat", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c'});
    TPlayerStart start = Start({game});
    EXPECT_EQ(RunPlayer(start), 1);
    ASSERT_EQ(m_dialogs.Shown.size(), 1u);
    EXPECT_EQ(m_dialogs.Shown[0].Caption, "エラー");
    EXPECT_EQ(m_dialogs.Shown[0].Text,
              platform::HostPathText(game + "/game.dat") + ":damaged archive");
    EXPECT_EQ(m_shell.Runs, 0);
    EXPECT_EQ(m_shell.Posted, std::vector<platform::TShellMessage>{});
    EXPECT_EQ(Project, nullptr);
    EXPECT_EQ(FatalFlag, 1);
  }
}

TEST_F(EntryWindow, NoWindowEndsWithItsReason) {
  const std::string game = MakeGame("g");
  m_shell.RefuseWindow = "no display";
  TPlayerStart start = Start({game});
  EXPECT_EQ(RunPlayer(start), 1);
  EXPECT_NE(m_err.str().find("cannot open the main window: no display"), std::string::npos);
}

TEST_F(EntryWindow, ConfigSwitchSaysTheDialogIsMissing) {
  for (const char* param : {"/config", "/CONFIG"}) {
    SCOPED_TRACE(param);
    m_dialogs.Shown.clear();
    TPlayerStart start = Start({param});
    EXPECT_EQ(RunPlayer(start), 1);
    ASSERT_EQ(m_dialogs.Shown.size(), 1u);
    EXPECT_EQ(m_dialogs.Shown[0].Text, kNoSettingsDialog);
    EXPECT_FALSE(m_shell.Created);  // no main window for the settings
  }
}

TEST_F(EntryWindow, HostHooksReachTheDialogsAndTheShell) {
  const std::string game = MakeGame("hooks");
  TPlayerStart start = Start({game});
  m_dialogs.Answers = {platform::TBoxResult::Cancel, platform::TBoxResult::Ok,
                       platform::TBoxResult::Ok};
  start.OnMessage = [&](platform::TShellMessage) {
    // While the loop runs, as the engine would call them.
    EXPECT_EQ(ShowProjectMessage("q", "c", TMessageIcon::Warning, TMessageButtons::OkCancel),
              TMessageResult::Cancel);
    ScriptHost().Warning("w", "cap");
    EXPECT_TRUE(VrFileMan->OnAskDisc("disc 2"));
    EXPECT_EQ(ShowProjectMessage("x", "c", TMessageIcon::Information), TMessageResult::NotShown);
    VrFileMan->OnStop();
    EXPECT_EQ(StopFlag, 1);
    ScriptHost().Log("a line");
    ScriptHost().CloseMainWindow();
    m_shell.Post(0x680);  // not handed out: the window closed first
  };
  EXPECT_EQ(RunPlayer(start), 0);
  using platform::TBoxIcon;
  using platform::TBoxOwner;
  const std::vector<platform::TMessageBox> expected = {
      {"q", "c", platform::kBoxOk | platform::kBoxCancel, TBoxIcon::Warning, TBoxOwner::MainWindow},
      {"w", "cap", platform::kBoxOk, TBoxIcon::Warning, TBoxOwner::MainWindow},
      {"disc 2", "Mori", platform::kBoxOk | platform::kBoxCancel, TBoxIcon::Question,
       TBoxOwner::MainWindow},
      {"x", "c", platform::kBoxOk, TBoxIcon::Information, TBoxOwner::MainWindow},
  };
  EXPECT_EQ(m_dialogs.Shown, expected);
  EXPECT_EQ(m_shell.Handled, (std::vector<platform::TShellMessage>{WM_INITGAME}));
  EXPECT_NE(m_err.str().find("orviplay: a line\n"), std::string::npos);
  // The window is gone: the hooks are unset again.
  EXPECT_FALSE(ProjectHost().MessageBox);
  EXPECT_FALSE(VrFileMan->OnAdd);
}

// The overwrite question of the file functions through the main window's hook: each button set
// of a project's box reaches the dialogs as its buttons, and each answer comes back as the
// project's.
class BuiltinsFileHostQuestion : public EntryWindow {};

TEST_F(BuiltinsFileHostQuestion, ButtonSetsAndAnswersMapBothWays) {
  using platform::TBoxResult;
  const std::string game = MakeGame("question");
  TPlayerStart start = Start({game});
  m_dialogs.Answers = {TBoxResult::Yes,    TBoxResult::No,      TBoxResult::Yes,     TBoxResult::No,
                       TBoxResult::Cancel, TBoxResult::NoToAll, TBoxResult::YesToAll};
  std::vector<TMessageResult> got;
  start.OnMessage = [&](platform::TShellMessage) {
    using B = TMessageButtons;
    for (B buttons : {B::YesNo, B::YesNo, B::YesNoCancelAll, B::YesNoCancelAll, B::YesNoCancelAll,
                      B::YesNoCancelAll, B::YesNoCancelAll}) {
      got.push_back(ShowProjectMessage("q", "c", TMessageIcon::Information, buttons));
    }
    ScriptHost().CloseMainWindow();
  };
  EXPECT_EQ(RunPlayer(start), 0);
  using R = TMessageResult;
  EXPECT_EQ(got,
            (std::vector<R>{R::Yes, R::No, R::Yes, R::No, R::Cancel, R::NoToAll, R::YesToAll}));
  ASSERT_EQ(m_dialogs.Shown.size(), 7u);
  EXPECT_EQ(m_dialogs.Shown[0].Buttons, platform::kBoxYes | platform::kBoxNo);
  EXPECT_EQ(m_dialogs.Shown[2].Buttons, platform::kBoxYes | platform::kBoxNo |
                                            platform::kBoxCancel | platform::kBoxNoToAll |
                                            platform::kBoxYesToAll);
  // Closed without a button, the five-button box answers Cancel.
  EXPECT_EQ(platform::CloseAnswer(m_dialogs.Shown[2].Buttons), TBoxResult::Cancel);
}

TEST_F(EntryWindow, GameIniIsReadFromBothPlaces) {
  const std::string game = MakeGame("ini");
  const std::string user = m_dir.File("user.ini");
  const std::string text = "[Sound]\nDelayTime=250\nDirectSound=0\n";
  WriteFileBytes(user, std::vector<std::uint8_t>(text.begin(), text.end()));
  TPlayerStart start = Start({game});
  start.UserGameIni = user;
  EXPECT_EQ(RunPlayer(start), 0);
  EXPECT_EQ(GameIni, (TGameIni{false, 200, false, false}));
}

std::vector<std::string> ArchiveNames() {
  std::vector<std::string> names;
  for (int i = 0; i < VrFileMan->ArchiveCount(); ++i) {
    names.push_back(VrFileMan->GetArchive(i).FileName);
  }
  return names;
}

TEST_F(EntryWindow, GameSources) {
  const std::vector<std::uint8_t> archive = BuildArchive(102, {{"a.txt", {'a'}, 1}});
  const std::string first = m_dir.File("first"), second = m_dir.File("second");
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  WriteFileBytes(first + "/game.dat", archive);
  WriteFileBytes(second + "/GAME.DAT", archive);  // found in any letter case
  // An archive appended to a program: "qv" after the index's offset.
  std::vector<std::uint8_t> program = {'M', 'Z', 0, 0};
  const std::uint32_t at = static_cast<std::uint32_t>(program.size());
  program.insert(program.end(), archive.begin(), archive.end());
  for (int i = 0; i < 4; ++i) program.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
  program.push_back('q');
  program.push_back('v');
  const std::string exe = m_dir.File("other.exe");
  WriteFileBytes(exe, program);
  const std::string plain = m_dir.File("notes.txt");
  WriteFileBytes(plain, {'x'});

  VrFileMan->AddArchive("");
  TFormView::AddGameSources(*VrFileMan, {first, second, exe, plain, m_dir.File("missing")},
                            platform::ProgramFile());
  EXPECT_EQ(VrFileMan->GameFolder, first + "/");
  EXPECT_EQ(ArchiveNames(),
            (std::vector<std::string>{"", first + "/game.dat", second + "/GAME.DAT", exe}));

  // A first parameter "/d3d" is the game folder; the switch after it leaves the folder alone.
  VrFileMan->Clear();
  TFormView::AddGameSources(*VrFileMan, {"/d3d", first}, platform::ProgramFile());
  EXPECT_EQ(VrFileMan->GameFolder, "/d3d/");
  EXPECT_EQ(ArchiveNames(), (std::vector<std::string>{first + "/game.dat"}));
  VrFileMan->Clear();
  TFormView::AddGameSources(*VrFileMan, {first, "/d3d"}, platform::ProgramFile());
  EXPECT_EQ(VrFileMan->GameFolder, first + "/");

  // Without parameters: the program's folder, and the program only when it carries a trailer.
  VrFileMan->Clear();
  TFormView::AddGameSources(*VrFileMan, {}, platform::ProgramFile());
  EXPECT_EQ(VrFileMan->GameFolder,
            std::filesystem::path(platform::ProgramFile()).parent_path().string() + "/");
  EXPECT_EQ(ArchiveNames(), std::vector<std::string>{});
  // A resource archive embedded in the program (its last two bytes "vf") comes first then.
  std::vector<std::uint8_t> resource = BuildArchive(102, {{"r.txt", {'r'}, 1}});
  resource.push_back('v');
  resource.push_back('f');
  platform::ProgramModule().Add("BINTYPE", "DUMMY", resource);
  VrFileMan->Clear();
  TFormView::AddGameSources(*VrFileMan, {}, platform::ProgramFile());
  platform::ProgramModule().Add("BINTYPE", "DUMMY", {});  // gone again for the other tests
  EXPECT_EQ(VrFileMan->ArchiveCount(), 1);
  EXPECT_TRUE(VrFileMan->Exists("r.txt"));
  EXPECT_FALSE(VrFileMan->Exists("a.txt"));
}

}  // namespace
}  // namespace orvi::test
