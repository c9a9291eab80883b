#pragma once
// A marker component: it only tags the objects it is attached to.

#include "engine/object/game_object.h"

namespace Korvane {

class VexoAssetIdentify : public engine::Behaviour {
  ENGINE_TYPE(VexoAssetIdentify, "Korvane.VexoAssetIdentify")
};

}  // namespace Korvane
