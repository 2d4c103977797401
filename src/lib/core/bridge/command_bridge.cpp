/*
 * Takes commands from the ipc protocol's POST and from the view's message channel, parses each
 * into a CommandRequest, and sends both through handle_command. That road checks the invoke key,
 * the view's window and the authority's grants in that order. It then dispatches to a named group
 * or to the host's command handler. Each transport supplies a sink that turns the single answer
 * into its own form: a CORS-wrapped protocol response, or a callback script evaluated in the view.
 */
#include "core/bridge/command_bridge.h"

#include <utility>

#include "core/bridge/invoke_key.h"
#include "core/bridge/ipc_request.h"
#include "core/bridge/message_channel.h"

namespace tessery {
std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string command_not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

CommandBridge::CommandBridge(Services services) : services_(std::move(services)) {}

void CommandBridge::handle_ipc_request(const std::string& webview, ProtocolRequest request,
                                       Responder responder) const {
  // Every protocol answer gets the CORS headers here, the preflight and errors included.
  auto respond = [responder](ProtocolResponse response) mutable {
    responder.respond(with_cors_headers(std::move(response)));
  };
  if (request.method == "OPTIONS") return respond(ipc_preflight_response());
  if (request.method != "POST") {
    return respond(ipc_text_response(405, "only POST and OPTIONS are allowed"));
  }
  if (!services_.window_of(webview)) {
    return respond(ipc_text_response(500, "failed to acquire webview reference"));
  }
  auto parsed = parse_ipc_request(request);
  if (!parsed) return respond(ipc_text_response(500, parsed.error().message));

  handle_command(
      webview, std::move(parsed).value(),
      [respond](const std::string&, const std::string&, CommandAnswer answer, std::uint32_t,
                std::uint32_t) mutable { respond(ipc_answer_response(answer)); });
}

void CommandBridge::handle_message(const std::string& webview, const std::string& document_url,
                                   std::string_view text) const {
  if (!services_.window_of(webview)) return;
  auto parsed = parse_channel_message(text);
  if (!parsed) {
    services_.evaluate(webview, console_error_script(parsed.error().message));
    return;
  }
  CommandRequest request = std::move(parsed.value().request);
  // The origin used for the local test and authorization is the posting document's URL, replacing
  // whatever the parsed message held.
  request.origin = document_url;
  ViewScriptSink evaluate = services_.evaluate;
  handle_command(webview, std::move(request),
                 [evaluate](const std::string& view, const std::string&, CommandAnswer answer,
                            std::uint32_t callback, std::uint32_t error) {
                   // The answer's outcome picks the callback number: success runs callback,
                   // failure runs error.
                   evaluate(view, run_callback_script(answer.ok() ? callback : error, answer));
                 });
}

void CommandBridge::handle_command(const std::string& webview, CommandRequest request,
                                   AnswerSink sink) const {
  // This is computed before the key check but used only by the authorization.
  const bool local = services_.is_local_origin(request.origin);
  // A wrong key gets no answer at all and leaves no trace: answering would
  // tell a foreign page that it reached the host.
  if (!invoke_key_matches(services_.invoke_key, request.invoke_key)) return;

  CommandReply reply(webview, request.cmd, request.callback, request.error, std::move(sink));
  auto window = services_.window_of(webview);
  if (!window) return;  // the view went away while the request was parsed

  auto grants = services_.authorize(request.cmd, *window, webview, local, request.origin);
  if (!grants) {
    reply.answer_error_text(grants.error().message);
    return;
  }

  const CommandRoute route = split_command_name(request.cmd);
  CommandCall call;
  call.message.webview = webview;
  // A grouped name gives the call only its operation part; a bare name is passed whole.
  call.message.command = route.is_group ? std::string(route.operation) : request.cmd;
  call.message.body = std::move(request.body);
  call.message.headers = std::move(request.headers);
  call.reply = reply;
  call.grants = std::move(grants).value();

  if (route.is_group) {
    // The not-found text names only the operation, not the group.
    if (!services_.dispatch_group(route.group, route.operation, call)) {
      reply.answer_error_text(command_not_found_text(route.operation));
    }
    return;
  }
  if (!services_.command_handler(call))
    reply.answer_error_text(command_not_found_text(request.cmd));
}

}  // namespace tessery
