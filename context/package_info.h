// What the program says about itself: name, version and the fixed texts of
// its package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessery {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none

  // "MAJOR.MINOR.PATCH[-pre][+build]" with no leading zeros in the numbers.
  static std::optional<SemanticVersion> parse(std::string_view text);
  std::string to_string() const;
  // Equality ignores build metadata, as version precedence does.
  bool operator==(const SemanticVersion& other) const;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view crate_name;
};

}  // namespace tessery
