/*
 * Adds a one-time notice of rest to the toolkit's scrolling. Releasing a drag arms a pointer to
 * the event, and each later placement of the content is compared with the previous one until a
 * short, slow step fires the event and disarms it.
 */
#include "ui/lists/ui_scroll_rect.h"

#include <cmath>
#include <utility>

#include "engine/runtime/log.h"
#include "engine/ui/rect_transform.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(UIScrollRect);

UIScrollRect::UIScrollRect() = default;
UIScrollRect::~UIScrollRect() = default;

// The pointer is set again from the armed state, so a rest still pending from an earlier release
// reaches the new event's listeners.
void UIScrollRect::set_onConentMovementEnd(engine::UIEvent<engine::Vector2> event) {
  const bool armed = m_OnEventCallback != nullptr;
  m_OnConentMovementEnd = std::move(event);
  m_OnEventCallback = armed ? &m_OnConentMovementEnd : nullptr;
}

void UIScrollRect::OnBeginDrag(engine::PointerEventData& data) {
  ScrollRect::OnBeginDrag(data);
  _lastPosition = engine::Vector2(0, 0);
}

void UIScrollRect::OnDrag(engine::PointerEventData& data) { ScrollRect::OnDrag(data); }

void UIScrollRect::OnEndDrag(engine::PointerEventData& data) {
  ScrollRect::OnEndDrag(data);
  m_OnEventCallback = &m_OnConentMovementEnd;
  // Placing the content where it already is runs the rest check at once, so a release without
  // movement need not wait for a frame of inertia.
  if (content) SetContentAnchoredPosition(content->anchoredPosition());
}

void UIScrollRect::SetContentAnchoredPosition(engine::Vector2 position) {
  if (m_OnEventCallback != nullptr && std::fabs(velocity.y) < 10.0f &&
      (position - _lastPosition).magnitude() < 2.0f) {
    velocity = engine::Vector2(0, 0);
    engine::Debug::Log("m_OnEventCallback");
    engine::UIEvent<engine::Vector2>* event = m_OnEventCallback;
    // Disarmed before the call, so a listener that moves the content cannot fire the event a
    // second time.
    m_OnEventCallback = nullptr;
    event->Invoke(position);
    return;
  }
  ScrollRect::SetContentAnchoredPosition(position);
  _lastPosition = position;
}

}  // namespace Korvane
