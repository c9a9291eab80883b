// Korvane.LuaUtil: scratch mesh building.
//
//   U.SetVerticesBegin(4); U.SetVerticesXYZ(0, 0, 0, 0) ... U.SetMeshVerticesEnd(mesh)
//   local cube = U.NewCube(nil)

#include "binding/binding.h"
#include "engine/graphics/renderer.h"
#include "script_api/bind.h"
#include "script_api/lua_util_mesh.h"

namespace Korvane {

// Adds to the same LuaUtil class as BindLuaUtilMaterial, so scripts find both sets of functions in
// one place and never see LuaUtilMesh as a name.
void BindLuaUtilMesh(Lua::ClassBuilder<LuaUtil>& c) {
  using U = LuaUtilMesh;
  // Scripts look these names up by their exact text, including the mix of UVs and Uvs, so evening
  // out the spelling would break callers. NewCube's out parameter comes back as a return value,
  // and the script may pass nil or nothing for it.
  c.Static("GetMesh", &U::GetMesh)
      .Static("SetVerticesBegin", &U::SetVerticesBegin)
      .Static("SetVerticesXYZ", &U::SetVerticesXYZ)
      .Static("SetVerticesEnd", &U::SetVerticesEnd)
      .Static("SetMeshVerticesEnd", &U::SetMeshVerticesEnd)
      .Static("SetUVsBegin", &U::SetUVsBegin)
      .Static("SetUVsXY", &U::SetUVsXY)
      .Static("SetUvsEnd", &U::SetUvsEnd)
      .Static("SetMeshUvsEnd", &U::SetMeshUvsEnd)
      .Static("SetVertices4XYZ", &U::SetVertices4XYZ)
      .Static("SetVertices4Mesh", &U::SetVertices4Mesh)
      .Static("SetUvs4", &U::SetUvs4)
      .Static("SetUvs4Mesh", &U::SetUvs4Mesh)
      .Static("SetTriangles6", &U::SetTriangles6)
      .Static("SetMeshTriangles6", &U::SetMeshTriangles6)
      .Static("Combine", &U::Combine)
      .Static("NewCube", &U::NewCube);
}

}  // namespace Korvane
