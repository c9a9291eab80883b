// The widget event listeners for scripts:
//
//   local l = go:AddComponent(typeof(Korvane.UIEventListener))
//   l:AddClickListener(panel.OnTap, panel)
//   l:OnPointerClick(engine.EventSystems.PointerEventData.New())   -- raised by hand
//   p.dragHandler = Korvane.VoidDragDelegate.New(function(go, data) ... end)

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/bridge/ui_event_listener.h"

namespace Korvane {

// Registers the event listeners and the drag delegate for scripts. The Add methods of
// UIEventListener come from a table that pairs a script name with an event kind, and all of them
// lead to AddListener. The event handlers are bound as ordinary methods too, so a script can raise
// an event by hand. VoidDragDelegate.New wraps a Lua function, with or without a table, in the
// form that the handler fields of PanelEventListener take.
void BindUIEventListener(Lua::Registry& r) {
  using L = UIEventListener;
  using K = L::Kind;
  auto builder = r.Class<L, engine::EventTrigger>();
  const std::pair<std::string_view, K> adds[] = {
      {"AddInitListener", K::InitializePotentialDrag},
      {"AddBeginDragListener", K::BeginDrag},
      {"AddDragListener", K::Drag},
      {"AddEndDragListener", K::EndDrag},
      {"AddClickListener", K::Click},
      {"AddDownListener", K::Down},
      {"AddEnterListener", K::Enter},
      {"AddExitListener", K::Exit},
      {"AddUpListener", K::Up},
      {"AddSelectListener", K::Select},
      {"AddDeselectListener", K::Deselect},
  };
  for (const auto& [name, kind] : adds) {
    // kind is captured by value, because the table is local and is gone by the time a script calls
    // the method.
    builder.Method(
        name, [kind](L& l, std::optional<Lua::LuaFunction> fn, std::optional<Lua::LuaTable> self) {
          // A nil function is let through as an empty LuaFunction, so that AddListener can log it
          // and still make the list. A missing table becomes an empty one.
          l.AddListener(kind, fn ? std::move(*fn) : Lua::LuaFunction(),
                        self ? std::move(*self) : Lua::LuaTable());
        });
  }
  builder.Method("ClearClick", &L::ClearClick)
      .Method("OnInitializePotentialDrag", &L::OnInitializePotentialDrag)
      .Method("OnBeginDrag", &L::OnBeginDrag)
      .Method("OnDrag", &L::OnDrag)
      .Method("OnEndDrag", &L::OnEndDrag)
      .Method("OnPointerClick", &L::OnPointerClick)
      .Method("OnPointerDown", &L::OnPointerDown)
      .Method("OnPointerEnter", &L::OnPointerEnter)
      .Method("OnPointerExit", &L::OnPointerExit)
      .Method("OnPointerUp", &L::OnPointerUp)
      .Method("OnSelect", &L::OnSelect)
      .Method("OnDeselect", &L::OnDeselect);

  r.Class<VoidDragDelegate>("Korvane.VoidDragDelegate")
      .Static("New", [](Lua::LuaFunction fn, std::optional<Lua::LuaTable> self) {
        // Shared pointers keep the lambda below copyable, as std::function requires, and its
        // copies use the same function and table.
        auto func = std::make_shared<Lua::LuaFunction>(std::move(fn));
        std::shared_ptr<Lua::LuaTable> table;
        if (self) table = std::make_shared<Lua::LuaTable>(std::move(*self));
        return std::make_shared<VoidDragDelegate>(
            [func, table](const engine::Handle<engine::GameObject>& go,
                          const UIEventListener::EventData& data) {
              // With a table the function is called as a method, with the table first; without one
              // its first argument is the object.
              if (table)
                func->Call(*table, go, data);
              else
                func->Call(go, data);
            });
      });

  using P = PanelEventListener;
  r.Class<P, engine::Behaviour>()
      .Field("initializePotentialDragHandler", &P::initializePotentialDragHandler)
      .Field("beginDragHandler", &P::beginDragHandler)
      .Field("dragHandler", &P::dragHandler)
      .Field("endDragHandler", &P::endDragHandler)
      .Method("OnBeginDrag", &P::OnBeginDrag)
      .Method("OnDrag", &P::OnDrag)
      .Method("OnEndDrag", &P::OnEndDrag)
      .Method("OnScroll", &P::OnScroll)
      .Method("OnSelect", &P::OnSelect);
}

}  // namespace Korvane
