/*
 * Picks out the lights that match a query and keeps render settings, lightmaps, the lightmap mode
 * and an install counter in one LightingState. The static accessors fetch that state through
 * State() on each call, so a change made by one is seen by the others, and values() hands out a
 * reference that writes straight into it.
 */
#include "engine/graphics/light.h"

#include "engine/detail/graphics_state.h"

namespace engine {
namespace {

struct LightingState {
  RenderSettingsValues settings;
  std::vector<LightmapData> lightmaps;
  LightmapsMode mode = LightmapsMode::NonDirectional;
  int installs = 0;
};

LightingState& State() { return detail::PerWorldState<LightingState>(); }

}  // namespace

Light::Light() = default;
Light::~Light() = default;

std::vector<Handle<Light>> Light::GetLights(LightType type, int layer) {
  std::vector<Handle<Light>> out;
  for (const auto& l : FindObjectsOfType<Light>())
    if (l->isActiveAndEnabled() && l->type == type && l->LightsLayer(layer)) out.push_back(l);
  return out;
}

Projector::Projector() = default;
Projector::~Projector() = default;

RenderSettingsValues& RenderSettings::values() { return State().settings; }

const std::vector<LightmapData>& LightmapSettings::lightmaps() { return State().lightmaps; }

void LightmapSettings::set_lightmaps(std::vector<LightmapData> maps) {
  State().lightmaps = std::move(maps);
  // Counts each call, even one that passes the same or an empty list.
  ++State().installs;
}

LightmapsMode LightmapSettings::lightmapsMode() { return State().mode; }
void LightmapSettings::set_lightmapsMode(LightmapsMode mode) { State().mode = mode; }
int LightmapSettings::installCount() { return State().installs; }

ENGINE_REGISTER_COMPONENT(Light);
ENGINE_REGISTER_COMPONENT(Projector);

}  // namespace engine
