// "plugin:fs|write_text_file" from the operation's entry to its answer,
// against the same bytes replaced by hand with a bare write, flush, rename
// and flush of the folder. The Google Benchmark rows run one after the other; the figures
// printed after them come from rounds that alternate the two, so that both
// meet the same state of the disk, and are what the target is set on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/ops/fs/fs_group.h"

namespace tessery {
namespace {

struct Folder {
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessery-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

FsGroup make_group() {
  FsGroup::Settings settings;
  settings.command_scope = [](const CommandCall&) -> Result<PathScopeLists> {
    return PathScopeLists{{{"**"}}, {}};
  };
  return FsGroup(std::move(settings));
}

// Building the request is the bridge's work, not the operation's.
CommandCall make_call(const std::string& path, const std::string& body, std::mutex& mutex,
                      std::condition_variable& answered, bool& done, bool& ok) {
  CommandCall call;
  call.message.webview = "main";
  call.message.command = "write_text_file";
  call.message.body = CommandBody::from_bytes(body);
  call.message.headers = {{"path", path}};
  call.reply = CommandReply("main", "write_text_file", 1, 2,
                            [&](const std::string&, const std::string&, CommandAnswer answer,
                                std::uint32_t, std::uint32_t) {
                              std::lock_guard lock(mutex);
                              ok = answer.ok();
                              done = true;
                              answered.notify_one();
                            });
  return call;
}

// Runs the prepared call and waits for its answer; false if it failed.
bool run_call(FsGroup& group, CommandCall& call, std::mutex& mutex,
              std::condition_variable& answered, bool& done, const bool& ok) {
  group.handle("write_text_file", call);
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return done; });
  return ok;
}

bool bare_replace(const std::string& path, const std::string& temp, const std::string& body) {
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < body.size()) {
    ssize_t n = write(fd, body.data() + done, body.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  fsync(fd);
  close(fd);
  if (rename(temp.c_str(), path.c_str()) != 0) return false;
  // The rename reaches the disk only with its folder.
  int folder = open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return false;
  fsync(folder);
  close(folder);
  return done == body.size();
}

void WriteTextFile(benchmark::State& state) {
  Folder folder;
  FsGroup group = make_group();
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string path = folder.path + "/app-data.json";

  std::mutex mutex;
  std::condition_variable answered;
  for (auto _ : state) {
    state.PauseTiming();
    bool done = false;
    bool ok = false;
    CommandCall call = make_call(path, body, mutex, answered, done, ok);
    state.ResumeTiming();
    if (!run_call(group, call, mutex, answered, done, ok)) state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BareReplace(benchmark::State& state) {
  Folder folder;
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string path = folder.path + "/app-data.json";
  const std::string temp = folder.path + "/.app-data.json.tmp";
  for (auto _ : state) bare_replace(path, temp, body);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(WriteTextFile)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BareReplace)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Both sides alternate round by round, each going first in every other
// round; the medians of the rounds are compared.
void report_interleaved(int rounds) {
  using Clock = std::chrono::steady_clock;
  struct Size {
    std::size_t bytes;
    const char* label;
  };
  for (Size size : {Size{64 << 10, "64 KiB"}, Size{1 << 20, "1 MiB"}}) {
    Folder ours_folder;
    Folder bare_folder;
    FsGroup group = make_group();
    const std::string body(size.bytes, 'x');
    const std::string ours_path = ours_folder.path + "/app-data.json";
    const std::string bare_path = bare_folder.path + "/app-data.json";
    const std::string bare_temp = bare_folder.path + "/.app-data.json.tmp";
    std::mutex mutex;
    std::condition_variable answered;

    auto time_ours = [&]() -> double {
      bool done = false;
      bool ok = false;
      CommandCall call = make_call(ours_path, body, mutex, answered, done, ok);
      auto start = Clock::now();
      if (!run_call(group, call, mutex, answered, done, ok)) std::abort();
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto time_bare = [&]() -> double {
      auto start = Clock::now();
      if (!bare_replace(bare_path, bare_temp, body)) std::abort();
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    for (int i = 0; i < 3; ++i) {
      time_ours();
      time_bare();
    }
    std::vector<double> ours;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        ours.push_back(time_ours());
        bare.push_back(time_bare());
      } else {
        bare.push_back(time_bare());
        ours.push_back(time_ours());
      }
    }
    const double t = median_ms(ours);
    const double b = median_ms(bare);
    std::printf(
        "write_text_file %s: %.3f ms, bare write, flush, rename and folder flush %.3f ms, ratio "
        "%.2f "
        "(medians of %d alternating rounds; target at most 1.3)\n",
        size.label, t, b, t / b, rounds);
    std::printf(
        "bench-result: {\"figure\":\"write_text_file %s\",\"tessery\":%.4f,"
        "\"baseline\":%.4f,\"unit\":\"ms\",\"target\":1.3}\n",
        size.label, t, b);
  }
}

}  // namespace
}  // namespace tessery

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // TESSERY_BENCH_ROUNDS sets the alternating rounds (default 200).
  const char* rounds = std::getenv("TESSERY_BENCH_ROUNDS");
  tessery::report_interleaved(rounds ? std::max(1, std::atoi(rounds)) : 200);
  return 0;
}
