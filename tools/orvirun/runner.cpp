/*
 * Turns the arguments and an optional input script into run options, drives the player's own view
 * frame by frame on a fake display, and writes variables, trace and pictures. Main parses, calls
 * RunGame and turns its result into messages and an exit code. RunGame builds the view, applies
 * each frame's input steps before its tick, and collects the outcome in a TRunResult; the trace
 * reaches it through the global log hook and ParseTraceLine. The host's state is global, so
 * RunGame resets it at both ends and two runs must not overlap.
 */
#include "tools/orvirun/runner.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/errors.h"
#include "core/rands.h"
#include "core/records.h"
#include "core/scramble_settings.h"
#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dib.h"
#include "graphics/dibx.h"
#include "graphics/png.h"
#include "host/hostglobals.h"
#include "host/view/loopthread.h"
#include "host/view/view.h"
#include "platform/charset.h"
#include "platform/dialogs.h"
#include "platform/fake_display.h"
#include "platform/files.h"
#include "platform/frame_thread.h"
#include "platform/freetype_fonts.h"
#include "platform/gamepath.h"
#include "platform/shell.h"
#include "platform/tempfolder.h"
#include "scene/scene_display.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "script/project/project_setting.h"

namespace orvi::run {

namespace {

// Game time added per step, whatever real time a frame takes, so 10 frames are 160 milliseconds on
// any machine.
constexpr std::int32_t kFrameMilliseconds = 16;

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Hex(const std::string& text) {
  return Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string FloatJson(long double v) {
  // JSON has no infinity or NaN, hence null. 21 significant digits are enough to get a long double
  // with a 64-bit mantissa back exactly.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", v);
  return buf;
}

// Whether the interpreter has nothing more to run on the main line.
bool MainLineEnded(const TProject& project) {
  const TCallMan* calls = project.CallMan.get();
  if (calls == nullptr) return true;
  // A non-zero State or an entry on the call stack keeps the run going even when Pc is past the
  // last command.
  if (calls->State != 0 || calls->Stack.Count() != 0) return false;
  const TPage* page = calls->CurrentPage();
  return page == nullptr || calls->Pc < 0 || calls->Pc >= page->Commands.Count() ||
         calls->PageEnded();
}

constexpr const char* kUsage =
    "usage: orvirun GAME [--frames N] [--dump-vars FILE] [--trace FILE] [--input FILE]\n"
    "               [--png OUT.png] [--png-at K,...] [--depth 15|16|32]\n";

bool WriteOutput(const std::string& file, const std::string& text, std::ostream& err) {
  std::string error;
  if (platform::AtomicWriteFile(file, text.data(), text.size(), &error)) return true;
  err << "orvirun: " << file << ": cannot write: " << platform::Cp932ToUtf8(error) << "\n";
  return false;
}

// The parameters the host gets for the game: a folder as it is; an archive file after its folder,
// which is the game folder.
std::vector<std::string> GameParams(const std::string& game) {
  // An archive game/a.arc gives game/ and game/a.arc; a bare a.arc gives ./ and a.arc. The slash
  // stays on the folder.
  if (platform::DirectoryExists(game)) return {game};
  const std::size_t slash = game.rfind('/');
  return {slash == std::string::npos ? "./" : game.substr(0, slash + 1), game};
}

// A clock that never moves: the frame thread the deferred start-up makes never finds a frame
// due, and the run steps the frames itself.
class TStoppedClock : public platform::TMonotonicClock {
 public:
  std::uint64_t Milliseconds() override { return 0; }
};

// Input enters through the view's own handlers, as it would from a window. Save and load only set
// fields on the project object, so they are skipped when there is none.
void ApplyInput(TFormView& view, const TInputLine& line) {
  using TKind = TInputLine::TKind;
  switch (line.Kind) {
    case TKind::Move:
      view.PanelMouseMove(line.X, line.Y);
      break;
    case TKind::Down:
      view.PanelMouseDown(line.Button == 1   ? platform::TMouseButton::Left
                          : line.Button == 2 ? platform::TMouseButton::Right
                                             : platform::TMouseButton::Middle);
      break;
    case TKind::Up:
      view.PanelMouseUp();
      break;
    case TKind::WheelUp:
      view.FormMouseWheelUp();
      break;
    case TKind::WheelDown:
      view.FormMouseWheelDown();
      break;
    case TKind::KeyDown:
      view.WMKeyDown(line.Key, false);
      break;
    case TKind::KeyUp:
      view.WMKeyUp(line.Key);
      break;
    case TKind::Save:
      // As GameSave with a caption and no page to resume at: the game goes on where it is.
      if (view.ProjectObject) {
        view.ProjectObject->SaveSlot = line.Slot;
        view.ProjectObject->SavePage.clear();
        view.ProjectObject->SaveIndex = 0;
        view.ProjectObject->SaveCaption = "orvirun";
      }
      break;
    case TKind::Load:
      if (view.ProjectObject) view.ProjectObject->LoadSlot = line.Slot;
      break;
  }
}

// The back buffer as 8-bit RGB: each pixel's PixelToRGB8 with the low bits filled. False with
// the reason when there is none or the file cannot be written.
bool WriteBackBuffer(const std::string& file, std::string& error) {
  TCustomDIBX* buffer = SceneDisplay != nullptr ? SceneDisplay->GetBackBuffer() : nullptr;
  if (buffer == nullptr || buffer->GetWidth() <= 0 || buffer->GetHeight() <= 0) {
    error = file + ": no back buffer to write (the game has no screen)";
    return false;
  }
  const std::int32_t width = buffer->GetWidth(), height = buffer->GetHeight();
  // A 1 by 1 bitmap with the buffer's depth serves only to decode pixel values, since the same
  // value means different colours at 15, 16 and 32 bits.
  TDIB format;
  format.SetSize(1, 1, buffer->GetBitCount());
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const TColorEntry c = format.PixelToRGB8(buffer->GetPixel(x, y), TLowBits::Fill);
      rgb[at++] = c.R;
      rgb[at++] = c.G;
      rgb[at++] = c.B;
    }
  }
  // The picture is encoded in memory first and written afterwards, so a failed encoding leaves an
  // older file of that name alone.
  TMemoryStream png;
  try {
    WritePng(png, width, height, rgb, 3);
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    return false;
  }
  std::string reason;
  if (!platform::AtomicWriteFile(file, png.Memory(), static_cast<std::size_t>(png.GetSize()),
                                 &reason)) {
    error = file + ": cannot write: " + platform::Cp932ToUtf8(reason);
    return false;
  }
  return true;
}

}  // namespace

// The answer is error.empty() at the end, so error must be empty on entry. On false, options may
// already hold the arguments read before the bad one. Options and the game may come in any order,
// and a repeated option replaces the earlier value, except --png-at, which adds to its list.
bool ParseArguments(const std::vector<std::string>& args, TRunOptions& options,
                    std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that comes last without its value matches none of the branches that need one and
    // ends as incomplete. The value is taken as it stands, even when it starts with two dashes.
    const bool hasValue = i + 1 < args.size();
    if (a == "--frames" && hasValue) {
      const std::string& v = args[++i];
      std::int32_t n = 0;
      if (!ParseDecimal(v, n) || n < 0) {
        error = "--frames needs a count, not " + v;
        return false;
      }
      options.Frames = n;
    } else if (a == "--dump-vars" && hasValue) {
      options.DumpVars = args[++i];
    } else if (a == "--trace" && hasValue) {
      options.Trace = args[++i];
    } else if (a == "--input" && hasValue) {
      options.InputFile = args[++i];
    } else if (a == "--png" && hasValue) {
      options.Png = args[++i];
    } else if (a == "--png-at" && hasValue) {
      const std::string& v = args[++i];
      std::size_t from = 0;
      while (true) {
        const std::size_t comma = v.find(',', from);
        const std::string item = v.substr(from, comma == std::string::npos ? comma : comma - from);
        std::int32_t n = 0;
        if (!ParseDecimal(item, n) || n < 1) {
          error = "--png-at needs frame numbers from 1, separated by commas, not " + v;
          return false;
        }
        options.PngAt.push_back(n);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    } else if (a == "--depth" && hasValue) {
      const std::string& v = args[++i];
      std::int32_t n = 0;
      if (!ParseDecimal(v, n) || (n != 15 && n != 16 && n != 32)) {
        error = "--depth needs 15, 16 or 32, not " + v;
        return false;
      }
      options.Depth = n;
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown or incomplete option " + a;
      return false;
    } else if (options.Game.empty()) {
      options.Game = a;
    } else {
      error = "one game only";
      return false;
    }
  }
  // These checks wait for the whole list, because --png may follow --png-at.
  if (options.Game.empty()) error = "no game given";
  if (error.empty() && !options.PngAt.empty() && options.Png.empty())
    error = "--png-at needs --png for the name of its pictures";
  return error.empty();
}

// Reads one step per line, such as "12 move 100 50" or "30 key 0x1b down", and appends it to
// lines. Words are parted by spaces or tabs. The first bad line ends the reading with false, and
// the steps before it stay in lines.
bool ParseInput(const std::string& text, std::vector<TInputLine>& lines, std::string& error) {
  using TKind = TInputLine::TKind;
  std::int32_t number = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? end : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    // Counted before blank lines and lines starting with # are skipped, so messages give the
    // line's number in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == ' ' || line[i] == '\t') {
        ++i;
        continue;
      }
      const std::size_t stop = line.find_first_of(" \t", i);
      words.push_back(line.substr(i, stop == std::string::npos ? stop : stop - i));
      i = stop == std::string::npos ? line.size() : stop;
    }
    if (words.empty() || words[0][0] == '#') continue;
    TInputLine step;
    const auto number32 = [](const std::string& w, std::int32_t& v) { return ParseDecimal(w, v); };
    // Frames count from 1, as in RunGame's loop. If this head fails, verb stays empty and the last
    // branch rejects the line.
    bool ok = words.size() >= 2 && number32(words[0], step.Frame) && step.Frame >= 1;
    const std::string verb = ok ? words[1] : "";
    if (verb == "move") {
      step.Kind = TKind::Move;
      ok = words.size() == 4 && number32(words[2], step.X) && number32(words[3], step.Y);
    } else if (verb == "down") {
      step.Kind = TKind::Down;
      ok = words.size() == 3;
      if (ok) {
        step.Button = words[2] == "left"     ? 1
                      : words[2] == "right"  ? 2
                      : words[2] == "middle" ? 3
                                             : 0;
        ok = step.Button != 0;
      }
    } else if (verb == "up") {
      step.Kind = TKind::Up;
      ok = words.size() == 2;
    } else if (verb == "wheel") {
      ok = words.size() == 3 && (words[2] == "up" || words[2] == "down");
      step.Kind = ok && words[2] == "up" ? TKind::WheelUp : TKind::WheelDown;
    } else if (verb == "key") {
      ok = words.size() == 4 && (words[3] == "down" || words[3] == "up");
      if (ok) {
        const std::string& code = words[2];
        std::size_t used = 0;
        unsigned long value = 0;
        try {
          // Only the digits after 0x are converted, so used misses the prefix until 2 is added:
          // 0x1b gives 2 + 2 = 4, the whole length, and the value 27. For 27x used is 2 of 3 and
          // the word is refused.
          value = code.rfind("0x", 0) == 0 ? std::stoul(code.substr(2), &used, 16)
                                           : std::stoul(code, &used, 10);
          if (code.rfind("0x", 0) == 0) used += 2;
        } catch (const std::exception&) {
          used = 0;
        }
        // The sign is refused by hand because stoul accepts one and would wrap a negative number
        // round. After an exception used is 0, which cannot match the length of a word.
        ok =
            used == code.size() && !code.empty() && code[0] != '-' && code[0] != '+' && value < 256;
        step.Key = static_cast<std::int32_t>(value);
        step.Kind = words[3] == "down" ? TKind::KeyDown : TKind::KeyUp;
      }
    } else if (verb == "save" || verb == "load") {
      step.Kind = verb == "save" ? TKind::Save : TKind::Load;
      ok = words.size() == 3 && number32(words[2], step.Slot) && step.Slot >= 0 && step.Slot <= 999;
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": not an input step: " + line;
      return false;
    }
    // Steps are applied in file order before their frame, so a step for an earlier frame
    // after a later one would run late and out of order.
    if (!lines.empty() && step.Frame < lines.back().Frame) {
      error = "line " + std::to_string(number) + ": frame " + std::to_string(step.Frame) +
              " comes after frame " + std::to_string(lines.back().Frame) + ": " + line;
      return false;
    }
    lines.push_back(step);
  }
  return true;
}

// Puts the frame before the extension: out/shot.png at 12 becomes out/shot.12.png. The number goes
// at the end when the name has no extension; a dot in a folder name, as in a.b/shot, or at the
// start of the file name, as in out/.png, does not count as one.
std::string FramePngName(const std::string& png, std::int32_t frame) {
  const std::size_t slash = png.rfind('/');
  const std::size_t dot = png.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return png + "." + std::to_string(frame);
  }
  return png.substr(0, dot) + "." + std::to_string(frame) + png.substr(dot);
}

// Reads a log line that ends in a page and a number, as in "x : <Event>top(2)(15)", which gives
// top(2) and 15. The last bracket is searched for, so a page name may hold brackets itself. On
// false point is untouched, and the log hook drops the line.
bool ParseTraceLine(const std::string& line, TTracePoint& point) {
  const std::size_t start = line.find(" : ");
  if (start == std::string::npos || line.empty() || line.back() != ')') return false;
  std::string rest = line.substr(start + 3);
  if (rest.rfind("<Event>", 0) == 0) rest = rest.substr(7);
  const std::size_t open = rest.rfind('(');
  if (open == std::string::npos) return false;
  std::int32_t number = 0;
  // The 2 taken off stands for the brackets: for top(15), size 7 and open 3 leave a length of 2.
  // The closing bracket was checked above, so the length cannot go below 0.
  if (!ParseDecimal(rest.substr(open + 1, rest.size() - open - 2), number)) return false;
  point = {rest.substr(0, open), number};
  return true;
}

namespace {

// One entry of the variables list: the name, the kind, the count and the value as a script reads
// it; a system variable's entry says so.
std::string VariableEntry(const TParamCollectionItem& item, std::uint8_t kind) {
  const TCustomParam& v = *item.Value;
  std::string out = "{\"name_hex\": \"" + Hex(item.Name()) +
                    "\", \"kind\": " + std::to_string(kind) +
                    ", \"count\": " + std::to_string(v.GetCount()) + ", \"value\": ";
  switch (kind) {
    case PT_FLOAT: {
      // The ten bytes of the extended value go out beside the decimal text, which has no form for
      // infinity or NaN.
      std::uint8_t ext[10];
      ExtendedToBytes(v.GetFloat(), ext);
      out += FloatJson(v.GetFloat()) + ", \"ext\": \"" + Hex(ext, sizeof ext) + "\"";
      break;
    }
    case PT_BOOL:
      out += v.GetFlag() ? "true" : "false";
      break;
    case PT_STR:
      out +=
          JsonString(platform::Cp932ToUtf8(v.GetStr())) + ", \"hex\": \"" + Hex(v.GetStr()) + "\"";
      break;
    default:  // integers, and @Result and @Temp without a target, which read 0
      out += std::to_string(v.GetInt());
      break;
  }
  if (item.IsSystem()) out += ", \"name\": " + JsonString(item.Name()) + ", \"system\": true";
  return out + "}";
}

}  // namespace

// The entries come without brackets and without a separator at either end, and empty when there
// are none, so VariablesJson can splice them into its list. They are made apart because RunGame
// has to read them before the project is gone.
std::string SystemVariablesJson(const TParamCollection& table) {
  std::string out;
  for (int i = 0; i < table.Count(); ++i) {
    const TParamCollectionItem& item = table.Items(i);
    if (!item.IsSystem()) continue;
    out += (out.empty() ? "" : ",\n  ") + VariableEntry(item, item.Value->GetKind());
  }
  return out;
}

std::string VariablesJson(const TParamCollection& table, bool stop, bool fatal,
                          const std::string& systemEntries) {
  std::string out = "{\"variables\": [";
  bool first = true;
  for (int i = 0; i < table.Count(); ++i) {
    const TParamCollectionItem& item = table.Items(i);
    const std::uint8_t kind = item.Value->GetKind();
    // System variables are left out here, as they arrive ready in systemEntries.
    if (item.IsSystem() || kind < PT_INT || kind > PT_STR) continue;
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += VariableEntry(item, kind);
  }
  if (!systemEntries.empty()) {
    out += (first ? "\n  " : ",\n  ") + systemEntries;
    first = false;
  }
  out += first ? "]" : "\n]";
  out += std::string(", \"stop\": ") + (stop ? "true" : "false") +
         ", \"fatal\": " + (fatal ? "true" : "false") + "}\n";
  return out;
}

std::string TraceJson(const std::vector<TTracePoint>& trace) {
  std::string out = "{\"trace\": [";
  for (std::size_t i = 0; i < trace.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"page_hex\": \"" + Hex(trace[i].first) +
           "\", \"line\": " + std::to_string(trace[i].second) + "}";
  }
  out += trace.empty() ? "]}\n" : "\n]}\n";
  return out;
}

// variables may be null, and no JSON is built then. When the start-up fails with an exception the
// result is still filled and the JSON still made, so the caller has something to write either way.
TRunResult RunGame(const TRunOptions& options, std::ostream& log, std::string* variables) {
  TRunResult result;
  ResetHostGlobals();
  // The installed fonts are the one real platform layer of a run: the glyphs the game shows come
  // from the machine's fonts as the player's would (through the configuration FONTCONFIG_FILE
  // names, when it names one).
  platform::TFontLayerOptions fontOptions;
  fontOptions.JapaneseSystem = true;
  platform::TFreeTypeFonts fonts(fontOptions);
  InitViewUnit(&fonts.Catalog(), &fonts.Rasterizer());
  const auto say = [&log](const std::string& text) { log << platform::Cp932ToUtf8(text) << "\n"; };
  if (!options.Trace.empty()) {
    // The hook holds a reference to the local result, so it has to be cleared before the function
    // returns. It stays until the project has ended, which lets lines logged during the exit page
    // into the trace.
    OrviLogWrite = [&result](const std::string& line) {
      TTracePoint point;
      if (ParseTraceLine(line, point)) result.Trace.push_back(std::move(point));
    };
  }
  // The display the screen manager opens its picture on, at the depth asked for.
  platform::TFakeDisplay display;
  display.SetDesktopBits(options.Depth);
  platform::TNullShell shell;
  shell.SetDisplay(display);
  std::string error;
  shell.CreateMainWindow(kMainCaption, 0, 0, error);
  // Nobody answers a box here: the scripted layer has no answers, so each box counts as not
  // shown, and the host logs it.
  platform::TScriptedDialogs dialogs;
  TStoppedClock clock;
  TPlayerStart start;
  start.Params = GameParams(options.Game);
  start.Dialogs = &dialogs;
  start.Err = &log;
  start.FrameClock = &clock;
  start.JapaneseSystem = [] { return true; };
  start.FontCatalog = &fonts.Catalog();
  start.FontRasterizer = &fonts.Rasterizer();
  start.Captions = &fonts.Captions();
  // The game's "save.dat" is never written: the save path is a copy of it in a private
  // temporary folder, as for a game folder that takes no new files, and the run's saves and
  // status go there and go with the folder. Without such a folder the save path cannot be had,
  // and a save or load of the run fails as when the data folder cannot be made.
  const std::unique_ptr<platform::TPrivateTempFolder> saveFolder =
      platform::TPrivateTempFolder::Create();
  start.SaveFolders.CanCreateFilesIn = [](const std::string&) { return false; };
  start.SaveFolders.UserDataFolder = [&saveFolder] {
    return saveFolder ? std::optional<std::string>(saveFolder->Path())
                      : std::optional<std::string>();
  };
  bool closeRequested = false;
  const auto closed = [&] {
    if (closeRequested) return true;
    // A close asked for through the host hook sets the flag; one posted to the window shows only
    // as a WM_CLOSE among the posted messages.
    for (const platform::TShellMessage m : shell.Posted) {
      if (m == WM_CLOSE) return true;
    }
    return false;
  };
  std::string systemEntries;
  {
    // The block makes the view go before FreeViewUnit and the resets below; clock, dialogs and
    // save folder are declared earlier and so outlive it.
    TFormView view(shell, start);
    bool created = false;
    try {
      view.FormCreate();
      created = true;
    } catch (const std::exception& e) {
      // The host shows a start-up error and ends the program.
      say(std::string("エラー: ") + e.what());
      FatalFlag = 1;
      StopFlag = 1;
    }
    // The runs repeat: the generator starts at seed 0, not at the time of day.
    RandomSeed = 0;
    // An exception, a raised stop flag or no project each count as not started. NoGame is the
    // milder case: a stop without an error where the settings file is not to be found.
    result.Started = created && StopFlag == 0 && Project != nullptr;
    result.NoGame = created && StopFlag != 0 && FatalFlag == 0 && VrFileMan &&
                    !VrFileMan->Exists(ProjectSettingsFile);
    if (result.Started) {
      ScriptHost().CloseMainWindow = [&closeRequested, &shell] {
        closeRequested = true;
        shell.Quit();
      };
      shell.Show();
      view.StartActivation();
      view.HandleMessage(WM_INITGAME);
      // WM_INITGAME has to come first, as the start-up makes the thread; dropping it here leaves
      // the loop below to send the ticks.
      view.LoopThread.reset();
      std::size_t next = 0;
      while (result.Frames < options.Frames && !StopFlag && !closed() &&
             !MainLineEnded(*view.ProjectObject)) {
        const std::int32_t frame = result.Frames + 1;
        // Steps are in frame order, so one index is enough and a step is applied once. Several
        // steps for one frame all come before its tick; steps for frames that are not reached stay
        // unused.
        for (; next < options.Input.size() && options.Input[next].Frame <= frame; ++next)
          ApplyInput(view, options.Input[next]);
        GameClock += kFrameMilliseconds;
        FrameElapsed = kFrameMilliseconds;
        view.HandleMessage(WM_FRAMETICK);
        ++result.Frames;
        for (const std::int32_t at : options.PngAt) {
          // The list need not be sorted. After the first failed picture the others are skipped,
          // but the game runs on.
          if (at == frame && result.OutputError.empty() &&
              !WriteBackBuffer(FramePngName(options.Png, frame), error)) {
            result.OutputError = error;
          }
        }
      }
      if (!options.Png.empty() && result.OutputError.empty() &&
          !WriteBackBuffer(options.Png, error)) {
        result.OutputError = error;
      }
      // Asked while the project object still exists; the flags are copied out next, before
      // ResetHostGlobals runs at the end.
      result.Ended = MainLineEnded(*view.ProjectObject);
    }
    result.Stop = StopFlag != 0;
    result.Fatal = FatalFlag != 0;
    result.Closed = closed();
    // The system variables as the game read them in its last frame, before the shutdown frees
    // the interpreter; the game's own after its exit page, which the project's end runs.
    if (variables != nullptr && ParamMan) systemEntries = SystemVariablesJson(*ParamMan);
    view.LoopThread.reset();
    view.ProjectObject.reset();
    Project = nullptr;
    if (variables != nullptr) {
      // After a failed start-up there may be no table; an empty one still gives valid JSON with
      // the stop and fatal flags.
      if (!ParamMan) ParamMan = std::make_unique<TParamCollection>();
      if (systemEntries.empty()) systemEntries = SystemVariablesJson(*ParamMan);
      *variables = VariablesJson(*ParamMan, result.Stop, result.Fatal, systemEntries);
    }
    view.FormClose();
  }
  FreeViewUnit();
  // These settings are global; assigning fresh ones drops the hooks, among them CloseMainWindow,
  // which refers to locals of this run.
  ScrambleSettings() = TScrambleSettings();
  ScriptHost() = TScriptHost();
  ProjectHost() = TProjectHost();
  OrviLogWrite = nullptr;
  ResetHostGlobals();
  return result;
}

// The order matters: a fatal stop can come with the stop flag raised, as after a failed start-up,
// and must give 2 and not 0.
int ExitCode(const TRunResult& result) {
  if (result.Fatal || !result.Started) return 2;
  if (result.Ended || result.Stop || result.Closed) return 0;
  return 1;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  TRunOptions options;
  std::string error;
  if (!ParseArguments(args, options, error)) {
    err << "orvirun: " << error << "\n" << kUsage;
    return 2;
  }
  if (!platform::DirectoryExists(options.Game) && !platform::FileExists(options.Game)) {
    err << "orvirun: " << options.Game << ": no such game folder or archive\n";
    return 2;
  }
  if (!options.InputFile.empty()) {
    std::ifstream in(options.InputFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      err << "orvirun: " << options.InputFile << ": cannot read\n";
      return 2;
    }
    if (!in.is_open()) {
      err << "orvirun: " << options.InputFile << ": cannot read\n";
      return 2;
    }
    if (!ParseInput(text, options.Input, error)) {
      err << "orvirun: " << options.InputFile << ": " << error << "\n" << kUsage;
      return 2;
    }
  }
  std::string variables;
  const TRunResult result = RunGame(options, err, options.DumpVars.empty() ? nullptr : &variables);
  bool written = true;
  if (!options.DumpVars.empty()) written = WriteOutput(options.DumpVars, variables, err);
  // The call stands before the && written, so the trace is written even when the variables could
  // not be.
  if (!options.Trace.empty())
    written = WriteOutput(options.Trace, TraceJson(result.Trace), err) && written;
  const int code = ExitCode(result);
  if (!result.OutputError.empty()) err << "orvirun: " << result.OutputError << "\n";
  // NoGame goes first, since such a run has not started either and would otherwise get the general
  // message.
  if (result.NoGame) {
    err << "orvirun: " << options.Game << ": the folder holds no game (no " << ProjectSettingsFile
        << "); it stopped before its start page ran\n";
  } else if (!result.Started) {
    err << "orvirun: " << options.Game << ": the game stopped before its start page ran\n";
  } else if (result.Fatal) {
    err << "orvirun: " << options.Game << ": the game stopped on an error\n";
  } else if (code == 1) {
    err << "orvirun: " << options.Game << ": still running after " << result.Frames << " frames\n";
  }
  // A lost output outranks the game's own result and gives 2.
  return written && result.OutputError.empty() ? code : 2;
}

}  // namespace orvi::run
