// Start-up from exec until the page's document has loaded: the program
// (through its probe build) against a minimal browser window, alternated in
// one run so both meet the same machine load. Needs a display (xvfb-run).
//
// usage: host_startup_bench PROBE MINIMAL [rounds]  (BENCH_QUICK=1: one round)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench_result_line.h"

extern char** environ;

namespace {

// Wall time of one run in milliseconds, or a negative number on failure.
double time_run(const char* program, const std::string& home) {
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROBE MINIMAL [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 3 ? std::atoi(argv[3]) : tessery::bench::quick_mode() ? 1 : 15;
  std::string home = std::filesystem::temp_directory_path() /
                     ("tessery-startup-bench-" + std::to_string(getpid()));
  std::vector<double> program, minimal;
  time_run(argv[1], home);  // warm the caches once for each
  time_run(argv[2], home);
  for (int i = 0; i < rounds; ++i) {
    double a = time_run(argv[1], home);
    double b = time_run(argv[2], home);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "a run failed (is there a display?)\n");
      return 1;
    }
    program.push_back(a);
    minimal.push_back(b);
  }
  std::filesystem::remove_all(home);
  double p = median(program), m = median(minimal);
  std::printf("start-up to document loaded, median of %d rounds:\n", rounds);
  std::printf(
      "  tessery          %8.1f ms\n  minimal window   %8.1f ms\n  ratio            %8.3f\n", p, m,
      p / m);
  tessery::bench::print_result("start-up to document loaded", p, m, 1.15);
  return 0;
}
