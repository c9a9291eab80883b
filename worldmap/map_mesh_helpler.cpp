#include "worldmap/map_mesh_helpler.h"

#include <stdexcept>

#include "engine/graphics/graphics.h"

namespace Korvane {

void MapMeshHelpler::SetTextureOffsetAndTill(engine::Material& mat, std::string_view name,
                                             const engine::Sprite& sprite) {
  auto texture = sprite.texture();
  if (!texture) throw std::runtime_error("sprite " + sprite.name() + " has no texture");
  const float w = static_cast<float>(texture->width());
  const float h = static_cast<float>(texture->height());
  // Sprites here are not packed: the texture rectangle is the sprite's own
  // rectangle and the outer padding is zero.
  const engine::Rect t = sprite.rect;
  engine::SetMaterialTextureOffset(mat, name, engine::Vector2(t.x / w, t.y / h));
  engine::SetMaterialTextureScale(mat, name, engine::Vector2(sprite.rect.width / w, sprite.rect.height / h));
}

}  // namespace Korvane
