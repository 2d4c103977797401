// The opener operation group "opener": open_url, open_path and
// reveal_item_in_dir hand URLs, files and folders to the desktop.
//
// Threads: `handle` runs on the main thread and starts a task of the worker
// pool for every operation; the scope test and the launcher run there.
#pragma once

#include <functional>
#include <memory>

#include "core/command.h"
#include "core/ops/opener/launcher.h"
#include "core/ops/opener/opener_scope.h"
#include "core/os/file_system.h"
#include "core/paths/base_directory.h"
#include "core/worker_pool.h"

namespace tessery {

using OpenerScopeSource = std::function<Result<OpenerScopeLists>(const CommandCall&)>;

class OpenerGroup final : public OperationGroup {
 public:
  struct Settings {
    FolderContext folders;               // for "$VAR" path patterns
    OpenerScopeSource command_scope;     // empty function: no entries
    OpenerScopeSource global_scope;      // empty function: no entries
    std::shared_ptr<Launcher> launcher;  // null: every hand-over fails
    FileSystem* fs = nullptr;            // null: FileSystem::real()
    WorkerPool* pool = nullptr;          // null: WorkerPool::shared()
  };

  explicit OpenerGroup(Settings settings);

  std::string name() const override { return "opener"; }
  bool handle(std::string_view operation, CommandCall& call) override;
  // The link-click script that hands new-window links to open_url.
  std::string init_script() const override;

 private:
  void open_url(CommandCall& call);
  void open_path(CommandCall& call);
  void reveal_item_in_dir(CommandCall& call);
  Result<OpenerScopeLists> scopes(const CommandCall& call) const;
  // Hands the target to the desktop: an existing folder to the file manager,
  // anything else (or a folder the file manager refused) to its default
  // handler. `uri` is what the default handler gets.
  Result<void> open_target(const std::string& target, const std::string& uri);

  std::shared_ptr<Launcher> launcher() const;

  Settings settings_;
  FileSystem& fs_;
};

}  // namespace tessery
