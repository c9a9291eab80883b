#include "render/bind.h"

namespace Korvane {

void BindRender(Lua::Registry& r) { BindQualityManager(r); }

}  // namespace Korvane
