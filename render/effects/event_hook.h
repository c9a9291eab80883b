#pragma once
// A listener on an event of another engine object (a camera's pre-cull
// callbacks, a renderer's will-render callbacks) that removes itself when the
// hook goes or is detached, and is left alone when that object has gone
// first.
//
//   EventHook mPreCull;
//   mPreCull.Attach(camera, &engine::Camera::preCullCallbacks,
//                   [this](engine::Camera& c) { OnPreCull(c); });

#include <functional>
#include <utility>

#include "engine/object/object.h"
#include "engine/runtime/event.h"

namespace Korvane {

class EventHook {
 public:
  EventHook() = default;
  EventHook(const EventHook&) = delete;
  EventHook& operator=(const EventHook&) = delete;
  ~EventHook() { Detach(); }

  // Replaces any earlier listener of this hook. A null owner attaches nothing.
  template <class O, class... A>
  void Attach(const engine::Handle<O>& owner, engine::Event<A...>& (O::*event)(),
              std::function<void(A...)> listener) {
    Detach();
    O* target = owner.Get();
    if (!target) return;
    const int id = (target->*event)().Add(std::move(listener));
    mDetach = [owner, event, id] {
      if (O* o = owner.Get()) (o->*event)().Remove(id);
    };
  }

  void Detach() {
    if (!mDetach) return;
    auto detach = std::move(mDetach);
    mDetach = nullptr;
    detach();
  }

  bool attached() const { return static_cast<bool>(mDetach); }

 private:
  std::function<void()> mDetach;
};

}  // namespace Korvane
