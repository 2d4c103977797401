/*
 * Runs the context builder on its own pthread with a chosen stack size, waits for it, and reports
 * whether the thread could not start or the builder failed. The Job lives on the caller's stack
 * and is reached by pointer; this works because `pthread_join` waits. The functions also keep each
 * thread's full name alongside the shortened kernel name.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include "core/os/file_system.h"

namespace tessery {
namespace {

// Each thread's full name; empty until `name_current_thread` runs on that thread.
thread_local std::string t_thread_name;

struct Job {
  PageFileTable page_files;
  std::optional<Result<AppContext>> result;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<Job*>(arg);
  name_current_thread(kContextThreadName);
  job->result.emplace(run_context_builder(std::move(job->page_files)));
  return nullptr;
}

}  // namespace

const std::string& current_thread_name() { return t_thread_name; }

void name_current_thread(std::string_view name) {
  t_thread_name = std::string(name);
  // The kernel takes at most 15 characters, so the name is cut short there, while the full name
  // stays in `t_thread_name`.
  std::string kernel_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

ContextThreadResult build_context_on_thread(PageFileTable page_files, std::size_t stack_size) {
  ContextThreadResult out;
  Job job{std::move(page_files), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // If the stack size cannot be set, the thread is not created and this code is reported as
  // CannotStart.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    out.failure =
        ContextThreadFailure{ContextThreadFailure::Kind::CannotStart,
                             "failed to create a thread with an 8 MiB stack: " + os_error_text(rc)};
    return out;
  }
  pthread_join(thread, nullptr);
  // An empty result gets no detail after the message; a failed result adds its error text.
  if (!job.result || !job.result->ok()) {
    out.failure =
        ContextThreadFailure{ContextThreadFailure::Kind::BuilderFailed,
                             "failed to create the generated context" +
                                 (job.result ? ": " + job.result->error().message : std::string())};
    return out;
  }
  // Moves the built context out of the result and into the output.
  out.context.emplace(std::move(*job.result).value());
  return out;
}

}  // namespace tessery
