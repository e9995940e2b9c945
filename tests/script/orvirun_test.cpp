// The headless runner: its command line, its trace lines, and whole runs of small games.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/records.h"
#include "core/scramble_settings.h"
#include "project_fixture.h"
#include "support/archive_fixture.h"
#include "support/script_writer.h"
#include "tools/orvirun/runner.h"

namespace orvi::test {
namespace {

using run::TRunOptions;

// Each row is parsed with fresh options. The first row pins the default of 100000 frames and an
// empty dump name. The failing rows cover no game at all, an option without its value, a negative
// or non-numeric frame count, an unknown option and a second game name.
TEST(ProjectRunner, Arguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int frames;
    const char* dump;
  };
  const Case cases[] = {
      {{"game"}, true, 100000, ""},
      {{"game", "--frames", "5", "--dump-vars", "v.json", "--trace", "t.json"}, true, 5, "v.json"},
      {{}, false, 0, ""},
      {{"game", "--frames"}, false, 0, ""},
      {{"game", "--frames", "-1"}, false, 0, ""},
      {{"game", "--frames", "x"}, false, 0, ""},
      {{"game", "--colour"}, false, 0, ""},
      {{"game", "other"}, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TRunOptions options;
    std::string error;
    EXPECT_EQ(run::ParseArguments(c.args, options, error), c.ok);
    // The error text and the result must agree: a refusal has to give a reason, and an accepted
    // command line must leave the text empty.
    EXPECT_EQ(error.empty(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(options.Game, "game");
    EXPECT_EQ(options.Frames, c.frames);
    EXPECT_EQ(options.DumpVars, c.dump);
  }
}

TEST(ProjectRunner, TraceLines) {
  struct Case {
    const char* line;
    bool ok;
    const char* page;
    std::int32_t number;
  };
  // The number comes from the last pair of brackets, so a page name may hold brackets of its own:
  // "on(click).qsb(3)" gives page "on(click).qsb" and number 3, with the "<Event>" mark dropped. A
  // line without a bracketed number or without the " : " separator is refused.
  const Case cases[] = {
      {"0000001a : start.qsb(12)", true, "start.qsb", 12},
      {"0000001a : <Event>on(click).qsb(3)", true, "on(click).qsb", 3},
      {"0000001a : <Event>gone.qsb:ファイルがありません", false, "", 0},
      {"0000001a : page(x)", false, "", 0},
      {"no separator(1)", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run::TTracePoint point;
    EXPECT_EQ(run::ParseTraceLine(c.line, point), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(point.first, c.page);
    EXPECT_EQ(point.second, c.number);
  }
}

// Runs games through RunGame inside the test process, each from a folder of its own. The recorder
// and its list are process-wide, so SetUp empties the list and TearDown takes the recorder out
// again for the tests that follow.
class ProjectRun : public testing::Test {
 protected:
  void SetUp() override {
    m_game = (m_dir.Path() / "game").string();
    std::filesystem::create_directories(m_game);
    InstallRecorder();
    RecordedRuns().clear();
  }
  void TearDown() override { RemoveRecorder(); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteFileBytes(m_game + "/" + name, bytes);
  }
  // The low frame limit keeps a game that does not end from running on. Pass null for the
  // variables when the test does not look at them. Log text gathers in m_log over several runs of
  // one test.
  run::TRunResult Run(std::string* variables, int frames = 100) {
    TRunOptions options;
    options.Game = m_game;
    options.Frames = frames;
    options.Trace = "on";
    return run::RunGame(options, m_log, variables);
  }
  TTempDir m_dir;
  std::string m_game;
  std::ostringstream m_log;
};

// The variables list without the system variables' entries, which depend on the clock.
std::string UserVariables(const std::string& json) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < json.size()) {
    const std::size_t end = json.find('\n', start);
    // The last line may lack a newline; npos as the length then takes the rest of the text.
    const std::string line = json.substr(start, end == std::string::npos ? end : end - start);
    if (line.find("\"system\": true") == std::string::npos) lines.push_back(line);
    start = end == std::string::npos ? json.size() : end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Dropping the system entries can leave the last user entry with a comma that used to separate
    // it from them. When the next kept line starts with "]", that comma goes, so the expected
    // texts can be written as a plain list.
    const bool closes = i + 1 < lines.size() && lines[i + 1].rfind("]", 0) == 0;
    if (closes && !line.empty() && line.back() == ',') line.pop_back();
    out += line + "\n";
  }
  // A list that held nothing but system entries is left as "[", a newline and "]". It is folded to
  // "[]", so a run with no user variables compares equal whether or not system entries were
  // written.
  const std::string empty = "{\"variables\": [\n]";
  if (out.rfind(empty, 0) == 0) out = "{\"variables\": []" + out.substr(empty.size());
  return out;
}

TEST_F(ProjectRun, TerminateEndsTheRunAndTheExitPageRuns) {
  TSettingsWriter settings;
  settings.ExitPage = "exit.qsb";
  // One variable of each of the four kinds, to check how each is written. The text value holds a
  // character whose second Shift_JIS byte is 0x5C, the backslash, followed by a quote, so escaping
  // byte by byte would damage it.
  settings.Variables = {{1, "n", 42, 0, 0, "", {}},
                        {2, "f", 0, 1.5L, 0, "", {}},
                        {3, "b", 0, 0, 1, "", {}},
                        {4, "s", 0, 0, 0, "表\"", {}}};
  Write("orvi.qpb", settings.Bytes());
  TPageBuilder start;
  start.Commands = {RecordCommand("a", 1), PlainCommand(45, 2), RecordCommand("after", 3)};
  Write("start.qsb", start.Bytes());
  TPageBuilder exit;
  exit.Commands = {RecordCommand("exit", 7)};
  Write("exit.qsb", exit.Bytes());
  std::string variables;
  const run::TRunResult r = Run(&variables);
  EXPECT_TRUE(r.Stop);
  EXPECT_FALSE(r.Fatal);
  EXPECT_EQ(r.Frames, 1);
  EXPECT_EQ(RecordedRuns(), (std::vector<std::string>{"a", "exit"}));
  const std::vector<run::TTracePoint> trace = {{"start.qsb", 1}, {"start.qsb", 2}, {"exit.qsb", 7}};
  EXPECT_EQ(r.Trace, trace);
  // Names are written as hex of their bytes, so "n" is 6e. "ext" is the 10-byte extended float,
  // lowest byte first: for 1.5 the mantissa c000000000000000 is 1.5 and the exponent 3fff is the
  // bias itself, a factor of 1. The text is shown in UTF-8 with its quote escaped, and "hex" keeps
  // the stored bytes 95 5c 22.
  EXPECT_EQ(UserVariables(variables),
            "{\"variables\": [\n"
            "  {\"name_hex\": \"6e\", \"kind\": 1, \"count\": 1, \"value\": 42},\n"
            "  {\"name_hex\": \"66\", \"kind\": 2, \"count\": 1, \"value\": 1.5, \"ext\": "
            "\"00000000000000c0ff3f\"},\n"
            "  {\"name_hex\": \"62\", \"kind\": 3, \"count\": 1, \"value\": true},\n"
            "  {\"name_hex\": \"73\", \"kind\": 4, \"count\": 1, \"value\": \"\xe8\xa1\xa8\\\"\", "
            "\"hex\": \"955c22\"}\n"
            "], \"stop\": true, \"fatal\": false}\n");
  // Every system variable follows, as the game read it in its last frame.
  std::size_t systems = 0;
  // Stepping one past the start of each match keeps the search from finding the same entry again.
  for (std::size_t at = 0; (at = variables.find("\"system\": true", at)) != std::string::npos; ++at)
    ++systems;
  EXPECT_EQ(systems, 51u);
  EXPECT_NE(
      variables.find("\"ext\": \"35c26821a2da0fc90040\", \"name\": \"@Pi\", \"system\": true}"),
      std::string::npos);
  // The missing comma and the closing bracket show that this entry is the last of the list.
  EXPECT_NE(variables.find("\"name\": \"@StackCount\", \"system\": true}\n]"), std::string::npos);
  EXPECT_EQ(run::TraceJson({{"a", 1}}),
            "{\"trace\": [\n  {\"page_hex\": \"61\", \"line\": 1}\n]}\n");
  EXPECT_FALSE(std::filesystem::exists(m_game + "/save.dat"));
}

// The run reads the game's "save.dat" through a private copy and writes only the copy: the
// game folder ends as it was, whatever the game saves or loads.
TEST_F(ProjectRun, TheGamesSaveFileIsReadThroughACopyAndNeverWritten) {
  TSettingsWriter settings;
  Write("orvi.qpb", settings.Bytes());
  TScriptWriter start("start.qsb");
  // The slot number 1 asked for here matches the end of the archive entry's name, GAMESAVEDATA1,
  // built below.
  start.Raw(39, {ExprField("1")});  // GameLoad
  Write("start.qsb", start.Bytes());
  TMemoryStream head;
  WriteStreamInt(head, 144);
  WriteStreamString(head, "slot one");
  const std::vector<std::uint8_t> save =
      BuildArchive(102, {{"GAMESAVEDATA1", {head.Memory(), head.Memory() + head.GetSize()}, 1}});
  Write("save.dat", save);
  const run::TRunResult r = Run(nullptr);
  // The slot was found in the copy; the headless run has no scene to restore it into.
  EXPECT_TRUE(r.Fatal);
  EXPECT_NE(m_log.str().find("\xe3\x81\x93\xe3\x81\xae\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96"),
            std::string::npos)
      << m_log.str();
  EXPECT_EQ(ReadFileBytes(m_game + "/save.dat"), save);
  // The exact list of names also shows that the private copy is not left in the game folder. It is
  // sorted because a directory iterator gives its entries in no fixed order.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(m_game))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"orvi.qpb", "save.dat", "start.qsb"}));
}

TEST_F(ProjectRun, EndsWithTheMainLineOrTheFrameLimit) {
  TSettingsWriter settings;
  Write("orvi.qpb", settings.Bytes());
  TPageBuilder start;
  start.Commands = {RecordCommand("a", 1), RecordCommand("b", 2)};
  Write("start.qsb", start.Bytes());
  // No command here stops the game: running off the end of the start page ends the run, with Stop
  // still false. A limit of 0 returns before the first frame.
  run::TRunResult r = Run(nullptr);
  EXPECT_EQ(r.Frames, 1);
  EXPECT_FALSE(r.Stop);
  EXPECT_EQ(RecordedRuns(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Run(nullptr, 0).Frames, 0);
}

// A game packed by a player with other scrambler values runs once the file beside it gives them.
TEST_F(ProjectRun, AGameWithItsOwnScramblerValues) {
  const TScrambleSettings theirs{69069, 777, 0x0F0F};
  TSettingsWriter settings;
  TPageBuilder start;
  start.Commands = {RecordCommand("packed", 1)};
  // The scrambler values are one shared setting, so the archive has to be built while the game's
  // own values are in place. They are put back before the run, which must then get them from the
  // file and not from what the test left behind.
  ScrambleSettings() = theirs;
  const std::vector<std::uint8_t> archive =
      BuildArchive(102, {{"orvi.qpb", settings.Bytes(), 3}, {"start.qsb", start.Bytes(), 3}});
  ScrambleSettings() = TScrambleSettings();
  // Neither the settings nor the start page is written as a loose file, so "packed" can only be
  // recorded if the archive was unscrambled with the right values.
  Write("game.dat", archive);
  const std::string text = FormatScrambleSettings(theirs);
  // The name is in capitals here and in small letters in the start-up failures test; the runner
  // has to find both.
  Write("SCRAMBLE.INI", std::vector<std::uint8_t>(text.begin(), text.end()));
  const run::TRunResult r = Run(nullptr);
  EXPECT_FALSE(r.Fatal) << m_log.str();
  EXPECT_EQ(RecordedRuns(), (std::vector<std::string>{"packed"}));
  EXPECT_EQ(ScrambleSettings(), TScrambleSettings());  // the run leaves the defaults behind
}

TEST_F(ProjectRun, StartUpFailures) {
  std::string variables;
  // No start page: the box is logged, and the run is over before a frame.
  TSettingsWriter settings;
  Write("orvi.qpb", settings.Bytes());
  run::TRunResult r = Run(&variables);
  EXPECT_TRUE(r.Stop);
  EXPECT_TRUE(r.Fatal);
  EXPECT_EQ(r.Frames, 0);
  EXPECT_NE(m_log.str().find("\xe8\xad\xa6\xe5\x91\x8a"), std::string::npos);  // 警告
  EXPECT_EQ(UserVariables(variables), "{\"variables\": [], \"stop\": true, \"fatal\": true}\n");
  // A settings file of a newer version raises at start-up.
  settings.Version = 118;
  Write("orvi.qpb", settings.Bytes());
  r = Run(nullptr);
  EXPECT_TRUE(r.Fatal);
  // A malformed file of scrambler values beside the game: named in the log, and no game runs.
  settings.Version = 117;
  Write("orvi.qpb", settings.Bytes());
  Write("scramble.ini", {'H', 'e', 'a', 'd', 'e', 'r', 'S', 'e', 'e', 'd', 'M', 'a', 's', 'k'});
  // The log still holds the text of the earlier runs; emptying it makes sure that the message
  // found below comes from this one.
  m_log.str("");
  r = Run(&variables);
  EXPECT_TRUE(r.Stop);
  EXPECT_TRUE(r.Fatal);
  EXPECT_EQ(r.Frames, 0);
  EXPECT_NE(m_log.str().find("/scramble.ini:line 1: not of the form Key = value"),
            std::string::npos)
      << m_log.str();
  EXPECT_EQ(UserVariables(variables), "{\"variables\": [], \"stop\": true, \"fatal\": true}\n");
  // A file that fails to parse must leave the shared scrambler values at their defaults.
  EXPECT_EQ(ScrambleSettings(), TScrambleSettings());
}

// The program's exit codes, with the reason on standard error: 0 the game ended, 1 it still runs
// after the frames, 2 a fatal stop, a start-up that stopped before the start page, an output that
// cannot be written, or bad arguments.
TEST_F(ProjectRun, ExitCodes) {
  TScriptWriter looping("loop.qsb");
  // The Calc stored without its continue flag ends the frame. The loop page passes one on each
  // round and so uses up its 3 frames, and the break page needs 2 frames where the exit page needs
  // 1.
  looping.Continuing(false).Calc("n = 1").Continuing(true).Jump("loop.qsb", 0);
  TScriptWriter exits("exit.qsb");
  exits.Calc("n = 1").Exit();
  TScriptWriter breaks("break.qsb");
  breaks.Continuing(false).Calc("n = 1").Continuing(true).Break("TRUE", -1).Calc("n = 2");
  TScriptWriter calls("call.qsb");
  calls.Call("damaged.qsb", 0, "", {});
  const std::vector<TScriptWriter*> pages = {&looping, &exits, &breaks, &calls};
  // Three bytes are too few for a page, so the call fails while the first frame runs. That is why
  // its row expects 1 frame, where the start-up failures expect 0.
  Write("damaged.qsb", {1, 2, 3});
  struct Case {
    const char* name;
    const char* start;  // the settings' start page; "" for no settings file
    std::vector<std::string> options;
    int code;
    int frames;          // -1: not looked at
    const char* reason;  // in standard error
  };
  const Case cases[] = {
      {"a final Exit ends the main line", "exit.qsb", {}, 0, 1, ""},
      {"so does a Break with nothing to return to", "break.qsb", {}, 0, 2, ""},
      {"still running after the frames", "loop.qsb", {"--frames", "3"}, 1, 3, "after 3 frames"},
      {"no start page", "none.qsb", {}, 2, 0, "before its start page"},
      {"no settings", "", {}, 2, 0, "before its start page"},
      {"a page that cannot be loaded", "call.qsb", {}, 2, 1, "on an error"},
      {"an output that cannot be written",
       "exit.qsb",
       {"--dump-vars", "/nonexistent/v.json"},
       2,
       -1,
       "/nonexistent/v.json: cannot write"},
      {"no such game", "exit.qsb", {"missing"}, 2, -1, "no such game folder"},
      {"bad arguments", "exit.qsb", {"--frames", "x"}, 2, -1, "usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings of the previous row must go first, or the row without settings would start that
    // row's game. Removing a file that is not there is not an error.
    std::filesystem::remove(m_game + "/orvi.qpb");
    if (*c.start != '\0') {
      TSettingsWriter settings;
      settings.StartPage = c.start;
      Write("orvi.qpb", settings.Bytes());
    }
    for (const TScriptWriter* page : pages) Write(page->Name, page->Bytes());
    std::vector<std::string> args = {m_game};
    // "missing" is a mark in the table and not an argument: the row runs with a folder that does
    // not exist in place of the game.
    if (!c.options.empty() && c.options[0] == "missing") {
      args = {m_game + "/missing"};
    } else {
      args.insert(args.end(), c.options.begin(), c.options.end());
    }
    std::ostringstream out, err;
    EXPECT_EQ(run::Main(args, out, err), c.code);
    // An empty reason is found in any text, so for the rows that end with 0 the check for the
    // "orvirun:" prefix is the one that counts.
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
    if (c.code == 0) {
      EXPECT_EQ(err.str().find("orvirun:"), std::string::npos) << err.str();
    }
    // Main gives back only the exit code, so the game is run again through RunGame to see its
    // frame count. Rows with -1 fail outside the game itself: with the unwritable output, for
    // instance, the game ends well and ExitCode would give 0 and not 2.
    if (c.frames < 0) continue;
    TRunOptions options;
    std::string error;
    ASSERT_TRUE(run::ParseArguments(args, options, error));
    const run::TRunResult r = run::RunGame(options, m_log, nullptr);
    EXPECT_EQ(r.Frames, c.frames);
    EXPECT_EQ(run::ExitCode(r), c.code);
  }
  // The outputs are written when asked for, and --help prints the usage.
  std::ostringstream out, err;
  EXPECT_EQ(run::Main({m_game, "--dump-vars", m_game + "/v.json"}, out, err), 0);
  EXPECT_TRUE(std::filesystem::exists(m_game + "/v.json"));
  EXPECT_EQ(run::Main({"--help"}, out, err), 0);
  // Both calls share one output stream, so usage text at its very start also shows that the run
  // before it printed nothing to standard output.
  EXPECT_EQ(out.str().rfind("usage: orvirun", 0), 0u);
}

}  // namespace
}  // namespace orvi::test
