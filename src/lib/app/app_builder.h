// What start-up fills in before anything runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/result.h"

namespace tessery {

// The host's handler of bare commands: returns whether it took the command.
using CommandHandler = std::function<bool(CommandCall&)>;

struct AppBuilder {
  // Draws the invoke key and prepares the bridge scripts with it.
  static Result<AppBuilder> create();

  // Appends the group; a group of the same name is first removed from its place.
  void register_group(std::shared_ptr<OperationGroup> group);

  std::string invoke_key;  // never written anywhere but into the bridge scripts
  // The command bridge's start-up scripts, with the key written in; injected
  // before every document ahead of the groups' scripts.
  std::vector<std::string> bridge_scripts;
  std::vector<std::shared_ptr<OperationGroup>> groups;
  CommandHandler command_handler = [](CommandCall&) { return false; };
  bool run_on_any_thread = false;
};

}  // namespace tessery
