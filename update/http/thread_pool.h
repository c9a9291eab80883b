#pragma once
// The worker pool: a few long-lived threads that run blocking work items
// (above all the HTTP tasks). Items are queued in arrival order and handed to
// the idle worker that has waited longest, or to a new worker while fewer than
// MaxThreadCount are busy. Workers are kept for reuse. One lock guards the
// pool's bookkeeping; items run outside it.
//
//   auto task = std::make_shared<MyTask>();      // derived from Task
//   ThreadPool::Instance().AddTask(task);
//
// Results travel back to the main thread inside the items themselves (through
// the main-thread dispatcher); the pool knows nothing of them.
//
// Stopping: Dispose stops every worker. A stopped worker ends its thread; a
// busy one abandons its item at the item's next check (Task::AbandonRequested,
// Task::ThrowIfAbandoned, Task::WaitOnMainThread), and the item delivers
// nothing further. Task::Cancel stops one item only: queued, it is skipped;
// running, it is abandoned the same way and its worker goes back to the pool.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace Korvane {

// Thrown inside an item that was told to stop; the worker ends the item quietly
// (or, when the worker itself is stopped, with the abort line in the error log).
class TaskAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A work item. Its three steps run in order on a worker thread; a failure in
// one ends the item and is logged.
class Task : public std::enable_shared_from_this<Task> {
 public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task() = default;

  virtual void WorkStart() {}
  virtual void WorkRun() {}
  virtual void WorkFinished() {}

  // Stops this item only: a queued item is skipped, a running one is abandoned
  // at its next check. A cancelled item stays cancelled. Any thread.
  void Cancel() { cancelled_.store(true, std::memory_order_release); }
  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // On a worker thread: true when the worker is being stopped or its current
  // item was cancelled. False on any other thread.
  static bool AbandonRequested();
  // Throws TaskAbandoned when AbandonRequested().
  static void ThrowIfAbandoned();

  // Runs work on the main thread and waits for it, returning its result; on
  // the main thread itself the work runs at once. Throws TaskAbandoned, without
  // running the work, when the item is abandoned first or the dispatcher drops
  // the work; an exception raised by the work is rethrown here.
  static bool WaitOnMainThread(std::function<bool()> work);

  // A probe that answers, from any thread, whether the item running now on this
  // worker has since been abandoned (its worker stopped or the item
  // cancelled). Work posted to the main thread checks it before delivering a
  // result. Outside a worker the probe always answers false.
  static std::function<bool()> AbandonProbe();

 private:
  std::atomic<bool> cancelled_{false};
};

class ThreadPool;

// One pool thread: sleeps on its event until it is handed an item.
class Worker {
 public:
  explicit Worker(ThreadPool& pool);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Stops the thread if still running and waits for it to end.
  virtual ~Worker();

  // Hands over an item and wakes the thread.
  void ExecTask(std::shared_ptr<Task> task);
  // Stops the worker without waiting for its thread.
  void Dispose() { Dispose(true); }
  // True once the thread has left its loop (it can then be joined at once).
  bool HasExited() const { return exited_.load(std::memory_order_acquire); }
  bool IsDisposed() const { return disposed_.load(std::memory_order_acquire); }

 protected:
  virtual void Dispose(bool disposing);

 private:
  void Loop(std::stop_token stop);
  void Run(const std::shared_ptr<Task>& task, const std::stop_token& stop);

  ThreadPool& pool_;
  std::mutex mutex_;
  std::condition_variable_any mre_;
  bool signalled_ = false;
  std::shared_ptr<Task> task_;
  std::atomic<bool> disposed_{false};
  std::atomic<bool> exited_{false};
  std::jthread thread_;  // last: starts once everything above exists
};

class ThreadPool {
 public:
  ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Stops every worker and waits for their threads.
  virtual ~ThreadPool();

  // The process-wide pool, created on first use and never replaced.
  static ThreadPool& Instance();

  int MaxThreadCount() const { return maxThreadCount_.load(std::memory_order_relaxed); }
  // Values below 1 count as 1. Lowering it stops no busy worker; it only holds
  // back the creation of new ones.
  void SetMaxThreadCount(int count);

  int CurAictiveThreadCount() const;
  int AllThreadCount() const;
  int CurQueuingWorkCount() const;

  // A null item is ignored.
  void AddTask(std::shared_ptr<Task> work);
  // Null entries are skipped; starts as many items as there are free slots.
  void AddTask(const std::vector<std::shared_ptr<Task>>& ls);
  // Drops the queued items; running items go on.
  void ClearWork();
  // Empties the queue and stops every worker, busy or idle. The pool stays
  // usable: a later AddTask makes new workers. Runs once; later calls do
  // nothing. Never waits for a worker, so it is safe inside a handler that a
  // worker waits for.
  void Dispose() { Dispose(true); }
  // Stops every worker, busy or idle, and waits until each thread has ended;
  // from then on the pool takes no items (AddTask drops them). For the end of
  // the process, while everything the workers use still exists. Not from a
  // worker, nor from a handler a worker waits for.
  void Shutdown();
  bool IsShutDown() const;

  // A worker finished an item (called on the worker's thread).
  void OnWorkFinished(Worker* worker);

 protected:
  // Makes a new worker; derived pools make their own kind.
  virtual std::unique_ptr<Worker> AddWorker();
  virtual void Dispose(bool disposing);

 private:
  void HandOver();    // locker_ held
  void ReapExited();  // locker_ held

  std::atomic<int> maxThreadCount_{3};
  std::deque<std::shared_ptr<Task>> tasks_;
  std::vector<std::unique_ptr<Worker>> activeWorkers_;
  std::vector<std::unique_ptr<Worker>> workersPool_;
  // Stopped workers whose threads may still be finishing; joined once they
  // have ended, and all of them when the pool is destroyed.
  std::vector<std::unique_ptr<Worker>> retired_;
  mutable std::mutex locker_;
  bool disposed_ = false;
  bool shutDown_ = false;
};

}  // namespace Korvane
