// The map element index for scripts:
//
//   local Q = Korvane.Core.QuadTree.Runtime
//   local index = Q.QuadTreeManager.Instance
//   index:Init(8, 0, 1, 0, 0, 0, 0, 2048, 2048, 4, 0, 4)
//   index:AddElement(42, 10, 0, 10, 2, 2)
//   for _, id in ipairs(index:SearchElementByMainCamera()) do ... end
//   local x, z = index:GetCameraVisualAreaLeftBottom(0, 0)
//   if index.CameraVisualArea.MinX == Q.Quad.Min.MinX then ... end
//
// Quad crosses as a table {MinX =, MinY =, MaxX =, MaxY =}; Q.Quad.New builds
// one and Q.Quad.Min is the box that stands for "none". Result lists cross as
// new arrays; DeleteElement by area answers a table from id to 1 or 0.

#include <lua.hpp>

#include "binding/binding.h"
#include "worldmap/bind.h"
#include "worldmap/quad_tree_manager.h"

namespace Korvane::Lua {

template <>
struct ValueTraits<Quad> {
  static constexpr std::string_view kName = "Quad";
  static constexpr auto kFields =
      std::make_tuple(Required("MinX", &Quad::MinX), Required("MinY", &Quad::MinY),
                      Required("MaxX", &Quad::MaxX), Required("MaxY", &Quad::MaxY));
};

}  // namespace Korvane::Lua

namespace Korvane {

void BindQuadTreeManager(Lua::Registry& r) {
  using M = QuadTreeManager;
  r.Function(
      "Korvane.Core.QuadTree.Runtime.Quad.New",
      [](float minX, float minY, float maxX, float maxY) { return Quad(minX, minY, maxX, maxY); });
  r.Constant("Korvane.Core.QuadTree.Runtime.Quad.Min", Quad::Min);
  r.Class<M>("Korvane.Core.QuadTree.Runtime.QuadTreeManager")
      .Constructor<>()
      .StaticProperty("Instance", [] { return Lua::Unowned(M::Instance()); })
      .Method("Init", &M::Init)
      .Method("AddElement", &M::AddElement)
      .Method("UpdateElement", &M::UpdateElement)
      .Method("DeleteElement", [](M& m, int elementId) { return m.DeleteElement(elementId); })
      .Method("DeleteElement",
              [](M& m, lua_State* L, float x, float z, float sizeX, float sizeZ) {
                const auto deleted = m.DeleteElement(x, z, sizeX, sizeZ);
                lua_createtable(L, 0, static_cast<int>(deleted.size()));
                for (const auto& [id, visible] : deleted) {
                  lua_pushinteger(L, visible);
                  lua_rawseti(L, -2, id);
                }
                return Lua::Pushed{1};
              })
      .Method("SearchElement", &M::SearchElement)
      .Method("SearchElementByMainCamera", &M::SearchElementByMainCamera)
      .Property("CameraVisualArea", [](M& m) { return m.CameraVisualArea(); })
      .Property("CameraVisualAreaCenter", [](M& m) { return m.CameraVisualAreaCenter(); })
      .Method("GetCameraVisualAreaLeftBottom",
              [](M& m, Lua::Out<float>& x, Lua::Out<float>& z) {
                float left = 0.0f, bottom = 0.0f;
                m.GetCameraVisualAreaLeftBottom(left, bottom);
                x = left;
                z = bottom;
              })
      .Method("Clear", &M::Clear);
}

}  // namespace Korvane
