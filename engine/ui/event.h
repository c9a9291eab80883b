#pragma once
// The listener list of widget events (a button's click, a slider's value
// change, ...).
//
//   engine::UIEvent<float> changed;
//   int token = changed.AddListener([](float v) { ... });
//   changed.Invoke(0.5f);
//   changed.RemoveListener(token);
//
// Listeners run in the order they were added. A listener added while Invoke
// runs is first called by the next Invoke; a listener removed while Invoke
// runs (itself included) is not called again, also not later in that same
// Invoke. An exception from a listener propagates to the caller of Invoke and
// the later listeners of that Invoke do not run.
//
// Persistent listeners stand for the ones a panel template sets up: they run
// before the others and RemoveAllListeners leaves them in place (only
// RemoveListener with their token removes them). Main-thread use.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UIEvent() = default;
  UIEvent(const UIEvent&) = delete;
  UIEvent& operator=(const UIEvent&) = delete;
  UIEvent(UIEvent&&) noexcept = default;
  UIEvent& operator=(UIEvent&&) noexcept = default;

  // The token for RemoveListener; never 0. An empty function is not added
  // and gives 0.
  int AddListener(Listener listener) { return Add(std::move(listener), false); }
  int AddPersistentListener(Listener listener) { return Add(std::move(listener), true); }

  // False when no listener has that token (any more).
  bool RemoveListener(int token) {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [token](const auto& s) { return s->token == token; });
    if (it == slots_.end()) return false;
    (*it)->removed = true;
    slots_.erase(it);
    return true;
  }

  // Removes every listener added at run time; persistent ones stay.
  void RemoveAllListeners() {
    std::erase_if(slots_, [](const auto& s) {
      if (s->persistent) return false;
      s->removed = true;
      return true;
    });
  }

  // Run-time listeners only.
  int GetListenerCount() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->persistent; }));
  }
  int GetPersistentEventCount() const {
    return static_cast<int>(slots_.size()) - GetListenerCount();
  }

  void Invoke(Args... args) const {
    // The snapshot keeps each listener alive while it runs, even when it
    // removes itself; the removed flag skips the ones removed meanwhile.
    std::vector<std::shared_ptr<Slot>> snapshot;
    snapshot.reserve(slots_.size());
    for (const auto& s : slots_)
      if (s->persistent) snapshot.push_back(s);
    for (const auto& s : slots_)
      if (!s->persistent) snapshot.push_back(s);
    for (const auto& s : snapshot)
      if (!s->removed) s->fn(args...);
  }

 private:
  struct Slot {
    int token = 0;
    bool persistent = false;
    bool removed = false;
    Listener fn;
  };

  int Add(Listener listener, bool persistent) {
    if (!listener) return 0;
    auto slot = std::make_shared<Slot>();
    slot->token = next_token_++;
    slot->persistent = persistent;
    slot->fn = std::move(listener);
    slots_.push_back(std::move(slot));
    return slots_.back()->token;
  }

  std::vector<std::shared_ptr<Slot>> slots_;
  int next_token_ = 1;
};

}  // namespace engine
