#pragma once

// What the demo game is, for its build-time programs and for the tests that hold its frames to
// an oracle: the scene, the two pictures and where they stand, the layer colour, and the names
// of its pages and variable.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace orvi::demo {

inline constexpr std::int32_t kSceneWidth = 640;
inline constexpr std::int32_t kSceneHeight = 480;

inline constexpr const char* kTitle = "Orvi demo";
inline constexpr const char* kStartPage = "start.qsb";
inline constexpr const char* kClickPage = "click.qsb";
inline constexpr const char* kPictureName = "logo";
inline constexpr const char* kClickCounter = "clicks";

// The first picture and where the start page puts it.
inline constexpr const char* kLogoPng = "logo.png";
inline constexpr const char* kLogoTsk = "logo.tsk";
inline constexpr std::int32_t kLogoWidth = 160, kLogoHeight = 96;
inline constexpr std::int32_t kLogoLeft = 96, kLogoTop = 120;

// The second picture and where the first click moves the picture.
inline constexpr const char* kLogo2Png = "logo2.png";
inline constexpr const char* kLogo2Tsk = "logo2.tsk";
inline constexpr std::int32_t kLogo2Width = 112, kLogo2Height = 112;
inline constexpr std::int32_t kMovedLeft = 400, kMovedTop = 260;

// The active layer's colour as the start page sets it (0x00BBGGRR, as a script's colours are),
// and whether the start page sets it (without it the layer keeps its default, black).
inline constexpr bool kSetsLayerColor = true;
inline constexpr std::uint32_t kLayerColor = kSetsLayerColor ? 0x00603A1E : 0;

// The message window the start page makes at the bottom of the scene, empty (it draws nothing)
// until the second click on the picture, and the history window above it, hidden until a right
// click. Both lay out text at one size, every character as wide as its size, with 1-bit glyphs
// (anti-alias off), no border or shadow, and no fade.
inline constexpr const char* kMesName = "mes";
inline constexpr std::int32_t kMesLeft = 40, kMesTop = 360, kMesWidth = 560, kMesHeight = 120;
inline constexpr const char* kLogName = "log";
inline constexpr std::int32_t kLogLeft = 40, kLogTop = 40, kLogWidth = 560, kLogHeight = 200;
inline constexpr std::int32_t kFontSize = 24;
inline constexpr std::int32_t kLineSpace = 4;
inline constexpr std::uint32_t kFontColor = 0x00FFFFFF;  // 0x00BBGGRR
// The reveal: every character of the message waits kCharWait before the next one shows, scaled
// by the message window's speed in 1/256 (so 40 ms here, two and a half frames of 16 ms). The
// history window shows its rows at once (speed 0).
inline constexpr std::int32_t kCharWait = 32;
inline constexpr std::int32_t kTextSpeed = 320;

// The pages the message-window handlers are, and the count of reveals that ran to the end.
inline constexpr const char* kNextPage = "next.qsb";       // left click on the message window
inline constexpr const char* kHistoryPage = "hist.qsb";    // right click on either window
inline constexpr const char* kPlayEndPage = "played.qsb";  // a page revealed to its end
inline constexpr const char* kPlayEnds = "played";

// The message: three pages of runs, each run with the ruby over the whole of it ("" for none).
// At the window's width a row holds 23 characters. The first page has a ruby over two kanji; on
// the second a full stop and a closing bracket each fall just past a row's end and pull the
// character before them down with them; on the third an opening bracket falls on a row's last
// place and moves down to the next row, and a Latin word starts a row after a kana, where a
// break is allowed (its letters' bytes are trail bytes of a full stop and a comma, which a
// byte-wise search of the line-breaking sets would take for them).
struct TTextRun {
  const char* Text;  // CP932
  const char* Ruby;
};
inline constexpr TTextRun kTextPage1[] = {
    {"これはデモのゲームです。", ""},
    {"漢字", "かんじ"},
    {"の上には、小さな読みがなのルビが振られています。", ""},
};
inline constexpr TTextRun kTextPage2[] = {
    {"句点は行の頭に置けないので前の字と次の行へ移る。閉じ括弧も同じで、行の頭に来ない「かぎ括弧」"
     "もそうです。",
     ""},
};
inline constexpr TTextRun kTextPage3[] = {
    {"開き括弧は行の末尾には置けないので、次の行へ「括弧」ごと送られます。英字の語は切らずに置く"
     "ABCも同じ。",
     ""},
};

struct TTextPage {
  const TTextRun* Runs;
  std::size_t Count;
};
inline constexpr TTextPage kTextPages[] = {{kTextPage1, std::size(kTextPage1)},
                                           {kTextPage2, std::size(kTextPage2)},
                                           {kTextPage3, std::size(kTextPage3)}};

}  // namespace orvi::demo
