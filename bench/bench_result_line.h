// The one machine-readable line per figure that every benchmark prints, which
// scripts/bench.sh gathers into its table:
//   bench-result: {"figure":...,"tessery":...,"baseline":...,"unit":"ms","target":...}
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessery::bench {

inline void print_result(const std::string& figure, double tessery, double baseline, double target,
                         const char* unit = "ms") {
  std::printf(
      "bench-result: "
      "{\"figure\":\"%s\",\"tessery\":%.6g,\"baseline\":%.6g,\"unit\":\"%s\",\"target\":%.2f}\n",
      figure.c_str(), tessery, baseline, unit, target);
  std::fflush(stdout);
}

// BENCH_QUICK set to anything but "" or "0": one short round of everything.
inline bool quick_mode() {
  const char* quick = std::getenv("BENCH_QUICK");
  return quick && *quick && std::string(quick) != "0";
}

}  // namespace tessery::bench
