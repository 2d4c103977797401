/*
 * Implements the window registry as a vector of shared window pointers guarded by a mutex, matched
 * by label and kept in insertion order.
 */
#include "core/host_window.h"

#include <algorithm>

namespace tessery {

void WindowRegistry::add(std::shared_ptr<HostWindow> window) {
  std::lock_guard lock(mutex_);
  // A window with the same label is dropped, and the new one goes to the end.
  std::erase_if(windows_, [&](const auto& w) { return w->label() == window->label(); });
  windows_.push_back(std::move(window));
}

std::size_t WindowRegistry::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
  // The count is taken under the same lock, so it reflects the list right after removal; an
  // unknown label removes nothing.
  return windows_.size();
}

std::shared_ptr<HostWindow> WindowRegistry::find(const std::string& label) const {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

std::vector<std::string> WindowRegistry::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& w : windows_) out.push_back(w->label());
  return out;
}

std::size_t WindowRegistry::size() const {
  std::lock_guard lock(mutex_);
  return windows_.size();
}

}  // namespace tessery
