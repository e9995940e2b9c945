#include "tools/orvirun/runner.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "core/errors.h"
#include "core/records.h"
#include "core/scramble_settings.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/gamepath.h"
#include "platform/tempfolder.h"
#include "script/pages/page.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "script/project/project_host.h"
#include "support/frame_driver.h"

namespace orvi::run {

namespace {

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
  if (!std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", v);
  return buf;
}

// Whether the interpreter has nothing more to run on the main line.
bool MainLineEnded(const TProject& project) {
  const TCallMan* calls = project.CallMan.get();
  if (calls == nullptr) return true;
  if (calls->State != 0 || calls->Stack.Count() != 0) return false;
  const TPage* page = calls->CurrentPage();
  return page == nullptr || calls->Pc < 0 || calls->Pc >= page->Commands.Count() ||
         calls->PageEnded();
}

constexpr const char* kUsage =
    "usage: orvirun GAME [--frames N] [--dump-vars FILE] [--trace FILE]\n";

bool WriteOutput(const std::string& file, const std::string& text, std::ostream& err) {
  std::string error;
  if (platform::AtomicWriteFile(file, text.data(), text.size(), &error)) return true;
  err << "orvirun: " << file << ": cannot write: " << platform::Cp932ToUtf8(error) << "\n";
  return false;
}

// The archives of the game as the host adds them: the in-memory archive first, then the folder's
// "game.dat" or the archive file given.
// The game's own scrambler values, when a file beside it gives them, are in force before its
// first archive is read; a malformed file raises.
void OpenGame(const std::string& game) {
  InitVrFiles();
  VrFileMan->AddArchive("");
  if (platform::DirectoryExists(game)) {
    VrFileMan->SetGameFolder(game);
    UseGameScrambleSettings(VrFileMan->GameFolder);
    platform::TGameFolder folder(VrFileMan->GameFolder);
    if (const auto archive = folder.FindFile("game.dat")) VrFileMan->AddArchive(*archive);
    return;
  }
  const std::size_t slash = game.rfind('/');
  VrFileMan->SetGameFolder(slash == std::string::npos ? "./" : game.substr(0, slash + 1));
  UseGameScrambleSettings(VrFileMan->GameFolder);
  VrFileMan->AddArchive(game);
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, TRunOptions& options,
                    std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
  if (options.Game.empty()) error = "no game given";
  return error.empty();
}

bool ParseTraceLine(const std::string& line, TTracePoint& point) {
  const std::size_t start = line.find(" : ");
  if (start == std::string::npos || line.empty() || line.back() != ')') return false;
  std::string rest = line.substr(start + 3);
  if (rest.rfind("<Event>", 0) == 0) rest = rest.substr(7);
  const std::size_t open = rest.rfind('(');
  if (open == std::string::npos) return false;
  std::int32_t number = 0;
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

TRunResult RunGame(const TRunOptions& options, std::ostream& log, std::string* variables) {
  TRunResult result;
  ResetHostGlobals();
  const auto say = [&log](const std::string& text) { log << platform::Cp932ToUtf8(text) << "\n"; };
  bool opened = true;
  try {
    OpenGame(options.Game);
  } catch (const std::exception& e) {
    // A game whose files cannot be opened never starts.
    say(std::string("エラー: ") + e.what());
    opened = false;
  }
  ParamMan = std::make_unique<TParamCollection>();
  bool closeRequested = false;
  std::string systemEntries;
  ScriptHost().Log = say;
  ScriptHost().Warning = [&](const std::string& text, const std::string& caption) {
    say(caption + ": " + text);
  };
  ScriptHost().CloseMainWindow = [&] { closeRequested = true; };
  // Nobody answers a box here: it is logged and counts as not shown.
  ProjectHost().MessageBox = [&](const TMessageRequest& r) {
    say(r.Caption + ": " + r.Text);
    return TMessageResult::NotShown;
  };
  if (!options.Trace.empty()) {
    OrviLogWrite = [&result](const std::string& line) {
      TTracePoint point;
      if (ParseTraceLine(line, point)) result.Trace.push_back(std::move(point));
    };
  }
  if (!opened) {
    result.Stop = result.Fatal = true;
  } else {
    TProjectStart start;
    start.Params = {options.Game};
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
    TProject project(start);
    Project = &project;
    try {
      project.Create();
      result.Started = StopFlag == 0;
      test::FrameDriver driver(project);
      while (result.Frames < options.Frames && !StopFlag && !closeRequested &&
             !MainLineEnded(project)) {
        driver.Step(kFrameMilliseconds);
        ++result.Frames;
      }
      result.Ended = result.Started && MainLineEnded(project);
    } catch (const std::exception& e) {
      // The host shows a start-up error and ends the program.
      say(std::string("エラー: ") + e.what());
      FatalFlag = 1;
      StopFlag = 1;
    }
    result.Stop = StopFlag != 0;
    result.Fatal = FatalFlag != 0;
    result.Closed = closeRequested;
    // The system variables as the game read them in its last frame, before the shutdown frees
    // the interpreter.
    if (variables != nullptr) systemEntries = SystemVariablesJson(*ParamMan);
    project.Destroy();
    Project = nullptr;
  }
  if (variables != nullptr) {
    if (systemEntries.empty()) systemEntries = SystemVariablesJson(*ParamMan);
    *variables = VariablesJson(*ParamMan, result.Stop, result.Fatal, systemEntries);
  }
  ParamMan.reset();
  FreeVrFiles();
  ScrambleSettings() = TScrambleSettings();
  ScriptHost() = TScriptHost();
  ProjectHost() = TProjectHost();
  OrviLogWrite = nullptr;
  return result;
}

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
  std::string variables;
  const TRunResult result = RunGame(options, err, options.DumpVars.empty() ? nullptr : &variables);
  bool written = true;
  if (!options.DumpVars.empty()) written = WriteOutput(options.DumpVars, variables, err);
  if (!options.Trace.empty())
    written = WriteOutput(options.Trace, TraceJson(result.Trace), err) && written;
  const int code = ExitCode(result);
  if (!result.Started) {
    err << "orvirun: " << options.Game << ": the game stopped before its start page ran\n";
  } else if (result.Fatal) {
    err << "orvirun: " << options.Game << ": the game stopped on an error\n";
  } else if (code == 1) {
    err << "orvirun: " << options.Game << ": still running after " << result.Frames << " frames\n";
  }
  return written ? code : 2;
}

}  // namespace orvi::run
