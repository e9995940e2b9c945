#pragma once

// The benchmarks' console reporter: the usual table, then a table of the program's own built
// from each run's rate (a counter such as "bytes_per_second"). With repetitions the median stands
// for the runs; runs that failed are left out.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvi::bench {

class TRateReporter : public benchmark::ConsoleReporter {
 public:
  explicit TRateReporter(std::string counter) : m_counter(std::move(counter)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find(m_counter);
      if (rate == run.counters.end()) continue;
      const std::string name = run.run_name.str();
      if (m_rates.insert_or_assign(name, rate->second.value).second) m_order.push_back(name);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintTable(GetOutputStream());
  }

 protected:
  virtual void PrintTable(std::ostream& out) = 0;

  // The rates by run name, and the names in the order the runs were reported.
  const std::map<std::string, double>& Rates() const { return m_rates; }
  const std::vector<std::string>& Order() const { return m_order; }
  std::optional<double> Rate(const std::string& name) const {
    const auto found = m_rates.find(name);
    if (found == m_rates.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::string m_counter;
  std::map<std::string, double> m_rates;
  std::vector<std::string> m_order;
};

// The main of a benchmark program with its own reporter: 2 for arguments it does not know.
inline int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace orvi::bench
