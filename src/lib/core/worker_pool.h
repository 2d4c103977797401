// The asynchronous runtime: a pool of worker threads, made on first use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessery {

class WorkerPool {
 public:
  // Up to this many further threads run blocking work, started on demand.
  static constexpr std::size_t kMaxBlockingThreads = 512;

  // The process-wide pool, made on first call with one worker per logical
  // processor, or as many as TESSERY_WORKER_THREADS says. Never destroyed.
  static WorkerPool& shared();

  explicit WorkerPool(std::size_t workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a short task for a worker. Callable from any thread.
  void spawn(std::function<void()> task);
  // Runs a task that may block (file or process work) on a blocking thread.
  void spawn_blocking(std::function<void()> task);

  // Number of workers the shared pool is made with: TESSERY_WORKER_THREADS if
  // it holds a positive number, else the logical processor count (at least 1).
  static std::size_t configured_workers();

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::size_t idle = 0;
  };
  static void work(Queue& queue);

  Queue main_queue_;
  Queue blocking_queue_;
  std::vector<std::thread> workers_;
  std::vector<std::thread> blocking_;
  std::mutex blocking_threads_mutex_;
};

}  // namespace tessery
