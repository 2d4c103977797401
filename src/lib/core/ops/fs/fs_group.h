// The file-system operation group "fs": exists, read_text_file, mkdir and
// write_text_file for the page, and read_file, read_dir and the line reader
// (read_text_file_lines, read_text_file_lines_next).
//
// Threads: `handle` runs on the main thread; every operation answers from a
// task of the worker pool, so that no disk access holds up the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/command.h"
#include "core/ops/fs/path_scope.h"
#include "core/os/file_system.h"
#include "core/paths/base_directory.h"
#include "core/worker_pool.h"

namespace tessery {

// Hands an operation one of its two scopes; in the program the command
// authority does it. May be called from any thread.
using PathScopeSource = std::function<Result<PathScopeLists>(const CommandCall&)>;

class FsGroup final : public OperationGroup {
 public:
  struct Settings {
    FolderContext folders;
    PathScopeSource global_scope;   // empty function: no entries
    PathScopeSource command_scope;  // empty function: no entries
    FileSystem* fs = nullptr;       // null: FileSystem::real()
    WorkerPool* pool = nullptr;     // null: WorkerPool::shared()
  };

  explicit FsGroup(Settings settings);

  std::string name() const override { return "fs"; }
  bool handle(std::string_view operation, CommandCall& call) override;

  // Dropped files and folders become reachable through the standing scope.
  StandingPathScope& standing_scope() { return standing_; }

 private:
  struct Target;
  struct LineReader;

  // Reads scopes, `path` and `options`, resolves and tests the path. On
  // failure the text the page receives.
  template <typename Options>
  Result<Target> prepare(const CommandCall& call) const;
  Result<CallPathScope> call_scope(const CommandCall& call) const;
  Result<void> test_scope(const std::string& path, const CallPathScope& scope) const;

  void exists(CommandCall& call);
  void mkdir(CommandCall& call);
  void read_file(CommandCall& call);
  void write_text_file(CommandCall& call);
  void read_dir(CommandCall& call);
  void read_lines(CommandCall& call);
  void read_lines_next(CommandCall& call);

  void run_task(std::function<void()> task);

  Settings settings_;
  FileSystem& fs_;
  StandingPathScope standing_;

  std::mutex readers_mutex_;
  std::map<std::uint32_t, std::shared_ptr<LineReader>> readers_;
  std::uint32_t next_reader_ = 1;
};

}  // namespace tessery
