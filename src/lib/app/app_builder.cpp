/*
 * Prepares start-up state. `create` draws the invoke key, returns its error if drawing fails, and
 * writes the key into the bridge scripts. `register_group` keeps group names unique.
 */
#include "app/app_builder.h"

#include <algorithm>

#include "app/invoke_key.h"
#include "app/wiring.h"

namespace tessery {

Result<AppBuilder> AppBuilder::create() {
  Result<std::string> key = draw_invoke_key();
  if (!key) return key.error();
  AppBuilder builder;
  builder.invoke_key = std::move(*key);
  builder.bridge_scripts = make_bridge_scripts(builder.invoke_key);
  return builder;
}

void AppBuilder::register_group(std::shared_ptr<OperationGroup> group) {
  std::string name = group->name();
  // Removing before appending moves a re-registered group to the end of the list.
  std::erase_if(groups, [&](const auto& g) { return g->name() == name; });
  groups.push_back(std::move(group));
}

}  // namespace tessery
