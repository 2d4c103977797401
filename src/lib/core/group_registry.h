// The registry of operation groups, in registration order. The bridge looks
// groups up here by name; start-up registers and initialises them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/command.h"

namespace tessery {

// Callable from any thread; every member takes the registry's mutex.
class GroupRegistry {
 public:
  // A group whose name is already registered is removed from its place and
  // the new one appended; there is no error.
  void add(std::shared_ptr<OperationGroup> group);
  // Runs the group's set-up with `settings`, then adds it as initialised, so
  // `initialise_all` leaves it alone. On failure nothing is added.
  Result<void> initialise_and_add(std::shared_ptr<OperationGroup> group, const Json& settings);
  std::shared_ptr<OperationGroup> find(const std::string& name) const;
  std::vector<std::string> names() const;

  // Initialises every group in registry order, each at most once over the
  // registry's life, with its entry of `settings` (a JSON object keyed by
  // group name; a missing entry is null). Stops at the first failure.
  Result<void> initialise_all(const Json& settings);

  // The start-up scripts of the groups, in registry order, leaving out empty ones.
  std::vector<std::string> init_scripts() const;

 private:
  struct Entry {
    std::shared_ptr<OperationGroup> group;
    std::string name;
    bool initialised = false;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace tessery
