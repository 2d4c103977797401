/*
 * Keeps the host-side record of which view listens to which event, under one mutex, and answers
 * which listeners an emission reaches. Records are grouped by event, then by webview.
 * begin_document drops a view's records and raises its document number, and the document-checked
 * add refuses records from an older document. select, has_window_listener and records copy out
 * what they need while holding the lock.
 */
#include "core/ops/event/listener_registry.h"

#include <algorithm>
#include <atomic>

namespace tessery {

ListenerId next_listener_id() {
  // A single counter serves every registry in the process, and the first id is 0. Relaxed ordering
  // is enough because only the uniqueness of the ids matters.
  static std::atomic<ListenerId> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

bool EmitSelection::selects(const EventTarget& target) const {
  switch (kind) {
    case Kind::Everyone:
      return true;
    case Kind::Window:
      // A Window selection also reaches WebviewWindow listeners with the same label; the labels
      // must match exactly.
      return (target.kind == EventTargetKind::Window ||
              target.kind == EventTargetKind::WebviewWindow) &&
             target.label == label;
    case Kind::Webview:
      return (target.kind == EventTargetKind::Webview ||
              target.kind == EventTargetKind::WebviewWindow) &&
             target.label == label;
    case Kind::Exact:
      // Exact compares the kind and the label together.
      return target == this->target;
  }
  return false;
}

// This overload adds the record without any document check.
void ListenerRegistry::add(const std::string& event, const std::string& webview,
                           ListenerRecord record) {
  std::lock_guard lock(mutex_);
  listeners_[event][webview].push_back(std::move(record));
}

bool ListenerRegistry::add(const std::string& event, const std::string& webview,
                           ListenerRecord record, DocumentId document) {
  std::lock_guard lock(mutex_);
  auto current = documents_.find(webview);
  // A view that was never begun counts as document 0, so before begin_document only records for
  // document 0 are accepted.
  if ((current == documents_.end() ? 0 : current->second) != document) return false;
  listeners_[event][webview].push_back(std::move(record));
  return true;
}

DocumentId ListenerRegistry::current_document(const std::string& webview) const {
  std::lock_guard lock(mutex_);
  auto it = documents_.find(webview);
  return it == documents_.end() ? 0 : it->second;
}

DocumentId ListenerRegistry::begin_document(const std::string& webview) {
  std::lock_guard lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    // Removes the view from every event and erases each event left without views, so the map keeps
    // no empty entries.
    it->second.erase(webview);
    it = it->second.empty() ? listeners_.erase(it) : std::next(it);
  }
  // A new entry starts at 0, so a view's first document is number 1.
  return ++documents_[webview];
}

void ListenerRegistry::remove(const std::string& event, ListenerId id) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  for (auto view = it->second.begin(); view != it->second.end();) {
    // Every view of the event is scanned because the id alone does not say which view holds it.
    std::erase_if(view->second, [id](const ListenerRecord& r) { return r.id == id; });
    view = view->second.empty() ? it->second.erase(view) : std::next(view);
  }
  if (it->second.empty()) listeners_.erase(it);
}

std::vector<ViewListeners> ListenerRegistry::select(const std::string& event,
                                                    const EmitSelection& selection) const {
  std::vector<ViewListeners> out;
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return out;
  for (const auto& [webview, records] : it->second) {
    ViewListeners chosen{webview, {}};
    for (const auto& record : records) {
      // A record with an Any target is chosen under every selection.
      if (record.target.kind == EventTargetKind::Any || selection.selects(record.target))
        chosen.ids.push_back(record.id);
    }
    // A view is included even when no id is chosen; emit_event's EmptySelection decides whether it
    // gets a script.
    out.push_back(std::move(chosen));
  }
  return out;
}

bool ListenerRegistry::has_window_listener(const std::string& event,
                                           std::string_view window_label) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return false;
  for (const auto& [webview, records] : it->second) {
    for (const auto& record : records) {
      if ((record.target.kind == EventTargetKind::Window ||
           record.target.kind == EventTargetKind::WebviewWindow) &&
          record.target.label == window_label)
        return true;
    }
  }
  return false;
}

std::vector<ListenerRecord> ListenerRegistry::records(const std::string& event,
                                                      const std::string& webview) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return {};
  auto view = it->second.find(webview);
  if (view == it->second.end()) return {};
  // Returns a copy, so the caller reads the records without holding the lock.
  return view->second;
}

}  // namespace tessery
