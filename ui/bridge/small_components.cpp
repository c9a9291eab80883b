/*
 * Implements small pointer-driven UI helpers, a context store on objects and a deferred
 * re-anchoring step. The two drag components share a pattern: pointer down records the offset
 * between object and pointer, then a drag event converts the pointer to local coordinates, adds
 * that offset and clamps the result. UGUIDragItem does so only in Rect mode; its Child mode needs
 * no offset. Handlers that depend on a rectangle or slider return early while it is unset, whether
 * Start or a template supplies it.
 */
#include "ui/bridge/small_components.h"

#include "core/logman.h"
#include "engine/object/field_table.h"
#include "engine/object/transform.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

using engine::Handle;
using engine::Vector2;
using engine::Vector3;

// ---- PassEvent ----

PassEvent::PassEvent() = default;
PassEvent::~PassEvent() = default;

// Raycasts afresh on each call and runs the handler on the live hits other than the resting
// object. The hits and the resting handle are local copies, so a handler that changes data does
// not disturb the loop.
template <class Handler, class Arg>
void PassEvent::Pass(engine::PointerEventData& data, void (Handler::*method)(Arg&)) {
  engine::EventSystem* es = engine::EventSystem::current();
  if (es == nullptr) return;
  const auto hits = es->RaycastAll(data);
  const Handle<engine::GameObject> resting = data.pointerCurrentRaycast.gameObject;
  for (const auto& hit : hits) {
    // The handle is tested at its turn because an earlier handler may have destroyed the object.
    if (!hit.gameObject || hit.gameObject == resting) continue;
    engine::ExecuteEvents::Execute(hit.gameObject, data, method);
  }
}

void PassEvent::OnPointerDown(engine::PointerEventData& data) {
  Pass(data, engine::ExecuteEvents::pointerDownHandler);
}
void PassEvent::OnPointerUp(engine::PointerEventData& data) {
  Pass(data, engine::ExecuteEvents::pointerUpHandler);
}
void PassEvent::OnPointerClick(engine::PointerEventData& data) {
  Logman::Log("******************I点击***********************");
  // Submit goes first. The click pass raycasts again, so it reaches what lies under the pointer
  // after the submit handlers have run.
  Pass(data, engine::ExecuteEvents::submitHandler);
  Pass(data, engine::ExecuteEvents::pointerClickHandler);
}

// ---- UIContext ----

UIContext::UIContext() = default;
UIContext::~UIContext() = default;

namespace {
// One component serves the unnamed context and the named pairs: the first Attach of either kind
// creates it, later ones reuse it.
Handle<UIContext> ContextOf(engine::GameObject& obj) {
  auto c = obj.GetComponent<UIContext>();
  return c ? c : obj.AddComponent<UIContext>();
}
}  // namespace

void UIContext::Attach(engine::GameObject& obj, const Handle<engine::Object>& context) {
  ContextOf(obj)->context = context;
}

void UIContext::Attach(engine::GameObject& obj, const std::string& name,
                       const Handle<engine::Object>& context) {
  // A name already present is overwritten.
  ContextOf(obj)->pairs[name] = context;
}

// Removes the component, and with it the unnamed context and every named pair; without one nothing
// happens.
void UIContext::Dettach(engine::GameObject& obj) {
  if (auto c = obj.GetComponent<UIContext>()) engine::Object::DestroyImmediate(c);
}

Handle<engine::Object> UIContext::Get(const engine::GameObject& obj) {
  auto c = obj.GetComponent<UIContext>();
  return c ? c->context : Handle<engine::Object>();
}

// ---- UGUIDragItem ----

UGUIDragItem::UGUIDragItem() = default;
UGUIDragItem::~UGUIDragItem() = default;

void UGUIDragItem::Start() {
  rectTrans = gameObject()->GetComponent<engine::RectTransform>();
  if (engine::Transform* parent = transform().parent(); parent != nullptr && parent->gameObject())
    parentT = parent->gameObject()->GetComponent<engine::RectTransform>();
}

// Converts the pointer to the parent's local space. A true result also means that parentT and
// rectTrans are set, which OnDrag relies on when it dereferences them.
bool UGUIDragItem::ToParent(const engine::PointerEventData& data, Vector2* local) const {
  if (!parentT || !rectTrans) return false;
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *parentT, data.position, data.pressEventCamera(), local);
}

Vector3 UGUIDragItem::AdjustPos(Vector3 p) const {
  if (!parentT || !rectTrans) return p;
  const Vector3 ps = parentT->transform().localScale();
  const Vector3 os = rectTrans->transform().localScale();
  const float W = parentT->rect().width * ps.x, H = parentT->rect().height * ps.y;
  const float w = rectTrans->rect().width * os.x, h = rectTrans->rect().height * os.y;
  const Vector2 own = rectTrans->pivot(), par = parentT->pivot();
  float x = p.x;
  // The parent's left edge lies at -W * par.x. Example with centred pivots and scale 1: parent 100
  // wide, item 200 wide, p.x 80. The item's left edge is at 80 - 100 = -20, inside the parent's
  // edge at -50, so x becomes 100 - 50 = 50.
  if (x - w * own.x > -W * par.x) x = w * own.x - W * par.x;
  if (x + w * own.x < W * (1 - par.x)) x = W * (1 - par.x) - w * (1 - own.x);
  float y = p.y;
  if (y - h * own.y > -H * par.y) y = h * own.y - H * par.y;
  if (y + h * own.y < H * (1 - par.y)) y = H * (1 - par.y) - h * (1 - own.y);
  return {x, y, p.z};
}

// Reapplies the bounds at the current position, without a pointer event; until Start has found
// both rectangles the position stays as it is.
void UGUIDragItem::AdjustCurPos() {
  transform().set_localPosition(AdjustPos(transform().localPosition()));
}

void UGUIDragItem::OnPointerDown(engine::PointerEventData& data) {
  if (dragMode != DragMode::Rect) return;
  Vector2 l;
  if (!ToParent(data, &l)) return;
  const Vector3 own = transform().localPosition();
  // The grab offset keeps the touched point under the pointer: an item at x 10 pressed at 25
  // stores -15, and a drag to 40 then asks for x 25. The z part comes out as 0.
  clickPos = own - Vector3(l.x, l.y, own.z);
}

void UGUIDragItem::OnDrag(engine::PointerEventData& data) {
  Vector2 l;
  if (!ToParent(data, &l)) return;
  const float z = transform().localPosition().z;
  if (dragMode == DragMode::Rect) {
    transform().set_localPosition(AdjustPos({l.x + clickPos.x, l.y + clickPos.y, z}));
    return;
  }
  // Child mode puts the item's pivot on the pointer, and n is the item's lower left corner there.
  // With centred pivots, a parent 400 wide, an item 100 wide and the pointer at 180, n.x is 130
  // and the right edge 230 passes 200, so x becomes 200 - 50 = 150.
  const float w = rectTrans->rect().width, h = rectTrans->rect().height;
  const float Wp = parentT->rect().width, Hp = parentT->rect().height;
  const Vector2 pivot = rectTrans->pivot();
  const Vector2 n{l.x - pivot.x * w, l.y - pivot.y * h};
  float x = l.x;
  if (n.x < -Wp / 2) x = -Wp / 2 + w * pivot.x;
  if (Wp / 2 < n.x + w) x = Wp / 2 - w * pivot.x;
  float y = l.y;
  if (n.y < -Hp / 2) y = -Hp / 2 + h * pivot.y;
  if (Hp / 2 < n.y + h) y = Hp / 2 - h * pivot.y;
  transform().set_localPosition({x, y, z});
  // Receives the same local numbers, read in the space of its own parent. Rect mode returns before
  // this step, so nothing follows there.
  if (fllowT) fllowT->transform().set_localPosition(transform().localPosition());
}

// ---- MyDrag ----

MyDrag::MyDrag() = default;
MyDrag::~MyDrag() = default;

void MyDrag::OnPointerDown(engine::PointerEventData& data) {
  if (!canvas || !imgRect) return;
  Vector2 local;
  // A failed conversion keeps the previous offset.
  if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          *canvas, data.position, data.pressEventCamera(), &local))
    offset = imgRect->anchoredPosition() - local;
}

void MyDrag::OnDrag(engine::PointerEventData& data) {
  if (!canvas || !imgRect || !rangeObject) return;
  Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          *canvas, data.position, data.pressEventCamera(), &local))
    return;
  imgRect->set_anchoredPosition(offset + local);
  const Vector2 img = imgRect->anchoredPosition();
  const Vector2 range = rangeObject->anchoredPosition();
  // The half sizes treat each anchoredPosition as the centre of its rectangle. An image larger
  // than the frame is kept covering it: with the image 300 wide, the frame 100 wide at 0 and img.x
  // 120, the left edge is at -30, right of -50, so x becomes 150 + 0 - 50 = 100.
  const float iw = imgRect->rect().width / 2, ih = imgRect->rect().height / 2;
  const float rw = rangeObject->rect().width / 2, rh = rangeObject->rect().height / 2;
  float x = img.x;
  if (img.x - iw > range.x - rw) x = iw + range.x - rw;
  if (img.x + iw < range.x + rw) x = range.x - iw + rw;
  float y = img.y;
  if (img.y - ih > range.y - rh) y = ih + range.y - rh;
  if (img.y + ih < range.y + rh) y = range.y - ih + rh;
  imgRect->set_anchoredPosition({x, y});
}

// ---- UIButton, UISelector, SliderClick ----

UIButton::UIButton() = default;
UIButton::~UIButton() = default;

void UIButton::OnPointerEnter(engine::PointerEventData&) {
  if (onPointerEnter) onPointerEnter();
}
void UIButton::OnPointerExit(engine::PointerEventData&) {
  if (onPointerExit) onPointerExit();
}

UISelector::UISelector() = default;
UISelector::~UISelector() = default;

void UISelector::Start() {
  // The hover handlers act only when isSelected changes, so without this first step the container
  // could start out of step with the flag a template set.
  if (container) container->SetActive(isSelected);
}

void UISelector::OnPointerEnter(engine::PointerEventData&) {
  if (isSelected) return;
  isSelected = true;
  if (container) container->SetActive(true);
}

void UISelector::OnPointerExit(engine::PointerEventData&) {
  if (!isSelected) return;
  isSelected = false;
  if (container) container->SetActive(false);
}

SliderClick::SliderClick() = default;
SliderClick::~SliderClick() = default;

void SliderClick::Start() { slider = gameObject()->GetComponent<engine::Slider>(); }

void SliderClick::OnPointerClick(engine::PointerEventData&) {
  if (!slider) return;
  // The comparison is exact: 0.4 and 0.99 both go to 1, and only a slider at 1 goes to 0.
  slider->set_value(slider->value() == 1.0f ? 0.0f : 1.0f);
}

// ---- WidgetAnchorsUpdater ----

WidgetAnchorsUpdater::WidgetAnchorsUpdater() = default;
WidgetAnchorsUpdater::~WidgetAnchorsUpdater() = default;

void WidgetAnchorsUpdater::Start() {
  // A list filled beforehand is taken as it is, and its widgets keep their own update mode.
  if (!Widgets.empty()) return;
  for (const auto& widget : gameObject()->GetComponentsInChildren<engine::UIWidget>(true)) {
    if (!widget || !widget->isAnchored()) continue;
    // Takes the widget off re-anchoring at each update and leaves later passes to AnchorsUpdate.
    if (widget->updateAnchors == engine::UIRect::AnchorUpdate::OnUpdate)
      widget->updateAnchors = engine::UIRect::AnchorUpdate::OnStart;
    Widgets.push_back(widget);
  }
}

void WidgetAnchorsUpdater::AnchorsUpdate() {
  if (Widgets.empty()) return;
  const Vector3 zero(0, 0, 0);
  engine::Transform* parent = transform().parent();
  // A zero scale leaves no usable extent to anchor against, so the work is put off and Update
  // retries it each frame. Only this object and its direct parent are looked at, and a scale
  // counts as zero only when all three parts are 0.
  if (transform().localScale() == zero || (parent != nullptr && parent->localScale() == zero)) {
    mDirty = true;
    return;
  }
  for (const auto& widget : Widgets) {
    if (!widget) continue;
    widget->set_enabled(false);
    widget->set_enabled(true);
  }
  // A second loop, so that the listed widgets have all been switched off and on before the first
  // anchors are computed. Handles are tested again because a switch may have destroyed a widget.
  for (const auto& widget : Widgets)
    if (widget) widget->UpdateAnchors();
  mDirty = false;
}

void WidgetAnchorsUpdater::Update() {
  if (mDirty) AnchorsUpdate();
}

// ---- PrizeDraw ----

PrizeDraw::PrizeDraw() = default;
PrizeDraw::~PrizeDraw() = default;

ENGINE_REGISTER_COMPONENT(PassEvent);
ENGINE_REGISTER_COMPONENT(UIContext);
ENGINE_REGISTER_COMPONENT(UGUIDragItem);
ENGINE_REGISTER_COMPONENT(MyDrag);
ENGINE_REGISTER_COMPONENT(UIButton);
ENGINE_REGISTER_COMPONENT(UISelector);
ENGINE_REGISTER_COMPONENT(SliderClick);
ENGINE_REGISTER_COMPONENT(WidgetAnchorsUpdater);
ENGINE_REGISTER_COMPONENT(PrizeDraw);

namespace {

// What panel templates set on these components: the objects they act on and
// their modes. What they find for themselves when they first run (own and
// parent rectangles, the slider on their object) is not read.
bool RegisterSmallComponentFields() {
  // The strings are the keys for template values, so renaming one cuts off the templates that use
  // it. The enum numbers must agree with DragMode.
  engine::FieldTable<UGUIDragItem>()
      .Enum("dragMode", &UGUIDragItem::dragMode, {{"Child", 0}, {"Rect", 1}})
      .Field("fllowT", &UGUIDragItem::fllowT)
      .Register();
  engine::FieldTable<MyDrag>()
      .Field("canvas", &MyDrag::canvas)
      .Field("imgRect", &MyDrag::imgRect)
      .Field("rangeObject", &MyDrag::rangeObject)
      .Register();
  engine::FieldTable<UISelector>()
      .Field("container", &UISelector::container)
      .Field("isSelected", &UISelector::isSelected)
      .Register();
  engine::FieldTable<WidgetAnchorsUpdater>()
      .Field("Widgets", &WidgetAnchorsUpdater::Widgets)
      .Register();
  engine::FieldTable<PrizeDraw>()
      .Field("LowOrder", &PrizeDraw::LowOrder)
      .Field("LowOnce", &PrizeDraw::LowOnce)
      .Field("LowMultiple", &PrizeDraw::LowMultiple)
      .Field("HighOrder", &PrizeDraw::HighOrder)
      .Field("HighOnce", &PrizeDraw::HighOnce)
      .Field("HighMultiple", &PrizeDraw::HighMultiple)
      .Field("Camera", &PrizeDraw::Camera)
      .Field("ItemList", &PrizeDraw::ItemList)
      .Register();
  return true;
}

// Exists so that its initialiser registers the tables during static initialisation; the value
// itself is not read.
[[maybe_unused]] const bool kSmallComponentFieldsRegistered = RegisterSmallComponentFields();

}  // namespace

}  // namespace Korvane
