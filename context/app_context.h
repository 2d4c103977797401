// The record the host runs from: built once at start-up on the context
// thread, read-only afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/config.h"
#include "context/package_info.h"
#include "context/window_icon.h"
#include "core/page/page_file_table.h"
#include "core/result.h"

namespace tessery {

class CommandAuthority;  // core/permissions/command_authority.h

struct AppContext {
  Config config;
  PackageInfo package_info;
  std::optional<std::string> app_icon;  // none
  std::optional<Icon> default_window_icon;
  std::shared_ptr<CommandAuthority> authority;
  std::shared_ptr<const PageFileTable> page_files;
  std::optional<std::vector<std::string>> global_page_scripts;  // none
};

// The compiled-in configuration.
Result<Config> build_config();

// Builds the whole context around the page files. Reads nothing from outside
// the program; fails only if a compiled-in value does not parse.
Result<AppContext> build_app_context(PageFileTable page_files);

// The body of the context thread.
Result<AppContext> run_context_builder(PageFileTable page_files);

}  // namespace tessery
