#pragma once
// A multicast event with subscription ids: listeners run in the order they were
// added; a listener may add or remove listeners (itself included) while it runs,
// which takes effect from the next Invoke. Main-thread use.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for Remove; never 0.
  int Add(Listener listener) {
    auto next = std::make_shared<List>(*listeners_);
    int id = next_id_++;
    next->emplace_back(id, std::move(listener));
    listeners_ = std::move(next);
    return id;
  }

  // Removing an unknown id does nothing.
  void Remove(int id) {
    auto next = std::make_shared<List>(*listeners_);
    std::erase_if(*next, [id](const auto& p) { return p.first == id; });
    listeners_ = std::move(next);
  }

  void Clear() { listeners_ = std::make_shared<List>(); }
  bool Empty() const { return listeners_->empty(); }
  size_t Count() const { return listeners_->size(); }

  // Calls every listener; an exception from a listener propagates to the caller
  // (the engine's own invokers catch and log per listener, see InvokeEach).
  void Invoke(Args... args) const {
    auto snapshot = listeners_;
    for (const auto& [id, listener] : *snapshot) listener(args...);
  }

  // Calls every listener through `guard(listener)`, so that a failing listener
  // does not keep the others from running.
  template <class Guard>
  void InvokeEach(Guard&& guard) const {
    auto snapshot = listeners_;
    for (const auto& [id, listener] : *snapshot) guard(listener);
  }

 private:
  using List = std::vector<std::pair<int, Listener>>;
  std::shared_ptr<const List> listeners_ = std::make_shared<List>();
  int next_id_ = 1;
};

}  // namespace engine
