/*
 * Implements drag forwarding to a window and a side bar that slides out of view by its own size.
 * UIDrag passes pointer positions to its target as they come, with z set to 0. UIRecover keeps its
 * state in isRecover and moves relative to where it stands, so OnRefresh must run exactly once for
 * each change of that flag.
 */
#include "editor/ui/ui_base.h"

namespace com::korvane::tools {

UIBase::UIBase() = default;
UIBase::~UIBase() = default;

UIDrag::UIDrag() = default;
UIDrag::~UIDrag() = default;

void UIDrag::Awake() {
  // A target set in code takes precedence over the template's path.
  if (target || targetPath.empty()) return;
  if (engine::Transform* t = transform().Find(targetPath)) target = t->GetComponent<UIBase>();
}

void UIDrag::OnBeginDrag(engine::PointerEventData& data) {
  if (target) target->OnDragBegin({data.position.x, data.position.y, 0});
}
void UIDrag::OnDrag(engine::PointerEventData& data) {
  if (target) target->OnDrag({data.position.x, data.position.y, 0});
}
void UIDrag::OnEndDrag(engine::PointerEventData& data) {
  if (target) target->OnDragEnd({data.position.x, data.position.y, 0});
}

UIRecover::UIRecover() = default;
UIRecover::~UIRecover() = default;

void UIRecover::Awake() {
  rt = GetComponent<engine::RectTransform>();
  if (engine::Transform* t = transform().Find("btnRecover"))
    btnRecover = t->GetComponent<engine::Button>();
  if (btnRecover) {
    btnRecover->onClick.AddListener([this] { OnClickRecover(); });
    // The button's original scale is kept as the base for mirroring, so repeated toggles cannot
    // build up.
    scale = btnRecover->transform().localScale();
  }
}

void UIRecover::OnClickRecover() {
  isRecover = !isRecover;
  OnRefresh();
}

void UIRecover::Show() {
  auto go = gameObject();
  if (!go) return;
  if (!go->activeSelf()) go->SetActive(true);
  if (isRecover) {
    isRecover = false;
    OnRefresh();
  }
}

void UIRecover::Hide() {
  auto go = gameObject();
  if (!go || !go->activeSelf()) return;
  // A bar that is already collapsed must not be moved again, or it would slide a second width
  // away.
  if (!isRecover) {
    isRecover = true;
    OnRefresh();
  }
  go->SetActive(false);
}

void UIRecover::OnRefresh() {
  // For a Left bar 200 wide, collapsing takes 200 from x and expanding adds it back. A button
  // scaled (2, 3, 1) has x scale 2 when collapsed and -2 when expanded.
  const float s = isRecover ? 1.0f : -1.0f;
  engine::Vector3 p = transform().localPosition();
  const engine::Rect r = rt ? rt->rect() : engine::Rect{};
  engine::Vector3 b = scale;
  switch (direction) {
    case RecoverDirection::Left:
      p.x -= s * r.width;
      b = {s * scale.x, scale.y, scale.z};
      break;
    case RecoverDirection::Right:
      p.x += s * r.width;
      b = {-s * scale.x, scale.y, scale.z};
      break;
    case RecoverDirection::Up:
      p.y += s * r.height;
      b = {scale.x, s * scale.y, scale.z};
      break;
    case RecoverDirection::Down:
      p.y -= s * r.height;
      b = {scale.x, -s * scale.y, scale.z};
      break;
    default:
      return;
  }
  transform().set_localPosition(p);
  if (btnRecover) btnRecover->transform().set_localScale(b);
}

}  // namespace com::korvane::tools
