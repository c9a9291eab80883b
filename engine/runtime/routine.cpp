/*
 * Drives routines frame by frame. Starting one runs its body up to the first wait; each co_await
 * that suspends records what it waits for in the routine's state, and a later pass, or the end of
 * an awaited routine, resumes it. One process-wide scheduler keeps the states in start order, each
 * state owns its coroutine frame, and handles refer to states weakly. Passes walk a copy of the
 * list and drop finished states at the end, so bodies may start and stop routines while a pass
 * runs. MarkEndOfFrameStarted belongs before RunEndOfFramePass, so that waits made during that
 * pass count for the next frame.
 */
#include "engine/runtime/routine.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/detail/world.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"

namespace engine {
namespace detail {

namespace {
// Slack for rounding in summed frame times: ten additions of 0.1 in double give
// 0.9999999999999999, which must still reach a target of 1.0.
constexpr double kTimeEpsilon = 1e-6;
}

// Routine is never due in a pass; Finish of the awaited routine wakes it. EndOfFrame is looked at
// only by the end-of-frame pass, the other kinds only by the routine pass.
enum class WaitKind { Ready, Frame, ScaledSeconds, UnscaledSeconds, EndOfFrame, Until, Routine };

struct RoutineState {
  std::coroutine_handle<Routine::promise_type> handle;
  std::weak_ptr<Object> owner;
  // Compared by address in StopOwnedBy and not dereferenced, so it works even when `owner` can no
  // longer be locked.
  const Object* owner_raw = nullptr;

  WaitKind kind = WaitKind::Ready;
  int target_frame = 0;
  int start_frame = 0;
  double target_time = 0;
  std::function<bool()> predicate;
  bool until_value = true;  // WaitUntil: wait for true; WaitWhile: for false
  // Weak, as are `waiters`, so that routines waiting on each other do not keep each other's state
  // alive.
  std::weak_ptr<RoutineState> awaited;

  std::shared_ptr<RoutineState> nested;  // a routine this one awaits as its own part
  std::vector<std::weak_ptr<RoutineState>> waiters;
  // Set while the body executes. Step uses it to refuse re-entry and Stop to avoid destroying a
  // frame that is still on the call stack.
  bool running = false;
  bool done = false;
  bool stop_requested = false;

  RoutineState() = default;
  // The destructor destroys the frame, so a copy would destroy it twice.
  RoutineState(const RoutineState&) = delete;
  RoutineState& operator=(const RoutineState&) = delete;
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};

class RoutineScheduler {
 public:
  static RoutineScheduler& Get() {
    static RoutineScheduler s;
    return s;
  }

  // Takes ownership of `h`. The owner must already be managed by a shared_ptr, because
  // shared_from_this throws otherwise; Behaviour::StartCoroutine checks this first. The promise
  // gets a raw pointer back to the state, which stays valid because the frame is destroyed no
  // later than the state.
  std::shared_ptr<RoutineState> Create(std::coroutine_handle<Routine::promise_type> h,
                                       const Object& owner) {
    auto st = std::make_shared<RoutineState>();
    st->handle = h;
    st->owner = std::const_pointer_cast<Object>(owner.shared_from_this());
    st->owner_raw = &owner;
    h.promise().state = st.get();
    states_.push_back(st);
    return st;
  }

  // The handle returned may belong to a routine that already ended in its first step; IsRunning is
  // then false.
  RoutineHandle Start(Routine routine, const Behaviour& owner) {
    auto h = routine.Release();
    if (!h) return {};
    auto st = Create(h, owner);
    Step(st);
    return RoutineHandle(st);
  }

  // Resumes the routine once; an exception ends it and is logged.
  void Step(const std::shared_ptr<RoutineState>& st) {
    if (st->done || st->running || !st->handle) return;
    // Cleared before resuming because the next co_await inside resume() sets the new kind.
    st->kind = WaitKind::Ready;
    st->running = true;
    st->handle.resume();
    st->running = false;
    // final_suspend suspends, so the finished frame still exists here and its stored error can be
    // read before Finish destroys it.
    if (st->handle.done()) {
      if (auto error = st->handle.promise().error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          Debug::LogException(e);
        } catch (...) {
          // A foreign exception (not from std::exception) still only ends
          // this routine; it carries no text to log.
          Debug::LogException("a routine ended with an exception of unknown type", {});
        }
      }
      Finish(st, /*resume_waiters_now=*/true);
    } else if (st->stop_requested) {
      // A stop asked for while the body ran takes effect here, once the body has suspended.
      Finish(st, false);
    }
  }

  // Ends a routine once; later calls return at the `done` check. With resume_waiters_now, waiters
  // go on inside this call, in the same frame. Otherwise they are only marked Ready and a routine
  // pass resumes them.
  void Finish(const std::shared_ptr<RoutineState>& st, bool resume_waiters_now) {
    if (st->done) return;
    st->done = true;
    // The nested routine goes first. Its own Finish finds this routine among its waiters but skips
    // it, as it is already done.
    if (auto nested = std::move(st->nested)) Stop(nested);
    // Destroying the frame runs the body's destructors, which may call back
    // into the scheduler; the state is already marked done.
    if (auto h = std::exchange(st->handle, {})) h.destroy();
    auto waiters = std::move(st->waiters);
    for (const auto& w : waiters) {
      auto waiter = w.lock();
      if (!waiter || waiter->done || waiter->kind != WaitKind::Routine) continue;
      // The entry may be stale: a waiter that now waits for a different routine must not be woken
      // by this one.
      if (waiter->awaited.lock() != st) continue;
      waiter->kind = WaitKind::Ready;
      // A waiter whose owner is unusable stays Ready, and the next pass to reach it stops it.
      if (resume_waiters_now && OwnerUsable(*waiter)) Step(waiter);
    }
  }

  void Stop(const std::shared_ptr<RoutineState>& st) {
    if (!st || st->done) return;
    if (st->running) {
      st->stop_requested = true;
      return;
    }
    Finish(st, false);
  }

  void StopOwnedBy(const Object& owner) {
    // Iterates over a copy because Stop runs destructors of the body's locals, which may change
    // `states_`. Nested routines have the same owner and are covered too.
    const auto snapshot = states_;
    for (const auto& st : snapshot)
      if (st->owner_raw == &owner) Stop(st);
  }

  // A behaviour needs an active game object as well as being alive; whether it is enabled is not
  // asked. Other owners only need to be alive.
  static bool OwnerUsable(const RoutineState& st) {
    auto owner = st.owner.lock();
    if (!owner || !owner->IsAlive()) return false;
    auto* b = dynamic_cast<const Behaviour*>(owner.get());
    if (b == nullptr) return true;
    auto go = b->gameObject();
    return go && go->activeInHierarchy();
  }

  bool Due(RoutineState& st, bool end_of_frame) {
    auto& t = World::Get().time;
    if (end_of_frame) return st.kind == WaitKind::EndOfFrame && st.target_frame <= t.frame;
    switch (st.kind) {
      case WaitKind::Ready:
        return true;
      case WaitKind::Frame:
        return t.frame >= st.target_frame;
      case WaitKind::ScaledSeconds:
        // The frame test makes even a zero-second wait last a frame: begun in frame 1, its time is
        // already reached, but it is first due in frame 2.
        return t.frame > st.start_frame && t.time + kTimeEpsilon >= st.target_time;
      case WaitKind::UnscaledSeconds:
        return t.frame > st.start_frame && t.unscaled_time + kTimeEpsilon >= st.target_time;
      case WaitKind::Until:
        // The predicate is not empty here, since await_ready lets empty ones pass without
        // suspending.
        return st.predicate() == st.until_value;
      case WaitKind::EndOfFrame:
      case WaitKind::Routine:
        return false;
    }
    return false;
  }

  void RunPass(bool end_of_frame) {
    // Routines started during this pass are not in the copy, so they are first considered in a
    // later pass.
    const auto snapshot = states_;
    for (const auto& st : snapshot) {
      if (st->done || st->running) continue;
      if (!OwnerUsable(*st)) {
        Stop(st);
        continue;
      }
      bool due = false;
      try {
        due = Due(*st, end_of_frame);
      } catch (const std::exception& e) {
        // A failing wait condition ends its routine like a failing body.
        Debug::LogException(e);
        Stop(st);
        continue;
      }
      if (due) Step(st);
    }
    // Until this sweep a finished state still exists, so a handle to it converts to true while
    // IsRunning is false.
    std::erase_if(states_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
  }

  void SetWait(RoutineState& st, const WaitInstruction& wait) {
    auto& t = World::Get().time;
    st.start_frame = t.frame;
    std::visit(
        [&](const auto& w) {
          using W = std::decay_t<decltype(w)>;
          if constexpr (std::is_same_v<W, NextFrame>) {
            st.kind = WaitKind::Frame;
            st.target_frame = t.frame + 1;
          } else if constexpr (std::is_same_v<W, WaitFrames>) {
            st.kind = WaitKind::Frame;
            // Counted from the current frame: WaitFrames{2} awaited in frame 2 is due in frame 4.
            st.target_frame = t.frame + std::max(1, w.frames);
          } else if constexpr (std::is_same_v<W, WaitForSeconds>) {
            st.kind = WaitKind::ScaledSeconds;
            st.target_time = t.time + w.seconds;
          } else if constexpr (std::is_same_v<W, WaitForSecondsRealtime>) {
            st.kind = WaitKind::UnscaledSeconds;
            st.target_time = t.unscaled_time + w.seconds;
          } else if constexpr (std::is_same_v<W, WaitForEndOfFrame>) {
            st.kind = WaitKind::EndOfFrame;
            // In frame 5, a wait made before the end-of-frame pass begins targets frame 5; one
            // made after it has begun targets 6. Without this, a routine woken during the pass
            // could be resumed a second time by the same pass.
            st.target_frame = end_of_frame_started_ >= t.frame ? t.frame + 1 : t.frame;
          } else if constexpr (std::is_same_v<W, WaitUntil>) {
            st.kind = WaitKind::Until;
            st.predicate = w.predicate;
            st.until_value = true;
          } else if constexpr (std::is_same_v<W, WaitWhile>) {
            st.kind = WaitKind::Until;
            st.predicate = w.predicate;
            st.until_value = false;
          }
        },
        wait);
  }

  void WaitOn(RoutineState& waiter, const std::shared_ptr<RoutineState>& other) {
    waiter.kind = WaitKind::Routine;
    waiter.awaited = other;
    other->waiters.push_back(Self(waiter));
  }

  // Awaiters know their state only through the promise's raw pointer, so the owning pointer is
  // looked up in the list. Null means the state is not listed.
  std::shared_ptr<RoutineState> Self(const RoutineState& st) {
    for (const auto& s : states_)
      if (s.get() == &st) return s;
    return nullptr;
  }

  void MarkEndOfFrame(int frame) { end_of_frame_started_ = frame; }

  void Reset() {
    // The list is emptied and every state marked done before any frame is destroyed, so
    // destructors that call back into Stop or StopOwnedBy find nothing to act on. No waiter is
    // resumed.
    auto states = std::move(states_);
    states_.clear();
    end_of_frame_started_ = 0;
    for (const auto& st : states) {
      st->done = true;
      st->nested.reset();
      st->waiters.clear();
    }
    for (const auto& st : states)
      if (auto h = std::exchange(st->handle, {})) h.destroy();
  }

 private:
  std::vector<std::shared_ptr<RoutineState>> states_;  // in start order
  // The frame whose end-of-frame pass has begun; before the first frame,
  // frame 0 counts as ended.
  int end_of_frame_started_ = 0;
};

void ResetRoutines() { RoutineScheduler::Get().Reset(); }
void RunRoutinePass() { RoutineScheduler::Get().RunPass(false); }
void RunEndOfFramePass() { RoutineScheduler::Get().RunPass(true); }
void StopRoutinesOf(const Object& owner) { RoutineScheduler::Get().StopOwnedBy(owner); }
void MarkEndOfFrameStarted(int frame) { RoutineScheduler::Get().MarkEndOfFrame(frame); }

}  // namespace detail

// ---------------------------------------------------------------------------
// Awaiters

bool Routine::Awaiter::await_ready() {
  // Returning true continues the body without suspending. An already satisfied or empty predicate
  // and a frame count of 0 or less do so; time waits always suspend, even for zero seconds.
  return std::visit(
      [](const auto& w) -> bool {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, WaitFrames>)
          return w.frames <= 0;
        else if constexpr (std::is_same_v<W, WaitUntil>)
          return !w.predicate || w.predicate();
        else if constexpr (std::is_same_v<W, WaitWhile>)
          return !w.predicate || !w.predicate();
        else
          return false;
      },
      wait);
}

bool Routine::Awaiter::await_suspend(std::coroutine_handle<promise_type>) {
  detail::RoutineScheduler::Get().SetWait(*promise->state, wait);
  return true;
}

bool Routine::NestedAwaiter::await_suspend(std::coroutine_handle<promise_type>) {
  auto& scheduler = detail::RoutineScheduler::Get();
  detail::RoutineState& parent = *promise->state;
  auto owner = parent.owner.lock();
  // Returning false resumes the parent at once. The awaiter still owns the nested frame and
  // destroys it.
  if (!owner) return false;
  auto child = scheduler.Create(std::exchange(nested, {}), *owner);
  parent.nested = child;
  // Registered before the child's first step. If the child ends in that step, Finish tries to
  // resume the parent, but Step refuses because the parent is still marked running; returning
  // false below is what continues it.
  scheduler.WaitOn(parent, child);
  scheduler.Step(child);
  if (child->done) {
    // Finished within its first step: carry on without suspending.
    parent.kind = detail::WaitKind::Ready;
    parent.nested.reset();
    return false;
  }
  return true;
}

bool Routine::HandleAwaiter::await_suspend(std::coroutine_handle<promise_type>) {
  auto other_state = other.state_.lock();
  detail::RoutineState& self = *promise->state;
  // A routine waiting for itself would never wake, so that case continues at once, as does waiting
  // for one that has ended.
  if (!other_state || other_state->done || other_state.get() == &self) return false;
  detail::RoutineScheduler::Get().WaitOn(self, other_state);
  return true;
}

bool RoutineHandle::IsRunning() const {
  auto st = state_.lock();
  return st && !st->done;
}

// ---------------------------------------------------------------------------
// Behaviour's routine members

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (!routine.Valid()) return {};
  auto go = gameObject();
  if (!IsAlive() || !go || !go->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + name() +
                    "' is inactive or destroyed");
    return {};
  }
  // Checked before Start because Create relies on shared ownership of the behaviour. On each
  // refusal the unstarted routine is destroyed with the parameter.
  if (!HandleOf(this)) {
    Debug::LogError("Coroutine couldn't be started: the behaviour is not owned by the engine");
    return {};
  }
  return detail::RoutineScheduler::Get().Start(std::move(routine), *this);
}

void Behaviour::StopCoroutine(const RoutineHandle& routine) {
  // An expired handle locks to null, which Stop ignores.
  detail::RoutineScheduler::Get().Stop(routine.state_.lock());
}

void Behaviour::StopAllCoroutines() { detail::RoutineScheduler::Get().StopOwnedBy(*this); }

}  // namespace engine
