#pragma once
// Small components that panel templates and scripts put on UI objects:
// passing pointer events to what lies beneath (PassEvent), script-side
// context on an object (UIContext), dragging an item inside its parent
// (UGUIDragItem) or an image over a frame (MyDrag), hover reactions
// (UIButton, UISelector), a tap toggle for sliders (SliderClick), re-anchoring
// world-space widgets (WidgetAnchorsUpdater) and six prize-draw timelines
// (PrizeDraw).
//
//   UIContext::Attach(go, item);            UIContext::Get<engine::Sprite>(go, "icon");
//   dragItem->dragMode = UGUIDragItem::DragMode::Rect;
//
// Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/timeline.h"
#include "engine/graphics/camera.h"
#include "engine/object/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/retained_widgets.h"
#include "engine/ui/widgets.h"

namespace Korvane {

// Hands pointer down, up and click (after a submit) on to every UI object
// under the pointer other than the one it rests on.
class PassEvent : public engine::Behaviour,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IPointerClickHandler {
  ENGINE_TYPE(PassEvent, "PassEvent")

  PassEvent();
  ~PassEvent() override;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;

 private:
  template <class Handler, class Arg>
  void Pass(engine::PointerEventData& data, void (Handler::*method)(Arg&));
};

class UIContext : public engine::Behaviour {
  ENGINE_TYPE(UIContext, "UIContext")

  UIContext();
  ~UIContext() override;

  engine::Handle<engine::Object> context;
  std::map<std::string, engine::Handle<engine::Object>> pairs;

  static void Attach(engine::GameObject& obj, const engine::Handle<engine::Object>& context);
  static void Attach(engine::GameObject& obj, const std::string& name,
                     const engine::Handle<engine::Object>& context);
  static void Dettach(engine::GameObject& obj);
  static engine::Handle<engine::Object> Get(const engine::GameObject& obj);
  // Null also when the stored object is not a T.
  template <class T>
  static engine::Handle<T> Get(const engine::GameObject& obj) {
    auto c = obj.GetComponent<UIContext>();
    return c ? c->context.As<T>() : engine::Handle<T>();
  }
  template <class T>
  static engine::Handle<T> Get(const engine::GameObject& obj, const std::string& name) {
    auto c = obj.GetComponent<UIContext>();
    if (!c) return {};
    auto it = c->pairs.find(name);
    return it == c->pairs.end() ? engine::Handle<T>() : it->second.As<T>();
  }
};

class UGUIDragItem : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IDragHandler {
  ENGINE_TYPE(UGUIDragItem, "UGUIDragItem")

  enum class DragMode : int { Child = 0, Rect = 1 };

  UGUIDragItem();
  ~UGUIDragItem() override;

  engine::Handle<engine::RectTransform> parentT;
  engine::Handle<engine::RectTransform> rectTrans;
  engine::Vector3 clickPos;
  engine::Handle<engine::RectTransform> fllowT;
  DragMode dragMode = DragMode::Child;

  // The position nearest p at which the item covers its parent (a larger
  // item) or stays inside it (a smaller one).
  engine::Vector3 AdjustPos(engine::Vector3 p) const;
  void AdjustCurPos();

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;

 protected:
  void Start() override;

 private:
  bool ToParent(const engine::PointerEventData& data, engine::Vector2* local) const;
};

class MyDrag : public engine::Behaviour,
               public engine::IPointerDownHandler,
               public engine::IDragHandler {
  ENGINE_TYPE(MyDrag, "MyDrag")

  MyDrag();
  ~MyDrag() override;

  engine::Handle<engine::RectTransform> canvas;
  engine::Handle<engine::RectTransform> imgRect;
  engine::Handle<engine::RectTransform> rangeObject;
  engine::Vector2 offset;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
};

class UIButton : public engine::Button {
  ENGINE_TYPE(UIButton, "UIButton")

  UIButton();
  ~UIButton() override;

  std::function<void()> onPointerEnter;
  std::function<void()> onPointerExit;

  void OnPointerEnter(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;
};

class UISelector : public engine::Selectable {
  ENGINE_TYPE(UISelector, "UISelector")

  UISelector();
  ~UISelector() override;

  engine::Handle<engine::GameObject> container;
  bool isSelected = false;

  void OnPointerEnter(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;

 protected:
  void Start() override;
};

class SliderClick : public engine::Behaviour, public engine::IPointerClickHandler {
  ENGINE_TYPE(SliderClick, "SliderClick")

  SliderClick();
  ~SliderClick() override;

  engine::Handle<engine::Slider> slider;

  void OnPointerClick(engine::PointerEventData& data) override;

 protected:
  void Start() override;
};

class WidgetAnchorsUpdater : public engine::Behaviour {
  ENGINE_TYPE(WidgetAnchorsUpdater, "WidgetAnchorsUpdater")

  WidgetAnchorsUpdater();
  ~WidgetAnchorsUpdater() override;

  std::vector<engine::Handle<engine::UIWidget>> Widgets;
  bool mDirty = false;

  // Re-enables and re-anchors every widget; waits (mDirty) while this object
  // or its parent is scaled to zero.
  void AnchorsUpdate();

  // The per-frame step; scripts may run it directly.
  void Update() override;

 protected:
  void Start() override;
};

class PrizeDraw : public engine::Behaviour {
  ENGINE_TYPE(PrizeDraw, "PrizeDraw")

  PrizeDraw();
  ~PrizeDraw() override;

  engine::Handle<engine::PlayableDirector> LowOrder, LowOnce, LowMultiple, HighOrder, HighOnce,
      HighMultiple;
  engine::Handle<engine::Camera> Camera;
  std::vector<engine::Handle<engine::GameObject>> ItemList;

  // Seconds; 0 when the player is unset.
  static double DurationOf(const engine::Handle<engine::PlayableDirector>& player) {
    return player ? player->duration() : 0.0;
  }
  static void PlayOf(const engine::Handle<engine::PlayableDirector>& player) {
    if (player) player->Play();
  }
};

}  // namespace Korvane
