// LuaDragComponent for scripts: passed to and from the helper library; it has
// no members of its own yet.

#include "binding/binding.h"
#include "ui/bind.h"
#include "ui/lua_drag_component.h"

namespace Korvane {

void BindLuaDragComponent(Lua::Registry& r) { r.Class<LuaDragComponent, engine::Behaviour>(); }

}  // namespace Korvane
