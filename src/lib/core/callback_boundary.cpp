#include "core/callback_boundary.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/exit_status.h"

namespace tessery {

void end_with_fatal_failure(std::string_view where, std::string_view what) {
  std::string line(where);
  line += " failed: ";
  // One line, whatever the failure's text holds.
  for (char c : what) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Other threads may still be running: no exit handlers, no destructors.
  std::_Exit(kExitFailure);
}

void end_with_current_exception(std::string_view where) {
  std::exception_ptr current = std::current_exception();
  if (!current) end_with_fatal_failure(where, "the program ended without a failure in flight");
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    end_with_fatal_failure(where, e.what());
  } catch (...) {
    end_with_fatal_failure(where, "a failure of unknown kind");
  }
}

}  // namespace tessery
