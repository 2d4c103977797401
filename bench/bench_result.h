// A console reporter for Google Benchmark programs that keeps each
// benchmark's CPU time for their result lines.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench_result_line.h"

namespace tessery::bench {

// Keeps the CPU time, in milliseconds, of each benchmark by its function
// name: the median of its repetitions, or its only run without repetitions.
class TimeKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const double to_ms = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto& kept = times_[run.run_name.function_name];
      // A median replaces the single runs it was made of.
      if (aggregate && !kept.from_median) kept = {{}, {}, true};
      if (!aggregate && kept.from_median) continue;
      kept.cpu.push_back(run.GetAdjustedCPUTime() * to_ms);
      kept.real.push_back(run.GetAdjustedRealTime() * to_ms);
    }
  }

  // Median CPU and real time over what was kept; 0 when the name is unknown.
  double cpu(const std::string& name) const { return median(name, &Kept::cpu); }
  double real(const std::string& name) const { return median(name, &Kept::real); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, kept] : times_) out.push_back(name);
    return out;
  }

 private:
  struct Kept {
    std::vector<double> cpu, real;
    bool from_median = false;
  };
  double median(const std::string& name, std::vector<double> Kept::*which) const {
    auto it = times_.find(name);
    if (it == times_.end() || (it->second.*which).empty()) return 0;
    std::vector<double> v = it->second.*which;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, Kept> times_;
};

}  // namespace tessery::bench
