// A few shared values that groups look up by type (a listener registry, a
// queue). Callable from any thread.
#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace tessery {

class TypedValues {
 public:
  // The value of type T, made with T's default constructor on first use.
  template <typename T>
  std::shared_ptr<T> get() {
    std::lock_guard lock(mutex_);
    auto& slot = values_[std::type_index(typeid(T))];
    if (!slot.has_value()) slot = std::make_shared<T>();
    return std::any_cast<std::shared_ptr<T>>(slot);
  }

  template <typename T>
  void set(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::any> values_;
};

}  // namespace tessery
