// orvirun GAME [--frames N] [--dump-vars FILE] [--trace FILE]
//
// Runs a game folder (or archive) headless until its main line has ended or N frames have run,
// then writes the variables and the trace as JSON. Messages go to standard error.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/orvirun/runner.h"

namespace {

bool WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  orvi::run::TRunOptions options;
  std::string error;
  if (!orvi::run::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "orvirun: " << error << "\n"
              << "usage: orvirun GAME [--frames N] [--dump-vars FILE] [--trace FILE]\n";
    return 2;
  }
  std::string variables;
  const orvi::run::TRunResult result =
      orvi::run::RunGame(options, std::cerr, options.DumpVars.empty() ? nullptr : &variables);
  if (!options.DumpVars.empty() && !WriteText(options.DumpVars, variables)) {
    std::cerr << "orvirun: cannot write " << options.DumpVars << "\n";
    return 1;
  }
  if (!options.Trace.empty() && !WriteText(options.Trace, orvi::run::TraceJson(result.Trace))) {
    std::cerr << "orvirun: cannot write " << options.Trace << "\n";
    return 1;
  }
  return 0;
}
