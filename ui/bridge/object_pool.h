#pragma once
// ObjectPool: copies of one template scene object, handed out and taken back.
//
//   ObjectPool pool(item, show, hide);   // hides the template: it is the first one out
//   auto a = pool.Get();                 // the template itself
//   auto b = pool.Get();                 // a new copy beside it
//   pool.Release(a);                     // kept for the next Get
//
// A copy is placed under the template's current parent. Main thread only.

#include <functional>
#include <vector>

#include "engine/object/game_object.h"

namespace Korvane {

class ObjectPool {
 public:
  using Action = std::function<void(const engine::Handle<engine::GameObject>&)>;

  // Releases the template into the pool at once.
  ObjectPool(engine::Handle<engine::GameObject> cloneGo, Action onGet, Action onRelease);

  // The last released object, else a copy of the template; null when the
  // template is gone and nothing was released.
  engine::Handle<engine::GameObject> Get();
  // A second release of the object on top is reported, not refused.
  void Release(const engine::Handle<engine::GameObject>& obj);

  const engine::Handle<engine::GameObject>& cloneGo() const { return cloneGo_; }
  int CountInactive() const { return static_cast<int>(m_Stack.size()); }

 private:
  engine::Handle<engine::GameObject> cloneGo_;
  std::vector<engine::Handle<engine::GameObject>> m_Stack;
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
};

}  // namespace Korvane
