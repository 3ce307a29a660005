// Shared main of the benchmark executables: runs the registered benchmarks
// with the console output as usual, keeps every run, and hands the results
// to the executable's own section writer, which turns them into figures and
// ratios for BENCHMARKS.md.
//
// The section goes to the file named by VELDOX_BENCH_MD (appended), so that
// tools/bench-run.sh can gather the sections of all executables; without it
// nothing is written.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

class BenchResults : public benchmark::ConsoleReporter {
 public:
  BenchResults();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Whether a benchmark of this name ran without error at least once.
  bool Has(const std::string& name) const;
  // Median over the repetitions of the wall time of one iteration, seconds.
  // 0 when the benchmark did not run.
  double Seconds(const std::string& name) const;
  // Median over the repetitions of a user counter's final value.
  double Counter(const std::string& name, const std::string& counter) const;
  // The lowest and highest value of a user counter over the repetitions.
  double CounterMin(const std::string& name, const std::string& counter) const;
  double CounterMax(const std::string& name, const std::string& counter) const;
  // The error a benchmark skipped with, or "" when it ran.
  std::string Error(const std::string& name) const;
  int Repetitions(const std::string& name) const;

 private:
  struct Sample {
    double seconds;
    std::map<std::string, double> counters;
  };
  std::map<std::string, std::vector<Sample>> samples_;
  std::map<std::string, std::string> errors_;
};

using BenchSectionWriter = void (*)(const BenchResults& results, std::ostream& out);

// Initialises Google Benchmark from the command line, runs what is
// registered, then writes the section. Returns the process status.
int BenchMain(int argc, char** argv, BenchSectionWriter writer);

// Formatting for the sections.
std::string Fixed(double value, int decimals);
// "1.04x" style ratio; "n/a" when the divisor is 0.
std::string Ratio(double numerator, double denominator);
