#pragma once
// LuaUtil for scripts: reading, copying and changing the materials of models,
// shaders by name, the transparent switch of a physically based material,
// clipping variants, sprites as textures, temporary render textures and
// lights. Bound as statics of `Korvane.LuaUtil`:
//
//   local mat = Korvane.LuaUtil.GetMaterial(unit)            -- the renderer's own copy
//   Korvane.LuaUtil.SetShaderColor(mat, "_Color", 1, 0, 0)   -- or by property id
//   Korvane.LuaUtil.SetWarObjColor(tree, "_Color", 0, 1, 0)  -- shared: every user changes
//
// Operations on shared materials reach every renderer that uses them; those
// on own materials (per-renderer copies) reach one renderer. Main thread only.

#include <string>

#include "engine/graphics/assets.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"

namespace Korvane {

struct LuaUtilMaterial {
  using GameObject = engine::GameObject;
  using Material = engine::Material;
  using GameObjectHandle = engine::Handle<GameObject>;
  using MaterialHandle = engine::Handle<Material>;

  static MaterialHandle GetMaterial(GameObject& obj);
  static MaterialHandle CreatMaterial(const GameObjectHandle& obj);
  static void ChangeMaterial(const GameObjectHandle& obj, const MaterialHandle& material);
  static void AddMaterial(const GameObjectHandle& go, const MaterialHandle& mat);
  static void DelMaterial(const GameObjectHandle& go, int index);
  static void SetShaderColor(const MaterialHandle& material, const std::string& propertyName,
                             float r, float g, float b);
  static void SetShaderColor(const MaterialHandle& material, int propertyId, float r, float g,
                             float b);
  static void SetWarObjColor(const GameObjectHandle& obj, const std::string& propertyName, float r,
                             float g, float b);
  static void SetTexture(const GameObjectHandle& go, const std::string& propName,
                         const engine::Handle<engine::Sprite>& sp);
  static MaterialHandle GetTransparentPBR(const MaterialHandle& origin);
  static void SetTBSMaterials(GameObject& go, const std::string& shaderName);

  static engine::Handle<engine::Shader> ShaderFind(const std::string& shaderName);
  static engine::Handle<engine::Texture2D> ConvertSprite2Texture(engine::Sprite& sp);
  static engine::Handle<engine::RenderTexture> CreateRenderTexture(int width, int height, int depth,
                                                                   int antiAliasing);
  static void ReleaseRenderTexture(const engine::Handle<engine::RenderTexture>& rt);
  static engine::Handle<engine::Transform> GetLight();
  static void SetLightColor(const GameObjectHandle& go, engine::Color color);
};

}  // namespace Korvane
