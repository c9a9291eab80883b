// TextGradient for scripts: its colours and splits, which show at the
// label's next mesh rebuild. OutlineEx is not script-facing.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/images/text_effects.h"

namespace Korvane {

void BindTextGradient(Lua::Registry& r) {
  using T = TextGradient;
  r.Class<T, engine::BaseMeshEffect>()
      .Method("ModifyMesh", [](T& self, engine::VertexHelper& vh) { self.ModifyMesh(vh); })
      .Field("top", &T::top)
      .Field("center", &T::center)
      .Field("bottom", &T::bottom)
      .Field("control0", &T::control0)
      .Field("control1", &T::control1);
}

}  // namespace Korvane
