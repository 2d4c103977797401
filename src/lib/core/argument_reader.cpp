/*
 * Builds the error texts for failed argument reads and finds an argument's JSON value in a command
 * body. read_argument and read_optional_argument wrap each reason from find_argument or the
 * converter in argument_error_text, giving, for example, "invalid args `path` for command `read`:
 * invalid type: integer `3`, expected a string".
 */
#include "core/argument_reader.h"

namespace tessery {

std::string argument_error_text(std::string_view key, std::string_view command,
                                std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command)
      .append(" expected a value for key ")
      .append(key)
      .append(" but the IPC call used a bytes payload");
  return text;
}

std::string unnamed_argument_reason(std::string_view command) {
  std::string text = "command ";
  text.append(command).append(" has an argument with no name with a non-optional value");
  return text;
}

namespace detail {
namespace {

// Names the value the way a reader's message does: its kind, and for a
// scalar the value itself, so the page sees what it actually sent.
std::string describe(const Json& value) {
  // Scalars print their value, strings as quoted JSON text, and objects and arrays only their
  // kind. Any other type, such as binary, is called bytes.
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::object:
      return "map";
    case Json::value_t::array:
      return "sequence";
    default:
      return "bytes";
  }
}

}  // namespace

std::string invalid_type_reason(const Json& value, std::string_view expected) {
  std::string text = "invalid type: " + describe(value) + ", expected ";
  text.append(expected);
  return text;
}

std::string out_of_range_reason(const Json& value, std::string_view expected) {
  std::string text = "invalid value: " + describe(value) + ", expected ";
  text.append(expected).append(" in range");
  return text;
}

Result<const Json*> find_argument(const CommandCall& call, std::string_view key) {
  const std::string& command = call.message.command;
  // An empty key fails before the body is examined, so this reason comes first even for a bytes
  // payload.
  if (key.empty()) return make_error(unnamed_argument_reason(command));
  const CommandBody& body = call.message.body;
  if (body.is_raw()) return make_error(bytes_payload_reason(command, key));
  const Json& json = body.json();
  // A non-object body or an absent key gives null rather than an error, and the caller decides
  // whether the key was required.
  if (!json.is_object()) return static_cast<const Json*>(nullptr);
  auto it = json.find(std::string(key));
  if (it == json.end()) return static_cast<const Json*>(nullptr);
  // The pointer refers into the call's body, so it is valid only while the call lives.
  return &*it;
}

}  // namespace detail
}  // namespace tessery
