#include "render/bind.h"

namespace Korvane {

void BindRender(Lua::Registry& r) {
  BindAnimationData(r);
  BindAnimationPlayer(r);
}

}  // namespace Korvane
