#pragma once
// DelegateHandler<Args...>: a multicast list of native handlers fired as one
// event (DelegateHandler<> takes none, up to DelegateHandler<T, U, Z>). Handlers
// compare equal when they call the same function on the same target, so one
// can be removed by building it again. Main thread only.
//
// The handlers one Execute calls are fixed when it starts: a handler that adds
// or removes handlers changes what the next Execute calls.

#include <memory>
#include <utility>
#include <vector>

#include "core/multicast.h"

namespace Korvane {

template <typename... Args>
class DelegateHandler {
 public:
  using Handler = Sink<Args...>;

  DelegateHandler() = default;

  void AddHandle(Handler o) {
    auto combined = eventListener ? std::make_shared<std::vector<Handler>>(*eventListener)
                                  : std::make_shared<std::vector<Handler>>();
    combined->push_back(o);
    eventListener = std::move(combined);
    delegates.push_back(std::move(o));
  }

  // Takes the last equal handler out of the combined handler and the first one
  // out of the list of added handlers; nothing when absent.
  void RemoveHandle(const Handler& o) {
    if (eventListener) {
      for (auto it = eventListener->rbegin(); it != eventListener->rend(); ++it) {
        if (*it == o) {
          auto combined = std::make_shared<std::vector<Handler>>(*eventListener);
          combined->erase(combined->begin() + (std::distance(it, eventListener->rend()) - 1));
          eventListener = combined->empty() ? nullptr : std::move(combined);
          break;
        }
      }
    }
    for (auto it = delegates.begin(); it != delegates.end(); ++it) {
      if (*it == o) {
        delegates.erase(it);
        break;
      }
    }
  }

  void RemoveAll() {
    delegates.clear();
    eventListener = nullptr;
  }

  // An exception from a handler ends this Execute and reaches the caller.
  void Execute(Args... args) const {
    std::shared_ptr<const std::vector<Handler>> snapshot = eventListener;
    if (!snapshot) return;
    for (const Handler& handler : *snapshot) handler(args...);
  }

  bool Empty() const { return eventListener == nullptr; }

  // The handlers added, in order of adding, duplicates kept.
  std::vector<Handler> delegates;
  // The combined handler: the same handlers called as one; null when empty.
  std::shared_ptr<const std::vector<Handler>> eventListener;
};

}  // namespace Korvane
