/*
 * Keeps the runs that Google Benchmark reports and condenses their repetitions into single
 * figures. BenchMain passes a BenchResults to the library, which calls ReportRuns as benchmarks
 * finish; each repetition lands in samples_ or errors_ under its benchmark's name. Only after the
 * whole run does the section writer query the results. The numeric queries give 0 for an unknown
 * name, so Has is what tells a missing benchmark from a measured zero.
 */
#include "bench_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// Takes a copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives (2 + 3) /
// 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// Colours only on a terminal, so that logs stay plain text.
BenchResults::BenchResults() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void BenchResults::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregate rows such as mean and stddev would otherwise count as further repetitions.
    if (run.run_type != Run::RT_Iteration) continue;
    // The name as registered, without the suffixes the library adds for settings such as the
    // minimum time, so lookups can use the registered string.
    const std::string& name = run.run_name.function_name;
    if (run.error_occurred) {
      errors_[name] = run.error_message;
      continue;
    }
    Sample sample;
    // The accumulated time covers all iterations: 0.3 s over 600 iterations is stored as 0.0005.
    sample.seconds =
        run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : 0;
    for (const auto& [key, counter] : run.counters) sample.counters[key] = counter.value;
    samples_[name].push_back(std::move(sample));
  }
  ConsoleReporter::ReportRuns(runs);
}

bool BenchResults::Has(const std::string& name) const { return samples_.count(name) != 0; }

double BenchResults::Seconds(const std::string& name) const {
  auto it = samples_.find(name);
  if (it == samples_.end()) return 0;
  std::vector<double> values;
  for (const Sample& s : it->second) values.push_back(s.seconds);
  return Median(values);
}

double BenchResults::Counter(const std::string& name, const std::string& counter) const {
  auto it = samples_.find(name);
  if (it == samples_.end()) return 0;
  std::vector<double> values;
  for (const Sample& s : it->second) {
    auto c = s.counters.find(counter);
    // Repetitions without this counter are left out, not taken as 0: 2, none, 4 gives 3.
    if (c != s.counters.end()) values.push_back(c->second);
  }
  return Median(values);
}

double BenchResults::CounterMin(const std::string& name, const std::string& counter) const {
  double low = 0;
  bool any = false;
  auto it = samples_.find(name);
  if (it == samples_.end()) return 0;
  for (const Sample& s : it->second) {
    auto c = s.counters.find(counter);
    if (c == s.counters.end()) continue;
    // The first value found replaces the initial 0, which would otherwise win over every positive
    // one.
    low = any ? std::min(low, c->second) : c->second;
    any = true;
  }
  return low;
}

double BenchResults::CounterMax(const std::string& name, const std::string& counter) const {
  double high = 0;
  auto it = samples_.find(name);
  if (it == samples_.end()) return 0;
  for (const Sample& s : it->second) {
    auto c = s.counters.find(counter);
    if (c != s.counters.end()) high = std::max(high, c->second);
  }
  return high;
}

std::string BenchResults::Error(const std::string& name) const {
  // Errors come first, so one failed repetition is reported even when others left samples.
  auto it = errors_.find(name);
  if (it != errors_.end()) return it->second;
  return Has(name) ? "" : "did not run";
}

int BenchResults::Repetitions(const std::string& name) const {
  auto it = samples_.find(name);
  return it == samples_.end() ? 0 : static_cast<int>(it->second.size());
}

int BenchMain(int argc, char** argv, BenchSectionWriter writer) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv; whatever is left ends the program before
  // anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchResults results;
  benchmark::RunSpecifiedBenchmarks(&results);
  benchmark::Shutdown();
  const char* path = std::getenv("VELDOX_BENCH_MD");
  if (path != nullptr && *path != '\0') {
    std::ofstream out(path, std::ios::app);
    writer(results, out);
    // Also catches a file that could not be opened, as the stream is then already in a failed
    // state.
    if (!out) {
      std::cerr << "bench: could not write " << path << "\n";
      return 1;
    }
  }
  return 0;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Ratio(double numerator, double denominator) {
  // Keeps "inf" or "nan" out of the tables. Otherwise 3 over 2 gives "1.50x".
  if (denominator == 0) return "n/a";
  return Fixed(numerator / denominator, 2) + "x";
}
