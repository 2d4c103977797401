// The fallback transport: a JSON message posted through the browser view's
// string-message channel, answered by a `runCallback` call evaluated in the
// page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge/command_request.h"
#include "core/command.h"
#include "core/result.h"

namespace tessery {

inline constexpr std::string_view kBridgeObjectName = "__HOST_INTERNALS__";
inline constexpr std::string_view kMessageKeyField = "__HOST_INVOKE_KEY__";

// Arguments longer than this that are JSON objects or arrays are embedded
// through JSON.parse, which the engine reads faster than a literal.
inline constexpr std::size_t kJsonParseThreshold = 10240;
// The JSON.parse form is not used once it would be this long or longer.
inline constexpr std::size_t kJsonParseFormLimit = (std::size_t{1} << 30) - 2;

struct ChannelMessage {
  CommandRequest request;  // everything but the origin, which the caller knows
  bool custom_protocol_ipc_blocked = false;
};

// Reads {"cmd", "callback", "error", "payload", "options", key}; other keys
// are ignored. Fails with the JSON reader's message.
Result<ChannelMessage> parse_channel_message(std::string_view text);

// window.__HOST_INTERNALS__.runCallback(<id>, <argument>)
// The argument is the result's JSON text, raw bytes as an array of byte
// values, or the failure value; `id` is the number the caller chose.
std::string run_callback_script(std::uint32_t id, const CommandAnswer& answer);

// The argument as written into the script, with the JSON.parse rule applied.
std::string callback_argument(std::string json_text);

// console.error(<message as a JSON string>)
std::string console_error_script(std::string_view message);

}  // namespace tessery
