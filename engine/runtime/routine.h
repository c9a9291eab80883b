#pragma once
// Frame-resumed routines (C++20 coroutines) run by a behaviour.
//
//   engine::Routine Blink(int times) {            // a member or free function
//     for (int i = 0; i < times; ++i) {
//       co_await engine::WaitForSeconds{0.5f};    // scaled game time
//       ...
//     }
//     co_await engine::NextFrame{};               // the next frame's routine pass
//     co_await engine::WaitForEndOfFrame{};       // after late update
//     co_await SubRoutine();                      // runs a nested routine to its end
//   }
//   engine::RoutineHandle h = behaviour->StartCoroutine(Blink(3));
//   behaviour->StopCoroutine(h);
//
// Starting a routine runs its first step at once, inside the start call; every
// wait resumes it in the routine pass (after Update) or the end-of-frame pass of
// a later frame. A routine stops when its behaviour's object is destroyed or
// deactivated; an exception that leaves a routine ends only that routine and is
// logged on the engine log as an exception.
//
// Lifetime rule: a routine body must not rely on the captures of a lambda
// object, which dies before the routine resumes. Write bodies as member or free
// functions taking their arguments by value, or pass the lambda itself to
// `Behaviour::StartCoroutine(callable)`, which keeps it alive for the routine.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace engine {

namespace detail {
struct RoutineState;
class RoutineScheduler;
}  // namespace detail

class Routine;
class RoutineHandle;
class Behaviour;

// co_await NextFrame{}: resume in the next frame's routine pass (also `null`
// in the original engine's terms).
struct NextFrame {};
// co_await WaitForSeconds{s}: resume once s seconds of scaled game time have
// passed (never while the time scale is 0); always at least one frame later.
struct WaitForSeconds {
  float seconds = 0.0f;
};
// Unscaled game time: ignores the time scale.
struct WaitForSecondsRealtime {
  float seconds = 0.0f;
};
// co_await WaitForEndOfFrame{}: resume after this frame's late update (or the
// next frame's, when already past that point).
struct WaitForEndOfFrame {};
// co_await WaitFrames{n}: resume n frames later; n <= 0 does not wait.
struct WaitFrames {
  int frames = 1;
};
// co_await WaitUntil{pred}: continue once pred() is true, tested at once and
// then in each routine pass.
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

// Any of the waits, chosen at run time (what a script binding yields).
using WaitInstruction = std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime,
                                     WaitForEndOfFrame, WaitFrames, WaitUntil, WaitWhile>;

// The engine's handle of a started routine. Empty when the start failed.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // True until the routine ended, was stopped, or its behaviour went away.
  bool IsRunning() const;
  explicit operator bool() const { return !state_.expired(); }
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
    return !a.state_.owner_before(b.state_) && !b.state_.owner_before(a.state_);
  }
  // Inside a routine, `co_await handle` waits until that routine has ended or
  // been stopped.

 private:
  friend class detail::RoutineScheduler;
  friend class Routine;
  friend class Behaviour;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  std::weak_ptr<detail::RoutineState> state_;
};

// The coroutine type of routine bodies. Lazily started: nothing runs until it
// is passed to StartCoroutine or awaited from another routine.
class Routine {
 public:
  struct promise_type {
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Only the routine waits below may be awaited inside a routine.
    auto await_transform(NextFrame w) { return Awaiter(this, WaitInstruction(w)); }
    auto await_transform(WaitForSeconds w) { return Awaiter(this, WaitInstruction(w)); }
    auto await_transform(WaitForSecondsRealtime w) { return Awaiter(this, WaitInstruction(w)); }
    auto await_transform(WaitForEndOfFrame w) { return Awaiter(this, WaitInstruction(w)); }
    auto await_transform(WaitFrames w) { return Awaiter(this, WaitInstruction(w)); }
    auto await_transform(WaitUntil w) { return Awaiter(this, WaitInstruction(std::move(w))); }
    auto await_transform(WaitWhile w) { return Awaiter(this, WaitInstruction(std::move(w))); }
    auto await_transform(WaitInstruction&& w) { return Awaiter(this, std::move(w)); }
    auto await_transform(Routine&& nested) { return NestedAwaiter(this, nested.Release()); }
    auto await_transform(RoutineHandle other) { return HandleAwaiter(this, std::move(other)); }

    std::exception_ptr error;
    detail::RoutineState* state = nullptr;  // set by the scheduler when started
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool Valid() const { return static_cast<bool>(handle_); }

  // Wraps a callable that returns a Routine so that the callable (and its
  // captures) lives as long as the routine it made.
  template <class F>
  static Routine Holding(F f) {
    co_await f();
  }

 private:
  friend class detail::RoutineScheduler;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

  struct Awaiter {
    promise_type* promise;
    WaitInstruction wait;
    Awaiter(promise_type* p, WaitInstruction&& w) : promise(p), wait(std::move(w)) {}
    bool await_ready();
    bool await_suspend(std::coroutine_handle<promise_type>);
    void await_resume() const noexcept {}
  };
  struct NestedAwaiter {
    promise_type* promise;
    std::coroutine_handle<promise_type> nested;  // owned until handed to the scheduler
    NestedAwaiter(promise_type* p, std::coroutine_handle<promise_type> h) : promise(p), nested(h) {}
    NestedAwaiter(const NestedAwaiter&) = delete;
    NestedAwaiter& operator=(const NestedAwaiter&) = delete;
    ~NestedAwaiter() {
      if (nested) nested.destroy();
    }
    bool await_ready() const noexcept { return !nested; }
    bool await_suspend(std::coroutine_handle<promise_type>);
    void await_resume() const noexcept {}
  };
  struct HandleAwaiter {
    promise_type* promise;
    RoutineHandle other;
    HandleAwaiter(promise_type* p, RoutineHandle h) : promise(p), other(std::move(h)) {}
    bool await_ready() const noexcept { return !other.IsRunning(); }
    bool await_suspend(std::coroutine_handle<promise_type>);
    void await_resume() const noexcept {}
  };

  std::coroutine_handle<promise_type> handle_;
};

}  // namespace engine
