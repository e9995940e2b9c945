// The demo game run headless by orvirun's run mode (the real host over the null platform layers):
// its frames, written as PNG, against the oracle that composes the layer colour and libpng's
// decoding of the pictures beside the game; the clicks, the message they bring and the end of the
// game; the same run at 16 bits; and the failures of a game that is missing, empty or damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_oracle.h"
#include "demo/demo_game.h"
#include "platform/charset.h"
#include "support/settings_writer.h"
#include "support/temp_dir.h"
#include "tools/orvirun/runner.h"

namespace orvi::test {
namespace {

namespace fs = std::filesystem;
using namespace orvi::demo;

// A click at (x, y): the move on frame `frame`, the press on the next, the release on the one
// after.
std::string Click(std::int32_t frame, std::int32_t x, std::int32_t y) {
  return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(frame + 1) + " down left\n" + std::to_string(frame + 2) + " up\n";
}

// Inside the first picture's opaque band, inside the second's opaque centre, and outside both.
constexpr std::int32_t kOnLogoX = kLogoLeft + 24, kOnLogoY = kLogoTop + kLogoHeight / 2;
constexpr std::int32_t kOnLogo2X = kMovedLeft + kLogo2Width / 2;
constexpr std::int32_t kOnLogo2Y = kMovedTop + kLogo2Height / 2;

// Three clicks on the message window from frame `frame` on, ten frames apart: the second and
// third pages, then the end of the game.
std::string MessageClicks(std::int32_t frame) {
  std::string text;
  for (std::int32_t i = 0; i < 3; ++i)
    text += Click(frame + 10 * i, kMesLeft + kMesWidth / 2, kMesTop + kMesHeight - 8);
  return text;
}

class DemoHeadless : public testing::Test {
 protected:
  using TRun = TDemoRun;

  // orvirun over the demo with this input, the frames and the options given; its outputs in the
  // test's folder.
  TRun Run(const std::string& input, std::vector<std::string> options,
           const std::string& game = "") {
    return RunDemo(m_dir.Path().string(), input, options, game);
  }
  TRgbFrame Frame(std::int32_t frame) const {
    return ReadPngRgb(run::FramePngName(m_dir.File("out.png"), frame));
  }
  static TRgbFrame First() {
    return ComposeFrame(DemoFile(kLogoPng), kLogoLeft, kLogoTop, kLayerColor);
  }
  static TRgbFrame Moved() {
    return ComposeFrame(DemoFile(kLogo2Png), kMovedLeft, kMovedTop, kLayerColor);
  }

  TTempDir m_dir;
};

// The click counter's entry in the variables' JSON.
std::string Clicks(std::int32_t n) {
  return "{\"name_hex\": \"636c69636b73\", \"kind\": 1, \"count\": 1, \"value\": " +
         std::to_string(n) + "}";
}

TEST_F(DemoHeadless, TheFirstFramesShowTheLogoOnTheLayerColour) {
  const TRun run = Run("", {"--frames", "3", "--png-at", "2,3"});
  EXPECT_EQ(run.Code, 1) << run.Err;  // still running after the frames
  const TRgbFrame expected = First();
  ASSERT_GT(expected.Width, 0);
  EXPECT_EQ(FrameDifference(expected, Frame(2)), "");
  EXPECT_EQ(FrameDifference(expected, Frame(3)), "");
  // --png is the frame after the last.
  EXPECT_EQ(FrameDifference(expected, ReadPngRgb(m_dir.File("out.png"))), "");
  EXPECT_NE(run.Variables.find(Clicks(0)), std::string::npos) << run.Variables;
}

TEST_F(DemoHeadless, AClickOnTheLogoMovesItAndChangesItsPicture) {
  const TRun run = Run(Click(9, kOnLogoX, kOnLogoY), {"--frames", "14", "--png-at", "11,12,14"});
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(FrameDifference(Moved(), Frame(12)), "");
  EXPECT_EQ(FrameDifference(Moved(), Frame(14)), "");
  EXPECT_NE(run.Variables.find(Clicks(1)), std::string::npos) << run.Variables;
  // The handler page ran as an event.
  EXPECT_NE(run.Trace.find("\"page_hex\": \"636c69636b2e717362\""), std::string::npos) << run.Trace;
}

TEST_F(DemoHeadless, AClickOutsideTheLogoChangesNothing) {
  struct TCase {
    const char* Name;
    std::string Input;
  };
  const TCase kCases[] = {
      {"beside it", Click(9, kLogoLeft - 20, kLogoTop + 10)},
      {"far below", Click(9, 20, kSceneHeight - 20)},
      {"the right button on it", "9 move " + std::to_string(kOnLogoX) + " " +
                                     std::to_string(kOnLogoY) + "\n10 down right\n11 up\n"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Run(c.Input, {"--frames", "14", "--png-at", "12"});
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_EQ(FrameDifference(First(), Frame(12)), "");
    EXPECT_NE(run.Variables.find(Clicks(0)), std::string::npos) << run.Variables;
  }
}

TEST_F(DemoHeadless, TheSecondClickBringsTheMessageWhoseLastPageEndsTheGame) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::string clicks = Click(9, kOnLogoX, kOnLogoY) + Click(19, kOnLogo2X, kOnLogo2Y);
  // The second click no longer ends the game: the message comes, and the game waits on it.
  TRun run = Run(clicks, {"--frames", "100", "--png-at", "19,20"});
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_NE(run.Variables.find(Clicks(2)), std::string::npos) << run.Variables;
  // The frames before the second press are as they were; the message begins in its frame.
  EXPECT_EQ(FrameDifference(Moved(), Frame(19)), "");
  EXPECT_NE(FrameDifference(Moved(), Frame(20)), "");
  EXPECT_NE(FrameDifference(Moved(), ReadPngRgb(m_dir.File("out.png"))), "");
  // A click on the message window for each of its three pages: the last one ends the game,
  // far before the limit, with the window emptied.
  run = Run(clicks + MessageClicks(40), {"--frames", "200"});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Variables.find("\"stop\": true, \"fatal\": false}"), std::string::npos)
      << run.Variables;
  EXPECT_EQ(run.Err.find("orvirun:"), std::string::npos) << run.Err;
}

TEST_F(DemoHeadless, At16And15BitsTheFramesAreTheOracleAtThatDepth) {
  for (const std::int32_t bits : {16, 15}) {
    SCOPED_TRACE(bits);
    const TRun run = Run(Click(9, kOnLogoX, kOnLogoY),
                         {"--frames", "12", "--png-at", "2,12", "--depth", std::to_string(bits)});
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_EQ(FrameDifference(ToDepth(First(), bits), Frame(2)), "");
    EXPECT_EQ(FrameDifference(ToDepth(Moved(), bits), Frame(12)), "");
    // The colours lose bits at this depth: the oracle at 32 bits is not what shows.
    EXPECT_NE(FrameDifference(First(), Frame(2)), "");
  }
}

TEST_F(DemoHeadless, TwoRunsOfTheSameInputGiveTheSameOutputs) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::string input = Click(9, kOnLogoX, kOnLogoY) +
                            "13 wheel down\n14 key 0x20 down\n"
                            "15 key 32 up\n16 wheel up\n" +
                            Click(19, kOnLogo2X, kOnLogo2Y) + MessageClicks(40);
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<TRun> runs;
  for (int i = 0; i < 2; ++i) {
    runs.push_back(Run(input, {"--frames", "200", "--png-at", "5,12,18,36,45,55"}));
    EXPECT_EQ(runs.back().Code, 0) << runs.back().Err;
    for (const std::int32_t frame : {5, 12, 18, 36, 45, 55})
      pictures.push_back(ReadFileBytes(run::FramePngName(m_dir.File("out.png"), frame)));
    pictures.push_back(ReadFileBytes(m_dir.File("out.png")));
  }
  EXPECT_EQ(runs[0].Trace, runs[1].Trace);
  EXPECT_FALSE(runs[0].Trace.empty());
  const std::size_t perRun = pictures.size() / 2;
  for (std::size_t i = 0; i < perRun; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(pictures[i].empty());
    EXPECT_EQ(pictures[i], pictures[i + perRun]);
  }
}

// A picture that cannot be written fails the run as any output does.
TEST_F(DemoHeadless, APictureThatCannotBeWrittenFailsTheRun) {
  std::ostringstream out, err;
  EXPECT_EQ(
      run::Main({DemoFolder(), "--frames", "2", "--png", m_dir.File("none/out.png")}, out, err), 2);
  EXPECT_NE(err.str().find(m_dir.File("none/out.png") + ": cannot write"), std::string::npos)
      << err.str();
}

// The input file's lines and the picture options: a malformed line is refused with its number,
// as bad usage is.
TEST(DemoRunOptions, InputLinesAndPictureOptions) {
  struct TCase {
    const char* Text;
    bool Ok;
    const char* Error;
  };
  const TCase kCases[] = {
      {"1 move 3 4\n2 down left\n2 down right\n2 down middle\n3 up\n", true, ""},
      {"4 wheel up\n4 wheel down\n5 key 13 down\n5 key 0x0d up\r\n\n# a note\n", true, ""},
      {"1 move 3\n", false, "line 1:"},
      {"1 up\n0 up\n", false, "line 2:"},
      {"1 up\n\n2 down both\n", false, "line 3:"},
      {"1 key 256 down\n", false, "line 1:"},
      {"1 key 0x100 down\n", false, "line 1:"},
      {"1 key -1 down\n", false, "line 1:"},
      {"1 key 13 press\n", false, "line 1:"},
      {"1 wheel left\n", false, "line 1:"},
      {"x up\n", false, "line 1:"},
      {"1 jump\n", false, "line 1:"},
      {"12 up\n10 down left\n", false, "line 2:"},
      {"3 up\n3 down left\n4 up\n", true, ""},
      {"3 save 1\n4 load 1\n5 save 0\n5 load 999\n", true, ""},
      {"3 save\n", false, "line 1:"},
      {"3 save 1000\n", false, "line 1:"},
      {"3 up\n3 load -1\n", false, "line 2:"},
      {"3 load one\n", false, "line 1:"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Text);
    std::vector<run::TInputLine> lines;
    std::string error;
    EXPECT_EQ(run::ParseInput(c.Text, lines, error), c.Ok) << error;
    if (!c.Ok) {
      EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    }
  }
  std::vector<run::TInputLine> lines;
  std::string error;
  ASSERT_TRUE(run::ParseInput("7 move 10 -2\n8 key 0x41 up\n", lines, error));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Frame, 7);
  EXPECT_EQ(lines[0].X, 10);
  EXPECT_EQ(lines[0].Y, -2);
  EXPECT_EQ(lines[1].Key, 0x41);
  EXPECT_EQ(lines[1].Kind, run::TInputLine::TKind::KeyUp);

  EXPECT_EQ(run::FramePngName("a/out.png", 12), "a/out.12.png");
  EXPECT_EQ(run::FramePngName("a.b/out", 3), "a.b/out.3");
  EXPECT_EQ(run::FramePngName(".png", 3), ".png.3");

  struct TArgs {
    std::vector<std::string> Args;
    bool Ok;
  };
  const TArgs kArgs[] = {
      {{"g", "--depth", "15"}, true},
      {{"g", "--depth", "16"}, true},
      {{"g", "--depth", "24"}, false},
      {{"g", "--png", "o.png", "--png-at", "1,2,30"}, true},
      {{"g", "--png", "o.png", "--png-at", "0"}, false},
      {{"g", "--png", "o.png", "--png-at", "1,,2"}, false},
      {{"g", "--png-at", "1"}, false},  // no name for the pictures
      {{"g", "--input"}, false},
  };
  for (const TArgs& c : kArgs) {
    run::TRunOptions options;
    error.clear();
    EXPECT_EQ(run::ParseArguments(c.Args, options, error), c.Ok) << c.Args.back();
  }
  // A bad input file is bad usage: exit 2, with the line.
  TTempDir dir;
  WriteFileBytes(dir.File("in.txt"), {'1', ' ', 'u', 'p', '\n', '2', ' ', 'u', 'x', '\n'});
  std::ostringstream out, err;
  EXPECT_EQ(run::Main({DemoFolder(), "--input", dir.File("in.txt")}, out, err), 2);
  EXPECT_NE(err.str().find("line 2:"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("usage:"), std::string::npos) << err.str();
}

// A game that is missing, empty or damaged: orvirun's status and what it says.
TEST_F(DemoHeadless, GamesThatCannotRun) {
  // No settings file at all: the game stops without a box, not fatally; the folder holds no game.
  const std::string empty = m_dir.File("nogame");
  fs::create_directories(empty);
  std::ostringstream out, err;
  EXPECT_EQ(run::Main({empty}, out, err), 2);
  EXPECT_NE(err.str().find(empty + ": the folder holds no game"), std::string::npos) << err.str();
  run::TRunOptions options;
  options.Game = empty;
  std::ostringstream log;
  run::TRunResult r = run::RunGame(options, log, nullptr);
  EXPECT_TRUE(r.Stop);
  EXPECT_FALSE(r.Fatal);
  EXPECT_TRUE(r.NoGame);
  EXPECT_EQ(log.str().find(platform::Cp932ToUtf8("警告")), std::string::npos) << log.str();

  // An empty settings file: the warning box, logged, and a fatal stop.
  const std::string blank = m_dir.File("blank");
  fs::create_directories(blank);
  WriteFileBytes(blank + "/orvi.qpb", {});
  log.str("");
  options.Game = blank;
  r = run::RunGame(options, log, nullptr);
  EXPECT_TRUE(r.Fatal);
  EXPECT_FALSE(r.NoGame);
  EXPECT_NE(log.str().find(platform::Cp932ToUtf8("警告: プロジェクトがありません")),
            std::string::npos)
      << log.str();
  std::ostringstream err2;
  EXPECT_EQ(run::Main({blank}, out, err2), 2);

  // The demo's archive cut in half: a fatal stop, and no crash.
  const std::vector<std::uint8_t> whole = ReadFileBytes(DemoFile("game.dat"));
  ASSERT_GT(whole.size(), 100u);
  const std::string cut = m_dir.File("cut");
  fs::create_directories(cut);
  WriteFileBytes(cut + "/game.dat",
                 std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  log.str("");
  options.Game = cut;
  options.Frames = 30;
  r = run::RunGame(options, log, nullptr);
  EXPECT_TRUE(r.Fatal) << log.str();
  EXPECT_TRUE(r.Stop);
}

}  // namespace
}  // namespace orvi::test
