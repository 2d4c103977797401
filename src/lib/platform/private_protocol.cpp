/*
 * Bridges the engine's URI-scheme requests to a ProtocolHandler and hands its answers back as
 * scheme responses. register_private_protocol gives the engine a heap copy of the handler, which
 * the destroy function passed with it deletes. on_request copies the method, URL, headers and
 * whole body into a ProtocolRequest. It then calls the handler with a Responder that keeps a
 * reference on the request. Whatever thread the responder is called on, finish runs on the main
 * thread and builds the body stream, status, reason phrase and headers. A body that cannot be read
 * is answered with 500 at once, and the handler is not called.
 */
#include "platform/private_protocol.h"

#include <libsoup/soup.h>

#include "core/callback_boundary.h"
#include "core/encoding/text_encoding.h"
#include "platform/gobject_ptr.h"
#include "platform/gtk_main_thread.h"

namespace tessery::platform {
namespace {

// The body as bytes that own it: the stream reads the answer's own buffer,
// which lives until the view has read it.
GBytes* take_body(std::string body) {
  // The string is moved to the heap so its buffer stays put, and the bytes' free function deletes
  // it once their last reference goes.
  auto* held = new std::string(std::move(body));
  return g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      held);
}

void finish(WebKitURISchemeRequest* request, ProtocolResponse response) {
  // The size is taken before the body is moved away.
  const gint64 size = static_cast<gint64>(response.body.size());
  // g_autoptr releases this function's reference on return; the memory stream keeps its own.
  g_autoptr(GBytes) bytes = take_body(std::move(response.body));
  GObjectPtr<GInputStream> stream =
      GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), size));
  std::string phrase = reason_phrase(response.status);
  webkit_uri_scheme_response_set_status(answer.get(), response.status, phrase.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers whose values fail sendable_header_value are dropped without a word. A Content-Type
  // header also sets the response's content type.
  for (const auto& [name, value] : response.headers.entries()) {
    if (!sendable_header_value(value)) continue;
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (equals_ignore_ascii_case(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
  }
  // The response takes ownership of the header list.
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& handler = *static_cast<ProtocolHandler*>(data);
  ProtocolRequest req;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request without a method is taken as GET.
  req.method = method ? method : "GET";
  req.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<HeaderList*>(list)->add(name, value);
        },
        &req.headers);
  }
  // The body stream comes with a reference of ours ("transfer full").
  if (auto stream =
          GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request))) {
    auto body = read_request_body(stream.get());
    if (!body) {
      // A body cut short must not pass for a whole one.
      ProtocolResponse failed{500, {}, body.error().message};
      failed.headers.add("Access-Control-Allow-Origin", "*");
      failed.headers.add("Content-Type", "text/plain");
      return finish(request, std::move(failed));
    }
    req.body = std::move(body).value();
  }

  // The responder's own reference keeps the request alive past this callback, until the handler
  // answers, which may be later and on another thread.
  auto held = GObjectPtr<WebKitURISchemeRequest>::retain(request);
  Responder responder([held](ProtocolResponse response) {
    // Finishing a request off the main thread crashes the engine under load.
    if (on_process_main_thread()) {
      finish(held.get(), std::move(response));
      return;
    }
    // Otherwise the response is moved into a task posted to the main thread.
    GtkMainThread().post([held, response = std::move(response)]() mutable {
      finish(held.get(), std::move(response));
    });
  });
  handler(std::move(req), std::move(responder));
}

// The engine's C code calls this: no failure may leave it.
void on_request_at_boundary(WebKitURISchemeRequest* request, gpointer data) {
  at_callback_boundary("a request to a private origin", [&] { on_request(request, data); });
}

}  // namespace

void register_private_protocol(WebKitWebContext* context, const std::string& scheme,
                               ProtocolHandler handler) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request_at_boundary, new ProtocolHandler(std::move(handler)),
      [](gpointer data) { delete static_cast<ProtocolHandler*>(data); });
}

Result<std::string> read_request_body(GInputStream* stream) {
  std::string body;
  char chunk[16384];
  for (;;) {
    // A fresh error for each read, released at the end of each pass.
    g_autoptr(GError) error = nullptr;
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
    if (n < 0) {
      std::string text = "failed to read the request body: ";
      text += error ? error->message : "unknown error";
      return make_error(text);
    }
    // A read of zero bytes is the end of the stream.
    if (n == 0) return body;
    body.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string reason_phrase(int status) {
  const char* phrase = soup_status_get_phrase(static_cast<guint>(status));
  // A null, empty or "Unknown Error" phrase counts as none.
  return phrase && *phrase && std::string(phrase) != "Unknown Error" ? phrase : "OK";
}

bool sendable_header_value(const std::string& value) { return is_visible_ascii(value); }

}  // namespace tessery::platform
