// Where code of ours is called back by something that cannot take an
// exception (the toolkit's signals and idle callbacks, a worker thread's
// loop). A failure that reaches such a boundary is fatal: one line on the
// standard error stream and exit code kExitFailure, never an abort.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace tessery {

// Writes "<where> failed: <what>" on one line to standard error and ends the
// process at once with exit code kExitFailure. Callable from any thread.
[[noreturn]] void end_with_fatal_failure(std::string_view where, std::string_view what);

// Ends the process as above for the exception in flight, if there is one.
// For a std::terminate handler and catch (...) blocks.
[[noreturn]] void end_with_current_exception(std::string_view where);

// Runs `body` and returns what it returns; an exception that leaves it ends
// the process (see above). `where` names the callback in the report.
template <typename Body>
decltype(auto) at_callback_boundary(std::string_view where, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    end_with_current_exception(where);
  }
}

}  // namespace tessery
