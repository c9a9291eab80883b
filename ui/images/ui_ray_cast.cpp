/*
 * Registers the invisible ray cast graphic as a component.
 */
#include "ui/images/ui_ray_cast.h"

namespace Korvane {

UIRayCast::UIRayCast() = default;
UIRayCast::~UIRayCast() = default;

ENGINE_REGISTER_COMPONENT(UIRayCast);

}  // namespace Korvane
