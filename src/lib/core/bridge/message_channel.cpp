/*
 * Reads the JSON message that the string-message channel carries into a ChannelMessage, and writes
 * the scripts that answer the page through runCallback or console.error. parse_channel_message
 * checks fields in a fixed order and stops at the first failure. run_callback_script builds the
 * argument text and passes it through callback_argument, which may wrap it in JSON.parse.
 */
#include "core/bridge/message_channel.h"

#include "core/argument_reader.h"
#include "core/encoding/json_text.h"
#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

// Reads a callback number with the shared argument conversion and names the field in the failure,
// so the message ends with "for `error`".
Result<std::uint32_t> callback_field(const Json& message, std::string_view name) {
  auto it = message.find(std::string(name));
  if (it == message.end()) return make_error(missing_field(name));
  auto number = detail::convert_argument<std::uint32_t>(*it);
  if (!number) return make_error(number.error().message + " for `" + std::string(name) + "`");
  return number.value();
}

// A header name must be a non-empty HTTP token, the same character set that the POST reader
// accepts.
bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool token =
        (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
        std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!token) return false;
  }
  return true;
}

}  // namespace

Result<ChannelMessage> parse_channel_message(std::string_view text) {
  Json message;
  std::string reader_error;
  if (!parse_json(text, message, reader_error)) return make_error(reader_error);
  // Fields are checked in this order: object, cmd, both callback numbers, options, then the invoke
  // key. A message missing several fields reports the first of them.
  if (!message.is_object()) {
    return make_error(detail::invalid_type_reason(message, "struct InvokeMessage"));
  }

  ChannelMessage out;
  auto cmd = message.find("cmd");
  if (cmd == message.end()) return make_error(missing_field("cmd"));
  if (!cmd->is_string()) return make_error(detail::invalid_type_reason(*cmd, "a string"));
  out.request.cmd = cmd->get<std::string>();

  auto callback = callback_field(message, "callback");
  if (!callback) return callback.error();
  out.request.callback = callback.value();
  auto error = callback_field(message, "error");
  if (!error) return error.error();
  out.request.error = error.value();

  // An absent payload reads as null, as any absent value does.
  auto payload = message.find("payload");
  out.request.body = CommandBody::from_json(payload == message.end() ? Json() : *payload);

  // A null options, headers or customProtocolIpcBlocked counts as absent; any other type that does
  // not match fails the message.
  if (auto options = message.find("options"); options != message.end() && !options->is_null()) {
    if (!options->is_object()) {
      return make_error(detail::invalid_type_reason(*options, "struct InvokeOptions"));
    }
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) {
        return make_error(detail::invalid_type_reason(*headers, "a map of header names"));
      }
      for (const auto& [name, value] : headers->items()) {
        if (!is_header_name(name)) return make_error("invalid HTTP header name");
        if (!value.is_string()) return make_error(detail::invalid_type_reason(value, "a string"));
        const auto& v = value.get_ref<const std::string&>();
        // A header value may be any text but control characters other than tab.
        for (unsigned char c : v) {
          // A value holding a newline, any other control character or DEL fails; tabs and bytes
          // from 0x80 up pass.
          if ((c < 0x20 && c != '\t') || c == 0x7F) return make_error("invalid HTTP header value");
        }
        out.request.headers.add(name, v);
      }
    }
    if (auto blocked = options->find("customProtocolIpcBlocked");
        blocked != options->end() && !blocked->is_null()) {
      if (!blocked->is_boolean()) {
        return make_error(detail::invalid_type_reason(*blocked, "a boolean"));
      }
      out.custom_protocol_ipc_blocked = blocked->get<bool>();
    }
  }

  auto key = message.find(std::string(kMessageKeyField));
  if (key == message.end()) return make_error(missing_field(kMessageKeyField));
  if (!key->is_string()) return make_error(detail::invalid_type_reason(*key, "a string"));
  out.request.invoke_key = key->get<std::string>();
  return out;
}

// For example, a 20000-character JSON array becomes JSON.parse('[...]') with each backslash and
// single quote escaped. Text of 10240 characters or fewer, or a string or number of any length, is
// returned unchanged.
std::string callback_argument(std::string json_text) {
  if (json_text.size() <= kJsonParseThreshold ||
      (json_text.front() != '{' && json_text.front() != '[')) {
    return json_text;
  }
  std::string form = "JSON.parse('";
  form.reserve(json_text.size() + json_text.size() / 8 + 16);
  for (char c : json_text) {
    switch (c) {
      case '\\':
      case '\'':
        form.push_back('\\');
        form.push_back(c);
        break;
      // Line breaks can only stand between tokens of JSON text; inside a
      // quoted script string they would end the literal.
      case '\n':
        form.append("\\n");
        break;
      case '\r':
        form.append("\\r");
        break;
      default:
        form.push_back(c);
    }
  }
  form.append("')");
  // Once the wrapped form reaches the limit, the plain JSON text is used instead.
  if (form.size() >= kJsonParseFormLimit) return json_text;
  return form;
}

std::string run_callback_script(std::uint32_t id, const CommandAnswer& answer) {
  std::string argument;
  // Raw bytes become a JSON array of their unsigned values: the bytes 0x01 0xFF give [1,255], and
  // an empty block gives [].
  if (answer.kind == CommandAnswer::Kind::Bytes) {
    argument.reserve(answer.data.size() * 4 + 2);
    argument.push_back('[');
    for (std::size_t i = 0; i < answer.data.size(); ++i) {
      if (i) argument.push_back(',');
      argument.append(std::to_string(static_cast<unsigned char>(answer.data[i])));
    }
    argument.push_back(']');
  } else {
    // An empty JSON text or failure text is sent as null so that the call still has an argument.
    argument = answer.data.empty() ? "null" : answer.data;
  }
  std::string script = "window.";
  script.append(kBridgeObjectName).append(".runCallback(").append(std::to_string(id));
  script.append(", ").append(callback_argument(std::move(argument))).append(")");
  return script;
}

std::string console_error_script(std::string_view message) {
  // The message is written as a JSON string literal, so quotes and line breaks in it cannot end
  // the call's argument.
  return "console.error(" + dump_json(Json(utf8_lossy(message))) + ")";
}

}  // namespace tessery
