#pragma once
// UIRayCast: an invisible graphic. It draws nothing but keeps the toolkit's
// rectangle hit test, so an otherwise empty element (a drag bar) catches
// pointer ray casts. Main thread only.

#include "engine/ui/graphic.h"

namespace Korvane {

class UIRayCast : public engine::MaskableGraphic {
  ENGINE_TYPE(UIRayCast, "Korvane.UIRayCast")

  UIRayCast();
  ~UIRayCast() override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace Korvane
