/*
 * Runs each world map binding function once on the same registry, in the order the header declares
 * them.
 */
#include "worldmap/bind.h"

namespace Korvane {

void BindWorldmap(Lua::Registry& r) {
  BindURect(r);
  BindMapMeshHelpler(r);
  BindPolygon(r);
  BindCameraManager(r);
  BindQuadTreeManager(r);
  BindNode(r);
  BindAStar(r);
  BindCameraMove(r);
  BindWorldMapDrag(r);
  BindCatwalk(r);
  BindVantorController(r);
  BindInputSystem(r);
  BindSceneMarkers(r);
}

}  // namespace Korvane
