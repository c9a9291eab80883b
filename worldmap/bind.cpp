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
}

}  // namespace Korvane
