// The operation groups and the window-event road.
#include "app/app_state.h"
#include "app/wiring.h"

namespace tessery {

std::shared_ptr<OperationGroup> make_opener_group() {
  return std::make_shared<EmptyGroup>("opener");
}

std::shared_ptr<OperationGroup> make_fs_group() { return std::make_shared<EmptyGroup>("fs"); }

std::shared_ptr<OperationGroup> make_builtin_group(std::string_view name, AppState& /*state*/) {
  return std::make_shared<EmptyGroup>(std::string(name));
}

void wire_window_events(AppState& /*state*/) {}

}  // namespace tessery
