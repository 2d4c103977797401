// Serving the page files to the browser view over the private page origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/page/page_file_table.h"
#include "core/protocol.h"
#include "core/result.h"

namespace tessery {

// The page protocol and its origin; the page is a secure context there.
inline constexpr std::string_view kPageProtocol = "tessery";
inline constexpr std::string_view kPageOrigin = "tessery://localhost";

struct PageFile {
  std::string bytes;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // never set: no policy is configured
};

// Resolves a request path (the part after the origin, still percent-encoded)
// to a file: the path itself, then with ".html", then with "/index.html"
// appended, then "/index.html". Fails with "asset not found: <path>".
Result<PageFile> resolve_page_file(const PageFileTable& table, std::string_view path);

// The request path of a rewritten page URL: cut at the first "?" or "#", the
// page origin taken off the front; empty when the URL has another origin.
std::string page_request_path(std::string_view url);

// The whole answer to one page request, whatever its method or body.
ProtocolResponse answer_page_request(const PageFileTable& table, const ProtocolRequest& request);

// The page protocol's handler: answers on a worker of WorkerPool::shared(),
// so the calling (main) thread never decompresses. The responder carries the
// answer back to the main thread.
void serve_page_request(PageFileTable table, ProtocolRequest request, Responder responder);

}  // namespace tessery
