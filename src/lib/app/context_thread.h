// The thread that builds the application context at start-up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "context/app_context.h"

namespace tessery {

inline constexpr std::string_view kContextThreadName = "tessery-create-generated-context";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// The calling thread's name as the host named it, in full (the kernel keeps
// only 15 characters). Empty for threads the host did not name.
const std::string& current_thread_name();
// Names the calling thread in our record and, cut to 15 characters, for the kernel.
void name_current_thread(std::string_view name);

struct ContextThreadFailure {
  enum class Kind { CannotStart, BuilderFailed };
  Kind kind;
  std::string message;
};

// Runs `run_context_builder` on a thread with an 8 MiB stack named
// kContextThreadName and waits for it. The table moves into the thread.
struct ContextThreadResult {
  std::optional<AppContext> context;
  std::optional<ContextThreadFailure> failure;
};
ContextThreadResult build_context_on_thread(PageFileTable page_files,
                                            std::size_t stack_size = kContextThreadStack);

}  // namespace tessery
