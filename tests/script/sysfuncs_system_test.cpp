// The built-in functions of the user and the system, run as statements over a real variable
// table: the message box and the choosers against the scripted dialogs, OpenUrl against the
// shell calls it makes, the display modes and the histories over stand-ins of their managers,
// and Calc.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/vrfiles/filemanager.h"
#include "host/hostlinks.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "script/params/compiler.h"
#include "script/params/parser.h"
#include "script/params/vartable.h"
#include "script/project/project_host.h"
#include "support/history_stand_in.h"
#include "support/run_statement.h"
#include "support/temp_dir.h"

namespace {

using namespace orvi;
using platform::TChooserKind;
using platform::TFileFilter;

// Answers from a list the test fills. GetMode goes through at(), which throws outside the list, so
// a built-in has to compare the index with ModeCount before it asks for a mode.
class TModeScreen : public TScreenManagerLink {
 public:
  std::int32_t ModeCount() const override { return static_cast<std::int32_t>(Modes.size()); }
  TDisplayMode GetMode(std::int32_t i) const override { return Modes.at(i); }
  std::vector<TDisplayMode> Modes;
};

// Each test starts with a fresh variable table and a cleared project host whose chooser and shell
// hooks lead back to the fixture. The hooks capture this, so TearDown clears the host while
// Dialogs and Opened still exist. It also keeps one test's hooks from reaching the next.
class BuiltinsSystem : public testing::Test {
 public:
  void SetUp() override {
    ParamMan = std::make_unique<TParamCollection>();
    ProjectHost() = {};
    ProjectHost().Choose = [this](const platform::TChooserRequest& r) { return Dialogs.Choose(r); };
    ProjectHost().OpenInShell = [this](const std::string& t) { Opened.push_back(t); };
  }
  void TearDown() override {
    ProjectHost() = {};
    ParamMan.reset();
  }

  // Gives a reference into the table's own item, so a test sees what a statement stored without
  // looking the variable up again. The reference ends with ParamMan.reset().
  TCustomParam& Var(const std::string& name, std::uint8_t kind) {
    return *ParamMan->AddNamedVariable(kind, name).Value;
  }

  // Compiles a statement and runs it; the error it ended with, or "".
  static std::string Run(const std::string& text) { return orvi::test::RunStatementError(text); }

  // ChooserAnswers holds the replies to give and Chosen the requests received. With no reply
  // queued, a chooser behaves as if the user had cancelled it.
  platform::TScriptedDialogs Dialogs;
  std::vector<std::string> Opened;
};

TEST_F(BuiltinsSystem, AlertShowsAnInformationBoxAndGivesTrue) {
  std::vector<TMessageRequest> boxes;
  // Records the whole request, so text, caption, icon and buttons can be checked after the
  // statement has ended.
  ProjectHost().MessageBox = [&](const TMessageRequest& r) {
    boxes.push_back(r);
    return TMessageResult::Ok;
  };
  TCustomParam& r = Var("r", PT_INT);
  EXPECT_EQ(Run("r = Alert(\"ようこそ\")"), "");
  EXPECT_EQ(r.GetInt(), 1);
  // An ASSERT, because the lines below index boxes[0].
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "ようこそ");
  EXPECT_EQ(boxes[0].Caption, "Info");
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Information);
  EXPECT_EQ(boxes[0].Buttons, TMessageButtons::Ok);
  // Headless, with no box shown, it still gives true.
  ProjectHost().MessageBox = nullptr;
  // Puts 0 back, or the 1 left by the first call would satisfy the check below.
  r.SetInt(0);
  EXPECT_EQ(Run("r = Alert(\"x\")"), "");
  EXPECT_EQ(r.GetInt(), 1);
}

TEST_F(BuiltinsSystem, SelectOpenFileCancelledLeavesTheVariable) {
  TCustomParam& f = Var("f", PT_STR);
  TCustomParam& r = Var("r", PT_INT);
  // Seeds that differ from what the call could give: f must keep its text, while r must change
  // from 7 to 0 and so was really written.
  f.SetStr("keep");
  r.SetInt(7);
  // No answer was queued, so this is the cancelled case. It is an ordinary result of 0 and not a
  // script error.
  EXPECT_EQ(Run("r = SelectOpenFile(f)"), "");
  EXPECT_EQ(r.GetInt(), 0);
  EXPECT_EQ(f.GetStr(), "keep");
  // With no chooser at all (headless) as well.
  ProjectHost().Choose = nullptr;
  r.SetInt(7);
  EXPECT_EQ(Run("r = SelectOpenFile(f, \"All|*.*\")"), "");
  EXPECT_EQ(r.GetInt(), 0);
  EXPECT_EQ(f.GetStr(), "keep");
}

TEST_F(BuiltinsSystem, SelectOpenFileAsksForAnExistingFileFromTheDesktop) {
  TCustomParam& f = Var("f", PT_STR);
  TCustomParam& r = Var("r", PT_INT);
  // In Shift-JIS the bytes 95 5C form one character whose second byte equals a backslash. A
  // bytewise treatment of separators would damage the name, so the variable must receive the path
  // byte for byte.
  Dialogs.ChooserAnswers = {std::string("\\home\\u\\\x95\x5C.txt")};
  EXPECT_EQ(Run("r = SelectOpenFile(f, \"Text|*.txt;*.log|All|*.*\")"), "");
  EXPECT_EQ(r.GetInt(), 1);
  EXPECT_EQ(f.GetStr(), "\\home\\u\\\x95\x5C.txt");
  ASSERT_EQ(Dialogs.Chosen.size(), 1u);
  const platform::TChooserRequest& q = Dialogs.Chosen[0];
  EXPECT_EQ(q.Kind, TChooserKind::OpenFile);
  // DesktopFolder is optional. On a machine without one both sides become the empty string, and
  // the test still holds.
  EXPECT_EQ(q.Folder, platform::DesktopFolder().value_or(""));
  EXPECT_TRUE(q.MustExist);
  EXPECT_FALSE(q.ConfirmOverwrite);
  EXPECT_EQ(q.Owner, platform::TBoxOwner::MainWindow);
  // The filter text alternates title and patterns at "|", and patterns are split at ";".
  // "Text|*.txt;*.log|All|*.*" therefore gives two filters, the first with two patterns.
  const std::vector<TFileFilter> filters = {{"Text", {"*.txt", "*.log"}}, {"All", {"*.*"}}};
  EXPECT_EQ(q.Filters, filters);
}

TEST_F(BuiltinsSystem, SelectSaveFileAsksBeforeOverwriting) {
  TCustomParam& f = Var("f", PT_STR);
  TCustomParam& r = Var("r", PT_INT);
  Dialogs.ChooserAnswers = {std::string("\\d\\save.txt")};
  // Called without the filter argument, which must arrive as an empty filter list and not as one
  // blank filter.
  EXPECT_EQ(Run("r = SelectSaveFile(f)"), "");
  EXPECT_EQ(r.GetInt(), 1);
  EXPECT_EQ(f.GetStr(), "\\d\\save.txt");
  ASSERT_EQ(Dialogs.Chosen.size(), 1u);
  EXPECT_EQ(Dialogs.Chosen[0].Kind, TChooserKind::SaveFile);
  // The two flags are the reverse of those for opening: a new name is allowed, an existing one
  // needs a confirmation.
  EXPECT_TRUE(Dialogs.Chosen[0].ConfirmOverwrite);
  EXPECT_FALSE(Dialogs.Chosen[0].MustExist);
  EXPECT_TRUE(Dialogs.Chosen[0].Filters.empty());
  EXPECT_EQ(Dialogs.Chosen[0].Folder, platform::DesktopFolder().value_or(""));
}

TEST_F(BuiltinsSystem, SelectDirectoryEndsInABackslash) {
  TCustomParam& f = Var("f", PT_STR);
  TCustomParam& r = Var("r", PT_INT);
  struct TCase {
    std::string Chosen, Variable;
  };
  const TCase cases[] = {
      {"\\home\\u", "\\home\\u\\"},
      {"\\", "\\"},  // the root has its separator already
      // "ソ" ends in the byte 5C, which is no separator.
      {"\\d\\\x83\x5C", "\\d\\\x83\x5C\\"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    // One answer is queued for each round and the requests pile up, hence back() for the request
    // of this round.
    Dialogs.ChooserAnswers.push_back(c.Chosen);
    EXPECT_EQ(Run("r = SelectDirectory(f)"), "");
    EXPECT_EQ(r.GetInt(), 1);
    EXPECT_EQ(f.GetStr(), c.Variable);
    EXPECT_EQ(Dialogs.Chosen.back().Kind, TChooserKind::Folder);
  }
}

TEST_F(BuiltinsSystem, OpenUrlOpensOnlyAddressesAndExistingFolders) {
  test::TTempDir dir;
  // The names are chosen for the cases below: mixed case for the lookup, "-x" like a command
  // option, "httpd" beginning like an address. "outside" really exists beside the game folder, so
  // its refusal comes from where it lies and not from its absence.
  std::filesystem::create_directories(dir.Path() / "game" / "Data" / "Sub");
  std::filesystem::create_directories(dir.Path() / "game" / "-x");
  std::filesystem::create_directories(dir.Path() / "game" / "httpd" / "x.exe");
  std::filesystem::create_directories(dir.Path() / "outside");
  // VrFileMan is used right after this call, so the order matters. FreeVrFiles below ends its use.
  InitVrFiles();
  VrFileMan->GameFolder = dir.File("game") + "/";
  // The temporary folder may be reached through a symbolic link. The expected paths are built from
  // the resolved form, as the opened ones are.
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  // The absolute form a chooser gives, "\" between folders.
  std::string absolute = real + "/game/Data";
  for (char& c : absolute) {
    if (c == '/') c = '\\';
  }
  struct TCase {
    std::string Target;
    // Empty when nothing may be opened.
    std::optional<std::string> Opened;
  };
  const TCase cases[] = {
      {"http://x", "http://x"},
      {"https://x/?a=b", "https://x/?a=b"},
      {"ftp://x", "ftp://x"},
      {"HTTP://x", std::nullopt},
      {"Https://x", std::nullopt},
      {"mailto:a@b", std::nullopt},
      {"http:x", std::nullopt},
      // A game folder of that name is opened as its absolute path, never as the text.
      {"httpd\\x.exe", real + "/game/httpd/x.exe"},
      {"httpd\\y.exe", std::nullopt},
      {"-x", real + "/game/-x"},
      {"-y", std::nullopt},
      {"data\\sub", real + "/game/Data/Sub"},  // in any letter case
      {"Data/Sub/", real + "/game/Data/Sub"},
      {"Missing", std::nullopt},
      {"..\\outside", std::nullopt},  // never outside the game folder
      {absolute, real + "/game/Data"},
      {absolute + "\\Nope", std::nullopt},
      {"http://x\ny", std::nullopt},
      {"http://x\ty", std::nullopt},
      {"http://\x97\xE1.jp/", "http://\xE4\xBE\x8B.jp/"},  // "例" as UTF-8
      {"http://\x81", std::nullopt},  // a lead byte without its trail has no UTF-8 form
      {"", std::nullopt},
  };
  TCustomParam& t = Var("t", PT_STR);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target);
    Opened.clear();
    // The target goes in through a variable, so line breaks and broken characters need not pass
    // through the statement's own text.
    t.SetStr(c.Target);
    // A refused target ends without a script error too; what tells the cases apart is whether the
    // shell hook was called.
    EXPECT_EQ(Run("OpenUrl(t)"), "");
    if (c.Opened) {
      EXPECT_EQ(Opened, std::vector<std::string>{*c.Opened});
    } else {
      // The streamed text is evaluated only when the check fails, and then Opened has a first
      // element.
      EXPECT_TRUE(Opened.empty()) << Opened.front();
    }
  }
  FreeVrFiles();
  // Without a game folder only absolute folders and addresses are opened.
  Opened.clear();
  // The same relative name that could be found above now has no folder to start from.
  t.SetStr("Data");
  EXPECT_EQ(Run("OpenUrl(t)"), "");
  EXPECT_TRUE(Opened.empty());
}

// The whole way to the desktop: OpenUrl through the program's shell call to an xdg-open stub
// first on PATH, which writes each argument it gets on a line of its own.
TEST_F(BuiltinsSystem, OpenUrlReachesXdgOpenAsOneArgument) {
  test::TTempDir dir;
  const std::string stub = dir.File("xdg-open");
  // The stub fills args.tmp and then renames it, so once "args" exists it is complete. The stream
  // is a temporary, closed at the end of this statement, before the script is made executable and
  // run.
  std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                      << dir.File("args.tmp") << "\nmv " << dir.File("args.tmp") << " "
                      << dir.File("args") << "\n";
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  // Copied into a string before setenv, which may invalidate the pointer getenv gave.
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
  // Replaces the fixture's recording hook with the real shell call.
  ProjectHost().OpenInShell = [](const std::string& t) { platform::ShellOpen(t); };
  // The blank, quotes, "&", ";" and "$(id)" would be split or expanded if the text passed through
  // a command line. Arriving unchanged shows that it went over as a single argument.
  const std::string url = "https://example.org/a b?q=\"x\"&c='y';$(id)";
  Var("t", PT_STR).SetStr(url);
  EXPECT_EQ(Run("OpenUrl(t)"), "");
  std::string args;
  // The stub is a process of its own and may finish after Run returns. The wait is at most 500
  // times 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(dir.File("args")); ++i) ::usleep(10000);
  std::ifstream in(dir.File("args"), std::ios::binary);
  // Reads up to a zero byte, in effect the whole file, so a second argument would show as a second
  // line and fail the comparison.
  std::getline(in, args, '\0');
  // PATH belongs to the whole test process, so it is put back before the check.
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(args, url + "\n");
}

TEST_F(BuiltinsSystem, SetWallPaperFailsAndWritesNothing) {
  test::TTempDir dir;
  InitVrFiles();
  // The game folder is the empty temporary folder itself, so a file written there would show in
  // the check at the end.
  VrFileMan->GameFolder = dir.File("");
  TCustomParam& r = Var("r", PT_INT);
  // An empty name, and a name for which the game folder holds no file.
  for (const char* statement : {"r = SetWallPaper(\"\", 0)", "r = SetWallPaper(\"a.bmp\", 2)"}) {
    SCOPED_TRACE(statement);
    r.SetInt(7);
    EXPECT_EQ(Run(statement), "");
    EXPECT_EQ(r.GetInt(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  FreeVrFiles();
}

TEST_F(BuiltinsSystem, GetDisplayModeInsideTheTableOnly) {
  TCustomParam& r = Var("r", PT_INT);
  TCustomParam& w = Var("w", PT_INT);
  TCustomParam& h = Var("h", PT_INT);
  TCustomParam& b = Var("b", PT_INT);
  TCustomParam& f = Var("f", PT_INT);
  // Seeds the result and the four outputs with 7, which no mode below contains, so an untouched
  // variable can be told from a written one.
  auto reset = [&] {
    for (TCustomParam* v : {&r, &w, &h, &b, &f}) v->SetInt(7);
  };
  TModeScreen screen;
  // The two modes differ in each of the four numbers, so a wrong index or a swapped output shows.
  screen.Modes = {{640, 480, 16, 60, {}}, {800, 600, 32, 75, {}}};
  ScreenMan = &screen;
  // One step outside at either end, then the limits of a 32-bit integer. On failure the outputs
  // must stay at 7 and not be cleared.
  for (const char* index : {"-1", "2", "-2147483648", "2147483647"}) {
    SCOPED_TRACE(index);
    reset();
    EXPECT_EQ(Run(std::string("r = GetDisplayMode(") + index + ", w, h, b, f)"), "");
    EXPECT_EQ(r.GetInt(), 0);
    for (TCustomParam* v : {&w, &h, &b, &f}) EXPECT_EQ(v->GetInt(), 7);
  }
  reset();
  EXPECT_EQ(Run("r = GetDisplayMode(1, w, h, b, f)"), "");
  EXPECT_EQ(r.GetInt(), 1);
  EXPECT_EQ(w.GetInt(), 800);
  EXPECT_EQ(h.GetInt(), 600);
  EXPECT_EQ(b.GetInt(), 32);
  EXPECT_EQ(f.GetInt(), 75);
  // Unlinks the local screen before it goes away and leaves the case of no manager for the last
  // call.
  ScreenMan = nullptr;
  reset();
  EXPECT_EQ(Run("r = GetDisplayMode(0, w, h, b, f)"), "");
  EXPECT_EQ(r.GetInt(), 0);
  EXPECT_EQ(w.GetInt(), 7);
}

TEST_F(BuiltinsSystem, HistoryCountsByExactFormatName) {
  TCustomParam& r = Var("r", PT_INT);
  {
    // The inner block ends the life of these formats, so the calls after it run without a history
    // manager.
    test::TMemoryHistoryFormats formats;
    formats.Formats["Main"].Entries = {"a", "b", "c"};
    formats.Formats["Main"].MaxCount = 100;
    struct TCase {
      const char* Statement;
      std::int32_t Result;
    };
    // The order matters. The set on "main" gives 0 and must leave 100 in "Main"; the set on "Main"
    // gives 1, and the next read gives 7. An unknown name reads as -1, which keeps it apart from
    // an empty history.
    const TCase cases[] = {
        {"r = GetHistoryCount(\"Main\")", 3},      {"r = GetHistoryCount(\"main\")", -1},
        {"r = GetHistoryCount(\"MAIN\")", -1},     {"r = GetHistoryMaxCount(\"Main\")", 100},
        {"r = GetHistoryMaxCount(\"main\")", -1},  {"r = SetHistoryMaxCount(\"main\", 5)", 0},
        {"r = GetHistoryMaxCount(\"Main\")", 100}, {"r = SetHistoryMaxCount(\"Main\", 7)", 1},
        {"r = GetHistoryMaxCount(\"Main\")", 7},   {"r = GetHistoryCount(\"Other\")", -1},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Statement);
      // None of the expected results, so each must come from the statement just run.
      r.SetInt(12345);
      EXPECT_EQ(Run(c.Statement), "");
      EXPECT_EQ(r.GetInt(), c.Result);
    }
  }
  // Without the manager there is no format to find.
  EXPECT_EQ(Run("r = GetHistoryMaxCount(\"\")"), "");
  EXPECT_EQ(r.GetInt(), -1);
  EXPECT_EQ(Run("r = SetHistoryMaxCount(\"\", 3)"), "");
  EXPECT_EQ(r.GetInt(), 0);
}

TEST_F(BuiltinsSystem, CalcRunsItsTextOnTheSameVariables) {
  TCustomParam& r = Var("r", PT_STR);
  TCustomParam& x = Var("x", PT_INT);
  struct TCase {
    const char* Statement;
    const char* Result;
    std::int32_t X;
  };
  // The cases share x and depend on their order: 42 from the fourth, 43 from the fifth, and still
  // 43 after the division by zero. Blank text and text that does not compile give "", while text
  // that was started gives "TRUE".
  const TCase cases[] = {
      {"r = Calc(\"\")", "", 0},
      {"r = Calc(\"   \")", "", 0},
      {"r = Calc(\"x = (1 +\")", "", 0},  // a syntax error
      {"r = Calc(\"x = 2 * 21\")", "TRUE", 42},
      {"r = Calc(\"  x = x + 1  \")", "TRUE", 43},
      // An error while it runs ends it silently: the text still ran.
      {"r = Calc(\"x = 1 / 0\")", "TRUE", 43},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    r.SetStr("before");
    // Errors inside the text stay inside Calc, so the outer statement ends without one in each
    // case.
    EXPECT_EQ(Run(c.Statement), "");
    EXPECT_EQ(r.GetStr(), c.Result);
    EXPECT_EQ(x.GetInt(), c.X);
  }
}

TEST_F(BuiltinsSystem, CalcOfItselfEndsAtTheNestingLimit) {
  TCustomParam& s = Var("s", PT_STR);
  TCustomParam& r = Var("r", PT_STR);
  // The text calls Calc on the variable that holds it, so each run starts another until the depth
  // limit stops them.
  s.SetStr("Calc(s)");
  EXPECT_EQ(Run("r = Calc(s)"), "");
  // The innermost run fails at the depth limit; each run above it ran its text.
  EXPECT_EQ(r.GetStr(), "TRUE");
  // The same recursion with an assignment at each level; the outer statement must again end
  // without an error.
  s.SetStr("r = Calc(s)");
  EXPECT_EQ(Run("Calc(s)"), "");
}

}  // namespace
