/*
 * Carries pointer, drag and selection events from the UI toolkit to script handlers. In
 * UIEventListener each event override picks the object to report and calls Fire, which runs the
 * handler list of that kind; AddListener fills the lists, and ClearClick empties them and releases
 * the Lua references behind them. PanelEventListener is simpler: each drag event calls at most one
 * delegate, held in a field. In both, scripts receive their own copy of pointer data.
 */
#include "ui/bridge/ui_event_listener.h"

#include <utility>

#include "core/logman.h"
#include "core/lua_delegate_sink.h"

namespace Korvane {
namespace {

using engine::GameObject;
using engine::Handle;

// The dragged object while a drag is under way.
Handle<GameObject> Dragged(const engine::PointerEventData& data) {
  // Empty unless a drag is under way, which is why up and exit handlers get nil after a plain tap.
  return data.dragging ? data.pointerDrag : Handle<GameObject>();
}

}  // namespace

UIEventListener::UIEventListener() = default;
UIEventListener::~UIEventListener() = default;

void UIEventListener::AddListener(Kind kind, Lua::LuaFunction fn, Lua::LuaTable self) {
  auto& list = lists_[static_cast<int>(kind)];
  if (!list) list = std::make_unique<VoidDelegate>();
  if (!fn.IsLive()) {
    Logman::LogError("luafunc is null");
    // No record will take over the table, so its Lua reference is released here.
    self.Dispose();
    return;
  }
  auto record = std::make_shared<LuaDelegate>(std::move(fn), std::move(self));
  // The list's sink and interactives share this record. ClearClick can therefore release the
  // function and table through interactives, whatever the sink still holds.
  interactives.push_back(record);
  list->AddHandle(LuaDelegateSink<Handle<GameObject>, EventData>(record));
}

void UIEventListener::ClearClick() {
  // The records are moved out first, so the member is already empty while Dispose runs on them.
  auto held = std::move(interactives);
  interactives.clear();
  for (auto& record : held)
    if (record) record->Dispose();
  for (auto& list : lists_)
    if (list) list->RemoveAll();
}

void UIEventListener::OnDestroy() { ClearClick(); }

void UIEventListener::Fire(Kind kind, const Handle<GameObject>& go,
                           const engine::BaseEventData& data) {
  const auto& list = lists_[static_cast<int>(kind)];
  if (!list || list->Empty()) return;
  // Scripts get a copy: the toolkit's event data lives only for its dispatch.
  EventData copy;
  // A selection event that isn't pointer data fails the cast and leaves copy null, which scripts
  // see as nil. All handlers of one event share the same copy.
  if (auto pointer = dynamic_cast<const engine::PointerEventData*>(&data))
    copy = std::make_shared<engine::PointerEventData>(*pointer);
  list->Execute(go, copy);
}

void UIEventListener::OnInitializePotentialDrag(engine::PointerEventData& data) {
  Fire(Kind::InitializePotentialDrag, data.pointerPress, data);
}
void UIEventListener::OnBeginDrag(engine::PointerEventData& data) {
  Fire(Kind::BeginDrag, data.pointerPress, data);
}
void UIEventListener::OnDrag(engine::PointerEventData& data) {
  Fire(Kind::Drag, data.pointerPress, data);
}
void UIEventListener::OnEndDrag(engine::PointerEventData& data) {
  Fire(Kind::EndDrag, data.pointerPress, data);
}
void UIEventListener::OnPointerClick(engine::PointerEventData& data) {
  Fire(Kind::Click, data.pointerPress, data);
}
void UIEventListener::OnPointerDown(engine::PointerEventData& data) {
  // Down reports the object under the pointer, while click and drag events report the pressed one.
  Fire(Kind::Down, data.pointerEnter, data);
}
void UIEventListener::OnPointerEnter(engine::PointerEventData& data) {
  Fire(Kind::Enter, data.pointerEnter, data);
}
void UIEventListener::OnPointerExit(engine::PointerEventData& data) {
  Fire(Kind::Exit, Dragged(data), data);
}
void UIEventListener::OnPointerUp(engine::PointerEventData& data) {
  Fire(Kind::Up, Dragged(data), data);
}
void UIEventListener::OnSelect(engine::BaseEventData& data) {
  Fire(Kind::Select, data.selectedObject(), data);
}
void UIEventListener::OnDeselect(engine::BaseEventData& data) {
  Fire(Kind::Deselect, data.selectedObject(), data);
}

PanelEventListener::PanelEventListener() = default;
PanelEventListener::~PanelEventListener() = default;

// Passes the component's own object, not one taken from the event, so a handler gets the same
// object even for event data built by hand.
void PanelEventListener::Fire(const std::shared_ptr<VoidDragDelegate>& handler,
                              const engine::PointerEventData& data) {
  if (!handler) return;
  // Held for the call: the script may replace the field meanwhile.
  auto held = handler;
  held->Invoke(gameObject(), std::make_shared<engine::PointerEventData>(data));
}

void PanelEventListener::OnBeginDrag(engine::PointerEventData& data) {
  Fire(beginDragHandler, data);
}
void PanelEventListener::OnDrag(engine::PointerEventData& data) { Fire(dragHandler, data); }
void PanelEventListener::OnEndDrag(engine::PointerEventData& data) { Fire(endDragHandler, data); }
void PanelEventListener::OnScroll(engine::PointerEventData&) { Logman::Log("OnScroll"); }
void PanelEventListener::OnSelect(engine::BaseEventData&) { Logman::Log("OnSelect"); }

void PanelEventListener::OnDestroy() {
  // Gives up this component's share of each delegate; the Lua references go with the last owner.
  initializePotentialDragHandler.reset();
  beginDragHandler.reset();
  dragHandler.reset();
  endDragHandler.reset();
}

ENGINE_REGISTER_COMPONENT(UIEventListener);
ENGINE_REGISTER_COMPONENT(PanelEventListener);

}  // namespace Korvane
