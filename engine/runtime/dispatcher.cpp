/*
 * Hands work from other threads to the main thread through one mutex-guarded queue. Post appends;
 * Drain takes the whole queue and runs it in posting order. PostAndWait also shares a Waiter with
 * its queued item and sleeps until that item has run or Shutdown has dropped it. The queue lock is
 * not held while work runs, so work may itself post.
 */
#include "engine/runtime/dispatcher.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "engine/runtime/log.h"

namespace engine {
namespace {

struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool ran = false;
};

struct State {
  std::mutex mutex;
  std::deque<MainThreadDispatcher::Work> queue;
  std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::weak_ptr<Waiter>> waiters;
};

State& state() {
  static State s;
  return s;
}

void Finish(const std::shared_ptr<Waiter>& w, bool ran) {
  std::lock_guard<std::mutex> lock(w->mutex);
  w->done = true;
  w->ran = ran;
  w->cv.notify_all();
}

}  // namespace

void MainThreadDispatcher::Post(Work work) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.push_back(std::move(work));
}

bool MainThreadDispatcher::PostAndWait(Work work) {
  if (IsMainThread()) {
    work();
    return true;
  }
  auto waiter = std::make_shared<Waiter>();
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The list holds weak references, so finished waits leave expired entries; clearing them here
    // keeps it from growing.
    std::erase_if(s.waiters, [](const std::weak_ptr<Waiter>& w) { return w.expired(); });
    s.waiters.push_back(waiter);
    // The item co-owns the waiter. Work that throws still counts as run, so PostAndWait returns
    // true here; on the main thread the exception goes straight to the caller instead.
    s.queue.push_back([waiter, work = std::move(work)]() {
      // Release the waiter even when the work throws; the drain logs it.
      struct Release {
        const std::shared_ptr<Waiter>& w;
        ~Release() { Finish(w, true); }
      } release{waiter};
      work();
    });
  }
  std::unique_lock<std::mutex> lock(waiter->mutex);
  waiter->cv.wait(lock, [&] { return waiter->done; });
  return waiter->ran;
}

int MainThreadDispatcher::Drain() {
  std::deque<Work> batch;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    batch.swap(s.queue);
  }
  int n = 0;
  for (auto& work : batch) {
    ++n;
    try {
      work();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
  }
  return n;
}

size_t MainThreadDispatcher::Pending() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.queue.size();
}

void MainThreadDispatcher::SetMainThread(std::thread::id id) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.main_thread = id;
}

bool MainThreadDispatcher::IsMainThread() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.main_thread == std::this_thread::get_id();
}

void MainThreadDispatcher::Shutdown() {
  // Destroying a dropped item may run destructors that post again, which would deadlock if the
  // queue mutex were still held.
  std::deque<Work> dropped;
  std::vector<std::weak_ptr<Waiter>> waiters;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    dropped.swap(s.queue);
    waiters.swap(s.waiters);
  }
  for (auto& w : waiters)
    if (auto p = w.lock()) {
      std::lock_guard<std::mutex> lock(p->mutex);
      // A waiter whose item has already finished keeps its ran value of true.
      if (!p->done) {
        p->done = true;
        p->ran = false;
        p->cv.notify_all();
      }
    }
  // `dropped` goes out of scope here, outside the lock.
}

}  // namespace engine
