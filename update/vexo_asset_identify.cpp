/*
 * Registers the marker component type with the engine and adds no behaviour.
 */
#include "update/vexo_asset_identify.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(VexoAssetIdentify);

}  // namespace Korvane
