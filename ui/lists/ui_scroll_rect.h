#pragma once
// UIScrollRect: the toolkit's scroll view, telling its listeners once when
// the content comes to rest after a drag was released.
//
//   scroll->onConentMovementEnd().AddListener([](engine::Vector2 at) { ... });
//
// The toolkit moves the content through SetContentAnchoredPosition on every
// drag step and every frame of inertia; after a release, the first move that
// lands less than 2 units from the previous one while the vertical speed is
// below 10 counts as the rest: the speed is cleared and the event fires
// instead of that move. Main thread.

#include "engine/ui/event.h"
#include "engine/ui/widgets.h"

namespace Korvane {

class UIScrollRect : public engine::ScrollRect {
  ENGINE_TYPE(UIScrollRect, "Korvane.UIScrollRect")

  UIScrollRect();
  ~UIScrollRect() override;

  engine::UIEvent<engine::Vector2>& onConentMovementEnd() { return m_OnConentMovementEnd; }
  void set_onConentMovementEnd(engine::UIEvent<engine::Vector2> event);
  // Armed between the release of a drag and the rest that follows it.
  bool movementEndArmed() const { return m_OnEventCallback != nullptr; }

  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  // Public, so that scripts and lists can place the content through it.
  void SetContentAnchoredPosition(engine::Vector2 position) override;

 private:
  engine::Vector2 _lastPosition;
  engine::UIEvent<engine::Vector2> m_OnConentMovementEnd;
  engine::UIEvent<engine::Vector2>* m_OnEventCallback = nullptr;
};

}  // namespace Korvane
