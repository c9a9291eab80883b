#pragma once
// Multicast channels: an ordered list of sinks, all called in order on each
// call. A channel is called from any thread without a lock: the sink list is
// immutable and swapped whole, so a caller sees either the old or the new list.
// Changing a channel takes a writer lock that callers never wait on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Korvane {

// What makes two sinks "the same": the function they call and the target they
// call it on. A plain function has target 0; a bound member function uses a tag
// per member and the object's address; a script function uses a tag of the
// script state and the script object's identity.
struct SinkKey {
  std::uintptr_t function = 0;
  std::uintptr_t target = 0;
  bool operator==(const SinkKey&) const = default;
};

template <typename... Args>
class Sink {
 public:
  using Function = void (*)(Args...);
  using Callable = std::function<void(Args...)>;

  // A plain function; its address is its identity.
  Sink(Function function)  // NOLINT: implicit so channels take functions directly
      : key_{reinterpret_cast<std::uintptr_t>(function), 0}, function_(function) {}

  // Any callable under an explicit identity (script functions, lambdas that the
  // caller wants to remove later by the same key).
  Sink(SinkKey key, Callable call) : key_(key), call_(std::move(call)) {}

  // A member function on a target object; the same member on the same object
  // compares equal, so it can be removed again.
  template <auto Method, typename T>
  static Sink Bind(T* target) {
    static const char tag = 0;
    return Sink(SinkKey{reinterpret_cast<std::uintptr_t>(&tag),
                        reinterpret_cast<std::uintptr_t>(target)},
                [target](Args... args) { (target->*Method)(std::forward<Args>(args)...); });
  }

  void operator()(Args... args) const {
    if (function_ != nullptr) {
      function_(std::forward<Args>(args)...);
    } else if (call_) {
      call_(std::forward<Args>(args)...);
    }
  }

  const SinkKey& Key() const { return key_; }
  // The plain function this sink calls, or null for any other callable.
  Function PlainFunction() const { return function_; }
  friend bool operator==(const Sink& a, const Sink& b) { return a.key_ == b.key_; }

 private:
  SinkKey key_;
  Function function_ = nullptr;
  Callable call_;
};

template <typename... Args>
class Channel {
 public:
  using SinkType = Sink<Args...>;
  using SinkList = std::vector<SinkType>;

  // A channel starts bound to one sink; that binding needs no allocation, so a
  // channel is usable during static initialisation of any translation unit.
  constexpr explicit Channel(typename SinkType::Function start) : start_(start), fast_(start) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Lock-free: a channel that holds one plain function (the usual case, and
  // always a silenced level) costs one atomic read and the call.
  void operator()(Args... args) const {
    if (typename SinkType::Function only = fast_.load(std::memory_order_acquire)) {
      only(args...);
      return;
    }
    ReadGuard guard(*this);
    if (const SinkList* list = guard.list) {
      for (const SinkType& sink : *list) sink(args...);
    } else {
      start_(args...);
    }
  }

  // Appends a sink.
  void Add(SinkType sink) {
    std::lock_guard<std::mutex> lock(writer_);
    SinkList next = CurrentLocked();
    next.push_back(std::move(sink));
    Publish(std::make_unique<const SinkList>(std::move(next)));
  }

  // Takes out the last occurrence of the sink; false when it was not there.
  bool Remove(const SinkType& sink) {
    std::lock_guard<std::mutex> lock(writer_);
    SinkList next = CurrentLocked();
    for (auto it = next.rbegin(); it != next.rend(); ++it) {
      if (*it == sink) {
        next.erase(std::next(it).base());
        Publish(std::make_unique<const SinkList>(std::move(next)));
        return true;
      }
    }
    return false;
  }

  // Replaces every sink with this one.
  void Set(SinkType sink) { Set(SinkList{std::move(sink)}); }
  // Replaces every sink with these (an empty list makes the channel do nothing).
  void Set(SinkList sinks) {
    std::lock_guard<std::mutex> lock(writer_);
    Publish(std::make_unique<const SinkList>(std::move(sinks)));
  }
  // Removes every sink: the channel then does nothing.
  void Clear() { Set(SinkList{}); }
  // Back to the single start sink.
  void Reset() {
    std::lock_guard<std::mutex> lock(writer_);
    Publish(nullptr);
  }

  SinkList Sinks() const {
    ReadGuard guard(*this);
    return guard.list ? *guard.list : SinkList{SinkType(start_)};
  }
  bool Empty() const {
    ReadGuard guard(*this);
    return guard.list != nullptr && guard.list->empty();
  }

  Channel& operator=(SinkType sink) {
    Set(std::move(sink));
    return *this;
  }
  Channel& operator+=(SinkType sink) {
    Add(std::move(sink));
    return *this;
  }
  Channel& operator-=(const SinkType& sink) {
    Remove(sink);
    return *this;
  }

 private:
  // A reader announces itself before it takes the list and leaves after its
  // last use; a replaced list is freed only at a moment when no reader is
  // inside, so a reader never sees freed memory and never waits.
  struct ReadGuard {
    explicit ReadGuard(const Channel& c) : channel(c) {
      channel.readers_.fetch_add(1, std::memory_order_seq_cst);
      list = channel.current_.load(std::memory_order_seq_cst);
    }
    ~ReadGuard() { channel.readers_.fetch_sub(1, std::memory_order_seq_cst); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    const Channel& channel;
    const SinkList* list = nullptr;
  };

  SinkList CurrentLocked() const {
    return owned_ ? *owned_ : SinkList{SinkType(start_)};
  }

  // Writers are serialised by writer_. While the list is swapped the fast slot
  // is empty, so a caller takes the old or the new list, never a mix.
  void Publish(std::unique_ptr<const SinkList> list) {
    typename SinkType::Function only =
        !list ? start_ : (list->size() == 1 ? list->front().PlainFunction() : nullptr);
    fast_.store(nullptr, std::memory_order_seq_cst);
    current_.store(list.get(), std::memory_order_seq_cst);
    if (owned_) retired_.push_back(std::move(owned_));
    owned_ = std::move(list);
    fast_.store(only, std::memory_order_seq_cst);
    // Nobody inside now means nobody can still hold a retired list: later
    // readers only find the new one. A sink that replaces its own channel
    // just leaves the old list for a later write to free.
    if (!retired_.empty() && readers_.load(std::memory_order_seq_cst) == 0) retired_.clear();
  }

  typename SinkType::Function start_;
  std::atomic<typename SinkType::Function> fast_;
  std::atomic<const SinkList*> current_{nullptr};
  mutable std::atomic<int> readers_{0};
  std::mutex writer_;
  std::unique_ptr<const SinkList> owned_;
  std::vector<std::unique_ptr<const SinkList>> retired_;
};

}  // namespace Korvane
