#pragma once
// A widget's event (engine::UIEvent) as scripts hold it, for the engine's
// widgets and the UI components built on them:
//
//   button.onClick:AddListener(function() ... end)

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "binding/binding.h"
#include "engine/ui/event.h"

namespace Korvane::EngineBind {

// A widget's event as scripts hold it: the widget by weak handle, so that a
// script keeping the event neither keeps the widget nor reaches it once it is
// destroyed.
template <class... A>
struct WidgetEvent {
  engine::Handle<engine::Object> owner;
  engine::UIEvent<A...>* event = nullptr;

  engine::UIEvent<A...>& Get() const {
    if (!owner) throw std::runtime_error("the event's widget has been destroyed");
    return *event;
  }
};

template <class W, class... A>
WidgetEvent<A...> EventOf(W& widget, engine::UIEvent<A...> W::*member) {
  return WidgetEvent<A...>{engine::Handle<engine::Object>(&widget), &(widget.*member)};
}

template <class... A>
void BindEvent(Lua::Registry& r, std::string_view name) {
  using E = WidgetEvent<A...>;
  r.Class<E>(name)
      // The token for RemoveListener.
      .Method("AddListener",
              [](const E& e, Lua::LuaFunction fn) {
                auto held = std::make_shared<Lua::LuaFunction>(std::move(fn));
                return e.Get().AddListener([held](A... args) { held->Call(args...); });
              })
      .Method("RemoveListener", [](const E& e, int token) { return e.Get().RemoveListener(token); })
      .Method("RemoveAllListeners", [](const E& e) { e.Get().RemoveAllListeners(); })
      .Method("GetListenerCount", [](const E& e) { return e.Get().GetListenerCount(); })
      .Method("Invoke", [](const E& e, A... args) { e.Get().Invoke(args...); });
}

}  // namespace Korvane::EngineBind
