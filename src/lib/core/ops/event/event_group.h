// The event operation group "event": listen, unlisten, emit and emit_to.
//
// Threads: `handle` runs on the main thread and starts a task of the worker
// pool. The listen script goes to the calling view through the script sink
// (which evaluates on the main thread); the host-side records change under
// the registry's mutex before the answer, so a listener whose number the
// page has received counts for the next close request.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/ops/event/event_delivery.h"
#include "core/ops/event/listener_registry.h"
#include "core/worker_pool.h"

namespace tessery {

// Whether `name` holds only letters and digits (Unicode), "-", "/", ":" and
// "_". The empty name is allowed.
bool is_valid_event_name(std::string_view name);
extern const char* const kEventNameReason;

// The script that enters one listener into the page's listener table:
// window[T][event][id] = {target, handlerId}, creating the table and the
// event's entry (neither writable, enumerable nor configurable) when
// missing; the listener's own entry is configurable.
// REQUIRES: is_valid_event_name(event); `target_json` is compact JSON.
std::string listen_script(std::string_view event, std::string_view target_json,
                          std::uint32_t handler, ListenerId id);

// Hands a script to a view for evaluation, or fails with the reason it
// cannot (the view is gone). Callable from any thread.
using ScriptHandOff = std::function<Result<void>(const std::string& webview, std::string script)>;

class EventGroup final : public OperationGroup {
 public:
  EventGroup(std::shared_ptr<ListenerRegistry> listeners, ScriptHandOff hand_off,
             WorkerPool* pool = nullptr);

  std::string name() const override { return "event"; }
  bool handle(std::string_view operation, CommandCall& call) override;
  std::string init_script() const override;

 private:
  // `document`: the sending view's document when the command arrived.
  void listen(CommandCall& call, DocumentId document);
  void unlisten(CommandCall& call);
  void emit(CommandCall& call, bool to_target);

  std::shared_ptr<ListenerRegistry> listeners_;
  ScriptHandOff hand_off_;
  ViewScriptSink evaluate_;
  WorkerPool* pool_;
};

}  // namespace tessery
