#pragma once
// Pointer events for UI objects: ray casts against UI graphics, event data,
// the handler interfaces that components implement and the event system that
// turns input into events.
//
//   auto es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
//   engine::PointerEventData data(es.Get());
//   data.position = {640, 360};                       // pixels from the lower-left corner
//   auto hits = es->RaycastAll(data);                 // topmost first
//   es->SimulateClick({640, 360});                    // down, up and click on what is there
//
// Ray cast: every enabled GraphicRaycaster takes the graphics of its own
// canvas (nested canvases need a raycaster of their own) that are active,
// enabled and raycastTarget, whose rectangle on the screen holds the point,
// that Graphic::Raycast lets through (canvas groups with blocksRaycasts off,
// masks, custom hit shapes), on a canvas that is enabled together with every
// canvas above it. Overlay canvases are hit straight through the screen
// point, camera-space and world-space canvases along their camera's ray
// through it (only inside the camera's pixel rectangle, only ahead of it); a
// world-space canvas with no camera and no main camera is not hit.
// Hits are ordered topmost first: overlays before what cameras see, then
// the camera of higher depth, then higher sorting layer, then higher sorting
// order (of the canvas the graphic sorts by), then later in the hierarchy
// (depth first, children after their parent), then nearer.
//
// Event dispatch: each frame the current event system first sends
// update-selected to the selected object, then reads Input (touches when
// there are any, otherwise the mouse's left button; the mouse only once it
// moved or a button is used) and sends enter/exit, down/up/click, potential
// drag, begin drag/drag/end drag, drop, scroll, select and deselect to the
// objects concerned, as the original toolkit's standalone input module does;
// then, with sendNavigationEvents and unless the update-selected event was
// used, Return (or the keypad's Enter) sends submit and Escape sends cancel
// to the selected object. A press goes to the first object from the hit object up
// that handles pointer down (or, failing that, click); a click happens when
// the release is over the object that took the press and no drag began; a
// drag begins once the pointer moved pixelDragThreshold pixels from where it
// was pressed. The Simulate* calls feed the same dispatch directly.

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/runtime/log.h"
#include "engine/ui/behaviour.h"
#include "engine/ui/event.h"

namespace engine {

class EventSystem;
class PointerEventData;
class BaseEventData;
struct RaycastResult;

// The base of components that find UI objects under a pointer.
class BaseRaycaster : public UIBehaviour {
  ENGINE_TYPE(BaseRaycaster, "engine.EventSystems.BaseRaycaster")

  ~BaseRaycaster() override;

  // Appends the hits at the pointer's position (in no particular order).
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
  // The camera the hits are seen through; null for overlays.
  virtual Camera* eventCamera() const { return nullptr; }

 protected:
  BaseRaycaster();
};

struct RaycastResult {
  Handle<GameObject> gameObject;
  Handle<BaseRaycaster> module;
  float distance = 0.0f;
  float index = 0.0f;
  // The graphic's place in its canvas's depth-first order.
  int depth = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector3 worldNormal;
  Vector2 screenPosition;
  int displayIndex = 0;

  bool isValid() const { return module && gameObject; }
  void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* event_system = nullptr);
  virtual ~BaseEventData();

  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

  EventSystem* eventSystem() const;
  // The event system's selected object.
  Handle<GameObject> selectedObject() const;

 private:
  // EventSystem is not complete here; the handle is narrowed where it is read.
  Handle<UIBehaviour> event_system_;
  bool used_ = false;
};

class PointerEventData : public BaseEventData {
 public:
  // Numbered as the original toolkit numbers them.
  enum class InputButton : int { Left = 0, Right = 1, Middle = 2 };

  explicit PointerEventData(EventSystem* event_system = nullptr);
  ~PointerEventData() override;

  // -1 the mouse's left button, otherwise a touch's finger id.
  int pointerId = -1;
  // Screen pixels from the lower-left corner.
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  InputButton button = InputButton::Left;
  int clickCount = 0;
  float clickTime = 0.0f;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;

  // The object under the pointer (the deepest one entered).
  Handle<GameObject> pointerEnter;
  // The object that took the press.
  Handle<GameObject> pointerPress;
  // The object that took the press before this one.
  Handle<GameObject> lastPress;
  // The object hit by the press, whether or not it handles it.
  Handle<GameObject> rawPointerPress;
  // The object that receives the drag events.
  Handle<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  // The objects the pointer is in, deepest first.
  std::vector<Handle<GameObject>> hovered;

  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }
  // The cameras of the current hit and of the press; null for overlays.
  Camera* enterEventCamera() const;
  Camera* pressEventCamera() const;
};

// ---- handler interfaces ----

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& data) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& data) = 0;
};
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect(BaseEventData& data) = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect(BaseEventData& data) = 0;
};
class IUpdateSelectedHandler {
 public:
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected(BaseEventData& data) = 0;
};
class ISubmitHandler {
 public:
  virtual ~ISubmitHandler() = default;
  virtual void OnSubmit(BaseEventData& data) = 0;
};
class ICancelHandler {
 public:
  virtual ~ICancelHandler() = default;
  virtual void OnCancel(BaseEventData& data) = 0;
};

// Delivers one event to the components of an object that handle it.
//
//   ExecuteEvents::Execute(button_go, data, ExecuteEvents::pointerClickHandler);
//
// Behaviours receive events only while active and enabled. An exception that
// leaves a handler is logged as an exception on the engine log and the other
// handlers still run.
class ExecuteEvents {
 public:
  static constexpr auto pointerEnterHandler = &IPointerEnterHandler::OnPointerEnter;
  static constexpr auto pointerExitHandler = &IPointerExitHandler::OnPointerExit;
  static constexpr auto pointerDownHandler = &IPointerDownHandler::OnPointerDown;
  static constexpr auto pointerUpHandler = &IPointerUpHandler::OnPointerUp;
  static constexpr auto pointerClickHandler = &IPointerClickHandler::OnPointerClick;
  static constexpr auto initializePotentialDrag =
      &IInitializePotentialDragHandler::OnInitializePotentialDrag;
  static constexpr auto beginDragHandler = &IBeginDragHandler::OnBeginDrag;
  static constexpr auto dragHandler = &IDragHandler::OnDrag;
  static constexpr auto endDragHandler = &IEndDragHandler::OnEndDrag;
  static constexpr auto dropHandler = &IDropHandler::OnDrop;
  static constexpr auto scrollHandler = &IScrollHandler::OnScroll;
  static constexpr auto selectHandler = &ISelectHandler::OnSelect;
  static constexpr auto deselectHandler = &IDeselectHandler::OnDeselect;
  static constexpr auto updateSelectedHandler = &IUpdateSelectedHandler::OnUpdateSelected;
  static constexpr auto submitHandler = &ISubmitHandler::OnSubmit;
  static constexpr auto cancelHandler = &ICancelHandler::OnCancel;

  // Calls the method on every component of the object that implements the
  // handler; true when there was at least one. A null object handles nothing.
  template <class Handler, class Arg, class Data>
  static bool Execute(const Handle<GameObject>& target, Data& data, void (Handler::*method)(Arg&));

  // The first object from root up through its parents that handles the
  // event gets it; that object is returned (null when none did).
  template <class Handler, class Arg, class Data>
  static Handle<GameObject> ExecuteHierarchy(const Handle<GameObject>& root, Data& data,
                                             void (Handler::*method)(Arg&));

  // Whether the object has an active, enabled component implementing Handler.
  template <class Handler>
  static bool CanHandle(const GameObject& go);
  // The first object from root up that can handle the event; null when none.
  template <class Handler>
  static Handle<GameObject> GetEventHandler(const Handle<GameObject>& root);

 private:
  static bool ShouldSend(Component& c);
  static Handle<GameObject> ParentOf(const GameObject& go);
};

// Receives every kind of event its object gets and runs the listeners of the
// entries for that kind. Components derive from it to take all events and
// override the kinds they handle themselves.
class EventTrigger : public UIBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IUpdateSelectedHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
  ENGINE_TYPE(EventTrigger, "engine.EventSystems.EventTrigger")

  // Numbered as the original toolkit numbers them.
  enum class EventTriggerType : int {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
  };

  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UIEvent<BaseEventData&> callback;
  };

  EventTrigger();
  ~EventTrigger() override;

  // Every entry of an event's kind runs, in list order.
  std::vector<Entry> triggers;

  void OnPointerEnter(PointerEventData& data) override {
    Run(EventTriggerType::PointerEnter, data);
  }
  void OnPointerExit(PointerEventData& data) override { Run(EventTriggerType::PointerExit, data); }
  void OnPointerDown(PointerEventData& data) override { Run(EventTriggerType::PointerDown, data); }
  void OnPointerUp(PointerEventData& data) override { Run(EventTriggerType::PointerUp, data); }
  void OnPointerClick(PointerEventData& data) override {
    Run(EventTriggerType::PointerClick, data);
  }
  void OnInitializePotentialDrag(PointerEventData& data) override {
    Run(EventTriggerType::InitializePotentialDrag, data);
  }
  void OnBeginDrag(PointerEventData& data) override { Run(EventTriggerType::BeginDrag, data); }
  void OnDrag(PointerEventData& data) override { Run(EventTriggerType::Drag, data); }
  void OnEndDrag(PointerEventData& data) override { Run(EventTriggerType::EndDrag, data); }
  void OnDrop(PointerEventData& data) override { Run(EventTriggerType::Drop, data); }
  void OnScroll(PointerEventData& data) override { Run(EventTriggerType::Scroll, data); }
  void OnSelect(BaseEventData& data) override { Run(EventTriggerType::Select, data); }
  void OnDeselect(BaseEventData& data) override { Run(EventTriggerType::Deselect, data); }
  void OnUpdateSelected(BaseEventData& data) override {
    Run(EventTriggerType::UpdateSelected, data);
  }
  void OnSubmit(BaseEventData& data) override { Run(EventTriggerType::Submit, data); }
  void OnCancel(BaseEventData& data) override { Run(EventTriggerType::Cancel, data); }

 protected:
  void Run(EventTriggerType type, BaseEventData& data);
};

// Finds UI graphics under a pointer on the canvas of its own object.
class GraphicRaycaster : public BaseRaycaster {
  ENGINE_TYPE(GraphicRaycaster, "engine.UI.GraphicRaycaster")

  GraphicRaycaster();
  ~GraphicRaycaster() override;

  // Graphics turned to face away from the screen are not hit.
  bool ignoreReversedGraphics = true;

  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  // The camera of its canvas (Canvas::eventCamera); null for overlays.
  Camera* eventCamera() const override;
};

class EventSystem : public UIBehaviour {
  ENGINE_TYPE(EventSystem, "engine.EventSystems.EventSystem")

  // The pointer id of the mouse's left button.
  static constexpr int kMousePointerId = -1;

  EventSystem();
  ~EventSystem() override;

  // The first enabled event system (the most recently made current one
  // first); null when there is none.
  static EventSystem* current();
  static void set_current(EventSystem* system);

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;
  // Selected when the event system wakes.
  Handle<GameObject> firstSelectedGameObject;

  Handle<GameObject> currentSelectedGameObject() const { return selected_; }
  bool alreadySelecting() const { return selecting_; }
  // Sends deselect to the old selection and select to the new one. Asking
  // for a selection while one is being made is refused (logged).
  void SetSelectedGameObject(const Handle<GameObject>& go);
  void SetSelectedGameObject(const Handle<GameObject>& go, BaseEventData& data);

  // Every hit at the data's position, topmost first (see the header comment).
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
  std::vector<RaycastResult> RaycastAll(const PointerEventData& data) const;

  // Whether the pointer is over a UI object now: the touch with that finger
  // id, or else the pointer as this event system last saw it (the mouse is
  // pointer kMousePointerId and is seen once it moved or clicked). False for
  // a pointer it does not know.
  bool IsPointerOverGameObject() const { return IsPointerOverGameObject(kMousePointerId); }
  bool IsPointerOverGameObject(int pointer_id) const;

  // One pass over Input (what Update does for the current event system).
  void Process();
  // Feed a pointer straight into the dispatch, without Input.
  void SimulatePointerDown(Vector2 screen_position, int pointer_id = kMousePointerId);
  void SimulatePointerMove(Vector2 screen_position, int pointer_id = kMousePointerId);
  void SimulatePointerUp(Vector2 screen_position, int pointer_id = kMousePointerId);
  // Down and up at the same point.
  void SimulateClick(Vector2 screen_position, int pointer_id = kMousePointerId);
  // The state of a pointer the event system follows; null when it has none.
  const PointerEventData* GetPointerData(int pointer_id) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  PointerEventData& Pointer(int pointer_id);
  void ProcessPointers();
  void UpdateRaycast(PointerEventData& data) const;
  void Feed(PointerEventData& data, Vector2 position, bool pressed, bool released,
            bool ends_pointer);
  void ProcessPress(PointerEventData& data, bool pressed, bool released);
  void ProcessDrag(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, const Handle<GameObject>& new_enter);
  void DeselectIfSelectionChanged(const Handle<GameObject>& over, BaseEventData& data);

  Handle<GameObject> selected_;
  bool selecting_ = false;
  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
  Vector2 last_mouse_;
};

// ---- templates ----

template <class Handler, class Arg, class Data>
bool ExecuteEvents::Execute(const Handle<GameObject>& target, Data& data,
                            void (Handler::*method)(Arg&)) {
  GameObject* go = target.Get();
  if (go == nullptr) return false;
  bool handled = false;
  for (const auto& c : go->GetAllComponents()) {
    Component* raw = c.Get();
    if (raw == nullptr) continue;
    auto* handler = dynamic_cast<Handler*>(raw);
    if (handler == nullptr || !ShouldSend(*raw)) continue;
    handled = true;
    try {
      (handler->*method)(data);
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
  }
  return handled;
}

template <class Handler, class Arg, class Data>
Handle<GameObject> ExecuteEvents::ExecuteHierarchy(const Handle<GameObject>& root, Data& data,
                                                   void (Handler::*method)(Arg&)) {
  for (Handle<GameObject> g = root; g; g = ParentOf(*g))
    if (Execute(g, data, method)) return g;
  return {};
}

template <class Handler>
bool ExecuteEvents::CanHandle(const GameObject& go) {
  for (const auto& c : go.GetAllComponents())
    if (Component* raw = c.Get();
        raw != nullptr && dynamic_cast<Handler*>(raw) != nullptr && ShouldSend(*raw))
      return true;
  return false;
}

template <class Handler>
Handle<GameObject> ExecuteEvents::GetEventHandler(const Handle<GameObject>& root) {
  for (Handle<GameObject> g = root; g; g = ParentOf(*g))
    if (CanHandle<Handler>(*g)) return g;
  return {};
}

}  // namespace engine
