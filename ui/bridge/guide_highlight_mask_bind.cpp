// GuideHighlightMask for scripts: the target, the update, the target's
// centre and the hit test, with the hole's settings as properties.

#include "binding/binding.h"
#include "engine/graphics/camera.h"
#include "ui/bind.h"
#include "ui/bridge/guide_highlight_mask.h"

namespace Korvane {

void BindGuideHighlightMask(Lua::Registry& r) {
  using M = GuideHighlightMask;
  r.Class<M, engine::MaskableGraphic>()
      .Method("SetArrow", &M::SetArrow)
      .Method("DoUpdate", &M::DoUpdate)
      .Method("GetPos", &M::GetPos)
      .Method("IsRaycastLocationValid",
              [](M& self, engine::Vector2 point, engine::Camera* camera) {
                return self.IsRaycastLocationValid(point, camera);
              })
      .Field("arrow", &M::arrow)
      .Field("center", &M::center)
      .Field("image", &M::image)
      .Field("lightSize", &M::lightSize)
      .Field("lightType", &M::lightType)
      .Field("maskColor", &M::maskColor)
      .Field("segements", &M::segements)
      .Field("size", &M::size);
}

}  // namespace Korvane
