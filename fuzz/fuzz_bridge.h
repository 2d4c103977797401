// A command bridge over fakes for the fuzz targets: one view "main", the file
// group's `exists`, `greet`, and a group whose operation answers twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bridge/command_bridge.h"

namespace tessery::fuzzing {

inline constexpr const char* kKey = "0123456789abcdefghij";

struct Recorder {
  std::vector<std::string> scripts;
};

CommandBridge make_bridge(Recorder& recorder);

// Aborts (a finding) unless the invariant holds.
void check(bool invariant, const char* what);

}  // namespace tessery::fuzzing
