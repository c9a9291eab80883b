#pragma once
// Registration functions of the rendering layer's script-facing classes. Each
// takes the registry of one script state.

#include "binding/registry.h"

namespace Korvane {

// Korvane.Quality.Runtime: EQualityFeature, EQualityPresetLevel,
// QualityConfig, QualityConfigs, QualityFeatureUnitBase and QualityManager.
void BindQualityManager(Lua::Registry& r);

// Everything above, in order.
void BindRender(Lua::Registry& r);

}  // namespace Korvane
