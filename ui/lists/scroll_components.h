#pragma once
// Small components that panel templates put on scroll views and containers:
//
//   TechScrollRect           a scroll view with two-finger zoom of its content
//                            and optional position limits
//   DragComponent            drags a wide or tall element and snaps it to a page
//   CenterOnChild            centres a short row of a horizontal layout group
//                            and turns scrolling off while the row fits
//   ScrollRectLockDerection  locks a two-axis scroll view to the axis a drag
//                            starts on
//   TextScroll               a marquee: slides the content from start to end,
//                            waits 5 s and starts again
//   MyGridLayout             a grid whose incomplete last row is centred
//
// Main thread.

#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class TechScrollRect : public engine::ScrollRect {
  ENGINE_TYPE(TechScrollRect, "Korvane.TechScrollRect")

  TechScrollRect();
  ~TechScrollRect() override;

  // A zoom result must lie strictly between the two.
  float minScale = 1.0f;
  float maxScale = 1.0f;
  bool isMove = false;
  float preX = 0.0f;
  float preY = 0.0f;
  float minX = 0.0f;
  float maxX = 0.0f;
  float minY = 0.0f;
  float maxY = 0.0f;
  bool dragLimit = false;

  void SetBounds(float minX, float maxX, float minY, float maxY);
  void SetDragLimit(bool on) { dragLimit = on; }

  // One finger drags; a second one turns the gesture into a zoom.
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  // Keeps the axes the view does not scroll and, with dragLimit, each
  // coordinate outside its limits.
  void SetContentAnchoredPosition(engine::Vector2 position) override;
  // Zoom by the mouse wheel; the frame step does not run it.
  void EditorUpdate();

 protected:
  void Update() override;

 private:
  void Zoom(float scale);
};

class DragComponent : public engine::Behaviour,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
  ENGINE_TYPE(DragComponent, "Korvane.DragComponent")

  enum class Direction : int { Horizontal = 0, Vertical = 1 };

  DragComponent();
  ~DragComponent() override;

  // Drags stay inside the parent and the last page ends at its edge.
  bool isLimitSlideRange = false;
  float dragSpeed = 5.0f;
  // How far towards a page a drag must go to reach it (0.1 to 1).
  float dragRange = 0.5f;
  Direction direciton = Direction::Horizontal;
  int allPageCount = 1;

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  const std::vector<float>& listPageValue() const { return m_ListPageValue; }
  float targetPos() const { return m_TargetPos; }
  bool isDrag() const { return m_IsDrag; }

 protected:
  void Start() override;
  void Update() override;

 private:
  bool Horizontal() const { return direciton == Direction::Horizontal; }
  float OnAxis(engine::Vector2 v) const { return Horizontal() ? v.x : v.y; }
  float Own() const;
  void SetOnAxis(float value);
  // How far the element may move: its length beyond its parent's.
  float Overhang() const;
  float ParentLength() const;

  engine::Handle<engine::RectTransform> panel;
  engine::Handle<engine::ScrollRect> scroolRect;
  engine::Handle<engine::RectTransform> rectTrans;
  bool m_IsDrag = false;
  float m_BeginPos = 0.0f;
  float m_TargetPos = 0.0f;
  float m_BeginMousePos = 0.0f;
  std::vector<float> m_ListPageValue;
};

class CenterOnChild : public engine::Behaviour {
  ENGINE_TYPE(CenterOnChild, "Korvane.CenterOnChild")

  CenterOnChild();
  ~CenterOnChild() override;

  // None: the scroll view on the same object.
  engine::Handle<engine::ScrollRect> scrollRect;

  bool isInitSucc() const { return m_IsInitSucc; }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Handle<engine::RectTransform> scrollContent;
  engine::Handle<engine::RectTransform> viewTrans;
  engine::Handle<engine::HorizontalLayoutGroup> horizontalLayout;
  bool m_IsInitSucc = false;
  int lastChildCount = -1;
};

class ScrollRectLockDerection : public engine::Behaviour,
                                public engine::IBeginDragHandler,
                                public engine::IEndDragHandler {
  ENGINE_TYPE(ScrollRectLockDerection, "Korvane.ScrollRectLockDerection")

  ScrollRectLockDerection();
  ~ScrollRectLockDerection() override;

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  bool isChoose() const { return m_IsChoose; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnValueChanged();

  engine::Handle<engine::ScrollRect> rect;
  bool isDrag = false;
  float x = 0.0f;
  float y = 0.0f;
  bool m_IsChoose = false;
  int m_Token = 0;
};

class TextScroll : public engine::Behaviour {
  ENGINE_TYPE(TextScroll, "Korvane.TextScroll")

  TextScroll();
  ~TextScroll() override;

  // Starts the marquee again from position 0.
  void SetScroll();

  bool isScroll() const { return m_IsScroll; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Handle<engine::ScrollRect> rect;
  bool m_IsScroll = false;
};

class MyGridLayout : public engine::Behaviour {
  ENGINE_TYPE(MyGridLayout, "Korvane.MyGridLayout")

  MyGridLayout();
  ~MyGridLayout() override;

  int columnCount = 1;
  engine::Vector2 spacing;

  // Places the active direct children in rows of columnCount; the last,
  // incomplete row is centred in the element's width.
  void CalculatePos();

 protected:
  void Start() override;

 private:
  engine::Handle<engine::RectTransform> m_Rect;
  std::vector<engine::RectTransform*> m_RectChildren;
  float rectWidth = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

}  // namespace Korvane
