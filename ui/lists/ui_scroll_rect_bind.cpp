// UIScrollRect for scripts: the content's positioning.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/ui_scroll_rect.h"

namespace Korvane {

void BindUIScrollRect(Lua::Registry& r) {
  using S = UIScrollRect;
  r.Class<S, engine::Behaviour>().Method(
      "SetContentAnchoredPosition",
      [](S& self, engine::Vector2 p) { self.SetContentAnchoredPosition(p); });
}

}  // namespace Korvane
