// A request to one of the host's private origins, the answer a handler gives,
// and the one-shot way back to the browser view.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/encoding/text_encoding.h"

namespace tessery {

// Header list in arrival order. Names compare without regard to ASCII case.
class HeaderList {
 public:
  using Entry = std::pair<std::string, std::string>;

  HeaderList() = default;
  HeaderList(std::initializer_list<Entry> entries) : entries_(entries) {}

  // Appends; an existing header of the same name is kept (use `set` to replace).
  void add(std::string name, std::string value);
  // Replaces every header of that name with one entry.
  void set(std::string name, std::string value);
  void reserve(std::size_t count) { entries_.reserve(count); }
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

struct ProtocolRequest {
  std::string method;  // "GET", "POST", ...
  std::string url;  // rewritten form: "<protocol>://localhost/<path>", path still percent-encoded
  HeaderList headers;
  std::string body;  // raw bytes, possibly empty
};

struct ProtocolResponse {
  int status = 200;
  HeaderList headers;
  std::string body;  // raw bytes, possibly empty
};

// One-shot way back for one request. Movable, callable from any thread; the
// platform layer behind it hands the answer to the browser view on the main
// thread. Calling it a second time, or calling an empty one, does nothing.
class Responder {
 public:
  using Sink = std::function<void(ProtocolResponse)>;

  Responder() = default;
  explicit Responder(Sink sink);

  // The first call on any copy delivers; later calls do nothing.
  void respond(ProtocolResponse response);
  bool valid() const { return state_ != nullptr; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A handler of one private protocol: it answers later, through the responder.
using ProtocolHandler = std::function<void(ProtocolRequest, Responder)>;

}  // namespace tessery
