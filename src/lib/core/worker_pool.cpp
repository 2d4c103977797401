#include "worker_pool.h"

#include <pthread.h>

#include <cstdlib>
#include <string>

#include "core/callback_boundary.h"

namespace tessery {

std::size_t WorkerPool::configured_workers() {
  if (const char* text = std::getenv("TESSERY_WORKER_THREADS")) {
    try {
      long n = std::stol(text);
      if (n > 0) return static_cast<std::size_t>(n);
    } catch (...) {
      // An unreadable value falls back to the processor count.
    }
  }
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

WorkerPool& WorkerPool::shared() {
  // Leaked on purpose: workers may still be running when the process exits
  // from inside the event loop, and no destructor of shared state runs then.
  static WorkerPool* pool = new WorkerPool(configured_workers());
  return *pool;
}

WorkerPool::WorkerPool(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] {
      // The kernel keeps 15 characters of a thread's name.
      pthread_setname_np(pthread_self(), "tessery-worker");
      work(main_queue_);
    });
  }
}

WorkerPool::~WorkerPool() {
  for (Queue* q : {&main_queue_, &blocking_queue_}) {
    std::lock_guard lock(q->mutex);
    q->stopping = true;
    q->ready.notify_all();
  }
  for (auto& t : workers_) t.join();
  std::lock_guard lock(blocking_threads_mutex_);
  for (auto& t : blocking_) t.join();
}

void WorkerPool::work(Queue& queue) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue.mutex);
      ++queue.idle;
      queue.ready.wait(lock, [&] { return queue.stopping || !queue.tasks.empty(); });
      --queue.idle;
      if (queue.tasks.empty()) return;  // stopping, nothing left
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    // A failure inside a task has no one to go to: it ends the program.
    at_callback_boundary("a task of the worker pool", task);
  }
}

void WorkerPool::spawn(std::function<void()> task) {
  std::lock_guard lock(main_queue_.mutex);
  main_queue_.tasks.push_back(std::move(task));
  main_queue_.ready.notify_one();
}

void WorkerPool::spawn_blocking(std::function<void()> task) {
  bool start_thread = false;
  {
    std::lock_guard lock(blocking_queue_.mutex);
    blocking_queue_.tasks.push_back(std::move(task));
    start_thread = blocking_queue_.idle < blocking_queue_.tasks.size();
    blocking_queue_.ready.notify_one();
  }
  if (start_thread) {
    std::lock_guard lock(blocking_threads_mutex_);
    if (blocking_.size() < kMaxBlockingThreads) {
      blocking_.emplace_back([this] {
        pthread_setname_np(pthread_self(), "tessery-block");
        work(blocking_queue_);
      });
    }
  }
}

}  // namespace tessery
