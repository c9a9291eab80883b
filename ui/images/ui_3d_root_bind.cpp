// UI3DRoot for scripts:
//
//   local root = UI3DRoot.Instance
//   root:Set3DUI(go, 2)  root:ShowLayer(2, false)  root:SetUIPosition(go, x, y, z)

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/images/ui_3d_root.h"

namespace Korvane {

// Makes UI3DRoot usable from scripts. Set3DUI is registered twice, once for a game object and once
// for a transform; the lambdas pick the C++ overload, since a plain member pointer to an
// overloaded name would be ambiguous.
void BindUI3DRoot(Lua::Registry& r) {
  using U = UI3DRoot;
  r.Class<U, engine::Behaviour>()
      .StaticProperty("Instance", &U::Instance)
      .Method("SyncRotation", &U::SyncRotation)
      .Method("Set3DUI", [](U& self, const engine::Handle<engine::GameObject>& go,
                            int layer) { self.Set3DUI(go, layer); })
      .Method("Set3DUI", [](U& self, engine::Transform* t, int layer) { self.Set3DUI(t, layer); })
      .Method("ShowLayer", &U::ShowLayer)
      .Method("SetUIPosition", &U::SetUIPosition)
      .Method("SetSyncRotation", &U::SetSyncRotation);
}

}  // namespace Korvane
