// The scope entries of the opener: URL globs for open_url, path globs for
// open_path, each with the rule for the `with` argument.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace tessery {

struct OpenerScopeEntry {
  enum class Kind { Url, Path };
  // Which `with` values the entry admits: none given (Absent), any (Any),
  // no call at all (Never), or exactly `app_name` (Named).
  enum class App { Absent, Any, Never, Named };

  Kind kind = Kind::Url;
  std::string pattern;
  App app = App::Absent;
  std::string app_name;

  // {"url": glob} or {"path": glob}, with an optional `app` that is a
  // boolean or a text.
  static Result<OpenerScopeEntry> from_json(const nlohmann::json& value);
  bool admits_with(const std::optional<std::string>& with) const;
};

struct OpenerScopeLists {
  std::vector<OpenerScopeEntry> allow;
  std::vector<OpenerScopeEntry> deny;
};

}  // namespace tessery
