#include "worldmap/bind.h"

namespace Korvane {

void BindWorldmap(Lua::Registry& r) { BindURect(r); }

}  // namespace Korvane
