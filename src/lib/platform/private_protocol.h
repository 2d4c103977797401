// Private protocols of the browser view: the engine's URI-scheme requests
// turned into ProtocolRequest, and answers handed back on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "core/protocol.h"
#include "core/result.h"

namespace tessery::platform {

// Registers `scheme` on the context as secure and CORS-enabled, with the
// handler called on the main thread for every request. The handler lives as
// long as the context.
void register_private_protocol(WebKitWebContext* context, const std::string& scheme,
                               ProtocolHandler handler);

// The whole of a request's body stream, read on the calling thread. A read
// that fails, also part way, fails with "failed to read the request body:"
// and the stream's message.
Result<std::string> read_request_body(GInputStream* stream);

// The standard reason phrase of a status, or "OK" for a status without one.
std::string reason_phrase(int status);

// A header value may be sent only if it holds tab or visible ASCII alone.
bool sendable_header_value(const std::string& value);

}  // namespace tessery::platform
