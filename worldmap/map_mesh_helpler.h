#pragma once
// MapMeshHelpler: the world map's mesh and material helpers; here the fitting
// of a material's texture to one sprite of an atlas.

#include <string_view>

#include "engine/graphics/assets.h"

namespace Korvane {

class MapMeshHelpler {
 public:
  // Offset and tiling of the texture property so that exactly the sprite's
  // area of its texture shows. The sprite must have a texture.
  static void SetTextureOffsetAndTill(engine::Material& mat, std::string_view name, const engine::Sprite& sprite);
};

}  // namespace Korvane
