#pragma once
// The main-thread dispatcher: any thread posts work, the frame loop drains it
// once a frame on the main thread.

#include <cstddef>
#include <functional>
#include <thread>

namespace engine {

class MainThreadDispatcher {
 public:
  using Work = std::function<void()>;

  // Queues work for the next drain. Safe from any thread.
  static void Post(Work work);
  // Queues work and blocks until the main thread ran it. On the main thread the
  // work runs at once. Returns false, without running it, when the dispatcher is
  // shut down before the work ran (so a worker never waits forever).
  static bool PostAndWait(Work work);
  // Runs everything queued so far (work queued while draining waits for the next
  // drain). Returns the number of items run. Call on the main thread only.
  static int Drain();

  // Number of items waiting for the next drain.
  static size_t Pending();

  // The thread that drains; set by the frame loop on creation.
  static void SetMainThread(std::thread::id id);
  static bool IsMainThread();

  // Drops queued work and releases every waiter; later posts are accepted again.
  static void Shutdown();
};

}  // namespace engine
