// The coding switch, the registration once per coding, and the ratio table of the screen
// benchmarks.

#include "screen_bench.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "graphics/dibx_rows.h"
#include "rate_reporter.h"

namespace orvi::bench {

namespace {

// Times each routine once per chosen row coding and prints its speed beside that of its peers.
// Main takes the coding switch out of the arguments and fills the shared list behind Codes()
// before it calls registerAll, because RegisterCoded loops over that list while registering. The
// results come back as run names, which the reporter takes apart and rebuilds to look up rates, so
// names built at registration and in the reporter must keep the same spelling. The order of the
// array below is the order of registration and of the table's rows.
constexpr TRowCode kAllCodes[] = {rcPortable, rcSSE2, rcAVX2};

std::optional<TRowCode> CodeNamed(const std::string& name) {
  for (const TRowCode code : kAllCodes) {
    if (name == RowCodeName(code)) return code;
  }
  return std::nullopt;
}

// The codings this run times, narrowest first.
std::vector<TRowCode>& Codes() {
  // Stays empty until Main fills it, and RegisterCoded registers nothing while it is empty.
  static std::vector<TRowCode> codes;
  return codes;
}

// An empty text gives no parts and a trailing separator adds none, but an empty piece in the
// middle is kept: "a,,b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A run's name taken apart: the routine, the coding when it was timed in one, and the arguments.
struct TRunName {
  std::string Routine;
  std::optional<TRowCode> Code;
  std::string Arguments;
};

TRunName ParseName(const std::string& name) {
  const std::vector<std::string> parts = Split(name, '/');
  TRunName out;
  if (parts.empty()) return out;
  out.Routine = parts[0];
  std::size_t next = 1;
  if (parts.size() > 1) {
    out.Code = CodeNamed(parts[1]);
    // In BM_Draw/avx2/800/600/32 the second part is a coding, so the arguments start at the third.
    // In BM_Memcpy/800/600/32 it is not, and they start at the second; both end up with
    // "800/600/32".
    if (out.Code) next = 2;
  }
  for (std::size_t i = next; i < parts.size(); ++i) {
    if (i > next) out.Arguments += '/';
    out.Arguments += parts[i];
  }
  return out;
}

// The bit count, the third argument.
int BitsOf(const std::string& arguments) {
  const std::vector<std::string> parts = Split(arguments, '/');
  // "800/600/32" gives 32, and fewer than three arguments give 0.
  return parts.size() >= 3 ? std::atoi(parts[2].c_str()) : 0;
}

std::string Shown(const char* routine) {
  const std::string name = routine;
  return name.rfind("BM_", 0) == 0 ? name.substr(3) : name;
}

// The console table, then the ratio table: time as a multiple of another run's over the same
// bytes is that run's bytes per second over the routine's, so below 1 is faster.
class TRatioReporter : public TRateReporter {
 public:
  // The span does not own the lines, so the table must outlive the reporter.
  explicit TRatioReporter(std::span<const TRatioLine> table)
      : TRateReporter("bytes_per_second"), m_table(table) {}

 protected:
  void PrintTable(std::ostream& out) override {
    const bool anyPlain = std::any_of(m_table.begin(), m_table.end(),
                                      [](const TRatioLine& line) { return line.Plain != nullptr; });
    out << "\nTime as a multiple of memcpy's, of the peer's"
        << (anyPlain ? " and of the plain routine's" : "")
        << ", over the same bytes (below 1 is faster)\n";
    std::ostringstream header;
    header << std::left << std::setw(32) << "routine" << std::setw(16) << "arguments"
           << std::setw(10) << "coding" << std::right << std::setw(7) << "memcpy" << std::setw(9)
           << "peer" << std::setw(22) << "" << std::setw(7) << (anyPlain ? "plain" : "");
    std::string text = header.str();
    // The padding of the last columns is cut so that no line ends in blanks.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
    for (const TRatioLine& line : m_table) {
      for (const std::string& arguments : ArgumentsOf(line.Routine)) {
        for (const TRowCode code : Codes()) Print(out, line, arguments, code);
      }
    }
  }

 private:
  // The arguments the routine ran with, in the order of the runs.
  std::vector<std::string> ArgumentsOf(const std::string& routine) const {
    std::vector<std::string> out;
    for (const std::string& name : Order()) {
      const TRunName parsed = ParseName(name);
      // Runs without a coding are passed over, since a row of the table needs one.
      if (parsed.Routine != routine || !parsed.Code) continue;
      // A routine timed in three codings comes up three times with the same arguments; they are
      // listed once, where first seen.
      if (std::find(out.begin(), out.end(), parsed.Arguments) == out.end()) {
        out.push_back(parsed.Arguments);
      }
    }
    return out;
  }

  void Print(std::ostream& out, const TRatioLine& entry, const std::string& arguments,
             TRowCode code) const {
    // Must match the name RegisterCoded builds, with the arguments the library appends.
    const std::string coded = std::string("/") + RowCodeName(code) + "/" + arguments;
    const std::optional<double> rate = Rate(entry.Routine + coded);
    // A run that was filtered out has no rate, so its row is dropped; the test also keeps zero out
    // of the division below.
    if (!rate || *rate <= 0) return;
    const auto ratio = [&](const std::optional<double>& other) {
      std::ostringstream text;
      // With memcpy at 10 GB/s and the routine at 5 GB/s this gives 2.00, twice memcpy's time. A
      // missing rate leaves the text empty and the column blank.
      if (other) text << std::fixed << std::setprecision(2) << *other / *rate;
      return text.str();
    };
    std::ostringstream line;
    line << std::left << std::setw(32) << entry.Routine << std::setw(16) << arguments
         << std::setw(10) << RowCodeName(code) << std::right << std::setw(7)
         << ratio(Rate("BM_Memcpy/" + arguments)) << std::setw(9);
    if (entry.Peer != nullptr) {
      line << ratio(Rate(std::string(entry.Peer) + "/" + arguments)) << "  " << std::left
           << std::setw(20) << Shown(entry.Peer) << std::right;
    } else {
      // The empty text uses up the width of 9 set above, then 22 blanks stand for the peer's name,
      // so the plain column stays in line.
      line << "" << std::setw(22) << "";
    }
    if (entry.Plain != nullptr) {
      // The plain routine is looked up with the coding in its name, unlike memcpy and the peer,
      // which are registered without one.
      line << std::setw(7) << ratio(Rate(entry.Plain + coded)) << " " << std::left << std::setw(16)
           << Shown(entry.Plain) << std::right;
    }
    if (entry.GeneralPeerAt16 && BitsOf(arguments) == 16) {
      line << "  pixman has no 16-bit fast path here: no like-for-like win";
    }
    std::string text = line.str();
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
  }

  std::span<const TRatioLine> m_table;
};

constexpr const char* kCodeFlag = "--row_code=";

}  // namespace

void RegisterCoded(const std::string& name, const TBody& body, TArguments arguments) {
  for (const TRowCode code : Codes()) {
    const std::string coded = name + "/" + RowCodeName(code);
    // The body is captured by copy because the run starts after registration has returned.
    benchmark::RegisterBenchmark(coded.c_str(), [body, code](benchmark::State& state) {
      // Runs share one current coding, so it is put back for the plain runs that may follow.
      const TRowCode saved = GetRowCode();
      SetRowCode(code);
      body(state);
      SetRowCode(saved);
    })->Apply(arguments);
  }
}

void RegisterPlain(const std::string& name, const TBody& body, TArguments arguments) {
  benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
    body(state);
  })->Apply(arguments);
}

int Main(int argc, char** argv, const std::function<void()>& registerAll,
         std::span<const TRatioLine> table) {
  const std::string program = argc > 0 ? argv[0] : "bench";
  // The coding switch is taken out before the library reads its own flags.
  std::vector<char*> rest;
  // Tells an absent switch, which means all available codings, from an empty list, which is an
  // error. If the switch is repeated, the last one counts.
  std::optional<std::string> codeList;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(kCodeFlag, 0) == 0) {
      codeList = arg.substr(std::string(kCodeFlag).size());
      continue;
    }
    // The argument is still passed on, so the library adds its own help.
    if (arg == "--help") {
      std::cout << "  [" << kCodeFlag
                << "LIST]  codings to time, comma-separated portable, sse2, avx2 (by default "
                   "every one this processor runs)\n";
    }
    rest.push_back(argv[i]);
  }
  std::vector<TRowCode>& codes = Codes();
  codes.clear();
  if (codeList) {
    // Indexed by the coding's own value, so the values in kAllCodes must stay below its length.
    // Marking and then walking kAllCodes removes duplicates and fixes the order:
    // "avx2,portable,avx2" gives portable, avx2.
    std::vector<bool> named(std::size(kAllCodes), false);
    for (const std::string& part : Split(*codeList, ',')) {
      const std::optional<TRowCode> code = CodeNamed(part);
      if (!code) {
        std::cerr << program << ": unknown coding \"" << part
                  << "\" in --row_code (portable, sse2, avx2)\n";
        return 2;
      }
      if (!RowCodeAvailable(*code)) {
        std::cerr << program << ": this processor does not run " << part << "\n";
        return 1;
      }
      named[*code] = true;
    }
    for (const TRowCode code : kAllCodes) {
      if (named[code]) codes.push_back(code);
    }
    if (codes.empty()) {
      std::cerr << program << ": --row_code names no coding\n";
      return 2;
    }
  } else {
    for (const TRowCode code : kAllCodes) {
      if (RowCodeAvailable(code)) codes.push_back(code);
    }
  }
  registerAll();
  // Counted before the closing null is added, as argc does not count the null that ends argv.
  int count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  TRatioReporter reporter(table);
  return RunBenchmarks(count, rest.data(), reporter);
}

}  // namespace orvi::bench
