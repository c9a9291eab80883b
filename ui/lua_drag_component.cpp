/*
 * Registers the component with the engine and defines its constructor and destructor, which add no
 * behaviour.
 */
#include "ui/lua_drag_component.h"

namespace Korvane {

LuaDragComponent::LuaDragComponent() = default;
LuaDragComponent::~LuaDragComponent() = default;

ENGINE_REGISTER_COMPONENT(LuaDragComponent);

}  // namespace Korvane
