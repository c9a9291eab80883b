// ImageGray and ImageLoading for scripts, and the hit-area graphics, which
// scripts only find and compare.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/images/image_material_effects.h"
#include "ui/images/ui_ray_cast.h"

namespace Korvane {

void BindImageMaterialEffects(Lua::Registry& r) {
  using G = ImageGray;
  r.Class<G, engine::Behaviour>()
      .Property("grayScaleAmount", &G::grayScaleAmount, &G::set_grayScaleAmount)
      .Property("lightScaleAmount", &G::lightScaleAmount, &G::set_lightScaleAmount);
  using L = ImageLoading;
  r.Class<L, engine::Behaviour>().Property("progress", &L::progress, &L::set_progress);
  r.Class<UIRayCast, engine::MaskableGraphic>();
  r.Class<Collider2DImage, engine::Image>();
}

}  // namespace Korvane
