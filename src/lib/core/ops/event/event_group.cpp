/*
 * Implements the event operations that the page calls. handle picks the operation and runs it on a
 * worker pool with a copy of the call. listen checks the event name, target and handler, enters
 * the listener into the page's table through the script hand-off, and records it in the shared
 * registry under a fresh id. unlisten removes a record, while emit and emit_to build a selection
 * and send delivery scripts through evaluate_, a wrapper of the hand-off that ignores failures.
 * The registry's document numbers keep a listener from a replaced document from being recorded.
 */
#include "core/ops/event/event_group.h"

#include <cctype>
#include <optional>

#include "core/argument_reader.h"
#include "core/bridge/init_scripts.h"
#include "core/encoding/text_encoding.h"
#include "core/ops/event/alphanumeric.h"

namespace tessery {

const char* const kEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

bool is_valid_event_name(std::string_view name) {
  // Walks the name one code point at a time; next_utf8 advances i and returns nothing on invalid
  // UTF-8, which fails the name. ASCII goes through isalnum and the four marks, other code points
  // through the Unicode table, and the empty name passes because the loop never runs.
  for (std::size_t i = 0; i < name.size();) {
    std::optional<char32_t> cp = next_utf8(name, i);
    if (!cp) return false;
    const bool allowed = *cp < 0x80 ? std::isalnum(static_cast<int>(*cp)) ||
                                          std::string_view("-/:_").find(static_cast<char>(*cp)) !=
                                              std::string_view::npos
                                    : is_unicode_alphanumeric(*cp);
    if (!allowed) return false;
  }
  return true;
}

std::string listen_script(std::string_view event, std::string_view target_json,
                          std::uint32_t handler, ListenerId id) {
  const std::string table(kListenersObjectName);
  const std::string e(event);
  const std::string n = std::to_string(id);
  // hasOwnProperty is called through Object.prototype because the tables are made with
  // Object.create(null) and have no prototype. Defining with only a value makes the table and each
  // event entry read-only and non-configurable; each listener entry is configurable so that it can
  // be deleted later.
  return "(function () {\n"
         "  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);\n"
         "  if (!own(window, '" +
         table + "')) Object.defineProperty(window, '" + table +
         "', { value: Object.create(null) });\n"
         "  const table = window['" +
         table +
         "'];\n"
         "  if (!own(table, '" +
         e + "')) Object.defineProperty(table, '" + e +
         "', { value: Object.create(null) });\n"
         "  Object.defineProperty(table['" +
         e + "'], '" + n + "', { value: { target: " + std::string(target_json) +
         ", handlerId: " + std::to_string(handler) +
         " }, configurable: true });\n"
         "})()";
}

EventGroup::EventGroup(std::shared_ptr<ListenerRegistry> listeners, ScriptHandOff hand_off,
                       WorkerPool* pool)
    : listeners_(std::move(listeners)), hand_off_(std::move(hand_off)), pool_(pool) {
  // An emitted event that cannot reach a view is simply not delivered there.
  if (hand_off_) {
    // The wrapper drops the hand-off's Result, so an emit never fails because one view is gone.
    evaluate_ = [hand_off = hand_off_](const std::string& webview, std::string script) {
      (void)hand_off(webview, std::move(script));
    };
  }
}

std::string EventGroup::init_script() const { return event_init_script(); }

bool EventGroup::handle(std::string_view operation, CommandCall& call) {
  std::function<void(CommandCall&)> run;
  if (operation == "listen") {
    // The record belongs to the document that sent the command, which may be
    // gone by the time the task runs.
    DocumentId document = listeners_->current_document(call.message.webview);
    // The document is read now, on the main thread, so a reload before the task runs makes listen
    // skip the record.
    run = [this, document](CommandCall& c) { listen(c, document); };
  } else if (operation == "unlisten") {
    run = [this](CommandCall& c) { unlisten(c); };
  } else if (operation == "emit") {
    run = [this](CommandCall& c) { emit(c, false); };
  } else if (operation == "emit_to") {
    run = [this](CommandCall& c) { emit(c, true); };
  } else {
    return false;
  }
  // A null pool falls back to the process-wide shared pool.
  WorkerPool& pool = pool_ ? *pool_ : WorkerPool::shared();
  // The call is captured by value, so the task works on its own copy after handle returns.
  pool.spawn([run = std::move(run), call]() mutable { run(call); });
  return true;
}

namespace {

Result<std::string> read_event_name(const CommandCall& call) {
  auto event = read_argument<std::string>(call, "event");
  if (!event) return event;
  if (!is_valid_event_name(event.value())) {
    return make_error(argument_error_text("event", call.message.command, kEventNameReason));
  }
  return event;
}

}  // namespace

void EventGroup::listen(CommandCall& call, DocumentId document) {
  auto event = read_event_name(call);
  // Arguments are read in the order event, target, handler; the first failure is answered and the
  // rest are not read.
  if (!event) return call.reply.answer_error_text(event.error().message);
  auto target = read_argument<EventTarget>(call, "target");
  if (!target) return call.reply.answer_error_text(target.error().message);
  auto handler = read_argument<std::uint32_t>(call, "handler");
  if (!handler) return call.reply.answer_error_text(handler.error().message);

  // The id is taken before the document check, so a stale document still gets an id in its answer
  // but no entry anywhere.
  ListenerId id = next_listener_id();
  // A document that is gone gets neither the page-side entry nor a record.
  if (listeners_->current_document(call.message.webview) == document) {
    // A listener that the page's table does not know would never be called.
    if (hand_off_) {
      // The page-side entry goes first; if the view is gone, the error is answered and no host
      // record is added.
      auto handed =
          hand_off_(call.message.webview,
                    listen_script(event.value(), target->to_json().dump(), handler.value(), id));
      if (!handed) return call.reply.answer_error_text(handed.error().message);
    }
    // This overload checks the document again under the registry's mutex and adds nothing if it
    // changed after the check above.
    listeners_->add(event.value(), call.message.webview, ListenerRecord{id, target.value()},
                    document);
  }
  call.reply.answer_value(id);
}

void EventGroup::unlisten(CommandCall& call) {
  auto event = read_event_name(call);
  if (!event) return call.reply.answer_error_text(event.error().message);
  auto id = read_argument<ListenerId>(call, "eventId");
  if (!id) return call.reply.answer_error_text(id.error().message);
  // An unknown event or id is not an error; the answer is null either way.
  listeners_->remove(event.value(), id.value());
  call.reply.answer_value(nullptr);
}

void EventGroup::emit(CommandCall& call, bool to_target) {
  // emit without a target selects every listener.
  EmitSelection selection = EmitSelection::everyone();
  if (to_target) {
    auto target = read_argument<EventTarget>(call, "target");
    if (!target) return call.reply.answer_error_text(target.error().message);
    // Window and Webview selections also match WebviewWindow listeners with the same label. Any
    // keeps everyone, and the other kinds match only an equal target.
    switch (target->kind) {
      case EventTargetKind::Window:
        selection = EmitSelection::to_window(target->label);
        break;
      case EventTargetKind::Webview:
        selection = EmitSelection::to_webview(target->label);
        break;
      case EventTargetKind::Any:
        break;
      default:
        selection = EmitSelection::to_target(target.value());
    }
  }
  auto event = read_event_name(call);
  if (!event) return call.reply.answer_error_text(event.error().message);
  auto payload = read_optional_argument<Json>(call, "payload");
  if (!payload) return call.reply.answer_error_text(payload.error().message);
  // A missing payload becomes JSON null.
  const Json value = payload.value() ? *payload.value() : Json();
  // Without a hand-off there is no evaluator, and the emit is answered without delivering
  // anything.
  if (evaluate_) emit_event(*listeners_, evaluate_, event.value(), value.dump(), selection);
  call.reply.answer_value(nullptr);
}

}  // namespace tessery
