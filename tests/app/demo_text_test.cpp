// The demo's message text through orvirun's run mode, at 32 and 16 bits, held to an oracle that
// places every character apart from the player's layout (JIS X 4051 line-breaking classes, cells
// as wide as the size) and draws it from FreeType's own 1-bit render of IPAGothic over the
// logo's libpng pixels: the pages revealed whole, the reveal frame by frame against the wait
// rule worked by hand, the clicks that go on, the history window, and a save and load across a
// page. The fonts come from the test's fonts.conf (FONTCONFIG_FILE); without IPAGothic the tests
// skip, and fail when CI=true.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_oracle.h"
#include "app/demo_text_oracle.h"
#include "core/streams.h"
#include "demo/demo_game.h"
#include "graphics/png.h"
#include "support/temp_dir.h"
#include "tools/orvirun/runner.h"

namespace orvi::test {
namespace {

using namespace orvi::demo;

constexpr const char* kIpaGothic = ORVI_TEST_IPAG_FILE;

// A press of `button` at (x, y): the move on frame `frame`, the press on the next, the release
// on the one after.
std::string Click(std::int32_t frame, std::int32_t x, std::int32_t y, const char* button = "left") {
  return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(frame + 1) + " down " + button + "\n" + std::to_string(frame + 2) + " up\n";
}

// The two clicks on the picture that bring the message (as the headless run's tests click).
std::string LogoClicks() {
  return Click(9, kLogoLeft + 24, kLogoTop + kLogoHeight / 2) +
         Click(19, kMovedLeft + kLogo2Width / 2, kMovedTop + kLogo2Height / 2);
}

// Inside the message window, below its text.
constexpr std::int32_t kOnMesX = kMesLeft + kMesWidth / 2, kOnMesY = kMesTop + kMesHeight - 8;

using TRun = TDemoRun;

class DemoText : public testing::Test {
 protected:
  void SetUp() override {
    if (!DemoFontReady()) return;
    ASSERT_TRUE(JisTableReady()) << "iconv cannot convert the line-breaking table to CP932";
    m_pages.clear();
    for (const std::vector<TOracleChar>& chars : DemoMessagePages())
      m_pages.push_back(PlacePage(chars, kMesWidth, kFontSize, kLineSpace));
  }

  TRun Run(const std::string& input, const std::vector<std::int32_t>& frames, std::int32_t last,
           std::int32_t depth = 32) {
    std::string at;
    for (const std::int32_t k : frames) at += (at.empty() ? "" : ",") + std::to_string(k);
    std::vector<std::string> options = {"--frames", std::to_string(last), "--depth",
                                        std::to_string(depth)};
    if (!at.empty()) {
      options.push_back("--png-at");
      options.push_back(at);
    }
    return RunDemo(m_dir.Path().string(), input, options);
  }
  TRgbFrame Frame(std::int32_t frame) const {
    return ReadPngRgb(run::FramePngName(m_dir.File("out.png"), frame));
  }
  // Composed once: every frame the tests compare starts from it.
  static const TRgbFrame& Moved() {
    static const TRgbFrame moved =
        ComposeFrame(DemoFile(kLogo2Png), kMovedLeft, kMovedTop, kLayerColor);
    return moved;
  }
  // The moved logo with `shown` characters of page `page` in the message window, at `bits`.
  TRgbFrame WithPage(std::size_t page, std::size_t shown = SIZE_MAX, std::int32_t bits = 32) const {
    TRgbFrame frame = ToDepth(Moved(), bits);
    DrawPage(frame, m_pages[page], kIpaGothic, kFontSize, kMesLeft, kMesTop, kMesWidth, kMesHeight,
             TextColorAtDepth(kFontColor, bits), shown);
    return frame;
  }
  std::int32_t Shown(const TRgbFrame& frame, std::size_t page) const {
    return CountInkedCells(frame, Moved(), m_pages[page], kMesLeft, kMesTop);
  }

  // The first frame that shows a character of the message, found by a run of its own.
  std::int32_t FirstTextFrame() {
    std::vector<std::int32_t> frames;
    for (std::int32_t k = 20; k <= 40; ++k) frames.push_back(k);
    const TRun run = Run(LogoClicks(), frames, 40);
    EXPECT_EQ(run.Code, 1) << run.Err;
    for (const std::int32_t k : frames) {
      if (Shown(Frame(k), 0) > 0) return k;
    }
    ADD_FAILURE() << "no frame up to 40 shows the message";
    return 40;
  }

  TTempDir m_dir;
  std::vector<TOraclePage> m_pages;
};

// How many times the message window's page-end handler ran: its variable in the JSON.
bool PlayedIs(const std::string& variables, int n) {
  return variables.find("{\"name_hex\": \"706c61796564\", \"kind\": 1, \"count\": 1, \"value\": " +
                        std::to_string(n) + "}") != std::string::npos;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The page-end handler's page name in the trace, which has it twice for each run: its dispatch
// as an event and its one command.
const std::string kPlayedHex = "\"page_hex\": \"706c617965642e717362\"";
// The left-click page of the message window, "next.qsb".
const std::string kNextHex = "\"page_hex\": \"6e6578742e717362\"";

TEST_F(DemoText, TheOracleBreaksRowsByTheLineBreakingClasses) {
  ORVI_REQUIRE_DEMO_FONT();
  // The rows' first characters as the oracle's classes give them: a full stop and a closing
  // bracket each pull the character before them down, an opening bracket moves to the next
  // row, and the Latin word after a kana starts a row. These are what the frames below hold
  // the player to.
  const std::vector<std::vector<std::int32_t>> starts = {{0, 23}, {0, 22, 44}, {0, 22, 45}};
  for (std::size_t p = 0; p < m_pages.size(); ++p) {
    SCOPED_TRACE(p);
    std::vector<std::int32_t> got;
    for (const std::vector<std::int32_t>& row : m_pages[p].Rows) got.push_back(row.front());
    EXPECT_EQ(got, starts[p]);
  }
  EXPECT_EQ(JisClass(0x8175), 1);  // 「
  EXPECT_EQ(JisClass(0x8176), 2);  // 」
  EXPECT_EQ(JisClass(0x8142), 6);  // 。
  EXPECT_EQ(JisClass(0x8141), 7);  // 、
  // A byte that is a trail byte of one of them is a letter of its own.
  EXPECT_EQ(JisClass('B'), 27);
}

TEST_F(DemoText, EachPageRevealedWholeEqualsTheOracleAt32And16Bits) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::int32_t first = FirstTextFrame();
  // Each page has fewer than 60 characters, 40 ms apart: 150 frames reveal it whole.
  const std::int32_t page2 = first + 160, page3 = page2 + 160, end = page3 + 160;
  const std::string input = LogoClicks() + Click(page2 - 3, kOnMesX, kOnMesY) +
                            Click(page3 - 3, kOnMesX, kOnMesY) + Click(end - 3, kOnMesX, kOnMesY);
  for (const std::int32_t bits : {32, 16}) {
    SCOPED_TRACE(bits);
    const TRun run = Run(input, {page2 - 4, page3 - 4, end - 4}, end + 10, bits);
    // The click after the last page emptied the window and ended the game.
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Variables.find("\"stop\": true, \"fatal\": false}"), std::string::npos);
    // The last lines run are the left-click page's TextClr (its line 5) and Terminate (line 6).
    const std::string trace = run.Trace.substr(0, run.Trace.find_last_not_of("\n") + 1);
    EXPECT_TRUE(
        trace.ends_with(kNextHex + ", \"line\": 5},\n  {" + kNextHex + ", \"line\": 6}\n]}"))
        << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 200));
    const TRgbFrame p1 = WithPage(0, SIZE_MAX, bits), p2 = WithPage(1, SIZE_MAX, bits),
                    p3 = WithPage(2, SIZE_MAX, bits);
    EXPECT_EQ(FrameDifference(p1, Frame(page2 - 4)), "");
    EXPECT_EQ(FrameDifference(p2, Frame(page3 - 4)), "");
    EXPECT_EQ(FrameDifference(p3, Frame(end - 4)), "");
    // The oracle's text is there to be seen: without it the frame is not the same.
    EXPECT_NE(FrameDifference(ToDepth(Moved(), bits), Frame(page2 - 4)), "");
    // Each page was revealed to its end once.
    EXPECT_TRUE(PlayedIs(run.Variables, 3)) << run.Variables;
    EXPECT_EQ(Occurrences(run.Trace, kPlayedHex), 2 * 3u) << run.Trace;
  }
}

TEST_F(DemoText, TheRevealShowsACharacterEachFortyMillisecondsOfSixteenMillisecondFrames) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::int32_t first = FirstTextFrame();
  // The wait rule by hand: the first character shows at once; each one then holds the next for
  // 32 x 320 / 256 = 40 ms, and frames of 16 ms pay it off in 3, 2, 3, 2... frames as the
  // remainder carries over (40: 24, 8, -8 shows the next and leaves 32; 16, 0 shows the next).
  const std::int32_t kCounts[] = {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 7, 8, 8, 9};
  std::vector<std::int32_t> frames;
  for (std::int32_t j = -1; j < static_cast<std::int32_t>(std::size(kCounts)); ++j)
    frames.push_back(first + j);
  const TRun run = Run(LogoClicks(), frames, frames.back());
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(Shown(Frame(first - 1), 0), 0);
  for (std::size_t j = 0; j < std::size(kCounts); ++j) {
    SCOPED_TRACE(j);
    const TRgbFrame frame = Frame(first + static_cast<std::int32_t>(j));
    EXPECT_EQ(Shown(frame, 0), kCounts[j]);
    // And the characters shown are the first ones, drawn as the oracle draws them.
    EXPECT_EQ(FrameDifference(WithPage(0, static_cast<std::size_t>(kCounts[j])), frame), "");
  }
}

TEST_F(DemoText, AClickGoesOnToTheNextPageFromItsFirstCharacter) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::int32_t first = FirstTextFrame();
  struct TCase {
    const char* Name;
    std::int32_t Click;  // frames after the first text frame
    int Played;          // page ends before the second page
  };
  const TCase kCases[] = {{"while revealing", 20, 0}, {"after the end of the page", 110, 1}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::int32_t press = first + c.Click + 1;
    std::vector<std::int32_t> frames;
    for (std::int32_t k = press - 1; k <= press + 8; ++k) frames.push_back(k);
    const TRun run = Run(LogoClicks() + Click(press - 1, kOnMesX, kOnMesY), frames, press + 8);
    EXPECT_EQ(run.Code, 1) << run.Err;
    // Before the press the first page; the first frame without it shows the second page's
    // first character alone.
    EXPECT_GT(Shown(Frame(press - 1), 0), 0);
    std::int32_t shownAt = 0;
    for (std::int32_t k = press; k <= press + 4 && shownAt == 0; ++k) {
      if (Shown(Frame(k), 1) > 0) shownAt = k;
    }
    ASSERT_NE(shownAt, 0) << "the second page never showed";
    EXPECT_EQ(FrameDifference(WithPage(1, 1), Frame(shownAt)), "");
    EXPECT_EQ(Shown(Frame(shownAt + 3), 1), 2);
    EXPECT_TRUE(PlayedIs(run.Variables, c.Played)) << run.Variables;
    EXPECT_EQ(Occurrences(run.Trace, kPlayedHex), 2 * static_cast<std::size_t>(c.Played));
  }
}

// The rows of `pages`, in order, stacked from the top with the line spacing between them, as the
// history window shows them: each row at its own height, the next one right below it.
TOraclePage StackRows(const std::vector<TOraclePage>& pages, std::int32_t lineSpace) {
  TOraclePage out;
  std::int32_t top = 0;
  for (const TOraclePage& page : pages) {
    for (std::size_t r = 0; r < page.Rows.size(); ++r) {
      std::vector<std::int32_t> row;
      for (const std::int32_t i : page.Rows[r]) {
        TPlacedChar c = page.Chars[i];
        c.Y += top - page.RowTops[r];
        row.push_back(static_cast<std::int32_t>(out.Chars.size()));
        out.Chars.push_back(c);
      }
      out.Rows.push_back(row);
      out.RowTops.push_back(top);
      out.RowHeights.push_back(page.RowHeights[r]);
      top += page.RowHeights[r] + lineSpace;
    }
  }
  return out;
}

TEST_F(DemoText, ARightClickShowsTheHistoryOfThePagesLeftAndASecondOneHidesIt) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::int32_t first = FirstTextFrame();
  // The second page after the first has ended, the third after the second; both are revealed
  // whole before the history is asked for.
  const std::int32_t page2 = first + 110, page3 = page2 + 140, shown = page3 + 140;
  const std::int32_t hidden = shown + 20;
  const std::string input =
      LogoClicks() + Click(page2, kOnMesX, kOnMesY) + Click(page3, kOnMesX, kOnMesY) +
      Click(shown, kOnMesX, kOnMesY, "right") + Click(hidden, kOnMesX, kOnMesY, "right");
  for (const std::int32_t bits : {32, 16}) {
    SCOPED_TRACE(bits);
    const TRun run = Run(input, {shown - 1, shown + 10, hidden + 10}, hidden + 10, bits);
    EXPECT_EQ(run.Code, 1) << run.Err;
    const TRgbFrame before = Frame(shown - 1);
    EXPECT_EQ(FrameDifference(WithPage(2, SIZE_MAX, bits), before), "");
    // The history holds the pages the window has left, the first and the second; the third is
    // still pending. Its rows fill the history window from its top, one below the other.
    TRgbFrame expected = before;
    DrawPage(expected, StackRows({m_pages[0], m_pages[1]}, kLineSpace), kIpaGothic, kFontSize,
             kLogLeft, kLogTop, kLogWidth, kLogHeight, TextColorAtDepth(kFontColor, bits));
    EXPECT_EQ(FrameDifference(expected, Frame(shown + 10)), "");
    EXPECT_NE(FrameDifference(before, Frame(shown + 10)), "");
    // Hidden again: the frame before it exactly.
    EXPECT_EQ(FrameDifference(before, Frame(hidden + 10)), "");
  }
}

TEST_F(DemoText, AGameSavedOnAPageAndLoadedFromTheNextGoesOnWithTheSameFrames) {
  ORVI_REQUIRE_DEMO_FONT();
  const std::int32_t first = FirstTextFrame();
  // Saved once the second page is revealed whole (the time left before a character's next one
  // is no part of a save); in the second run the window then goes on to the third page and the
  // game is loaded from there. Both runs then click on to the third page, ten frames later.
  const std::int32_t page2 = first + 110, save = page2 + 150, page3 = save + 5, load = save + 20;
  const std::int32_t kAfter = 40, kClick = 10;
  const std::string common =
      LogoClicks() + Click(page2, kOnMesX, kOnMesY) + std::to_string(save) + " save 1\n";
  std::vector<std::int32_t> frames;
  for (std::int32_t j = 1; j <= kAfter; ++j) frames.push_back(save + j);
  const TRun straight = Run(common + Click(save + kClick, kOnMesX, kOnMesY), frames, save + kAfter);
  EXPECT_EQ(straight.Code, 1) << straight.Err;
  std::vector<TRgbFrame> expected;
  for (const std::int32_t k : frames) expected.push_back(Frame(k));
  EXPECT_EQ(FrameDifference(WithPage(1), expected.front()), "");
  EXPECT_GT(Shown(expected.back(), 2), 2);

  frames.clear();
  for (std::int32_t j = 1; j <= kAfter; ++j) frames.push_back(load + j);
  frames.push_back(load - 1);
  const TRun loaded = Run(common + Click(page3, kOnMesX, kOnMesY) + std::to_string(load) +
                              " load 1\n" + Click(load + kClick, kOnMesX, kOnMesY),
                          frames, load + kAfter);
  EXPECT_EQ(loaded.Code, 1) << loaded.Err;
  // Before the load the third page was shown; after it the second again, then the third from
  // its start, frame for frame as in the run that never left the second.
  EXPECT_GT(Shown(Frame(load - 1), 2), 0);
  for (std::int32_t j = 1; j <= kAfter; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(FrameDifference(expected[static_cast<std::size_t>(j - 1)], Frame(load + j)), "");
  }
}

}  // namespace
}  // namespace orvi::test
