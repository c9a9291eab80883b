/*
 * Turns touches, the mouse and keys into UI events. Each frame the current EventSystem sends the
 * selected object its update event, then passes the active pointers through Feed, where a raycast
 * finds the topmost graphic and press, hover and drag events follow from it; submit and cancel
 * keys come last. The PointerEventData in pointers_ carries press, drag and hover state from one
 * frame to the next. The Simulate methods enter at the same Feed. Each GraphicRaycaster gathers
 * the hits of its own canvas, and RaycastAll merges and sorts them, topmost first.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <utility>

#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/object/scene.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Two presses of the same object this close together count as one more
// click of a series (a double click).
constexpr float kMultiClickSeconds = 0.3f;

// The depth-first place of an object among all loaded scenes: the scene's
// place in the load order (the kept scene last), then sibling indices from
// the root down. Comparing two paths orders objects as they are drawn.
std::vector<int> HierarchyPath(const GameObject& go) {
  // Filled from the object up to its root, then the scene, and reversed at the end. The second
  // child of the first root in scene 0 gives {0, 0, 1}. A parent's path is a prefix of its child's
  // and so compares less, which puts the child on top.
  std::vector<int> path;
  const Transform* t = &go.transform();
  for (;;) {
    path.push_back(t->GetSiblingIndex());
    if (t->parent() == nullptr) break;
    t = t->parent();
  }
  // One past the last index, so an object whose scene is not in the list sorts after those of all
  // listed scenes.
  int scene_index = SceneManager::sceneCount();
  if (auto root = t->gameObject()) {
    const Scene scene = root->scene();
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
      if (SceneManager::GetSceneAt(i) == scene) {
        scene_index = i;
        break;
      }
    }
  }
  path.push_back(scene_index);
  std::reverse(path.begin(), path.end());
  return path;
}

// Null for a root object, which is what ends the upward walks in HandlePointerExitAndEnter.
Handle<GameObject> ParentHandle(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent == nullptr ? Handle<GameObject>() : parent->gameObject();
}

// One disabled canvas anywhere above is enough to take a nested canvas out of raycasting. Only the
// enabled flags are looked at here.
bool CanvasChainEnabled(const Canvas& canvas) {
  for (const Canvas* c = &canvas; c != nullptr; c = c->parentCanvas())
    if (!c->enabled()) return false;
  return true;
}

// The graphics that belong to the canvas on `go` (not to a nested canvas),
// active ones only, in depth-first order, each with its element's rectangle
// (worked out on the way down from the parent's).
struct GraphicOnCanvas {
  // The pointers do not own anything; the list lives only as long as one Raycast call.
  Graphic* graphic;
  RectTransform* rect;
  Rect local;
};

void CollectGraphics(const GameObject& go, bool is_canvas_root, const Rect& parent,
                     std::vector<GraphicOnCanvas>& out) {
  if (!go.activeInHierarchy()) return;
  // The flag lets the starting canvas itself through. Further down, an object with a Canvas ends
  // the descent with its whole subtree.
  if (!is_canvas_root && go.GetComponent<Canvas>()) return;
  RectTransform* rt = go.GetComponent<RectTransform>().Get();
  // A parent without a rectangle counts as an empty one.
  const Rect own = rt != nullptr ? rt->RectInParent(parent) : Rect();
  // Added before the children, so later entries are drawn over earlier ones; Raycast uses the
  // place in this list as the depth of a hit.
  if (rt != nullptr)
    for (const auto& g : go.GetComponents<Graphic>())
      if (g) out.push_back({g.Get(), rt, own});
  Transform& t = go.transform();
  for (int i = 0; i < t.childCount(); ++i)
    if (auto child = t.GetChild(i).gameObject()) CollectGraphics(*child, false, own, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Event data

BaseEventData::BaseEventData(EventSystem* event_system) : event_system_(event_system) {}
BaseEventData::~BaseEventData() = default;

// Resolved through the handle on each call and may give null, which selectedObject tests for.
EventSystem* BaseEventData::eventSystem() const { return event_system_.As<EventSystem>().Get(); }

Handle<GameObject> BaseEventData::selectedObject() const {
  if (EventSystem* es = eventSystem()) return es->currentSelectedGameObject();
  return {};
}

PointerEventData::PointerEventData(EventSystem* event_system) : BaseEventData(event_system) {}
PointerEventData::~PointerEventData() = default;

// Null both when nothing was hit and when the hit canvas has no camera, so null alone does not
// tell the two apart.
Camera* PointerEventData::enterEventCamera() const {
  auto module = pointerCurrentRaycast.module;
  return module ? module->eventCamera() : nullptr;
}

// Reads the raycast stored at the press, so the camera stays the same while the pointer is dragged
// over other canvases.
Camera* PointerEventData::pressEventCamera() const {
  auto module = pointerPressRaycast.module;
  return module ? module->eventCamera() : nullptr;
}

// ---------------------------------------------------------------------------
// ExecuteEvents

bool ExecuteEvents::ShouldSend(Component& c) {
  // A behaviour must be active and enabled to receive events; a component that is not a Behaviour
  // has no such switch and gets them regardless.
  if (auto* b = dynamic_cast<Behaviour*>(&c)) return b->isActiveAndEnabled();
  return true;
}

Handle<GameObject> ExecuteEvents::ParentOf(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent == nullptr ? Handle<GameObject>() : parent->gameObject();
}

// ---------------------------------------------------------------------------
// EventTrigger

EventTrigger::EventTrigger() = default;
EventTrigger::~EventTrigger() = default;

void EventTrigger::Run(EventTriggerType type, BaseEventData& data) {
  // A listener may change the list; entries are looked up by position.
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == type) triggers[i].callback.Invoke(data);
}

// ---------------------------------------------------------------------------
// Raycasters

BaseRaycaster::BaseRaycaster() = default;
BaseRaycaster::~BaseRaycaster() = default;

GraphicRaycaster::GraphicRaycaster() = default;
GraphicRaycaster::~GraphicRaycaster() = default;

Camera* GraphicRaycaster::eventCamera() const {
  auto go = gameObject();
  if (!go) return nullptr;
  Canvas* canvas = go->GetComponent<Canvas>().Get();
  return canvas == nullptr ? nullptr : canvas->eventCamera();
}

// Appends without clearing, since RaycastAll passes one list through all raycasters. Hits are
// added in draw order, bottom first; putting the topmost first is left to the sort there.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  auto go = gameObject();
  if (!go) return;
  Canvas* canvas = go->GetComponent<Canvas>().Get();
  if (canvas == nullptr || !CanvasChainEnabled(*canvas)) return;
  Camera* camera = canvas->eventCamera();
  // Without a camera the pointer can only be tested in screen pixels, which has no meaning for a
  // canvas placed in the world. The mode is read from the root canvas, also for a nested one.
  if (camera == nullptr && canvas->rootCanvas().renderMode == RenderMode::WorldSpace) return;
  if (camera != nullptr) {
    // What a camera draws cannot be hit from outside its viewport. The edges count as inside: for
    // a view from x 0 to 640, a pointer at 640 goes on.
    const Rect view = camera->pixelRect();
    const Vector2 p = data.position;
    if (p.x < view.xMin() || p.x > view.xMax() || p.y < view.yMin() || p.y > view.yMax()) return;
  }
  const Canvas& sorting = canvas->sortingCanvas();
  // One pass brings the whole canvas up to date for the tests below.
  RectTransform& canvas_rect = canvas->rectTransform();
  canvas_rect.ForceUpdateRectTransforms();
  // Stays an empty rectangle when the canvas has no rectangle above it, the same rule
  // CollectGraphics uses for a missing parent.
  Rect above;
  if (RectTransform* parent = canvas_rect.parentRectTransform()) above = parent->rect();
  std::vector<GraphicOnCanvas> graphics;
  CollectGraphics(*go, true, above, graphics);
  for (size_t i = 0; i < graphics.size(); ++i) {
    Graphic* g = graphics[i].graphic;
    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
    Vector3 world;
    float distance = 0.0f;
    // The rectangle test comes first and also fills the world point and distance; the graphic's
    // own Raycast can then only narrow the hit further.
    if (!detail::RectHitInUpdatedTree(*graphics[i].rect, graphics[i].local, data.position, camera,
                                      &world, &distance))
      continue;
    if (!g->Raycast(data.position, camera)) continue;
    const Transform& t = g->transform();
    if (ignoreReversedGraphics) {
      // Compares the viewing direction with the graphic's forward axis. Turned by 60 degrees the
      // product is 0.5 and the graphic still counts; at 90 degrees it is 0 and at 120 it is -0.5,
      // and both are dropped.
      const Vector3 view_direction =
          camera != nullptr ? camera->transform().forward() : Vector3::forward;
      if (Vector3::Dot(view_direction, t.forward()) <= 0.0f) continue;
    }
    RaycastResult r;
    r.gameObject = g->gameObject();
    r.module = Handle<BaseRaycaster>(this);
    r.distance = camera != nullptr ? distance : 0.0f;
    // The number of hits before this one, counting those that other raycasters added to the same
    // list.
    r.index = static_cast<float>(results.size());
    // The place among all collected graphics, skipped ones included, so it does not shift when
    // another graphic stops being a raycast target.
    r.depth = static_cast<int>(i);
    r.sortingLayer = sorting.sortingLayerID();
    r.sortingOrder = sorting.sortingOrder;
    r.worldPosition = world;
    // Points against the graphic's forward axis, towards a viewer who sees its front.
    r.worldNormal = t.rotation() * Vector3::back;
    r.screenPosition = data.position;
    results.push_back(std::move(r));
  }
}

// ---------------------------------------------------------------------------
// EventSystem

namespace {

// The enabled event systems; the one at the front is the current one.
std::vector<Handle<EventSystem>>& Systems() {
  static std::vector<Handle<EventSystem>> systems;
  return systems;
}

void PruneSystems() {
  std::erase_if(Systems(), [](const Handle<EventSystem>& h) { return !h; });
}

}  // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() {
  PruneSystems();
  return Systems().empty() ? nullptr : Systems().front().Get();
}

// Moves the system to the front and leaves the order of the others: with A, B, C, making C current
// gives C, A, B. Null is ignored, so this cannot leave the list without a current system.
void EventSystem::set_current(EventSystem* system) {
  PruneSystems();
  if (system == nullptr) return;
  Handle<EventSystem> h(system);
  if (!h) return;
  auto& systems = Systems();
  std::erase(systems, h);
  systems.insert(systems.begin(), h);
}

void EventSystem::OnEnable() {
  PruneSystems();
  Handle<EventSystem> self(this);
  auto& systems = Systems();
  // Added at the back, so enabling a second event system does not take over from the current one.
  if (std::find(systems.begin(), systems.end(), self) == systems.end()) systems.push_back(self);
  // Taken now so that the first Update does not report the way from an old position as mouse
  // movement.
  last_mouse_ = Vector2(Input::mousePosition());
  if (firstSelectedGameObject && !selected_) SetSelectedGameObject(firstSelectedGameObject);
}

// The selection is kept, so enabling the system again does not go back to firstSelectedGameObject
// while the selected object still exists.
void EventSystem::OnDisable() {
  Handle<EventSystem> self(this);
  std::erase(Systems(), self);
  PruneSystems();
  // Pointers in flight are let go without events: the object that would get
  // them may already be going away.
  pointers_.clear();
}

void EventSystem::Update() {
  // Only the current system handles input; otherwise two enabled systems would both send events
  // for one click.
  if (current() != this) return;
  Process();
}

void EventSystem::SetSelectedGameObject(const Handle<GameObject>& go) {
  BaseEventData data(this);
  SetSelectedGameObject(go, data);
}

void EventSystem::SetSelectedGameObject(const Handle<GameObject>& go, BaseEventData& data) {
  // The deselect and select handlers run inside this method, and a request from one of them is
  // reported and dropped. This test comes before the equality test, so even a nested request for
  // the object already selected is reported.
  if (selecting_) {
    Debug::LogError(
        "EventSystem.SetSelectedGameObject was called while a selection was being made; " +
        std::string(go ? "'" + go->name() + "'" : std::string("none")) + " is not selected");
    return;
  }
  if (go == selected_) return;
  selecting_ = true;
  // While the deselect handler runs, selected_ still names the old object; the select handler
  // already sees the new one.
  Handle<GameObject> old = selected_;
  ExecuteEvents::Execute(old, data, ExecuteEvents::deselectHandler);
  selected_ = go;
  ExecuteEvents::Execute(selected_, data, ExecuteEvents::selectHandler);
  selecting_ = false;
}

// Replaces what was in results. Each hit is moved into a Keyed with its sort keys, sorted, and
// moved back.
void EventSystem::RaycastAll(const PointerEventData& data,
                             std::vector<RaycastResult>& results) const {
  results.clear();
  for (const auto& raycaster : FindObjectsOfType<BaseRaycaster>()) {
    if (!raycaster || !raycaster->isActiveAndEnabled()) continue;
    raycaster->Raycast(data, results);
  }
  // The sort keys of each hit, worked out once.
  struct Keyed {
    bool overlay = true;
    float camera_depth = 0.0f;
    const Camera* camera = nullptr;
    int layer = 0;
    std::vector<int> path;
    RaycastResult result;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(results.size());
  for (auto& r : results) {
    Keyed k;
    k.camera = r.module ? r.module->eventCamera() : nullptr;
    k.overlay = k.camera == nullptr;
    k.camera_depth = k.camera != nullptr ? k.camera->depth : 0.0f;
    k.layer = SortingLayer::GetLayerValueFromID(r.sortingLayer);
    // If the object is gone the path stays empty, which compares less than any other and puts the
    // hit below its equals.
    if (auto go = r.gameObject) k.path = HierarchyPath(*go);
    k.result = std::move(r);
    keyed.push_back(std::move(k));
  }
  // Each test decides only when those before it tie: a hit under a camera of depth 2 comes before
  // one of depth 1 whatever their layers, and an overlay comes before both. The sort is stable, so
  // full ties keep the order in which the raycasters added them.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Overlays draw after (above) everything cameras draw.
    if (a.overlay != b.overlay) return a.overlay;
    if (a.camera != b.camera && a.camera_depth != b.camera_depth)
      return a.camera_depth > b.camera_depth;
    if (a.layer != b.layer) return a.layer > b.layer;
    if (a.result.sortingOrder != b.result.sortingOrder)
      return a.result.sortingOrder > b.result.sortingOrder;
    if (a.path != b.path) return a.path > b.path;  // later in the hierarchy is drawn on top
    return a.result.distance < b.result.distance;
  });
  results.clear();
  for (auto& k : keyed) results.push_back(std::move(k.result));
}

std::vector<RaycastResult> EventSystem::RaycastAll(const PointerEventData& data) const {
  std::vector<RaycastResult> results;
  RaycastAll(data, results);
  return results;
}

// Casts anew at the pointer's position instead of reading the stored hover state. Ids from 0 up
// are looked for among this frame's touches first, so a touch not processed yet is found too.
// Otherwise the last position handled counts, and a pointer without stored data gives false.
bool EventSystem::IsPointerOverGameObject(int pointer_id) const {
  PointerEventData probe(const_cast<EventSystem*>(this));
  probe.pointerId = pointer_id;
  bool known = false;
  if (pointer_id >= 0) {
    for (const Touch& t : Input::touches()) {
      if (t.fingerId == pointer_id) {
        probe.position = t.position;
        known = true;
        break;
      }
    }
  }
  if (!known) {
    auto it = pointers_.find(pointer_id);
    if (it == pointers_.end()) return false;
    probe.position = it->second->position;
  }
  return !RaycastAll(probe).empty();
}

// The result is valid only until the entry is removed, which happens when a touch ends or the
// system is disabled.
const PointerEventData* EventSystem::GetPointerData(int pointer_id) const {
  auto it = pointers_.find(pointer_id);
  return it == pointers_.end() ? nullptr : it->second.get();
}

// Creates the data on first use. It sits behind a unique_ptr, so the reference stays good when
// further pointers are added.
PointerEventData& EventSystem::Pointer(int pointer_id) {
  auto& slot = pointers_[pointer_id];
  if (!slot) {
    slot = std::make_unique<PointerEventData>(this);
    slot->pointerId = pointer_id;
  }
  return *slot;
}

void EventSystem::UpdateRaycast(PointerEventData& data) const {
  auto hits = RaycastAll(data);
  if (hits.empty()) {
    data.pointerCurrentRaycast.Clear();
  } else {
    data.pointerCurrentRaycast = hits.front();
  }
}

// The raycast must come first, because press, hover and drag all work from its result. The press
// comes before the drag, since it chooses pointerDrag. On a release neither hover nor drag is run
// here; ProcessPress ends the drag and updates the hover itself.
void EventSystem::Feed(PointerEventData& data, Vector2 position, bool pressed, bool released,
                       bool ends_pointer) {
  data.position = position;
  data.button = PointerEventData::InputButton::Left;
  UpdateRaycast(data);
  ProcessPress(data, pressed, released);
  if (!released) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject);
    ProcessDrag(data);
  } else if (ends_pointer) {
    HandlePointerExitAndEnter(data, {});
    // Destroys the data, so a caller that passes ends_pointer must not use its reference after a
    // release.
    pointers_.erase(data.pointerId);
  }
}

void EventSystem::Process() {
  if (!IsActive()) return;
  bool used = false;
  if (selected_) {
    BaseEventData data(this);
    ExecuteEvents::Execute(selected_, data, ExecuteEvents::updateSelectedHandler);
    // If the selected object used its update event, submit and cancel are not sent in this frame,
    // so an object that takes the Return key itself does not get a submit as well.
    used = data.used();
  }
  ProcessPointers();
  // Tested again after the pointers, whose handlers may have switched the system off or cleared
  // the selection.
  if (!sendNavigationEvents || used || !IsActive() || !selected_) return;
  BaseEventData data(this);
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter))
    ExecuteEvents::Execute(selected_, data, ExecuteEvents::submitHandler);
  // The submit handler may have changed the selection, so it is tested once more.
  if (Input::GetKeyDown(KeyCode::Escape) && selected_)
    ExecuteEvents::Execute(selected_, data, ExecuteEvents::cancelHandler);
}

void EventSystem::ProcessPointers() {
  const auto touches = Input::touches();
  // While there are touches the mouse is not read at all.
  if (!touches.empty()) {
    for (const Touch& t : touches) {
      if (!IsActive()) return;  // a handler may switch the event system off
      PointerEventData& data = Pointer(t.fingerId);
      const bool pressed = t.phase == TouchPhase::Began;
      const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      data.delta = pressed ? Vector2::zero : t.deltaPosition;
      Feed(data, t.position, pressed, released, true);
    }
    return;
  }
  const Vector2 mouse(Input::mousePosition());
  const bool down = Input::GetMouseButtonDown(0);
  const bool up = Input::GetMouseButtonUp(0);
  const bool held = Input::GetMouseButton(0);
  const Vector2 scroll = Input::mouseScrollDelta();
  const bool moved = !(mouse.ExactlyEquals(last_mouse_));
  // A still mouse without button or wheel costs no raycast. It also means that the hover does not
  // change when an object moves under a resting mouse.
  if (!(moved || down || up || held || scroll.sqrMagnitude() > 0.0f)) return;
  PointerEventData& data = Pointer(kMousePointerId);
  data.delta = mouse - last_mouse_;
  last_mouse_ = mouse;
  data.scrollDelta = scroll;
  Feed(data, mouse, down, up, false);
  // Sent after Feed so that it starts from the object under this frame's position.
  if (data.IsScrolling() && IsActive()) {
    ExecuteEvents::ExecuteHierarchy(data.pointerCurrentRaycast.gameObject, data,
                                    ExecuteEvents::scrollHandler);
  }
  // The mouse's data is kept between frames, so the wheel movement must not stay in it for later
  // events.
  data.scrollDelta = Vector2::zero;
}

void EventSystem::SimulatePointerDown(Vector2 screen_position, int pointer_id) {
  PointerEventData& data = Pointer(pointer_id);
  data.delta = screen_position - data.position;
  Feed(data, screen_position, true, false, false);
}

void EventSystem::SimulatePointerMove(Vector2 screen_position, int pointer_id) {
  PointerEventData& data = Pointer(pointer_id);
  // Measured from this pointer's last position: from (10, 10) to (14, 13) gives (4, 3). Moving to
  // the same place again gives zero, which ProcessDrag does not count as movement.
  data.delta = screen_position - data.position;
  Feed(data, screen_position, false, false, false);
}

void EventSystem::SimulatePointerUp(Vector2 screen_position, int pointer_id) {
  PointerEventData& data = Pointer(pointer_id);
  data.delta = screen_position - data.position;
  // A touch ends with its release; the mouse stays where it is.
  Feed(data, screen_position, false, true, pointer_id != kMousePointerId);
}

void EventSystem::SimulateClick(Vector2 screen_position, int pointer_id) {
  SimulatePointerDown(screen_position, pointer_id);
  SimulatePointerUp(screen_position, pointer_id);
}

// Pressing a child of the selected object keeps the selection, because the search for a select
// handler goes up to that object. A press elsewhere, or on nothing, clears it; the newly pressed
// object is not selected here.
void EventSystem::DeselectIfSelectionChanged(const Handle<GameObject>& over, BaseEventData& data) {
  const Handle<GameObject> handler = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
  if (!(handler == selected_)) SetSelectedGameObject({}, data);
}

// Handles both ends of a press. When a button goes down and up within one frame both blocks run,
// in this order, and give a complete click.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
  const Handle<GameObject> over = data.pointerCurrentRaycast.gameObject;
  if (pressed) {
    data.eligibleForClick = true;
    data.delta = Vector2::zero;
    data.dragging = false;
    // Set again for each press, before initializePotentialDrag is sent, so a handler of that event
    // can turn the threshold off for this press alone.
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    DeselectIfSelectionChanged(over, data);
    // Makes sure the object is entered before it gets the press; a new touch has not hovered over
    // anything yet.
    if (!(data.pointerEnter == over)) HandlePointerExitAndEnter(data, over);

    Handle<GameObject> pressed_go =
        ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::pointerDownHandler);
    // An object that handles only clicks must still be remembered as pressed, since the release
    // compares it with the click handler found then.
    if (!pressed_go) pressed_go = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const float now = Time::unscaledTime();
    // The gap is measured from press to press. Presses of one object at 1.0, 1.2 and 1.6 seconds
    // count 1, 2 and then 1 again, as 0.4 is over the limit.
    if (pressed_go && pressed_go == data.lastPress && now - data.clickTime < kMultiClickSeconds)
      ++data.clickCount;
    else
      data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = pressed_go;
    data.rawPointerPress = over;
    // Searched separately from the pressed object and may lie above it, as with a button inside a
    // scroll view.
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    if (data.pointerDrag)
      ExecuteEvents::Execute(data.pointerDrag, data, ExecuteEvents::initializePotentialDrag);
  }
  if (released) {
    ExecuteEvents::Execute(data.pointerPress, data, ExecuteEvents::pointerUpHandler);
    const Handle<GameObject> click_handler =
        ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // Here over is what lies under the release. Pressing A and releasing on B sends A its up event
    // but no click; if a drag was under way, the objects under the pointer are offered a drop
    // instead.
    if (data.pointerPress && data.pointerPress == click_handler && data.eligibleForClick) {
      ExecuteEvents::Execute(data.pointerPress, data, ExecuteEvents::pointerClickHandler);
    } else if (data.pointerDrag && data.dragging) {
      ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::dropHandler);
    }
    data.eligibleForClick = false;
    // Null after a drag that took the press away, so the next press starts a new click series.
    data.lastPress = data.pointerPress;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    // The end of the drag follows the drop, and pointerDrag is cleared only afterwards, so a drop
    // handler can still read what was dragged.
    if (data.pointerDrag && data.dragging)
      ExecuteEvents::Execute(data.pointerDrag, data, ExecuteEvents::endDragHandler);
    data.dragging = false;
    data.pointerDrag = nullptr;
    if (!(over == data.pointerEnter)) {
      HandlePointerExitAndEnter(data, {});
      HandlePointerExitAndEnter(data, over);
    }
  }
}

// Runs on frames without a release and does nothing while the pointer rests, so drag events are
// sent only for movement.
void EventSystem::ProcessDrag(PointerEventData& data) {
  if (!data.IsPointerMoving() || !data.pointerDrag) return;
  if (!data.dragging) {
    const float threshold = static_cast<float>(pixelDragThreshold);
    // Compared as squares, measured from the press: with a threshold of 10, a move by (6, 8) gives
    // 100 against 100 and starts the drag. Smaller moves leave the press a click.
    if (!data.useDragThreshold ||
        (data.pressPosition - data.position).sqrMagnitude() >= threshold * threshold) {
      ExecuteEvents::Execute(data.pointerDrag, data, ExecuteEvents::beginDragHandler);
      data.dragging = true;
    }
  }
  if (!data.dragging) return;
  // Once a drag is under way the press is over: the pressed object gets its
  // up now and no click follows.
  if (!(data.pointerPress == data.pointerDrag)) {
    // Skipped when the pressed object is also the dragged one: it keeps its press, and a release
    // over it can still click.
    ExecuteEvents::Execute(data.pointerPress, data, ExecuteEvents::pointerUpHandler);
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  ExecuteEvents::Execute(data.pointerDrag, data, ExecuteEvents::dragHandler);
}

// Sends exit events from the old target upwards and enter events from the new one upwards, both
// stopping below their nearest shared ancestor. Moving from A to B under a common parent P exits A
// and enters B, while P hears nothing and hovered goes from A, P to P, B.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data,
                                            const Handle<GameObject>& new_enter) {
  if (!new_enter || !data.pointerEnter) {
    // Walks over a copy, so the loop does not depend on the list staying unchanged while exit
    // handlers run.
    const auto hovered = data.hovered;
    for (const auto& h : hovered)
      ExecuteEvents::Execute(h, data, ExecuteEvents::pointerExitHandler);
    data.hovered.clear();
    if (!new_enter) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (data.pointerEnter && data.pointerEnter == new_enter) return;

  // Objects above both the old and the new target stay entered.
  Handle<GameObject> common;
  if (data.pointerEnter) {
    // Takes the first ancestor of the old target, itself included, that is also the new target or
    // above it. If there is none, both walks below go all the way to the root.
    for (Handle<GameObject> a = data.pointerEnter; a && !common; a = ParentHandle(*a)) {
      for (Handle<GameObject> b = new_enter; b; b = ParentHandle(*b)) {
        if (a == b) {
          common = a;
          break;
        }
      }
    }
    for (Handle<GameObject> t = data.pointerEnter; t; t = ParentHandle(*t)) {
      if (common && t == common) break;
      ExecuteEvents::Execute(t, data, ExecuteEvents::pointerExitHandler);
      std::erase(data.hovered, t);
    }
  }
  // Changed between the two walks: exit handlers still see the old target in pointerEnter, enter
  // handlers the new one.
  data.pointerEnter = new_enter;
  for (Handle<GameObject> t = new_enter; t; t = ParentHandle(*t)) {
    if (common && t == common) break;
    ExecuteEvents::Execute(t, data, ExecuteEvents::pointerEnterHandler);
    data.hovered.push_back(t);
  }
}

ENGINE_REGISTER_ABSTRACT_COMPONENT(BaseRaycaster);
ENGINE_REGISTER_COMPONENT(GraphicRaycaster);
ENGINE_REGISTER_COMPONENT(EventSystem);
ENGINE_REGISTER_COMPONENT(EventTrigger);

}  // namespace engine
