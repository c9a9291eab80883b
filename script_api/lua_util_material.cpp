/*
 * Finds the renderers of a model and reads, replaces or edits their materials for scripts, and
 * also turns sprites into textures and hands out temporary render textures and lights.
 * Single-renderer operations mostly go through FirstRenderer, while those for a whole model walk
 * SelfAndChildRenderers. Whether an edit stays local depends on the accessor used: material() and
 * materials() give the renderer's copies, sharedMaterial() the common one. Setters taking an
 * object handle do nothing when it is empty, whereas texture operations throw when their input
 * cannot be used.
 */
#include "script_api/lua_util_material.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "assets/shader_helper.h"
#include "core/log.h"
#include "core/logman.h"
#include "core/string_expansion.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image.h"
#include "engine/graphics/renderer.h"
#include "engine/physics/physics.h"
#include "worldmap/map_mesh_helpler.h"

namespace Korvane {

namespace {

using Asset::Runtime::ShaderHelper;

// The object's own renderer wins over one found among its children. The handle is empty when there
// is none, so callers must test it.
engine::Handle<engine::Renderer> FirstRenderer(const engine::GameObject& go) {
  if (auto own = go.GetComponent<engine::Renderer>()) return own;
  return go.GetComponentInChildren<engine::Renderer>();
}

// The object's own renderer, then the renderer of each direct child.
std::vector<engine::Handle<engine::Renderer>> SelfAndChildRenderers(const engine::GameObject& go) {
  std::vector<engine::Handle<engine::Renderer>> out;
  if (auto own = go.GetComponent<engine::Renderer>()) out.push_back(own);
  const engine::Transform& t = go.transform();
  // Only direct children are visited, so a renderer on a grandchild is left out. The order matters
  // to CreatMaterial, which stops at the first shared material it meets.
  for (int i = 0; i < t.childCount(); ++i) {
    if (auto r = t.GetChild(i).gameObject()->GetComponent<engine::Renderer>()) out.push_back(r);
  }
  return out;
}

void LogError(std::string_view text) {
  if (Logman::ErrorEnable) Logman::LogError(text);
}

}  // namespace

// Falls back to the first entry of the material list when material() gives nothing. The log line
// and the empty result cover both an object without a renderer and a renderer without a usable
// material.
engine::Handle<engine::Material> LuaUtilMaterial::GetMaterial(GameObject& obj) {
  if (auto renderer = FirstRenderer(obj)) {
    if (auto own = renderer->material()) return own;
    auto list = renderer->materials();
    if (!list.empty() && list.front()) return list.front();
  }
  Log::e("couldn't find renderer in gameobject name = " + obj.name());
  return {};
}

// Copies the first shared material found, under the same name. The copy is not assigned to a
// renderer; a caller passes it to ChangeMaterial for that.
engine::Handle<engine::Material> LuaUtilMaterial::CreatMaterial(const GameObjectHandle& obj) {
  if (!obj) return {};
  for (const auto& renderer : SelfAndChildRenderers(*obj)) {
    if (auto shared = renderer->sharedMaterial())
      return engine::CopyMaterial(*shared, shared->name());
  }
  return {};
}

void LuaUtilMaterial::ChangeMaterial(const GameObjectHandle& obj, const MaterialHandle& material) {
  if (!obj || !material) return;
  // All these renderers receive the same handle, so a later edit of that shared material shows on
  // each of them.
  for (const auto& renderer : SelfAndChildRenderers(*obj)) renderer->set_sharedMaterial(material);
}

void LuaUtilMaterial::AddMaterial(const GameObjectHandle& go, const MaterialHandle& mat) {
  if (!go || !mat) return;
  auto renderer = FirstRenderer(*go);
  if (!renderer) return;
  // The new material takes slot 0 and the old ones move up by one: adding M to [A, B] gives [M, A,
  // B]. DelMaterial with index 0 undoes it.
  std::vector<MaterialHandle> list{mat};
  const auto& old = renderer->sharedMaterials();
  list.insert(list.end(), old.begin(), old.end());
  renderer->set_sharedMaterials(std::move(list));
}

void LuaUtilMaterial::DelMaterial(const GameObjectHandle& go, int index) {
  if (!go) return;
  auto renderer = FirstRenderer(*go);
  if (!renderer) return;
  std::vector<MaterialHandle> list = renderer->sharedMaterials();
  // The cast keeps the comparison signed; without it a negative index would turn into a huge
  // unsigned value and land in this branch. An index equal to the size is already out of range.
  if (index >= static_cast<int>(list.size())) {
    Log::e("索引超出数组长度！！");
    return;
  }
  // A negative index removes nothing and the list is written back unchanged. With [M, A, B], index
  // 1 leaves [M, B].
  if (index >= 0) list.erase(list.begin() + index);
  renderer->set_sharedMaterials(std::move(list));
}

// Alpha is fixed at 1, so a transparency stored in this property is overwritten.
void LuaUtilMaterial::SetShaderColor(const MaterialHandle& material, int propertyId, float r,
                                     float g, float b) {
  if (!material) return;
  engine::SetMaterialColor(*material, propertyId, engine::Color(r, g, b, 1.0f));
}

void LuaUtilMaterial::SetShaderColor(const MaterialHandle& material,
                                     const std::string& propertyName, float r, float g, float b) {
  // Resolves the name and leaves the check for an empty material to the overload by id.
  SetShaderColor(material, engine::PropertyToID(propertyName), r, g, b);
}

void LuaUtilMaterial::SetWarObjColor(const GameObjectHandle& obj, const std::string& propertyName,
                                     float r, float g, float b) {
  if (!obj) return;
  // The id is resolved once, ahead of the loop, because it is the same for each renderer.
  const int id = engine::PropertyToID(propertyName);
  for (const auto& renderer : SelfAndChildRenderers(*obj)) {
    if (auto shared = renderer->sharedMaterial())
      engine::SetMaterialColor(*shared, id, engine::Color(r, g, b, 1.0f));
  }
}

// An empty object is ignored, but a missing sprite, renderer, material or texture throws. These
// checks all come before the first write, so a failed call leaves the material's property as it
// was.
void LuaUtilMaterial::SetTexture(const GameObjectHandle& go, const std::string& propName,
                                 const engine::Handle<engine::Sprite>& sp) {
  if (!go) return;
  if (!sp) throw std::invalid_argument("no sprite was given");
  auto renderer = go->GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = go->GetComponentInChildren<engine::MeshRenderer>();
  if (!renderer) throw std::invalid_argument("object " + go->name() + " has no mesh renderer");
  auto own = renderer->material();
  if (!own) throw std::invalid_argument("the mesh renderer of " + go->name() + " has no material");
  auto texture = sp->texture();
  if (!texture) throw std::invalid_argument("sprite " + sp->name() + " has no texture");
  engine::SetMaterialTexture(*own, propName, texture);
  // A sprite may cover only part of its texture, so the property also needs the sprite's placement
  // and not just the texture.
  MapMeshHelpler::SetTextureOffsetAndTill(*own, propName, *sp);
}

// Edits the given material in place and returns the same handle, so its other users change too;
// pass a copy to keep the original. A refused material is logged and answered with an empty
// handle, before anything is modified.
engine::Handle<engine::Material> LuaUtilMaterial::GetTransparentPBR(const MaterialHandle& origin) {
  if (!origin) {
    LogError("Origin material is null!!");
    return {};
  }
  if (!origin->hasShader()) {
    LogError("Origin material shader is null!!");
    return {};
  }
  // A shader with an empty name is the empty prefix and passes the check
  // below, as the prefix rule reads it.
  if (!Core::Runtime::Expansion::StringExpansion::BetterStartsWith(origin->shaderName(),
                                                                   "korvane/PBR/Standard")) {
    LogError("Origin material shader not PBR!!");
    return {};
  }
  engine::Material& m = *origin;
  engine::SetMaterialOverrideTag(m, "RenderType", "Transparent");
  engine::SetMaterialInt(m, "_SrcBlend", 1);
  engine::SetMaterialInt(m, "_DstBlend", 10);
  engine::SetMaterialInt(m, "_ZWrite", 1);
  // Of these three alpha keywords only the premultiply one stays on; the other two are switched
  // off in case the material was using them.
  m.DisableKeyword("_ALPHATEST_ON");
  m.DisableKeyword("_ALPHABLEND_ON");
  m.EnableKeyword("_ALPHAPREMULTIPLY_ON");
  m.set_renderQueue(3100);
  return origin;
}

void LuaUtilMaterial::SetTBSMaterials(GameObject& go, const std::string& /*shaderName*/) {
  for (const auto& renderer : go.GetComponentsInChildren<engine::Renderer>()) {
    // The match is case-sensitive and may be anywhere in the object's name. The search covers
    // deeper descendants too, unlike SelfAndChildRenderers.
    if (renderer->gameObject()->name().find("TBS") == std::string::npos) continue;
    for (const auto& material : renderer->materials()) {
      if (!material) continue;
      // The variant's name comes from the material's current shader, such as "X" to "X-Clip". If
      // no such shader is found, the material keeps the one it has.
      if (auto clip = ShaderHelper::Find(material->shaderName() + "-Clip"))
        material->set_shaderName(clip->name());
    }
  }
}

engine::Handle<engine::Shader> LuaUtilMaterial::ShaderFind(const std::string& shaderName) {
  return ShaderHelper::Find(shaderName);
}

// A sprite covering its whole texture gets that texture itself back, so changes to the result
// reach its other users. Any other sprite gets a new texture, made afresh on each call.
engine::Handle<engine::Texture2D> LuaUtilMaterial::ConvertSprite2Texture(engine::Sprite& sp) {
  auto texture = sp.texture();
  if (!texture) throw std::invalid_argument("sprite " + sp.name() + " has no texture");
  // Only a sprite that covers the whole texture shares it: a full-width strip
  // of an atlas still gets its own rectangle copied.
  if (sp.rect.x == 0.0f && sp.rect.y == 0.0f &&
      sp.rect.width == static_cast<float>(texture->width()) &&
      sp.rect.height == static_cast<float>(texture->height())) {
    return texture;
  }
  engine::PixelBuffer source;
  std::string error;
  if (!engine::ReadTexturePixels(*texture, source, &error)) {
    throw std::runtime_error("texture " + texture->name() + " cannot be read: " + error);
  }
  // The casts drop fractions, so a width of 0.5 becomes 0 and is refused below.
  const int x = static_cast<int>(sp.rect.x);
  const int y = static_cast<int>(sp.rect.y);
  const int w = static_cast<int>(sp.rect.width);
  const int h = static_cast<int>(sp.rect.height);
  // Must pass before the copy loop, which reads the source without further checks. Touching the
  // far edge is allowed: in a source 100 wide, x = 60 with w = 40 fits and w = 41 does not.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > source.width() || y + h > source.height()) {
    throw std::out_of_range("sprite " + sp.name() + " reaches outside its texture");
  }
  engine::PixelBuffer block(w, h, engine::PixelFormat::RGBA32);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col)
      block.SetPixel32(col, row, source.GetPixel32(x + col, y + row));
  }
  // Applied after the last pixel is written and before the texture is created from the block.
  block.Apply();
  return engine::CreateTexture(sp.name(), block);
}

// All arguments are checked before GetTemporary, so a refused call takes no render texture. A
// successful one should be paired with ReleaseRenderTexture.
engine::Handle<engine::RenderTexture> LuaUtilMaterial::CreateRenderTexture(int width, int height,
                                                                           int depth,
                                                                           int antiAliasing) {
  if (width <= 0 || height <= 0) {
    throw std::invalid_argument("render texture size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is not positive");
  }
  // Refused rather than clamped: the caller would draw into a texture of
  // another size than it asked for.
  engine::Texture2D::CheckRuntimeSize("LuaUtil.CreateRenderTexture", width, height);
  if (depth != 0 && depth != 16 && depth != 24) {
    throw std::invalid_argument("depth " + std::to_string(depth) + " is not 0, 16 or 24");
  }
  if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8) {
    throw std::invalid_argument("antiAliasing " + std::to_string(antiAliasing) +
                                " is not 1, 2, 4 or 8");
  }
  return engine::RenderTexture::GetTemporary(width, height, depth,
                                             engine::RenderTextureFormat::ARGB32,
                                             engine::RenderTextureReadWrite::Default, antiAliasing);
}

void LuaUtilMaterial::ReleaseRenderTexture(const engine::Handle<engine::RenderTexture>& rt) {
  // An empty handle is ignored, so a script may release without checking first.
  if (rt) engine::RenderTexture::ReleaseTemporary(rt);
}

engine::Handle<engine::Transform> LuaUtilMaterial::GetLight() {
  const int layer = engine::LayerMask::NameToLayer("Default");
  // Takes the first live directional light for the layer, logs the direction it faces and returns
  // its transform. Without one the handle is empty.
  for (const auto& light : engine::Light::GetLights(engine::LightType::Directional, layer)) {
    if (!light) continue;
    engine::Transform& t = light->transform();
    Logman::Log(t.forward().ToString());
    return engine::Handle<engine::Transform>(&t);
  }
  return {};
}

void LuaUtilMaterial::SetLightColor(const GameObjectHandle& go, engine::Color color) {
  if (!go) return;
  // Only a light on the object itself is changed; children are not searched, and an object without
  // a light is left alone.
  if (auto light = go->GetComponent<engine::Light>()) light->color = color;
}

}  // namespace Korvane
