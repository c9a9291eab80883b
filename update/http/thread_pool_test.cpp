/*
 * Runs the worker pool on items whose start and end the test controls, and checks thread counts,
 * worker reuse, logging and stopping. Items behind a gate keep their workers busy as long as a
 * test needs. Items that ask the main thread stay blocked until the test thread, which plays that
 * part, runs a frame or the item is stopped. Checks on running items come after a wait for a known
 * state, since earlier reads would race with the workers.
 */
#include "update/http/thread_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>

#include "update/http_test_support.h"

namespace Korvane {
namespace {

using testing::EngineWorld;
using namespace std::chrono_literals;

// The pool's workers answer within five seconds.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s) {
  return testing::WaitUntil(pred, limit);
}

// A latch that opens once and stays open: a Wait that comes after Open returns at once, so a test
// can open a gate before it queues the item.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Runs until its gate opens; remembers its thread.
class GatedTask : public Task {
 public:
  void WorkStart() override { ++starts; }
  void WorkRun() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      thread = std::this_thread::get_id();
    }
    started = true;
    // This wait does not look at AbandonRequested, so stopping the worker does not end it. Open
    // the gate of every started item before the pool is destroyed, as the pool's destructor waits
    // for its threads.
    gate.Wait();
    if (fail) throw std::runtime_error("boom");
  }
  void WorkFinished() override { finished = true; }

  std::thread::id Thread() {
    std::lock_guard<std::mutex> lock(mutex);
    return thread;
  }

  Gate gate;
  // A plain bool, so set it before the item is added to a pool.
  bool fail = false;
  std::atomic<int> starts{0};
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::mutex mutex;
  std::thread::id thread;
};

std::vector<std::shared_ptr<GatedTask>> MakeTasks(int n) {
  std::vector<std::shared_ptr<GatedTask>> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_shared<GatedTask>());
  return out;
}

TEST(ThreadPool, AtMostThreeBusyWorkersThatAreReusedLongestIdleFirst) {
  ThreadPool pool;
  auto t = MakeTasks(5);
  // Four items meet a limit of three: t0 to t2 get workers and t3 stays queued. t4 is kept back
  // for the reuse check at the end.
  for (int i = 0; i < 4; ++i) pool.AddTask(t[i]);
  ASSERT_TRUE(WaitFor([&] { return t[0]->started && t[1]->started && t[2]->started; }));
  EXPECT_EQ(pool.CurAictiveThreadCount(), 3);
  EXPECT_EQ(pool.AllThreadCount(), 3);
  EXPECT_EQ(pool.CurQueuingWorkCount(), 1);
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(t[3]->started);

  // The fourth item goes to the first worker that finishes.
  t[0]->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return t[3]->started.load(); }));
  EXPECT_EQ(t[3]->Thread(), t[0]->Thread());
  EXPECT_EQ(pool.AllThreadCount(), 3);

  // Workers become idle in the order t1, t2, t3 (t3 ran on t0's worker).
  t[1]->gate.Open();
  // Waiting for the count to drop before the next gate opens fixes the order in which the workers
  // become idle; opened together, the gates would leave it to chance.
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 2; }));
  t[2]->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 1; }));
  t[3]->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 0; }));
  EXPECT_EQ(pool.AllThreadCount(), 3);

  // The gate is open already, so t4 runs straight through. All three workers are idle by now, and
  // the one that ran t1 has waited longest.
  t[4]->gate.Open();
  pool.AddTask(t[4]);
  ASSERT_TRUE(WaitFor([&] { return t[4]->finished.load(); }));
  EXPECT_EQ(t[4]->Thread(), t[1]->Thread());
  EXPECT_EQ(pool.AllThreadCount(), 3);
}

TEST(ThreadPool, ListAddStartsTheFreeSlotsAndSkipsMissingEntries) {
  ThreadPool pool;
  pool.AddTask(std::vector<std::shared_ptr<Task>>{nullptr, nullptr});
  pool.AddTask(std::shared_ptr<Task>());
  EXPECT_EQ(pool.AllThreadCount(), 0);
  EXPECT_EQ(pool.CurQueuingWorkCount(), 0);

  auto t = MakeTasks(5);
  // A vector of GatedTask pointers does not convert to one of Task pointers, so the range
  // constructor converts element by element.
  pool.AddTask(std::vector<std::shared_ptr<Task>>(t.begin(), t.end()));
  ASSERT_TRUE(WaitFor([&] { return t[0]->started && t[1]->started && t[2]->started; }));
  EXPECT_EQ(pool.CurAictiveThreadCount(), 3);
  EXPECT_EQ(pool.CurQueuingWorkCount(), 2);
  for (auto& task : t) task->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return t[3]->finished && t[4]->finished; }));
}

TEST(ThreadPool, MaxThreadCountLimitsOnlyNewWorkers) {
  ThreadPool pool;
  pool.SetMaxThreadCount(0);
  EXPECT_EQ(pool.MaxThreadCount(), 1);
  pool.SetMaxThreadCount(-5);
  EXPECT_EQ(pool.MaxThreadCount(), 1);

  pool.SetMaxThreadCount(3);
  auto t = MakeTasks(5);
  for (int i = 0; i < 3; ++i) pool.AddTask(t[i]);
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 3; }));
  pool.SetMaxThreadCount(1);  // stops nobody
  pool.AddTask(t[3]);
  pool.AddTask(t[4]);
  // Ending t0 leaves two busy workers, still above the limit of 1. The freed worker takes t3 all
  // the same, because the limit matters only when a new worker would be made.
  t[0]->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return t[3]->started.load(); }));  // an idle worker still takes work
  EXPECT_EQ(pool.AllThreadCount(), 3);
  for (auto& task : t) task->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return t[4]->finished.load(); }));
  EXPECT_EQ(pool.AllThreadCount(), 3);
}

TEST(ThreadPool, FailingItemIsLoggedAndTheWorkerTakesTheNext) {
  engine::LogCapture log;
  ThreadPool pool;
  // With a single worker both items run on one thread, so the equal thread ids below show that the
  // exception did not end the worker.
  pool.SetMaxThreadCount(1);
  auto t = MakeTasks(2);
  t[0]->fail = true;
  t[0]->gate.Open();
  t[1]->gate.Open();
  pool.AddTask(t[0]);
  pool.AddTask(t[1]);
  ASSERT_TRUE(WaitFor([&] { return t[1]->finished.load(); }));
  EXPECT_FALSE(t[0]->finished);
  EXPECT_EQ(t[0]->Thread(), t[1]->Thread());
  EXPECT_EQ(log.Count(engine::LogType::Error, "Task::::ThreadFunc:::boom"), 1);
}

TEST(ThreadPool, ClearWorkDropsOnlyQueuedItems) {
  ThreadPool pool;
  auto t = MakeTasks(5);
  for (auto& task : t) pool.AddTask(task);
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 3; }));
  pool.ClearWork();
  EXPECT_EQ(pool.CurQueuingWorkCount(), 0);
  for (auto& task : t) task->gate.Open();
  ASSERT_TRUE(WaitFor([&] { return t[0]->finished && t[1]->finished && t[2]->finished; }));
  // Once all workers are idle and the queue is empty, none can still pick up t3 or t4, so the zero
  // below is final.
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 0; }));
  EXPECT_EQ(t[3]->starts + t[4]->starts, 0);
}

// Hands work to the main thread and waits for its answer.
class HandlerTask : public Task {
 public:
  explicit HandlerTask(std::function<bool()> handler) : handler_(std::move(handler)) {}
  void WorkRun() override {
    // Set just before the call, so it shows that the item is about to ask, not that its work is
    // already posted.
    waiting = true;
    answer = Task::WaitOnMainThread(handler_);
    after_wait = true;
  }
  std::atomic<bool> waiting{false};
  std::atomic<bool> answer{false};
  std::atomic<bool> after_wait{false};

 private:
  std::function<bool()> handler_;
};

TEST(ThreadPool, HandlerRunsOnTheMainThreadWhileItsWorkerWaits) {
  EngineWorld world;
  ThreadPool pool;
  std::thread::id ran_on;
  auto task = std::make_shared<HandlerTask>([&] {
    ran_on = std::this_thread::get_id();
    return true;
  });
  pool.AddTask(task);
  ASSERT_TRUE(WaitFor([&] { return engine::MainThreadDispatcher::Pending() > 0; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(task->after_wait);  // still waiting for the main thread
  world.Frame();
  ASSERT_TRUE(WaitFor([&] { return task->after_wait.load(); }));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(task->answer);

  // A handler that throws ends the item; its worker logs the failure.
  engine::LogCapture log;
  auto failing =
      std::make_shared<HandlerTask>([]() -> bool { throw std::runtime_error("bad answer"); });
  pool.AddTask(failing);
  // The handler throws during one of these frames, and WaitOnMainThread rethrows the exception on
  // the worker, which is why after_wait stays false.
  ASSERT_TRUE(world.PumpUntil([&] { return log.Contains("Task::::ThreadFunc:::bad answer"); }));
  EXPECT_FALSE(failing->after_wait);
}

TEST(ThreadPool, DisposeInsideAHandlerDoesNotDeadlockAndThePoolStaysUsable) {
  EngineWorld world;
  engine::LogCapture log;
  ThreadPool pool;
  std::atomic<bool> handler_returned{false};
  auto task = std::make_shared<HandlerTask>([&] {
    // Runs on the main thread while the only busy worker waits for this very handler. If Dispose
    // joined that worker, each would wait for the other.
    pool.Dispose();
    handler_returned = true;
    return true;
  });
  pool.AddTask(task);
  ASSERT_TRUE(world.PumpUntil([&] { return handler_returned.load(); }, 5s));
  // The handler did return true, yet the item ends with the abort line, because its worker was
  // stopped in the meantime.
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Task::::ThreadFunc:::ThreadAbortException::"); }));
  EXPECT_FALSE(task->after_wait);  // the stopped item delivers nothing further
  EXPECT_EQ(pool.AllThreadCount(), 0);

  auto again = MakeTasks(1)[0];
  again->gate.Open();
  pool.AddTask(again);
  ASSERT_TRUE(WaitFor([&] { return again->finished.load(); }));
  pool.Dispose();  // disposed once already: nothing happens
  EXPECT_EQ(pool.AllThreadCount(), 1);
}

TEST(ThreadPool, DisposeStopsBusyAndIdleWorkersAndEmptiesTheQueue) {
  EngineWorld world;
  ThreadPool pool;
  pool.SetMaxThreadCount(2);
  std::atomic<int> handled{0};
  std::vector<std::shared_ptr<HandlerTask>> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.push_back(std::make_shared<HandlerTask>([&] {
      ++handled;
      return true;
    }));
    pool.AddTask(tasks.back());
  }
  // Two of the four items run and two are queued. No frame has run, so neither handler can have
  // been called before Dispose.
  ASSERT_TRUE(WaitFor([&] { return tasks[0]->waiting && tasks[1]->waiting; }));
  pool.Dispose();
  EXPECT_EQ(pool.CurQueuingWorkCount(), 0);
  EXPECT_EQ(pool.AllThreadCount(), 0);
  world.PumpFor(100ms);
  EXPECT_EQ(handled, 0);
  for (auto& t : tasks) EXPECT_FALSE(t->after_wait);
}

TEST(ThreadPool, CancelSkipsAQueuedItemAndStopsARunningOneQuietly) {
  EngineWorld world;
  engine::LogCapture log;
  ThreadPool pool;
  pool.SetMaxThreadCount(1);
  std::atomic<int> handled{0};
  auto running = std::make_shared<HandlerTask>([&] {
    ++handled;
    return true;
  });
  auto queued = MakeTasks(1)[0];
  pool.AddTask(running);
  pool.AddTask(queued);
  ASSERT_TRUE(WaitFor([&] { return running->waiting.load(); }));
  // The queued item is cancelled first. The other way round, the single worker could drop the
  // running item and start the queued one before its own Cancel arrived.
  queued->Cancel();
  running->Cancel();
  world.PumpFor(100ms);
  ASSERT_TRUE(WaitFor([&] { return pool.CurAictiveThreadCount() == 0; }));
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(running->after_wait);
  EXPECT_EQ(queued->starts, 0);
  EXPECT_EQ(pool.AllThreadCount(), 1);  // the worker went back to the pool
  EXPECT_FALSE(log.Contains("ThreadAbortException"));
}

// The end of the process: busy workers (one waiting for the main thread, one
// inside its own loop) and idle ones are stopped and joined before Shutdown
// returns, and the closed pool takes nothing more.
TEST(ThreadPool, ShutdownJoinsEveryWorkerAndTakesNoMoreItems) {
  EngineWorld world;
  ThreadPool pool;
  struct Looping : Task {
    void WorkRun() override {
      started = true;
      for (;;) {
        Task::ThrowIfAbandoned();
        std::this_thread::sleep_for(1ms);
      }
    }
    std::atomic<bool> started{false};
  };
  struct Asking : Task {
    void WorkRun() override {
      started = true;
      Task::WaitOnMainThread([this] { return answered = true; });
    }
    std::atomic<bool> started{false};
    std::atomic<bool> answered{false};
  };
  auto looping = std::make_shared<Looping>();
  auto asking = std::make_shared<Asking>();
  auto quick = std::make_shared<GatedTask>();
  quick->gate.Open();
  pool.AddTask(quick);
  // finished is set inside WorkFinished, before the worker reports back, so the count has to be
  // awaited too. Only then is that worker idle and free for looping.
  ASSERT_TRUE(WaitFor([&] { return quick->finished.load() && pool.CurAictiveThreadCount() == 0; }));
  pool.AddTask(looping);
  pool.AddTask(asking);
  ASSERT_TRUE(WaitFor([&] { return looping->started.load() && asking->started.load(); }));

  // No frame runs during this call, so asking can end only by being abandoned, not by getting its
  // answer. The counts can be read at once, since every thread has ended on return.
  pool.Shutdown();
  EXPECT_TRUE(pool.IsShutDown());
  EXPECT_EQ(pool.AllThreadCount(), 0);
  // What the asking item posted is never delivered.
  world.Frame();
  EXPECT_FALSE(asking->answered.load());

  auto late = std::make_shared<GatedTask>();
  late->gate.Open();
  pool.AddTask(late);
  pool.AddTask(std::vector<std::shared_ptr<Task>>{late});
  EXPECT_EQ(pool.AllThreadCount(), 0);
  EXPECT_EQ(pool.CurQueuingWorkCount(), 0);
  EXPECT_EQ(late->starts.load(), 0);
}

}  // namespace
}  // namespace Korvane
