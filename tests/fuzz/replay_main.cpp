// Runs a fuzz entry point over saved inputs, for builds without libFuzzer.
//
// usage: fuzz_NAME FILE-OR-FOLDER...   (a folder stands for every file in it, in name order)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Expands each argument into files and hands their bytes, one file after another in the same
// process, to the entry point linked in. Only unreadable or missing inputs give exit code 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // The result is ignored, so a failed check shows only by ending the process. An empty file
  // arrives as size 0.
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        // Subfolders are skipped, not descended into.
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // directory_iterator promises no order; sorting keeps runs repeatable.
      std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(arg)) {
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "no such input: %s\n", argv[i]);
      return 1;
    }
    for (const auto& file : files) {
      // The first unreadable file ends the run, before the count is printed.
      if (!Replay(file)) return 1;
      ++replayed;
    }
  }
  std::printf("replayed %d input(s)\n", replayed);
  return 0;
}
