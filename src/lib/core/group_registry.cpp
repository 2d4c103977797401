/*
 * Keeps named operation groups in a vector guarded by a mutex, in registration order, with a flag
 * per entry so that each group is initialised at most once. A group is either added bare for a
 * later initialise_all pass or initialised first. Lookups and script gathering read the same
 * vector under the lock.
 */
#include "core/group_registry.h"

#include <algorithm>

namespace tessery {

void GroupRegistry::add(std::shared_ptr<OperationGroup> group) {
  // The name is read before the lock is taken and before `group` is moved into the entry.
  std::string name = group->name();
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
  entries_.push_back(Entry{std::move(group), std::move(name), false});
}

Result<void> GroupRegistry::initialise_and_add(std::shared_ptr<OperationGroup> group,
                                               const Json& settings) {
  std::string name = group->name();
  // Initialisation runs outside the lock, so no other registry call waits on it, and a failure
  // adds nothing.
  if (auto r = group->initialise(settings); !r) {
    return make_error("group " + name + " failed to initialise: " + r.error().message);
  }
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
  entries_.push_back(Entry{std::move(group), std::move(name), true});
  return {};
}

std::shared_ptr<OperationGroup> GroupRegistry::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_) {
    if (e.name == name) return e.group;
  }
  return nullptr;
}

std::vector<std::string> GroupRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

Result<void> GroupRegistry::initialise_all(const Json& settings) {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) {
    if (e.initialised) continue;
    // A settings value that is not an object, or that lacks this group's key, hands the group a
    // null Json.
    Json entry = (settings.is_object() && settings.contains(e.name)) ? settings.at(e.name) : Json();
    if (auto r = e.group->initialise(entry); !r) {
      // Earlier groups stay marked as initialised; this group and the ones after it are tried
      // again on the next call.
      return make_error("group " + e.name + " failed to initialise: " + r.error().message);
    }
    e.initialised = true;
  }
  return {};
}

std::vector<std::string> GroupRegistry::init_scripts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    std::string script = e.group->init_script();
    if (!script.empty()) out.push_back(std::move(script));
  }
  return out;
}

}  // namespace tessery
