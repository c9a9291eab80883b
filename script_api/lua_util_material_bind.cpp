// Korvane.LuaUtil: materials, shaders, textures and lights.
//
//   U.SetShaderColor(mat, "_Color", 1, 0, 0)     -- by name
//   U.SetShaderColor(mat, colorId, 1, 0, 0)      -- by property id
//   local rt = U.CreateRenderTexture(256, 256, 24, 1)

#include "binding/binding.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "script_api/bind.h"
#include "script_api/lua_util_material.h"

namespace Korvane {

void BindLuaUtilMaterial(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilMaterial;
  using MaterialHandle = U::MaterialHandle;
  c.Static("GetMaterial", &U::GetMaterial)
      .Static("CreatMaterial", &U::CreatMaterial)
      .Static("ChangeMaterial", &U::ChangeMaterial)
      .Static("AddMaterial", &U::AddMaterial)
      .Static("DelMaterial", &U::DelMaterial)
      // The numeric form first: a number argument picks it, a text the named one.
      .Static("SetShaderColor",
              static_cast<void (*)(const MaterialHandle&, int, float, float, float)>(
                  &U::SetShaderColor))
      .Static("SetShaderColor",
              static_cast<void (*)(const MaterialHandle&, const std::string&, float, float, float)>(
                  &U::SetShaderColor))
      .Static("SetWarObjColor", &U::SetWarObjColor)
      .Static("SetTexture", &U::SetTexture)
      .Static("GetTransparentPBR", &U::GetTransparentPBR)
      .Static("SetTBSMaterials", &U::SetTBSMaterials)
      .Static("ShaderFind", &U::ShaderFind)
      .Static("ConvertSprite2Texture", &U::ConvertSprite2Texture)
      .Static("CreateRenderTexture", &U::CreateRenderTexture)
      .Static("ReleaseRenderTexture", &U::ReleaseRenderTexture)
      .Static("GetLight", &U::GetLight)
      .Static("SetLightColor", &U::SetLightColor);
}

}  // namespace Korvane
