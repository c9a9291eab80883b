#include "render/effects/fx_set_velocity.h"

#include "engine/object/field_table.h"
#include "engine/runtime/log.h"

namespace Korvane {

FxSetVelocity::FxSetVelocity() = default;
FxSetVelocity::~FxSetVelocity() = default;

void FxSetVelocity::Awake() {
  for (const auto& ps : particleList) {
    if (ps) {
      initData.push_back(ps->main.startDelay);
      continue;
    }
    engine::Debug::LogError("==============" + gameObject()->name() +
                            "=======particleSystem is null=========\n");
    initData.push_back(0.0f);
  }
}

void FxSetVelocity::SetScale(float _scale) {
  if (!(_scale > 0.0f)) return;
  for (std::size_t i = 0; i < particleList.size() && i < initData.size(); ++i) {
    if (particleList[i]) particleList[i]->main.startDelay = initData[i] / _scale;
  }
  for (const auto& animator : animatorList) {
    if (animator) animator->speed = _scale;
  }
}

ENGINE_REGISTER_COMPONENT(FxSetVelocity);

namespace {
// The lists are set on the effect's objects; initData is the start delays the
// component records when it is created, so a copy records its own.
[[maybe_unused]] const bool kFxSetVelocityFields = [] {
  engine::FieldTable<FxSetVelocity>()
      .Field("particleList", &FxSetVelocity::particleList)
      .Field("animatorList", &FxSetVelocity::animatorList)
      .Register();
  return true;
}();
}  // namespace

}  // namespace Korvane
