/*
 * Implements case-insensitive header lookup and the one-shot responder. Copies of a responder
 * share one state, so the sink can be taken once.
 */
#include "protocol.h"

#include <algorithm>

namespace tessery {

void HeaderList::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void HeaderList::set(std::string name, std::string value) {
  // Every case-insensitive match is dropped before the append, so the new value moves to the end
  // of the order.
  std::erase_if(entries_, [&](const Entry& e) { return equals_ignore_ascii_case(e.first, name); });
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HeaderList::get(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (equals_ignore_ascii_case(n, name)) return v;
  }
  return std::nullopt;
}

struct Responder::State {
  std::mutex mutex;
  Sink sink;
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

void Responder::respond(ProtocolResponse response) {
  if (!state_) return;
  Sink sink;
  {
    std::lock_guard lock(state_->mutex);
    // Taking the sink under the lock lets only the first caller get it. The sink is then run
    // outside the lock, and the explicit nullptr leaves no moved-from value behind.
    sink = std::move(state_->sink);
    state_->sink = nullptr;
  }
  if (sink) sink(std::move(response));
}

}  // namespace tessery
