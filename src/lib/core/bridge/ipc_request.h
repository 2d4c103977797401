// The command origin's side of a POST: reading a request into a
// `CommandRequest`, and building the HTTP answers.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/command_request.h"
#include "core/command.h"
#include "core/protocol.h"
#include "core/result.h"

namespace tessery {

inline constexpr std::string_view kCallbackHeader = "Host-Callback";
inline constexpr std::string_view kErrorHeader = "Host-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Host-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Host-Response";

// Reads a POST, stopping at the first failure, whose message is the text of
// the 500 answer: the command name from the path, the content type, the
// invoke key, the origin, both callback numbers, then the body.
Result<CommandRequest> parse_ipc_request(const ProtocolRequest& request);

// The answer of a well-formed POST: 200 with `Host-Response` "ok" or
// "error", the content type of the answer and its body.
ProtocolResponse ipc_answer_response(const CommandAnswer& answer);

// 200, empty body, "Access-Control-Allow-Headers: *".
ProtocolResponse ipc_preflight_response();
// `status` with "Content-Type: text/plain" and `text` as body.
ProtocolResponse ipc_text_response(int status, std::string text);

// Adds the two headers that every answer of the command origin carries, so
// that the page (on another origin) can read the answer and its
// `Host-Response` header.
ProtocolResponse with_cors_headers(ProtocolResponse response);

}  // namespace tessery
