#pragma once
// A script delegate as a sink of a handler list (DelegateHandler): the sink
// calls func(self, args...) while the delegate lives, and every sink made
// from one delegate is equal to the others, so the list can take it out
// again:
//
//   auto d = std::make_shared<LuaDelegate>(std::move(func), std::move(self));
//   onClick.AddHandle(LuaDelegateSink<engine::Handle<engine::GameObject>, const
//   PointerEventData&>(d)); onClick.RemoveHandle(LuaDelegateSink<...>(d));

#include <cstdint>
#include <memory>

#include "binding/lua_delegate.h"
#include "core/multicast.h"

namespace Korvane {

template <class... Args>
Sink<Args...> LuaDelegateSink(const std::shared_ptr<LuaDelegate>& delegate) {
  static const char tag = 0;
  const SinkKey key{reinterpret_cast<std::uintptr_t>(&tag),
                    reinterpret_cast<std::uintptr_t>(delegate.get())};
  return Sink<Args...>(key, [weak = std::weak_ptr<LuaDelegate>(delegate)](Args... args) {
    if (const auto d = weak.lock()) d->func.Call(d->self, args...);
  });
}

}  // namespace Korvane
