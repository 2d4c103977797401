// The records a command travels in between the bridge and the operations:
// what an operation receives (`CommandCall`) and the one way back
// (`CommandReply`), plus the interface every operation group implements;
// and the two readings of a request that the bridge and the permission test
// share: whether its origin is the page's own, and how its name splits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/protocol.h"
#include "core/result.h"

namespace tessery {

using Json = nlohmann::json;

struct CommandGrant;  // core/permissions/permission_set.h

// The page origin of this platform is "tessery://localhost": an origin URL is
// local when its scheme is "tessery" and its host the domain "localhost"; the
// port is not compared, and an IP host is never local. Anything that does not
// parse as a URL with a host is remote.
bool is_local_origin(std::string_view origin_url);

// A command name split for dispatch. A group command is at least 7
// characters long and begins with "plugin:"; its group runs to the first "|"
// (or the end) and its operation from there to the next "|" (or the end),
// empty without a "|". Views point into the name.
struct CommandRoute {
  bool is_group = false;
  std::string_view group;
  std::string_view operation;
};
CommandRoute split_command_name(std::string_view name);

// The arguments of a command: a JSON value (named arguments) or one raw byte
// block, whose further values travel as request headers.
class CommandBody {
 public:
  CommandBody() : value_(Json::object()) {}
  static CommandBody from_json(Json value) { return CommandBody(std::move(value)); }
  static CommandBody from_bytes(std::string bytes) { return CommandBody(Raw{std::move(bytes)}); }

  bool is_raw() const { return std::holds_alternative<Raw>(value_); }
  // REQUIRES: !is_raw()
  const Json& json() const { return std::get<Json>(value_); }
  // REQUIRES: is_raw()
  const std::string& bytes() const { return std::get<Raw>(value_).bytes; }

 private:
  struct Raw {
    std::string bytes;
  };
  explicit CommandBody(Json v) : value_(std::move(v)) {}
  explicit CommandBody(Raw r) : value_(std::move(r)) {}
  std::variant<Json, Raw> value_;
};

// One answer: success with a JSON text, success with raw bytes, or failure
// with a JSON value (as a rule a JSON string holding the error text).
struct CommandAnswer {
  enum class Kind { Json, Bytes, Failure };
  Kind kind = Kind::Json;
  // Json: the JSON text; Bytes: the raw bytes; Failure: the JSON text of the value.
  std::string data;

  static CommandAnswer json_text(std::string text) { return {Kind::Json, std::move(text)}; }
  // Invalid UTF-8 in a string is written as U+FFFD rather than throwing, so
  // a stray byte in an operation's text cannot stop the answer.
  static CommandAnswer value(const Json& v) { return {Kind::Json, dump(v)}; }
  static CommandAnswer bytes(std::string raw) { return {Kind::Bytes, std::move(raw)}; }
  static CommandAnswer failure(const Json& v) { return {Kind::Failure, dump(v)}; }
  bool ok() const { return kind != Kind::Failure; }

 private:
  static std::string dump(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
};

// The transport's answer function: view label, command name, answer, success
// and error callback numbers.
using AnswerSink =
    std::function<void(const std::string& view, const std::string& command, CommandAnswer answer,
                       std::uint32_t callback, std::uint32_t error)>;

// The way back for one request. Copies share one state; the first answer from
// any copy, on any thread, consumes it and later answers are dropped.
class CommandReply {
 public:
  CommandReply() = default;
  CommandReply(std::string view, std::string command, std::uint32_t callback, std::uint32_t error,
               AnswerSink sink);

  void answer(CommandAnswer answer);
  void answer_value(const Json& value) { answer(CommandAnswer::value(value)); }
  void answer_bytes(std::string bytes) { answer(CommandAnswer::bytes(std::move(bytes))); }
  // A failure with a JSON value; `answer_error_text` sends a text as a JSON string.
  void answer_error(const Json& value) { answer(CommandAnswer::failure(value)); }
  void answer_error_text(std::string_view text) { answer_error(Json(std::string(text))); }

  bool answered() const;
  const std::string& command() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The message part of a command as an operation sees it.
struct CommandMessage {
  std::string webview;  // label of the sending view ("main")
  std::string command;  // the operation name for a group command; the whole name for a bare one
  CommandBody body;
  HeaderList headers;
};

// What an operation receives.
struct CommandCall {
  CommandMessage message;
  CommandReply reply;
  // The grants the permission test matched, in stored order. They point into
  // the authority's permission set, which lives as long as the process.
  std::vector<const CommandGrant*> grants;
};

// An operation group, registered by name. The bridge calls `handle` on the
// main thread; a group that takes the operation answers through the call's
// reply, at once or later from a task.
class OperationGroup {
 public:
  virtual ~OperationGroup() = default;
  virtual std::string name() const = 0;
  // Runs the group's own set-up, once, at its first initialisation.
  virtual Result<void> initialise(const Json& /*settings*/) { return {}; }
  // Returns whether the group took the operation.
  virtual bool handle(std::string_view operation, CommandCall& call) = 0;
  // The group's start-up script for every document, or empty.
  virtual std::string init_script() const { return {}; }
};

}  // namespace tessery
