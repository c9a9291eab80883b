// UIUtils for scripts: Korvane.UIUtils.SetActive(obj, false) hides obj by
// its scale and keeps it active.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lists/ui_utils.h"

namespace Korvane {

void BindUIUtils(Lua::Registry& r) {
  r.Class<UIUtils>("Korvane.UIUtils")
      .Static("SetActive", [](engine::Handle<engine::GameObject> panel, bool isActive) {
        UIUtils::SetActive(panel, isActive);
      });
}

}  // namespace Korvane
