// The host's end of the command bridge: both transports, the checks every
// command passes in order, and the dispatch to the operation groups or to the
// host's own command handler.
//
// Thread safety: the three entry points run on the main thread, one request
// at a time. Answers may come from any thread: a POST answer goes through the
// `Responder`, a message-channel answer through `Services::evaluate`, both of
// which hand it to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/command_request.h"
#include "core/command.h"
#include "core/host_window.h"
#include "core/protocol.h"
#include "core/result.h"

namespace tessery {

class CommandBridge {
 public:
  using Grants = std::vector<const CommandGrant*>;

  // What the bridge needs from the rest of the host. Every member must be set.
  struct Services {
    // The per-process invoke key (20 characters of Z85).
    std::string invoke_key;
    // The local-origin test of the command authority.
    std::function<bool(std::string_view origin_url)> is_local_origin;
    // The authority's whole decision for one command: the matching grants, or
    // the refusal "Command {} not allowed by ACL". `local` is the result of
    // the local-origin test; `origin_url` the request's origin.
    std::function<Result<Grants>(std::string_view command, std::string_view window,
                                 std::string_view webview, bool local, std::string_view origin_url)>
        authorize;
    // The label of the window that holds the view, or nullopt once the view
    // is gone.
    std::function<std::optional<std::string>(std::string_view webview)> window_of;
    // Hands an operation to the registered group of that name. False when no
    // group has that name or the group does not take the operation.
    std::function<bool(std::string_view group, std::string_view operation, CommandCall& call)>
        dispatch_group;
    // The host's own command handler (`dispatch_command`).
    std::function<bool(CommandCall& call)> command_handler;
    // Evaluates a script in a view; callable from any thread.
    ViewScriptSink evaluate;
  };

  explicit CommandBridge(Services services);

  // The `ipc` protocol's handler for a request from the view `webview`.
  void handle_ipc_request(const std::string& webview, ProtocolRequest request,
                          Responder responder) const;

  // A text posted on the view's message channel; `document_url` is the URL of
  // the posting document.
  void handle_message(const std::string& webview, const std::string& document_url,
                      std::string_view text) const;

  // The common road of both transports: origin test, key check (a wrong key
  // is dropped without an answer), permission decision, dispatch. `sink`
  // receives the one answer, if any, from whichever thread gives it.
  void handle_command(const std::string& webview, CommandRequest request, AnswerSink sink) const;

 private:
  Services services_;
};

// "Command {} not found"; "Command {} not allowed by ACL".
std::string command_not_found_text(std::string_view name);
std::string command_not_allowed_text(std::string_view name);

}  // namespace tessery
