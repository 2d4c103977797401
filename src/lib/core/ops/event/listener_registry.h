// The host's records of the page's event listeners: for each event name and
// each browser view (by label), the listener numbers with their targets.
// Records belong to the document that made them: when a view shows a new
// document (a load, a reload, the page brought back after its web process
// ended) the records of the old one are gone, and a listen that the old
// document sent but that arrives later is not recorded.
//
// Thread safety: every member may be called from any thread; the records sit
// behind one mutex. The listen and unlisten commands change them on runtime
// workers, while the close test and event emission read them on the main
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/ops/event/event_target.h"

namespace tessery {

using ListenerId = std::uint32_t;
// Names one document of a view; only ever grows. A view starts at 0 until
// its first document is reported.
using DocumentId = std::uint64_t;

// The next number from the one process-wide listener counter, which starts
// at 0 and grows by one per call (wrapping at 2^32).
ListenerId next_listener_id();

struct ListenerRecord {
  ListenerId id = 0;
  EventTarget target;
  bool operator==(const ListenerRecord&) const = default;
};

// Whom an emission is addressed to. Listeners whose target is `Any` receive
// every emission whatever this says.
struct EmitSelection {
  enum class Kind {
    Everyone,  // every listener
    Window,    // targets Window / WebviewWindow with `label`
    Webview,   // targets Webview / WebviewWindow with `label`
    Exact,     // targets equal to `target`
  };
  Kind kind = Kind::Everyone;
  std::string label;
  EventTarget target;

  static EmitSelection everyone() { return {}; }
  static EmitSelection to_window(std::string label) { return {Kind::Window, std::move(label), {}}; }
  static EmitSelection to_webview(std::string label) {
    return {Kind::Webview, std::move(label), {}};
  }
  static EmitSelection to_target(EventTarget target) {
    return {Kind::Exact, {}, std::move(target)};
  }

  bool selects(const EventTarget& target) const;
};

// The listener numbers of one view chosen for one emission, in no fixed order.
struct ViewListeners {
  std::string webview;
  std::vector<ListenerId> ids;
};

class ListenerRegistry {
 public:
  // Adds a record of the view's current document.
  void add(const std::string& event, const std::string& webview, ListenerRecord record);
  // Adds a record made by `document` of the view; returns false (and records
  // nothing) when the view has moved on to another document since.
  bool add(const std::string& event, const std::string& webview, ListenerRecord record,
           DocumentId document);
  // Removes the record with that number under `event` from every view. An
  // unknown event or number changes nothing.
  void remove(const std::string& event, ListenerId id);

  // For each view holding records of `event`: the numbers whose target is
  // `Any` or that `selection` selects. A view with records of the event gets
  // an entry even when nothing is selected (its list is then empty); a view
  // without records of it gets none.
  std::vector<ViewListeners> select(const std::string& event, const EmitSelection& selection) const;

  // Whether any view has a listener of `event` whose target is of kind
  // Window or WebviewWindow with `window_label` (the close test: listeners
  // for any target do not count).
  bool has_window_listener(const std::string& event, std::string_view window_label) const;

  // The document the view shows now.
  DocumentId current_document(const std::string& webview) const;
  // The view shows a new document, or its document is gone: every record of
  // the view is dropped. Returns the new document's id.
  DocumentId begin_document(const std::string& webview);

  // A copy of the records of one event in one view, for inspection.
  std::vector<ListenerRecord> records(const std::string& event, const std::string& webview) const;

 private:
  mutable std::mutex mutex_;
  // event name -> view label -> records
  std::map<std::string, std::map<std::string, std::vector<ListenerRecord>, std::less<>>,
           std::less<>>
      listeners_;
  std::map<std::string, DocumentId, std::less<>> documents_;
};

}  // namespace tessery
