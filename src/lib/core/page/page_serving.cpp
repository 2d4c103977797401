/*
 * Answers a page request from the table of page files. page_request_path cuts the URL down to its
 * request path, and resolve_page_file decodes that path and tries several candidate keys.
 * answer_page_request turns the resulting file or error into a response, and serve_page_request
 * runs all of this on a shared worker.
 */
#include "core/page/page_serving.h"

#include <algorithm>

#include "core/page/content_type.h"
#include "core/page/page_path.h"
#include "core/worker_pool.h"

namespace tessery {

Result<PageFile> resolve_page_file(const PageFileTable& table, std::string_view raw_path) {
  std::string_view trimmed = raw_path;
  // Only one trailing slash is removed, so "/docs/" is looked up as "docs".
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (!is_utf8(path)) path = utf8_lossy(path);
  // An empty path, from the origin alone or from "/", stands for "index.html".
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // Each key is made only when the lookups before it failed; the last one
  // tried is the one served.
  std::string served = page_lookup_key(path);
  std::optional<std::string> bytes = table.get(served);
  // For "about" the keys tried are "/about", "/about.html", "/about/index.html" and then
  // "/index.html", so any unknown path ends at the index page if it exists.
  if (!bytes) bytes = table.get(served = page_lookup_key(path + ".html"));
  if (!bytes) bytes = table.get(served = page_lookup_key(path + "/index.html"));
  if (!bytes) bytes = table.get(served = "/index.html");
  if (!bytes) return make_error("asset not found: " + path);
  // Only files served under an ".html" key have invalid UTF-8 replaced; other files keep their
  // bytes.
  if (served.ends_with(".html") && !is_utf8(*bytes)) *bytes = utf8_lossy(*bytes);

  PageFile file;
  // The type is chosen from the bytes and the requested path, not from the key that was served.
  file.content_type = page_content_type(*bytes, path);
  file.bytes = std::move(*bytes);
  return file;
}

std::string page_request_path(std::string_view url) {
  // When neither "?" nor "#" occurs, the minimum is npos and the whole URL is kept.
  url = url.substr(0, std::min(url.find('?'), url.find('#')));
  if (!url.starts_with(kPageOrigin)) return {};
  return std::string(url.substr(kPageOrigin.size()));
}

ProtocolResponse answer_page_request(const PageFileTable& table, const ProtocolRequest& request) {
  ProtocolResponse response;
  response.headers.reserve(2);
  response.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
  Result<PageFile> file = resolve_page_file(table, page_request_path(request.url));
  // A missing file, including a missing "/index.html", is answered with status 500 and the message
  // as plain text.
  if (!file) {
    response.status = 500;
    response.headers.add("Content-Type", "text/plain");
    response.body = file.error().message;
    return response;
  }
  response.headers.add("Content-Type", file->content_type);
  response.body = std::move(file->bytes);
  return response;
}

void serve_page_request(PageFileTable table, ProtocolRequest request, Responder responder) {
  // The lambda takes ownership of the table, request and responder; the table's shared storage
  // keeps its data alive while the worker runs.
  WorkerPool::shared().spawn([table = std::move(table), request = std::move(request),
                              responder = std::move(responder)]() mutable {
    responder.respond(answer_page_request(table, request));
  });
}

}  // namespace tessery
