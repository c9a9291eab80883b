/*
 * Implements the behaviour of six scroll and layout helpers that share no state with one another.
 * The drag-driven ones take pointer events, keep the start of the gesture in members and pass
 * their result to a scroll view or to an anchored position. Most look up their scroll view or rect
 * in Start and test the handles again before use, so a missing component makes them idle.
 * CenterOnChild and MyGridLayout compute positions from child counts and sizes, while
 * DragComponent and TextScroll move a little every frame.
 */
#include "ui/lists/scroll_components.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/object/transform.h"
#include "engine/runtime/input.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace Korvane {
namespace {

using engine::Handle;
using engine::RectTransform;
using engine::Vector2;

int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

ENGINE_REGISTER_COMPONENT(TechScrollRect);
ENGINE_REGISTER_COMPONENT(DragComponent);
ENGINE_REGISTER_COMPONENT(CenterOnChild);
ENGINE_REGISTER_COMPONENT(ScrollRectLockDerection);
ENGINE_REGISTER_COMPONENT(TextScroll);
ENGINE_REGISTER_COMPONENT(MyGridLayout);

// ---- TechScrollRect ----

TechScrollRect::TechScrollRect() = default;
TechScrollRect::~TechScrollRect() = default;

void TechScrollRect::SetBounds(float min_x, float max_x, float min_y, float max_y) {
  minX = min_x;
  maxX = max_x;
  minY = min_y;
  maxY = max_y;
}

// Both ends are excluded: with limits 0.5 and 3, a scale of 2.9 is applied and 3 is ignored. A
// refused value is dropped and not clamped, and with the default limits of 1 and 1 nothing passes.
void TechScrollRect::Zoom(float scale) {
  if (!content || !(minScale < scale && scale < maxScale)) return;
  content->transform().set_localScale({scale, scale, 0});
}

void TechScrollRect::Update() {
  if (engine::Input::touchCount() != 2) return;
  const engine::Touch a = engine::Input::GetTouch(0);
  const engine::Touch b = engine::Input::GetTouch(1);
  const float dx = std::fabs(a.position.x - b.position.x);
  const float dy = std::fabs(a.position.y - b.position.y);
  // A finger that has just landed has no earlier distance, so the current one becomes the
  // baseline. Otherwise the first step would be measured from the previous gesture and the content
  // would jump.
  if (a.phase == engine::TouchPhase::Began || b.phase == engine::TouchPhase::Began) {
    preX = dx;
    preY = dy;
  }
  if (a.phase == engine::TouchPhase::Moved && b.phase == engine::TouchPhase::Moved && content) {
    const float half = content->rect().width * 0.5f;
    // The growth of the horizontal and vertical finger distances, divided by half the content
    // width, is added to the scale. With a width of 400, distances going from 100 and 50 to 120
    // and 50 add 20 / 200, so scale 1 becomes 1.1.
    if (half > 0.0f) Zoom((dx + dy - preX - preY) / half + content->transform().localScale().x);
  }
  preX = dx;
  preY = dy;
}

void TechScrollRect::EditorUpdate() {
  const float wheel = engine::Input::mouseScrollDelta().y;
  if (wheel == 0.0f || !content) return;
  // The wheel step is relative to the current scale: 0.1 at scale 2 asks for 2.2, and Zoom still
  // applies the limits.
  Zoom(content->transform().localScale().x * (1.0f + wheel));
}

void TechScrollRect::OnBeginDrag(engine::PointerEventData& data) {
  // A mouse drag reports no touches, so the test has to let 0 through as well as 1.
  if (engine::Input::touchCount() <= 1)
    ScrollRect::OnBeginDrag(data);
  else
    isMove = true;
}

void TechScrollRect::OnDrag(engine::PointerEventData& data) {
  // While isMove is set, the base class gets no moves, so the content does not slide under a
  // pinch.
  if (!isMove) ScrollRect::OnDrag(data);
}

void TechScrollRect::OnEndDrag(engine::PointerEventData& data) {
  if (engine::Input::touchCount() == 1) isMove = false;
  ScrollRect::OnEndDrag(data);
}

void TechScrollRect::SetContentAnchoredPosition(Vector2 position) {
  if (!content) return;
  const Vector2 current = content->anchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position == current) return;
  // A coordinate outside its limits keeps its current value instead of moving to the limit. With x
  // limits of -10 and 10, a content at 8 that is asked to go to 12 stays at 8. The axes are judged
  // separately, so y can still move.
  if (dragLimit) {
    if (position.x < minX || position.x > maxX) position.x = current.x;
    if (position.y < minY || position.y > maxY) position.y = current.y;
  }
  content->set_anchoredPosition(position);
  UpdateBounds();
}

// ---- DragComponent ----

DragComponent::DragComponent() = default;
DragComponent::~DragComponent() = default;

float DragComponent::Own() const {
  if (!rectTrans) return 0.0f;
  const engine::Rect r = rectTrans->rect();
  return Horizontal() ? r.width : r.height;
}

float DragComponent::ParentLength() const {
  if (!panel) return 0.0f;
  const engine::Rect r = panel->rect();
  return Horizontal() ? r.width : r.height;
}

// Negative when the element is shorter than its parent; an element of 250 in a parent of 100 gives
// 150.
float DragComponent::Overhang() const { return Own() - ParentLength(); }

void DragComponent::SetOnAxis(float value) {
  if (!rectTrans) return;
  Vector2 p = rectTrans->anchoredPosition();
  (Horizontal() ? p.x : p.y) = value;
  rectTrans->set_anchoredPosition(p);
}

// Finds the parent rect and the scroll view two levels up, then builds the page positions. panel
// and rectTrans have to be set first, because the length helpers return 0 without them.
void DragComponent::Start() {
  engine::Transform* parent = transform().parent();
  if (parent != nullptr) {
    panel = parent->gameObject()->GetComponent<RectTransform>();
    if (parent->parent() != nullptr)
      scroolRect = parent->parent()->gameObject()->GetComponent<engine::ScrollRect>();
  }
  rectTrans = GetComponent<RectTransform>();
  if (!rectTrans) rectTrans = gameObject()->AddComponent<RectTransform>();
  // Pivot and anchors at the top left make the position an offset from the parent's top left
  // corner. That is why later pages lie at negative x but at positive y.
  rectTrans->set_pivot({0, 1});
  rectTrans->set_anchorMin({0, 1});
  rectTrans->set_anchorMax({0, 1});
  m_ListPageValue.clear();
  const float p = ParentLength();
  // A partly filled page counts as a page: 250 in a parent of 100 gives 3 pages, horizontally at
  // 0, -100 and -200. A parent without length would divide by zero, so it gives one page.
  const int n = p > 0.0f ? CeilToInt(Own() / p) : 1;
  for (int k = 0; k < n; ++k)
    m_ListPageValue.push_back(Horizontal() ? -p * static_cast<float>(k)
                                           : p * static_cast<float>(k));
  // Pulls the last page back so that the element ends at the parent's edge: in the same example
  // -200 becomes -150.
  if (isLimitSlideRange && !m_ListPageValue.empty())
    m_ListPageValue.back() = Horizontal() ? -Overhang() : Overhang();
  allPageCount = static_cast<int>(m_ListPageValue.size());
  // The target starts at the current position, so Update does not pull the element away before the
  // first drag.
  m_TargetPos = OnAxis(rectTrans->anchoredPosition());
}

void DragComponent::Update() {
  if (m_IsDrag || !rectTrans || !gameObject()->activeInHierarchy()) return;
  // Covers a share of the remaining distance each frame: at 0.02 s and speed 5 that is a tenth, so
  // a target of -100 is approached through -10 and -19.
  SetOnAxis(engine::Mathf::Lerp(OnAxis(rectTrans->anchoredPosition()), m_TargetPos,
                                engine::Time::deltaTime() * dragSpeed));
}

void DragComponent::OnBeginDrag(engine::PointerEventData& data) {
  // The outer scroll view gets the event first, whether or not this element can react to it
  // itself.
  if (scroolRect) scroolRect->OnBeginDrag(data);
  if (!rectTrans) return;
  m_BeginPos = OnAxis(rectTrans->anchoredPosition());
  m_BeginMousePos = OnAxis(data.position);
  m_IsDrag = true;
}

void DragComponent::OnDrag(engine::PointerEventData& data) {
  if (scroolRect) scroolRect->OnDrag(data);
  if (!rectTrans || !m_IsDrag || !gameObject()->activeInHierarchy()) return;
  float value = m_BeginPos + (OnAxis(data.position) - m_BeginMousePos);
  if (isLimitSlideRange) {
    // An element shorter than its parent has a negative overhang. Raising it to 0 keeps the lower
    // bound of std::clamp from exceeding the upper one, and pins such an element at 0.
    const float overhang = std::max(0.0f, Overhang());
    value = Horizontal() ? std::clamp(value, -overhang, 0.0f) : std::clamp(value, 0.0f, overhang);
  }
  SetOnAxis(value);
}

// Chooses the page to settle on; Update then glides there once m_IsDrag is false. Page positions
// are scaled before they are compared, which makes the next page in the drag direction easier to
// reach. With pages 0, -100 and -200 and dragRange 0.5, a drag from 0 to -30 compares 30 with |-30
// + 50| = 20 and goes on to -100. Back from -100 to -70 the factor is 1.5, so 70 beats 80 and page
// 0 wins.
void DragComponent::OnEndDrag(engine::PointerEventData& data) {
  if (scroolRect) scroolRect->OnEndDrag(data);
  if (!rectTrans || !gameObject()->activeInHierarchy() || m_ListPageValue.empty()) return;
  const float a = OnAxis(rectTrans->anchoredPosition());
  const bool later = Horizontal() ? m_BeginPos - a > 0.0f : m_BeginPos - a < 0.0f;
  // The clamp is written back to the field. At 1 both factors are 1 and the nearest page wins.
  dragRange = std::clamp(dragRange, 0.1f, 1.0f);
  size_t best = 0;
  float distance = std::fabs(a - m_ListPageValue[0]);
  for (size_t k = 0; k < m_ListPageValue.size(); ++k) {
    const float candidate = m_ListPageValue[k] * (later ? dragRange : 2.0f - dragRange);
    if (std::fabs(a - candidate) < distance) {
      distance = std::fabs(a - candidate);
      best = k;
    }
  }
  m_TargetPos = m_ListPageValue[best];
  m_IsDrag = false;
}

// ---- CenterOnChild ----

CenterOnChild::CenterOnChild() = default;
CenterOnChild::~CenterOnChild() = default;

void CenterOnChild::Start() {
  if (!scrollRect) scrollRect = GetComponent<engine::ScrollRect>();
  if (scrollRect) {
    scrollContent = scrollRect->content;
    viewTrans = scrollRect->viewport;
  }
  if (scrollContent)
    horizontalLayout = scrollContent->gameObject()->GetComponent<engine::HorizontalLayoutGroup>();
  // All four parts are required. If one is missing, LateUpdate returns at once on every frame.
  m_IsInitSucc = scrollRect && scrollContent && viewTrans && horizontalLayout;
  if (!m_IsInitSucc) engine::Debug::LogWarning("CenterOnChild init fail");
}

void CenterOnChild::LateUpdate() {
  if (!m_IsInitSucc || !scrollContent || !viewTrans || !horizontalLayout || !scrollRect) return;
  engine::Transform& row = scrollContent->transform();
  const int count = row.childCount();
  // Measures again only when the number of children changes, so resizing a child has no effect. An
  // empty row is not recorded, so emptying it and refilling it with the same number does not
  // trigger a new measurement either.
  if (count == lastChildCount || count <= 0) return;
  lastChildCount = count;
  auto first = row.GetChild(0).gameObject()->GetComponent<RectTransform>();
  const float childWidth = first ? first->sizeDelta().x : 0.0f;
  // Takes the first child's width for all of them. Three children of 100 with spacing 10 and
  // padding 5 on both sides make 330. In a view of 500 scrolling goes off and x becomes 250 - 165
  // = 85; in a view of 300 scrolling stays on and x is 0.
  const float total = childWidth * static_cast<float>(count) +
                      horizontalLayout->spacing * static_cast<float>(count - 1) +
                      static_cast<float>(horizontalLayout->padding.left) +
                      static_cast<float>(horizontalLayout->padding.right);
  const float viewWidth = viewTrans->rect().width;
  scrollRect->set_enabled(total > viewWidth);
  engine::Vector3 p = row.localPosition();
  p.x = total > viewWidth ? 0.0f : viewWidth * 0.5f - total * 0.5f;
  row.set_localPosition(p);
}

// ---- ScrollRectLockDerection ----

ScrollRectLockDerection::ScrollRectLockDerection() = default;
ScrollRectLockDerection::~ScrollRectLockDerection() = default;

void ScrollRectLockDerection::Start() {
  rect = GetComponent<engine::ScrollRect>();
  if (!rect) return;
  // The listener keeps a handle and not this, so a call that comes after the component is gone
  // does nothing.
  const Handle<ScrollRectLockDerection> me = HandleOf(this);
  m_Token = rect->onValueChanged.AddListener([me](Vector2) {
    if (me) me->OnValueChanged();
  });
}

void ScrollRectLockDerection::OnDestroy() {
  // A token of 0 means that no listener was added.
  if (rect && m_Token != 0) rect->onValueChanged.RemoveListener(m_Token);
  m_Token = 0;
}

void ScrollRectLockDerection::OnBeginDrag(engine::PointerEventData&) {
  isDrag = true;
  if (!rect) return;
  x = rect->horizontalNormalizedPosition();
  y = rect->verticalNormalizedPosition();
}

void ScrollRectLockDerection::OnValueChanged() {
  // The first axis choice holds until the drag ends, since m_IsChoose blocks later calls. Changes
  // outside a drag are ignored.
  if (!isDrag || m_IsChoose || !rect) return;
  const float dv = std::fabs(y - rect->verticalNormalizedPosition());
  const float dh = std::fabs(x - rect->horizontalNormalizedPosition());
  if (dv <= 0.001f && dh <= 0.001f) return;
  m_IsChoose = true;
  // Horizontal wins when both axes have passed the threshold in the same call, even if the
  // vertical move is larger.
  const bool horizontal = dh > 0.001f;
  rect->horizontal = horizontal;
  rect->vertical = !horizontal;
}

void ScrollRectLockDerection::OnEndDrag(engine::PointerEventData&) {
  isDrag = false;
  m_IsChoose = false;
  if (!rect) return;
  // Both axes come back on, whatever they were before the drag.
  rect->horizontal = true;
  rect->vertical = true;
}

// ---- TextScroll ----

TextScroll::TextScroll() = default;
TextScroll::~TextScroll() = default;

void TextScroll::Awake() {
  const Handle<TextScroll> me = HandleOf(this);
  // Invoke finds the function by this string, so it has to match the one used in Update.
  RegisterInvoke("SetScroll", [me] {
    if (me) me->SetScroll();
  });
}

void TextScroll::Start() {
  rect = GetComponent<engine::ScrollRect>();
  m_IsScroll = true;
}

void TextScroll::Update() {
  if (!m_IsScroll || !rect) return;
  const float n = rect->horizontalNormalizedPosition();
  if (n > 1.0f) {
    // Clearing the flag stops the next frames from queueing more restarts during the 5 second
    // wait.
    m_IsScroll = false;
    Invoke("SetScroll", 5.0f);
    return;
  }
  // A tenth of the range per second, so one pass from 0 to 1 takes about 10 seconds.
  rect->set_horizontalNormalizedPosition(n + engine::Time::deltaTime() * 0.1f);
}

void TextScroll::SetScroll() {
  m_IsScroll = true;
  if (rect) rect->set_horizontalNormalizedPosition(0.0f);
}

// ---- MyGridLayout ----

MyGridLayout::MyGridLayout() = default;
MyGridLayout::~MyGridLayout() = default;

void MyGridLayout::Start() { CalculatePos(); }

void MyGridLayout::CalculatePos() {
  // Stops before the division and remainder by columnCount below, which a value of 0 would make
  // undefined.
  if (columnCount < 1)
    throw std::invalid_argument("MyGridLayout.CalculatePos: columnCount " +
                                std::to_string(columnCount) + " is below 1");
  m_Rect = GetComponent<RectTransform>();
  m_RectChildren.clear();
  engine::Transform& own = transform();
  for (int i = 0; i < own.childCount(); ++i) {
    engine::Transform& child = own.GetChild(i);
    if (!child.gameObject()->activeSelf()) continue;
    if (auto rt = child.gameObject()->GetComponent<RectTransform>())
      m_RectChildren.push_back(rt.Get());
  }
  if (m_RectChildren.empty()) return;
  // The first active child sets the cell size for the whole grid; the others are placed as if they
  // had the same size.
  const engine::Rect first = m_RectChildren.front()->rect();
  width = first.width;
  height = first.height;
  rectWidth = m_Rect ? m_Rect->rect().width : 0.0f;
  const int count = static_cast<int>(m_RectChildren.size());
  const int r = count % columnCount;
  // Splits the children into full rows and a rest: 5 children in 3 columns give r = 2 and full =
  // 3, so index 3 starts the last row. With 6 children r is 0, full is 6 and no index reaches the
  // branches for the last row.
  const int full = count - r;
  float x = 0.0f;
  for (int i = 0; i < count; ++i) {
    const int row = i / columnCount;
    const int col = i % columnCount;
    const float y = -(static_cast<float>(row) * height + static_cast<float>(row) * spacing.y);
    if (i < full)
      x = static_cast<float>(col) * width + static_cast<float>(col) * spacing.x;
    else if (i == full)
      x = rectWidth * 0.5f - static_cast<float>(r) * width * 0.5f;
    else
      x += width + spacing.x;
    m_RectChildren[static_cast<size_t>(i)]->set_anchoredPosition({x, y});
  }
  // The list holds raw pointers, so it is emptied before a child can be destroyed and leave one
  // dangling.
  m_RectChildren.clear();
}

}  // namespace Korvane
