#pragma once
// Automatic layout: elements report the sizes they want (ILayoutElement:
// texts, images, layout elements and layout groups), layout groups place and
// size their children, content size fitters size their own element.
//
//   auto group = list->AddComponent<engine::VerticalLayoutGroup>();
//   group->spacing = 4;
//   group->padding = {10, 10, 10, 10};
//   auto fitter = list->AddComponent<engine::ContentSizeFitter>();
//   fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
//   engine::LayoutRebuilder::ForceRebuildLayoutImmediate(list->GetComponent<engine::RectTransform>().Get());
//
// A layout pass runs over an element and everything below it, first the
// horizontal axis (sizes wanted, then sizes set), then the vertical one, so a
// text's wanted height can follow the width it was given. On each element the
// content size fitter acts before the layout group, and a group places only
// its active children that do not ignore layout. Every enabled root canvas
// runs a pass over its whole tree each frame (Canvas::LateUpdate); the
// rebuilder runs one at once.
//
// Sizes wanted by an element: for each of min, preferred and flexible, the
// value of the enabled ILayoutElement with the highest layoutPriority that
// gives a value >= 0 (min and preferred default to 0, flexible to 0); the
// preferred size is at least the min size.

#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/behaviour.h"

namespace engine {

// The sizes an element wants. A negative value means "no opinion".
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  virtual int layoutPriority() const = 0;
};

// Text-to-alignment of children in a group, numbered as the original
// toolkit numbers them (rows of three: upper, middle, lower).
enum class TextAnchor : int {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// Sizes wanted by the element of a RectTransform (see the header comment).
// Axis 0 is horizontal, 1 vertical.
class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
  static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
};

// Overrides the sizes an element wants. Values below 0 (the default) give no
// opinion.
class LayoutElement : public UIBehaviour, public ILayoutElement {
  ENGINE_TYPE(LayoutElement, "engine.UI.LayoutElement")

  LayoutElement();
  ~LayoutElement() override;

  // Its element is left out of its parent's layout group.
  bool ignoreLayout = false;

  float minWidth() const override { return min_width_; }
  void set_minWidth(float v) { min_width_ = v; }
  float preferredWidth() const override { return preferred_width_; }
  void set_preferredWidth(float v) { preferred_width_ = v; }
  float flexibleWidth() const override { return flexible_width_; }
  void set_flexibleWidth(float v) { flexible_width_ = v; }
  float minHeight() const override { return min_height_; }
  void set_minHeight(float v) { min_height_ = v; }
  float preferredHeight() const override { return preferred_height_; }
  void set_preferredHeight(float v) { preferred_height_ = v; }
  float flexibleHeight() const override { return flexible_height_; }
  void set_flexibleHeight(float v) { flexible_height_ = v; }
  int layoutPriority() const override { return layout_priority_; }
  void set_layoutPriority(int v) { layout_priority_ = v; }

 private:
  float min_width_ = -1.0f;
  float preferred_width_ = -1.0f;
  float flexible_width_ = -1.0f;
  float min_height_ = -1.0f;
  float preferred_height_ = -1.0f;
  float flexible_height_ = -1.0f;
  int layout_priority_ = 1;
};

// Sizes its own element to the size it wants.
class ContentSizeFitter : public UIBehaviour {
  ENGINE_TYPE(ContentSizeFitter, "engine.UI.ContentSizeFitter")

  // Numbered as the original toolkit numbers them.
  enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  ContentSizeFitter();
  ~ContentSizeFitter() override;

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Sets the element's size on one axis (0 horizontal, 1 vertical).
  void SetLayout(int axis);
};

// The base of the layout groups: places and sizes the children of its
// element. It also wants a size of its own (the sum of its children's), so
// groups nest.
class LayoutGroup : public UIBehaviour, public ILayoutElement {
  ENGINE_TYPE(LayoutGroup, "engine.UI.LayoutGroup")

  ~LayoutGroup() override;

  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The children it lays out: active, with a RectTransform, not ignoring
  // layout, in child order.
  std::vector<RectTransform*> rectChildren() const;

  // Places (and, where it controls them, sizes) the children on one axis.
  virtual void SetLayout(int axis) = 0;

  float minWidth() const override { return Total(0).min; }
  float preferredWidth() const override { return Total(0).preferred; }
  float flexibleWidth() const override { return Total(0).flexible; }
  float minHeight() const override { return Total(1).min; }
  float preferredHeight() const override { return Total(1).preferred; }
  float flexibleHeight() const override { return Total(1).flexible; }
  int layoutPriority() const override { return 0; }

 protected:
  LayoutGroup();

  struct Sizes {
    float min = 0.0f;
    float preferred = 0.0f;
    float flexible = 0.0f;
  };
  virtual Sizes Total(int axis) const = 0;

  // Where the children's block of `required` (padding excluded) starts on
  // the axis, after the padding and by the child alignment.
  float GetStartOffset(int axis, float required) const;
  float GetAlignmentOnAxis(int axis) const;
  // Places a child from the upper-left edge of this element: `pos` in from
  // the left (axis 0) or top (axis 1), with `size` on that axis, or with its
  // own size when size < 0.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size = -1.0f);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  ENGINE_TYPE(HorizontalOrVerticalLayoutGroup, "engine.UI.HorizontalOrVerticalLayoutGroup")

  ~HorizontalOrVerticalLayoutGroup() override;

  float spacing = 0.0f;
  // Children with a flexible size of at least 1 on that axis.
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  // The group sets the children's sizes from the sizes they want; otherwise
  // it only places them and keeps their sizes.
  bool childControlWidth = true;
  bool childControlHeight = true;

  void SetLayout(int axis) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical);
  Sizes Total(int axis) const override;

 private:
  void ChildSizes(const RectTransform& child, int axis, Sizes* out) const;
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ENGINE_TYPE(HorizontalLayoutGroup, "engine.UI.HorizontalLayoutGroup")
  HorizontalLayoutGroup();
  ~HorizontalLayoutGroup() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ENGINE_TYPE(VerticalLayoutGroup, "engine.UI.VerticalLayoutGroup")
  VerticalLayoutGroup();
  ~VerticalLayoutGroup() override;
};

// Children in a grid of equal cells, filled row by row (or column by
// column) from a corner.
class GridLayoutGroup : public LayoutGroup {
  ENGINE_TYPE(GridLayoutGroup, "engine.UI.GridLayoutGroup")

  // Numbered as the original toolkit numbers them.
  enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  GridLayoutGroup();
  ~GridLayoutGroup() override;

  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing{0.0f, 0.0f};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  // Columns or rows for the fixed constraints; values below 1 count as 1.
  int constraintCount = 2;

  void SetLayout(int axis) override;

 protected:
  Sizes Total(int axis) const override;
};

class LayoutRebuilder {
 public:
  // Runs a layout pass over the element and everything below it now.
  static void ForceRebuildLayoutImmediate(RectTransform& rect);
  static void ForceRebuildLayoutImmediate(const Handle<RectTransform>& rect);
  // Asks for a pass over the outermost layout group that holds the element
  // (or the element itself), run by the next canvas update.
  static void MarkLayoutForRebuild(RectTransform& rect);
  // Runs the passes asked for (Canvas does this each frame).
  static void RebuildPending();
};

}  // namespace engine
