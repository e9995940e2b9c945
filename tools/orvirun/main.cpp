// orvirun GAME [--frames N] [--dump-vars FILE] [--trace FILE]
//
// Runs a game folder (or archive) headless until its main line has ended or N frames have run,
// then writes the variables and the trace as JSON. Messages go to standard error. Exit codes: 0
// the game ended, 1 still running after N frames, 2 a fatal stop, a start-up that stopped
// before the start page ran, an output that cannot be written, or bad arguments.

#include <iostream>
#include <string>
#include <vector>

#include "tools/orvirun/runner.h"

int main(int argc, char** argv) {
  return orvi::run::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
