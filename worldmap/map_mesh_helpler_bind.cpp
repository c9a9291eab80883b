// The world map's mesh builders for scripts:
//
//   local H = Korvane.MapMeshHelpler
//   H.InitCellsMeshBegin(rows, cols)
//   H.RemoveCell(2, 3)
//   local grid = H.InitCellsMeshEnd()
//   H.CreateKingdomEdgeBegin(0.1)
//   H.AddKingdomEdge(0, 0, 0, 5)
//   local border = H.CreateKingdomEdgeEnd()    -- nil when nothing was added
//   H.SetTextureOffsetAndTill(mat, "_MainTex", sprite)   -- or a property id
//
// Meshes and objects made here belong to the calling script.

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/map_mesh_helpler.h"

namespace Korvane {

void BindMapMeshHelpler(Lua::Registry& r) {
  using H = MapMeshHelpler;
  r.Class<H>("Korvane.MapMeshHelpler")
      .Static("InitMapMesh", &H::InitMapMesh)
      .Static("RemoveMapMeshCell", &H::RemoveMapMeshCell)
      .Static("InitCellsMeshBegin", &H::InitCellsMeshBegin)
      .Static("RemoveCell", &H::RemoveCell)
      .Static("InitCellsMeshEnd", &H::InitCellsMeshEnd)
      .Static("CreateManorMeshBegin", &H::CreateManorMeshBegin)
      .Static("AddManor", &H::AddManor)
      .Static("CreateManorMeshEnd", &H::CreateManorMeshEnd)
      .Static("CreateKingdomEdgeBegin", &H::CreateKingdomEdgeBegin)
      .Static("AddKingdomEdge", &H::AddKingdomEdge)
      .Static("CreateKingdomEdgeEnd", &H::CreateKingdomEdgeEnd)
      .Static("InitMoveLine", &H::InitMoveLine)
      .Static("CreateNormalGameObject", &H::CreateNormalGameObject)
      .Static("SetGameObjectMaterial", &H::SetGameObjectMaterial)
      .Static("SetGameObjectSkinMaterial", &H::SetGameObjectSkinMaterial)
      .Static("GetGameObjectMaterial", &H::GetGameObjectMaterial)
      .Static("GetGameObjectSkinMaterial", &H::GetGameObjectSkinMaterial)
      .Static("SetTextureOffsetAndTill",
              static_cast<void (*)(engine::Material&, int, const engine::Sprite&)>(
                  &H::SetTextureOffsetAndTill))
      .Static("SetTextureOffsetAndTill",
              static_cast<void (*)(engine::Material&, std::string_view, const engine::Sprite&)>(
                  &H::SetTextureOffsetAndTill))
      .Static("CreateAreaSizeEffect", &H::CreateAreaSizeEffect)
      .StaticField("edgeWidth", &H::edgeWidth)
      .StaticField("cellsCols", &H::cellsCols);
}

}  // namespace Korvane
