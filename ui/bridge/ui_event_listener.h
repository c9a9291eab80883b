#pragma once
// UIEventListener: any number of script handlers per pointer, drag and
// selection event of a UI object. PanelEventListener: one delegate per drag
// event, set by scripts.
//
//   local l = go:AddComponent(typeof(Korvane.UIEventListener))
//   l:AddClickListener(panel.OnTap, panel)        -- OnTap(panel, pressedObject, eventData)
//   l:AddUpListener(panel.OnUp, panel)            -- the dragged object, nil after a tap
//
//   local p = go:AddComponent(typeof(Korvane.PanelEventListener))
//   p.dragHandler = Korvane.VoidDragDelegate.New(panel.OnDrag, panel)
//
// Adding never replaces: a function added twice runs twice. ClearClick (and
// the end of the component) releases every handler. A selection that comes
// without pointer data reaches the script with nil event data. Main thread
// only.

#include <functional>
#include <memory>
#include <vector>

#include "binding/lua_delegate.h"
#include "core/delegate_handler.h"
#include "engine/ui/event_system.h"

namespace Korvane {

class UIEventListener : public engine::EventTrigger {
  ENGINE_TYPE(UIEventListener, "UIEventListener")

  using EventData = std::shared_ptr<engine::PointerEventData>;
  using VoidDelegate = DelegateHandler<engine::Handle<engine::GameObject>, EventData>;

  UIEventListener();
  ~UIEventListener() override;

  // The kinds, in the order of the handler lists below.
  enum class Kind : int {
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Click,
    Down,
    Enter,
    Exit,
    Up,
    Select,
    Deselect,
  };

  // fn(self, object, event data) on each event of the kind. The kind's list
  // is made even when the function is missing, which logs "luafunc is null".
  void AddListener(Kind kind, Lua::LuaFunction fn, Lua::LuaTable self);
  // Releases every handler; the lists stay for later adds.
  void ClearClick();

  // The kind's list; null before the first add of the kind.
  const std::unique_ptr<VoidDelegate>& List(Kind kind) const {
    return lists_[static_cast<int>(kind)];
  }

  std::vector<std::shared_ptr<LuaDelegate>> interactives;

  void OnInitializePotentialDrag(engine::PointerEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerEnter(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnSelect(engine::BaseEventData& data) override;
  void OnDeselect(engine::BaseEventData& data) override;

 protected:
  void OnDestroy() override;

 private:
  void Fire(Kind kind, const engine::Handle<engine::GameObject>& go,
            const engine::BaseEventData& data);

  static constexpr int kKinds = 11;
  std::unique_ptr<VoidDelegate> lists_[kKinds];
};

// A drag handler of PanelEventListener: fn(self, object, event data), or
// fn(object, event data) when made without a table.
class VoidDragDelegate {
 public:
  using Fn = std::function<void(const engine::Handle<engine::GameObject>&,
                                const UIEventListener::EventData&)>;
  explicit VoidDragDelegate(Fn fn) : fn_(std::move(fn)) {}
  void Invoke(const engine::Handle<engine::GameObject>& go,
              const UIEventListener::EventData& data) const {
    if (fn_) fn_(go, data);
  }

 private:
  Fn fn_;
};

class PanelEventListener : public engine::Behaviour,
                           public engine::IBeginDragHandler,
                           public engine::IDragHandler,
                           public engine::IEndDragHandler {
  ENGINE_TYPE(PanelEventListener, "PanelEventListener")

  PanelEventListener();
  ~PanelEventListener() override;

  // Kept for scripts; no event calls it.
  std::shared_ptr<VoidDragDelegate> initializePotentialDragHandler;
  std::shared_ptr<VoidDragDelegate> beginDragHandler;
  std::shared_ptr<VoidDragDelegate> dragHandler;
  std::shared_ptr<VoidDragDelegate> endDragHandler;

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  // Plain operations that only log their names.
  void OnScroll(engine::PointerEventData& data);
  void OnSelect(engine::BaseEventData& data);

 protected:
  void OnDestroy() override;

 private:
  void Fire(const std::shared_ptr<VoidDragDelegate>& handler, const engine::PointerEventData& data);
};

}  // namespace Korvane
