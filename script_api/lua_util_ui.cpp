/*
 * Backs the UI helpers that scripts call on `Korvane.LuaUtil`, working straight on the components
 * of the object passed in and keeping no state of its own between calls. Most rectangle operations
 * fetch their RectTransform through one helper that throws when it is missing, while the layout,
 * fitter and canvas setters quietly skip an object that lacks the component. The larger
 * operations, the cost line and the drag bar, run their checks before changing anything, so an
 * early exit or an exception leaves the hierarchy as it was. The drag bar also depends on the UI
 * root that GameApp supplies.
 */
#include "script_api/lua_util_ui.h"

#include <stdexcept>
#include <string>

#include "core/logman.h"
#include "engine/object/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/retained_widgets.h"
#include "script_host/game_app.h"
#include "ui/text/l_input_field.h"
#include "ui/bridge/lua_drag_component.h"
#include "ui/images/ui_ray_cast.h"

namespace Korvane {

namespace {

using engine::RectTransform;
using engine::Vector2;

constexpr std::string_view kDragBarName = "dragBarXXXX";

// The object's name goes into the exception text so that the script error can be traced to one
// element. The component stays owned by the object, so use the reference within the call and do
// not store it.
RectTransform& Rect(engine::GameObject& obj) {
  auto rt = obj.GetComponent<RectTransform>();
  if (!rt) throw std::invalid_argument("'" + obj.name() + "' has no RectTransform");
  return *rt;
}

// A canvas below a switched-off child keeps its old flag: hide a panel here, activate that child
// later, and its canvas is still enabled.
void SetCanvasesEnabled(engine::GameObject& go, bool enabled) {
  for (const auto& canvas : go.GetComponentsInChildren<engine::Canvas>())
    canvas->set_enabled(enabled);
}

}  // namespace

// ---- UI rectangle ----

void LuaUtilUI::GetRectTransformRect(GameObject& obj, OutFloat& width, OutFloat& height) {
  // Both results are written up front, so the placeholders a script passed in never come back when
  // there is no RectTransform.
  width = 0.0f;
  height = 0.0f;
  if (auto rt = obj.GetComponent<RectTransform>()) {
    const engine::Rect r = rt->rect();
    width = r.width;
    height = r.height;
  }
}

Vector2 LuaUtilUI::GetSizeDelta(GameObject& child) { return Rect(child).sizeDelta(); }
float LuaUtilUI::GetSizeDeltaX(GameObject& child) { return Rect(child).sizeDelta().x; }
float LuaUtilUI::GetSizeDeltaY(GameObject& child) { return Rect(child).sizeDelta().y; }
void LuaUtilUI::SetSizeDelta(GameObject& child, float x, float y) {
  Rect(child).set_sizeDelta({x, y});
}

// Example: stretched vertically in a 300-high parent with a size delta y of -100, the rect is 200
// high. SetSizeDeltaX(100) then writes {100, 200}, and the height becomes 300 + 200 = 500. Without
// stretching, rect size and size delta agree and the height is kept.
void LuaUtilUI::SetSizeDeltaX(GameObject& child, float x) {
  RectTransform& rt = Rect(child);
  rt.set_sizeDelta({x, rt.rect().height});
}
void LuaUtilUI::SetSizeDeltaY(GameObject& child, float y) {
  RectTransform& rt = Rect(child);
  rt.set_sizeDelta({rt.rect().width, y});
}
// The sum starts from the rect width. A fixed element 100 wide plus 20 becomes 120, but one
// stretched across a 400-wide parent with a delta of -20 is 380 wide, so adding 20 writes a delta
// of 400.
void LuaUtilUI::AddSizeDeltaX(GameObject& child, float x) {
  RectTransform& rt = Rect(child);
  const engine::Rect r = rt.rect();
  rt.set_sizeDelta({r.width + x, r.height});
}
void LuaUtilUI::AddSizeDeltaY(GameObject& child, float y) {
  RectTransform& rt = Rect(child);
  const engine::Rect r = rt.rect();
  rt.set_sizeDelta({r.width, r.height + y});
}

void LuaUtilUI::GetAnchoredPosition(GameObject& child, OutFloat& x, OutFloat& y) {
  const Vector2 p = Rect(child).anchoredPosition();
  x = p.x;
  y = p.y;
}
float LuaUtilUI::GetAnchoredPositionX(GameObject& child) {
  return Rect(child).anchoredPosition().x;
}
float LuaUtilUI::GetAnchoredPositionY(GameObject& child) {
  return Rect(child).anchoredPosition().y;
}
void LuaUtilUI::SetAnchoredPosition(GameObject& child, float x, float y) {
  Rect(child).set_anchoredPosition({x, y});
}
// Unlike the size setters, the single-axis position setters read the other axis back from the same
// property they write, so it is kept on stretched elements too.
void LuaUtilUI::SetAnchoredPositionX(GameObject& child, float x) {
  RectTransform& rt = Rect(child);
  rt.set_anchoredPosition({x, rt.anchoredPosition().y});
}
void LuaUtilUI::SetAnchoredPositionY(GameObject& child, float y) {
  RectTransform& rt = Rect(child);
  rt.set_anchoredPosition({rt.anchoredPosition().x, y});
}
void LuaUtilUI::AddAnchoredPositionX(GameObject& child, float x) {
  RectTransform& rt = Rect(child);
  rt.set_anchoredPosition(rt.anchoredPosition() + Vector2(x, 0));
}
void LuaUtilUI::AddAnchoredPositionY(GameObject& child, float y) {
  RectTransform& rt = Rect(child);
  rt.set_anchoredPosition(rt.anchoredPosition() + Vector2(0, y));
}

void LuaUtilUI::SetOffsetMin(GameObject& child, float left, float bottom) {
  Rect(child).set_offsetMin({left, bottom});
}
// Offsets run from the anchors towards the right and top, so an inset is negative: on a fully
// stretched element {-30, -40} leaves 30 units free on the right and 40 at the top.
void LuaUtilUI::SetOffsetMax(GameObject& child, float right, float top) {
  Rect(child).set_offsetMax({right, top});
}
// Moves the bottom edge alone, so the height changes with it: going from 20 to 5 makes the element
// 15 taller.
void LuaUtilUI::SetBottom(GameObject& child, float bottom) {
  RectTransform& rt = Rect(child);
  rt.set_offsetMin({rt.offsetMin().x, bottom});
}
float LuaUtilUI::GetBottom(GameObject& obj) { return Rect(obj).offsetMin().y; }

// The four results are distances from the anchors, not coordinates within the parent, so they
// compare between two elements only if their anchors match.
void LuaUtilUI::GetUIPosition(GameObject& obj, OutFloat& minX, OutFloat& minY, OutFloat& maxX,
                              OutFloat& maxY) {
  const RectTransform& rt = Rect(obj);
  const Vector2 lo = rt.offsetMin();
  const Vector2 hi = rt.offsetMax();
  minX = lo.x;
  minY = lo.y;
  maxX = hi.x;
  maxY = hi.y;
}

void LuaUtilUI::SetPivotMiddle(GameObject& go) { Rect(go).set_pivot({0.5f, 0.5f}); }

// Zero offsets mean no size and no shift beyond the anchors, so spreading the anchors over 0 to 1
// makes the rect equal to the parent's. The 3D position is set as well because the offsets cover
// only x and y and would leave an old z in place. Pivot and rotation are not reset.
void LuaUtilUI::InitRectTransform(GameObject& obj) {
  auto rt = obj.GetComponent<RectTransform>();
  if (!rt) rt = obj.AddComponent<RectTransform>();
  rt->set_anchoredPosition3D({0, 0, 0});
  rt->set_offsetMax({0, 0});
  rt->set_offsetMin({0, 0});
  rt->set_anchorMax({1, 1});
  rt->set_anchorMin({0, 0});
  obj.transform().set_localScale({1, 1, 1});
}

// ---- layout ----

void LuaUtilUI::SetLayoutElementPHeight(GameObject& obj, float height) {
  if (auto e = obj.GetComponent<engine::LayoutElement>()) e->set_preferredHeight(height);
}
void LuaUtilUI::GetLayoutElementPHeight(GameObject& obj, OutFloat& height) {
  auto e = obj.GetComponent<engine::LayoutElement>();
  // A script cannot tell a missing layout element from a preferred height of 0.
  height = e ? e->preferredHeight() : 0.0f;
}
void LuaUtilUI::SetLayoutElementMinWidth(GameObject& obj, float width) {
  if (auto e = obj.GetComponent<engine::LayoutElement>()) e->set_minWidth(width);
}
void LuaUtilUI::SetLayoutElementMinHeight(GameObject& obj, float height) {
  if (auto e = obj.GetComponent<engine::LayoutElement>()) e->set_minHeight(height);
}

engine::Handle<engine::VerticalLayoutGroup> LuaUtilUI::GetVerticalLayoutGroup(
    const GameObjectHandle& obj) {
  return obj ? obj->GetComponent<engine::VerticalLayoutGroup>()
             : engine::Handle<engine::VerticalLayoutGroup>();
}
engine::Handle<engine::HorizontalLayoutGroup> LuaUtilUI::GetHorizontalLayoutGroup(
    const GameObjectHandle& obj) {
  return obj ? obj->GetComponent<engine::HorizontalLayoutGroup>()
             : engine::Handle<engine::HorizontalLayoutGroup>();
}

void LuaUtilUI::AddContentSizeFitter(GameObject& obj) {
  // Because of this return, a repeated call does not restore an axis that was set to unconstrained
  // in the meantime.
  if (obj.GetComponent<engine::ContentSizeFitter>()) return;
  auto fitter = obj.AddComponent<engine::ContentSizeFitter>();
  fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
}

// Logs before looking for the fitter, so the line appears even when there is none. It does not add
// a fitter; AddContentSizeFitter has to come first.
void LuaUtilUI::SetContentSizeFitterHorizontal(GameObject& obj, bool enable) {
  Logman::Log("SetContentSizeFitterHorizontal");
  if (auto fitter = obj.GetComponent<engine::ContentSizeFitter>()) {
    fitter->horizontalFit = enable ? engine::ContentSizeFitter::FitMode::PreferredSize
                                   : engine::ContentSizeFitter::FitMode::Unconstrained;
  }
}
void LuaUtilUI::SetContentSizeFitterVertical(GameObject& obj, bool enable) {
  Logman::Log("SetContentSizeFitterVertical");
  if (auto fitter = obj.GetComponent<engine::ContentSizeFitter>()) {
    fitter->verticalFit = enable ? engine::ContentSizeFitter::FitMode::PreferredSize
                                 : engine::ContentSizeFitter::FitMode::Unconstrained;
  }
}

// ---- images, texts, canvases and widgets ----

void LuaUtilUI::SetImageType(engine::Image& img, int t) {
  using Type = engine::Image::Type;
  switch (t) {
    case 1:
      img.type = Type::Sliced;
      break;
    case 2:
      img.type = Type::Tiled;
      break;
    case 3:
      img.type = Type::Filled;
      // The fill direction is set only here and stays on the image when the type is changed again
      // later.
      img.fillMethod = engine::Image::FillMethod::Horizontal;
      break;
    default:
      img.type = Type::Simple;
      break;
  }
}

void LuaUtilUI::SetTextLowerCenter(const engine::Handle<engine::Text>& text) {
  if (text) text->alignment = engine::TextAnchor::LowerCenter;
}
void LuaUtilUI::SetTextMiddleCenter(const engine::Handle<engine::Text>& text) {
  if (text) text->alignment = engine::TextAnchor::MiddleCenter;
}

// Reaches only the canvas on the object itself; nested canvases keep their own flag, unlike with
// SetAllCanvasActive.
void LuaUtilUI::SetUIActive(GameObject& obj, bool active) {
  if (auto canvas = obj.GetComponent<engine::Canvas>()) canvas->set_enabled(active);
}
void LuaUtilUI::SetAllCanvasActive(GameObject& go, bool isActive) {
  SetCanvasesEnabled(go, isActive);
}
void LuaUtilUI::UpdateCanvasEnabled(GameObject& go, bool enabled) {
  SetCanvasesEnabled(go, enabled);
}

void LuaUtilUI::SetKvInputFieldCharLimit(LInputField& input, int count) {
  input.SetCharLimit(count);
}

void LuaUtilUI::ShowReqCost(const GameObjectHandle& button, bool show) {
  if (!button) return;
  auto group = button->GetComponentInChildren<engine::VerticalLayoutGroup>();
  if (!group) return;
  engine::Transform& holder = group->transform();
  // Too few children counts as a button without a cost line and is ignored, whereas a second child
  // without a Text is reported as an error.
  if (holder.childCount() < 2) return;
  auto cost = holder.GetChild(0).gameObject();
  auto label = holder.GetChild(1).GetComponent<engine::Text>();
  if (!label)
    throw std::invalid_argument("'" + holder.GetChild(1).name() + "' of '" + button->name() +
                                "' has no Text for the cost line's label");
  const int f = label->fontSize;
  // The size mapping is only right on a real change, because 22 is both an unshrunk size and the
  // shrunk form of 26. Without this return, showing twice would take a label from 26 to 22 and
  // then to 20.
  if (show == cost->activeSelf()) return;
  int size = f;
  if (show) {
    cost->SetActive(true);
    if (f == 22)
      size = 20;
    else if (f == 26)
      size = 22;
  } else {
    cost->SetActive(false);
    if (f == 20)
      size = 22;
    else if (f == 22)
      size = 26;
  }
  // Both sizes move together so that the upper bound for auto-sized text matches the new font
  // size. Sizes outside the mapping, such as 30, keep their font size, but the maximum is still
  // set to it.
  label->fontSize = size;
  label->resizeTextMaxSize = size;
}

// An empty handle means either no "UI" child or a bar that exists already; only the call that
// builds the bar returns its component.
engine::Handle<LuaDragComponent> LuaUtilUI::AddDragComponent(GameObject& go) {
  engine::Transform* ui = go.transform().Find("UI");
  if (ui == nullptr) return {};
  for (int i = 0; i < ui->childCount(); ++i) {
    // The name is the only mark of an existing bar, and only direct children are searched, so
    // renaming or moving the bar lets a second one be built.
    if (ui->GetChild(i).name() == kDragBarName) return {};
  }
  // The bar runs down to the reference height of the UI root's scaler; without
  // one there is no height to give it.
  auto root = GameApp::UIRoot();
  auto scaler =
      root ? root->GetComponent<engine::CanvasScaler>() : engine::Handle<engine::CanvasScaler>();
  if (!scaler) throw std::runtime_error("the UI root has no CanvasScaler to size the drag bar by");
  const float h = scaler->referenceResolution.y;

  auto bar = engine::GameObject::Create(std::string(kDragBarName));
  bar->set_layer(go.layer());
  bar->transform().SetParent(ui, false);
  auto rt = bar->AddComponent<RectTransform>();
  // Pivot and both anchors sit at the parent's top left corner. They are set before the offsets,
  // which are measured from the anchors, with y negative downwards.
  rt->set_pivot({0, 1});
  rt->set_anchorMin({0, 1});
  rt->set_anchorMax({0, 1});
  bar->transform().set_localScale({1, 1, 1});
  // The bar is 20 wide and starts 110 below the top; with a reference height of 720 it is 720 -
  // 110 = 610 high.
  rt->set_offsetMax({20, -110});
  rt->set_offsetMin({0, -h});
  bar->AddComponent<UIRayCast>();
  return bar->AddComponent<LuaDragComponent>();
}

void LuaUtilUI::AddDisableUIPanel(const GameObjectHandle& go) {
  if (!go) return;
  go->AddComponent<engine::UIPanel>()->set_enabled(false);
}

}  // namespace Korvane
