/*
 * Turns one scope value of JSON into an opener entry: its kind and glob come from `url` or `path`,
 * and its `with` rule from `app`. admits_with then decides, for that rule, whether a call's `with`
 * argument is allowed.
 */
#include "core/ops/opener/opener_scope.h"

namespace tessery {

Result<OpenerScopeEntry> OpenerScopeEntry::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return make_error("expected a scope object with a `url` or a `path`");
  OpenerScopeEntry entry;
  // `url` is looked up first, so an object that has both `url` and `path` becomes a URL entry and
  // its `path` is ignored.
  if (auto url = value.find("url"); url != value.end()) {
    if (!url->is_string()) return make_error("invalid type for field `url`, expected a string");
    entry.kind = Kind::Url;
    entry.pattern = url->get<std::string>();
  } else if (auto path = value.find("path"); path != value.end()) {
    if (!path->is_string()) return make_error("invalid type for field `path`, expected a string");
    entry.kind = Kind::Path;
    entry.pattern = path->get<std::string>();
  } else {
    return make_error("data did not match any variant of the opener scope entry");
  }
  // A missing or null `app` keeps the rule Absent; true gives Any, false gives Never, and any text
  // gives Named with that text.
  if (auto app = value.find("app"); app != value.end() && !app->is_null()) {
    if (app->is_boolean()) {
      entry.app = app->get<bool>() ? App::Any : App::Never;
    } else if (app->is_string()) {
      entry.app = App::Named;
      entry.app_name = app->get<std::string>();
    } else {
      return make_error("invalid type for field `app`, expected a boolean or a string");
    }
  }
  return entry;
}

// For example, an entry without `app` admits a call without `with` but not one with "firefox"; an
// entry with `app` "firefox" admits only a `with` equal to "firefox".
bool OpenerScopeEntry::admits_with(const std::optional<std::string>& with) const {
  switch (app) {
    case App::Absent:
      return !with.has_value();
    case App::Any:
      return true;
    case App::Never:
      return false;
    case App::Named:
      return with.has_value() && *with == app_name;
  }
  // Only a value outside the four listed cases reaches this line, and it is refused.
  return false;
}

}  // namespace tessery
