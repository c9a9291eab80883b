/*
 * Declares the base that editor windows derive from, the event that names a window to open or
 * close, and two helpers for moving panels. A UIEvent carries the window's name, its position and
 * an untyped argument, which reaches the window through UIBase::Init. UIDrag turns the pointer
 * callbacks of its own object into calls on a UIBase, so a small handle can move a whole window.
 */
#pragma once
// The editor's window base, its open and close payload, the drag forwarder
// and the collapsible side bar.

#include <any>
#include <string>

#include "adventure_data/tools_core.h"
#include "engine/math/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace com::korvane::tools {

class UIBase : public engine::Behaviour {
  ENGINE_TYPE(UIBase, "com.korvane.tools.UIBase")

  UIBase();
  ~UIBase() override;

  // The argument is untyped so that one event type serves all windows; an override has to check
  // what the std::any holds.
  virtual void Init(const std::any& obj) { (void)obj; }
  virtual void Dispose() {}
  virtual void OnDragBegin(engine::Vector3) {}
  virtual void OnDrag(engine::Vector3) {}
  virtual void OnDragEnd(engine::Vector3) {}
};

class UIEvent : public IEvent {
 public:
  explicit UIEvent(std::string n) : name(std::move(n)) {}
  UIEvent(std::string n, std::any o) : name(std::move(n)), obj(std::move(o)) {}
  UIEvent(std::string n, engine::Vector3 p) : pos(p), name(std::move(n)) {}
  UIEvent(std::string n, engine::Vector3 p, std::any o)
      : pos(p), name(std::move(n)), obj(std::move(o)) {}
  engine::Vector3 pos;
  std::string name;
  std::any obj;
};

class UIDrag final : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  ENGINE_TYPE(UIDrag, "com.korvane.tools.UIDrag")

  UIDrag();
  ~UIDrag() override;

  // May be set directly; a target present when the component wakes is kept.
  engine::Handle<UIBase> target;
  // The target's object path below the drag's own object, as templates
  // name it; resolved when the component wakes.
  std::string targetPath;

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

 protected:
  void Awake() override;
};

class UIRecover final : public engine::Behaviour {
  ENGINE_TYPE(UIRecover, "com.korvane.tools.UIRecover")

  enum class RecoverDirection : int { Left = 1, Right = 2, Up = 3, Down = 4 };

  UIRecover();
  ~UIRecover() override;

  RecoverDirection direction = RecoverDirection::Left;
  // True while the bar is collapsed. Writing it directly does not move the bar, since OnRefresh
  // does that.
  bool isRecover = false;
  engine::Handle<engine::Button> btnRecover;
  engine::Handle<engine::RectTransform> rt;
  // The button's scale as found on waking, from which both mirrored forms are derived.
  engine::Vector3 scale{1, 1, 1};

  void OnClickRecover();
  void Show();
  void Hide();
  // Shifts the bar by its full width or height from its present position, so calling it twice for
  // one state moves it twice.
  void OnRefresh();

 protected:
  void Awake() override;
};

}  // namespace com::korvane::tools
