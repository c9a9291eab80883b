/*
 * Computes the sizes that UI elements ask for and applies them, one axis at a time, down a
 * transform tree. LayoutRebuilder starts a pass, either at once or from a shared list of pending
 * roots, and ControlAxis visits each active element before its children, so a child's layout works
 * from the size its parent has just given it. Fitters and groups ask LayoutUtility for sizes; when
 * the element asked is itself a group, its Total asks its own children in turn, so requests travel
 * up the tree while final sizes travel down. The horizontal pass has to finish over the whole tree
 * before the vertical one starts, because some heights depend on widths already set.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace engine {
namespace {

bool Usable(const Behaviour& b) {
  if (!b.enabled()) return false;
  auto go = b.gameObject();
  return go && go->activeInHierarchy();
}

using Getter = float (ILayoutElement::*)() const;

// Picks one value among all the layout elements on the object: the highest priority with an
// opinion wins, and on equal priority the larger value does. For example, a LayoutElement
// (priority 1) with preferred width 50 beats a group (priority 0) that wants 300, but if its width
// stays at -1 the group's 300 is used.
float LayoutProperty(const RectTransform& rect, Getter get, float fallback) {
  auto go = rect.gameObject();
  if (!go) return fallback;
  // Starts at the lowest int so that an element with a negative priority can still replace the
  // fallback.
  int best_priority = std::numeric_limits<int>::min();
  float value = fallback;
  for (const auto& c : go->GetAllComponents()) {
    auto* element = dynamic_cast<ILayoutElement*>(c.Get());
    if (element == nullptr) continue;
    // An ILayoutElement that is not a Behaviour has no enabled state to test, so it is counted as
    // it is.
    if (auto* b = dynamic_cast<Behaviour*>(c.Get()); b != nullptr && !Usable(*b)) continue;
    const float v = (element->*get)();
    if (!(v >= 0.0f)) continue;  // no opinion (NaN counts as none too)
    const int priority = element->layoutPriority();
    if (priority > best_priority) {
      best_priority = priority;
      value = v;
    } else if (priority == best_priority && v > value) {
      value = v;
    }
  }
  return value;
}

float Padding(const RectOffset& p, int axis) {
  return static_cast<float>(axis == 0 ? p.horizontal() : p.vertical());
}
float LeadingPadding(const RectOffset& p, int axis) {
  return static_cast<float>(axis == 0 ? p.left : p.top);
}

// A local static is built on the first call, so the list exists whenever it is first needed,
// whatever the order of static initialization.
std::vector<Handle<RectTransform>>& Pending() {
  static std::vector<Handle<RectTransform>> pending;
  return pending;
}

// Works from the top down: this element's size and its children's places are settled before the
// recursion reaches those children. An inactive element ends the walk for its whole branch.
void ControlAxis(RectTransform& rect, int axis) {
  auto go = rect.gameObject();
  if (!go || !go->activeInHierarchy()) return;
  // The fitter may change this element's size, and the group below divides that size among the
  // children, so swapping the loops would lay children out in the old size.
  for (const auto& fitter : go->GetComponents<ContentSizeFitter>())
    if (fitter && Usable(*fitter)) fitter->SetLayout(axis);
  for (const auto& group : go->GetComponents<LayoutGroup>())
    if (group && Usable(*group)) group->SetLayout(axis);
  Transform& t = rect.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    auto child_go = t.GetChild(i).gameObject();
    if (!child_go) continue;
    // The recursion does not need a group on the child, so groups nested under plain elements are
    // reached too. A child without a RectTransform cuts off everything below it.
    if (auto child = child_go->GetComponent<RectTransform>()) ControlAxis(*child, axis);
  }
}

bool HasUsableLayoutGroup(const GameObject& go) {
  for (const auto& group : go.GetComponents<LayoutGroup>())
    if (group && Usable(*group)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// LayoutUtility

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
  return LayoutProperty(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight,
                        0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  const float preferred = LayoutProperty(
      rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0.0f);
  // Keeps preferred from falling below min: min 120 with preferred 80 gives 120. The shrinking
  // step in the row and column layout relies on this order.
  return std::max(GetMinSize(rect, axis), preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return LayoutProperty(
      rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0.0f);
}

// ---------------------------------------------------------------------------
// LayoutElement, ContentSizeFitter

LayoutElement::LayoutElement() = default;
LayoutElement::~LayoutElement() = default;

ContentSizeFitter::ContentSizeFitter() = default;
ContentSizeFitter::~ContentSizeFitter() = default;

void ContentSizeFitter::SetLayout(int axis) {
  const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  RectTransform& rect = rectTransform();
  const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                              : LayoutUtility::GetPreferredSize(rect, axis);
  rect.SetSizeWithCurrentAnchors(
      axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

// ---------------------------------------------------------------------------
// LayoutGroup

LayoutGroup::LayoutGroup() = default;
LayoutGroup::~LayoutGroup() = default;

// Built anew on each call, so activation and order changes show up at once. The pointers are not
// owned and should not be kept beyond the layout step that asked for them.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  auto go = gameObject();
  if (!go) return out;
  Transform& t = go->transform();
  for (int i = 0; i < t.childCount(); ++i) {
    auto child = t.GetChild(i).gameObject();
    if (!child || !child->activeInHierarchy()) continue;
    RectTransform* rt = child->GetComponent<RectTransform>().Get();
    if (rt == nullptr) continue;
    bool ignored = false;
    for (const auto& element : child->GetComponents<LayoutElement>())
      if (element && element->enabled() && element->ignoreLayout) ignored = true;
    if (!ignored) out.push_back(rt);
  }
  return out;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // The enum counts in rows of three, so the remainder gives the column and the quotient the row.
  // MiddleRight is 5: 5 % 3 = 2 gives 1.0 horizontally, 5 / 3 = 1 gives 0.5 vertically.
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float required) const {
  const float needed = required + Padding(padding, axis);
  const float available = rectTransform().rect().size()[axis];
  // Shares out the spare space by the alignment. With 200 available, padding 10 and 20, and 100
  // required, 70 is spare, so centred children start at 10 + 35 = 45. When the children need more
  // than there is, the spare part is negative and a centred block sticks out on both sides.
  return LeadingPadding(padding, axis) + (available - needed) * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  if (size < 0.0f) size = child.sizeDelta()[axis];
  child.SetInsetAndSizeFromParentEdge(
      axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// ---------------------------------------------------------------------------
// HorizontalOrVerticalLayoutGroup

HorizontalOrVerticalLayoutGroup::HorizontalOrVerticalLayoutGroup(bool vertical)
    : vertical_(vertical) {}
HorizontalOrVerticalLayoutGroup::~HorizontalOrVerticalLayoutGroup() = default;

void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis,
                                                 Sizes* out) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  if (control) {
    out->min = LayoutUtility::GetMinSize(child, axis);
    out->preferred = LayoutUtility::GetPreferredSize(child, axis);
    out->flexible = LayoutUtility::GetFlexibleSize(child, axis);
  } else {
    // A child the group does not size reports its current size as both min and preferred, so it
    // never shrinks in the sums.
    out->min = child.sizeDelta()[axis];
    out->preferred = out->min;
    out->flexible = 0.0f;
  }
  // Applies to uncontrolled children as well: their cell grows although they keep their size. A
  // larger flexible value is kept, so 3 stays 3.
  if (expand) out->flexible = std::max(out->flexible, 1.0f);
}

// Nothing is cached: each size getter walks the children again, so the result follows sizes set
// earlier in the same pass.
LayoutGroup::Sizes HorizontalOrVerticalLayoutGroup::Total(int axis) const {
  const float pad = Padding(padding, axis);
  // The axis across the group's direction: the group is as big as its
  // biggest child there, rather than the sum.
  const bool across = vertical_ != (axis == 1);
  Sizes total{pad, pad, 0.0f};
  const auto children = rectChildren();
  for (RectTransform* child : children) {
    Sizes s;
    ChildSizes(*child, axis, &s);
    if (across) {
      total.min = std::max(s.min + pad, total.min);
      total.preferred = std::max(s.preferred + pad, total.preferred);
      total.flexible = std::max(s.flexible, total.flexible);
    } else {
      total.min += s.min + spacing;
      total.preferred += s.preferred + spacing;
      total.flexible += s.flexible;
    }
  }
  // The loop adds a gap after every child, one too many. Three children of 50 with spacing 5 and
  // total padding 20 give 20 + 3 * 55 - 5 = 180. With no children no gap was added, so none is
  // taken off.
  if (!across && !children.empty()) {
    total.min -= spacing;
    total.preferred -= spacing;
  }
  total.preferred = std::max(total.min, total.preferred);
  return total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
  const float size = rectTransform().rect().size()[axis];
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const float alignment = GetAlignmentOnAxis(axis);
  // True for a vertical group on axis 0 and a horizontal group on axis 1, the cases where children
  // do not share the space.
  const bool across = vertical_ != (axis == 1);
  const auto children = rectChildren();

  if (across) {
    const float inner = size - Padding(padding, axis);
    for (RectTransform* child : children) {
      Sizes s;
      ChildSizes(*child, axis, &s);
      // Each child is fitted alone. With size 200 and padding 20 the inner space is 180: a child
      // with min 50 and preferred 100 gets 100, or the full 180 if it is flexible.
      const float required = Mathf::Clamp(inner, s.min, s.flexible > 0.0f ? size : s.preferred);
      const float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        // The child keeps its size and is aligned inside the cell it would have filled: a 100 wide
        // child in a 180 cell moves 40 when centred.
        const float in_cell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(*child, axis, start + in_cell);
      }
    }
    return;
  }

  float pos = LeadingPadding(padding, axis);
  const Sizes total = Total(axis);
  float per_flexible = 0.0f;
  const float surplus = size - total.preferred;
  if (surplus > 0.0f) {
    // Without flexible children the whole block moves by the alignment; GetStartOffset adds the
    // padding itself, so it is taken off here first. Otherwise the surplus is divided and
    // alignment has nothing left to move: 120 spare over a flexible total of 3 gives 40 per unit.
    if (total.flexible == 0.0f)
      pos = GetStartOffset(axis, total.preferred - Padding(padding, axis));
    else
      per_flexible = surplus / total.flexible;
  }
  // Between the min and preferred totals the children shrink together.
  float min_to_preferred = 0.0f;
  // Equal totals would divide by zero; the factor can then stay 0, as min and preferred agree for
  // the children too. With totals 100 and 200 and a size of 150 the factor is 0.5, so a child
  // wanting 20 to 60 gets 40. Below the min total it is 0, and children keep their min and
  // overflow.
  if (total.min != total.preferred)
    min_to_preferred = Mathf::Clamp01((size - total.min) / (total.preferred - total.min));
  for (RectTransform* child : children) {
    Sizes s;
    ChildSizes(*child, axis, &s);
    const float child_size =
        Mathf::Lerp(s.min, s.preferred, min_to_preferred) + s.flexible * per_flexible;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, child_size);
    } else {
      const float in_cell = (child_size - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(*child, axis, pos + in_cell);
    }
    // Advances by the cell, not by the child's own size, so an uncontrolled child leaves the rest
    // of its cell empty.
    pos += child_size + spacing;
  }
}

HorizontalLayoutGroup::HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
HorizontalLayoutGroup::~HorizontalLayoutGroup() = default;
VerticalLayoutGroup::VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
VerticalLayoutGroup::~VerticalLayoutGroup() = default;

// ---------------------------------------------------------------------------
// GridLayoutGroup

GridLayoutGroup::GridLayoutGroup() = default;
GridLayoutGroup::~GridLayoutGroup() = default;

namespace {

// Rounds up for a >= 0: 7 children in lines of 3 need (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

// How many cells of `cell` plus `gap` fit in `space`; at least 1.
int CellsThatFit(float space, float cell, float gap) {
  // Guards the division below; cells that take up no room have no limit on how many fit.
  if (cell + gap <= 0.0f) return INT_MAX;
  // The last cell needs no gap after it, so one gap is added to the space: 320 with cells of 100
  // and gaps of 10 holds 330 / 110 = 3. The small extra keeps an exact fit from rounding down to
  // one cell fewer.
  return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
}

}  // namespace

LayoutGroup::Sizes GridLayoutGroup::Total(int axis) const {
  const int count = static_cast<int>(rectChildren().size());
  const int fixed = std::max(1, constraintCount);
  Sizes s;
  // Negative means no opinion, so LayoutProperty passes over the grid's flexible size.
  s.flexible = -1.0f;
  if (axis == 0) {
    int min_columns = 1;
    int preferred_columns = 1;
    if (constraint == Constraint::FixedColumnCount) {
      min_columns = preferred_columns = fixed;
    } else if (constraint == Constraint::FixedRowCount) {
      min_columns = preferred_columns = CeilDiv(count, fixed);
    } else {
      // Aims at a roughly square grid: 10 children ask for 4 columns. The min stays at one column,
      // since a flexible grid can wrap that far.
      preferred_columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float pad = Padding(padding, 0);
    s.min = pad + (cellSize.x + spacing.x) * static_cast<float>(min_columns) - spacing.x;
    s.preferred =
        pad + (cellSize.x + spacing.x) * static_cast<float>(preferred_columns) - spacing.x;
    return s;
  }
  int rows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    rows = CeilDiv(count, fixed);
  } else if (constraint == Constraint::FixedRowCount) {
    rows = fixed;
  } else {
    // Reads the width the element has now, so the height is right only after the horizontal pass
    // has set it.
    const float width = rectTransform().rect().width;
    const int columns = CellsThatFit(width - Padding(padding, 0), cellSize.x, spacing.x);
    // INT_MAX is caught before CeilDiv, whose sum would overflow with it.
    rows = columns == INT_MAX ? 1 : CeilDiv(count, columns);
  }
  s.min = Padding(padding, 1) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
  s.preferred = s.min;
  return s;
}

void GridLayoutGroup::SetLayout(int axis) {
  const auto children = rectChildren();
  const int count = static_cast<int>(children.size());
  if (axis == 0) {
    // Cells hang from the upper-left corner with the cell size; their places
    // follow on the vertical pass, when both sizes are known.
    for (RectTransform* child : children) {
      // With both anchors on one point, sizeDelta is the cell's full size rather than a difference
      // from the parent's.
      child->set_anchorMin({0.0f, 1.0f});
      child->set_anchorMax({0.0f, 1.0f});
      child->set_sizeDelta(cellSize);
    }
    return;
  }
  // The clamps below use count as an upper bound with 1 as the lower, which std::clamp does not
  // allow for a count of 0.
  if (count == 0) return;
  const Vector2 size = rectTransform().rect().size();
  const int fixed = std::max(1, constraintCount);
  int columns = 1;
  int rows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    columns = fixed;
    if (count > columns) rows = CeilDiv(count, columns);
  } else if (constraint == Constraint::FixedRowCount) {
    rows = fixed;
    if (count > rows) columns = CeilDiv(count, rows);
  } else {
    columns = CellsThatFit(size.x - Padding(padding, 0), cellSize.x, spacing.x);
    rows = CellsThatFit(size.y - Padding(padding, 1), cellSize.y, spacing.y);
  }
  const bool rows_first = startAxis == Axis::Horizontal;
  const int per_line = std::max(1, rows_first ? columns : rows);
  const int lines = CeilDiv(count, per_line);
  // Counts only columns that hold children, so alignment works on the visible block. If 8 columns
  // fit but there are 5 children, filled row by row, 5 are used.
  const int used_columns =
      rows_first ? std::clamp(columns, 1, count) : std::clamp(columns, 1, lines);
  const int used_rows = rows_first ? std::clamp(rows, 1, lines) : std::clamp(rows, 1, count);
  const Vector2 required(
      static_cast<float>(used_columns) * cellSize.x +
          static_cast<float>(used_columns - 1) * spacing.x,
      static_cast<float>(used_rows) * cellSize.y + static_cast<float>(used_rows - 1) * spacing.y);
  const Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  const int corner = static_cast<int>(startCorner);
  for (int i = 0; i < count; ++i) {
    int x = rows_first ? i % per_line : i / per_line;
    int y = rows_first ? i / per_line : i % per_line;
    // Odd corners are on the right and mirror x; corners 2 and 3 are at the bottom and mirror y.
    // With 3 used columns, x = 0 becomes 2.
    if (corner % 2 == 1) x = used_columns - 1 - x;
    if (corner / 2 == 1) y = used_rows - 1 - y;
    // Both axes are written in the vertical pass. The width equals the one set in the horizontal
    // pass, so what the children laid out from it still holds.
    SetChildAlongAxis(*children[i], 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(x),
                      cellSize.x);
    SetChildAlongAxis(*children[i], 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(y),
                      cellSize.y);
  }
}

// ---------------------------------------------------------------------------
// LayoutRebuilder

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
  ControlAxis(rect, 0);
  ControlAxis(rect, 1);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(const Handle<RectTransform>& rect) {
  if (RectTransform* r = rect.Get()) ForceRebuildLayoutImmediate(*r);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
  RectTransform* root = &rect;
  // Climbs while each parent has a usable group, as a changed child can alter the size of every
  // group around it. The first parent without one stops the climb, even if another group sits
  // higher up.
  for (RectTransform* p = root->parentRectTransform(); p != nullptr; p = p->parentRectTransform()) {
    auto go = p->gameObject();
    if (!go || !HasUsableLayoutGroup(*go)) break;
    root = p;
  }
  Handle<RectTransform> h(root);
  auto& pending = Pending();
  // Many changes under one root lead to a single pass over it.
  if (std::find(pending.begin(), pending.end(), h) == pending.end()) pending.push_back(h);
}

void LayoutRebuilder::RebuildPending() {
  // The list is taken out before any pass runs, so a mark made during a pass goes into the new
  // list and waits for the next call instead of changing the one being looped over. The clear
  // gives the moved-from vector a known empty state.
  auto pending = std::move(Pending());
  Pending().clear();
  for (const auto& h : pending) ForceRebuildLayoutImmediate(h);
}

ENGINE_REGISTER_COMPONENT(LayoutElement);
ENGINE_REGISTER_COMPONENT(ContentSizeFitter);
// The two base groups cannot be created on their own: this one has pure virtual methods, and the
// next has only a protected constructor.
ENGINE_REGISTER_ABSTRACT_COMPONENT(LayoutGroup);
ENGINE_REGISTER_ABSTRACT_COMPONENT(HorizontalOrVerticalLayoutGroup);
ENGINE_REGISTER_COMPONENT(HorizontalLayoutGroup);
ENGINE_REGISTER_COMPONENT(VerticalLayoutGroup);
ENGINE_REGISTER_COMPONENT(GridLayoutGroup);

}  // namespace engine
