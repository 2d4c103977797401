// Drags from other programs over the browser view. The host takes them and
// reports them as window drag events: the view never sees them, so nothing
// dropped can replace the page. Drags that start in the view itself stay the
// view's own business. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/host_window.h"

namespace tessery::platform {

struct ForeignDrops {
  // One drag in progress.
  struct Drag {
    bool inside = false;    // from the first motion until the leave or the drop
    bool entered = false;   // drag-enter has been reported
    bool dropping = false;  // dropped; waiting for the data
    int x = 0, y = 0;
    guint pending_leave = 0;  // idle source that reports the leave
    nlohmann::json paths = nlohmann::json::array();
  };

  // Called with DragEnter, DragOver, DragLeave and DragDrop and their
  // payloads ({"paths", "position"}, or {"position"} for DragOver).
  std::function<void(WindowEvent::Kind, nlohmann::json)> report;
  Drag drag;

  ForeignDrops() = default;
  ForeignDrops(const ForeignDrops&) = delete;
  ForeignDrops& operator=(const ForeignDrops&) = delete;
  ~ForeignDrops() {
    if (drag.pending_leave) g_source_remove(drag.pending_leave);
  }
};

// Connects the view's drag signals to `drops`. REQUIRES: `drops` outlives
// every emission of the view's signals (it goes with the view's window).
void take_foreign_drops(GtkWidget* view, ForeignDrops* drops);

}  // namespace tessery::platform
