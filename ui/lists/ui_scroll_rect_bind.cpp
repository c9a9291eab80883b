// UIScrollRect for scripts: the content's positioning.

#include <cstddef>

#include "binding/binding.h"
#include "script_host/widget_event.h"
#include "ui/bind.h"
#include "ui/lists/ui_scroll_rect.h"

namespace Korvane {

void BindUIScrollRect(Lua::Registry& r) {
  using S = UIScrollRect;
  using Event = EngineBind::WidgetEvent<engine::Vector2>;
  r.Class<S, engine::ScrollRect>()
      .Property(
          "onConentMovementEnd",
          [](S& self) { return Event{engine::Handle<engine::Object>(&self), &self.onConentMovementEnd()}; },
          // nil replaces the event with a new one without listeners.
          [](S& self, std::nullptr_t) { self.set_onConentMovementEnd(engine::UIEvent<engine::Vector2>()); })
      .Method("SetContentAnchoredPosition", [](S& self, engine::Vector2 p) { self.SetContentAnchoredPosition(p); })
      .Method("OnBeginDrag", &S::OnBeginDrag)
      .Method("OnDrag", &S::OnDrag)
      .Method("OnEndDrag", &S::OnEndDrag);
}

}  // namespace Korvane
