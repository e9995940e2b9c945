#pragma once

// orvirun: runs a game folder headless, with no window, sound or user: the real host (the main
// window's creation, the deferred start-up and one frame step a frame) on the null platform
// layers (the installed fonts aside, which come through the real font layer), with a fixed clock
// of 16 ms a frame, a fake display and the boxes logged and answered
// "not shown"; frames until the main line has ended (or a frame limit), then the game's
// variables and the trace of reached commands as JSON, and the back buffer as PNG pictures.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvi {
class TParamCollection;
}

namespace orvi::run {

// One line of an input file: applied before frame Frame (the first frame is 1) through the main
// window's latch calls.
struct TInputLine {
  enum class TKind { Move, Down, Up, WheelUp, WheelDown, KeyDown, KeyUp, Save, Load };
  std::int32_t Frame = 0;
  TKind Kind = TKind::Move;
  std::int32_t X = 0, Y = 0;  // Move: panel coordinates
  std::int32_t Button = 1;    // Down: 1 left, 2 right, 3 middle
  std::int32_t Key = 0;       // KeyDown, KeyUp: a virtual-key code
  std::int32_t Slot = 0;      // Save, Load: the game slot, as GameSave and GameLoad name one
};

struct TRunOptions {
  std::string Game;  // a game folder, or an archive file
  int Frames = 100000;
  std::string DumpVars;   // "" for none
  std::string Trace;      // "" for none
  std::string InputFile;  // "" for none; Main reads it into Input
  std::vector<TInputLine> Input;
  std::string Png;                  // the back buffer after the last frame; "" for none
  std::vector<std::int32_t> PngAt;  // frames after which it is written too
  std::int32_t Depth = 32;          // the display's bits: 15, 16 or 32
};

// Reads the command line (without the program name); false with a reason on bad usage.
bool ParseArguments(const std::vector<std::string>& args, TRunOptions& options, std::string& error);
// Reads an input file's text: one line a step, "K move X Y", "K down left|right|middle", "K up",
// "K wheel up|down", "K key VK down|up" (K the frame, VK decimal or 0x hexadecimal, below 256),
// or "K save N" and "K load N", which ask for a game save into slot N (0..999) or a load from it
// in frame K, as the GameSave and GameLoad commands do;
// empty lines and lines from "#" are skipped; frames never go back. False with the first bad
// line's number in `error`.
bool ParseInput(const std::string& text, std::vector<TInputLine>& lines, std::string& error);
// The file of the picture after frame `frame`: the frame number before the extension of `png`
// ("out.png", 2 gives "out.2.png"; without an extension it is appended).
std::string FramePngName(const std::string& png, std::int32_t frame);

// A reached command or a dispatched event: the page (system text) and the command's line.
using TTracePoint = std::pair<std::string, std::int32_t>;

struct TRunResult {
  bool Stop = false;     // the stop flag when the frames ended
  bool Fatal = false;    // the fatal flag then (or start-up raised)
  bool Started = false;  // start-up got as far as starting the start page
  bool Ended = false;    // the main line had ended
  bool Closed = false;   // the game asked to close the main window
  // The game folder (or archive) has no project settings file: it holds no game.
  bool NoGame = false;
  int Frames = 0;
  // The first picture that could not be written, with the reason; "" when all were.
  std::string OutputError;
  std::vector<TTracePoint> Trace;
};

// Runs the game, with the host's messages and the script log written to `log` (UTF-8). The exit
// page runs at the end, as at shutdown; "save.dat" is never written. When `variables` is given it
// receives the JSON of the variables (taken after the exit page). The pictures asked for are
// written as 8-bit RGB PNG files, each pixel of the back buffer by its PixelToRGB8 with the low
// bits filled.
TRunResult RunGame(const TRunOptions& options, std::ostream& log, std::string* variables);

// The program's exit code for a run: 0 when the game ended (its main line ended, it stopped
// itself or closed its window), 1 when it was still running after the frames, 2 for a fatal stop
// or a start-up that stopped before the start page ran.
int ExitCode(const TRunResult& result);

// The whole program: the arguments (without the program name), the usage on `out` for --help,
// messages and the reason for a code other than 0 on `err`. Exit codes as ExitCode, and 2 for bad
// arguments, a game that is not there, or an output file that cannot be written.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// {"variables": [{"name_hex", "kind" 1..4, "count", "value", and "hex" (text bytes) or "ext"
// (the 10 bytes of a float)}...], "stop": bool, "fatal": bool}: every variable that is not a
// system item, in table order (references to elements of others are left out), then
// `systemEntries`.
std::string VariablesJson(const TParamCollection& table, bool stop, bool fatal,
                          const std::string& systemEntries = {});
// The entries of every system variable, as a script reads it now, joined for VariablesJson: the
// same fields (kind 0 for @Result and @Temp without a target, value 0), then "name" with the "@"
// and "system": true.
std::string SystemVariablesJson(const TParamCollection& table);
// {"trace": [{"page_hex", "line"}...]}.
std::string TraceJson(const std::vector<TTracePoint>& trace);
// The page and line of one trace line ("%.8x : %s(%d)" or "%.8x : <Event>%s(%d)"); false for a
// line of neither form.
bool ParseTraceLine(const std::string& line, TTracePoint& point);

}  // namespace orvi::run
