// "plugin:fs|write_text_file" from the operation's entry to its answer,
// against the same bytes replaced by hand with a bare write, flush and
// rename in the same run. Compare the two rows of each size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/fs/fs_group.h"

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

void WriteTextFile(benchmark::State& state) {
  Folder folder;
  FsGroup::Settings settings;
  settings.command_scope = [](const CommandCall&) -> Result<PathScopeLists> {
    return PathScopeLists{{{"**"}}, {}};
  };
  FsGroup group(std::move(settings));
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string path = folder.path + "/app-data.json";

  std::mutex mutex;
  std::condition_variable answered;
  for (auto _ : state) {
    // Building the request is the bridge's work, not the operation's.
    state.PauseTiming();
    bool done = false;
    bool ok = false;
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
    state.ResumeTiming();
    group.handle("write_text_file", call);
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    if (!ok) state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BareReplace(benchmark::State& state) {
  Folder folder;
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string path = folder.path + "/app-data.json";
  const std::string temp = folder.path + "/.app-data.json.tmp";
  for (auto _ : state) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    while (done < body.size()) {
      ssize_t n = write(fd, body.data() + done, body.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    fsync(fd);
    close(fd);
    rename(temp.c_str(), path.c_str());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(WriteTextFile)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BareReplace)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace
}  // namespace tessery

BENCHMARK_MAIN();
